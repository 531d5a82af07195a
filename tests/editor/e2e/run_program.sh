#!/usr/bin/env bash
# The editor program under a real X server (run inside xvfb-run): starts it,
# waits for its window, ends it with a key and checks the exit code and what
# it left behind.
#
#   run_program.sh CASE EDITOR FAKE_FILTER ENGINE_WITHOUT_BBOX SAMPLE TIFF_VARIANT [SCREEN_PROBE]
# CASE: file-ok, file-cancel, shared-ok, engine-missing-export,
# file-ok-kept-whole (OK on a 16-bit, three-page, turned TIFF with an alpha
# and every kind of tag: the file comes back whole with the mask as alpha),
# file-old-alpha-shown (a TIFF whose own alpha hides its left half is shown
# whole in the Trimap view)
set -euo pipefail
case_name="$1" editor="$2" fake_filter="$3" engine_without_bbox="$4" sample="$5" tiff_variant="${6:-}"
screen_probe="${7:-}"
source "$(dirname "$0")/steady_rect.sh"
source "$(dirname "$0")/find_window.sh"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" TMP="$work" TMPDIR="$work" OMP_WAIT_POLICY=passive
# The startup guide would cover the main window: mark it seen.
mkdir -p "$XDG_CONFIG_HOME/MorvaneLabs"
printf '[General]\nKV_SHOW_FIRST_TIME_UI=true\n' > "$XDG_CONFIG_HOME/MorvaneLabs/morvanevarnel4.conf"
# The real X server, whatever platform the other tests run on.
export QT_QPA_PLATFORM=xcb
main_title="MorvaneVarnel"

# Waits for a visible window with this title, gives it the focus and types
# the key into it.
press_in_window() {
  local title="$1" key="$2" wid
  wid="$(first_visible_window "$title")"
  sleep 0.5
  xdotool windowfocus --sync "$wid" key "$key"
}

fail() { echo "FAIL: $*" >&2; exit 1; }

# OK needs a computed mask: marks, compute and OK as a user makes them.
mark_compute_and_ok() {
  local wid
  wid="$(first_visible_window "$main_title")"
  sleep 0.5
  bash "$(dirname "$0")/mark_compute_and_ok.sh" "$wid"
}

case "$case_name" in
  file-ok|file-cancel)
    cp "$sample" "$work/picture.tif"
    before="$(sha256sum < "$work/picture.tif")"
    "$editor" file "$work/picture.tif" & pid=$!
    if [ "$case_name" = file-ok ]; then mark_compute_and_ok; else press_in_window "$main_title" Escape; fi
    set +e; wait "$pid"; code=$?; set -e
    after="$(sha256sum < "$work/picture.tif")"
    if [ "$case_name" = file-ok ]; then
      [ "$code" -eq 0 ] || fail "OK ended with $code"
      [ "$before" != "$after" ] || fail "OK left the file unchanged"
    else
      [ "$code" -eq 255 ] || fail "Cancel ended with $code, not -1"
      [ "$before" = "$after" ] || fail "Cancel changed the file"
    fi
    ;;
  file-ok-kept-whole)
    "$tiff_variant" make "$work/picture.tif"
    cp "$work/picture.tif" "$work/before.tif"
    "$editor" file "$work/picture.tif" & pid=$!
    mark_compute_and_ok
    set +e; wait "$pid"; code=$?; set -e
    [ "$code" -eq 0 ] || fail "OK ended with $code"
    "$tiff_variant" check "$work/before.tif" "$work/picture.tif" || fail "the file did not come back whole"
    ;;
  file-old-alpha-shown)
    "$tiff_variant" make-holed "$work/picture.tif"
    "$editor" file "$work/picture.tif" & pid=$!
    wid="$(first_visible_window "$main_title")"
    xdotool windowmove --sync "$wid" 0 0 windowsize --sync "$wid" 1200 800
    xdotool windowfocus --sync "$wid"
    sleep 0.5
    xdotool key ctrl+0
    # The Trimap view tints the whole picture green at start; the same
    # answer twice in a row once the paint is complete.
    rect="$(steady_picture_rect "$screen_probe")"
    xdotool key Escape
    set +e; wait "$pid"; set -e
    [ -n "$rect" ] || fail "the preview shows no steady picture"
    read -r _ _ shown_width shown_height <<<"$rect"
    # 400 x 300 shown whole; the opaque half alone would be 200 x 300.
    skew=$(( shown_width * 300 - shown_height * 400 ))
    (( ${skew#-} * 30 <= shown_width * 300 )) || fail "the picture is not shown whole: $rect"
    ;;
  shared-ok)
    "$fake_filter" "$editor" > "$work/outcome.txt" & pid=$!
    mark_compute_and_ok
    wait "$pid"
    grep -qx "editor exit 0 status 0" "$work/outcome.txt" || fail "outcome: $(cat "$work/outcome.txt")"
    ;;
  engine-missing-export)
    mkdir "$work/install"
    cp "$editor" "$work/install/"
    cp "$engine_without_bbox" "$work/install/libkvivarnel40.so"
    "$work/install/$(basename "$editor")" file "$work/none.tif" & pid=$!
    press_in_window "Morvane Varnel 4" Escape
    set +e; wait "$pid"; code=$?; set -e
    [ "$code" -eq 254 ] || fail "a library without an export ended with $code, not -2"
    ;;
  *) fail "unknown case $case_name" ;;
esac
echo "PASS: $case_name"
