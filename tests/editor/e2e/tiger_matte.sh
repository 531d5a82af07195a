#!/usr/bin/env bash
# Made once for the runs on the sample photo: kvcut's matte of the photo for
# its shipped trimap, and that trimap as the editor's trimap file.
#
#   tiger_matte.sh KVCUT MASK_CHECK SAMPLES_DIR OUT_DIR
set -euo pipefail
kvcut="$1" mask_check="$2" samples="$3" out="$4"
mkdir -p "$out"
OMP_WAIT_POLICY=passive "$kvcut" "$samples/tiger.tif" "$samples/tiger-trimap.png" "$out/kvcut"
"$mask_check" trimap-tiff "$samples/tiger-trimap.png" "$out/tiger-trimap.tiff"
