/*
 * Checks the guided bilateral filter CBLFRGB and the weight functions behind it. The filter
 * overwrites its planes, so the tests keep a copy of the input and work out the expected bytes
 * from that copy. A slow reference in double precision covers random pictures, while small
 * hand-made pictures pin single weights and thresholds. The reference takes its range table and
 * spatial factors from kvbilateral itself, so the table tests check those against literal numbers.
 * The remaining tests cover refused arguments and equal bytes across repeated runs and worker
 * counts.
 */
#include <gtest/gtest.h>
#include <ostream>
#include <string>

#include <omp.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/bilateral_rgb.h"
#include "platform/primitives/rounding.h"

namespace {

// A set of byte planes of one size, in the form the filter takes: one pointer per plane and a
// shared step. The entries of ptrs point into data, so they hold only while those buffers stay
// where they are.
struct Planes {
    int width, height, step;
    std::vector<std::vector<uchar>> data;
    std::vector<uchar*> ptrs;

    // The step is larger than the width by pad, so code that takes one for the other reads or
    // writes the wrong bytes and the comparisons show it.
    Planes(int w, int h, int n, int pad = 3) : width(w), height(h), step(w + pad), data(size_t(n)) {
        for (auto& d : data) d.assign(size_t(step) * size_t(h), 0);
        pointAtOwnData();
    }
    // A copy points at its own bytes.
    Planes(const Planes& o) : width(o.width), height(o.height), step(o.step), data(o.data) { pointAtOwnData(); }
    // The default assignment would copy ptrs as well and leave this object pointing at the other
    // one's bytes.
    Planes& operator=(const Planes&) = delete;
    void pointAtOwnData() {
        ptrs.clear();
        for (auto& d : data) ptrs.push_back(d.data());
    }
    // Coordinates are not checked; x may run up to step - 1, which is how the padding is read.
    uchar& at(int c, int x, int y) { return data[size_t(c)][size_t(y) * size_t(step) + size_t(x)]; }
    uchar at(int c, int x, int y) const { return data[size_t(c)][size_t(y) * size_t(step) + size_t(x)]; }
    // Both bounds are included, and the padding is filled too. The distribution draws int because
    // the standard does not allow character types there.
    void randomise(std::mt19937& rng, int lo, int hi) {
        std::uniform_int_distribution<int> d(lo, hi);
        for (auto& p : data)
            for (auto& v : p) v = uchar(d(rng));
    }
};

// The filter's result straight from its definition, in double precision.
// Returns the unrounded value; the frame is reported as its own value.
double referenceValue(const Planes& img, int c, const Planes& guide, int guideCount, int x, int y, int r,
                      const uchar* table, float spatialSigma, float regulariser) {
    // The centre pixel's own weight. With 1e-6 it is 0.000255, tiny beside neighbour weights that
    // can reach 122, but it keeps the divisor above 0 when every neighbour weighs 0, and the pixel
    // then keeps its value.
    const double eps = double(255.0f * regulariser);
    double num = eps * img.at(c, x, y);
    double den = eps;
    // The caller must stay at least r pixels away from each border, since the window is read
    // without a check.
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            // The centre is already counted through eps.
            if (!dx && !dy) continue;
            int dist = 0;
            for (int g = 0; g < guideCount; ++g) dist += std::abs(guide.at(g, x + dx, y + dy) - guide.at(g, x, y));
            // Three guide planes can add up to 765, but the table has 256 entries.
            dist = std::min(dist, 255);
            const int q = kvbilateral::spatialFactor(dx, dy, spatialSigma);
            // The weight is rounded to a whole number before it is used, and the reference must do
            // the same to match. For equal colours and a side neighbour, 255 * 61 / 128 = 121.5
            // gives 122; for a diagonal one, 255 * 29 / 128 = 57.8 gives 58.
            const int w = int(kvp::saturateTo<uint8_t>(kvp::scaleRoundHalfEven(int64_t(table[dist]) * q, 7)));
            num += double(w) * img.at(c, x + dx, y + dy);
            den += w;
        }
    return num / den;
}

TEST(BilateralTables, RangeTableForSigma15) {
    uchar t[256];
    kvbilateral::buildRangeTable(15.0f, t);
    // The weight falls from 255 for equal colours to 1 at a difference of 20 and is 0 from 21 on.
    // The threshold test further down rests on the last few entries.
    const int expected[21] = {255, 251, 241, 226, 206, 182, 157, 132, 108, 86, 67, 50, 37, 26, 18, 12, 8, 5, 3, 2, 1};
    for (int k = 0; k <= 20; ++k) EXPECT_EQ(t[k], expected[k]) << "k=" << k;
    for (int k = 21; k < 256; ++k) EXPECT_EQ(t[k], 0) << "k=" << k;
}

TEST(BilateralTables, ZeroRangeSigmaWeighsOnlyIdenticalColours) {
    uchar t[256];
    // A sigma of 0 must still give a usable table, in which only an exact match has weight.
    kvbilateral::buildRangeTable(0.0f, t);
    EXPECT_EQ(t[0], 255);
    for (int k = 1; k < 256; ++k) ASSERT_EQ(t[k], 0) << "k=" << k;
}

TEST(BilateralTables, SpatialFactorsForRadiusOne) {
    // Only the distance counts, not the direction or sign. With 128 as full weight the numbers fit
    // a Gaussian: exp(-1 / (2 * 0.825 * 0.825)) is about 0.48, times 128 is 61.4, cut to 61.
    EXPECT_EQ(kvbilateral::spatialFactor(1, 0, 0.825f), 61);
    EXPECT_EQ(kvbilateral::spatialFactor(0, -1, 0.825f), 61);
    EXPECT_EQ(kvbilateral::spatialFactor(1, 1, 0.825f), 29);
    EXPECT_EQ(kvbilateral::spatialFactor(-1, 1, 0.825f), 29);
}

struct FilterCase {
    int width, height, count, guideCount, radius;
    float rangeSigma, spatialSigma, regulariser;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FilterCase. Without it, a failing case would be printed as raw bytes.
void PrintTo(const FilterCase& c, std::ostream* out) {
    *out << c.width << " x " << c.height << ", " << c.count << " planes, " << c.guideCount << " guides, radius "
         << c.radius << ", range " << c.rangeSigma << ", spatial " << c.spatialSigma;
}

class BilateralAgainstReference : public ::testing::TestWithParam<FilterCase> {};

TEST_P(BilateralAgainstReference, MatchesDefinitionAndKeepsFrame) {
    const FilterCase fc = GetParam();
    // A fixed seed per case makes a failure repeat with the same picture.
    std::mt19937 rng(1234u + unsigned(fc.width * 31 + fc.radius));
    Planes img(fc.width, fc.height, fc.count);
    // The padding of 5 differs from the image's 3, so the two steps cannot be swapped unnoticed.
    Planes guide(fc.width, fc.height, fc.guideCount, 5);
    img.randomise(rng, 0, 255);
    // Small guide differences so that many neighbours carry weight.
    guide.randomise(rng, 100, 100 + 12);
    const Planes before = img;

    ASSERT_EQ(CBLFRGB(fc.width, fc.height, img.ptrs.data(), img.step, fc.count, guide.ptrs.data(), guide.step,
                      fc.guideCount, fc.radius, fc.rangeSigma, fc.spatialSigma, fc.regulariser),
              1);
    const int r = fc.radius;
    uchar table[256];
    kvbilateral::buildRangeTable(fc.rangeSigma, table);
    for (int c = 0; c < fc.count; ++c)
        for (int y = 0; y < fc.height; ++y)
            for (int x = 0; x < fc.width; ++x) {
                // Pixels closer than r to a border have no full window, and the filter must leave
                // them as they were.
                const bool frame = x < r || y < r || x >= fc.width - r || y >= fc.height - r;
                if (frame) {
                    ASSERT_EQ(img.at(c, x, y), before.at(c, x, y)) << "frame " << x << "," << y;
                    continue;
                }
                // The reference reads the untouched copy, so the filter too must weigh original
                // neighbours and not ones it has already overwritten.
                const double ref =
                    referenceValue(before, c, guide, fc.guideCount, x, y, r, table, fc.spatialSigma, fc.regulariser);
                const double expected = std::nearbyint(ref);
                // Float sums may tip a value lying on a half either way.
                const bool nearHalf = std::abs(ref - std::floor(ref) - 0.5) < 1e-3;
                // Away from a half the byte must match exactly; close to one it may be off by one.
                if (nearHalf) ASSERT_NEAR(img.at(c, x, y), expected, 1.0) << x << "," << y;
                else ASSERT_EQ(img.at(c, x, y), expected) << x << "," << y << " ref " << ref;
            }
    // Padding bytes beyond the width are never written.
    for (int c = 0; c < fc.count; ++c)
        for (int y = 0; y < fc.height; ++y)
            for (int x = fc.width; x < img.step; ++x) ASSERT_EQ(img.at(c, x, y), before.at(c, x, y));
}

// 4 x 4 with radius 1 and 8 x 8 with radius 3 both leave an interior of 2 x 2. One pixel less in
// either direction is refused, as RefusalsChangeNothing shows.
INSTANTIATE_TEST_SUITE_P(
    Table, BilateralAgainstReference,
    ::testing::Values(FilterCase{4, 4, 1, 3, 1, 15.0f, 0.825f, 1e-6f}, FilterCase{17, 9, 1, 3, 1, 15.0f, 0.825f, 1e-6f},
                      FilterCase{33, 21, 2, 1, 1, 15.0f, 0.825f, 1e-6f}, FilterCase{20, 31, 3, 2, 2, 8.0f, 1.5f, 1e-3f},
                      FilterCase{25, 19, 4, 3, 3, 30.0f, 2.0f, 1e-6f}, FilterCase{8, 8, 1, 3, 3, 15.0f, 0.825f, 0.1f},
                      FilterCase{64, 48, 1, 3, 1, 4.0f, 0.825f, 1e-6f}),
    [](const ::testing::TestParamInfo<FilterCase>& info) {
        const FilterCase& c = info.param;
        // GoogleTest wants unique names made of letters, digits and underscores. The sigmas are
        // not part of the name, so two cases that differ only in them would clash.
        return std::to_string(c.width) + "x" + std::to_string(c.height) + "Planes" + std::to_string(c.count) +
               "Guides" + std::to_string(c.guideCount) + "Radius" + std::to_string(c.radius);
    });

TEST(Bilateral, RepeatedRunsGiveIdenticalBytes) {
    std::mt19937 rng(99);
    Planes input(70, 50, 4);
    Planes guide(70, 50, 3);
    input.randomise(rng, 0, 255);
    guide.randomise(rng, 60, 75);
    Planes first = input;
    ASSERT_EQ(
        CBLFRGB(70, 50, first.ptrs.data(), first.step, 4, guide.ptrs.data(), guide.step, 3, 3, 15.0f, 1.2f, 1e-6f), 1);
    for (int run = 0; run < 4; ++run) {
        // Each run needs a fresh copy, because filtering the last result again would give other
        // bytes.
        Planes again = input;
        CBLFRGB(70, 50, again.ptrs.data(), again.step, 4, guide.ptrs.data(), guide.step, 3, 3, 15.0f, 1.2f, 1e-6f);
        ASSERT_EQ(again.data, first.data) << "run " << run;
    }
}

TEST(Bilateral, UniformGuideGivesFixedWeights) {
    std::mt19937 rng(7);
    Planes img(12, 10, 1);
    Planes guide(12, 10, 3);
    img.randomise(rng, 0, 255);
    // With equal guides every difference is 0, so the weights are fixed at 122 for the four sides
    // and 58 for the four diagonals, together 488 + 232 = 720.
    for (auto& p : guide.data) std::fill(p.begin(), p.end(), uchar(90));
    const Planes before = img;
    ASSERT_EQ(CBLFRGB(12, 10, img.ptrs.data(), img.step, 1, guide.ptrs.data(), guide.step, 3, 1, 15.0f, 0.825f, 1e-6f),
              1);
    const double eps = double(255.0f * 1e-6f);
    for (int y = 1; y < 9; ++y)
        for (int x = 1; x < 11; ++x) {
            const int side =
                before.at(0, x - 1, y) + before.at(0, x + 1, y) + before.at(0, x, y - 1) + before.at(0, x, y + 1);
            const int diag = before.at(0, x - 1, y - 1) + before.at(0, x + 1, y - 1) + before.at(0, x - 1, y + 1) +
                             before.at(0, x + 1, y + 1);
            const double v = (eps * before.at(0, x, y) + 122.0 * side + 58.0 * diag) / (eps + 720.0);
            EXPECT_NEAR(img.at(0, x, y), std::nearbyint(v), std::abs(v - std::floor(v) - 0.5) < 1e-3 ? 1 : 0);
        }
}

// A centre pixel whose guide differs from every neighbour by `sideDiff` on
// the side neighbours and `diagDiff` on the diagonal ones.
int filteredCentre(int sideDiff, int diagDiff) {
    Planes img(5, 5, 1);
    Planes guide(5, 5, 3);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) img.at(0, x, y) = 200;
    // The centre is darker than its surroundings, so any neighbour with weight pulls the result
    // above 10.
    img.at(0, 2, 2) = 10;
    for (int y = 1; y <= 3; ++y)
        for (int x = 1; x <= 3; ++x) {
            const bool diag = x != 2 && y != 2;
            // Spread the difference over the three guide planes.
            const int d = diag ? diagDiff : sideDiff;
            // The first plane takes the remainder, so the sum is exact: 20 becomes 8 + 6 + 6.
            guide.at(0, x, y) = uchar(100 + d / 3 + d % 3);
            guide.at(1, x, y) = uchar(100 + d / 3);
            guide.at(2, x, y) = uchar(100 + d / 3);
        }
    // The loop above also wrote to the centre, so it is set back to 100 here, after the loop.
    for (int c = 0; c < 3; ++c) guide.at(c, 2, 2) = 100;
    CBLFRGB(5, 5, img.ptrs.data(), img.step, 1, guide.ptrs.data(), guide.step, 3, 1, 15.0f, 0.825f, 1e-6f);
    return img.at(0, 2, 2);
}

TEST(Bilateral, WeightsVanishAtTheirThresholds) {
    // Side neighbours lose all weight at a summed difference of 20, diagonal
    // ones at 19: then the centre keeps its own value.
    EXPECT_EQ(filteredCentre(20, 19), 10);
    // A side neighbour at 19 has table value 2, and 2 * 61 / 128 = 0.95 rounds to 1; at 20 the
    // value is 1, and 0.48 rounds to 0. A diagonal one at 18 gives 3 * 29 / 128 = 0.68, so 1; at
    // 19 it gives 0.45, so 0.
    EXPECT_GT(filteredCentre(19, 19), 10);
    EXPECT_GT(filteredCentre(20, 18), 10);
}

TEST(Bilateral, ZeroRegulariserKeepsLonePixels) {
    Planes img(5, 5, 1);
    Planes guide(5, 5, 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            img.at(0, x, y) = uchar(40 * x + y);
            guide.at(0, x, y) = uchar((x + y) % 2 ? 0 : 250);
        }
    const Planes before = img;
    ASSERT_EQ(CBLFRGB(5, 5, img.ptrs.data(), img.step, 1, guide.ptrs.data(), guide.step, 1, 1, 15.0f, 0.825f, 0.0f), 1);
    // Checkerboard guide: side neighbours differ by 250, diagonals match.
    EXPECT_NE(img.at(0, 2, 2), 0);
    for (int y = 1; y < 4; ++y)
        for (int x = 1; x < 4; ++x) {
            const int diag = before.at(0, x - 1, y - 1) + before.at(0, x + 1, y - 1) + before.at(0, x - 1, y + 1) +
                             before.at(0, x + 1, y + 1);
            // A difference of 250 weighs 0 and the regulariser adds nothing, so the result is the
            // plain mean of the four diagonals; 0.5 allows for rounding to a byte.
            EXPECT_NEAR(img.at(0, x, y), diag / 4.0, 0.5);
        }
    Planes lone(5, 5, 1);
    Planes stripes(5, 5, 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            lone.at(0, x, y) = uchar(11 * x + 3 * y);
            // The centre differs by 255 from all eight neighbours, so the weights and the
            // regulariser add up to 0. The filter must then keep the pixel, 28, and not divide by
            // that sum.
            stripes.at(0, x, y) = (x == 2 && y == 2) ? 0 : 255;
        }
    ASSERT_EQ(
        CBLFRGB(5, 5, lone.ptrs.data(), lone.step, 1, stripes.ptrs.data(), stripes.step, 1, 1, 15.0f, 0.825f, 0.0f), 1);
    EXPECT_EQ(lone.at(0, 2, 2), 11 * 2 + 3 * 2);
}

// One call with arguments at or past a limit, and the return value it should give: 0 for refused,
// 1 for accepted.
struct Refusal {
    const char* what;
    int width, height, count, guideCount, radius, expected;
};

TEST(Bilateral, RefusalsChangeNothing) {
    // The interior is the size minus twice the radius: 3 - 2 = 1 and 7 - 6 = 1 are both too small.
    // A count of 0 is not an error; it returns 1 with nothing to filter.
    const Refusal cases[] = {
        {"radius 0", 10, 10, 1, 3, 0, 0},       {"radius 4", 20, 20, 1, 3, 4, 0},
        {"interior 1 wide", 3, 10, 1, 3, 1, 0}, {"interior 1 high", 10, 7, 1, 3, 3, 0},
        {"count 5", 10, 10, 5, 3, 1, 0},        {"negative count", 10, 10, -1, 3, 1, 0},
        {"no guide", 10, 10, 1, 0, 1, 0},       {"count 0", 10, 10, 0, 3, 1, 1},
    };
    for (const Refusal& rc : cases) {
        std::mt19937 rng(3);
        // Five planes are made whatever the count says, so the "count 5" row passes real pointers
        // and a wrong write would show in the comparison.
        Planes img(rc.width, rc.height, 5);
        Planes guide(rc.width, rc.height, 3);
        img.randomise(rng, 0, 255);
        guide.randomise(rng, 0, 5);
        const Planes before = img;
        EXPECT_EQ(CBLFRGB(rc.width, rc.height, img.ptrs.data(), img.step, rc.count, guide.ptrs.data(), guide.step,
                          rc.guideCount, rc.radius, 15.0f, 0.825f, 1e-6f),
                  rc.expected)
            << rc.what;
        EXPECT_EQ(img.data, before.data) << rc.what;
    }
}

}  // namespace

TEST(Bilateral, SameBytesForAnyWorkerCount) {
    // Large enough to be split over rows between workers.
    const int w = 260, h = 190;
    std::mt19937 rng(4242);
    Planes input(w, h, 2);
    Planes guide(w, h, 3);
    input.randomise(rng, 0, 255);
    guide.randomise(rng, 90, 110);
    std::vector<std::vector<std::vector<uchar>>> results;
    // The thread count holds beyond this test, so it is remembered here and put back after the
    // loop.
    const int before = omp_get_max_threads();
    for (int workers : {1, 2, 5}) {
        omp_set_num_threads(workers);
        Planes run = input;
        ASSERT_EQ(
            CBLFRGB(w, h, run.ptrs.data(), run.step, 2, guide.ptrs.data(), guide.step, 3, 1, 15.0f, 0.825f, 1e-6f), 1);
        results.push_back(run.data);
    }
    omp_set_num_threads(before);
    // The result for one worker is the yardstick; splitting the rows among 2 or 5 must not change
    // a byte, padding included.
    EXPECT_EQ(results[1], results[0]);
    EXPECT_EQ(results[2], results[0]);
    // Without this, a filter that did nothing would also pass, since its results would all be
    // equal.
    EXPECT_NE(results[0], input.data);
}
