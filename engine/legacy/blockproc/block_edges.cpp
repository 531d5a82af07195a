#include "legacy/blockproc/block_edges.h"

#include <cstring>

#include <opencv2/imgproc.hpp>

namespace kvlegacy {
namespace {

int wrapKernelSize(int margin) { return (margin / 2) * 2 + 3; }

// Blends the m outer rows of each side with the blurred join of the
// opposite edges; `join` holds the far edge's c rows above the near edge's.
// The ramp S and its step are held in `Ramp` (float or double).
template <typename Ramp>
void fadeMarginRows(cv::Mat& block, const cv::Mat& join, int margin, int c) {
    const int rows = block.rows;
    const Ramp plateau = Ramp(margin / 4);
    const Ramp step = Ramp(1) / (Ramp(margin) - plateau);
    Ramp s = 0;
    for (int i = 0; i < margin; ++i) {
        cv::Mat top = block.row(i), bottom = block.row(rows - 1 - i);
        cv::addWeighted(join.row(c + i), 1.0 - double(s), top, double(s), 0.0, top);
        cv::addWeighted(join.row(c - 1 - i), 1.0 - double(s), bottom, double(s), 0.0, bottom);
        if (Ramp(i) > plateau) s += step;
    }
}

void smoothRows(cv::Mat& block, int margin, RampPrecision ramp) {
    const int k = wrapKernelSize(margin), c = margin + k / 2;
    cv::Mat join(2 * c, block.cols, block.type());
    block.rowRange(block.rows - c, block.rows).copyTo(join.rowRange(0, c));
    block.rowRange(0, c).copyTo(join.rowRange(c, 2 * c));
    const double sigma = 0.2 * k;
    cv::GaussianBlur(join, join, cv::Size(k, k), sigma, sigma, cv::BORDER_DEFAULT);
    if (ramp == RampPrecision::Double) fadeMarginRows<double>(block, join, margin, c);
    else fadeMarginRows<float>(block, join, margin, c);
}

}  // namespace

int padBlockEdges(cv::Mat& block, int left, int top, int right, int bottom) {
    if (block.type() != CV_32FC1 && block.type() != CV_32FC3) return 0;
    const int rows = block.rows, cols = block.cols;
    for (int y = 0; y < top; ++y) block.row(top).copyTo(block.row(y));
    for (int y = rows - bottom; y < rows; ++y) block.row(rows - bottom - 1).copyTo(block.row(y));
    const size_t px = block.elemSize();
    for (int y = 0; y < rows; ++y) {
        uchar* r = block.ptr(y);
        for (int x = 0; x < left; ++x) std::memcpy(r + x * px, r + left * px, px);
        for (int x = cols - right; x < cols; ++x) std::memcpy(r + x * px, r + (cols - right - 1) * px, px);
    }
    return 1;
}

void smoothWrapBorder(cv::Mat& block, int margin, RampPrecision ramp) {
    if (margin <= 0) return;
    smoothRows(block, margin, ramp);
    // The column pass is the row pass on the transposed block.
    cv::Mat turned = block.t();
    smoothRows(turned, margin, ramp);
    cv::transpose(turned, block);
}

}  // namespace kvlegacy
