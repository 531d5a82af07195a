#!/usr/bin/env bash
# The editor on a copy of the sample photo as a user runs it (inside
# xvfb-run): Ctrl+L loads the photo's trimap through the file dialog,
# COMPUTE MASK, OK; the alpha written into the TIFF must be kvcut's matte of
# the same photo and trimap, within one level, and the editor must have
# written nothing to the console (no warning about the trimap file's own tag
# or a colour profile).
#
#   trimap_file_session.sh EDITOR MASK_CHECK SAMPLE_TIF MATTE_DIR
set -euo pipefail
editor="$1" mask_check="$2" sample="$3" matte_dir="$4"
source "$(dirname "$0")/editor_session.sh"
start_session

cp "$sample" "$work/picture.tif"
"$editor" file "$work/picture.tif" 2> "$work/console.txt" & session_pid=$!
wid="$(window_titled "MorvaneVarnel")"
sleep 0.5
load_trimap "$wid" "$matte_dir/sample-trimap.tiff"
compute_and_ok "$wid"
wait_for_exit 50
[ "$code" -eq 0 ] || fail "OK ended with $code"
largest="$("$mask_check" largest-difference "$work/picture.tif" transparency "$matte_dir/kvcut-alpha.png")"
echo "largest alpha difference from kvcut: $largest"
[ "$largest" -le 1 ] || fail "the written alpha differs from kvcut's matte by $largest levels"
[ ! -s "$work/console.txt" ] || fail "the editor wrote to the console: $(cat "$work/console.txt")"
echo "PASS"
