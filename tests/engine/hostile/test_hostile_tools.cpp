// Mask tools and preview renderings given values they cannot use: each case
// was once a crash, an endless run or a write outside the plane.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "kv_select.h"
#include "kv_tools.h"
#include "support/mask_record.h"

namespace {

// Distance from (px, py) to the segment (x1, y1)-(x2, y2), in double.
double distanceToSegment(double px, double py, double x1, double y1, double x2, double y2) {
    // The differences are taken in double because they can leave int: INT_MAX - INT_MIN is
    // 4294967295.
    const double dx = x2 - x1, dy = y2 - y1;
    const double len2 = dx * dx + dy * dy;
    // t is the position of the point's projection along the segment, 0 at the first end and 1 at
    // the second. A segment of zero length would divide by zero, so it is measured from its first
    // end.
    double t = len2 > 0 ? ((px - x1) * dx + (py - y1) * dy) / len2 : 0;
    // Beyond an end the distance is to that end point. For (0, 0)-(10, 0) and the point (13, 4), t
    // is 1.3, held to 1, and the distance is hypot(3, 4) = 5.
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (x1 + t * dx), py - (y1 + t * dy));
}

struct FarSegment {
    int x1, y1, x2, y2;
    unsigned radius;
};

// The end points sit at or near the int limits, so plain int differences or an added radius would
// overflow. The last segment lies wholly off the plane, and one has radius 0.
const FarSegment kFarSegments[] = {
    {32768, INT_MAX, 1, -1, 127},  {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 127},
    {10, 10, INT_MAX, 20, 40},     {-2000000000, 30, 60, 30, 5},
    {30, INT_MIN, 31, INT_MAX, 0}, {INT_MAX, INT_MAX, INT_MAX - 5, INT_MAX, 127},
};

TEST(HostileDrawLine, FarEndPointsPaintOnlyNearTheSegmentAndNothingOutside) {
    // The step is 32 bytes wider than the plane, so each row ends in padding that shows a write
    // past column 95.
    const int W = 96, H = 64, step = 128;
    for (const FarSegment& s : kFarSegments) {
        SCOPED_TRACE(testing::Message() << s.x1 << "," << s.y1 << " - " << s.x2 << "," << s.y2);
        std::vector<uint8_t> buffer(size_t(step) * H, 7);
        ASSERT_EQ(kvDrawLine8u(buffer.data(), step, W, H, s.x1, s.y1, s.x2, s.y2, s.radius, KV_MARK_KEEP, 0), 1);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < step; ++x) {
                const uint8_t v = buffer[size_t(y) * step + x];
                if (x >= W) {
                    ASSERT_EQ(v, 7) << "outside the plane at " << x << "," << y;
                } else if (v == 255) {
                    // Only painted pixels are checked, as some segments may miss the plane
                    // altogether. The 1.5 allows for rounding to whole pixels.
                    ASSERT_LE(distanceToSegment(x, y, s.x1, s.y1, s.x2, s.y2), s.radius + 1.5)
                        << "far from the segment at " << x << "," << y;
                }
            }
    }
}

TEST(HostileDrawLine, ANearSegmentIsDrawnAsBefore) {
    const int W = 80, H = 60;
    cv::Mat ours(H, W, CV_8UC1, cv::Scalar(126)), reference = ours.clone();
    ASSERT_EQ(kvDrawLine8u(ours.data, int(ours.step), W, H, -900, 5, 1090, 50, 6, KV_MARK_CUT, 0), 1);
    // Radius 6 is compared with a thickness of 2 * 6 + 1 = 13, and the CUT mark with value 1. Both
    // ends lie outside the picture, so the clipping must agree with OpenCV to the pixel.
    cv::line(reference, {-900, 5}, {1090, 50}, cv::Scalar(1), 13, cv::LINE_8, 0);
    EXPECT_EQ(cv::norm(ours, reference, cv::NORM_INF), 0.0);
}

TEST(HostileDrawLine, AModeOutsideTheFourMarksIsRefused) {
    for (const char mode : {char(4), char(-1), char(100)}) {
        std::vector<uint8_t> plane(32 * 32, 126);
        EXPECT_EQ(kvDrawLine8u(plane.data(), 32, 32, 32, 0, 0, 31, 31, 3, mode, 200), KV_ERR_FAILURE);
        // A refused mode must leave all 1024 pixels at 126, not only return the error.
        EXPECT_EQ(std::count(plane.begin(), plane.end(), 126), 32 * 32) << int(mode);
    }
}

TEST(HostileColourRange, AnEndPointAtIntMinIsClipped) {
    const int W = 40, H = 30;
    std::vector<uint8_t> image(size_t(W) * H * 4, 90), trimap(size_t(W) * H, 126);
    KVPSStructMsk2 rec = kvtest::packedRecord(W, H, image.data(), trimap.data());
    // The anchor equals the colour of the whole image, so colour excludes no pixel and only the
    // reach of the stroke limits the marks. Row 25 lies 15 rows past the end point and must stay
    // 126.
    const unsigned char anchor[3] = {90, 90, 90};
    EXPECT_EQ(kvColorRangeSelect(&rec, 20, INT_MIN, 20, 10, 6, anchor, 10, true), 1);
    // The stroke runs down the column to (20, 10): its pixels became KEEP.
    EXPECT_EQ(trimap[size_t(5) * W + 20], 255);
    EXPECT_EQ(trimap[size_t(25) * W + 20], 126);
}

TEST(HostileMaskBBox, SixteenBitPlanesWithAnOddStepAreRefused) {
    std::vector<uint16_t> plane(64 * 40, 100);
    int left = 0, width = 0, top = 0, height = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(plane.data());
    // A row of 30 samples needs 60 bytes, so 63 is long enough and only its oddness is at fault.
    // The second call has an even step but an odd address.
    EXPECT_EQ(kvMaskBBox(1, bytes, 63, 30, 40, &left, &width, &top, &height, nullptr, nullptr, 0, 255, 1),
              KV_ERR_FAILURE);
    EXPECT_EQ(kvMaskBBox(1, bytes + 1, 64, 30, 40, &left, &width, &top, &height, nullptr, nullptr, 0, 255, 1),
              KV_ERR_FAILURE);
}

TEST(HostileMaskBBox, MarkValuesBeyondTheSixteenBitRangeDoNotOverflow) {
    std::vector<uint16_t> plane(40 * 40, 100);
    int left = 0, width = 0, top = 0, height = 0, n1 = 0, n2 = 0;
    // value1 x 128 leaves int: no sample reaches it, every sample is <= value2 x 128.
    EXPECT_EQ(kvMaskBBox(1, plane.data(), 80, 40, 40, &left, &width, &top, &height, &n1, &n2, 0, INT_MAX, 20000000), 1);
    EXPECT_EQ(height, 0);  // nothing left to compute
    // INT_MIN * 128 is far below zero, so no sample is at or under it and none reaches the upper
    // limit either: all 40 rows remain and both counts are 0.
    EXPECT_EQ(kvMaskBBox(1, plane.data(), 80, 40, 40, &left, &width, &top, &height, &n1, &n2, 0, INT_MAX, INT_MIN), 1);
    EXPECT_EQ(height, 40);
    EXPECT_EQ(n1, 0);
    EXPECT_EQ(n2, 0);
}

TEST(HostileFeather, NonFiniteFeathersAreRefusedAndTheMatteKept) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // NaN compares false with everything, so an upper or lower limit alone would let it through.
    // The infinities cover both signs.
    for (const float feather : {inf, -inf, nan}) {
        for (const int side : {10, 40}) {
            cv::Mat matte(side, side, CV_8UC1, cv::Scalar(100)), view(side, side, CV_8UC4, cv::Scalar::all(50));
            const cv::Mat before = matte.clone();
            EXPECT_EQ(kvScaleAlpha(matte.data, int(matte.step), side, side, 255, 0, feather, 0, 0), KV_ERR_FAILURE);
            EXPECT_EQ(kvScaleAlpha(matte.data, int(matte.step), side, side, 200, 10, feather, 0, 1), KV_ERR_FAILURE);
            // Checked after both calls, so neither the plain settings nor the 200 and 10 pair may
            // change a pixel before the refusal.
            EXPECT_EQ(cv::norm(matte, before, cv::NORM_INF), 0.0);
            EXPECT_EQ(kvShowImageAlpha(view.data, int(view.step), side, side, 0, 0, matte.data, int(matte.step), 255, 0,
                                       feather, 0, KV_VIEW_MATTE, nullptr, false, 1.0f),
                      KV_ERR_FAILURE);
        }
    }
}

TEST(HostileFeather, AHugeFeatherOnASmallMatteIsHeldToItsSize) {
    cv::Mat matte(12, 16, CV_8UC1, cv::Scalar(0));
    // Half the matte is 200 and half 0, so the mean is 100. The bounds below are 60 either side of
    // it, and a feather that did nothing would leave 0 and 200 and fail both.
    matte(cv::Rect(0, 0, 8, 12)).setTo(200);
    // A window of the whole matte averages it: every pixel near the mean.
    EXPECT_EQ(kvScaleAlpha(matte.data, int(matte.step), 16, 12, 255, 0, 1e9f, 0, 0), 1);
    double lo = 0, hi = 0;
    cv::minMaxLoc(matte, &lo, &hi);
    EXPECT_GT(lo, 40);
    EXPECT_LT(hi, 160);
    cv::Mat view(12, 16, CV_8UC4, cv::Scalar::all(50));
    // 3e38 is close to the largest float but still finite, so unlike infinity it must be accepted.
    EXPECT_EQ(kvShowImageAlpha(view.data, int(view.step), 16, 12, 0, 0, matte.data, int(matte.step), 255, 0, 3e38f, 0,
                               KV_VIEW_MATTE, nullptr, false, 1.0f),
              1);
}

// A keep blend asks for no mask: the picture as it is, blended, then reduced,
// with no mask given at all.
TEST(HostileReducedView, AKeepBlendWithoutAMaskReadsNoMask) {
    // Both pictures are constant, so reducing 4 x 6 to 2 x 3 cannot change a level and the checked
    // pixel shows the blend alone.
    cv::Mat picture(6, 4, CV_8UC4, cv::Scalar(100, 100, 100, 255)), colour(6, 4, CV_8UC4, cv::Scalar(200, 0, 50, 255));
    cv::Mat reduced(3, 2, CV_8UC4, cv::Scalar::all(0));
    EXPECT_EQ(kvShowImageAlphaReduced(picture.data, int(picture.step), 4, 6, 0, 0, nullptr, 0, 255, 0, 0, 0, 0, nullptr,
                                      false, 1, colour.data, int(colour.step), 0.5f, 0, 2, reduced.data,
                                      int(reduced.step), nullptr, 0),
              1);
    // trunc(200 * 0.5 + 100 * 0.5) = 150, trunc(0 + 50) = 50, trunc(25 + 50) = 75
    EXPECT_EQ(reduced.at<cv::Vec4b>(2, 1), cv::Vec4b(150, 50, 75, 255));
}

TEST(HostileSmartPaint, ABrushNearIntMaxIsHeldToTheRegion) {
    const int W = 48, H = 40;
    std::vector<uint8_t> image(size_t(W) * H * 4), trimap(size_t(W) * H, 126), backup(size_t(W) * H, 126);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint8_t* p = &image[(size_t(y) * W + x) * 4];
            p[0] = p[1] = p[2] = x < W / 2 ? 30 : 220;
            // Columns 0 to 7 are KEEP, 40 to 47 are CUT and the 32 between are open, so the brush
            // has marks on both sides of the colour edge at column 24.
            trimap[size_t(y) * W + x] = backup[size_t(y) * W + x] = x < 8 ? 255 : (x >= W - 8 ? 1 : 126);
        }
    KVPSStructMsk2 rec = kvtest::packedRecord(W, H, image.data(), trimap.data(), backup.data());
    const int result = kvSmartPaintAlphaSmooth(&rec, INT_MAX, 1.0f);
    EXPECT_TRUE(result == 1 || result == KV_ERR_NOT_ENOUGH_MARKS) << result;
}

// The band from the old disc erosion and dilation of a framed mask: the
// reference the band tool must match.
cv::Mat referenceBand(const cv::Mat& backup, int bandWidth) {
    // No two pixels are cols + rows apart, so a larger disc gives the same result and the cap only
    // keeps the disc small. Integer division makes widths 0 and 1 both radius 0, a single pixel.
    const int r = std::min(bandWidth / 2, backup.cols + backup.rows);
    cv::Mat disc(2 * r + 1, 2 * r + 1, CV_8UC1, cv::Scalar(0));
    cv::circle(disc, {r, r}, r, cv::Scalar(255), cv::FILLED, cv::LINE_8, 0);
    cv::Mat opaque;
    // Values 254 and 255 count as opaque; everything lower, the mark 1 included, does not.
    cv::compare(backup, cv::Scalar(253), opaque, cv::CMP_GT);
    // The frame is neutral for each operation, 255 for the erosion and 0 for the dilation, so the
    // area outside the picture never creates a band along its border.
    auto morph = [&](uint8_t frame, bool erode) {
        cv::Mat framed(backup.rows + 2 * r, backup.cols + 2 * r, CV_8UC1, cv::Scalar(frame)), out;
        opaque.copyTo(framed(cv::Rect(r, r, backup.cols, backup.rows)));
        if (erode) cv::erode(framed, out, disc);
        else cv::dilate(framed, out, disc);
        // The result is a view into `out`; the reference count of cv::Mat keeps those pixels alive
        // after the lambda returns.
        return cv::Mat(out(cv::Rect(r, r, backup.cols, backup.rows)));
    };
    const cv::Mat eroded = morph(255, true), dilated = morph(0, false);
    cv::Mat band(backup.size(), CV_8UC1);
    for (int y = 0; y < backup.rows; ++y)
        for (int x = 0; x < backup.cols; ++x) {
            const uint8_t d = dilated.at<uint8_t>(y, x), e = eroded.at<uint8_t>(y, x), b = backup.at<uint8_t>(y, x);
            // A pixel with both opaque and other pixels within the disc is in the band: 127 & 0xFE
            // gives 126. Deep inside, 255 becomes 254, and far outside it stays 0. Odd values in
            // the backup are definite marks and pass through unchanged.
            const uint8_t v = (d == 255 && e == 0) ? 127 : d;
            band.at<uint8_t>(y, x) = (b & 1) ? b : uint8_t(v & 0xFE);
        }
    return band;
}

TEST(HostileEdgeBand, MatchesTheDiscMorphologyForEveryBandWidth) {
    cv::RNG rng(38);
    for (const cv::Size size : {cv::Size(37, 23), cv::Size(5, 60), cv::Size(64, 3)}) {
        cv::Mat backup(size, CV_8UC1, cv::Scalar(0));
        cv::ellipse(backup, {size.width / 2, size.height / 2}, {size.width / 3, size.height / 3}, 20, 0, 360,
                    cv::Scalar(255), cv::FILLED);
        // A 1 that falls inside the ellipse is not opaque, so it makes a hole with a band of its
        // own around it.
        for (int i = 0; i < 12; ++i) backup.at<uint8_t>(rng.uniform(0, size.height), rng.uniform(0, size.width)) = 1;
        // Width 200 means radius 100, above cols + rows for all three sizes (60, 65 and 67), so
        // the cap in referenceBand is covered too.
        for (const int bandWidth : {0, 1, 2, 5, 9, 16, 31, 64, 200}) {
            SCOPED_TRACE(testing::Message() << size << " band " << bandWidth);
            cv::Mat trimap(size, CV_8UC1, cv::Scalar(126));
            KVPSStructMsk2 rec = kvtest::packedRecord(size.width, size.height, nullptr, trimap.data, backup.data);
            // These two fields hold the size of the rectangle to work on, here the whole picture;
            // the thickness of the band is the argument of kvGrabCutEdgeGen.
            rec.bandWidth = size.width;
            rec.bandHeight = size.height;
            ASSERT_EQ(kvGrabCutEdgeGen(&rec, bandWidth), 1);
            EXPECT_EQ(cv::norm(trimap, referenceBand(backup, bandWidth), cv::NORM_INF), 0.0);
        }
    }
}

TEST(HostileEdgeBand, AWideBandOnALongThinRectangleStaysSmall) {
    // Once minutes and gigabytes; now one pass over the rectangle per row of the disc.
    for (const cv::Size size : {cv::Size(300, 300), cv::Size(12604, 21)}) {
        cv::Mat backup(size, CV_8UC1, cv::Scalar(0)), trimap(size, CV_8UC1, cv::Scalar(126));
        backup(cv::Rect(size.width / 4, 0, size.width / 2, size.height)).setTo(254);
        KVPSStructMsk2 rec = kvtest::packedRecord(size.width, size.height, nullptr, trimap.data, backup.data);
        rec.bandWidth = size.width;
        rec.bandHeight = size.height;
        for (const int bandWidth : {1200, INT_MAX}) EXPECT_EQ(kvGrabCutEdgeGen(&rec, bandWidth), 1) << size;
        // This reads the INT_MAX result, the last one written. In the wide picture the centre is
        // 3151 columns from the nearest transparent pixel, beyond the radius of 600 that a width
        // of 1200 gives, so only the huge band reaches it.
        EXPECT_EQ(trimap.at<uint8_t>(size.height / 2, size.width / 2), 126);
    }
}

}  // namespace
