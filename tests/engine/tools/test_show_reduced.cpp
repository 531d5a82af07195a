// The reduced view rendering against the whole rendering of the other
// exports, reduced pixel by pixel here; the mean of blocks on its own; and
// the arguments it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "kv_tools.h"
#include "platform/primitives/wide_rows.h"
#include "tools/show_image_alpha.h"

namespace {

constexpr int kBytes = 4;

// Pixels of four bytes with an optional gap after each row. The bytes start at zero, which the
// hand-worked test of eight ones and eight zeros depends on.
struct Picture {
    int width, height, step;
    std::vector<uint8_t> bytes;
    // Members are initialised in the order of their declaration, so step must stay declared before
    // bytes, whose size is computed from it.
    Picture(int w, int h, int pad = 0) : width(w), height(h), step(w * kBytes + pad), bytes(size_t(step) * h) {}
    uint8_t* row(int y) { return bytes.data() + size_t(y) * step; }
    const uint8_t* row(int y) const { return bytes.data() + size_t(y) * step; }
};

// The padding gets noise too, so a mean that strays past the end of a row comes out wrong instead
// of unchanged.
Picture noise(int width, int height, uint32_t seed, int pad = 8) {
    Picture p(width, height, pad);
    std::mt19937 rng(seed);
    for (auto& b : p.bytes) b = uint8_t(rng());
    return p;
}

// Each pixel the mean of its factor x factor block (fewer pixels where the
// right or bottom edge cuts it), byte by byte, rounded half up.
Picture meanOfBlocks(const Picture& full, int factor) {
    // Sides round up, so a cut block still gets a pixel: 37 x 21 at factor 2 becomes 19 x 11, and
    // the corner pixel stands for a single source pixel.
    Picture out((full.width + factor - 1) / factor, (full.height + factor - 1) / factor);
    for (int oy = 0; oy < out.height; ++oy)
        for (int ox = 0; ox < out.width; ++ox) {
            int sum[kBytes] = {0, 0, 0, 0}, n = 0;
            // Clipping at the picture's edge keeps n to the pixels really there; dividing by
            // factor * factor would darken the last row and column.
            for (int y = oy * factor; y < std::min(full.height, (oy + 1) * factor); ++y)
                for (int x = ox * factor; x < std::min(full.width, (ox + 1) * factor); ++x, ++n)
                    for (int c = 0; c < kBytes; ++c) sum[c] += full.row(y)[x * kBytes + c];
            // Adding n / 2 before dividing rounds to nearest, halves up: 2 over 4 pixels gives (2
            // + 2) / 4 = 1, and 5 over 3 gives (5 + 1) / 3 = 2.
            for (int c = 0; c < kBytes; ++c) out.row(oy)[ox * kBytes + c] = uint8_t((sum[c] + n / 2) / n);
        }
    return out;
}

// The settings of one rendering. The defaults leave the mask values as they are and switch off
// both colour steps, so a case names only what it changes.
struct View {
    int mode = KV_VIEW_TINT;
    bool checkerboard = false;
    float zoom = 1.0f;
    uint8_t hi = 255, lo = 0;
    float feather = 0.0f;
    int shift = 0;
    float keepOpacity = 0.0f;
    float desaturation = 0.0f;
    int phaseX = 0, phaseY = 0;
};

const uint8_t kColour[3] = {30, 140, 250};  // R, G, B

// Picture, recovered colours and mask are drawn from three different seeds and have three
// different strides, so mixing up two buffers or their strides changes the result.
struct Scene {
    Picture picture, keepColour;
    std::vector<uint8_t> mask;
    int maskStep;

    Scene(int width, int height, uint32_t seed)
        : picture(noise(width, height, seed)), keepColour(noise(width, height, seed + 1, 12)), maskStep(width + 3) {
        std::mt19937 rng(seed + 2);
        mask.resize(size_t(maskStep) * height);
        // Marks and soft values both, so every view has work to do.
        const uint8_t marks[] = {0, 1, 126, 255, 254, 77};
        // About a third of the bytes become marks. The condition is evaluated before the chosen
        // branch, so the order of draws, and with it the mask, is fixed by the seed.
        for (auto& m : mask) m = rng() % 3 == 0 ? marks[rng() % 6] : uint8_t(rng());
    }

    // The whole rendering through the full-size exports, as the caller would
    // make it, then reduced here.
    Picture expected(const View& v, int factor) const {
        // Each export works in place on this copy and reads what the one before it left: blend
        // first, then desaturation, then the view. Another order would give other pixels than the
        // reduced call, which takes all three at once.
        Picture shown = picture;
        const int w = picture.width, h = picture.height;
        if (v.keepOpacity > 0)
            kvShowKeepBlend(shown.bytes.data(), shown.step, w, h, keepColour.bytes.data(), keepColour.step, mask.data(),
                            maskStep, v.keepOpacity);
        if (v.desaturation > 0) {
            EXPECT_EQ(kvDesaturation(shown.bytes.data(), shown.step, w, h, mask.data(), maskStep, v.desaturation), 1);
        }
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return a picture.
        EXPECT_EQ(kvShowImageAlpha(shown.bytes.data(), shown.step, w, h, v.phaseX, v.phaseY, mask.data(), maskStep,
                                   v.hi, v.lo, v.feather, v.shift, v.mode, kColour, v.checkerboard, v.zoom),
                  1);
        // The mean comes last, over finished pixels. Averaging the picture and mask first would
        // give different values wherever the mask changes inside a block.
        return meanOfBlocks(shown, factor);
    }

    // Passes no block means, so this path has only the pixels to work from. The caller must have
    // sized out for the factor, as reducedFrame does.
    int reduce(const View& v, int factor, Picture& out, bool wideRows) const {
        return kvtools::showImageAlphaReduced(
            picture.bytes.data(), picture.step, picture.width, picture.height, v.phaseX, v.phaseY, mask.data(),
            maskStep, v.hi, v.lo, v.feather, v.shift, v.mode, kColour, v.checkerboard, v.zoom, keepColour.bytes.data(),
            keepColour.step, v.keepOpacity, v.desaturation, factor, out.bytes.data(), out.step, nullptr, 0, wideRows);
    }
};

// The four spare bytes a row and the 0x5A fill let a test see whether anything was written beyond
// the reduced pixels.
Picture reducedFrame(const Picture& picture, int factor) {
    Picture out((picture.width + factor - 1) / factor, (picture.height + factor - 1) / factor, 4);
    std::fill(out.bytes.begin(), out.bytes.end(), uint8_t(0x5A));
    return out;
}

// The result's pixels, the padding of its rows left out.
std::vector<uint8_t> pixelsOf(const Picture& p) {
    std::vector<uint8_t> out;
    // Goes row by row because the result has padding and the expected picture has none; only the
    // packed pixels can be compared directly.
    for (int y = 0; y < p.height; ++y) out.insert(out.end(), p.row(y), p.row(y) + p.width * kBytes);
    return out;
}

struct Case {
    const char* name;
    View view;
    int factor;
    int width, height;
};

// GoogleTest finds this by argument-dependent lookup and prints the name where it would otherwise
// dump the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

View mode(int m) {
    View v;
    v.mode = m;
    return v;
}

// The view is taken by value, so each case changes its own copy. A plain function pointer accepts
// only lambdas that capture nothing.
View with(View v, void (*change)(View&)) {
    change(v);
    return v;
}

// Most sides are no multiple of the factor: 41 x 13 at factor 4 leaves a last column and row one
// pixel thick. At factor 16 a white block sums to 16 * 16 * 255 = 65280, which still fits in 16
// bits, while at 32 it would be 261120, which does not.
const Case kCases[] = {
    {"the picture as it is", mode(0), 2, 37, 21},
    {"tint, halved, odd sides", mode(KV_VIEW_TINT), 2, 37, 21},
    {"trimap, a third", mode(KV_VIEW_TRIMAP), 3, 40, 17},
    {"matte, a quarter, sides one past whole blocks", mode(KV_VIEW_MATTE), 4, 41, 13},
    {"keep on squares, phase and zoom",
     with(mode(KV_VIEW_KEEP),
          [](View& v) {
              v.checkerboard = true;
              v.zoom = 0.7f;
              // A negative phase makes x + phaseX negative for the first five columns, so the
              // squares are also tested left of their origin.
              v.phaseX = -5;
              v.phaseY = 9;
          }),
     4, 45, 30},
    {"cut on a colour, a fifth", mode(KV_VIEW_CUT), 5, 33, 26},
    {"keep (second) on a colour, an eighth", mode(KV_VIEW_KEEP_ALT), 8, 70, 30},
    {"matte with levels",
     with(mode(KV_VIEW_MATTE),
          [](View& v) {
              v.hi = 200;
              v.lo = 40;
          }),
     2, 31, 14},
    {"cut feathered, over the whole box",
     with(mode(KV_VIEW_CUT),
          [](View& v) {
              v.feather = 1.5f;
              v.checkerboard = true;
          }),
     2, 36, 22},
    {"keep with a shifted edge", with(mode(KV_VIEW_KEEP), [](View& v) { v.shift = -2; }), 4, 29, 19},
    {"keep with recovered colours and desaturation",
     with(mode(KV_VIEW_KEEP),
          [](View& v) {
              v.checkerboard = true;
              // Both colour steps are on here, so the expected picture passes through all three
              // exports, and readsMeans turns false for this case.
              v.keepOpacity = 0.6f;
              v.desaturation = 0.45f;
          }),
     3, 35, 16},
    {"16: the lanes' largest sums", mode(KV_VIEW_TRIMAP), 16, 50, 35},
    {"32", mode(KV_VIEW_TINT), 32, 70, 40},
    {"64, narrower than a block", mode(KV_VIEW_MATTE), 64, 50, 70},
    {"1: the rendering itself", mode(KV_VIEW_TINT), 1, 13, 7},
};

class Reduced : public testing::TestWithParam<std::tuple<Case, bool>> {
protected:
    void SetUp() override {
        // The second half of the parameter chooses the row loops; the AVX2 half is skipped where
        // the processor cannot run them.
        if (std::get<1>(GetParam()) && !kvp::hasWideRows()) GTEST_SKIP() << "no AVX2 here";
    }
};

// Sides that are no whole number of blocks, pictures large enough for the
// worker team, the picture, mask and colours only read.
TEST_P(Reduced, IsTheMeanOfEachBlockOfTheWholeRendering) {
    const auto& [c, wideRows] = GetParam();
    // Scale 9 turns 37 x 21 into 333 x 189, so each case runs both as a small picture and as one
    // with 81 times the pixels.
    for (int scale : {1, 9}) {
        SCOPED_TRACE(scale);
        // The seed comes from the case alone, 237 for factor 2 and width 37, so a failure repeats
        // with the same pixels.
        const Scene scene(c.width * scale, c.height * scale, uint32_t(c.factor * 100 + c.width));
        const Scene untouched = scene;
        Picture out = reducedFrame(scene.picture, c.factor);
        // The result code is asserted first, since comparing the pixels of a refused call would
        // only report the 0x5A fill.
        ASSERT_EQ(scene.reduce(c.view, c.factor, out, wideRows), 1);
        EXPECT_EQ(pixelsOf(out), pixelsOf(scene.expected(c.view, c.factor)));
        EXPECT_EQ(scene.picture.bytes, untouched.picture.bytes);
        EXPECT_EQ(scene.mask, untouched.mask);
        EXPECT_EQ(scene.keepColour.bytes, untouched.keepColour.bytes);
        // The padding after each reduced row stays as it was.
        for (int y = 0; y < out.height; ++y)
            for (int i = out.width * kBytes; i < out.step; ++i) ASSERT_EQ(out.row(y)[i], 0x5A);
    }
}

INSTANTIATE_TEST_SUITE_P(ShowImageAlphaReduced, Reduced, testing::Combine(testing::ValuesIn(kCases), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<Case, bool>>& info) {
                             std::string name = std::get<0>(info.param).name;
                             // Test names may hold only letters, digits and underscores, so "the
                             // picture as it is" becomes "the_picture_as_it_is". Case names must
                             // still differ after this, or registration fails on a duplicate. The
                             // cast matters because isalnum is undefined for negative char values.
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name + (std::get<1>(info.param) ? "_Avx2" : "_Baseline");
                         });

// A mask of regions of one value each, a few blocks wide and cut across
// them, with soft noise between: the blocks inside a region are one value,
// those across its edges are not.
std::vector<uint8_t> regions(int width, int height, int maskStep, int factor) {
    std::mt19937 rng{uint32_t(factor)};
    const uint8_t values[] = {255, 0, 126, 1, 77, 255, 0};
    // Neither size is a multiple of a factor above 2, so region edges fall inside blocks. At
    // factor 2 the first region is 7 pixels wide: the blocks at x = 0, 2 and 4 hold one value and
    // the one at x = 6 straddles the edge.
    const int across = 3 * factor + 1, down = 3 * factor + 2;
    std::vector<uint8_t> mask(size_t(maskStep) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The product term grows towards the far corner and shifts the pattern there, so the
            // regions do not repeat as a plain grid.
            const int region = (x / across + y / down + (x * y) / (across * down * 7)) % 8;
            // Region 7 has no entry in values, so the test for it also keeps the index inside the
            // array.
            mask[size_t(y) * maskStep + x] = region == 7 ? uint8_t(rng()) : values[region];
        }
    return mask;
}

// The views that take a block of one matte value from the picture's means.
bool readsMeans(const View& v) {
    // Either colour step changes the pixels before the view is made, so means of the untouched
    // picture no longer describe them.
    if (v.keepOpacity > 0 || v.desaturation > 0) return false;
    // Trimap and matte depend on the mask alone, so the picture's means cannot matter to them. Of
    // the composite views, those over squares read the means and those over a plain colour do not.
    const bool overSquares =
        v.checkerboard && (v.mode == KV_VIEW_KEEP || v.mode == KV_VIEW_CUT || v.mode == KV_VIEW_KEEP_ALT);
    return v.mode == 0 || v.mode == KV_VIEW_TINT || overSquares;
}

// The picture's block means give the same pixels as the picture itself;
// means of nothing but zeros change exactly the views that read them.
TEST_P(Reduced, TakesBlocksOfOneValueFromThePictureMeans) {
    // Named, not bound: the lambda below takes them.
    const Case& c = std::get<0>(GetParam());
    const bool wideRows = std::get<1>(GetParam());
    for (int scale : {1, 9}) {
        SCOPED_TRACE(scale);
        Scene scene(c.width * scale, c.height * scale, uint32_t(c.factor * 100 + c.width));
        // Replaces the mask of marks and noise, in which larger blocks of one value would hardly
        // occur and the means would go unread.
        scene.mask = regions(scene.picture.width, scene.picture.height, scene.maskStep, c.factor);
        const int blocksWide = kvReducedSide(scene.picture.width, c.factor);
        // Eight bytes of padding make the stride differ from the packed row, so a reader that
        // ignores blocksStep goes wrong from the second row of blocks.
        const int blocksStep = blocksWide * KV_PICTURE_BLOCK_BYTES + 8;
        std::vector<uint8_t> means(size_t(blocksStep) * kvReducedSide(scene.picture.height, c.factor));
        // The means must be made with the factor used for the reduction below, because each entry
        // describes one block of that size.
        ASSERT_EQ(kvtools::pictureBlocks(scene.picture.bytes.data(), scene.picture.step, scene.picture.width,
                                         scene.picture.height, c.factor, means.data(), blocksStep, wideRows),
                  1);
        // Everything but the block means is the same in each call, so a difference between two
        // results can come only from them.
        const auto reduceWith = [&](const std::vector<uint8_t>& blocks) {
            Picture out = reducedFrame(scene.picture, c.factor);
            const View& v = c.view;
            EXPECT_EQ(
                kvtools::showImageAlphaReduced(
                    scene.picture.bytes.data(), scene.picture.step, scene.picture.width, scene.picture.height, v.phaseX,
                    v.phaseY, scene.mask.data(), scene.maskStep, v.hi, v.lo, v.feather, v.shift, v.mode, kColour,
                    v.checkerboard, v.zoom, scene.keepColour.bytes.data(), scene.keepColour.step, v.keepOpacity,
                    v.desaturation, c.factor, out.bytes.data(), out.step, blocks.data(), blocksStep, wideRows),
                1);
            return pixelsOf(out);
        };
        const std::vector<uint8_t> expected = pixelsOf(scene.expected(c.view, c.factor));
        EXPECT_EQ(reduceWith(means), expected);
        const std::vector<uint8_t> zeros(means.size(), 0);
        // The preview's feather blurs these regions so far that no block
        // keeps one value.
        const bool blocksOfOneValueLeft = c.view.feather == 0.0f;
        // Tested in both directions: a view that reads the means must change when they are zero,
        // which proves that they were used, and any other view must not change at all. The
        // feathered cut over squares would read them, but finds no block of one value and so must
        // stay equal.
        EXPECT_EQ(reduceWith(zeros) != expected, readsMeans(c.view) && blocksOfOneValueLeft);
    }
}

// Worked by hand over one 2 x 2 block. Blue 200, 201, 4, 12 darken to 7/8,
// halves to even, as 175, 176, 4, 10 and with 85 added as 255, 255, 89,
// 95: means 104.25, 91.25 and 173.5 give 104, 91 and 174. Green 8 darkens
// to 7 (92 tinted). Red 255, 255, 255, 254 (mean 254.75, 255) darken to
// 223, 223, 223, 222 (mean 222.75, 223), all 255 tinted. The fourth bytes
// 255, 0, 255, 0 give 128 in each mean. At or above 160: two blues, no
// green, four reds; at 255: three reds.
TEST(PictureBlocks, MeansOfThePictureDarkenedAndTinted) {
    Picture picture(2, 2);
    const uint8_t blue[] = {200, 201, 4, 12};
    for (int i = 0; i < 4; ++i) {
        // Fills left to right, then down: i = 0 and 1 are the top row, 2 and 3 the bottom one.
        uint8_t* p = picture.row(i / 2) + (i % 2) * kBytes;
        p[0] = blue[i];
        p[1] = 8;
        p[2] = i == 3 ? 254 : 255;
        p[3] = i % 2 ? 0 : 255;
    }
    std::vector<uint8_t> blocks(KV_PICTURE_BLOCK_BYTES, 0);
    ASSERT_EQ(kvPictureBlocks(picture.bytes.data(), picture.step, 2, 2, 2, blocks.data(), int(blocks.size())), 1);
    // Three means of four bytes come first: plain, darkened, tinted. Six counts of two bytes
    // follow, low byte first: 2, 0, 4 for blue, green and red at or above 160, then 0, 0, 3 at
    // 255. One byte would not do for the counts, as a block of 64 x 64 has 4096 pixels.
    EXPECT_EQ(blocks, std::vector<uint8_t>({104, 8, 255, 128, 91, 7, 223, 128, 174, 92, 255, 128,  //
                                            2,   0, 0,   0,   4,  0, 0,   0,   0,   0,  3,   0}));
}

TEST(PictureBlocks, RefusesWhatItCannotWorkOn) {
    // The third argument is the seed, not the padding. Rows are really 88 bytes apart; the calls
    // pass 80, the least that holds 20 pixels.
    const Picture picture = noise(20, 10, 5);
    const uint8_t* p = picture.bytes.data();
    std::vector<uint8_t> blocks(10 * 5 * KV_PICTURE_BLOCK_BYTES);
    uint8_t* b = blocks.data();
    const int step = 10 * KV_PICTURE_BLOCK_BYTES;
    EXPECT_EQ(kvPictureBlocks(nullptr, 80, 20, 10, 2, b, step), KV_ERR_FAILURE);
    EXPECT_EQ(kvPictureBlocks(p, 80, 20, 10, 2, nullptr, step), KV_ERR_FAILURE);
    // One byte less than ten blocks need, so the limit itself is tested and not just a stride that
    // is far too small.
    EXPECT_EQ(kvPictureBlocks(p, 80, 20, 10, 2, b, step - 1), KV_ERR_FAILURE);
    EXPECT_EQ(kvPictureBlocks(p, 80, 20, 10, 0, b, step), KV_ERR_FAILURE);
    // 65 is the first factor above the range; 1 and 64 are both rendered in kCases.
    EXPECT_EQ(kvPictureBlocks(p, 80, 20, 10, 65, b, step), KV_ERR_FAILURE);
    std::vector<uint8_t> mask(200, 255);
    Picture out(10, 5);
    // The reduction checks the stride of the means as well. Here all other arguments are usable,
    // so the short stride is the only cause for refusal.
    EXPECT_EQ(kvShowImageAlphaReduced(p, 80, 20, 10, 0, 0, mask.data(), 20, 255, 0, 0, 0, 1, kColour, false, 1, nullptr,
                                      0, 0, 0, 2, out.bytes.data(), 40, b, step - 1),
              KV_ERR_FAILURE);
}

// Takes the public entry point, where the caller has no say in the row loops, with no recovered
// colours, no desaturation and no block means. The mask may be null as long as the mode does not
// read it.
int reduceThroughExport(const Picture& picture, const uint8_t* mask, int maskStep, int mode, int factor, Picture& out) {
    return kvShowImageAlphaReduced(picture.bytes.data(), picture.step, picture.width, picture.height, 0, 0, mask,
                                   maskStep, 255, 0, 0.0f, 0, mode, kColour, true, 1.0f, nullptr, 0, 0.0f, 0.0f, factor,
                                   out.bytes.data(), out.step, nullptr, 0);
}

// Worked by hand: eight ones and eight zeros over a 4 x 4 block give 0.5,
// which rounds up; a white block keeps 255 whatever its size.
TEST(ShowImageAlphaReduced, HalvesRoundUpAndWhiteStaysWhite) {
    Picture picture(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x)
            for (int c = 0; c < kBytes; ++c) picture.row(y)[x * kBytes + c] = 1;
    Picture out(1, 1);
    ASSERT_EQ(reduceThroughExport(picture, nullptr, 0, 0, 4, out), 1);
    EXPECT_EQ(pixelsOf(out), std::vector<uint8_t>({1, 1, 1, 1}));

    // Three whole blocks of 256 white pixels. Each sums to 65280, and with 128 added for rounding
    // 65408 / 256 still gives 255; the rounding must not push the sum past 16 bits.
    Picture white(48, 16);
    std::fill(white.bytes.begin(), white.bytes.end(), uint8_t(255));
    Picture three(3, 1);
    ASSERT_EQ(reduceThroughExport(white, nullptr, 0, 0, 16, three), 1);
    EXPECT_EQ(pixelsOf(three), std::vector<uint8_t>(12, 255));
}

TEST(ShowImageAlphaReduced, RefusesWhatItCannotWorkOn) {
    const Picture picture = noise(20, 10, 5);
    std::vector<uint8_t> mask(200, 126);
    Picture out(10, 5);
    const uint8_t* p = picture.bytes.data();
    uint8_t* o = out.bytes.data();
    // Each entry spoils one thing. For factor 65 the reduced stride is 4, enough for the single
    // block that 20 pixels make, so the factor alone is at fault. Desaturation without a mask uses
    // mode 0, which by itself needs none. The calls run while the array is being built, before the
    // loop checks any result.
    struct Refusal {
        const char* what;
        int result;
    } refusals[] = {
        {"factor 0", kvShowImageAlphaReduced(p, 80, 20, 10, 0, 0, mask.data(), 20, 255, 0, 0, 0, 1, kColour, false, 1,
                                             nullptr, 0, 0, 0, 0, o, 40, nullptr, 0)},
        {"factor 65", kvShowImageAlphaReduced(p, 80, 20, 10, 0, 0, mask.data(), 20, 255, 0, 0, 0, 1, kColour, false, 1,
                                              nullptr, 0, 0, 0, 65, o, 4, nullptr, 0)},
        {"no picture", kvShowImageAlphaReduced(nullptr, 80, 20, 10, 0, 0, mask.data(), 20, 255, 0, 0, 0, 1, kColour,
                                               false, 1, nullptr, 0, 0, 0, 2, o, 40, nullptr, 0)},
        {"a picture row too short", kvShowImageAlphaReduced(p, 79, 20, 10, 0, 0, mask.data(), 20, 255, 0, 0, 0, 1,
                                                            kColour, false, 1, nullptr, 0, 0, 0, 2, o, 40, nullptr, 0)},
        {"a reduced row too short", kvShowImageAlphaReduced(p, 80, 20, 10, 0, 0, mask.data(), 20, 255, 0, 0, 0, 1,
                                                            kColour, false, 1, nullptr, 0, 0, 0, 2, o, 39, nullptr, 0)},
        {"no mask to render with", kvShowImageAlphaReduced(p, 80, 20, 10, 0, 0, nullptr, 20, 255, 0, 0, 0, 1, kColour,
                                                           false, 1, nullptr, 0, 0, 0, 2, o, 40, nullptr, 0)},
        {"no mask to desaturate by", kvShowImageAlphaReduced(p, 80, 20, 10, 0, 0, nullptr, 20, 255, 0, 0, 0, 0, kColour,
                                                             false, 1, nullptr, 0, 0, 0.5f, 2, o, 40, nullptr, 0)},
        {"no colours to blend", kvShowImageAlphaReduced(p, 80, 20, 10, 0, 0, mask.data(), 20, 255, 0, 0, 0, 3, kColour,
                                                        false, 1, nullptr, 0, 0.5f, 0, 2, o, 40, nullptr, 0)},
        {"a colour view without its colour",
         kvShowImageAlphaReduced(p, 80, 20, 10, 0, 0, mask.data(), 20, 255, 0, 0, 0, 3, nullptr, false, 1, nullptr, 0,
                                 0, 0, 2, o, 40, nullptr, 0)},
        {"a feather that is not a number",
         kvShowImageAlphaReduced(p, 80, 20, 10, 0, 0, mask.data(), 20, 255, 0, NAN, 0, 5, kColour, false, 1, nullptr, 0,
                                 0, 0, 2, o, 40, nullptr, 0)},
    };
    for (const Refusal& r : refusals) EXPECT_EQ(r.result, KV_ERR_FAILURE) << r.what;

    // An empty picture is nothing to do; the picture as it is needs no mask.
    std::fill(out.bytes.begin(), out.bytes.end(), uint8_t(7));
    // A width of zero succeeds in spite of the null mask and zero strides, and the fill of sevens
    // shows that nothing was written.
    EXPECT_EQ(kvShowImageAlphaReduced(p, 80, 0, 10, 0, 0, nullptr, 0, 255, 0, 0, 0, 1, nullptr, false, 1, nullptr, 0, 0,
                                      0, 2, o, 0, nullptr, 0),
              1);
    EXPECT_EQ(out.bytes, std::vector<uint8_t>(out.bytes.size(), 7));
    EXPECT_EQ(reduceThroughExport(picture, nullptr, 0, 0, 2, out), 1);
    // Mode 0 changes no pixel, so the result is just the block means of the picture.
    EXPECT_EQ(pixelsOf(out), pixelsOf(meanOfBlocks(picture, 2)));
}

}  // namespace
