/*
 * Paints spans, discs and disc-stamped lines into small 8-bit planes and compares the result with
 * rows drawn as text. Plane gives each row three spare bytes, so the step differs from the width
 * and a routine that mixed the two up would shift its rows. row() and painted() look at the
 * visible width, while comparisons of the whole byte vector cover the spare bytes too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "legacy/painting/disc_painting.h"

using namespace kvlegacy;

namespace {

struct Plane {
    int width, height, step;
    std::vector<uint8_t> bytes;
    Plane(int w, int h) : width(w), height(h), step(w + 3), bytes(size_t(step) * h, 0) {}
    uint8_t* data() { return bytes.data(); }
    std::string row(int y) const {
        std::string s;
        for (int x = 0; x < width; ++x) s += bytes[size_t(y * step + x)] ? '#' : '.';
        return s;
    }
    int painted() const {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) n += bytes[size_t(y * step + x)] != 0;
        return n;
    }
};

TEST(Span, ClippedSwappedAndOutside) {
    Plane a(8, 2), b(8, 2);
    // The ends 6 and -3 arrive swapped and count as inclusive: ordered and clipped they give 0..6,
    // seven pixels. 0x1FF keeps its low byte, 0xFF.
    EXPECT_EQ(fillSpan8u(a.data(), a.step, 8, 2, 6, -3, 1, 0x1FF), 1);
    EXPECT_EQ(fillSpan8u(b.data(), b.step, 8, 2, -3, 6, 1, 0x1FF), 1);
    EXPECT_EQ(a.bytes, b.bytes);
    EXPECT_EQ(a.row(1), "#######.");
    EXPECT_EQ(a.bytes[size_t(a.step)], 0xFF);
    EXPECT_EQ(fillSpan8u(a.data(), a.step, 8, 2, -9, -1, 0, 5), 0);
    EXPECT_EQ(fillSpan8u(a.data(), a.step, 8, 2, 0, 3, 2, 5), 0);
    EXPECT_EQ(a.row(0), "........");
}

TEST(Disc, RowsOfRadiusOneAndTwo) {
    Plane p(7, 7);
    EXPECT_EQ(fillDisc8u(p.data(), p.step, 7, 7, 3, 3, 1, 9), 1);
    EXPECT_EQ(p.row(2), "...#...");
    EXPECT_EQ(p.row(3), "..###..");
    EXPECT_EQ(p.row(4), "...#...");
    EXPECT_EQ(p.painted(), 5);
    Plane q(7, 7);
    EXPECT_EQ(fillDisc8u(q.data(), q.step, 7, 7, 3, 3, 2, 9), 1);
    // Radius 2 is wider than a strict x*x + y*y <= 4 test: one row off the centre the half width
    // is sqrt(3) = 1.73, yet the row holds five pixels, not three.
    const char* rows[] = {".......", "...#...", ".#####.", ".#####.", ".#####.", "...#...", "......."};
    for (int y = 0; y < 7; ++y) EXPECT_EQ(q.row(y), rows[y]) << y;
}

TEST(Disc, RadiusZeroNegativeAndCorner) {
    Plane p(5, 5);
    EXPECT_EQ(fillDisc8u(p.data(), p.step, 5, 5, 2, 1, 0, 1), 1);
    EXPECT_EQ(p.painted(), 1);
    EXPECT_EQ(fillDisc8u(p.data(), p.step, 5, 5, 5, 1, 0, 1), 0);
    EXPECT_EQ(fillDisc8u(p.data(), p.step, 5, 5, 2, 2, -1, 1), 0);
    Plane c(5, 5);
    EXPECT_EQ(fillDisc8u(c.data(), c.step, 5, 5, 0, 0, 2, 1), 1);
    EXPECT_EQ(c.row(0), "###..");
    EXPECT_EQ(c.row(1), "###..");
    EXPECT_EQ(c.row(2), "#....");
    EXPECT_EQ(c.painted(), 7);
}

TEST(DiscLine, StampsAlongTheMajorAxis) {
    Plane p(6, 4);
    // Five stamps, one per column, with y = x / 2: columns 0 and 1 land on row 0, 2 and 3 on row
    // 1, 4 on row 2, so a half goes to the lower row number.
    EXPECT_EQ(drawDiscLine8u(p.data(), p.step, 6, 4, 0, 0, 4, 2, 0, 1), 1);
    EXPECT_EQ(p.row(0), "##....");
    EXPECT_EQ(p.row(1), "..##..");
    EXPECT_EQ(p.row(2), "....#.");
    Plane back(6, 4);
    drawDiscLine8u(back.data(), back.step, 6, 4, 1, 3, 1, 0, 0, 1);  // y-major, upwards
    for (int y = 0; y < 4; ++y) EXPECT_EQ(back.row(y), ".#....");
    Plane one(9, 9), disc(9, 9);
    drawDiscLine8u(one.data(), one.step, 9, 9, 4, 4, 4, 4, 3, 1);
    fillDisc8u(disc.data(), disc.step, 9, 9, 4, 4, 3, 1);
    EXPECT_EQ(one.bytes, disc.bytes);
    Plane none(5, 5);
    // Unlike fillDisc8u, which returns 0 for a negative radius, the line returns 1 and paints
    // nothing.
    EXPECT_EQ(drawDiscLine8u(none.data(), none.step, 5, 5, 0, 0, 4, 4, -1, 1), 1);
    EXPECT_EQ(none.painted(), 0);
}

}  // namespace
