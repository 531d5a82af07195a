#!/usr/bin/env bash
# Ends the editor's main window with OK the way a user must: OK needs a
# computed mask. With a small brush it puts a CUT dot left of the preview's
# middle and a COMPUTE stroke from it towards the middle (the rest of the
# picture is KEEP at start), computes (Return) and presses OK (Ctrl+Return).
# Small marks fit any picture of 64 x 48 pixels or more.
#
#   mark_compute_and_ok.sh WINDOW_ID
set -euo pipefail
wid="$1"
width=1200 height=800
xdotool windowmove --sync "$wid" 0 0 windowsize --sync "$wid" "$width" "$height"
sleep 0.5
xdotool windowfocus --sync "$wid"
# The preview's middle: right of the side column, between the view bar and
# the bottom bar.
x=$(( 213 + (width - 213) / 2 )) y=$(( 55 + (height - 55 - 40) / 2 ))
# Brush size 50 down to 10 (radius 4).
for _ in 1 2 3 4 5 6 7 8; do xdotool key bracketleft; done
# A button's key clicks it a moment later: wait before using the tool.
xdotool key w sleep 0.5 mousemove $(( x - 25 )) "$y" click 1 sleep 0.5
xdotool key e sleep 0.5 mousemove $(( x - 20 )) "$y" mousedown 1 mousemove $(( x - 12 )) "$y" \
  mousemove $(( x - 5 )) "$y" mouseup 1 sleep 0.5
xdotool key Return
sleep "${COMPUTE_WAIT:-8}"
xdotool windowfocus --sync "$wid" key ctrl+Return
