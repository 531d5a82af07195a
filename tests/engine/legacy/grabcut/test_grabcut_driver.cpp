#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "legacy/grabcut/grabcut_driver.h"
#include "legacy/progress/progress_kick.h"
#include "support/mask_record.h"

namespace {

TEST(GrabCutLevel, Table) {
    struct Case {
        int longest, level;
    } cases[] = {{100, -1}, {101, 0},  {200, 0},  {201, 1},   {799, 1}, {800, 2},  {1000, 2},
                 {1599, 2}, {1600, 3}, {3199, 3}, {3200, -1}, {90, -1}, {3300, -1}};
    for (const Case& c : cases) EXPECT_EQ(grabCutLevel(c.longest), c.level) << c.longest;
}

TEST(FinishGrabCut, Table) {
    const uchar in[] = {0, 1, 2, 128, 253, 254, 255};
    const uchar out[] = {1, 1, 2, 128, 252, 255, 255};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(finishedGrabCutByte(in[i]), out[i]) << int(in[i]);
}

// A picture with a green square on red; the band covers most of it, with
// KEEP marks in the square, CUT marks along the band's top and COMPUTE
// elsewhere in the band.
struct Picture {
    int w, h;
    std::vector<uchar> image, trimap, backup;
    KVPSStructMsk2 rec;
    Picture(int width, int height, int bandX, int bandY, int bandW, int bandH)
        : w(width),
          h(height),
          image(size_t(width) * height * 4),
          trimap(size_t(width) * height, 200),
          backup(size_t(width) * height, 7),
          rec(kvtest::packedRecord(width, height, image.data(), trimap.data(), backup.data())) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool square = x >= w / 3 && x < 2 * w / 3 && y >= h / 3 && y < 2 * h / 3;
                uchar* p = &image[(size_t(y) * w + x) * 4];
                p[0] = square ? 30 : 20;
                p[1] = square ? 200 : 30;
                p[2] = square ? 40 : 210;
                p[3] = 255;
            }
        rec.bandX = bandX;
        rec.bandY = bandY;
        rec.bandWidth = bandW;
        rec.bandHeight = bandH;
        for (int y = bandY; y < bandY + bandH; ++y)
            for (int x = bandX; x < bandX + bandW; ++x) at(x, y) = 126;
        for (int y = h / 2 - 3; y < h / 2 + 3; ++y)
            for (int x = w / 2 - 3; x < w / 2 + 3; ++x) at(x, y) = 255;
        for (int y = bandY + 2; y < bandY + 8; ++y)
            for (int x = bandX + 2; x < bandX + bandW - 2; ++x) at(x, y) = 1;
    }
    uchar& at(int x, int y) { return trimap[size_t(y) * w + x]; }
};

TEST(GrabCutDriver, SeparatesTheTwoRegionsAndKeepsTheMarks) {
    Picture p(180, 150, 5, 5, 170, 140);
    const std::vector<uchar> before = p.trimap;
    ASSERT_EQ(computeAlphaGrabCutPyramid(&p.rec, 0), 1);
    EXPECT_NE(p.rec.reserved, nullptr);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const size_t i = size_t(y) * p.w + x;
            const bool inBand = x >= 5 && y >= 5 && x < 175 && y < 145;
            if (!inBand) {
                ASSERT_EQ(p.trimap[i], before[i]);
                ASSERT_EQ(p.backup[i], 7);
                continue;
            }
            if (before[i] & 1) {
                ASSERT_EQ(p.trimap[i], before[i]);
            } else {
                ASSERT_EQ(p.trimap[i] & 1, 0);
            }
            ASSERT_EQ(p.backup[i], p.trimap[i]);
        }
    EXPECT_GE(p.at(p.w / 2 - 10, p.h / 2 + 10), 200);  // inside the square, unmarked
    EXPECT_LE(p.at(20, p.h - 20), 50);                 // red, unmarked
    EXPECT_EQ(progressKickState().callback, nullptr);

    // Same marks again: the session is re-used.
    void* session = p.rec.reserved;
    for (int y = 5; y < 145; ++y)
        for (int x = 5; x < 175; ++x)
            if (!(before[size_t(y) * p.w + x] & 1)) p.at(x, y) = 126;
    ASSERT_EQ(computeAlphaGrabCutPyramid(&p.rec, 0), 1);
    EXPECT_EQ(p.rec.reserved, session);
    finishGrabCutAlpha(&p.rec);
    EXPECT_EQ(p.rec.reserved, nullptr);
}

// Learning colour models afresh needs labelled pixels of both sides;
// evaluating with the models a session already has does not. The first
// call learns (red on the left, blue on the right, CUT marks in a strip at
// the right). The second call has the same marks, so the same hard plane,
// but its band seeds no foreground pixel at all: it succeeds only by
// evaluating with the first call's models.
TEST(GrabCutDriver, ASecondCallWithTheSameMarksEvaluatesWithoutLearning) {
    const int side = 120;
    std::vector<uchar> image(size_t(side) * side * 4), trimap(size_t(side) * side, 126), backup(size_t(side) * side, 0);
    KVPSStructMsk2 rec = kvtest::packedRecord(side, side, image.data(), trimap.data(), backup.data());
    rec.bandWidth = rec.bandHeight = side;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uchar* p = &image[(size_t(y) * side + x) * 4];
            const uchar red[4] = {30, 20, 220, 255}, blue[4] = {210, 40, 25, 255};
            std::copy(x < 60 ? red : blue, (x < 60 ? red : blue) + 4, p);
        }
    auto mark = [&](uchar unmarked) {
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) trimap[size_t(y) * side + x] = x >= 110 ? 1 : unmarked;
    };
    mark(126);
    ASSERT_EQ(computeAlphaGrabCutPyramid(&rec, 0), 1);

    mark(0);  // every unmarked pixel a probable background seed
    EXPECT_EQ(computeAlphaGrabCutPyramid(&rec, 0), 1);
    finishGrabCutAlpha(&rec);
}

TEST(GrabCutDriver, BandsNoLevelFitsReturnACode) {
    for (int side : {90, 3300}) {
        Picture p(side == 90 ? 100 : 3310, 100, 2, 2, side, 90);
        const std::vector<uchar> before = p.trimap;
        EXPECT_EQ(computeAlphaGrabCutPyramid(&p.rec, 0), kGrabCutBandRefused) << side;
        EXPECT_EQ(p.trimap, before);
    }
}

TEST(GrabCutDriver, ABandOutsideThePictureIsRefused) {
    Picture p(150, 150, 5, 5, 120, 120);
    p.rec.bandX = 40;
    EXPECT_EQ(computeAlphaGrabCutPyramid(&p.rec, 0), kGrabCutBandRefused);
}

}  // namespace
