/*
 * Checks three operations on 8-bit planes: drawing a stroke with a value gradient, blending a
 * rectangle with feathered borders, and median smoothing. Small planes with values worked out by
 * hand pin down single pixels, while OpenCV supplies filled discs, random content and whole-plane
 * comparisons. In the stroke tests bit 0 of a pixel matters as well as its level: it is set along
 * the stroke and cleared in the caps.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "legacy/strokes/gradient_line.h"

using namespace kvlegacy;

namespace {

TEST(GradientLine, ValuesRunAlongTheStrokeAndCapsBecomeComputed) {
    cv::Mat plane(60, 60, CV_8UC1, cv::Scalar(200)), aux(60, 60, CV_8UC1, cv::Scalar(9));
    kvDrawGradientLine8u(plane.data, int(plane.step), 60, 60, aux.data, int(aux.step), 10, 10, 40, 50, 3, 0, 254);
    // at() takes row, then column, so this is x = 25, y = 30, the midpoint: half of 254 is 127.
    // The end values 0 and 254 read 1 and 255 because the stroke sets bit 0.
    EXPECT_EQ(plane.at<uchar>(30, 25), 127);
    EXPECT_EQ(plane.at<uchar>(10, 10), 1);
    EXPECT_EQ(plane.at<uchar>(50, 40), 255);
    // Beyond the first end point, along the line backwards: a cap pixel.
    EXPECT_EQ(plane.at<uchar>(8, 8), 200);  // 200 has bit 0 clear already
    // Only cap pixels are zeroed in the second plane; pixels on the stroke itself keep their 9.
    EXPECT_EQ(aux.at<uchar>(8, 8), 0);
    EXPECT_EQ(aux.at<uchar>(30, 25), 9);
    EXPECT_EQ(plane.at<uchar>(0, 59), 200);  // outside the stroke
}

TEST(GradientLine, CapPixelsLoseBitZero) {
    cv::Mat plane(30, 30, CV_8UC1, cv::Scalar(201)), aux(30, 30, CV_8UC1, cv::Scalar(9));
    kvDrawGradientLine8u(plane.data, int(plane.step), 30, 30, aux.data, int(aux.step), 10, 15, 20, 15, 3, 100, 100);
    // Column 8 lies 2 left of the start, within the radius of 3, so 201 drops to 200 instead of
    // taking the stroke value 100.
    EXPECT_EQ(plane.at<uchar>(15, 8), 200);
    EXPECT_EQ(aux.at<uchar>(15, 8), 0);
    EXPECT_EQ(plane.at<uchar>(15, 22), 200);
}

// A stroke along a row or column used to paint only a disc at its start.
TEST(GradientLine, AxisParallelStrokesTakeTheGradient) {
    for (bool horizontal : {true, false}) {
        cv::Mat plane(40, 40, CV_8UC1, cv::Scalar(0)), aux(40, 40, CV_8UC1, cv::Scalar(0));
        const int x2 = horizontal ? 30 : 10, y2 = horizontal ? 10 : 30;
        kvDrawGradientLine8u(plane.data, int(plane.step), 40, 40, aux.data, int(aux.step), 10, 10, x2, y2, 2, 0, 200);
        // Halfway from 0 to 200 is 100, stored as 101 with bit 0 set; the end point likewise gives
        // 201.
        const uchar mid = horizontal ? plane.at<uchar>(10, 20) : plane.at<uchar>(20, 10);
        EXPECT_EQ(mid, 101);
        EXPECT_EQ(horizontal ? plane.at<uchar>(10, 30) : plane.at<uchar>(30, 10), 201);
    }
}

TEST(GradientLine, EqualEndPointsPaintADisc) {
    cv::Mat plane(20, 20, CV_8UC1, cv::Scalar(0)), expected(20, 20, CV_8UC1, cv::Scalar(0));
    // With no direction to grade along, the first value, 77, fills the disc and the second is
    // ignored. The second plane may be null here.
    kvDrawGradientLine8u(plane.data, int(plane.step), 20, 20, nullptr, 0, 9, 9, 9, 9, 4, 77, 0);
    cv::circle(expected, cv::Point(9, 9), 4, cv::Scalar(77), cv::FILLED, cv::LINE_8);
    EXPECT_EQ(cv::norm(plane, expected, cv::NORM_INF), 0.0);
}

TEST(MergeAlphaRect, FeatherZeroCopiesAndRampsAreAsStated) {
    cv::Mat src(50, 100, CV_8UC1), dst(50, 100, CV_8UC1);
    // Fixed seeds keep the planes repeatable, and different ones make source and destination
    // differ, so the copy check means something.
    cv::RNG(4).fill(src, cv::RNG::UNIFORM, 0, 256);
    cv::RNG(5).fill(dst, cv::RNG::UNIFORM, 0, 256);
    cv::Mat copy = dst.clone();
    EXPECT_EQ(kvMergeAlphaRect(src.data, int(src.step), copy.data, int(copy.step), 100, 50, 0), 1);
    EXPECT_EQ(cv::norm(copy, src, cv::NORM_INF), 0.0);

    // A white source over a black destination shows the weights themselves.
    cv::Mat white(50, 100, CV_8UC1, cv::Scalar(255)), black(50, 100, CV_8UC1, cv::Scalar(0));
    kvMergeAlphaRect(white.data, int(white.step), black.data, int(black.step), 100, 50, 3);
    // With feather 3 the outer rows weigh 1/4, 2/4 and 3/4: 63.75, 127.5 and 191.25, cut to whole
    // levels.
    EXPECT_EQ(black.at<uchar>(0, 50), 63);
    EXPECT_EQ(black.at<uchar>(1, 50), 127);
    EXPECT_EQ(black.at<uchar>(2, 50), 191);
    EXPECT_EQ(black.at<uchar>(49, 50), 63);
    EXPECT_EQ(black.at<uchar>(25, 0), 63);  // (64 * 255) >> 8
    EXPECT_EQ(black.at<uchar>(25, 99), 63);
    EXPECT_EQ(black.at<uchar>(25, 50), 255);
    // Row and column ramps both apply in a corner, leaving 15.
    EXPECT_EQ(black.at<uchar>(0, 0), (64 * 63) >> 8);
}

TEST(MergeAlphaRect, LargeFeatherIsReducedAndTinyRectanglesGetNoRamp) {
    cv::Mat white(10, 10, CV_8UC1, cv::Scalar(255)), black(10, 10, CV_8UC1, cv::Scalar(0));
    kvMergeAlphaRect(white.data, int(white.step), black.data, int(black.step), 10, 10, 50);
    EXPECT_EQ(black.at<uchar>(5, 5), 255);  // ramps of (10 - 2) / 2 = 4 leave the middle full
    EXPECT_EQ(black.at<uchar>(0, 5), 255 * 1 / 5);
    // The same reduction gives (3 - 2) / 2 = 0 in whole numbers, so the rectangle is copied at
    // full weight up to its border.
    cv::Mat w3(3, 3, CV_8UC1, cv::Scalar(255)), b3(3, 3, CV_8UC1, cv::Scalar(0));
    kvMergeAlphaRect(w3.data, int(w3.step), b3.data, int(b3.step), 3, 3, 5);
    EXPECT_EQ(cv::countNonZero(b3 != 255), 0);
}

TEST(MedianSmooth, KeepsItsFrame) {
    for (int size : {0, 1}) {
        cv::Mat plane(30, 40, CV_8UC1);
        cv::RNG(6).fill(plane, cv::RNG::UNIFORM, 0, 256);
        const cv::Mat before = plane.clone();
        EXPECT_EQ(medianSmooth8u(plane.data, int(plane.step), 40, 30, size), 1);
        // The untouched frame grows with the size argument: 3 pixels for 0, 4 for 1.
        const int frame = size == 0 ? 3 : 4;
        EXPECT_EQ(cv::norm(plane.rowRange(0, frame), before.rowRange(0, frame), cv::NORM_INF), 0.0);
        EXPECT_EQ(cv::norm(plane.colRange(40 - frame, 40), before.colRange(40 - frame, 40), cv::NORM_INF), 0.0);
        // Guards against a call that passes the frame checks by changing nothing.
        EXPECT_GT(cv::norm(plane, before, cv::NORM_INF), 0.0);
    }
    cv::Mat plane(10, 10, CV_8UC1, cv::Scalar(3));
    plane.at<uchar>(5, 5) = 200;
    const cv::Mat before = plane.clone();
    // At size 2 this plane comes back unchanged, even the peak at its centre; at size 0 the frame
    // of 3 leaves (5, 5) inside the filtered area.
    medianSmooth8u(plane.data, int(plane.step), 10, 10, 2);
    EXPECT_EQ(cv::norm(plane, before, cv::NORM_INF), 0.0);
    medianSmooth8u(plane.data, int(plane.step), 10, 10, 0);
    EXPECT_EQ(plane.at<uchar>(5, 5), 3);  // a lone peak is gone
    // A null plane also returns 1, so the result does not tell whether anything was smoothed.
    EXPECT_EQ(medianSmooth8u(nullptr, 10, 10, 10, 0), 1);
}

}  // namespace
