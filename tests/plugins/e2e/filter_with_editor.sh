#!/usr/bin/env bash
# The filter plug-in in the stand-in host hands a layer to the real editor
# program (run inside xvfb-run), which is ended with a key.
#
#   filter_with_editor.sh CASE HOSTSIM FILTER_PLUGIN EDITOR [SAMPLE_TIF MATTE_DIR MASK_CHECK]
# CASE: ok (marks, compute, then OK), cancel (Escape), automation (the
# automation plug-in loaded too: the layer is duplicated and the filter
# replayed; marks, compute, then OK), or sample-session (the user's session
# on the sample photo: both plug-ins, new layer with a layer mask; in the
# editor Ctrl+L loads the photo's trimap, COMPUTE MASK, OK; the new layer's
# mask must be kvcut's matte within one level)
set -euo pipefail
case_name="$1" hostsim="$2" plugin="$3" editor="$4" sample="${5:-}" matte_dir="${6:-}" mask_check="${7:-}"
source "$(dirname "$0")/../../editor/e2e/editor_session.sh"

settings=()
[ "$case_name" = sample-session ] && settings=(CREATE_NEW_LAYER=1 USE_LAYER_MASK=1)
start_session "${settings[@]}"
mkdir "$work/plugin"
cp "$plugin" "$work/plugin/"
printf '[kvvarnel4_x64]\nPath=%s\n' "$(dirname "$editor")" > "$work/plugin/app-paths.conf"

automation="" layers=1 document="new 64 48 8"
case "$case_name" in
  ok) key=ok status=0 history=2 ;;
  cancel) key=Escape status=-128 history=1 ;;
  automation|sample-session) key=ok status=0 history=2 layers=2
    cp "$(dirname "$plugin")/MorvaneVarnelAutomation.so" "$work/plugin/"
    automation="load-automation $work/plugin/MorvaneVarnelAutomation.so"
    if [ "$case_name" = sample-session ]; then key=trimap document="open $sample"; fi ;;
  *) fail "unknown case $case_name" ;;
esac
cat > "$work/session.txt" <<SCRIPT
$document
$automation
load-filter $work/plugin/$(basename "$plugin")
run-filter
expect-status $status
expect-history $history
expect-messages 0
expect-layers $layers
save $work/after.tif
SCRIPT

"$hostsim" "$work/session.txt" > "$work/hostsim.log" 2>&1 & session_pid=$!
wid="$(window_titled "MorvaneVarnel")"
sleep 0.5
case "$key" in
  # OK needs a computed mask.
  ok) bash "$(dirname "$0")/../../editor/e2e/mark_compute_and_ok.sh" "$wid" ;;
  trimap) load_trimap "$wid" "$matte_dir/sample-trimap.tiff"; compute_and_ok "$wid" ;;
  *) xdotool windowfocus --sync "$wid" key "$key" ;;
esac
wait_for_exit 50
[ "$code" -eq 0 ] || fail "hostsim ended with $code: $(cat "$work/hostsim.log")"
[ -s "$work/after.tif" ] || fail "no document written"
if ls "$work"/boost_interprocess_*/Morvane_IPC/__morvaneVarnel* > /dev/null 2>&1; then fail "segments left behind"; fi
if [ "$case_name" = sample-session ]; then
  # Two layers and the new layer's mask, each a page of the photo's size.
  pages="$(identify -format '%wx%h %[channels]\n' "$work/after.tif")"
  echo "$pages"
  [ "$(grep -c '^451x300 srgba' <<< "$pages")" -eq 2 ] || fail "not two RGBA layer pages: $pages"
  [ "$(grep -c '^451x300 gray' <<< "$pages")" -eq 1 ] || fail "not one mask page: $pages"
  largest="$("$mask_check" largest-difference "$work/after.tif" mask "$matte_dir/kvcut-alpha.png")"
  echo "largest difference of the new layer's mask from kvcut's matte: $largest"
  [ "$largest" -le 1 ] || fail "the layer mask differs from kvcut's matte by $largest levels"
fi
echo "PASS: $case_name"
