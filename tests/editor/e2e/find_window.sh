# Finding the editor's windows under a real X server; sourced by the
# whole-program tests.

# The id of the first visible window whose title holds the text, waiting up
# to a minute for it; empty when none came. One search can fail on its own:
# xdotool ends on the X error of a window that closes while it looks (the
# editor makes and drops a hidden window as it starts), so each search is
# made again until the minute is over.
first_visible_window() {
  local wid="" i
  for i in $(seq 1 600); do
    wid="$(xdotool search --onlyvisible --name "$1" 2> /dev/null | head -1 || true)"
    [ -n "$wid" ] && break
    sleep 0.1
  done
  echo "$wid"
}
