#!/usr/bin/env bash
# A whole cut-out of the sample cat photo as a user makes it (run inside
# xvfb-run): the editor in file mode, a COMPUTE stroke along the cat's right
# edge (ear, cheek, whiskers) from the top of the picture to its bottom, a
# CUT fill in the room right of it, COMPUTE MASK, OK. Then the TIFF's new
# alpha channel must be 255 on the cat's face (KEEP kept), 0 in the filled
# room and soft along the edge.
#
# The picture starts all KEEP, and a CUT fill turns the whole connected KEEP
# area to CUT: the stroke comes first so that it fences off the snow.
#
#   cut_out_sample.sh EDITOR PROBE SAMPLE_TIFF
set -euo pipefail
editor="$1" probe="$2" sample="$3"
source "$(dirname "$0")/steady_rect.sh"
source "$(dirname "$0")/find_window.sh"
# The sample is 451 x 300; marks below are in its pixels.
picture_width=451 picture_height=300

work="$(mktemp -d)"
export XDG_CONFIG_HOME="$work/config" TMP="$work" TMPDIR="$work" OMP_WAIT_POLICY=passive
export QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_CONFIG_HOME/MorvaneLabs"
printf '[General]\nKV_SHOW_FIRST_TIME_UI=true\n' > "$XDG_CONFIG_HOME/MorvaneLabs/morvanevarnel4.conf"
cp "$sample" "$work/picture.tif"

pid=""
finish() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; fi
  rm -rf "$work"
}
trap finish EXIT

# The screen at a step, kept when KV_E2E_SHOTS names a folder.
shot() { if [ -n "${KV_E2E_SHOTS:-}" ]; then "$probe" screenshot "$KV_E2E_SHOTS/cut_out_$1.png" || true; fi; }

fail() {
  echo "FAIL: $*" >&2
  # Where to look when it fails: the screen as it was.
  shot failed
  exit 1
}

"$editor" file "$work/picture.tif" & pid=$!
wid="$(first_visible_window "MorvaneVarnel")"
[ -n "$wid" ] || fail "no editor window"
# A window that shows the whole picture at 100 % whatever size the editor
# chose for its first start.
xdotool windowmove --sync "$wid" 0 0 windowsize --sync "$wid" 1260 900
xdotool windowfocus --sync "$wid"
sleep 0.5
# The whole picture in the preview (Fit, Ctrl+0), as the window's size may
# have changed since it first fitted.
xdotool key ctrl+0

# Where the preview shows the picture (the Trimap view tints it all green at
# start): the same answer twice in a row, so the first paint is complete.
rect="$(steady_picture_rect "$probe")"
[ -n "$rect" ] || fail "the preview shows no steady picture"
read -r left top shown_width shown_height <<<"$rect"
echo "picture shown at $left,$top size ${shown_width}x$shown_height"
skew=$(( shown_width * picture_height - shown_height * picture_width ))
(( ${skew#-} * 30 <= shown_width * picture_height )) || fail "the shown picture has the wrong shape: $rect"

# Screen position of a picture pixel.
at() { echo "$(( left + $1 * shown_width / picture_width )) $(( top + $2 * shown_height / picture_height ))"; }

# A key as typed. Lower-case names: xdotool adds Shift for an upper-case
# one, and Shift+T is not the CUT fill's key.
key() { xdotool key "$1"; sleep 0.5; }

# A wider brush (50 -> 70) so the band forgives a few pixels of aim.
key bracketright
key bracketright
# The COMPUTE brush (the tool at start, chosen again as a user would), and
# a stroke along the cat's right edge, top to bottom.
key e
edge=(396 1  380 38  362 75  358 115  352 155  346 195  362 238  390 272  393 299)
xdotool mousemove $(at "${edge[0]}" "${edge[1]}") mousedown 1
for (( i = 2; i < ${#edge[@]}; i += 2 )); do
  xdotool sleep 0.05 mousemove $(at "${edge[i]}" "${edge[i+1]}")
done
xdotool sleep 0.1 mouseup 1
sleep 0.5
shot stroke
# The CUT fill in the room right of the stroke.
key t
xdotool mousemove $(at 430 150) click 1
sleep 0.5
shot fill
# COMPUTE MASK, then OK once the compute is done (the window takes keys
# again only then).
key Return
if [ -n "${KV_E2E_SHOTS:-}" ]; then sleep "${COMPUTE_WAIT:-8}"; shot computed; fi
xdotool key ctrl+Return

code=0
for _ in $(seq 1 120); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.5
done
if kill -0 "$pid" 2>/dev/null; then fail "the editor is still open after OK"; fi
wait "$pid" || code=$?
pid=""
[ "$code" -eq 0 ] || fail "OK ended with $code"

# "min max soft" of the alpha over a box of the picture.
alpha() { "$probe" alpha "$work/picture.tif" "$@"; }
read -r lo hi _ <<<"$(alpha 120 60 180 180)"
[ "$lo" -eq 255 ] && [ "$hi" -eq 255 ] || fail "the cat's face is not all KEEP: alpha $lo..$hi"
read -r lo hi _ <<<"$(alpha 425 40 25 180)"
[ "$lo" -eq 0 ] && [ "$hi" -eq 0 ] || fail "the filled room is not all CUT: alpha $lo..$hi"
read -r lo hi soft <<<"$(alpha 330 0 90 300)"
[ "$soft" -ge 200 ] || fail "too few soft values along the edge: $soft (alpha $lo..$hi)"
echo "PASS: cut-out with soft edge ($soft soft pixels along it)"
