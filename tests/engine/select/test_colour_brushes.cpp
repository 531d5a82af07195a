/*
 * Runs the hair brush, the colour-range brush and the helpers beneath them on small pictures in
 * memory and examines the mask pixel by pixel afterwards. A record ties picture and mask together,
 * the brush writes through it into the mask, and there 255 means keep, 1 means cut and 126 is the
 * unmarked fill. Where a stroke lands is judged against an ideal band with some slack, while the
 * values it writes are judged on strokes one pixel thick. The hair brush takes its two reference
 * colours from the record, the colour-range brush its anchor colour as an argument.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "kv_select.h"
#include "select_fixture.h"
#include "tools/colour_select.h"

namespace {

// Which pixels a stroke of radius r must and may cover: the library's
// thick line is only close to the ideal band, so pixels nearer than r to the
// segment must be covered, pixels further than r + 2 must not, and nothing
// outside the segment's box grown by r.
struct StrokeExpectation {
    int x1, y1, x2, y2, r;
    // Projects the pixel onto the segment and clamps the position, so beyond an end the distance
    // is to the end point. For (0,0) to (10,0) and the pixel (13,4), t = 1.3 becomes 1 and the
    // distance is hypot(3, 4) = 5. A stroke of one point has no length and uses t = 0, which
    // avoids dividing by zero. The differences are taken as ints, so end points near the limits of
    // int do not belong here.
    double distance(int x, int y) const {
        const double dx = x2 - x1, dy = y2 - y1, len2 = dx * dx + dy * dy;
        double t = len2 > 0 ? ((x - x1) * dx + (y - y1) * dy) / len2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        return std::hypot(x - (x1 + t * dx), y - (y1 + t * dy));
    }
    bool inBox(int x, int y) const {
        return x >= std::min(x1, x2) - r && x <= std::max(x1, x2) + r && y >= std::min(y1, y2) - r &&
               y <= std::max(y1, y2) + r;
    }
    // The comparison is strict, so with radius 0 no pixel is required and only the outer limit
    // applies.
    bool mustCover(int x, int y) const { return inBox(x, y) && distance(x, y) < r; }
    // Pixels from r to r + 2 away may be marked or not, which absorbs the difference between the
    // drawn line and the ideal band.
    bool mayCover(int x, int y) const { return inBox(x, y) && distance(x, y) <= r + 2.0; }
};

// The record points into this object's own colour arrays, so a copy would still refer to the
// original; build scenes in place. Colours are in R, G, B order, although the picture stores B, G,
// R, A.
struct HairScene : MaskScene {
    uint8_t fg[3], bg[3];
    // Each list must hold exactly three values: more would run past the array and fewer would
    // leave channels unset.
    HairScene(int w, int h, std::initializer_list<uint8_t> f, std::initializer_list<uint8_t> b) : MaskScene(w, h) {
        std::copy(f.begin(), f.end(), fg);
        std::copy(b.begin(), b.end(), bg);
        rec.fgRefColour = fg;
        rec.bgRefColour = bg;
    }
};

// ------------------------------------------------------------ estimate ----

struct EstimateCase {
    uint8_t p[3], fg[3], bg[3];
    uint8_t expected;
};

TEST(ForegroundEstimate, ProjectsOntoTheReferenceLine) {
    // The estimate is the position of the pixel along the line from background to foreground,
    // clamped to 0..1 and scaled to 255. In the off-line case the references differ only in the
    // first channel, so 250 and 3 in the others do not count and 100 / 100 gives 255.
    const EstimateCase cases[] = {
        {{200, 10, 10}, {200, 10, 10}, {0, 0, 0}, 255},        // the foreground itself
        {{0, 0, 0}, {200, 10, 10}, {0, 0, 0}, 0},              // the background itself
        {{100, 0, 0}, {200, 0, 0}, {0, 0, 0}, 128},            // half way: 127.5, halves to even
        {{50, 0, 0}, {200, 0, 0}, {0, 0, 0}, 64},              // 63.75
        {{255, 0, 0}, {200, 0, 0}, {0, 0, 0}, 255},            // beyond the foreground: clamped
        {{0, 0, 0}, {200, 0, 0}, {100, 0, 0}, 0},              // beyond the background: clamped
        {{100, 250, 3}, {100, 100, 100}, {0, 100, 100}, 255},  // off the line, projected
        {{9, 9, 9}, {40, 50, 60}, {40, 50, 60}, 255},          // equal references
        {{0, 0, 255}, {0, 0, 255}, {255, 0, 0}, 255},          // blue foreground over red
        {{255, 0, 0}, {0, 0, 255}, {255, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.p[0]) << "," << int(c.p[1]) << "," << int(c.p[2]));
        EXPECT_EQ(kvtools::foregroundEstimate(c.p, c.fg, c.bg), c.expected);
    }
}

TEST(ForegroundEstimate, AgreesWithADoublePrecisionReference) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < 20000; ++i) {
        uint8_t p[3], f[3], b[3];
        for (int c = 0; c < 3; ++c) p[c] = uint8_t(byte(rng)), f[c] = uint8_t(byte(rng)), b[c] = uint8_t(byte(rng));
        double dot = 0, n2 = 0;
        for (int c = 0; c < 3; ++c) {
            dot += (p[c] - b[c]) * double(f[c] - b[c]);
            n2 += double(f[c] - b[c]) * (f[c] - b[c]);
        }
        // Equal references leave no line to project onto; the result is then full foreground, not
        // 0 / 0.
        const double t = n2 == 0 ? 1.0 : std::clamp(dot / n2, 0.0, 1.0);
        // Rounding to a byte moves the value by up to 0.5. The small extra lets values next to a
        // tie round either way.
        EXPECT_NEAR(kvtools::foregroundEstimate(p, f, b), t * 255.0, 0.5 + 1e-3);
    }
}

// -------------------------------------------------------- hair brush ----

TEST(HairSelect, EqualReferencesMarkTheWholeStrokeKeep) {
    HairScene s(40, 30, {10, 20, 30}, {10, 20, 30});
    std::mt19937 rng(3);
    // With equal references the estimate is 255 whatever the pixel, so random colours must have no
    // effect on the marks.
    for (auto& v : s.image) v = uint8_t(rng());
    const int r = 2;
    EXPECT_EQ(kvHairSelect(&s.rec, 5, 10, 25, 14, r), 1);
    const StrokeExpectation e{5, 10, 25, 14, r};
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const uint8_t v = s.t(x, y);
            // Pixels in the slack between must and may can go either way, but even there no third
            // value is allowed.
            ASSERT_TRUE(v == 255 || v == 126) << int(v);
            if (e.mustCover(x, y)) {
                ASSERT_EQ(v, 255) << x << "," << y;
            }
            if (!e.mayCover(x, y)) {
                ASSERT_EQ(v, 126) << x << "," << y;
            }
        }
}

TEST(HairSelect, DiagonalStrokeFollowsItsOwnEndPoints) {
    HairScene s(32, 32, {0, 0, 0}, {0, 0, 0});
    EXPECT_EQ(kvHairSelect(&s.rec, 20, 10, 10, 20, 0), 1);
    for (int i = 0; i <= 10; ++i) EXPECT_EQ(s.t(20 - i, 10 + i), 255) << i;  // the anti-diagonal
    // These four points lie on the other diagonal of the same box. A stroke that paired the
    // smaller x with the smaller y would run through them.
    EXPECT_EQ(s.t(10, 10), 126);
    EXPECT_EQ(s.t(20, 20), 126);
    EXPECT_EQ(s.t(12, 12), 126);
    EXPECT_EQ(s.t(18, 18), 126);
    int marked = 0;
    for (uint8_t v : s.trimap) marked += v == 255;
    // Eleven points from i = 0 to 10 and no more, so the line has neither gaps nor extra pixels.
    EXPECT_EQ(marked, 11);
}

TEST(HairSelect, EndPointOutsideThePlaneChangesNothing) {
    struct Ends {
        int x1, y1, x2, y2;
    };
    // Valid positions are 0..39 and 0..29, so 40 and 30 are just outside. The hair brush drops the
    // whole stroke if either end is outside and still returns 1, unlike the colour-range brush,
    // which marks the part that crosses the plane.
    const Ends cases[] = {{5, 5, 40, 5}, {40, 5, 5, 5}, {5, 5, 5, 30}, {5, 30, 5, 5},   {-1, 5, 5, 5},
                          {5, -1, 5, 5}, {5, 5, -3, 5}, {5, 5, 5, -3}, {39, 29, 39, 29}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
        HairScene s(40, 30, {1, 2, 3}, {1, 2, 3});
        EXPECT_EQ(kvHairSelect(&s.rec, c.x1, c.y1, c.x2, c.y2, 3), 1);
        const bool inside = c.x1 == 39;  // the last case lies just inside
        int marked = 0;
        for (uint8_t v : s.trimap) marked += v == 255;
        EXPECT_EQ(marked > 0, inside);
    }
}

// Along a one-pixel stroke with a rising estimate and computed alpha 0
// around it, the lowest estimate meets the neighbourhood's minimum and the
// last one its maximum: only those two become marks, each fixing its value.
TEST(HairSelect, MarksOnlyLocalExtremesWithTheEstimateAsValue) {
    HairScene s(12, 5, {200, 0, 0}, {0, 0, 0});
    std::fill(s.trimap.begin(), s.trimap.end(), 0);
    // Against 200 these give the estimates 0, 64, 128 and 191. The middle two each have a lower
    // and a higher neighbour, so they are no extreme and keep their 0.
    const uint8_t reds[] = {0, 50, 100, 150};
    for (int i = 0; i < 4; ++i) s.setRGB(4 + i, 2, reds[i], 0, 0);
    EXPECT_EQ(kvHairSelect(&s.rec, 4, 2, 7, 2, 0), 1);
    const uint8_t expected[] = {1, 0, 0, 191};  // 0|1; 150/200*255 = 191.25 -> 191, odd already
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.t(4 + i, 2), expected[i]) << i;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (y != 2 || x < 4 || x > 7) {
                EXPECT_EQ(s.t(x, y), 0) << x << "," << y;
            }
}

TEST(HairSelect, RefusesUnusableRecords) {
    HairScene s(20, 20, {1, 2, 3}, {4, 5, 6});
    const auto before = s.trimap;
    EXPECT_EQ(kvHairSelect(nullptr, 1, 1, 2, 2, 1), KV_ERR_FAILURE);
    // The copied record still points at the same mask, so the final comparison also covers the
    // calls made through the copies.
    KVPSStructMsk2 noColour = s.rec;
    noColour.fgRefColour = nullptr;
    EXPECT_EQ(kvHairSelect(&noColour, 1, 1, 2, 2, 1), KV_ERR_FAILURE);
    KVPSStructMsk2 shortStep = s.rec;
    // A row of 20 pixels needs 80 bytes.
    shortStep.imageStep = 10;
    EXPECT_EQ(kvHairSelect(&shortStep, 1, 1, 2, 2, 1), KV_ERR_FAILURE);
    EXPECT_EQ(kvHairSelect(&s.rec, 1, 1, 2, 2, -1), KV_ERR_FAILURE);
    EXPECT_EQ(s.trimap, before);
}

// ------------------------------------------------- colour-range brush ----

struct RangeCase {
    uint8_t r, g, b;  // pixel
    uint8_t trimap;   // before
    bool keep;
    uint8_t expected;  // after
};

TEST(ColorRangeSelect, StrictDistanceUnmarkedPixelsAndItsValue) {
    const uint8_t anchor[3] = {100, 150, 200};  // R, G, B
    const int tolerance = 10;
    // The distance is Euclidean and must be below the tolerance: 6, 8, 0 gives exactly 10 and
    // fails, while 6, 7, 0 gives about 9.2 and passes. The old values that stay, 255, 1 and 201,
    // are all odd; the ones that can be overwritten, 126 and 40, are even.
    const RangeCase cases[] = {
        {100, 150, 200, 126, true, 255},                                   // the anchor itself
        {100, 150, 200, 126, false, 1},                                    // CUT writes 1, never 0
        {100, 150, 210, 126, true, 126},                                   // d = 10 exactly: not marked
        {100, 150, 209, 126, true, 255},                                   // d = 9
        {106, 158, 200, 126, true, 126},                                   // 6, 8: d = 10
        {106, 157, 200, 126, true, 255},  {100, 150, 200, 40, true, 255},  // computed alpha is not a mark
        {100, 150, 200, 255, false, 255},                                  // marks stay
        {100, 150, 200, 1, true, 1},      {100, 150, 200, 201, true, 201},
        {200, 150, 100, 126, true, 126},  // R and B swapped: far away
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b) << " t" << int(c.trimap));
        MaskScene s(9, 9, c.trimap);
        s.fillRGB(c.r, c.g, c.b);
        EXPECT_EQ(kvColorRangeSelect(&s.rec, 4, 4, 4, 4, 0, anchor, tolerance, c.keep), 1);
        EXPECT_EQ(s.t(4, 4), c.expected);
        // This neighbour has the same colour and the same old value, so only its position keeps it
        // unmarked.
        EXPECT_EQ(s.t(4, 3), c.trimap);  // off the stroke
    }
}

TEST(ColorRangeSelect, ToleranceZeroOrLessMarksNothing) {
    const uint8_t anchor[3] = {7, 8, 9};
    // The picture has exactly the anchor colour, but distance 0 is not below 0. The value -5 also
    // guards against comparing squares, where 0 < 25 would mark everything.
    for (int tolerance : {0, -5}) {
        MaskScene s(16, 16);
        s.fillRGB(7, 8, 9);
        EXPECT_EQ(kvColorRangeSelect(&s.rec, 0, 0, 15, 15, 3, anchor, tolerance, true), 1);
        for (uint8_t v : s.trimap) ASSERT_EQ(v, 126);
    }
}

TEST(ColorRangeSelect, MarksExactlyTheStrokeInsideThePlane) {
    struct Stroke {
        int x1, y1, x2, y2, r;
    };
    const Stroke cases[] = {{3, 4, 30, 17, 2},       {30, 2, 3, 20, 0},   {-10, 10, 10, 10, 3}, {35, -4, 45, 30, 4},
                            {-50, -50, -40, -40, 2}, {100, 5, 120, 5, 6}, {0, 0, 0, 0, 0}};
    const uint8_t anchor[3] = {50, 60, 70};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2 << " r" << c.r);
        // The record addresses a 40 x 24 window of a larger plane: nothing
        // outside the window may change.
        const int W = 40, H = 24, frame = 6, stride = W + 2 * frame;
        std::vector<uint8_t> image(size_t(stride) * (H + 2 * frame) * 4);
        std::vector<uint8_t> trimap(size_t(stride) * (H + 2 * frame), 126);
        // Every pixel, the frame included, gets the anchor colour (stored B, G, R), so only the
        // stroke's shape and the window edges limit what is marked.
        for (size_t i = 0; i < image.size(); i += 4) image[i] = 70, image[i + 1] = 60, image[i + 2] = 50;
        KVPSStructMsk2 rec{};
        // The window starts at row 6, column 6 of a plane 52 pixels wide: (6 * 52 + 6) * 4 = 1272
        // bytes in. The step stays that of the larger plane.
        rec.image = image.data() + (frame * stride + frame) * 4;
        rec.imageStep = stride * 4;
        rec.trimap = trimap.data() + frame * stride + frame;
        rec.trimapStep = stride;
        rec.width = W;
        rec.height = H;
        EXPECT_EQ(kvColorRangeSelect(&rec, c.x1, c.y1, c.x2, c.y2, c.r, anchor, 1, true), 1);
        const StrokeExpectation e{c.x1, c.y1, c.x2, c.y2, c.r};
        for (int y = 0; y < H + 2 * frame; ++y)
            for (int x = 0; x < stride; ++x) {
                // Back to window coordinates; pixels in the frame come out negative or past the
                // window size, and any write there fails the first check.
                const int px = x - frame, py = y - frame;
                const bool inside = px >= 0 && px < W && py >= 0 && py < H;
                const uint8_t v = trimap[size_t(y) * stride + x];
                if (!inside || !e.mayCover(px, py)) {
                    ASSERT_EQ(v, 126) << px << "," << py;
                }
                if (inside && e.mustCover(px, py)) {
                    ASSERT_EQ(v, 255) << px << "," << py;
                }
            }
    }
}

TEST(ColorRangeSelect, RefusesUnusableRecords) {
    MaskScene s(10, 10);
    const uint8_t anchor[3] = {0, 0, 0};
    EXPECT_EQ(kvColorRangeSelect(nullptr, 1, 1, 2, 2, 1, anchor, 5, true), KV_ERR_FAILURE);
    EXPECT_EQ(kvColorRangeSelect(&s.rec, 1, 1, 2, 2, 1, nullptr, 5, true), KV_ERR_FAILURE);
    // A negative radius is refused, while a tolerance of zero or less is accepted and simply marks
    // nothing.
    EXPECT_EQ(kvColorRangeSelect(&s.rec, 1, 1, 2, 2, -2, anchor, 5, true), KV_ERR_FAILURE);
    KVPSStructMsk2 noTrimap = s.rec;
    noTrimap.trimap = nullptr;
    EXPECT_EQ(kvColorRangeSelect(&noTrimap, 1, 1, 2, 2, 1, anchor, 5, true), KV_ERR_FAILURE);
    for (uint8_t v : s.trimap) ASSERT_EQ(v, 126);
}

// Coordinates and radii at the ends of the int range: no overflow, nothing
// outside the plane, the plane covered where the stroke crosses it.
TEST(ColorRangeSelect, ExtremeCoordinatesAndRadii) {
    const uint8_t anchor[3] = {0, 0, 0};
    const int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    struct Probe {
        int x, y;
        bool marked;
    };
    struct Case {
        int x1, y1, x2, y2, r;
        std::vector<Probe> probes;
        int markedCount;  // -1: not checked
    };
    // In the far-away case the stroke's right edge is min + max = -1, one column short of the
    // plane, so nothing may be marked. Radius 40 covers everything because the farthest pixel,
    // (15, 11), is only about 18.6 away. The probe (7, 11) lies 6 rows from a stroke of radius 3,
    // outside even the slack.
    const Case cases[] = {
        {lo, 5, hi, 5, 3, {{0, 5, true}, {15, 5, true}, {7, 11, false}}, -1},    // across the plane
        {lo, lo, hi, hi, 0, {{3, 3, true}, {11, 11, true}, {3, 8, false}}, -1},  // the main diagonal
        {5, 5, 6, 6, hi, {}, 16 * 12},                                           // huge radius: everything
        {lo, lo, lo, lo, hi, {}, 0},                                             // far away: nothing
        {0, 0, 0, 0, 40, {}, 16 * 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2 << " r" << c.r);
        MaskScene s(16, 12);
        EXPECT_EQ(kvColorRangeSelect(&s.rec, c.x1, c.y1, c.x2, c.y2, c.r, anchor, 1, true), 1);
        int marked = 0;
        for (uint8_t v : s.trimap) marked += v == 255;
        if (c.markedCount >= 0) {
            EXPECT_EQ(marked, c.markedCount);
        }
        for (const auto& p : c.probes) EXPECT_EQ(s.t(p.x, p.y), p.marked ? 255 : 126) << p.x << "," << p.y;
    }
    // Equal references make every estimate 255, and both ends lie inside the plane as this brush
    // needs, so the huge radius must mark every pixel.
    HairScene h(16, 12, {1, 1, 1}, {1, 1, 1});
    EXPECT_EQ(kvHairSelect(&h.rec, 0, 0, 15, 11, hi), 1);
    for (uint8_t v : h.trimap) ASSERT_EQ(v, 255);
}

TEST(StrokeBox, ClampsAndNeverEmpties) {
    struct Case {
        int x1, y1, x2, y2, r;
        kvtools::StrokeBox box;
    };
    // Edges are inclusive. The first case spans x 5..9 and y 2..6, and radius 1 grows it to 4..10
    // and 1..7, although its end points are not in top-to-bottom order. A stroke wholly outside
    // still gives a box of one pixel, so a box alone does not prove that the stroke touches the
    // plane.
    const Case cases[] = {
        {5, 6, 9, 2, 1, {4, 1, 10, 7}},
        {-20, -20, -10, -10, 2, {0, 0, 0, 0}},  // wholly outside: one pixel at the corner
        {50, 5, 60, 5, 0, {19, 5, 19, 5}},      // past the right edge: last column
        {0, 0, 19, 14, 100, {0, 0, 19, 14}},
    };
    for (const auto& c : cases) {
        const auto b = kvtools::strokeBox(c.x1, c.y1, c.x2, c.y2, c.r, 20, 15);
        EXPECT_EQ(b.left, c.box.left);
        EXPECT_EQ(b.top, c.box.top);
        EXPECT_EQ(b.right, c.box.right);
        EXPECT_EQ(b.bottom, c.box.bottom);
    }
}

}  // namespace
