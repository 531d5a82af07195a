/*
 * Checks resizeNX against cv::resize byte for byte on seeded random images. The caller must
 * allocate the output with the input's type, and its size alone sets the scale; the two factors
 * passed along have no influence. The tests also pin down the special paths: equal sizes copy,
 * four channels keep the output's fourth, failures throw a const char* text before writing, and an
 * unknown interpolation code returns silently.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <opencv2/imgproc.hpp>
#include <string>

#include "core/resize_nx.h"
#include "platform/primitives/resize_sqr_pixel.h"
#include "platform/primitives/test_seams.h"

namespace {

cv::Mat randomMat(int rows, int cols, int type, uint64_t seed) {
    cv::Mat m(rows, cols, type);
    cv::RNG rng(seed);
    // The upper limit is exclusive for integers, so 8-bit images run from 0 to 254. Depths other
    // than 32F and 16U fall into the 255 case.
    const double hi = CV_MAT_DEPTH(type) == CV_32F ? 1.0 : (CV_MAT_DEPTH(type) == CV_16U ? 65535.0 : 255.0);
    rng.fill(m, cv::RNG::UNIFORM, 0.0, hi);
    return m;
}

bool sameBytes(const cv::Mat& a, const cv::Mat& b) {
    if (a.size() != b.size() || a.type() != b.type()) return false;
    // Compared row by row, because the rows of a region view are not contiguous: the parent's
    // pixels lie between them.
    for (int y = 0; y < a.rows; ++y)
        if (std::memcmp(a.ptr(y), b.ptr(y), a.cols * a.elemSize()) != 0) return false;
    return true;
}

// Turns the thrown text into a return value, so a call that does not throw shows up as a text
// mismatch.
std::string thrownText(const cv::Mat& in, cv::Mat& out, int interpolation = kvp::kInterCubic) {
    try {
        resizeNX(in, out, 0.5, 0.5, interpolation);
    } catch (const char* text) {
        return text;
    }
    return "(nothing thrown)";
}

struct TypeCase {
    int type;
    const char* label;
};

const TypeCase kResizedTypes[] = {
    {CV_8UC1, "8UC1"}, {CV_16UC1, "16UC1"}, {CV_32FC1, "32FC1"},
    {CV_8UC3, "8UC3"}, {CV_16UC3, "16UC3"}, {CV_32FC3, "32FC3"},
};

TEST(ResizeNXTest, CubicCodeIsOpenCvCubicForEveryType) {
    const cv::Size sizes[][2] = {{{40, 30}, {20, 15}}, {{17, 11}, {51, 23}}, {{64, 48}, {21, 37}}};
    for (const TypeCase& t : kResizedTypes)
        for (auto& s : sizes) {
            SCOPED_TRACE(std::string(t.label) + " " + std::to_string(s[0].width) + "x" + std::to_string(s[0].height) +
                         " -> " + std::to_string(s[1].width) + "x" + std::to_string(s[1].height));
            const cv::Mat in = randomMat(s[0].height, s[0].width, t.type, 7);
            cv::Mat out(s[1], t.type);
            // The factors 123 and -4 fit none of the sizes; the match with cv::resize shows that
            // the size of out decides.
            resizeNX(in, out, 123.0, -4.0, kvp::kInterCubic);
            cv::Mat cubic, lanczos;
            cv::resize(in, cubic, s[1], 0, 0, cv::INTER_CUBIC);
            cv::resize(in, lanczos, s[1], 0, 0, cv::INTER_LANCZOS4);
            EXPECT_TRUE(sameBytes(out, cubic));
            // Guards the check above: if both filters gave equal bytes, the cubic match would
            // prove nothing.
            EXPECT_FALSE(sameBytes(out, lanczos));
        }
}

TEST(ResizeNXTest, InterpolationCodesMapToTheirOpenCvFlags) {
    const struct {
        int kit;
        int cv;
    } codes[] = {{kvp::kInterNN, cv::INTER_NEAREST},
                 {kvp::kInterLinear, cv::INTER_LINEAR},
                 {kvp::kInterCubic, cv::INTER_CUBIC},
                 {kvp::kInterSuper, cv::INTER_AREA},
                 {kvp::kInterLanczos, cv::INTER_LANCZOS4}};
    const cv::Mat in = randomMat(33, 45, CV_8UC1, 3);
    for (auto c : codes) {
        SCOPED_TRACE(c.kit);
        cv::Mat out(16, 22, CV_8UC1), want;
        resizeNX(in, out, 0, 0, c.kit);
        cv::resize(in, want, out.size(), 0, 0, c.cv);
        EXPECT_TRUE(sameBytes(out, want));
    }
}

TEST(ResizeNXTest, FourChannelsResizeThreeAndKeepTheFourth) {
    const cv::Mat in = randomMat(30, 26, CV_8UC4, 9);
    cv::Mat out(61, 13, CV_8UC4, cv::Scalar(1, 2, 3, 222));
    resizeNX(in, out, 0, 0, kvp::kInterCubic);
    cv::Mat want;
    cv::resize(in, want, out.size(), 0, 0, cv::INTER_CUBIC);
    for (int y = 0; y < out.rows; ++y)
        for (int x = 0; x < out.cols; ++x) {
            // want has all four channels interpolated, but only the first three serve as
            // reference; 222 is what out was filled with.
            const cv::Vec4b got = out.at<cv::Vec4b>(y, x), ref = want.at<cv::Vec4b>(y, x);
            ASSERT_EQ(got[0], ref[0]);
            ASSERT_EQ(got[1], ref[1]);
            ASSERT_EQ(got[2], ref[2]);
            ASSERT_EQ(got[3], 222) << x << "," << y;
        }
}

TEST(ResizeNXTest, EqualSizesCopyWhateverTheInterpolation) {
    const cv::Mat in = randomMat(12, 9, CV_8UC4, 4);
    cv::Mat out(12, 9, CV_8UC4, cv::Scalar::all(0));
    // 12345 is not an interpolation code, so the copy must not depend on looking the code up.
    resizeNX(in, out, 1.0, 1.0, 12345);
    EXPECT_TRUE(sameBytes(out, in));  // all four channels, no interpolation
}

TEST(ResizeNXTest, WritesIntoTheCallersRegionView) {
    const cv::Mat in = randomMat(20, 20, CV_8UC1, 8);
    cv::Mat big(30, 30, CV_8UC1, cv::Scalar(5));
    // The view covers columns 3 to 12 and rows 4 to 13 of big and shares its row step.
    cv::Mat view = big(cv::Rect(3, 4, 10, 10));
    resizeNX(in, view, 0, 0, kvp::kInterCubic);
    cv::Mat want;
    cv::resize(in, want, cv::Size(10, 10), 0, 0, cv::INTER_CUBIC);
    EXPECT_TRUE(sameBytes(view, want));
    EXPECT_EQ(big.data, view.data - view.step[0] * 4 - 3);  // still the caller's memory
    EXPECT_EQ(big.at<uchar>(0, 0), 5);
    // Row 14, column 13 is the first pixel diagonally past the view's lower right corner.
    EXPECT_EQ(big.at<uchar>(14, 13), 5);
}

TEST(ResizeNXTest, FailuresThrowTheirTextsAndLeaveOutUntouched) {
    const cv::Mat in8 = randomMat(10, 10, CV_8UC1, 1);
    {
        cv::Mat empty16;  // no data, and another type: the allocation check comes first
        EXPECT_EQ(thrownText(in8, empty16), "downSizeNX - out is not allocated");
        cv::Mat noRows(0, 5, CV_8UC1);
        // Zero rows count as unallocated even though the type matches.
        EXPECT_EQ(thrownText(in8, noRows), "downSizeNX - out is not allocated");
    }
    {
        cv::Mat out(5, 5, CV_16UC1, cv::Scalar(7));
        EXPECT_EQ(thrownText(in8, out), "downSizeNX - out type does not match input type");
        EXPECT_EQ(cv::countNonZero(out != 7), 0);
    }
    for (int type : {CV_8UC2, CV_16SC1, CV_64FC1, CV_32FC4}) {
        SCOPED_TRACE(type);
        const cv::Mat in = randomMat(10, 10, type, 2);
        cv::Mat out(5, 5, type, cv::Scalar::all(7));
        EXPECT_EQ(thrownText(in, out), "ERROR - resizeNX - type");
        // countNonZero accepts one channel only; reshape gives a one-channel header over the same
        // data.
        cv::Mat flat = out.reshape(1);
        EXPECT_EQ(cv::countNonZero(flat != 7), 0);
    }
    {
        cv::Mat out(5, 5, CV_8UC1, cv::Scalar(7));
        // The switch outlives the call, so it is turned off again before the checks and later
        // calls can allocate.
        kvp::setScratchAllocFailsForTesting(true);
        const std::string text = thrownText(in8, out);
        kvp::setScratchAllocFailsForTesting(false);
        EXPECT_EQ(text, "ERROR - resizeNX - ippsMalloc_8u(pBufferSize)");
        EXPECT_EQ(cv::countNonZero(out != 7), 0);
    }
}

TEST(ResizeNXTest, UnknownInterpolationCodeWritesNothing) {
    const cv::Mat in = randomMat(10, 10, CV_8UC1, 6);
    cv::Mat out(5, 5, CV_8UC1, cv::Scalar(7));
    // The sizes differ here, so the equal-size copy does not apply and the code really matters.
    EXPECT_NO_THROW(resizeNX(in, out, 0, 0, 3));
    EXPECT_EQ(cv::countNonZero(out != 7), 0);
}

}  // namespace
