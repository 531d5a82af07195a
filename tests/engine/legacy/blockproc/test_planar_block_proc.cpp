/*
 * Runs the processor that takes one matrix per colour plane and writes back either into those
 * planes or into a four-byte display picture. An empty destination given to init selects the
 * in-place mode. As with the interleaved processors, nextBlock and the write-back call take turns
 * until nextBlock gives null. The tests cover in-place changes across overlapping bands, the
 * display conversion for 8 and 16 bits, rounding of the block size, and the two ways init refuses
 * its input: a return of 0 or a thrown text.
 */
#include <gtest/gtest.h>

#include <string>

#include "block_fixture.h"
#include "legacy/blockproc/planar_block_proc.h"

using kvlegacy::CPlanarBlockProc;

namespace {

// Hands the shared block loop this class's own write-back method, planardoneABlock, in place of
// the loop's default.
void runPlanar(CPlanarBlockProc& proc, const std::function<void(cv::Mat*)>& process) {
    blocktest::runBlocks(proc, process, &CPlanarBlockProc::planardoneABlock);
}

// The in-place mode reads every block from unprocessed rows: adding a
// constant changes each pixel once, even where blocks and bands overlap
// and the margins reach into rows that earlier bands already wrote.
TEST(CPlanarBlockProc, InPlaceAddsTheConstantOncePerPixel) {
    // The host type fixes both plane count and depth: 16 is one 8-bit plane, 17 three, 32 one
    // 16-bit plane, 33 three. Block units are 1/256 of a level range for 8 bits and 1/32768 for 16
    // bits, so 10 / 256 adds ten levels and 100 / 32768 adds a hundred.
    struct Case {
        int planes, hostType, depth, maxValue;
        int margin, request, overlap;
        float add;  // in block units
        int addLevels;
    } cases[] = {
        {3, 17, CV_8U, 200, 3, 40, 8, 10.0f / 256, 10},
        {1, 16, CV_8U, 200, 0, 32, 6, 10.0f / 256, 10},
        {1, 32, CV_16U, 30000, 5, 50, 10, 100.0f / 32768, 100},
        {3, 33, CV_16U, 30000, 2, 36, 4, 100.0f / 32768, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "host type " << c.hostType << " margin " << c.margin);
        cv::Mat planes[3], originals[3];
        for (int p = 0; p < c.planes; ++p) {
            // The crop brings pictures of 130 + p columns to the common 130 x 110 that the planes
            // must share, and the clone gives each plane its own storage for in-place writing.
            planes[p] =
                blocktest::patternPicture(130 + p, 110, CV_MAKETYPE(c.depth, 1), c.maxValue)(cv::Rect(0, 0, 130, 110))
                    .clone();
            originals[p] = planes[p].clone();
        }
        CPlanarBlockProc proc;
        // The empty destination selects the in-place mode, so the results land in planes;
        // originals keeps the source for comparison.
        ASSERT_EQ(proc.init(planes, cv::Mat(), c.planes, c.planes, c.request, c.request, false, c.overlap, c.margin, 0,
                            c.hostType),
                  1);
        int bands = 0;
        runPlanar(proc, [&](cv::Mat* blocks) {
            // blockX returns to 0 at the start of each band, so this counts bands.
            if (proc.blockX == 0) ++bands;
            for (int p = 0; p < c.planes; ++p) blocks[p] += c.add;
        });
        // At least three bands are needed, otherwise no band would have both an earlier and a
        // later neighbour to overlap with.
        EXPECT_GE(bands, 3);
        for (int p = 0; p < c.planes; ++p) {
            cv::Mat diff;
            // The signed 32-bit result keeps a negative difference visible; an 8-bit subtraction
            // would clip it to 0.
            cv::subtract(planes[p], originals[p], diff, cv::noArray(), CV_32S);
            double lo = 0, hi = 0;
            cv::minMaxLoc(diff, &lo, &hi);
            // A pixel read again after it was written would show twice the constant, for example
            // 20 instead of 10.
            EXPECT_EQ(hi, c.addLevels);
            // A band seam's truncating blend may land one level lower.
            EXPECT_GE(lo, c.addLevels - 1);
        }
    }
}

TEST(CPlanarBlockProc, DisplayModeWritesBgrWithOpaqueAlpha) {
    cv::Mat planes[3];
    // The planes hold 10, 60 and 110, so a swapped channel is visible at once.
    for (int p = 0; p < 3; ++p) planes[p] = cv::Mat(30, 40, CV_8UC1, cv::Scalar(10 + 50 * p));
    // The destination is 4 columns and 2 rows larger than the picture and starts at zero, so a
    // write past the picture would show.
    cv::Mat dst(32, 44, CV_8UC4, cv::Scalar::all(0));
    CPlanarBlockProc proc;
    ASSERT_EQ(proc.init(planes, dst, 3, 3, 24, 24, false, 4, 2, 0, 17), 1);
    runPlanar(proc, [](cv::Mat*) {});
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const cv::Vec4b px = dst.at<cv::Vec4b>(y, x);
            // One level below the plane's value is accepted because overlapping write-backs
            // truncate.
            ASSERT_GE(px[0], 109);  // blue is plane 2
            ASSERT_LE(px[0], 110);
            ASSERT_GE(px[1], 59);
            ASSERT_LE(px[1], 60);
            ASSERT_GE(px[2], 9);
            ASSERT_LE(px[2], 10);
            ASSERT_EQ(px[3], 255);
        }
    EXPECT_EQ(dst.at<cv::Vec4b>(31, 43), cv::Vec4b(0, 0, 0, 0));  // past the picture: untouched
}

TEST(CPlanarBlockProc, SixteenBitDisplayMapping) {
    const int samples[] = {0, 128, 255, 32639, 32640, 32768, 40000, 65535};
    cv::Mat plane(1, 8, CV_16UC1);
    for (int x = 0; x < 8; ++x) plane.at<uint16_t>(0, x) = uint16_t(samples[x]);
    cv::Mat dst(1, 8, CV_8UC4, cv::Scalar::all(0));
    CPlanarBlockProc proc;
    ASSERT_EQ(proc.init(&plane, dst, 1, 1, 32, 32, false, 0, 0, 0, 32), 1);
    runPlanar(proc, [](cv::Mat*) {});
    // Each sample is divided by 128, truncated and capped at 255: 255 gives 1, 32639 gives 254,
    // 32640 gives 255, and so does 65535. The one plane goes to blue, green and red alike.
    const int expected[] = {0, 1, 1, 254, 255, 255, 255, 255};
    for (int x = 0; x < 8; ++x) {
        const cv::Vec4b px = dst.at<cv::Vec4b>(0, x);
        EXPECT_EQ(px[0], expected[x]) << samples[x];
        EXPECT_EQ(px[1], expected[x]);
        EXPECT_EQ(px[2], expected[x]);
        EXPECT_EQ(px[3], 255);
    }
}

TEST(CPlanarBlockProc, RoundedSingleBlockWiderThanThePicture) {
    cv::Mat plane = blocktest::patternPicture(50, 20, CV_8UC1, 255);
    const cv::Mat original = plane.clone();
    CPlanarBlockProc proc;
    ASSERT_EQ(proc.init(&plane, cv::Mat(), 1, 1, 64, 64, true, 8, 0, 0, 16), 1);
    EXPECT_EQ(proc.blockWidth, 64);  // 50 rounded past the next 16
    cv::Mat* b = proc.nextBlock();
    ASSERT_NE(b, nullptr);
    // Row 30 and column 60 lie past the 50 x 20 picture and take its last pixel, row 19 and column
    // 49.
    EXPECT_FLOAT_EQ(b[0].at<float>(30, 60), original.at<uchar>(19, 49) / 256.0f);
    proc.planardoneABlock();
    EXPECT_EQ(proc.nextBlock(), nullptr);
    // A single block has no seams, so the comparison is exact with no level of tolerance.
    EXPECT_EQ(cv::norm(plane, original, cv::NORM_INF), 0.0);
}

TEST(CPlanarBlockProc, DifferentPlaneCountsThrowTheirText) {
    cv::Mat planes[3] = {cv::Mat(10, 10, CV_8UC1), cv::Mat(10, 10, CV_8UC1), cv::Mat(10, 10, CV_8UC1)};
    CPlanarBlockProc proc;
    try {
        // One input plane against three output planes is reported by throwing a C string, unlike
        // the refusals below, which return 0.
        proc.init(planes, cv::Mat(), 1, 3, 8, 8, false, 0, 0, 0, 16);
        FAIL() << "no throw";
    } catch (const char* text) {
        EXPECT_EQ(std::string(text), "numOfInPlanes != numOfOutPlanes");
    }
}

TEST(CPlanarBlockProc, RefusedInit) {
    // Copies of these matrices in the table share the same pixels; only the headers are separate.
    const cv::Mat p8(40, 50, CV_8UC1, cv::Scalar(7)), p16(40, 50, CV_16UC1, cv::Scalar(7));
    struct Case {
        const char* what;
        std::vector<cv::Mat> planes;
        cv::Mat dst;
        // count is passed as both input and output plane count, so the mismatch that throws cannot
        // arise here.
        int count, hostType, margin, mode;
    } cases[] = {
        {"three-plane type with one plane", {p8}, cv::Mat(), 1, 17, 0, 0},
        {"one-plane type with three planes", {p8, p8, p8}, cv::Mat(), 3, 16, 0, 0},
        {"16-bit type over 8-bit planes", {p8}, cv::Mat(), 1, 32, 0, 0},
        {"8-bit type over 16-bit planes", {p16}, cv::Mat(), 1, 16, 0, 0},
        {"unknown type", {p8}, cv::Mat(), 1, 18, 0, 0},
        {"two planes", {p8, p8}, cv::Mat(), 2, 17, 0, 0},
        {"planes of different sizes", {p8, p8(cv::Rect(0, 0, 49, 40)), p8}, cv::Mat(), 3, 17, 0, 0},
        {"smaller display destination", {p8}, cv::Mat(39, 60, CV_8UC4), 1, 16, 0, 0},
        {"display destination not 4 bytes", {p8}, cv::Mat(40, 50, CV_8UC3), 1, 16, 0, 0},
        {"margins eat the block", {p8}, cv::Mat(), 1, 16, 20, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<cv::Mat> before;
        for (const cv::Mat& m : c.planes) before.push_back(m.clone());
        // Only the display cases have a destination to clear; the others are in-place and pass an
        // empty matrix.
        if (!c.dst.empty()) c.dst.setTo(cv::Scalar::all(0));
        CPlanarBlockProc proc;
        EXPECT_EQ(proc.init(c.planes.data(), c.dst, c.count, c.count, 32, 32, false, 4, c.margin, c.mode, c.hostType),
                  0);
        EXPECT_EQ(proc.nextBlock(), nullptr);
        // A refused init leaves no block to write back, so the call throws an int.
        EXPECT_THROW(proc.planardoneABlock(), int);
        if (!c.dst.empty()) {
            EXPECT_EQ(cv::countNonZero(c.dst.reshape(1)), 0);
        }
    }
}

}  // namespace
