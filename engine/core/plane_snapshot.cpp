#include "core/plane_snapshot.h"

#include <cstring>

void PlaneSnapshot::take(const uint8_t* plane, ptrdiff_t step, int x, int y, int width, int height,
                         int bytesPerPixel) {
    saved_.clear();
    if (!plane || width <= 0 || height <= 0) return;
    rowBytes_ = size_t(width) * size_t(bytesPerPixel);
    rows_ = height;
    step_ = step;
    // The plane is the caller's and writable; the copy only reads it here.
    plane_ = const_cast<uint8_t*>(plane) + ptrdiff_t(y) * step + ptrdiff_t(x) * bytesPerPixel;
    saved_.resize(rowBytes_ * size_t(rows_));
    for (int r = 0; r < rows_; ++r) std::memcpy(saved_.data() + size_t(r) * rowBytes_, plane_ + r * step_, rowBytes_);
}

void PlaneSnapshot::putBack() const noexcept {
    if (saved_.empty()) return;
    for (int r = 0; r < rows_; ++r) std::memcpy(plane_ + r * step_, saved_.data() + size_t(r) * rowBytes_, rowBytes_);
}
