#!/usr/bin/env bash
# The running editor's picture-sized buffers sit on huge pages (inside
# xvfb-run): started without a choice of its own, the editor asks the
# allocator for them; started with GLIBC_TUNABLES naming the allocator's
# huge pages, it keeps the user's choice. Needs transparent huge pages on
# request ("madvise"); elsewhere there is nothing to tell apart.
#
#   huge_pages.sh EDITOR SAMPLE_TIF
set -euo pipefail
editor="$1" sample="$2"
source "$(dirname "$0")/editor_session.sh"

mode="$(cat /sys/kernel/mm/transparent_hugepage/enabled 2> /dev/null || true)"
if [[ "$mode" != *"[madvise]"* ]]; then
  echo "SKIP: transparent huge pages are '$mode', not given on request"
  exit 0
fi
start_session
# Large enough that its planes span many 2 MB pages (46 MB as ARGB).
convert "$sample" -resize '4000x3000!' -compress none -type TrueColor -depth 8 "$work/large.tif"

# Kilobytes of the editor's memory on huge pages once its window is up.
huge_kb_with_window_up() {
  cp "$work/large.tif" "$work/picture.tif"
  "$editor" file "$work/picture.tif" & session_pid=$!
  local wid kb
  wid="$(window_titled "MorvaneVarnel")"
  sleep 1
  kb="$(awk '/^AnonHugePages:/ { print $2 }' "/proc/$session_pid/smaps_rollup")"
  xdotool windowfocus --sync "$wid" key Escape
  wait_for_exit 30
  echo "$kb"
}

unset GLIBC_TUNABLES
kb="$(huge_kb_with_window_up)"
echo "no tunables set: ${kb} kB on huge pages"
# At least the picture itself (46 MB).
[ "$kb" -ge 40000 ] || fail "the editor's buffers are not on huge pages"

export GLIBC_TUNABLES=glibc.malloc.hugetlb=0
kb="$(huge_kb_with_window_up)"
echo "GLIBC_TUNABLES=glibc.malloc.hugetlb=0: ${kb} kB on huge pages"
[ "$kb" -lt 40000 ] || fail "the user's allocator settings were not kept"
echo "PASS"
