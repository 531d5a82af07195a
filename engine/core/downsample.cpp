#include "core/downsample.h"

#include <algorithm>
#include <cstddef>

#include "platform/primitives/gauss3x3_8u.h"

namespace {
// Below this many output pixels a parallel region costs more than it saves.
constexpr int64_t kParallelMinPixels = 1 << 15;
}  // namespace

int CDnsampleKV2X(IMG<uchar, 1>& src, IMG<uchar, 1>& dst, bool filtered) {
    const int srcW = src.roiWidth, srcH = src.roiHeight;
    const int cols = std::min(srcW / 2, dst.roiWidth);
    const int rows = std::min(srcH / 2, dst.roiHeight);
    // The Gaussian needs a pixel on every side; a source under 3 x 3 has no
    // interior and is only decimated, its frame being raw pixels.
    const bool smooth = filtered && srcW >= 3 && srcH >= 3;

    // The low-pass is evaluated only at the sampled positions: no full-size
    // temporary plane. Row 0 and column 0 stay raw, as the frame of the
    // filtered plane would be; every other sample (2x <= srcW - 2) is inside.
#pragma omp parallel for schedule(static) if (int64_t(rows) * cols >= kParallelMinPixels)
    for (int y = 0; y < rows; ++y) {
        const uchar* s = src.roiRow(2 * y);
        uchar* d = dst.roiRow(y);
        if (!smooth || y == 0) {
            for (int x = 0; x < cols; ++x) d[x] = s[2 * x];
            continue;
        }
        if (cols > 0) d[0] = s[0];
        for (int x = 1; x < cols; ++x) d[x] = kvp::gauss3x3At(s + 2 * x, src.step);
    }

    if (filtered) src.resetROI();
    return 1;
}
