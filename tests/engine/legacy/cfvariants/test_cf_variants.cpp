/*
 * Tests KCFMatt, which recovers alpha from colour, one part at a time and then as a whole. Window
 * gathering feeds the Laplacian builders, which store an upper triangle of entries and a degree
 * for each pixel. Levels decide which alpha bytes count as known, the solution is written back to
 * the remaining ones, and sharpening may follow. The last tests run this full path on a synthetic
 * soft edge and compare it with solveUnknown and with the true alpha. Masks use 0 for pixels to
 * work on and 255 for those to leave out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "cfmatting/kcfmatt.h"
#include "legacy/cfvariants/levels_stretch.h"
#include "platform/primitives/morph_gauss_8u.h"
#include "synth/synthetic_composite.h"

namespace {

// A byte plane whose rows are padded by 3, so code that mistakes the width for the step reads the
// wrong pixels. bytes must stay declared after step, because its size is computed from it.
struct Plane8 {
    int w, h, step;
    std::vector<uchar> bytes;
    Plane8(int width, int height, uchar fill)
        : w(width), h(height), step(width + 3), bytes(size_t(step) * height, fill) {}
    uchar& at(int x, int y) { return bytes[size_t(y) * step + x]; }
    // The view writes straight into bytes, so the plane must outlive it.
    GIMG<uchar> img() { return GIMG<uchar>(w, h, bytes.data(), step); }
};

TEST(WindowRoutines, IndicesAndGathers) {
    // Centre column 4, row 7 and row length 10 give the nine indices row by row, from 6 * 10 + 3
    // to 8 * 10 + 5.
    int32_t idx[9];
    KCFMatt::windowIndices(4, 7, 10, idx);
    const int32_t expected[9] = {6 * 10 + 3, 6 * 10 + 4, 6 * 10 + 5, 7 * 10 + 3, 7 * 10 + 4,
                                 7 * 10 + 5, 8 * 10 + 3, 8 * 10 + 4, 8 * 10 + 5};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(idx[k], expected[k]);

    // The 99s are padding. The second argument of the gather routines is the gap to skip after
    // three pixels, here 1, and not the full row step.
    const int32_t ints[4 * 3] = {1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99};
    int32_t gathered[9];
    KCFMatt::gatherWindow_32s(ints, 1, gathered);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(gathered[k], k + 1);

    // Rows of four 3-byte pixels; row r adds r to every byte.
    const uchar row[12] = {10, 20, 30, 11, 21, 31, 12, 22, 32, 0, 0, 0};
    uchar image[3 * 12];
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 12; ++i) image[r * 12 + i] = uchar(row[i] + r);
    double colours[27];
    // Rows have 12 bytes and the window uses 9, so the gap is 3. The result is stored channel
    // after channel, nine pixels each, and scaled by 1 / 255.
    KCFMatt::gatherWindow_8u_C3(image, 12 - 9, colours);
    EXPECT_DOUBLE_EQ(colours[0 * 9 + 0], 10 / 255.0);
    EXPECT_DOUBLE_EQ(colours[1 * 9 + 1], 21 / 255.0);
    EXPECT_DOUBLE_EQ(colours[2 * 9 + 5], 33 / 255.0);  // row 1, column 2, channel 2
    double bytes[9];
    // The same bytes read as a one-channel picture: 3 are used per row and 9 skipped, so entry 3
    // is the first byte of row 1.
    KCFMatt::gatherWindow_8u(image, 12 - 3, bytes);
    EXPECT_DOUBLE_EQ(bytes[3], 11 / 255.0);
}

// A 3x3 mask with only its centre a window centre, over a textured picture.
TEST(LaplacianVariants, OneWindowGives45EntriesWithRowSumsNearOne) {
    Plane8 mask(3, 3, 255);
    mask.at(1, 1) = 0;
    std::vector<uchar> rgb(3 * 3 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uchar((i * 53 + 17) % 251);
    KCFMatt m;
    GIMG<uchar> window = mask.img();
    int count = 0;
    ASSERT_EQ(m.buildLaplacian_8u_C3(window, rgb.data(), 9, &count), 0);
    // A window of 9 pixels has 9 * 10 / 2 = 45 pairs when each pair is stored once and the
    // diagonal is included.
    EXPECT_EQ(count, 45);
    for (int e = 0; e < count; ++e) {
        EXPECT_GE(m.tripletCols[e], m.tripletRows[e]);
        EXPECT_LT(m.tripletCols[e], 9);
    }
    // With a single window, degree is the sum of a pixel's affinities in it, which is 1 up to
    // rounding.
    for (int p = 0; p < 9; ++p) EXPECT_NEAR(m.degree[p], 1.0f, 1e-4);
}

TEST(LaplacianVariants, FlatWindowIsOneNinthEverywhere) {
    Plane8 mask(3, 3, 255);
    mask.at(1, 1) = 0;
    std::vector<float> flat(3 * 3, 0.4f);
    GIMG<float> a(3, 3, flat.data(), 12), b(3, 3, flat.data(), 12), c(3, 3, flat.data(), 12);
    IMG<float, 1>* p[3] = {&a, &b, &c};
    KCFMatt m;
    GIMG<uchar> window = mask.img();
    int count = 0;
    ASSERT_EQ(m.buildLaplacian_32f(window, p, &count), 0);
    ASSERT_EQ(count, 45);
    // Without colour variation the covariance term vanishes and the constant share of 1 / 9 is
    // left for each pair.
    for (int e = 0; e < count; ++e) EXPECT_NEAR(m.tripletValues[e], 1.0f / 9.0f, 1e-6);
}

TEST(LaplacianVariants, AllKnownInteriorGivesFourWithNothingAllocated) {
    Plane8 mask(6, 5, 255);
    std::vector<uchar> rgb(6 * 5 * 3, 9);
    KCFMatt m;
    GIMG<uchar> window = mask.img();
    // A preset count that is not zero shows whether the early return resets it.
    int count = 123;
    EXPECT_EQ(m.buildLaplacian_8u_C3(window, rgb.data(), 18, &count), 4);
    EXPECT_LE(count, 0);
    EXPECT_EQ(m.tripletValues, nullptr);
    EXPECT_EQ(m.degree, nullptr);
}

TEST(LaplacianVariants, ASecondPassFreesTheFirstOnesArrays) {
    Plane8 mask(4, 4, 0);
    std::vector<uchar> rgb(4 * 4 * 3, 50);
    KCFMatt m;
    GIMG<uchar> window = mask.img();
    int count = 0;
    ASSERT_EQ(m.buildLaplacian_8u_C3(window, rgb.data(), 12, &count), 0);
    // The sanitizer pass's leak checker would see the first pass's arrays.
    ASSERT_EQ(m.buildLaplacian_8u_C3(window, rgb.data(), 12, &count), 0);
    // A 4 x 4 mask of zeros allows only its inner 2 x 2 pixels as centres, since a 3 x 3 window
    // must fit: 4 windows of 45 entries.
    EXPECT_EQ(count, 4 * 45);
    // Releasing twice must be harmless, which needs the pointers to be cleared by the first call.
    m.releaseBuffers();
    m.releaseBuffers();
    EXPECT_EQ(m.tripletValues, nullptr);
}

TEST(KnownLevels, StretchAndThresholds) {
    struct Case {
        bool stretch;
        int lo, hi;
        // The alpha byte goes from in to out; known is 255 for a pixel that needs no solving, and
        // fg is 255 only for known foreground. Without stretching, a byte at or beyond a limit is
        // known. With it, only results of 0 and 255 are. The expected bytes fit a gain held in
        // 64ths and capped at 255 / 64: for 20..220 it is 81 / 64, so 220 gives 200 * 81 / 64 =
        // 253.1 and stays unknown.
        uchar in, out, known, fg;
    } cases[] = {
        {true, 0, 255, 0, 0, 255, 0},         {true, 0, 255, 255, 255, 255, 255}, {true, 0, 255, 128, 128, 0, 0},
        {false, 10, 240, 10, 10, 255, 0},     {false, 10, 240, 11, 11, 0, 0},     {false, 10, 240, 240, 240, 255, 255},
        {true, 20, 220, 20, 0, 255, 0},       {true, 20, 220, 220, 253, 0, 0},    {true, 20, 220, 221, 254, 0, 0},
        {true, 20, 220, 222, 255, 255, 255},  {true, 100, 110, 110, 40, 0, 0},    {true, 100, 110, 163, 251, 0, 0},
        {true, 100, 110, 164, 255, 255, 255},
    };
    for (const Case& c : cases) {
        KCFMatt m;
        m.lo = uchar(c.lo);
        m.hi = uchar(c.hi);
        // The 7s are neither 0 nor 255, so an output that is not written fails the check.
        uchar a = c.in, k = 7, f = 7;
        GIMG<uchar> alpha(1, 1, &a, 1), known(1, 1, &k, 1), fg(1, 1, &f, 1);
        m.knownMaskFromLevels(c.stretch, alpha, known, fg);
        EXPECT_EQ(a, c.out) << c.lo << ".." << c.hi << " " << int(c.in);
        EXPECT_EQ(k, c.known) << c.lo << ".." << c.hi << " " << int(c.in);
        EXPECT_EQ(f, c.fg) << c.lo << ".." << c.hi << " " << int(c.in);
    }
}

TEST(WriteBack, TruncatesAndSkipsKnownVariables) {
    Plane8 known(3, 1, 0), variables(3, 1, 0), out(3, 1, 9);
    known.at(1, 0) = 255;
    variables.at(2, 0) = 255;
    // Two values serve three pixels: every pixel that is a variable consumes one, known or not, so
    // skipping the known one must still advance the position.
    const float solution[2] = {127.9f, 200.0f};
    GIMG<uchar> k = known.img(), v = variables.img(), o = out.img();
    KCFMatt::writeBackAlpha(solution, 3, 1, k, v, o);
    EXPECT_EQ(out.at(0, 0), 127);
    EXPECT_EQ(out.at(1, 0), 9);  // known: consumed 200, kept its byte
    EXPECT_EQ(out.at(2, 0), 9);  // not a variable
}

// The factor is the gain times 64, truncated and held in 0..255: 0.25 gives 16, 3 gives 192, and
// 10 would give 640 and is capped.
TEST(Sharpen, GainFactors) {
    struct Case {
        float s;
        int v;
    } cases[] = {{0.25f, 16}, {3.0f, 192}, {3.984375f, 255}, {10.0f, 255}, {0.0f, 0}, {-1.0f, 0}};
    for (const Case& c : cases) EXPECT_EQ(sharpenGainFactor(c.s), c.v) << c.s;
}

TEST(Sharpen, HardEdgeAndFrameKeepTheirBytesABumpGrows) {
    Plane8 a(20, 12, 0);
    // Next to the step the 3 x 3 range is 255, which leaves the gain at 1 and restores the
    // original byte. Two columns away the blur already differs from the byte, but the raised gain
    // overshoots and is clipped back to 0 or 255.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) a.at(x, y) = x < 10 ? 0 : 255;
    const std::vector<uchar> edge = a.bytes;
    KCFMatt m;
    m.level = 3.0f;
    GIMG<uchar> img = a.img();
    m.sharpenAlpha(img);
    EXPECT_EQ(a.bytes, edge);

    Plane8 ramp(20, 12, 0);
    // A gentle ramp with one pixel raised by 6: there the byte exceeds its blur, so sharpening
    // must lift it further.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) ramp.at(x, y) = uchar(100 + 2 * (x - 10) + (y == 6 && x == 10 ? 6 : 0));
    const std::vector<uchar> before = ramp.bytes;
    GIMG<uchar> r = ramp.img();
    m.sharpenAlpha(r);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x)
            if (x < 2 || y < 2 || x >= 18 || y >= 10) {
                // The 5 x 5 blur needs 2 pixels on every side, so a frame of that width keeps its
                // bytes.
                EXPECT_EQ(ramp.at(x, y), before[size_t(y) * ramp.step + x]);
            }
    EXPECT_GT(ramp.at(10, 6), before[size_t(6) * ramp.step + 10]);
}

// The gain arithmetic of the sharpening, pixel by pixel against a smooth
// alpha whose local range varies: with e = 255 - (3x3 max - 3x3 min),
// v = trunc(64 s) = 97 and G the 5x5 Gaussian of A (frame of 2 from A),
// k = min(255, round(e v / 256) + 64) and
// A' = clamp(clamp(G + round((A - G)+ k / 64)) - round((G - A)+ k / 64)).
// A half-way product may round either way (the rounding of ties is open).
TEST(Sharpen, GainArithmeticPixelByPixel) {
    const int w = 24, h = 20;
    Plane8 a(w, h, 0);
    // Values run from about 58 to 198, far enough from 0 and 255 that clipping does not hide the
    // arithmetic.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) a.at(x, y) = uchar(std::lround(128 + 70 * std::sin(x / 2.3) * std::cos(y / 3.1)));
    Plane8 g = a;
    // Only the inner part is filtered, with pointers moved in by 2. g started as a copy of a, so
    // its frame keeps the original bytes.
    ASSERT_EQ(kvp::filterGauss5x5_8u(&a.at(2, 2), a.step, &g.at(2, 2), g.step, {w - 4, h - 4}), kvp::kOk);
    Plane8 before = a;
    KCFMatt m;
    // 97 / 64 is exact in a float, so multiplying by 64 and truncating gives 97 again.
    m.level = 97.0f / 64.0f;
    GIMG<uchar> img = a.img();
    m.sharpenAlpha(img);

    // round(num / den) for den a power of two, both ways at a tie.
    auto rounded = [](int num, int den, bool upAtTie) {
        // num must not be negative. For 96 / 64, q is 1 and r is 32, a tie that gives 1 or 2
        // depending on the flag.
        const int q = num / den, r = num % den;
        return 2 * r > den || (2 * r == den && upAtTie) ? q + 1 : q;
    };
    auto expected = [&](int x, int y, bool upAtTie) {
        Plane8& A = before;
        int lo = 255, hi = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                lo = std::min(lo, int(A.at(x + dx, y + dy)));
                hi = std::max(hi, int(A.at(x + dx, y + dy)));
            }
        // For a range of 110 to 120, e is 245 and k is round(245 * 97 / 256) + 64 = 93 + 64 = 157.
        // With A = 120 and G = 117, up is round(3 * 157 / 64) = 7 and the result is 124.
        const int e = 255 - (hi - lo);
        const int k = std::min(255, rounded(e * 97, 256, upAtTie) + 64);
        const int av = A.at(x, y), gv = g.at(x, y);
        const int up = std::min(255, rounded(std::max(av - gv, 0) * k, 64, upAtTie));
        const int down = std::min(255, rounded(std::max(gv - av, 0) * k, 64, upAtTie));
        // At most one of up and down is nonzero. The sum is capped at 255 before the subtraction,
        // as in the formula above.
        return std::max(0, std::min(255, gv + up) - down);
    };
    int sharpened = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int got = a.at(x, y), was = before.at(x, y);
            if (x < 2 || y < 2 || x >= w - 2 || y >= h - 2) {
                ASSERT_EQ(got, was) << "frame " << x << "," << y;
                continue;
            }
            const int down = expected(x, y, false), up = expected(x, y, true);
            ASSERT_TRUE(got == down || got == up) << x << "," << y << ": " << got << " for " << down << "/" << up;
            // Counts pixels that differ from the plain blur, so a pass that only smoothed could
            // not succeed.
            sharpened += got != g.at(x, y);
        }
    EXPECT_GT(sharpened, 0);
}

// A soft edge with known truth: the levels solve recovers it.
struct SoftEdge {
    static constexpr int kSide = 64;
    kvsynth::Composite comp;
    std::array<std::vector<uchar>, 3> planes;
    std::vector<uchar> alpha;
    SoftEdge() : comp(kvsynth::makeComposite(kvsynth::Scene::SoftEdge, kSide, kSide, 3, 7)) {
        const int n = kSide * kSide;
        for (int c = 0; c < 3; ++c) {
            planes[c].resize(n);
            // Splits the four-byte pixels into three planes in their stored order and drops the
            // fourth byte.
            for (int i = 0; i < n; ++i) planes[c][i] = comp.bgra[size_t(i) * 4 + c];
        }
        // The solver's input: marked pixels become 255 or 0 and all others 128, which the solve
        // has to replace.
        alpha.resize(n);
        for (int i = 0; i < n; ++i)
            alpha[i] = comp.trimap[i] == kvsynth::kKeep ? 255 : comp.trimap[i] == kvsynth::kCut ? 0 : 128;
    }
    static int worstBetween(const std::vector<uchar>& a, const std::vector<uchar>& b) {
        int w = 0;
        for (size_t i = 0; i < a.size(); ++i) w = std::max(w, std::abs(int(a[i]) - int(b[i])));
        return w;
    }
    // Meaningful only after a solve has overwritten alpha; before that, undecided pixels still
    // hold 128.
    int worst() const { return worstBetween(alpha, comp.alpha); }
    // The live solve of the same scene, its known pixels given by the marks.
    std::vector<uchar> reference() const {
        // Known pixels are read from alpha itself, so this must run before a solve changes alpha
        // in place. Afterwards a solved pixel that reached 0 or 255 would count as known.
        std::vector<uchar> known(alpha.size()), ref = alpha;
        for (size_t i = 0; i < alpha.size(); ++i) known[i] = (alpha[i] == 0 || alpha[i] == 255) ? 255 : 0;
        KCFMatt live;
        const uchar* p[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
        live.solveUnknown(p, kSide, kSide, kSide, known.data(), kSide, ref.data(), kSide);
        return ref;
    }
};

// Bounds against the live solve and against the truth.
constexpr int kLevelsFromReference = 8;
constexpr int kLevelsFromTruth = 12;

TEST(SolveFromLevels, SoftEdgeWithinEightLevels) {
    SoftEdge s;
    KCFMatt m;
    const uchar* p[3] = {s.planes[0].data(), s.planes[1].data(), s.planes[2].data()};
    // The view covers s.alpha, so the solve overwrites the input and the checks below read the
    // result from there.
    GIMG<uchar> a(64, 64, s.alpha.data(), 64);
    const std::vector<uchar> reference = s.reference();
    ASSERT_EQ(m.solveFromLevels(p, 64, 64, 64, a), 0);
    EXPECT_LE(SoftEdge::worstBetween(s.alpha, reference), kLevelsFromReference);
    EXPECT_LE(s.worst(), kLevelsFromTruth);
    // The solution buffer is not kept after the call.
    EXPECT_EQ(m.result, nullptr);
}

TEST(SolveFromLevels, FloatPlanesSolveTheSameEdge) {
    SoftEdge s;
    std::array<std::vector<float>, 3> f;
    for (int c = 0; c < 3; ++c) {
        f[c].resize(64 * 64);
        // Float planes are expected in 0..1, so the bytes are divided by 255.
        for (int i = 0; i < 64 * 64; ++i) f[c][i] = s.planes[c][i] / 255.0f;
    }
    // The step is in bytes: 64 floats of 4 bytes make 256.
    GIMG<float> p0(64, 64, f[0].data(), 256), p1(64, 64, f[1].data(), 256), p2(64, 64, f[2].data(), 256);
    IMG<float, 1>* p[3] = {&p0, &p1, &p2};
    KCFMatt m;
    GIMG<uchar> a(64, 64, s.alpha.data(), 64);
    const std::vector<uchar> reference = s.reference();
    ASSERT_EQ(m.solveFromLevels_32f(p, a), 0);
    EXPECT_LE(SoftEdge::worstBetween(s.alpha, reference), kLevelsFromReference);
    EXPECT_LE(s.worst(), kLevelsFromTruth);
}

TEST(SolveFromLevels, SizeLimits) {
    KCFMatt m;
    std::vector<uchar> tiny(9, 128);
    const uchar* p[3] = {tiny.data(), tiny.data(), tiny.data()};
    GIMG<uchar> a(3, 3, tiny.data(), 3);
    // The byte form refuses a 3 x 3 picture with 2 and must leave alpha as it was.
    EXPECT_EQ(m.solveFromLevels(p, 3, 3, 3, a), 2);
    EXPECT_EQ(tiny, std::vector<uchar>(9, 128));
    std::vector<float> f(9, 0.5f);
    GIMG<float> fp(3, 3, f.data(), 12);
    IMG<float, 1>* planes[3] = {&fp, &fp, &fp};
    EXPECT_EQ(m.solveFromLevels_32f(planes, a), 0);  // the float form goes on
}

TEST(SolveLevels, ReturnsTheInnerResultAndSharpensOnlyASolve) {
    // One object serves all three calls, so the early returns must leave it usable for the real
    // solve at the end.
    KCFMatt m;
    m.level = 3.0f;
    std::vector<uchar> tiny(9, 128);
    const uchar* p3[3] = {tiny.data(), tiny.data(), tiny.data()};
    EXPECT_EQ(m.solveLevels(p3, 3, 3, 3, tiny.data(), 3), 2);

    // All 0 and 255: nothing to solve, alpha copied back unsharpened.
    std::vector<uchar> colour(16 * 16, 90), alpha(16 * 16);
    // Each row has 8 bytes of 0 and 8 of 255. Every pixel is known, so no window is built and the
    // result is 4, as in the Laplacian test.
    for (int i = 0; i < 256; ++i) alpha[i] = (i % 16) < 8 ? 0 : 255;
    const std::vector<uchar> before = alpha;
    const uchar* p[3] = {colour.data(), colour.data(), colour.data()};
    EXPECT_EQ(m.solveLevels(p, 16, 16, 16, alpha.data(), 16), 4);
    EXPECT_EQ(alpha, before);

    SoftEdge s;
    const uchar* sp[3] = {s.planes[0].data(), s.planes[1].data(), s.planes[2].data()};
    EXPECT_EQ(m.solveLevels(sp, 64, 64, 64, s.alpha.data(), 64), 0);
}

}  // namespace
