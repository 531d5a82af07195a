// Wrap smoothing of a block's margin against a direct form of its formula:
// with margin m = 8 the kernel is 11 wide, the join holds c = 13 rows of the
// block's bottom edge above 13 rows of its top edge, sigma is 2.2, and the
// ramp keeps S = 0 for margin rows 0..3, then 1/6, 2/6, 3/6, 4/6.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "block_fixture.h"
#include "legacy/blockproc/block_proc.h"
#include "legacy/blockproc/planar_block_proc.h"

using kvlegacy::CBlockProc;
using kvlegacy::CPlanarBlockProc;

namespace {

int reflect101(int p, int n) { return p < 0 ? -p : p >= n ? 2 * n - 2 - p : p; }

// The row pass in double: a Gaussian blur (separable, mirrored at the ends
// without repeating the edge) of the join, then the ramp.
cv::Mat smoothRowsDirect(const cv::Mat& m64, int m) {
    const int k = (m / 2) * 2 + 3, c = m + k / 2, d = 2 * c, h = m64.rows, w = m64.cols;
    const double sigma = 0.2 * k;
    std::vector<double> g(static_cast<size_t>(k));
    double sum = 0;
    for (int j = 0; j < k; ++j)
        sum += g[size_t(j)] = std::exp(-double((j - k / 2) * (j - k / 2)) / (2 * sigma * sigma));
    for (double& v : g) v /= sum;
    // Join row r: the block's last c rows first, then its first c rows.
    auto joined = [&](int r, int x) { return r < c ? m64.at<double>(h - c + r, x) : m64.at<double>(r - c, x); };
    auto blurred = [&](int r, int x) {
        double v = 0;
        for (int a = 0; a < k; ++a)
            for (int b = 0; b < k; ++b)
                v += g[size_t(a)] * g[size_t(b)] * joined(reflect101(r + a - k / 2, d), reflect101(x + b - k / 2, w));
        return v;
    };
    cv::Mat out = m64.clone();
    const int plateau = m / 4;
    const double step = 1.0 / (m - plateau);
    double s = 0;
    for (int i = 0; i < m; ++i) {
        for (int x = 0; x < w; ++x) {
            out.at<double>(i, x) = (1 - s) * blurred(c + i, x) + s * m64.at<double>(i, x);
            out.at<double>(h - 1 - i, x) = (1 - s) * blurred(c - 1 - i, x) + s * m64.at<double>(h - 1 - i, x);
        }
        if (i > plateau) s += step;
    }
    return out;
}

// Rows first, then columns on the result of the row pass.
cv::Mat smoothedDirect(const cv::Mat& plane, int m) {
    cv::Mat m64;
    plane.convertTo(m64, CV_64F);
    const cv::Mat rows = smoothRowsDirect(m64, m);
    return smoothRowsDirect(rows.t(), m).t();
}

void expectDirectForm(const cv::Mat& plain, const cv::Mat& smoothed, int m) {
    const cv::Mat expected = smoothedDirect(plain, m);
    cv::Mat got;
    smoothed.convertTo(got, CV_64F);
    double worst = 0;
    cv::Point at;
    cv::minMaxLoc(cv::abs(got - expected), nullptr, &worst, nullptr, &at);
    EXPECT_LT(worst, 1e-5) << "at row " << at.y << " column " << at.x;
}

// A picture whose top and bottom (left and right) differ strongly, so a
// swapped half of the join shows.
cv::Mat rampedPicture(int width, int height, int type) {
    cv::Mat m = blocktest::patternPicture(width, height, type, 60);
    cv::Mat ramp(height, width, CV_MAKETYPE(CV_8U, m.channels()));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) ramp.ptr<uchar>(y)[x * m.channels()] = uchar(2 * y + x);
    return m + ramp;
}

const int kMargin = 8;

TEST(WrapSmoothing, MarginProcessorMatchesTheDirectForm) {
    const cv::Mat src = rampedPicture(70, 60, CV_8UC3);
    cv::Mat dst(src.size(), src.type());
    for (bool planar : {false, true}) {
        SCOPED_TRACE(planar ? "planar blocks" : "interleaved block");
        CBlockProc plain(planar), wrapped(planar);
        ASSERT_EQ(plain.init(src, dst, 34, 30, false, 0, kMargin, 0), 1);
        ASSERT_EQ(wrapped.init(src, dst, 34, 30, false, 0, kMargin, 1), 1);
        // The second block of the first band has real pixels left and right.
        for (CBlockProc* p : {&plain, &wrapped}) {
            ASSERT_NE(p->nextBlock(), nullptr);
            p->doneABlock();
        }
        const cv::Mat* a = plain.nextBlock();
        const cv::Mat* b = wrapped.nextBlock();
        ASSERT_TRUE(a && b);
        ASSERT_EQ(a[0].size(), cv::Size(34, 30));
        for (int i = 0; i < (planar ? 3 : 1); ++i) {
            std::vector<cv::Mat> pa, pb;
            cv::split(a[i], pa);
            cv::split(b[i], pb);
            for (size_t c = 0; c < pa.size(); ++c) expectDirectForm(pa[c], pb[c], kMargin);
        }
    }
}

TEST(WrapSmoothing, PlanarProcessorMatchesTheDirectForm) {
    cv::Mat planes[3];
    for (int p = 0; p < 3; ++p) planes[p] = rampedPicture(70 + p, 60, CV_8UC1)(cv::Rect(0, 0, 70, 60)).clone();
    for (bool display : {true, false}) {
        SCOPED_TRACE(display ? "display mode" : "in place");
        cv::Mat dst = display ? cv::Mat(60, 70, CV_8UC4) : cv::Mat();
        CPlanarBlockProc plain, wrapped;
        ASSERT_EQ(plain.init(planes, dst, 3, 3, 34, 30, false, 0, kMargin, 0, 17), 1);
        ASSERT_EQ(wrapped.init(planes, dst, 3, 3, 34, 30, false, 0, kMargin, 1, 17), 1);
        const cv::Mat* a = plain.nextBlock();
        const cv::Mat* b = wrapped.nextBlock();
        ASSERT_TRUE(a && b);
        for (int p = 0; p < 3; ++p) expectDirectForm(a[p], b[p], kMargin);
    }
}

}  // namespace
