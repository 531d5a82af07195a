#!/usr/bin/env bash
# The engine's worker threads in the running editor sleep between parallel
# regions (inside xvfb-run). Wheel notches over the picture each re-render
# it through one parallel region; while they come, a sleeping worker is on
# a core only for its share of the rendering, a spinning one for most of
# the time. Started with no wait policy the editor must make its workers
# sleep; started with OMP_WAIT_POLICY=active it keeps the user's choice.
#
#   workers_sleep.sh EDITOR SAMPLE_TIF
set -euo pipefail
editor="$1" sample="$2"
source "$(dirname "$0")/editor_session.sh"
start_session

notches=60
# A worker asleep between notches spends a small fraction of the time on a
# core; a spinning one spins for milliseconds after every region.
busy_limit_percent=5

# Nanoseconds on a core of each engine worker: the threads that carry the
# program's own name (Qt names its threads), the main thread left out.
worker_times() {
  local pid="$1" name task
  name="$(cat "/proc/$pid/comm")"
  for task in /proc/"$pid"/task/*; do
    [ "$(basename "$task")" = "$pid" ] && continue
    [ "$(cat "$task/comm" 2> /dev/null)" = "$name" ] || continue
    echo "$(basename "$task") $(cut -d' ' -f1 "$task/schedstat")"
  done
}

# Percent of the wheel turns' wall time the busiest worker spent on a core.
busiest_worker_percent() {
  local wid="$1" before after t0 t1
  xdotool mousemove --window "$wid" 400 400
  before="$(worker_times "$session_pid")"
  [ -n "$before" ] || fail "no engine worker threads in the editor"
  t0=$(date +%s%N)
  # Outwards at the fit zoom: the view stays at fit and every notch
  # re-renders the whole picture.
  xdotool click --repeat "$notches" --delay 15 5
  sleep 0.1
  after="$(worker_times "$session_pid")"
  t1=$(date +%s%N)
  join <(sort <<< "$before") <(sort <<< "$after") |
    awk -v wall=$((t1 - t0)) '{ d = $3 - $2; if (d > m) m = d } END { printf "%d\n", 100 * m / wall }'
}

run_editor() {
  cp "$sample" "$work/picture.tif"
  "$editor" file "$work/picture.tif" & session_pid=$!
  wid="$(window_titled "MorvaneVarnel")"
  sleep 1
  percent="$(busiest_worker_percent "$wid")"
  xdotool windowfocus --sync "$wid" key Escape
  wait_for_exit 30
}

unset OMP_WAIT_POLICY
run_editor
echo "no policy set: the busiest worker was on a core ${percent}% of the time"
[ "$percent" -lt "$busy_limit_percent" ] || fail "the editor's workers spin between parallel regions"

export OMP_WAIT_POLICY=active
run_editor
echo "OMP_WAIT_POLICY=active: the busiest worker was on a core ${percent}% of the time"
[ "$percent" -ge "$busy_limit_percent" ] || fail "the user's wait policy was not kept"
echo "PASS"
