# Shell functions for driving the real editor under a real X server as a
# user does, sourced by the whole-program tests (run inside xvfb-run).
source "$(dirname "${BASH_SOURCE[0]}")/find_window.sh"

# A private settings store and temporary folder for this run, with the
# startup guide marked seen (it would cover the main window). Extra
# "KEY=VALUE" lines go into the store too. Sets $work, removed on exit with
# whatever program was started into $session_pid.
start_session() {
  work="$(mktemp -d)" session_pid=""
  trap 'if [ -n "$session_pid" ]; then kill "$session_pid" 2> /dev/null || true; fi; rm -rf "$work"' EXIT
  # A runtime folder as a desktop session has one (Qt warns without it).
  export XDG_CONFIG_HOME="$work/config" TMP="$work" TMPDIR="$work" OMP_WAIT_POLICY=passive QT_QPA_PLATFORM=xcb \
    XDG_RUNTIME_DIR="$work/runtime"
  mkdir -p "$XDG_CONFIG_HOME/MorvaneLabs"
  mkdir -m 0700 "$XDG_RUNTIME_DIR"
  { printf '[General]\nKV_SHOW_FIRST_TIME_UI=true\n'; printf '%s\n' "$@"; } \
    > "$XDG_CONFIG_HOME/MorvaneLabs/morvanevarnel4.conf"
}

fail() {
  echo "FAIL: $*" >&2
  # What was on the screen, for whoever reads the log.
  if [ -n "${SHOT_DIR:-}" ] && command -v import > /dev/null; then
    mkdir -p "$SHOT_DIR"
    import -window root "$SHOT_DIR/failed-$(date +%s).png" 2> /dev/null || true
  fi
  exit 1
}

# The id of the first visible window whose title holds the text, waiting up
# to a minute for it.
window_titled() {
  local wid
  wid="$(first_visible_window "$1")"
  [ -n "$wid" ] || fail "no window \"$1\""
  echo "$wid"
}

# Waits until no visible window holds the title (up to a minute).
window_gone() {
  local i
  for i in $(seq 1 120); do
    xdotool search --onlyvisible --name "$1" > /dev/null 2>&1 || return 0
    sleep 0.5
  done
  fail "the window \"$1\" stayed open"
}

# Ctrl+L in the editor's window, the file's full path typed into the file
# dialog's name box, Return; waits until the dialog has closed.
load_trimap() {
  local wid="$1" path="$2" dialog
  xdotool windowfocus --sync "$wid" key ctrl+l
  dialog="$(window_titled "Load TriMap/Mask")"
  sleep 0.5
  xdotool windowfocus --sync "$dialog" key ctrl+a type --delay 5 "$path"
  xdotool key Return
  window_gone "Load TriMap/Mask"
  sleep 0.5
}

# COMPUTE MASK (Enter), then OK (Ctrl+Return). The compute runs in the
# window's own thread and holds back key presses until it ends, so OK is
# taken only once the mask is computed.
compute_and_ok() {
  local wid="$1"
  xdotool windowfocus --sync "$wid" key Return
  sleep 1
  xdotool key ctrl+Return
}

# Waits up to the given seconds for the program started into $session_pid;
# its exit code goes into $code.
wait_for_exit() {
  local seconds="$1" i
  for i in $(seq 1 $((seconds * 2))); do
    kill -0 "$session_pid" 2> /dev/null || break
    sleep 0.5
  done
  kill -0 "$session_pid" 2> /dev/null && fail "still running after $seconds s"
  set +e; wait "$session_pid"; code=$?; set -e
  session_pid=""
}
