// The kit's 8-bit Gaussian bilateral filter with a sampling step, against a
// slow double-precision reference.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/primitives/bilateral_8u.h"

namespace {

// Compares the kit's bilateral filter, pixel by pixel, with a plain double-precision weighted sum
// over the same bordered image, and checks which arguments it refuses. Both sides read neighbours
// outside the region, so a test first widens the plane with copyMakeBorder and passes the border
// width along. The kit needs its calls in order: ask for the state size, initialise the state,
// then filter with that state and the same kernel. The reference shortens its half-size to a
// multiple of the step, so kernel 11 with step 3 samples offsets -3, 0 and 3. The centre is then
// sampled with weight 1, and the divisor cannot be zero.
cv::Mat referenceBilateral(const cv::Mat& bordered, int border, cv::Size roi, int k, double valSq, double posSq,
                           int step) {
    const int r = (k / 2) / step * step;
    cv::Mat out(roi, CV_8UC1);
    for (int y = 0; y < roi.height; ++y)
        for (int x = 0; x < roi.width; ++x) {
            const double c = bordered.at<uint8_t>(y + border, x + border);
            double num = 0, den = 0;
            for (int dy = -r; dy <= r; dy += step)
                for (int dx = -r; dx <= r; dx += step) {
                    const double v = bordered.at<uint8_t>(y + border + dy, x + border + dx);
                    const double w =
                        std::exp(-(dx * dx + dy * dy) / (2 * posSq)) * std::exp(-(v - c) * (v - c) / (2 * valSq));
                    num += w * v;
                    den += w;
                }
            out.at<uint8_t>(y, x) = cv::saturate_cast<uint8_t>(num / den);
        }
    return out;
}

struct Filtered {
    kvp::Status init, run;
    cv::Mat out;
};

// Returns both status codes instead of asserting them, since ASSERT macros need a function
// returning void; the callers do the checking.
Filtered runKit(const cv::Mat& bordered, int border, cv::Size roi, int k, float valSq, float posSq, int step) {
    int bytes = 0;
    EXPECT_EQ(kvp::bilateralGetBufferSize(kvp::kBilateralGauss, {roi.width, roi.height}, {k, k}, &bytes), kvp::kOk);
    std::vector<uint8_t> state(size_t(bytes) + 64);
    Filtered f;
    // The fill makes any pixel the filter does not write show up as 42 rather than as leftover
    // memory.
    f.out = cv::Mat(roi, CV_8UC1, cv::Scalar(42));
    f.init = kvp::bilateralInit(kvp::kBilateralGauss, {k, k}, valSq, posSq, step, state.data());
    // The source pointer is the region's first pixel inside the bordered image, so negative
    // offsets land in the border.
    f.run = kvp::bilateralFilter8u(bordered.ptr<uint8_t>(border) + border, int(bordered.step), f.out.data,
                                   int(f.out.step), {roi.width, roi.height}, {k, k}, state.data());
    return f;
}

TEST(Bilateral8u, MatchesTheReferenceOverATableOfKernelsStepsAndSigmas) {
    struct Case {
        int w, h, k, step;
        float valSq, posSq;
    };
    const Case cases[] = {{17, 13, 3, 1, 400.f, 3.f},  {17, 13, 5, 1, 2000.f, 5.f}, {30, 25, 9, 2, 900.f, 9.f},
                          {30, 25, 11, 3, 60.f, 30.f}, {9, 40, 7, 1, 10.f, 7.f},    {40, 9, 21, 5, 5000.f, 21.f},
                          {12, 12, 6, 1, 255.f, 6.f},  {25, 20, 15, 7, 100.f, 40.f}};
    cv::RNG rng(12);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " k " << c.k << " step " << c.step);
        cv::Mat plane(c.h, c.w, CV_8UC1);
        rng.fill(plane, cv::RNG::UNIFORM, 0, 256);
        cv::GaussianBlur(plane, plane, cv::Size(3, 3), 0);  // some structure, some edges
        // One pixel more than the half-size, so the widest offset stays inside: kernel 21 reaches
        // 10 pixels and gets a border of 11.
        const int border = c.k / 2 + 1;
        cv::Mat bordered;
        cv::copyMakeBorder(plane, bordered, border, border, border, border, cv::BORDER_REFLECT);
        const Filtered f = runKit(bordered, border, plane.size(), c.k, c.valSq, c.posSq, c.step);
        ASSERT_EQ(f.init, kvp::kOk);
        ASSERT_EQ(f.run, kvp::kOk);
        const cv::Mat ref = referenceBilateral(bordered, border, plane.size(), c.k, c.valSq, c.posSq, c.step);
        cv::Mat diff;
        cv::absdiff(f.out, ref, diff);
        double worst;
        cv::minMaxLoc(diff, nullptr, &worst);
        EXPECT_LE(worst, 1.0);  // rounding of values a hair from .5
        // At most one pixel in fifty may be off by that one level: 4 of the 221 in the 17 x 13
        // case.
        EXPECT_LE(cv::countNonZero(diff), plane.total() / 50);
    }
}

TEST(Bilateral8u, FlatPlaneStaysFlatAndEdgesSurviveASmallRangeSigma) {
    cv::Mat plane(20, 20, CV_8UC1, cv::Scalar(90));
    // The edge is 110 levels high. With a squared range sigma of 25, a neighbour across it weighs
    // at most exp(-12100 / 50) = exp(-242), far too little to move a rounded byte, so an exact
    // match can be demanded.
    plane(cv::Rect(10, 0, 10, 20)) = 200;
    const int border = 4;
    cv::Mat bordered;
    cv::copyMakeBorder(plane, bordered, border, border, border, border, cv::BORDER_REPLICATE);
    const Filtered f = runKit(bordered, border, plane.size(), 7, 25.f, 7.f, 1);
    ASSERT_EQ(f.run, kvp::kOk);
    EXPECT_EQ(cv::norm(f.out, plane, cv::NORM_INF), 0.0);
}

TEST(Bilateral8u, RefusesAHalfSizeOver255OnTheStepGrid) {
    struct Case {
        int k, step;
        bool accepted;
    };
    // 513/2 = 256 > 255; 577/2 = 288 -> 256 on a grid of 64; 575/2 = 287 -> 252 on 63.
    const Case cases[] = {{511, 1, true}, {513, 1, false}, {575, 63, true}, {577, 64, false}, {301, 33, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "k " << c.k << " step " << c.step);
        int bytes = 0;
        // The size query must succeed even for kernels that are refused below; the limit is
        // enforced by bilateralInit.
        ASSERT_EQ(kvp::bilateralGetBufferSize(kvp::kBilateralGauss, {4, 4}, {c.k, c.k}, &bytes), kvp::kOk);
        std::vector<uint8_t> state(static_cast<size_t>(bytes));
        EXPECT_EQ(
            kvp::bilateralInit(kvp::kBilateralGauss, {c.k, c.k}, 100.f, float(c.k), c.step, state.data()) == kvp::kOk,
            c.accepted);
    }
}

TEST(Bilateral8u, RefusesBadArgumentsWithoutWriting) {
    int bytes = 0;
    EXPECT_EQ(kvp::bilateralGetBufferSize(kvp::BilateralType(7), {4, 4}, {3, 3}, &bytes), kvp::kErrBadArg);
    EXPECT_EQ(kvp::bilateralGetBufferSize(kvp::kBilateralGauss, {0, 4}, {3, 3}, &bytes), kvp::kErrSize);
    ASSERT_EQ(kvp::bilateralGetBufferSize(kvp::kBilateralGauss, {4, 4}, {3, 3}, &bytes), kvp::kOk);
    std::vector<uint8_t> state(static_cast<size_t>(bytes));
    EXPECT_EQ(kvp::bilateralInit(kvp::kBilateralGauss, {3, 3}, 0.f, 3.f, 1, state.data()), kvp::kErrBadArg);
    EXPECT_EQ(kvp::bilateralInit(kvp::kBilateralGauss, {3, 3}, 10.f, 3.f, 0, state.data()), kvp::kErrBadArg);
    // A state made for another kernel is not used.
    ASSERT_EQ(kvp::bilateralInit(kvp::kBilateralGauss, {3, 3}, 10.f, 3.f, 1, state.data()), kvp::kOk);
    // Offset 7 with a stride of 6 is row 1, column 1, which leaves a single pixel around the 4 x 4
    // region. That suits the 3 x 3 state, while the 5 x 5 kernel asked for would need two.
    uint8_t src[36] = {}, dst[16];
    std::fill(dst, dst + 16, 5);
    EXPECT_EQ(kvp::bilateralFilter8u(src + 7, 6, dst, 4, {4, 4}, {5, 5}, state.data()), kvp::kErrBadArg);
    for (uint8_t v : dst) EXPECT_EQ(v, 5);
}

}  // namespace
