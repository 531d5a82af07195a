#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "platform/primitives/resize_linear_8u.h"

namespace {

constexpr uint8_t kUntouched = 0xA5;

struct Plane {
    int width, height;
    std::vector<uint8_t> bytes;
    Plane(int w, int h, uint8_t fill) : width(w), height(h), bytes(size_t(w) * h, fill) {}
    uint8_t at(int x, int y) const { return bytes[size_t(y) * width + x]; }
    cv::Mat mat() { return cv::Mat(height, width, CV_8U, bytes.data()); }
};

Plane gradient(int w, int h) {
    Plane p(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.bytes[size_t(y) * w + x] = uint8_t((x * 29 + y * 67 + x * y) % 256);
    return p;
}

kvp::Status resize(const Plane& src, Plane& dst, double fx, double fy) {
    return kvp::resizeLinear8u(src.bytes.data(), src.width, {src.width, src.height}, dst.bytes.data(), dst.width,
                               {dst.width, dst.height}, fx, fy);
}

// A zoom far beyond the destination reads only the source pixels it covers,
// and gives what OpenCV gives for the whole picture.
TEST(ResizeLinear, LargeZoomMatchesTheWholePictureResizedAndCut) {
    Plane src = gradient(100, 80);
    for (double factor : {8.0, 37.5}) {
        SCOPED_TRACE(factor);
        Plane dst(60, 50, kUntouched);
        ASSERT_EQ(resize(src, dst, factor, factor), kvp::kOk);
        cv::Mat whole;
        cv::resize(src.mat(), whole, cv::Size(), factor, factor, cv::INTER_LINEAR);
        for (int y = 0; y < dst.height; ++y)
            for (int x = 0; x < dst.width; ++x) ASSERT_EQ(dst.at(x, y), whole.at<uint8_t>(y, x)) << x << "," << y;
    }
}

TEST(ResizeLinear, ShrunkPictureLeavesTheRestOfTheDestination) {
    Plane src = gradient(40, 30);
    Plane dst(30, 30, kUntouched);
    ASSERT_EQ(resize(src, dst, 0.5, 0.5), kvp::kOk);
    for (int y = 0; y < dst.height; ++y)
        for (int x = 0; x < dst.width; ++x)
            if (x >= 20 || y >= 15) ASSERT_EQ(dst.at(x, y), kUntouched) << x << "," << y;
}

// Where every covered pixel maps onto one source pixel, that pixel fills the
// cover: before the first pixel for a huge or infinite factor, past the last
// for a factor that shrinks the picture below one pixel.
TEST(ResizeLinear, FactorsThatReadOneSourcePixelRepeatIt) {
    const double inf = std::numeric_limits<double>::infinity();
    const Plane src = gradient(10, 8);
    const struct {
        const char* name;
        double fx, fy;
        int coverW, coverH;
        int srcX, srcY;  // -1: the axis is scaled normally
    } cases[] = {
        {"infinite both", inf, inf, 6, 5, 0, 0},
        {"huge both", 1e9, 1e12, 6, 5, 0, 0},
        {"below one pixel", 0.01, 0.01, 1, 1, 9, 7},
        {"huge across, below one pixel down", 1e9, 0.01, 6, 1, 0, 7},
        {"half across, infinite down", 0.5, inf, 5, 5, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Plane dst(6, 5, kUntouched);
        ASSERT_EQ(resize(src, dst, c.fx, c.fy), kvp::kOk);
        for (int y = 0; y < dst.height; ++y)
            for (int x = 0; x < dst.width; ++x) {
                if (x >= c.coverW || y >= c.coverH) {
                    ASSERT_EQ(dst.at(x, y), kUntouched) << x << "," << y;
                    continue;
                }
                if (c.srcX >= 0) {
                    ASSERT_EQ(dst.at(x, y), src.at(c.srcX, c.srcY)) << x << "," << y;
                } else {
                    // Down is one source row; across is the normal half-size
                    // resize of that row.
                    ASSERT_EQ(dst.at(x, y), dst.at(x, 0)) << x << "," << y;
                }
            }
        if (c.srcX < 0) {
            cv::Mat row = Plane(src).mat().row(c.srcY).clone(), half;
            cv::resize(row, half, cv::Size(), c.fx, 1.0, cv::INTER_LINEAR);
            for (int x = 0; x < c.coverW; ++x) EXPECT_EQ(dst.at(x, 0), half.at<uint8_t>(0, x)) << x;
        }
    }
}

TEST(ResizeLinear, RefusesFactorsThatAreNotAboveZero) {
    const Plane src = gradient(4, 4);
    for (double f : {0.0, -2.0, std::nan("")}) {
        Plane dst(4, 4, kUntouched);
        EXPECT_EQ(resize(src, dst, f, 1.5), kvp::kErrBadArg);
        for (uint8_t b : dst.bytes) ASSERT_EQ(b, kUntouched);
    }
}

}  // namespace
