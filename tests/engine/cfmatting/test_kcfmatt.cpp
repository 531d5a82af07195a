#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "cfmatting/kcfmatt.h"
#include "core/progress_stack.h"
#include "platform/sparse/cg_solve.h"
#include "platform/sparse/direct_solve.h"
#include "platform/sparse/test_seams.h"
#include "support/recording_progress.h"
#include "synth/synthetic_composite.h"

namespace {

constexpr uint8_t kKnown = 255;
constexpr uint8_t kUnknown = 0;

// A picture with three planes, a known map and an alpha plane, each with a
// row step wider than the picture so that steps are honoured.
struct Scene {
    int width, height, step;
    std::array<std::vector<uint8_t>, 3> planes;
    std::vector<uint8_t> known, alpha;

    Scene(int w, int h, uint8_t fill = 128) : width(w), height(h), step(w + 5) {
        for (auto& p : planes) p.assign(size_t(step) * h, fill);
        known.assign(size_t(step) * h, kKnown);
        alpha.assign(size_t(step) * h, 0);
    }
    uint8_t& plane(int k, int x, int y) { return planes[size_t(k)][size_t(y) * step + x]; }
    uint8_t& knownAt(int x, int y) { return known[size_t(y) * step + x]; }
    uint8_t& alphaAt(int x, int y) { return alpha[size_t(y) * step + x]; }
    void colour(int x, int y, int b, int g, int r) {
        plane(0, x, y) = uint8_t(b);
        plane(1, x, y) = uint8_t(g);
        plane(2, x, y) = uint8_t(r);
    }

    int solve(bool direct = true) {
        KCFMatt m;
        m.lo = 0;
        m.hi = 255;
        m.level = 0;
        m.useDirectSolver = direct;
        const uchar* p[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
        return m.solveUnknown(p, step, width, height, known.data(), step, alpha.data(), step);
    }
};

class KCFMattTest : public ::testing::Test {
protected:
    void SetUp() override { progressStackReset(nullptr, nullptr); }
    void TearDown() override {
        kvsparse::setDirectBackend(kvsparse::DirectBackend::Auto);
        kvsparse::injectDirectSolverFaultForTesting(0, 0);
        kvsparse::injectCgSetupFaultForTesting(false);
        progressStackReset(nullptr, nullptr);
    }
};

// Slow reference of the 3x3 erosion over in-image neighbours.
std::vector<uint8_t> slowErode(const std::vector<uint8_t>& m, int w, int h) {
    std::vector<uint8_t> out(m.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t v = 255;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int xx = x + dx, yy = y + dy;
                    if (xx >= 0 && yy >= 0 && xx < w && yy < h) v = std::min(v, m[size_t(yy) * w + xx]);
                }
            out[size_t(y) * w + x] = v;
        }
    return out;
}

}  // namespace

TEST_F(KCFMattTest, ErosionTakesTheInImageMinimum) {
    const std::pair<int, int> sizes[] = {{1, 1}, {1, 6}, {6, 1}, {3, 3}, {7, 4}, {16, 9}};
    uint32_t s = 1;
    for (auto [w, h] : sizes) {
        std::vector<uint8_t> m(size_t(w) * h);
        for (auto& v : m) {
            s = s * 1103515245u + 12345u;
            v = uint8_t((s >> 16) % 7 == 0 ? 0 : 100 + (s >> 8) % 156);
        }
        const auto want = slowErode(m, w, h);
        GIMG<uchar> img(w, h, m.data(), w);
        KCFMatt k;
        k.maskNeighbourhood3x3(img);
        EXPECT_EQ(m, want) << w << "x" << h;
    }
}

TEST_F(KCFMattTest, NothingToSolveReturnsFourAndLeavesAlpha) {
    struct Case {
        int w, h;
        bool anyUnknown;
    } cases[] = {{6, 6, false}, {2, 8, true}, {8, 2, true}, {1, 1, true}};
    for (const auto& c : cases) {
        Scene s(c.w, c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                s.alphaAt(x, y) = uint8_t(3 * x + 7 * y + 1);
                if (c.anyUnknown) s.knownAt(x, y) = kUnknown;
            }
        const auto before = s.alpha;
        EXPECT_EQ(s.solve(), 4) << c.w << "x" << c.h;
        EXPECT_EQ(s.alpha, before);
    }
}

TEST_F(KCFMattTest, OneUnknownPixelInThreeByThree) {
    // One window, 45 upper-triangle entries over the nine pixels.
    Scene s(3, 3);
    s.knownAt(1, 1) = kUnknown;
    {
        KCFMatt m;
        std::vector<uint8_t> maskBytes = s.known;
        GIMG<uchar> mask(3, 3, maskBytes.data(), s.step);
        m.maskNeighbourhood3x3(mask);
        const uchar* p[3] = {s.planes[0].data(), s.planes[1].data(), s.planes[2].data()};
        int entries = -1;
        ASSERT_EQ(m.buildLaplacian(mask, p, s.step, &entries), 0);
        EXPECT_EQ(entries, KCFMatt::kEntriesPerWindow);
        for (int e = 0; e < entries; ++e) EXPECT_GE(m.tripletCols[e], m.tripletRows[e]);
    }
    struct Case {
        uint8_t around, want, slack;
    } cases[] = {{0, 0, 0}, {255, 255, 1}};  // truncation may give 254 for 255
    for (const auto& c : cases) {
        Scene t(3, 3, 90);
        t.knownAt(1, 1) = kUnknown;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) t.alphaAt(x, y) = c.around;
        t.alphaAt(1, 1) = 77;
        ASSERT_EQ(t.solve(), 0);
        EXPECT_LE(int(c.want) - int(t.alphaAt(1, 1)), int(c.slack));
        EXPECT_GE(int(c.want) - int(t.alphaAt(1, 1)), 0);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                if (x != 1 || y != 1) {
                    EXPECT_EQ(t.alphaAt(x, y), c.around);
                }
    }
}

TEST_F(KCFMattTest, FlatPictureFollowsItsKnownFrame) {
    // A block of unknown pixels inside known ones, all of one colour: alpha
    // is constant, so it equals the frame's value (254 allowed for 255).
    for (bool direct : {true, false}) {
        for (uint8_t around : {uint8_t(0), uint8_t(255)}) {
            Scene s(14, 11, 200);
            for (int y = 0; y < 11; ++y)
                for (int x = 0; x < 14; ++x) s.alphaAt(x, y) = around;
            for (int y = 3; y < 8; ++y)
                for (int x = 4; x < 10; ++x) {
                    s.knownAt(x, y) = kUnknown;
                    s.alphaAt(x, y) = 100;
                }
            ASSERT_EQ(s.solve(direct), 0);
            for (int y = 3; y < 8; ++y)
                for (int x = 4; x < 10; ++x) {
                    EXPECT_LE(std::abs(int(s.alphaAt(x, y)) - int(around)), around ? 1 : 0)
                        << x << "," << y << (direct ? " direct" : " cg");
                }
        }
    }
}

namespace {

// Two colours F and B blended by an alpha that ramps across the columns:
// the colour-line model holds exactly, so the closed form recovers alpha.
struct TwoColourEdge {
    Scene scene;
    std::vector<uint8_t> truth;  // stride width

    TwoColourEdge(int w, int h, int rampBegin, int rampEnd) : scene(w, h), truth(size_t(w) * h) {
        const int f[3] = {30, 200, 90}, b[3] = {210, 40, 160};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double a = x <= rampBegin ? 0.0 : (x >= rampEnd ? 1.0 : double(x - rampBegin) / (rampEnd - rampBegin));
                // A gentle change along the rows keeps the edge from being
                // a pure column function.
                a = std::clamp(a + 0.02 * std::sin(0.7 * y) * (a > 0.0 && a < 1.0), 0.0, 1.0);
                for (int k = 0; k < 3; ++k) scene.plane(k, x, y) = uint8_t(std::lround(a * f[k] + (1.0 - a) * b[k]));
                const uint8_t t = uint8_t(std::lround(255.0 * a));
                truth[size_t(y) * w + x] = t;
                const bool unknown = x > rampBegin - 2 && x < rampEnd + 2;
                scene.knownAt(x, y) = unknown ? kUnknown : kKnown;
                scene.alphaAt(x, y) = unknown ? 128 : t;
            }
    }
};

}  // namespace

TEST_F(KCFMattTest, TwoColourEdgeWithinTwoLevels) {
    // Both direct backends and the conjugate gradient.
    struct Case {
        bool direct;
        kvsparse::DirectBackend backend;
        const char* name;
    } cases[] = {{true, kvsparse::DirectBackend::Cholmod, "cholmod"},
                 {true, kvsparse::DirectBackend::EigenLdlt, "eigen"},
                 {false, kvsparse::DirectBackend::Auto, "cg"}};
    for (const auto& c : cases) {
        kvsparse::setDirectBackend(c.backend);
        TwoColourEdge e(30, 16, 9, 21);
        ASSERT_EQ(e.scene.solve(c.direct), 0);
        int worst = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 30; ++x)
                worst = std::max(worst, std::abs(int(e.scene.alphaAt(x, y)) - int(e.truth[size_t(y) * 30 + x])));
        EXPECT_LE(worst, 2) << c.name;
    }
}

// The composite's colours, its marks as the known map and the marks' alpha
// (unknown pixels start at 128).
Scene sceneOf(const kvsynth::Composite& c) {
    Scene s(c.width, c.height);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const size_t i = size_t(y) * c.width + x;
            for (int k = 0; k < 3; ++k) s.plane(k, x, y) = c.bgra[i * 4 + size_t(k)];
            const uint8_t t = c.trimap[i];
            s.knownAt(x, y) = t == kvsynth::kCompute ? kUnknown : kKnown;
            s.alphaAt(x, y) = t == kvsynth::kKeep ? 255 : (t == kvsynth::kCut ? 0 : 128);
        }
    return s;
}

TEST_F(KCFMattTest, DirectAndConjugateGradientAgree) {
    const auto c = kvsynth::makeComposite(kvsynth::Scene::SoftEdge, 48, 40, 3, 7);
    auto run = [&](bool direct) {
        Scene s = sceneOf(c);
        EXPECT_EQ(s.solve(direct), 0);
        return s;
    };
    Scene d = run(true), g = run(false);
    int worst = 0;
    double sum = 0.0;
    int count = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const int diff = std::abs(int(d.alphaAt(x, y)) - int(g.alphaAt(x, y)));
            worst = std::max(worst, diff);
            sum += diff;
            count += d.knownAt(x, y) == kUnknown;
        }
    ASSERT_GT(count, 0);
    EXPECT_LE(sum / count, 1.0);
    EXPECT_LE(worst, 8);
    // And the direct result is a reasonable matte of the scene.
    std::vector<uint8_t> packed(size_t(c.width) * c.height);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) packed[size_t(y) * c.width + x] = d.alphaAt(x, y);
    EXPECT_LT(kvsynth::scoreAlpha(c, packed.data(), c.width).meanAbs, 12.0);
}

namespace {

// The solve of a synthetic composite with its own trimap; returns the mean
// absolute alpha error over the unknown pixels, in levels.
double compositeError(kvsynth::Scene scene, int width, int height) {
    const auto c = kvsynth::makeComposite(scene, width, height, 3, 5);
    Scene s = sceneOf(c);
    EXPECT_EQ(s.solve(), 0);
    std::vector<uint8_t> packed(size_t(c.width) * c.height);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) packed[size_t(y) * c.width + x] = s.alphaAt(x, y);
    return kvsynth::scoreAlpha(c, packed.data(), c.width).meanAbs;
}

}  // namespace

TEST_F(KCFMattTest, SyntheticCompositesWithinTheirBounds) {
    // Mean error over the unknown band, in levels; the two-colour scene's
    // float-assembled system is numerically indefinite, which the CHOLMOD
    // backend meets with its shifted and LDL' refactorisations.
    struct Case {
        kvsynth::Scene scene;
        kvsparse::DirectBackend backend;
        double bound;
    } cases[] = {
        {kvsynth::Scene::SoftEdge, kvsparse::DirectBackend::Auto, 3.0},
        {kvsynth::Scene::Hair, kvsparse::DirectBackend::Auto, 3.0},
        {kvsynth::Scene::WideBand, kvsparse::DirectBackend::Auto, 4.0},
        {kvsynth::Scene::CloseColours, kvsparse::DirectBackend::Auto, 12.0},
        {kvsynth::Scene::TwoColour, kvsparse::DirectBackend::EigenLdlt, 14.0},
        {kvsynth::Scene::TwoColour, kvsparse::DirectBackend::Cholmod, 14.0},
    };
    for (const auto& c : cases) {
        kvsparse::setDirectBackend(c.backend);
        EXPECT_LE(compositeError(c.scene, 120, 100), c.bound) << kvsynth::sceneName(c.scene);
    }
}

TEST_F(KCFMattTest, KnownBandPixelsKeepTheirValues) {
    // Odd known values next to the unknown pixels would be pulled by the
    // Laplacian if they were written back.
    TwoColourEdge e(20, 12, 6, 13);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x)
            if (e.scene.knownAt(x, y) == kKnown) e.scene.alphaAt(x, y) = uint8_t(x < 10 ? 13 : 241);
    const auto before = e.scene.alpha;
    ASSERT_EQ(e.scene.solve(), 0);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x)
            if (e.scene.knownAt(x, y) == kKnown) {
                EXPECT_EQ(e.scene.alphaAt(x, y), before[size_t(y) * e.scene.step + x]);
            }
}

TEST_F(KCFMattTest, UnknownPixelsOnTheBorder) {
    // Corner and edge pixels: their windows hold only in-image pixels.
    const std::pair<int, int> spots[] = {{0, 0}, {6, 0}, {0, 4}, {6, 4}, {3, 0}};
    for (auto [ux, uy] : spots) {
        Scene s(7, 5, 60);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) s.alphaAt(x, y) = 255;
        s.knownAt(ux, uy) = kUnknown;
        s.alphaAt(ux, uy) = 0;
        ASSERT_EQ(s.solve(), 0);
        EXPECT_GE(s.alphaAt(ux, uy), 254) << ux << "," << uy;
    }
}

TEST_F(KCFMattTest, SystemWithoutKnownPixelsHasADefinedOutcome) {
    // Every pixel unknown: the Laplacian alone is singular. The outcome is
    // the perturbed system's (alpha 0), never a non-number.
    for (auto backend : {kvsparse::DirectBackend::Cholmod, kvsparse::DirectBackend::EigenLdlt}) {
        kvsparse::setDirectBackend(backend);
        Scene s(9, 8, 10);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 9; ++x) {
                s.knownAt(x, y) = kUnknown;
                s.alphaAt(x, y) = 99;
                s.colour(x, y, 10 + 20 * x, 200 - 15 * y, 7 * (x + y));
            }
        ASSERT_EQ(s.solve(), 0);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 9; ++x) EXPECT_EQ(s.alphaAt(x, y), 0);
    }
}

TEST_F(KCFMattTest, WeakKnownWeightsAreCountedExactly) {
    // Known-map values below 255 are weaker constraints. The band is counted
    // pixel by pixel: a rounded sum of the mask would count more variables
    // than the raster walk numbers, leaving rows of the system undefined.
    for (uint8_t weight : {uint8_t(1), uint8_t(60), uint8_t(200)}) {
        Scene s(12, 10, 140);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x) {
                s.knownAt(x, y) = weight;
                s.alphaAt(x, y) = 255;
            }
        for (int y = 3; y < 7; ++y)
            for (int x = 3; x < 9; ++x) {
                s.knownAt(x, y) = kUnknown;
                s.alphaAt(x, y) = 0;
            }
        ASSERT_EQ(s.solve(), 0);
        for (int y = 3; y < 7; ++y)
            for (int x = 3; x < 9; ++x) EXPECT_GE(s.alphaAt(x, y), 254) << int(weight);
    }
}

TEST_F(KCFMattTest, SolverFailuresBecomeTheirCodesAndLeaveAlpha) {
    struct Case {
        bool direct;
        int phase, error, code;
    } cases[] = {
        {true, 11, kvsparse::kDirectReorderingFailed, 121}, {true, 22, kvsparse::kDirectZeroPivot, 122},
        {true, 33, kvsparse::kDirectInternal, 123},         {true, 22, kvsparse::kDirectOutOfMemory, 125},
        {true, 11, kvsparse::kDirectOutOfMemory, 125},      {false, 0, 0, 123},
    };
    for (const auto& c : cases) {
        TwoColourEdge e(16, 8, 5, 10);
        const auto before = e.scene.alpha;
        if (c.direct) kvsparse::injectDirectSolverFaultForTesting(c.phase, c.error);
        else kvsparse::injectCgSetupFaultForTesting(true);
        try {
            e.scene.solve(c.direct);
            ADD_FAILURE() << "no throw for code " << c.code;
        } catch (int thrown) {
            EXPECT_EQ(thrown, c.code);
        }
        EXPECT_EQ(e.scene.alpha, before);
        kvsparse::injectDirectSolverFaultForTesting(0, 0);
        kvsparse::injectCgSetupFaultForTesting(false);
    }
}

TEST_F(KCFMattTest, ProgressStepsAndAFailingCallback) {
    RecordingProgress progress;
    progressStackReset(&RecordingProgress::callback, &progress);
    TwoColourEdge e(16, 8, 5, 10);
    ASSERT_EQ(e.scene.solve(), 0);
    // Three steps of the assembly and three of the direct solver.
    EXPECT_NEAR(progressStackFraction(), 6 * 0.005f, 1e-6f);

    RecordingProgress failing;
    failing.throwAtCall = 0;
    progressStackReset(&RecordingProgress::callback, &failing);
    TwoColourEdge f(16, 8, 5, 10);
    const auto before = f.scene.alpha;
    try {
        f.scene.solve();
        ADD_FAILURE() << "no throw";
    } catch (const char* text) {
        EXPECT_STREQ(text, "CProgMsg - proggress ");
    }
    EXPECT_EQ(f.scene.alpha, before);
}

TEST_F(KCFMattTest, SizeLimitsAcceptTheLimitAndRejectOneMore) {
    EXPECT_NO_THROW(KCFMatt::checkEntryCapacity(KCFMatt::kMaxEntries));
    EXPECT_THROW(KCFMatt::checkEntryCapacity(KCFMatt::kMaxEntries + 1), int);
    EXPECT_NO_THROW(KCFMatt::checkVariableCount(2000000));
    EXPECT_THROW(KCFMatt::checkVariableCount(2000001), int);
    try {
        KCFMatt::checkVariableCount(2000001);
    } catch (int code) {
        EXPECT_EQ(code, -1);
    }
    // 2000 x 4000 active windows reserve exactly the limit; one more row of
    // windows is over it.
    EXPECT_EQ(KCFMatt::entryCapacity(2002, 4002, 0.0), KCFMatt::kMaxEntries);
    EXPECT_EQ(KCFMatt::entryCapacity(2002, 4003, 255.0 * 1999), KCFMatt::kMaxEntries + 50);
    // A known pixel counts by the rounded sum of the mask.
    EXPECT_EQ(KCFMatt::entryCapacity(5, 5, 255.0 * 2), (9 - 2) * 50);
}

TEST_F(KCFMattTest, TooManyWindowsThrowBeforeAnyAllocationOfEntries) {
    // 2000 x 4001 interior pixels, every one a window centre.
    const int w = 2002, h = 4003;
    std::vector<uint8_t> known(size_t(w) * h, kUnknown), alpha(size_t(w) * h, 5);
    std::vector<uint8_t> plane(size_t(w) * h, 50);
    const uchar* p[3] = {plane.data(), plane.data(), plane.data()};
    KCFMatt m;
    try {
        m.solveUnknown(p, w, w, h, known.data(), w, alpha.data(), w);
        ADD_FAILURE() << "no throw";
    } catch (int code) {
        EXPECT_EQ(code, -1);
    }
    EXPECT_EQ(m.tripletValues, nullptr);
    EXPECT_TRUE(std::all_of(alpha.begin(), alpha.end(), [](uint8_t v) { return v == 5; }));
}

namespace {

struct WindowPass {
    std::vector<int32_t> rows, cols;
    std::vector<float> values, degree;
};

// The window pass over a soft-edge composite whose band holds enough
// windows to be shared between workers.
WindowPass windowPassWith(int workers) {
    const kvsynth::Composite c = kvsynth::makeComposite(kvsynth::Scene::SoftEdge, 160, 120, 6, 3);
    std::vector<uint8_t> planes[3];
    for (int k = 0; k < 3; ++k) {
        planes[k].resize(size_t(c.width) * c.height);
        for (size_t i = 0; i < planes[k].size(); ++i) planes[k][i] = c.bgra[4 * i + size_t(k)];
    }
    std::vector<uint8_t> maskBytes(c.trimap.size());
    for (size_t i = 0; i < maskBytes.size(); ++i) maskBytes[i] = c.trimap[i] == kvsynth::kCompute ? kUnknown : kKnown;
    const int before = omp_get_max_threads();
    omp_set_num_threads(workers);
    KCFMatt m;
    GIMG<uchar> mask(c.width, c.height, maskBytes.data(), c.width);
    m.maskNeighbourhood3x3(mask);
    const uchar* p[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
    int entries = 0;
    const int built = m.buildLaplacian(mask, p, c.width, &entries);
    omp_set_num_threads(before);
    EXPECT_EQ(built, 0);
    WindowPass out;
    out.rows.assign(m.tripletRows, m.tripletRows + entries);
    out.cols.assign(m.tripletCols, m.tripletCols + entries);
    out.values.assign(m.tripletValues, m.tripletValues + entries);
    out.degree.assign(m.degree, m.degree + size_t(c.width) * c.height);
    return out;
}

}  // namespace

TEST_F(KCFMattTest, WindowPassIsTheSameForAnyWorkerCountAndDegreesAreRowSums) {
    const WindowPass one = windowPassWith(1);
    ASSERT_GT(one.values.size(), size_t(45 * 4000));
    for (int workers : {2, 5}) {
        const WindowPass many = windowPassWith(workers);
        EXPECT_EQ(many.rows, one.rows) << workers;
        EXPECT_EQ(many.cols, one.cols) << workers;
        EXPECT_EQ(many.values, one.values) << workers;
        EXPECT_EQ(many.degree, one.degree) << workers;
    }
    // A pixel's degree is its full row of affinities: the stored upper
    // entries of its row plus, mirrored, those of its column below the
    // diagonal.
    std::vector<double> rowSum(one.degree.size(), 0.0);
    for (size_t e = 0; e < one.values.size(); ++e) {
        rowSum[size_t(one.rows[e])] += one.values[e];
        if (one.cols[e] != one.rows[e]) rowSum[size_t(one.cols[e])] += one.values[e];
    }
    for (size_t p = 0; p < rowSum.size(); ++p) ASSERT_NEAR(one.degree[p], rowSum[p], 1e-3) << p;
}

namespace {

// The solved band of a soft-edge composite. With `sorted` the solve forgets
// the window index and sorts and merges the entries as it does for any
// other builder's; otherwise it reads them window by window.
std::vector<float> bandSolution(int workers, bool sorted) {
    const kvsynth::Composite c = kvsynth::makeComposite(kvsynth::Scene::SoftEdge, 160, 120, 6, 3);
    std::vector<uint8_t> planes[3];
    for (int k = 0; k < 3; ++k) {
        planes[k].resize(size_t(c.width) * c.height);
        for (size_t i = 0; i < planes[k].size(); ++i) planes[k][i] = c.bgra[4 * i + size_t(k)];
    }
    std::vector<uint8_t> knownBytes(c.trimap.size()), alphaBytes(c.trimap.size());
    for (size_t i = 0; i < knownBytes.size(); ++i) {
        knownBytes[i] = c.trimap[i] == kvsynth::kCompute ? kUnknown : kKnown;
        alphaBytes[i] = c.trimap[i] == kvsynth::kKeep ? 255 : 0;
    }
    std::vector<uint8_t> maskBytes(knownBytes);
    const int before = omp_get_max_threads();
    omp_set_num_threads(workers);
    KCFMatt m;
    GIMG<uchar> known(c.width, c.height, knownBytes.data(), c.width);
    GIMG<uchar> alpha(c.width, c.height, alphaBytes.data(), c.width);
    GIMG<uchar> mask(c.width, c.height, maskBytes.data(), c.width);
    m.maskNeighbourhood3x3(mask);
    const uchar* p[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
    int entries = 0;
    EXPECT_EQ(m.buildLaplacian(mask, p, c.width, &entries), 0);
    if (sorted) m.forgetWindowIndex();
    m.solve(c.width, c.height, entries, known, mask, alpha);
    omp_set_num_threads(before);
    const size_t n = size_t(std::count(maskBytes.begin(), maskBytes.end(), uint8_t(0)));
    return std::vector<float>(m.result, m.result + n);
}

}  // namespace

TEST_F(KCFMattTest, EntriesReadByWindowSolveAsSortedEntriesDo) {
    const std::vector<float> sorted = bandSolution(1, true);
    ASSERT_GT(sorted.size(), size_t(4000));
    for (int workers : {1, 3}) EXPECT_EQ(bandSolution(workers, false), sorted) << workers;
}
