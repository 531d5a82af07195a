#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "kv_select.h"
#include "select_fixture.h"

namespace {

void setBand(MaskScene& s, int x, int y, int w, int h) {
    s.rec.bandX = x;
    s.rec.bandY = y;
    s.rec.bandWidth = w;
    s.rec.bandHeight = h;
}

// What a pixel becomes when the band is empty: opaque backup inside, the
// rest outside, user marks back.
uint8_t withoutBand(uint8_t backup) {
    if (backup & 1) return backup;
    return backup > 253 ? 254 : 0;
}

TEST(EdgeBand, WidthOneHasNoBandAndRestoresMarks) {
    MaskScene s(30, 20, 77);
    const uint8_t values[] = {0, 100, 252, 253, 254, 255, 1, 201, 126};
    std::mt19937 rng(5);
    for (auto& v : s.backup) v = values[rng() % std::size(values)];
    setBand(s, 0, 0, 30, 20);
    EXPECT_EQ(kvGrabCutEdgeGen(&s.rec, 1), 1);
    for (size_t i = 0; i < s.trimap.size(); ++i) ASSERT_EQ(s.trimap[i], withoutBand(s.backup[i])) << i;
}

double distanceFrom(int x, int y, int cx, int cy) { return std::hypot(double(x - cx), double(y - cy)); }

// An opaque disc that is not marked by the user: a ring of COMPUTE about
// the band width wide, centred on the disc's edge.
TEST(EdgeBand, RingOfBandWidthAroundAnOpaqueDisc) {
    const int W = 80, H = 80, cx = 40, cy = 40, radius = 20;
    MaskScene s(W, H, 9);
    cv::circle(s.backupMat(), {cx, cy}, radius, cv::Scalar(254), cv::FILLED, cv::LINE_8, 0);
    setBand(s, 0, 0, W, H);
    EXPECT_EQ(kvGrabCutEdgeGen(&s.rec, 10), 1);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double d = distanceFrom(x, y, cx, cy);
            const uint8_t v = s.t(x, y);
            ASSERT_TRUE(v == 0 || v == 126 || v == 254) << int(v);
            if (d < radius - 7) {
                EXPECT_EQ(v, 254) << x << "," << y;
            }
            if (d > radius + 7) {
                EXPECT_EQ(v, 0) << x << "," << y;
            }
            if (std::abs(d - radius) < 4) {
                EXPECT_EQ(v, 126) << x << "," << y;
            }
            if (v == 126) {
                EXPECT_LT(std::abs(d - radius), 7.0) << x << "," << y;
            }
        }
    // Along the row through the centre: one band on each side, half inside
    // and half outside the edge.
    int left = 0, right = 0, inside = 0;
    for (int x = 0; x < W; ++x)
        if (s.t(x, cy) == 126) {
            (x < cx ? left : right) += 1;
            if (std::abs(x - cx) <= radius) ++inside;
        }
    EXPECT_GE(right, 9);
    EXPECT_LE(right, 12);
    EXPECT_GE(left, 9);
    EXPECT_LE(left, 12);
    EXPECT_NEAR(inside, (left + right) / 2, 2);
}

// A disc the user marked KEEP keeps its marks: only the outer half of the
// band remains to compute.
TEST(EdgeBand, UserMarkedDiscKeepsItsMarks) {
    const int W = 80, H = 80, cx = 40, cy = 40, radius = 20;
    MaskScene s(W, H, 9);
    cv::circle(s.backupMat(), {cx, cy}, radius, cv::Scalar(255), cv::FILLED, cv::LINE_8, 0);
    setBand(s, 0, 0, W, H);
    EXPECT_EQ(kvGrabCutEdgeGen(&s.rec, 10), 1);
    int band = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (s.b(x, y) == 255) {
                ASSERT_EQ(s.t(x, y), 255);
            }
            if (s.t(x, y) == 126) {
                ++band;
                EXPECT_GT(distanceFrom(x, y, cx, cy), radius - 1.0);
            }
        }
    EXPECT_GT(band, 0);
}

// The rectangle's own edges are not the area's edges: a wholly opaque
// rectangle gets no band.
TEST(EdgeBand, RectangleEdgesDoNotErode) {
    MaskScene s(40, 30, 9);
    std::fill(s.backup.begin(), s.backup.end(), 254);
    setBand(s, 5, 4, 20, 15);
    EXPECT_EQ(kvGrabCutEdgeGen(&s.rec, 8), 1);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const bool inR = x >= 5 && x < 25 && y >= 4 && y < 19;
            ASSERT_EQ(s.t(x, y), inR ? 254 : 9) << x << "," << y;
        }
}

// An opaque half-plane cut by the rectangle: the band runs along the area's
// edge only, and nothing outside the rectangle changes.
TEST(EdgeBand, WorksInsideTheRectangleOnly) {
    MaskScene s(60, 40, 9);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 30; ++x) s.b(x, y) = 254;
    setBand(s, 10, 5, 40, 30);
    EXPECT_EQ(kvGrabCutEdgeGen(&s.rec, 6), 1);  // r = 3
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const bool inR = x >= 10 && x < 50 && y >= 5 && y < 35;
            uint8_t want = 9;
            if (inR) want = x < 27 ? 254 : x <= 32 ? 126 : 0;
            ASSERT_EQ(s.t(x, y), want) << x << "," << y;
        }
}

TEST(EdgeBand, HugeBandWidthMakesTheWholeRectangleBand) {
    MaskScene s(30, 20, 9);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 15; ++x) s.b(x, y) = 254;
    setBand(s, 0, 0, 30, 20);
    EXPECT_EQ(kvGrabCutEdgeGen(&s.rec, 2000000000), 1);
    for (uint8_t v : s.trimap) ASSERT_EQ(v, 126);
}

// A rectangle not inside both planes, a negative width or a missing plane
// is refused before anything is written.
TEST(EdgeBand, RefusesWhatItCannotWorkOn) {
    struct Case {
        int x, y, w, h, band;
        bool dropBackup;
    };
    const Case cases[] = {
        {0, 0, 31, 20, 4, false},  {0, 0, 30, 21, 4, false}, {-1, 0, 10, 10, 4, false},
        {0, -1, 10, 10, 4, false}, {25, 0, 6, 10, 4, false}, {0, 0, -5, 10, 4, false},
        {0, 0, 10, 10, -2, false}, {0, 0, 10, 10, 4, true},  {2147483000, 0, 1000, 10, 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h << " band " << c.band);
        MaskScene s(30, 20, 9);
        std::fill(s.backup.begin(), s.backup.end(), 254);
        setBand(s, c.x, c.y, c.w, c.h);
        if (c.dropBackup) s.rec.marksBackup = nullptr;
        EXPECT_EQ(kvGrabCutEdgeGen(&s.rec, c.band), KV_ERR_FAILURE);
        for (uint8_t v : s.trimap) ASSERT_EQ(v, 9);
    }
    EXPECT_EQ(kvGrabCutEdgeGen(nullptr, 4), KV_ERR_FAILURE);
}

TEST(EdgeBand, EmptyRectangleChangesNothing) {
    MaskScene s(30, 20, 9);
    setBand(s, 5, 5, 0, 10);
    EXPECT_EQ(kvGrabCutEdgeGen(&s.rec, 4), 1);
    for (uint8_t v : s.trimap) ASSERT_EQ(v, 9);
}

}  // namespace
