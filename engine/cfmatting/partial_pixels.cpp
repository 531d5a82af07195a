#include "cfmatting/partial_pixels.h"

namespace {

// Below this many pixels the count stays on the calling thread: a grid
// cell (at most 750 x 750) counts in well under a millisecond, less than
// waking a team of workers costs on a busy machine.
constexpr int64_t kParallelPixels = 1 << 20;

int countRow(const uint8_t* row, int n) {
    int count = 0;
    // v - 6 wraps below 0, so one unsigned test covers both limits.
    for (int x = 0; x < n; ++x) count += uint8_t(row[x] - (kPartialAbove + 1)) <= kPartialUpTo - kPartialAbove - 1;
    return count;
}

}  // namespace

int numCompPixelsRecoverComputeOnly(const cv::Mat& mask) {
    CV_Assert(mask.type() == CV_8UC1 && mask.dims == 2);
    const int rows = mask.rows, cols = mask.cols;
    int total = 0;
#pragma omp parallel for schedule(static) reduction(+ : total) if (int64_t(rows) * cols >= kParallelPixels)
    for (int y = 0; y < rows; ++y) total += countRow(mask.ptr<uint8_t>(y), cols);
    return total;
}
