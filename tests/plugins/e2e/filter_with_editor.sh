#!/usr/bin/env bash
# The filter plug-in in the stand-in host hands a layer to the real editor
# program (run inside xvfb-run), which is ended with a key.
#
#   filter_with_editor.sh CASE HOSTSIM FILTER_PLUGIN EDITOR
# CASE: ok (marks, compute, then OK), cancel (Escape), or automation (the
# automation plug-in loaded too: the layer is duplicated and the filter
# replayed; marks, compute, then OK)
set -euo pipefail
case_name="$1" hostsim="$2" plugin="$3" editor="$4"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" TMP="$work" TMPDIR="$work" OMP_WAIT_POLICY=passive QT_QPA_PLATFORM=xcb
# The startup guide would cover the main window: mark it seen.
mkdir -p "$XDG_CONFIG_HOME/MorvaneLabs"
printf '[General]\nKV_SHOW_FIRST_TIME_UI=true\n' > "$XDG_CONFIG_HOME/MorvaneLabs/morvanevarnel4.conf"
mkdir "$work/plugin"
cp "$plugin" "$work/plugin/"
printf '[kvvarnel4_x64]\nPath=%s\n' "$(dirname "$editor")" > "$work/plugin/app-paths.conf"

fail() { echo "FAIL: $*" >&2; exit 1; }

automation="" layers=1
case "$case_name" in
  ok) key=ok status=0 history=2 ;;
  cancel) key=Escape status=-128 history=1 ;;
  automation) key=ok status=0 history=2 layers=2
    cp "$(dirname "$plugin")/MorvaneVarnelAutomation.so" "$work/plugin/"
    automation="load-automation $work/plugin/MorvaneVarnelAutomation.so" ;;
  *) fail "unknown case $case_name" ;;
esac
cat > "$work/session.txt" <<SCRIPT
new 64 48 8
$automation
load-filter $work/plugin/$(basename "$plugin")
run-filter
expect-status $status
expect-history $history
expect-messages 0
expect-layers $layers
save $work/after.tif
SCRIPT

"$hostsim" "$work/session.txt" > "$work/hostsim.log" 2>&1 & pid=$!
wid="$(timeout 60 xdotool search --sync --onlyvisible --name "MorvaneVarnel" | head -1)"
sleep 0.5
if [ "$key" = ok ]; then
  # OK needs a computed mask.
  bash "$(dirname "$0")/../../editor/e2e/mark_compute_and_ok.sh" "$wid"
else
  xdotool windowfocus --sync "$wid" key "$key"
fi
set +e; wait "$pid"; code=$?; set -e
[ "$code" -eq 0 ] || fail "hostsim ended with $code: $(cat "$work/hostsim.log")"
[ -s "$work/after.tif" ] || fail "no document written"
if ls "$work"/boost_interprocess_*/Morvane_IPC/__morvaneVarnel* > /dev/null 2>&1; then fail "segments left behind"; fi
echo "PASS: $case_name"
