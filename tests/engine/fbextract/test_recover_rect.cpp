// recoverForegroundRect: geometry, thresholds, the margin cross-fade, what
// it leaves alone, and its quality on a composite with known colours.
#include <gtest/gtest.h>
#include <ostream>

#include <iostream>
#include <string>

#include <opencv2/core.hpp>

#include "cfmatting/recover_foreground_rect.h"
#include "core/progress_stack.h"
#include "platform/sparse/direct_solve.h"
#include "platform/sparse/test_seams.h"
#include "synth/synthetic_composite.h"

namespace {

struct GeometryCase {
    cv::Rect rect;
    int cols, rows;
    cv::Rect grown;
    int factor, ws, hs;
    int left, right, top, bottom;
};

void PrintTo(const GeometryCase& c, std::ostream* out) {
    *out << "rect " << c.rect << " in " << c.cols << " x " << c.rows;
}

class RectGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(RectGeometry, GrowthReductionAndMargins) {
    const GeometryCase c = GetParam();
    const fgrect::Geometry g = fgrect::computeGeometry(c.rect, c.cols, c.rows);
    EXPECT_EQ(g.grown, c.grown);
    EXPECT_EQ(g.factor, c.factor);
    EXPECT_EQ(g.reducedWidth, c.ws);
    EXPECT_EQ(g.reducedHeight, c.hs);
    EXPECT_EQ(g.left, c.left);
    EXPECT_EQ(g.right, c.right);
    EXPECT_EQ(g.top, c.top);
    EXPECT_EQ(g.bottom, c.bottom);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RectGeometry,
    ::testing::Values(
        // 400 x 400 in the middle of 3000 x 3000: 80 on every side, G = 7.
        GeometryCase{{1000, 1000, 400, 400}, 3000, 3000, {920, 920, 560, 560}, 7, 80, 80, 80, 80, 80, 80},
        // The same at x = 0: no left margin.
        GeometryCase{{0, 1000, 400, 400}, 3000, 3000, {0, 920, 480, 560}, 7, 69, 80, 0, 80, 80, 80},
        // 50 x 30: grown 70 x 42, solved at full size.
        GeometryCase{{100, 100, 50, 30}, 3000, 3000, {90, 94, 70, 42}, 1, 70, 42, 10, 10, 6, 6},
        // 4 wide: 0.8 truncates to no sideways growth.
        GeometryCase{{100, 100, 4, 50}, 3000, 3000, {100, 90, 4, 70}, 1, 4, 70, 0, 0, 10, 10},
        // Longer grown side 81: G = 2, reduced side 41; 80: G = 1.
        GeometryCase{{0, 0, 68, 10}, 3000, 3000, {0, 0, 81, 12}, 2, 41, 6, 0, 13, 0, 2},
        GeometryCase{{0, 0, 67, 10}, 3000, 3000, {0, 0, 80, 12}, 1, 80, 12, 0, 13, 0, 2},
        // Ends 30 pixels before the right edge with dx = 80: R = 30.
        GeometryCase{{2570, 1000, 400, 400}, 3000, 3000, {2490, 920, 510, 560}, 7, 73, 80, 80, 30, 80, 80}),
    [](const ::testing::TestParamInfo<GeometryCase>& info) {
        const cv::Rect& r = info.param.rect;
        return "Rect" + std::to_string(r.width) + "x" + std::to_string(r.height) + "At" + std::to_string(r.x) + "_" +
               std::to_string(r.y);
    });

TEST(Ramp, RisesLinearlyInSinglePrecision) {
    float ramp[3];
    fgrect::fillRamp(3, ramp);
    EXPECT_EQ(ramp[0], 1.0f * (1.0f / 4.0f));
    EXPECT_EQ(ramp[1], 2.0f * (1.0f / 4.0f));
    EXPECT_EQ(ramp[2], 3.0f * (1.0f / 4.0f));
}

// Picture, alpha and a colour buffer whose fourth byte is a marker.
struct Planes {
    cv::Mat image, alpha, colour;
    Planes(int rows, int cols, uint32_t seed) {
        cv::RNG rng(seed);
        image.create(rows, cols, CV_8UC4);
        rng.fill(image, cv::RNG::UNIFORM, 0, 256);
        alpha = cv::Mat(rows, cols, CV_8UC1, cv::Scalar(255));
        colour.create(rows, cols, CV_8UC4);
        rng.fill(colour, cv::RNG::UNIFORM, 0, 256);
        cv::insertChannel(cv::Mat(rows, cols, CV_8UC1, cv::Scalar(77)), colour, 3);
    }
};

cv::Vec4b px(const cv::Mat& m, int x, int y) { return m.at<cv::Vec4b>(y, x); }

bool sameFirstThree(const cv::Vec4b& a, const cv::Vec4b& b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

class RecoverRect : public ::testing::Test {
protected:
    void SetUp() override { progressStackReset(nullptr, nullptr); }
    void TearDown() override { kvsparse::injectDirectSolverFaultForTesting(0, 0); }
};

// Settled alpha (and the user's marks, which count as alpha) take the
// picture's colour; the colour buffer's fourth byte is kept everywhere.
TEST_F(RecoverRect, SettledPixelsAndMarksTakeThePictureColour) {
    Planes p(30, 40, 1);
    const uint8_t settled[] = {255, 254, 252, 4, 1, 0};
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) p.alpha.at<uint8_t>(y, x) = settled[(x / 7 + y / 5) % 6];
    ASSERT_EQ(recoverForegroundRect({0, 0, 40, 30}, p.image, p.alpha, p.colour), 1);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            ASSERT_TRUE(sameFirstThree(px(p.colour, x, y), px(p.image, x, y))) << x << "," << y;
            ASSERT_EQ(px(p.colour, x, y)[3], 77);
        }
}

// One column of alpha v between an opaque and a clear part: 252 and 4 keep
// the picture's colour, 251 and 5 receive the extracted foreground, which
// here differs visibly from the picture.
TEST_F(RecoverRect, ThresholdsOfTheSettledAlpha) {
    struct Case {
        uint8_t v;
        cv::Vec4b opaque, middle, clear;
        int channel;      // the channel that tells the two apart
        int minimumGain;  // extracted minus picture at least this, when extracted
        bool picture;
    };
    const cv::Vec4b white(255, 255, 255, 255), grey(230, 230, 230, 255), black(0, 0, 0, 255);
    const cv::Vec4b red(0, 0, 255, 255), blue(255, 0, 0, 255);
    for (const Case& c : {Case{252, white, grey, black, 1, 0, true}, Case{251, white, grey, black, 1, 2, false},
                          Case{4, red, blue, blue, 2, 0, true}, Case{5, red, blue, blue, 2, 60, false}}) {
        const int rows = 12, cols = 21;
        cv::Mat image(rows, cols, CV_8UC4), alpha(rows, cols, CV_8UC1);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < cols; ++x) {
                image.at<cv::Vec4b>(y, x) = x < 10 ? c.opaque : (x == 10 ? c.middle : c.clear);
                alpha.at<uint8_t>(y, x) = x < 10 ? 255 : (x == 10 ? c.v : 0);
            }
        cv::Mat colour = image.clone();
        ASSERT_EQ(recoverForegroundRect({0, 0, cols, rows}, image, alpha, colour), 1);
        for (int y = 0; y < rows; ++y) {
            const int got = px(colour, 10, y)[c.channel];
            const int pic = c.middle[c.channel];
            if (c.picture)
                EXPECT_TRUE(sameFirstThree(px(colour, 10, y), c.middle)) << "alpha " << int(c.v) << " row " << y;
            else EXPECT_GE(got - pic, c.minimumGain) << "alpha " << int(c.v) << " row " << y;
        }
    }
}

// With alpha 255 throughout, the new colour is the picture, so every
// margin pixel is the ramp blend of the old colour and the picture: column
// margins first, then row margins on their result. Nothing outside the
// grown rectangle changes.
TEST_F(RecoverRect, MarginsCrossFadeAndNothingOutsideChanges) {
    const cv::Rect rects[] = {{10, 5, 10, 10}, {0, 0, 10, 10}, {22, 6, 6, 11}, {3, 2, 25, 14}};
    for (const cv::Rect& rect : rects) {
        Planes p(20, 30, 3);
        const cv::Mat before = p.colour.clone();
        ASSERT_EQ(recoverForegroundRect(rect, p.image, p.alpha, p.colour), 1);
        const fgrect::Geometry g = fgrect::computeGeometry(rect, 30, 20);

        cv::Mat expected = p.image(g.grown).clone();
        const cv::Mat old = before(g.grown);
        auto blend = [&](int x, int y, float wNew, float wOld, bool oldFirst) {
            for (int c = 0; c < 3; ++c) {
                const float f = expected.at<cv::Vec4b>(y, x)[c], o = old.at<cv::Vec4b>(y, x)[c];
                const float v = oldFirst ? o * wOld + f * wNew : f * wNew + o * wOld;
                expected.at<cv::Vec4b>(y, x)[c] = uint8_t(std::min(255.0f, std::max(0.0f, v)));
            }
        };
        auto ramp = [](int s, int j) { return float(j + 1) * (1.0f / float(s + 1)); };
        const int w = g.grown.width, h = g.grown.height;
        for (int y = 0; y < h; ++y)
            for (int j = 0; j < g.left; ++j) blend(j, y, ramp(g.left, j), 1.0f - ramp(g.left, j), true);
        for (int y = 0; y < h; ++y)
            for (int j = 0; j < g.right; ++j)
                blend(w - g.right + j, y, 1.0f - ramp(g.right, j), ramp(g.right, j), false);
        for (int j = 0; j < g.top; ++j)
            for (int x = 0; x < w; ++x) blend(x, j, ramp(g.top, j), 1.0f - ramp(g.top, j), false);
        for (int j = 0; j < g.bottom; ++j)
            for (int x = 0; x < w; ++x) blend(x, h - g.bottom + j, 1.0f - ramp(g.bottom, j), ramp(g.bottom, j), false);

        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                const cv::Vec4b got = px(p.colour, x, y);
                ASSERT_EQ(got[3], 77);
                if (g.grown.contains({x, y})) {
                    const cv::Vec4b want = expected.at<cv::Vec4b>(y - g.grown.y, x - g.grown.x);
                    ASSERT_TRUE(sameFirstThree(got, want)) << "rect " << rect << " at " << x << "," << y;
                } else {
                    ASSERT_EQ(got, px(before, x, y)) << "rect " << rect << " outside at " << x << "," << y;
                }
            }
    }
}

TEST_F(RecoverRect, SolverFailurePassesOnAndLeavesColourUnchanged) {
    Planes p(16, 16, 5);
    cv::randu(p.alpha, 0, 256);
    const cv::Mat before = p.colour.clone();
    kvsparse::injectDirectSolverFaultForTesting(22, kvsparse::kDirectInternal);
    std::string text;
    try {
        recoverForegroundRect({2, 2, 12, 12}, p.image, p.alpha, p.colour);
    } catch (const char* t) {
        text = t;
    }
    EXPECT_EQ(text, "ERROR -  KCFMatt::CompFBExtract - during numerical factorization");
    EXPECT_EQ(cv::countNonZero(p.colour.reshape(1) != before.reshape(1)), 0);
}

TEST_F(RecoverRect, RefusesMismatchedInputs) {
    Planes p(10, 10, 7);
    cv::Mat smallAlpha(9, 10, CV_8UC1, cv::Scalar(128));
    cv::Mat threeChannel(10, 10, CV_8UC3, cv::Scalar::all(1));
    EXPECT_THROW(recoverForegroundRect({0, 0, 5, 5}, p.image, smallAlpha, p.colour), const char*);
    EXPECT_THROW(recoverForegroundRect({0, 0, 5, 5}, threeChannel, p.alpha, p.colour), const char*);
    EXPECT_THROW(recoverForegroundRect({6, 6, 5, 5}, p.image, p.alpha, p.colour), const char*);
    EXPECT_THROW(recoverForegroundRect({0, 0, 0, 5}, p.image, p.alpha, p.colour), const char*);
}

// On a composite with known F and B the recovered colours over the soft
// band are much closer to the true F than the picture is. Mean error per
// channel in levels when this was written: soft edge 70 x 60 (solved at
// full size) picture 34.3, recovered 2.0; hair 120 x 90 (solved at half
// size, detail term active) picture 23.4, recovered 2.1.
TEST_F(RecoverRect, RecoversTrueForegroundOfSyntheticComposites) {
    struct Case {
        kvsynth::Scene scene;
        int width, height;
        double maxRatio;  // recovered error / picture error
    };
    for (const Case c : {Case{kvsynth::Scene::SoftEdge, 70, 60, 0.2}, Case{kvsynth::Scene::Hair, 120, 90, 0.2}}) {
        const kvsynth::Composite comp = kvsynth::makeComposite(c.scene, c.width, c.height, 3, 21);
        cv::Mat image(comp.height, comp.width, CV_8UC4, const_cast<uint8_t*>(comp.bgra.data()));
        cv::Mat alpha(comp.height, comp.width, CV_8UC1, const_cast<uint8_t*>(comp.alpha.data()));
        cv::Mat colour = image.clone();
        ASSERT_EQ(recoverForegroundRect({0, 0, comp.width, comp.height}, image, alpha, colour), 1);
        const double pictureError = kvsynth::meanForegroundError(comp, comp.bgra.data(), 4, comp.width * 4);
        const double recoveredError = kvsynth::meanForegroundError(comp, colour.data, 4, int(colour.step[0]));
        RecordProperty(std::string("picture_error_") + kvsynth::sceneName(c.scene), std::to_string(pictureError));
        RecordProperty(std::string("recovered_error_") + kvsynth::sceneName(c.scene), std::to_string(recoveredError));
        std::cout << kvsynth::sceneName(c.scene) << ": picture error " << pictureError << ", recovered error "
                  << recoveredError << "\n";
        EXPECT_LT(recoveredError, c.maxRatio * pictureError) << kvsynth::sceneName(c.scene);
    }
}

// Only the rectangle grown by its margins is written.
TEST_F(RecoverRect, SyntheticSubRectangleTouchesNothingOutside) {
    const kvsynth::Composite comp = kvsynth::makeComposite(kvsynth::Scene::Hair, 150, 120, 3, 4);
    cv::Mat image(comp.height, comp.width, CV_8UC4, const_cast<uint8_t*>(comp.bgra.data()));
    cv::Mat alpha(comp.height, comp.width, CV_8UC1, const_cast<uint8_t*>(comp.alpha.data()));
    cv::Mat colour = image.clone();
    cv::insertChannel(cv::Mat(comp.height, comp.width, CV_8UC1, cv::Scalar(9)), colour, 3);
    const cv::Mat before = colour.clone();
    const cv::Rect rect(30, 25, 100, 70);  // grown 140 x 98: reduced by 2, detail term active
    ASSERT_EQ(recoverForegroundRect(rect, image, alpha, colour), 1);
    const cv::Rect grown = fgrect::computeGeometry(rect, comp.width, comp.height).grown;
    int changedInside = 0;
    for (int y = 0; y < comp.height; ++y)
        for (int x = 0; x < comp.width; ++x) {
            ASSERT_EQ(px(colour, x, y)[3], 9);
            if (!grown.contains({x, y})) ASSERT_EQ(px(colour, x, y), px(before, x, y)) << x << "," << y;
            else changedInside += px(colour, x, y) != px(before, x, y);
        }
    EXPECT_GT(changedInside, 0);
}

}  // namespace
