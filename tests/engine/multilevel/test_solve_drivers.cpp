/*
 * Runs two drivers on synthetic composites whose true alpha is known, one through a KVPSStructMsk2
 * record and one through cv::Mat planes. For the record, the low bit of a trimap byte decides: an
 * odd byte is a mark and has to come back unchanged, an even byte is solved and comes back even,
 * so a result cannot be mistaken for a mark. The cv::Mat driver takes its marks from a separate
 * plane. Both write in place, so a copy from before the call is the reference for the comparison.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <opencv2/core.hpp>

#include "budget_fixture.h"
#include "compute/solve_drivers.h"
#include "tools/synth/synthetic_composite.h"

namespace {

using kvsynth::Composite;
using kvsynth::Scene;

// Builds a record that borrows the pixels of c and trimap, so both must outlive it and must not be
// resized afterwards. Steps count bytes per row, 4 per picture pixel and 1 per trimap pixel. The
// region is stored as given, even when it reaches past the picture.
KVPSStructMsk2 recordOver(Composite& c, std::vector<uint8_t>& trimap, int x, int y, int w, int h) {
    KVPSStructMsk2 rec{};
    rec.image = c.bgra.data();
    rec.imageStep = c.width * 4;
    rec.trimap = trimap.data();
    rec.trimapStep = c.width;
    rec.width = c.width;
    rec.height = c.height;
    rec.roiX = x;
    rec.roiY = y;
    rec.roiWidth = w;
    rec.roiHeight = h;
    return rec;
}

bool inside(int x, int y, int rx, int ry, int rw, int rh) { return x >= rx && y >= ry && x < rx + rw && y < ry + rh; }

// Mean |alpha - truth| in levels over the COMPUTE pixels of a rectangle.
double meanAbsInside(const Composite& c, const std::vector<uint8_t>& mask, int rx, int ry, int rw, int rh) {
    double sum = 0;
    int n = 0;
    for (int y = ry; y < ry + rh; ++y)
        for (int x = rx; x < rx + rw; ++x) {
            const size_t p = size_t(y) * size_t(c.width) + size_t(x);
            // Selects by the composite's own trimap, because solved bytes in mask no longer show
            // which pixels were to be computed. A rectangle without such pixels scores 0.
            if (c.trimap[p] != kvsynth::kCompute) continue;
            sum += std::abs(int(mask[p]) - int(c.alpha[p]));
            ++n;
        }
    return n ? sum / n : 0.0;
}

TEST(OriginalDriver, MarksExactComputedEvenAndNothingOutsideTouched) {
    ScopedBudget budget(3500000);
    Composite c = kvsynth::makeComposite(Scene::SoftEdge, 72, 56, 5, 21);
    std::vector<uint8_t> trimap = c.trimap;
    // Odd bytes other than KEEP and CUT count as marks too (here in the
    // backdrop corner, away from the band); even bytes are earlier alpha to
    // be recomputed.
    ASSERT_EQ(trimap[size_t(6) * 72 + 8], kvsynth::kCut);
    ASSERT_EQ(trimap[size_t(6) * 72 + 9], kvsynth::kCut);
    trimap[size_t(6) * 72 + 8] = 127;
    trimap[size_t(6) * 72 + 9] = 37;
    for (size_t i = 0; i < trimap.size(); i += 5)
        if (trimap[i] == kvsynth::kCompute) trimap[i] = 100;
    const std::vector<uint8_t> before = trimap;
    const int rx = 6, ry = 4, rw = 60, rh = 48;
    KVPSStructMsk2 rec = recordOver(c, trimap, rx, ry, rw, rh);
    const KVPSStructMsk2 recBefore = rec;

    EXPECT_EQ(kvKeepCutToAlphaOriginal(&rec, 1), 1);
    EXPECT_EQ(std::memcmp(&rec, &recBefore, sizeof rec), 0);

    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const size_t p = size_t(y) * 72 + size_t(x);
            if (!inside(x, y, rx, ry, rw, rh) || (before[p] & 1)) {
                ASSERT_EQ(trimap[p], before[p]) << x << "," << y;
            } else {
                ASSERT_EQ(trimap[p] & 1, 0) << x << "," << y;
            }
        }
    // The solve itself: close to the true alpha over the band.
    EXPECT_LT(meanAbsInside(c, trimap, rx, ry, rw, rh), 12.0);
}

TEST(OriginalDriver, RegionWithoutUnmarkedPixelsStaysAsItWas) {
    Composite c = kvsynth::makeComposite(Scene::TwoColour, 40, 30, 3, 5);
    std::vector<uint8_t> trimap(c.trimap.size());
    for (size_t i = 0; i < trimap.size(); ++i) trimap[i] = (i % 7) ? 255 : 1;
    // Index 3 is column 3 of row 0, while the region starts at column 5 and row 5; an even byte
    // there must not cause a solve. Inside the region 255 and 1 are both odd, so it holds marks
    // alone.
    trimap[3] = 126;  // outside the region below
    const std::vector<uint8_t> before = trimap;
    KVPSStructMsk2 rec = recordOver(c, trimap, 5, 5, 30, 20);
    EXPECT_EQ(kvKeepCutToAlphaOriginal(&rec, 1), 1);
    EXPECT_EQ(trimap, before);
}

TEST(OriginalDriver, RegionWithoutMarksReportsFewMarksAndKeepsBytes) {
    Composite c = kvsynth::makeComposite(Scene::TwoColour, 40, 30, 3, 5);
    std::vector<uint8_t> trimap(c.trimap.size(), 126);
    // 40 and 126 are both even, so there is no mark to solve from; -5 matches what kvMapAlphaProc
    // gives without a fixed pixel.
    for (size_t i = 0; i < trimap.size(); i += 3) trimap[i] = 40;
    const std::vector<uint8_t> before = trimap;
    KVPSStructMsk2 rec = recordOver(c, trimap, 0, 0, 40, 30);
    EXPECT_EQ(kvKeepCutToAlphaOriginal(&rec, 1), -5);
    EXPECT_EQ(trimap, before);
}

TEST(OriginalDriver, RegionReachingOutsideThePictureIsCut) {
    Composite c = kvsynth::makeComposite(Scene::SoftEdge, 48, 40, 4, 9);
    // A guard row below the picture catches writes past its end.
    std::vector<uint8_t> trimap = c.trimap;
    // Done before recordOver, since a resize can move the buffer the record points to.
    trimap.resize(c.trimap.size() + 48, 0xAB);
    const std::vector<uint8_t> before = trimap;
    KVPSStructMsk2 rec = recordOver(c, trimap, 20, 10, 60, 60);
    EXPECT_EQ(kvKeepCutToAlphaOriginal(&rec, 0), 1);
    for (size_t i = c.trimap.size(); i < trimap.size(); ++i) ASSERT_EQ(trimap[i], 0xAB);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 48; ++x) {
            const size_t p = size_t(y) * 48 + size_t(x);
            // The region cut to the 48 x 40 picture is 48 - 20 = 28 wide and 40 - 10 = 30 high.
            if (!inside(x, y, 20, 10, 28, 30) || (before[p] & 1)) {
                ASSERT_EQ(trimap[p], before[p]) << x << "," << y;
            }
        }
}

TEST(DecimatedDriver, MarkedBytesComeBackAndComputedAlphaIsEven) {
    ScopedBudget budget(3500000);
    Composite c = kvsynth::makeComposite(Scene::SoftEdge, 64, 48, 5, 3);
    cv::Mat picture(c.height, c.width, CV_8UC4, c.bgra.data());
    cv::Mat alpha(c.height, c.width, CV_8UC1);
    cv::Mat known(c.height, c.width, CV_8UC1);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const uint8_t t = c.trimap[size_t(y) * size_t(c.width) + size_t(x)];
            const bool marked = t & 1;
            known.at<uint8_t>(y, x) = marked ? 255 : 0;
            // CUT handed in as 0, KEEP as 255, the rest from a neutral start.
            alpha.at<uint8_t>(y, x) = marked ? (t == 255 ? 255 : 0) : 128;
        }
    // clone copies the pixels; plain assignment would share them, and the comparison below could
    // not fail.
    const cv::Mat before = alpha.clone();
    EXPECT_EQ(kvKeepCutToAlphaDeci(picture, alpha, known), 1);
    std::vector<uint8_t> mask(c.trimap.size());
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const uint8_t v = alpha.at<uint8_t>(y, x);
            if (known.at<uint8_t>(y, x)) {
                ASSERT_EQ(v, before.at<uint8_t>(y, x)) << x << "," << y;
            } else {
                ASSERT_EQ(v & 1, 0) << x << "," << y;
            }
            // Score as mask bytes: marked pixels read as their truth.
            mask[size_t(y) * size_t(c.width) + size_t(x)] = c.trimap[size_t(y) * size_t(c.width) + size_t(x)] & 1
                                                                ? c.trimap[size_t(y) * size_t(c.width) + size_t(x)]
                                                                : v;
        }
    EXPECT_LT(kvsynth::scoreAlpha(c, mask.data(), c.width).meanAbs, 12.0);
}

TEST(DecimatedDriver, RefusesMismatchedInputs) {
    cv::Mat picture(10, 12, CV_8UC4, cv::Scalar::all(0));
    cv::Mat alpha(10, 11, CV_8UC1, cv::Scalar::all(0));
    cv::Mat known(10, 12, CV_8UC1, cv::Scalar::all(0));
    // EXPECT_THROW needs the thrown type to match, and the driver throws a const char*, not a
    // std::exception. Here alpha is 11 columns wide against 12; alpha3 below has the right size
    // but three channels.
    EXPECT_THROW(kvKeepCutToAlphaDeci(picture, alpha, known), const char*);
    cv::Mat alpha3(10, 12, CV_8UC3, cv::Scalar::all(0));
    EXPECT_THROW(kvKeepCutToAlphaDeci(picture, alpha3, known), const char*);
}

}  // namespace
