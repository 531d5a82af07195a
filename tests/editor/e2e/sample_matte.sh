#!/usr/bin/env bash
# Made once for the runs on the sample photo: kvcut's matte of the photo for
# its shipped trimap picture, and the shipped editor's trimap file, checked
# to hold the same marks as that picture (as Ctrl+S would save them).
#
#   sample_matte.sh KVCUT MASK_CHECK SAMPLES_DIR OUT_DIR
set -euo pipefail
kvcut="$1" mask_check="$2" samples="$3" out="$4"
mkdir -p "$out"
OMP_WAIT_POLICY=passive "$kvcut" "$samples/cat.tif" "$samples/cat-trimap.png" "$out/kvcut"
"$mask_check" trimap-tiff "$samples/cat-trimap.png" "$out/from-picture.tiff"
cmp "$out/from-picture.tiff" "$samples/cat-trimap.tiff" ||
  { echo "FAIL: samples/cat-trimap.tiff does not hold the marks of samples/cat-trimap.png" >&2; exit 1; }
cp "$samples/cat-trimap.tiff" "$out/sample-trimap.tiff"
