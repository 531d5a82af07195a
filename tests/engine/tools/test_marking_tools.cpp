/*
 * Checks the tools that mark a mask plane: drawing thick lines, flood filling, and finding the box
 * around the pixels still to be computed. In these planes 1 is CUT, 255 is KEEP, and a value in
 * between is left to compute. Most drawing and several fill tests run on a plane framed with
 * sentinel bytes, so a write outside the area is noticed. The fill is also compared on random
 * masks with a slow breadth-first version, and the box tests work their expected margins and
 * counts out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "kv_tools.h"

namespace {

// A plane inside a larger buffer, with a frame of sentinel bytes around it,
// so that writes outside the given area show up.
struct FramedPlane {
    static constexpr int kFrame = 5;
    static constexpr uint8_t kSentinel = 0xA5;
    // Members are initialised in the order declared here, and the buffer's size is computed from
    // step, so step has to stay ahead of buffer.
    int width, height, step;
    std::vector<uint8_t> buffer;

    FramedPlane(int w, int h, uint8_t fill)
        : width(w), height(h), step(w + 2 * kFrame), buffer(size_t(step) * (h + 2 * kFrame), kSentinel) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) at(x, y) = fill;
    }
    // Skips the frame's top rows and left columns: a plane 20 wide has step 30, so its first pixel
    // is at 5 * 30 + 5 = 155.
    uint8_t* origin() { return buffer.data() + kFrame * step + kFrame; }
    uint8_t& at(int x, int y) { return origin()[y * step + x]; }
    // A stray write shows only if its value differs from the sentinel 0xA5, so paint values used
    // with a framed plane must not be 0xA5.
    bool frameIntact() const {
        for (int y = 0; y < height + 2 * kFrame; ++y)
            for (int x = 0; x < step; ++x) {
                const bool inside = y >= kFrame && y < kFrame + height && x >= kFrame && x < kFrame + width;
                if (!inside && buffer[size_t(y) * step + x] != kSentinel) return false;
            }
        return true;
    }
    // Returns a copy of the area without its frame, packed to width bytes per row, so two planes
    // can be compared as vectors.
    std::vector<uint8_t> inner() {
        std::vector<uint8_t> v;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) v.push_back(at(x, y));
        return v;
    }
};

// ---------------------------------------------------------------- lines ----

struct LineModeCase {
    char mode;
    uint8_t value;
    uint8_t painted;
};

// Painting 0 would pass for computed alpha: a mode outside the four marks
// is refused and the plane kept.
TEST(DrawLine, AModeOutsideTheFourMarksIsRefused) {
    // char(-1) reads as -1 or 255 depending on whether char is signed on the platform; both lie
    // outside 0..3.
    for (const char mode : {char(4), char(-1), 'A'}) {
        FramedPlane p(20, 10, 50);
        EXPECT_EQ(kvDrawLine8u(p.origin(), p.step, p.width, p.height, 2, 5, 17, 5, 0, mode, 9), KV_ERR_FAILURE);
        for (int x = 2; x <= 17; ++x) EXPECT_EQ(p.at(x, 5), 50);
        EXPECT_TRUE(p.frameIntact());
    }
}

TEST(DrawLine, EachModePaintsItsValue) {
    // Modes 0, 1 and 2 ignore the value and paint 1, 255 and 126. Mode 3 paints the value with its
    // lowest bit set: 200 becomes 201, 0 becomes 1, and 7 stays 7.
    const LineModeCase cases[] = {
        {0, 0, 1}, {1, 0, 255}, {2, 0, 126}, {3, 200, 201}, {3, 7, 7}, {3, 0, 1}, {3, 255, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " value " << int(c.value));
        FramedPlane p(20, 10, 50);
        EXPECT_EQ(kvDrawLine8u(p.origin(), p.step, p.width, p.height, 2, 5, 17, 5, 0, c.mode, c.value), 1);
        // Both end points belong to the line, so 16 pixels from 2 to 17 are painted. Radius 0
        // keeps it one pixel thick, which the neighbours checked next confirm.
        for (int x = 2; x <= 17; ++x) EXPECT_EQ(p.at(x, 5), c.painted);
        EXPECT_EQ(p.at(1, 5), 50);
        EXPECT_EQ(p.at(18, 5), 50);
        EXPECT_EQ(p.at(10, 4), 50);
        EXPECT_TRUE(p.frameIntact());
    }
}

TEST(DrawLine, EqualEndPointsPaintADiscAroundThePoint) {
    for (unsigned r : {1u, 3u, 6u}) {
        SCOPED_TRACE(r);
        FramedPlane p(31, 31, 126);
        kvDrawLine8u(p.origin(), p.step, 31, 31, 15, 15, 15, 15, r, 1, 0);
        int painted = 0;
        for (int y = 0; y < 31; ++y)
            for (int x = 0; x < 31; ++x) {
                const double d = std::hypot(x - 15, y - 15);
                if (p.at(x, y) == 255) ++painted;
                // Only pixels clearly inside or clearly outside are pinned down. For radius 3
                // those within 2.5 must be painted and those from 4.5 on must not, while the ring
                // between is left to the rasteriser.
                if (d <= r - 0.5) {
                    EXPECT_EQ(p.at(x, y), 255) << x << "," << y;
                }
                if (d >= r + 1.5) {
                    EXPECT_EQ(p.at(x, y), 126) << x << "," << y;
                }
                // symmetric about the centre
                EXPECT_EQ(p.at(x, y), p.at(30 - x, y));
                EXPECT_EQ(p.at(x, y), p.at(x, 30 - y));
            }
        // The count may miss the area of a disc of radius r + 0.75 by one circumference, about a
        // ring one pixel wide. For radius 3 that is 44.2 give or take 23.6.
        EXPECT_NEAR(painted, M_PI * (r + 0.75) * (r + 0.75), 2.0 * M_PI * (r + 0.75));
    }
}

TEST(DrawLine, SegmentRunningOffThePlaneIsClipped) {
    FramedPlane p(16, 12, 0);
    // The segment rises 75 over 100 columns, so it enters at (0, 0) and passes (15, 11.25) near
    // the opposite corner. Pixel (15, 0) lies 9 pixels from it, beyond the radius of 4, and must
    // stay 0.
    EXPECT_EQ(kvDrawLine8u(p.origin(), p.step, 16, 12, -40, -30, 60, 45, 4, 1, 0), 1);
    EXPECT_TRUE(p.frameIntact());
    EXPECT_EQ(p.at(0, 0), 255);
    EXPECT_EQ(p.at(15, 11), 255);
    EXPECT_EQ(p.at(15, 0), 0);
}

TEST(DrawLine, StepZeroMeansRowsOfWidthBytes) {
    std::vector<uint8_t> plane(8 * 4, 0);
    // The line goes on the last row, so a step taken literally as 0 would paint the first row
    // instead and fail the check.
    kvDrawLine8u(plane.data(), 0, 8, 4, 0, 3, 7, 3, 0, 1, 0);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(plane[3 * 8 + x], 255);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(plane[2 * 8 + x], 0);
}

TEST(DrawLine, RadiusAboveTheBrushRangeDrawsTheLargestBrush) {
    // With the centre at 150, a brush of radius 127 fits inside 300 pixels, so the whole disc is
    // compared and not a clipped part.
    FramedPlane big(300, 300, 0), largest(300, 300, 0);
    EXPECT_EQ(kvDrawLine8u(big.origin(), big.step, 300, 300, 150, 150, 150, 150, 100000, 1, 0), 1);
    EXPECT_EQ(kvDrawLine8u(largest.origin(), largest.step, 300, 300, 150, 150, 150, 150, 127, 1, 0), 1);
    EXPECT_EQ(big.inner(), largest.inner());
    EXPECT_TRUE(big.frameIntact());
}

TEST(DrawLine, UnusableArgumentsFailWithoutTouchingMemory) {
    EXPECT_EQ(kvDrawLine8u(nullptr, 10, 10, 10, 0, 0, 5, 5, 1, 1, 0), KV_ERR_FAILURE);
    std::vector<uint8_t> plane(100, 0);
    // A step of 5 is shorter than the 10-pixel row and is an error, whereas the zero width in the
    // next call is merely nothing to draw and returns 1.
    EXPECT_EQ(kvDrawLine8u(plane.data(), 5, 10, 10, 0, 0, 5, 5, 1, 1, 0), KV_ERR_FAILURE);
    EXPECT_EQ(kvDrawLine8u(plane.data(), 10, 0, 10, 0, 0, 5, 5, 1, 1, 0), 1);
    for (uint8_t b : plane) EXPECT_EQ(b, 0);
}

// ----------------------------------------------------------- flood fill ----

// Slow reference: 8-connected breadth-first fill of the seed's class (CUT,
// KEEP, other), then the write-back the tool promises.
struct ReferenceFill {
    std::vector<uint8_t> result;
    int rect[4] = {0, 0, 0, 0};
};

// Everything but 1 and 255 is one class, so 0, 126 and computed alpha all join in a single region.
int classOf(uint8_t v) { return v == 1 ? 0 : v == 255 ? 1 : 2; }

ReferenceFill referenceFill(const std::vector<uint8_t>& mask, int w, int h, int sx, int sy, int mode) {
    // The result starts as a copy of the mask and the rectangle as zeros, which is already the
    // right answer for the early return.
    ReferenceFill out{mask};
    const uint8_t seed = mask[sy * w + sx];
    // A seed that already has the mark to be painted ends the fill. For mode 2 that means 126
    // only: a seed of 200 still fills, although both values are in the same class.
    if ((mode == 0 && seed == 1) || (mode == 1 && seed == 255) || (mode == 2 && seed == 126)) return out;
    const int cls = classOf(seed);
    std::vector<char> in(mask.size(), 0);
    std::deque<std::pair<int, int>> q{{sx, sy}};
    // Pixels are flagged when queued, not when taken out, so none can enter the queue twice.
    in[sy * w + sx] = 1;
    int x0 = sx, x1 = sx, y0 = sy, y1 = sy;
    while (!q.empty()) {
        auto [x, y] = q.front();
        q.pop_front();
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, ny = y + dy;
                // The bounds must be tested before the lookup in the same condition, or a
                // neighbour off the plane would index outside the vector. The centre pixel drops
                // out here too, being flagged already.
                if (nx < 0 || ny < 0 || nx >= w || ny >= h || in[ny * w + nx]) continue;
                if (classOf(mask[ny * w + nx]) != cls) continue;
                in[ny * w + nx] = 1;
                q.push_back({nx, ny});
            }
    }
    const uint8_t paint = mode == 0 ? 1 : mode == 1 ? 255 : 126;
    // Another mode, such as 5, paints nothing but still reports the box of the region it walked.
    if (mode >= 0 && mode <= 2)
        for (size_t i = 0; i < mask.size(); ++i)
            if (in[i]) out.result[i] = paint;
    // Mode 2 reports the whole plane, however small the region. The others report a tight box as
    // x, y, width, height; the ends are inclusive, so columns 2 to 4 give a width of 3.
    if (mode == 2) {
        out.rect[0] = 0, out.rect[1] = 0, out.rect[2] = w, out.rect[3] = h;
    } else {
        out.rect[0] = x0, out.rect[1] = y0, out.rect[2] = x1 - x0 + 1, out.rect[3] = y1 - y0 + 1;
    }
    return out;
}

TEST(FloodFill, SeededOnItsOwnMarkChangesNothing) {
    struct Case {
        uint8_t seedValue;
        char mode;
    } cases[] = {{255, 1}, {1, 0}, {126, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        FramedPlane p(12, 9, 200);
        p.at(4, 4) = c.seedValue;
        const auto before = p.inner();
        // Starting from 7 shows that the tool writes the zeros itself.
        int rect[4] = {7, 7, 7, 7};
        EXPECT_EQ(kvFloodFillAlpha(p.origin(), p.step, 12, 9, 4, 4, 200, 50, c.mode, 0, rect), 1);
        EXPECT_EQ(p.inner(), before);
        for (int v : rect) EXPECT_EQ(v, 0);
    }
}

TEST(FloodFill, SeedOutsideThePlaneIsRefused) {
    // Valid columns run 0..11 and rows 0..8, so 12 and 9 are the first values past the end.
    const int seeds[][2] = {{12, 0}, {0, 9}, {-1, 0}, {0, -1}, {12, 9}};
    for (const auto& s : seeds) {
        FramedPlane p(12, 9, 126);
        const auto before = p.inner();
        int rect[4] = {5, 5, 5, 5};
        EXPECT_EQ(kvFloodFillAlpha(p.origin(), p.step, 12, 9, s[0], s[1], 0, 0, 1, 0, rect), -3);
        // The rectangle is cleared even when the seed is refused, so a caller does not read an old
        // one.
        for (int v : rect) EXPECT_EQ(v, 0);
        EXPECT_EQ(p.inner(), before);
    }
}

TEST(FloodFill, ComputeFillOnComputedAlphaTakesTheWholeNonMarkArea) {
    // KEEP wall splits the plane; the left side mixes COMPUTE marks, computed
    // alpha and 0, all of one class.
    FramedPlane p(10, 6, 200);
    // The wall spans the full height, so even a fill that follows diagonals cannot get round it.
    // The right side is of the same class but must stay untouched.
    for (int y = 0; y < 6; ++y) p.at(5, y) = 255;
    p.at(1, 1) = 126;
    p.at(2, 2) = 0;
    p.at(3, 3) = 64;
    p.at(7, 2) = 1;
    int rect[4];
    EXPECT_EQ(kvFloodFillAlpha(p.origin(), p.step, 10, 6, 0, 0, 0, 0, 2, 0, rect), 1);
    EXPECT_EQ(rect[0], 0);
    EXPECT_EQ(rect[1], 0);
    // Only five columns change, yet the rectangle covers all ten, as a mode 2 fill reports the
    // whole plane.
    EXPECT_EQ(rect[2], 10);
    EXPECT_EQ(rect[3], 6);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 5; ++x) EXPECT_EQ(p.at(x, y), 126);
        EXPECT_EQ(p.at(5, y), 255);
    }
    EXPECT_EQ(p.at(6, 0), 200);
    EXPECT_EQ(p.at(7, 2), 1);
    EXPECT_TRUE(p.frameIntact());
}

TEST(FloodFill, CutFillOnKeepFollowsDiagonals) {
    FramedPlane p(6, 6, 126);
    for (int i = 0; i < 6; ++i) p.at(i, i) = 255;  // a diagonal line of KEEP
    p.at(5, 0) = 255;                              // a separate KEEP pixel
    int rect[4];
    // The KEEP pixels touch only at their corners, so a fill limited to four neighbours would stop
    // after the first. The pixel at (5, 0) is three steps from the nearest of them and stays KEEP.
    EXPECT_EQ(kvFloodFillAlpha(p.origin(), p.step, 6, 6, 0, 0, 0, 0, 0, 0, rect), 1);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p.at(i, i), 1);
    EXPECT_EQ(p.at(5, 0), 255);
    EXPECT_EQ(p.at(1, 0), 126);
    EXPECT_EQ(rect[0], 0);
    EXPECT_EQ(rect[1], 0);
    EXPECT_EQ(rect[2], 6);
    EXPECT_EQ(rect[3], 6);
}

TEST(FloodFill, MatchesReferenceOnRandomMasks) {
    std::mt19937 rng(12);
    // 1 and 255 are listed twice, so a pixel is CUT or KEEP with odds of one in four each and
    // belongs to the third class half the time.
    const uint8_t values[] = {1, 255, 126, 0, 200, 77, 1, 255};
    for (int trial = 0; trial < 60; ++trial) {
        const int w = 5 + int(rng() % 40), h = 5 + int(rng() % 30);
        std::vector<uint8_t> mask(size_t(w) * h);
        for (auto& v : mask) v = values[rng() % 8];
        const int sx = int(rng() % w), sy = int(rng() % h);
        // 5 is no known mode; it covers the case where the box is reported and nothing is painted.
        const char modes[] = {0, 1, 2, 5};
        const char mode = modes[trial % 4];
        SCOPED_TRACE(testing::Message() << "trial " << trial << " mode " << int(mode));
        const ReferenceFill ref = referenceFill(mask, w, h, sx, sy, mode);
        int rect[4];
        EXPECT_EQ(kvFloodFillAlpha(mask.data(), 0, w, h, sx, sy, 0, 0, mode, 0, rect), 1);
        EXPECT_EQ(mask, ref.result);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(rect[i], ref.rect[i]) << i;
    }
}

TEST(FloodFill, NullPlaneIsRefused) {
    int rect[4];
    EXPECT_EQ(kvFloodFillAlpha(nullptr, 10, 10, 10, 1, 1, 0, 0, 1, 0, rect), KV_ERR_FAILURE);
}

// ------------------------------------------------------------- mask box ----

struct BoxResult {
    // The order x, w, y, h follows the output arguments of kvMaskBBox, and the expected values in
    // the tables below depend on it.
    int x, w, y, h, c1, c2;
};

BoxResult box8(const std::vector<uint8_t>& plane, int w, int h, bool counts = true) {
    // No expected result contains -9, so an output that was not written stands out.
    BoxResult r{-9, -9, -9, -9, -9, -9};
    kvMaskBBox(0, plane.data(), w, w, h, &r.x, &r.w, &r.y, &r.h, counts ? &r.c1 : nullptr, counts ? &r.c2 : nullptr, 0,
               255, 1);
    return r;
}

TEST(MaskBox, NothingToComputeGivesAnEmptyBox) {
    std::vector<uint8_t> plane(100 * 50, 255);
    // Only the values 1 and 255 occur, so there is no pixel to compute and both counts come back
    // as -1.
    for (int i = 0; i < 100; ++i) plane[i * 7 % plane.size()] = 1;
    const BoxResult r = box8(plane, 100, 50);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.w, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.h, 0);
    EXPECT_EQ(r.c1, -1);
    EXPECT_EQ(r.c2, -1);
}

TEST(MaskBox, OnePixelGetsTwelveAPixelMargin) {
    std::vector<uint8_t> plane(1000 * 1000, 255);
    plane[100 * 1000 + 100] = 126;
    for (int x = 90; x < 95; ++x) plane[95 * 1000 + x] = 1;
    const BoxResult r = box8(plane, 1000, 1000);
    // Twelve pixels are added on each side: 100 - 12 = 88, and 12 + 1 + 12 = 25. The first count
    // takes the KEEP pixels of the box, 625 - 1 - 5 = 619, and the second the five CUT ones.
    EXPECT_EQ(r.x, 88);
    EXPECT_EQ(r.y, 88);
    EXPECT_EQ(r.w, 25);
    EXPECT_EQ(r.h, 25);
    EXPECT_EQ(r.c1, 25 * 25 - 1 - 5);
    EXPECT_EQ(r.c2, 5);
}

TEST(MaskBox, BoxesCutByThePlaneEdgeAndTooShortBoxes) {
    struct Case {
        const char* name;
        int w, h, px, py;
        BoxResult expect;
    } cases[] = {
        {"corner", 100, 100, 0, 30, {0, 13, 18, 25, 0, 0}},
        {"right edge", 100, 100, 99, 50, {87, 13, 38, 25, 0, 0}},
        {"within first 11 rows", 100, 100, 5, 10, {0, 0, 0, 0, -1, -1}},
        {"within last 11 rows", 100, 100, 5, 89, {0, 0, 0, 0, -1, -1}},
        {"plane shorter than 24 rows", 100, 23, 50, 11, {0, 0, 0, 0, -1, -1}},
        {"row 11 reaches 24", 100, 100, 50, 11, {38, 25, 0, 24, 0, 0}},
    };
    // A box under 24 rows is dropped, while its width has no such limit. A pixel on row 10 reaches
    // rows 0..22, only 23, and gives an empty box; row 11 reaches 0..23 and passes. The corner
    // case is accepted with 13 columns.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> plane(size_t(c.w) * c.h, 255);
        plane[size_t(c.py) * c.w + c.px] = 40;
        const BoxResult r = box8(plane, c.w, c.h);
        EXPECT_EQ(r.x, c.expect.x);
        EXPECT_EQ(r.w, c.expect.w);
        EXPECT_EQ(r.y, c.expect.y);
        EXPECT_EQ(r.h, c.expect.h);
        // Counts for a box that was found come from its size, as all of it but one pixel is KEEP:
        // the corner case gives 13 * 25 - 1 = 324.
        if (c.expect.h == 0) {
            EXPECT_EQ(r.c1, -1);
            EXPECT_EQ(r.c2, -1);
        } else {
            EXPECT_EQ(r.c1, r.w * r.h - 1);
            EXPECT_EQ(r.c2, 0);
        }
    }
}

TEST(MaskBox, BytesPastTheWidthAreNotLookedAt) {
    const int w = 50, h = 40, stride = 64;
    std::vector<uint8_t> plane(size_t(stride) * h, 126);  // padding would count as work
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) plane[size_t(y) * stride + x] = x < 25 ? 1 : 255;
    int x, bw, y, bh, c1 = 0, c2 = 0;
    kvMaskBBox(0, plane.data(), stride, w, h, &x, &bw, &y, &bh, &c1, &c2, 0, 255, 1);
    EXPECT_EQ(bw, 0);
    EXPECT_EQ(bh, 0);
    EXPECT_EQ(c1, -1);
    // The margin around column 30 spans columns 18..42, across the change from CUT to KEEP at
    // column 25, so both counts are put to the test.
    plane[size_t(20) * stride + 30] = 40;
    kvMaskBBox(0, plane.data(), stride, w, h, &x, &bw, &y, &bh, &c1, &c2, 0, 255, 1);
    EXPECT_EQ(x, 18);
    EXPECT_EQ(bw, 25);
    EXPECT_EQ(y, 8);
    EXPECT_EQ(bh, 25);
    EXPECT_EQ(c1, 25 * 18 - 1);  // columns 25..42 are KEEP
    EXPECT_EQ(c2, 25 * 7);       // columns 18..24 are CUT
}

TEST(MaskBox, CountsNeedBothPointers) {
    std::vector<uint8_t> plane(60 * 60, 1);
    plane[30 * 60 + 30] = 126;
    int x, w, y, h, c1 = 77;
    kvMaskBBox(0, plane.data(), 60, 60, 60, &x, &w, &y, &h, &c1, nullptr, 0, 255, 1);
    // With one pointer null the other count is not written either, but the box is still found.
    EXPECT_EQ(c1, 77);
    EXPECT_EQ(w, 25);
}

TEST(MaskBox, SixteenBitPlaneComparesWithScaledValues) {
    const int w = 80, h = 80;
    // Byte marks are scaled by 128 in the 16-bit plane: KEEP is 255 * 128 = 32640 and CUT is 128.
    std::vector<uint16_t> plane(size_t(w) * h, 255 * 128);
    plane[40 * w + 40] = 255 * 128 - 1;  // just below KEEP: to compute
    plane[41 * w + 41] = 128;            // CUT
    plane[42 * w + 42] = 0;              // below CUT counts as CUT
    plane[43 * w + 43] = 65535;          // above KEEP counts as KEEP
    int x, bw, y, bh, c1, c2;
    // The stride is given in bytes, hence twice the width for 16-bit pixels.
    EXPECT_EQ(kvMaskBBox(1, plane.data(), w * 2, w, h, &x, &bw, &y, &bh, &c1, &c2, 0, 255, 1), 1);
    EXPECT_EQ(x, 28);
    EXPECT_EQ(y, 28);
    EXPECT_EQ(bw, 25);
    EXPECT_EQ(bh, 25);
    // Of 625 pixels one is to compute and two count as CUT, which leaves 622. The 65535 pixel is
    // among them as KEEP.
    EXPECT_EQ(c1, 25 * 25 - 3);
    EXPECT_EQ(c2, 2);
}

}  // namespace
