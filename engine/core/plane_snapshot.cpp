#include "core/plane_snapshot.h"

#include <cstring>

#include "platform/os/huge_pages.h"

namespace {
// Below this many bytes a parallel region costs more than it saves.
constexpr size_t kParallelBytes = size_t(1) << 20;
}  // namespace

void PlaneSnapshot::take(const uint8_t* plane, ptrdiff_t step, int x, int y, int width, int height, int bytesPerPixel) {
    saved_.reset();
    if (!plane || width <= 0 || height <= 0) return;
    rowBytes_ = size_t(width) * size_t(bytesPerPixel);
    rows_ = height;
    step_ = step;
    // The plane is the caller's and writable; the copy only reads it here.
    plane_ = const_cast<uint8_t*>(plane) + ptrdiff_t(y) * step + ptrdiff_t(x) * bytesPerPixel;
    // Not zero-filled first, and copied by rows in parallel: a whole 12 MP
    // trimap (or a 48 MB colour buffer) is taken before every compute, and
    // most of its cost is the first touch of the fresh pages.
    saved_.reset(new uint8_t[rowBytes_ * size_t(rows_)]);
    uint8_t* to = saved_.get();
    kvos::offerHugePages(to, rowBytes_ * size_t(rows_));
#pragma omp parallel for schedule(static) if (rowBytes_ * size_t(rows_) >= kParallelBytes)
    for (int r = 0; r < rows_; ++r) std::memcpy(to + size_t(r) * rowBytes_, plane_ + r * step_, rowBytes_);
}

void PlaneSnapshot::putBack() const noexcept {
    if (!saved_) return;
    for (int r = 0; r < rows_; ++r) std::memcpy(plane_ + r * step_, saved_.get() + size_t(r) * rowBytes_, rowBytes_);
}
