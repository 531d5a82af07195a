// A mask record over owned copies of a synthetic composite's planes, whole
// picture, with the backup taken like the editor takes it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "kv_compute.h"
#include "support/mask_record.h"
#include "synth/synthetic_composite.h"

namespace kvtest {

// The colour buffer starts at 7 everywhere, so that any write to it shows;
// mergeMode 2 merges nothing unless a test asks.
struct RecordRun {
    kvsynth::Composite c;
    std::vector<uint8_t> trimap, backup, colour;
    KVPSStructMsk2 rec{};

    explicit RecordRun(kvsynth::Composite comp)
        : c(std::move(comp)), trimap(c.trimap), backup(c.trimap), colour(c.bgra.size(), 7) {
        rec = kvtest::packedRecord(c.width, c.height, c.bgra.data(), trimap.data(), backup.data(), colour.data());
        rec.mergeMode = 2;
    }

    // The trimap changed by hand after construction: the composite's trimap
    // and the backup follow it.
    void setTrimap(int x, int y, uint8_t v) {
        const size_t i = size_t(y) * size_t(c.width) + size_t(x);
        trimap[i] = backup[i] = c.trimap[i] = v;
    }

    void setRegion(int x, int y, int w, int h, int mode) {
        rec.roiX = x;
        rec.roiY = y;
        rec.roiWidth = w;
        rec.roiHeight = h;
        rec.regionMode = mode;
    }

    uint8_t at(int x, int y) const { return trimap[size_t(y) * size_t(c.width) + size_t(x)]; }
};

}  // namespace kvtest
