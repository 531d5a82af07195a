// The caller's trimap as it was before a compute over a region, written
// back there when the call fails, so that a failure leaves neither a
// half-computed matte nor an un-merged one.
//
// The caller's marks backup is already such a copy when it holds the
// trimap's bytes over the region in memory of its own: then it is used and
// nothing is copied (a whole 12 MP trimap is 12 MB of fresh memory at the
// call's peak). Otherwise the region is copied.
#pragma once
#include <cstddef>
#include <cstdint>

#include "compute/region_growth.h"
#include "core/plane_snapshot.h"
#include "kv_compute.h"

class TrimapBefore {
public:
    // Call before the first write to the trimap or to the marks backup.
    // Allocates when it copies: call it inside the export's catch.
    void take(KVPSStructMsk2* rec, const ComputeRegion& region);

    // Writes the region back as it was; does nothing before `take`.
    void putBack() const noexcept;

    // The trimap as it was, from the region's first pixel, `savedStep()`
    // bytes a row.
    const uint8_t* saved() const noexcept;
    ptrdiff_t savedStep() const noexcept;

    // True when the caller's backup serves as the copy.
    bool usesBackup() const noexcept { return backup_ != nullptr; }

private:
    PlaneSnapshot copy_;
    size_t rowBytes_ = 0;
    const uint8_t* backup_ = nullptr;
    ptrdiff_t backupStep_ = 0;
    uint8_t* trimap_ = nullptr;
    ptrdiff_t trimapStep_ = 0;
    int rows_ = 0;
};
