// A mask record over packed planes of one picture, for tests and benchmarks.
#pragma once
#include <cstdint>

#include "kv_compute.h"

namespace kvtest {

// Picture and colour hold four bytes a pixel, trimap and backup one, rows
// packed; the region is the whole picture. A plane left null keeps a zero
// step, as a caller that never set it would.
inline KVPSStructMsk2 packedRecord(int width, int height, uint8_t* image, uint8_t* trimap, uint8_t* backup = nullptr,
                                   uint8_t* colour = nullptr) {
    KVPSStructMsk2 rec{};
    rec.image = image;
    rec.imageStep = image ? width * 4 : 0;
    rec.trimap = trimap;
    rec.trimapStep = trimap ? width : 0;
    rec.colour = colour;
    rec.colourStep = colour ? width * 4 : 0;
    rec.marksBackup = backup;
    rec.marksBackupStep = backup ? width : 0;
    rec.width = width;
    rec.height = height;
    rec.roiWidth = width;
    rec.roiHeight = height;
    return rec;
}

}  // namespace kvtest
