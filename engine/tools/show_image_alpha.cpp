#include "tools/show_image_alpha.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/img.h"
#include "kv_tools.h"
#include "platform/primitives/composite_8u.h"
#include "platform/primitives/pixel_word.h"
#include "platform/primitives/wide_rows.h"
#include "tools/scale_alpha.h"
#include "tools/team_rows.h"
#include "tools/tool_guard.h"

namespace kvtools {
namespace {

constexpr int32_t kTintAdd = 85;
constexpr int32_t kDarkenFactor = 7;  // 7/8: multiply by 7, scale 3
constexpr int kDarkenScale = 3;
constexpr uint8_t kCheckerLight = 255;
constexpr uint8_t kCheckerDark = 160;

struct View {
    uint8_t* p;
    int step, width, height;
    uint8_t* row(int y) const { return p + ptrdiff_t(y) * step; }
};

using kvp::channelOf;
using kvp::kAlphaBits;
using kvp::loadPixel;
using kvp::storePixel;

// c * 7/8, halves to even.
inline int32_t darkened(int32_t c) { return kvp::mulShiftHalfEven32(c, kDarkenFactor, kDarkenScale); }
inline uint32_t saturated(int32_t v) { return uint32_t(v > 255 ? 255 : v); }

// The tint of a mask byte as a pixel word, 85 in the bytes of its colours:
// computed pixels and COMPUTE marks blue, CUT red, KEEP green, other user
// marks red and green.
inline uint32_t tintOf(uint32_t a) {
    const uint32_t odd = a & 1u;
    const uint32_t blue = odd ^ 1u, green = odd & uint32_t(a != 1u), red = odd & uint32_t(a != 255u);
    return (blue | (green << 8) | (red << 16)) * uint32_t(kTintAdd);
}

// The picture darkened to 7/8, then `add`'s colour bytes added; one pixel
// at a time, for a row's last few.
inline void darkenPixel(const uint8_t* from, uint8_t* px, uint32_t add) {
    const uint32_t p = loadPixel(from);
    const uint32_t b = saturated(darkened(channelOf(p, 0)) + channelOf(add, 0));
    const uint32_t g = saturated(darkened(channelOf(p, 1)) + channelOf(add, 1));
    const uint32_t r = saturated(darkened(channelOf(p, 2)) + channelOf(add, 2));
    storePixel(px, (p & kAlphaBits) | b | (g << 8) | (r << 16));
}

// Eight pixels as 32 bytes, each byte on its own: 7c/8 is c less c/8, and
// c/8 rounded with halves to even gives 7c/8 rounded so too. The tint is
// added with saturation; the fourth byte stays.
using Bytes32 = uint8_t __attribute__((vector_size(32)));
using Words8 = uint32_t __attribute__((vector_size(32)));

constexpr int kPixels = 8;

// Eight pixels at `from` darkened, `add` added, into `px`.
[[gnu::always_inline]] inline void darkenEight(const uint8_t* from, uint8_t* px, const Bytes32& add,
                                               const Bytes32& alpha) {
    Bytes32 c;
    std::memcpy(&c, from, sizeof c);
    const Bytes32 q = c >> kDarkenScale, rest = c & 7;
    const Bytes32 roundsUp = Bytes32((rest > 4) | ((rest == 4) & ((q & 1) == 1)));
    const Bytes32 darker = c - (q - roundsUp);  // roundsUp is 0 or -1
    Bytes32 sum = darker + add;
    sum |= Bytes32(sum < darker);  // saturates at 255
    const Bytes32 out = (sum & ~alpha) | (c & alpha);
    std::memcpy(px, &out, sizeof out);
}

[[gnu::always_inline]] inline void tintRow(const uint8_t* from, uint8_t* px, const uint8_t* m, int width) {
    const Bytes32 alpha = Bytes32(Words8{} | kAlphaBits);
    constexpr int kChunk = 512;
    alignas(32) uint32_t adds[kChunk];
    for (int x0 = 0; x0 < width; x0 += kChunk) {
        const int n = width - x0 < kChunk ? width - x0 : kChunk;
#pragma omp simd
        for (int i = 0; i < n; ++i) adds[i] = tintOf(m[x0 + i]);
        int i = 0;
        for (; i + kPixels <= n; i += kPixels) {
            Bytes32 add;
            std::memcpy(&add, adds + i, sizeof add);
            darkenEight(from + 4 * (x0 + i), px + 4 * (x0 + i), add, alpha);
        }
        for (; i < n; ++i) darkenPixel(from + 4 * (x0 + i), px + 4 * (x0 + i), tintOf(m[x0 + i]));
    }
}

// Eight pixels at a time: a comparison gives a byte of ones, kept as 1 in
// the colour bytes.
[[gnu::always_inline]] inline void squareStepsRow(const uint8_t* from, uint8_t* atLeastDark, uint8_t* atLight,
                                                  int width) {
    constexpr uint32_t kOneInEachColour = 0x00010101u;
    const Bytes32 ones = Bytes32(Words8{} + kOneInEachColour);
    int x = 0;
    for (; x + kPixels <= width; x += kPixels) {
        Bytes32 c;
        std::memcpy(&c, from + 4 * x, sizeof c);
        const Bytes32 dark = Bytes32(c >= kCheckerDark) & ones, light = Bytes32(c == kCheckerLight) & ones;
        std::memcpy(atLeastDark + 4 * x, &dark, sizeof dark);
        std::memcpy(atLight + 4 * x, &light, sizeof light);
    }
    for (int i = 4 * x; i < 4 * width; ++i) {
        const bool colour = (i & 3) != 3;
        atLeastDark[i] = uint8_t(colour && from[i] >= kCheckerDark);
        atLight[i] = uint8_t(colour && from[i] == kCheckerLight);
    }
}

// The picture darkened, and darkened with the tint's addition to every
// colour: what the tint view's blocks of one mask value are made of.
[[gnu::always_inline]] inline void darkenRowTwice(const uint8_t* from, uint8_t* dark, uint8_t* tinted, int width) {
    constexpr uint32_t kEveryColour = 0x00010101u;
    const Bytes32 alpha = Bytes32(Words8{} | kAlphaBits), none{}, tint = Bytes32(Words8{} + kTintAdd * kEveryColour);
    int x = 0;
    for (; x + kPixels <= width; x += kPixels) {
        darkenEight(from + 4 * x, dark + 4 * x, none, alpha);
        Bytes32 darker;
        std::memcpy(&darker, dark + 4 * x, sizeof darker);
        Bytes32 sum = darker + tint;
        sum |= Bytes32(sum < darker);  // saturates at 255
        const Bytes32 out = (sum & ~alpha) | (darker & alpha);
        std::memcpy(tinted + 4 * x, &out, sizeof out);
    }
    for (; x < width; ++x) {
        darkenPixel(from + 4 * x, dark + 4 * x, 0);
        darkenPixel(from + 4 * x, tinted + 4 * x, kTintAdd * kEveryColour);
    }
}

// Flat trimap colours: only 0 is red and only 255 green; a CUT mark of 1,
// like every other value, shows blue.
[[gnu::always_inline]] inline void trimapRow(uint8_t* px, const uint8_t* m, int width) {
    constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;
#pragma omp simd
    for (int x = 0; x < width; ++x) {
        const uint8_t a = m[x];
        storePixel(px + 4 * x, a == 0 ? kRed : a == 255 ? kGreen : kBlue);
    }
}

[[gnu::always_inline]] inline void greyRow(uint8_t* px, const uint8_t* m, int width) {
    constexpr uint32_t kGreyOfOne = 0x00010101u;
#pragma omp simd
    for (int x = 0; x < width; ++x) storePixel(px + 4 * x, kAlphaBits | uint32_t(m[x]) * kGreyOfOne);
}

// Floor division, so that squares keep their size across negative offsets.
inline int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Single-precision blend with truncation to a byte.
inline uint32_t blended(int32_t c, float wp, float gg) { return uint32_t(int(float(c) * wp + gg)) & 0xFFu; }

// Single-precision blend with truncation, picture against the checkerboard's
// grey; the fourth byte stays.
template <bool PictureWhereHigh>
[[gnu::always_inline]] inline void checkerRow(const uint8_t* from, uint8_t* px, const uint8_t* m, const uint8_t* colOdd,
                                              uint8_t rowOdd, int width) {
#pragma omp simd
    for (int x = 0; x < width; ++x) {
        const float greyByte = (colOdd[x] ^ rowOdd) ? float(kCheckerDark) : float(kCheckerLight);
        const float w = float(m[x]) / 255.0f;
        const float wp = PictureWhereHigh ? w : 1.0f - w;
        const float gg = greyByte * (PictureWhereHigh ? 1.0f - w : w);
        const uint32_t p = loadPixel(from + 4 * x);
        const uint32_t b = blended(channelOf(p, 0), wp, gg);
        const uint32_t g = blended(channelOf(p, 1), wp, gg);
        const uint32_t r = blended(channelOf(p, 2), wp, gg);
        storePixel(px + 4 * x, (p & kAlphaBits) | b | (g << 8) | (r << 16));
    }
}

bool isMatteView(int mode) {
    return mode == KV_VIEW_KEEP || mode == KV_VIEW_CUT || mode == KV_VIEW_MATTE || mode == KV_VIEW_KEEP_ALT;
}

}  // namespace

ViewRows::ViewRows(const uint8_t* mask, int maskStep, int width, int height, int phaseX, int phaseY,
                   const MatteAdjust& adjust, int mode, const uint8_t* colour, bool checkerboard, float zoom,
                   bool wideRows)
    : mode_(mode >= KV_VIEW_TINT && mode <= KV_VIEW_KEEP_ALT ? mode : 0),
      width_(width),
      phaseY_(phaseY),
      wide_(wideRows),
      checkerboard_(checkerboard),
      pictureWhereHigh_(mode != KV_VIEW_CUT),
      matte_(mask),
      matteStep_(maskStep) {
    if (!isMatteView(mode_)) return;
    // The matte views see the adjusted matte, made on a private copy so the
    // caller's mask is never written.
    if (!isIdentity(adjust)) {
        adjusted_ = std::make_unique<GIMG<uchar>>(width, height);
        copyMatte(mask, maskStep, adjusted_->data, adjusted_->step, width, height);
        scaleAlphaPlane(adjusted_->data, adjusted_->step, width, height, adjust, false);
        matte_ = adjusted_->data;
        matteStep_ = adjusted_->step;
    }
    if (mode_ == KV_VIEW_MATTE) return;
    if (checkerboard_) {
        side_ = checkerSide(zoom);
        columnOdd_.resize(size_t(width));
        oddColumnsBefore_.resize(size_t(width) + 1);
        for (int x = 0; x < width; ++x) {
            columnOdd_[size_t(x)] = uint8_t(floorDiv(int64_t(x) + phaseX, side_) & 1);
            oddColumnsBefore_[size_t(x) + 1] = oddColumnsBefore_[size_t(x)] + columnOdd_[size_t(x)];
        }
        return;
    }
    if (!colour) throw BadArgument{"no background colour"};
    colourBgr_[0] = colour[2];
    colourBgr_[1] = colour[1];
    colourBgr_[2] = colour[0];
}

ViewRows::~ViewRows() = default;

bool ViewRows::render(uint8_t* px, int y) const { return render(px, px, y); }

bool ViewRows::render(const uint8_t* from, uint8_t* px, int y) const { return render(from, px, y, 0, width_); }

bool ViewRows::render(const uint8_t* from, uint8_t* px, int y, int x0, int count) const {
    if (mode_ == 0) {
        if (from != px) std::memcpy(px, from, size_t(count) * 4);
        return true;  // the mask may be absent then
    }
    const uint8_t* m = matteRow(y) + x0;
    switch (mode_) {
    case KV_VIEW_TINT: kvp::runRow<tintRow>(wide_, from, px, m, count); return true;
    case KV_VIEW_TRIMAP: kvp::runRow<trimapRow>(wide_, px, m, count); return true;
    case KV_VIEW_MATTE: kvp::runRow<greyRow>(wide_, px, m, count); return true;
    default: break;
    }
    if (!checkerboard_) {
        if (from != px) std::memcpy(px, from, size_t(count) * 4);
        return kvp::compositeWithColour8uC4(px, count * 4, m, count, {count, 1}, colourBgr_,
                                            pictureWhereHigh_ ? kvp::WeightOn::Picture : kvp::WeightOn::Colour,
                                            wide_) == kvp::kOk;
    }
    const uint8_t rowOdd = uint8_t(floorDiv(int64_t(y) + phaseY_, side_) & 1);
    const uint8_t* colOdd = columnOdd_.data() + x0;
    if (pictureWhereHigh_) kvp::runRow<checkerRow<true>>(wide_, from, px, m, colOdd, rowOdd, count);
    else kvp::runRow<checkerRow<false>>(wide_, from, px, m, colOdd, rowOdd, count);
    return true;
}

bool ViewRows::rendersBlocksFromMeans() const {
    const bool overSquares =
        checkerboard_ && (mode_ == KV_VIEW_KEEP || mode_ == KV_VIEW_CUT || mode_ == KV_VIEW_KEEP_ALT);
    return mode_ == KV_VIEW_TINT || overSquares;
}

int ViewRows::oddRows(int y0, int rows) const {
    if (!checkerboard_ || side_ <= 0) return 0;
    int odd = 0;
    for (int y = y0; y < y0 + rows; ++y) odd += int(floorDiv(int64_t(y) + phaseY_, side_) & 1);
    return odd;
}

namespace {

// Whether none of a block's `cols` bytes of `differs` is set; eight bytes
// past the last block are readable.
inline bool oneValue(const uint8_t* differs, int cols) {
    constexpr int kWord = 8;
    uint64_t word;
    int i = 0;
    for (; i + kWord <= cols; i += kWord) {
        std::memcpy(&word, differs + i, sizeof word);
        if (word) return false;
    }
    if (i == cols) return true;
    std::memcpy(&word, differs + i, sizeof word);
    return (word & ((uint64_t(1) << (8 * (cols - i))) - 1)) == 0;
}

}  // namespace

// A tinted block takes each colour from the darkened means, with the tint
// where the mask's value has it: the tint's 85 times 3 is a byte of ones.
void ViewRows::tintBlocksFromMeans(const BlockRow& r, uint8_t* out, uint8_t* fromMeans) const {
    constexpr uint32_t kColours = ~kAlphaBits;
    const uint8_t* means = r.means;
    for (int bx = 0, x0 = 0; bx < r.blocks; ++bx, x0 += r.factor, means += KV_PICTURE_BLOCK_BYTES) {
        const bool taken = oneValue(r.differs + x0, std::min(r.factor, width_ - x0));
        fromMeans[bx] = uint8_t(taken);
        if (!taken) continue;
        const uint32_t tinted = tintOf(r.top[x0]) * 3u;
        const uint32_t pixel = (loadPixel(means) & kAlphaBits) | (loadPixel(means + 8) & tinted) |
                               (loadPixel(means + 4) & ~tinted & kColours);
        storePixel(out + size_t(bx) * 4, pixel);
    }
}

// Over the squares, the picture's side shows the picture itself (a weight
// of exactly 1 and 0); the other side only the squares' greys, whose mean
// is counted from the squares, rounded as the block means are. A block's
// grey depends only on its columns in odd squares: whole blocks take it
// from a table made once for the row of blocks. In the Keep views a CUT
// mark (a weight of 1/255) inside one square shows its grey less one
// where a byte is below the grey: counted in the means.
void ViewRows::squareBlocksFromMeans(const BlockRow& r, uint8_t* out, uint8_t* fromMeans) const {
    constexpr uint8_t kCutMark = 1;
    constexpr int kDarkCounts = 12, kLightCounts = 18;  // the means' 16-bit counts
    const uint8_t pictureSide = pictureWhereHigh_ ? 255 : 0, squaresSide = uint8_t(255 - pictureSide);
    const auto greyOf = [&r](int cols, int64_t ones) {
        const int64_t darkPixels = int64_t(r.rows - r.oddRows) * ones + int64_t(r.oddRows) * (cols - ones);
        const int64_t count = int64_t(r.rows) * cols;
        const int64_t sum = darkPixels * kCheckerDark + (count - darkPixels) * kCheckerLight;
        return uint32_t((sum + count / 2) / count);
    };
    uint32_t wholeBlockGrey[KV_MOST_REDUCTION + 1];
    for (int ones = 0; ones <= r.factor; ++ones) wholeBlockGrey[ones] = greyOf(r.factor, ones);
    const bool rowsInOneSquare = r.oddRows == 0 || r.oddRows == r.rows;
    const bool marksShowSquares = pictureWhereHigh_ && rowsInOneSquare;
    for (int bx = 0; bx < r.blocks; ++bx) {
        const int x0 = bx * r.factor, cols = std::min(r.factor, width_ - x0);
        const uint8_t value = r.top[x0];
        const bool cutMark = marksShowSquares && value == kCutMark;
        const bool oneSide = value == pictureSide || value == squaresSide || cutMark;
        const int ones = oddColumnsBefore_[size_t(x0 + cols)] - oddColumnsBefore_[size_t(x0)];
        const bool inOneSquare = ones == 0 || ones == cols;
        fromMeans[bx] = uint8_t(oneSide && (!cutMark || inOneSquare) && oneValue(r.differs + x0, cols));
        if (!fromMeans[bx]) continue;
        const size_t at = size_t(bx) * 4;
        const uint8_t* means = r.means + size_t(bx) * KV_PICTURE_BLOCK_BYTES;
        const uint32_t plain = loadPixel(means);
        if (value == pictureSide) {
            storePixel(out + at, plain);
        } else if (value == squaresSide) {
            const uint32_t grey = cols == r.factor ? wholeBlockGrey[ones] : greyOf(cols, ones);
            storePixel(out + at, (plain & kAlphaBits) | grey * 0x00010101u);
        } else {
            const bool dark = (ones == cols) != (r.oddRows == r.rows);
            const uint32_t grey = dark ? kCheckerDark : kCheckerLight, count = uint32_t(r.rows * cols);
            const uint8_t* atOrAbove = means + (dark ? kDarkCounts : kLightCounts);
            for (int c = 0; c < 3; ++c) {
                uint16_t above;
                std::memcpy(&above, atOrAbove + 2 * c, sizeof above);
                out[at + size_t(c)] = uint8_t((count * (grey - 1) + above + count / 2) / count);
            }
            out[at + 3] = uint8_t(plain >> 24);
        }
    }
}

void ViewRows::takeBlocksFromMeans(const BlockRow& r, uint8_t* out, uint8_t* fromMeans) const {
    if (mode_ == KV_VIEW_TINT) tintBlocksFromMeans(r, out, fromMeans);
    else if (rendersBlocksFromMeans()) squareBlocksFromMeans(r, out, fromMeans);
    else std::fill(fromMeans, fromMeans + r.blocks, uint8_t(0));
}

namespace {

// Each row in place, on the worker team for a large view.
void render(const View& v, const ViewRows& rows) {
    bool failed = false;
#pragma omp parallel for schedule(static) if (worthTeam(v.width, v.height)) reduction(|| : failed)
    for (int y = 0; y < v.height; ++y) failed = !rows.render(v.row(y), y) || failed;
    if (failed) throw "composite failed";
}

}  // namespace

int checkerSide(float zoom) { return kvCheckerSide(zoom); }

void squareSteps(const uint8_t* from, uint8_t* atLeastDark, uint8_t* atLight, int width, bool wideRows) {
    kvp::runRow<squareStepsRow>(wideRows, from, atLeastDark, atLight, width);
}

void darkenRow(const uint8_t* from, uint8_t* dark, uint8_t* tinted, int width, bool wideRows) {
    kvp::runRow<darkenRowTwice>(wideRows, from, dark, tinted, width);
}

int showImageAlpha(unsigned char* view, int viewStep, int width, int height, int phaseX, int phaseY,
                   const unsigned char* mask, int maskStep, unsigned char levelHi, unsigned char levelLo, float feather,
                   int edgeShift, int mode, const unsigned char* colour, bool checkerboard, float zoom, bool wideRows) {
    return runGuarded("kvShowImageAlpha", [&] {
        if (width <= 0 || height <= 0 || mode < KV_VIEW_TINT || mode > KV_VIEW_KEEP_ALT) return 1;
        requireFiniteFeather(feather);
        requirePlane(view, viewStep, width, 4);
        requirePlane(mask, maskStep, width, 1);
        const ViewRows rows(mask, maskStep, width, height, phaseX, phaseY, {levelHi, levelLo, feather, edgeShift}, mode,
                            colour, checkerboard, zoom, wideRows);
        render({view, viewStep, width, height}, rows);
        return 1;
    });
}

}  // namespace kvtools

KV_API int kvShowImageAlpha(unsigned char* view, int viewStep, int width, int height, int phaseX, int phaseY,
                            const unsigned char* mask, int maskStep, unsigned char levelHi, unsigned char levelLo,
                            float feather, int edgeShift, int mode, const unsigned char* colour, bool checkerboard,
                            float zoom) {
    return kvtools::showImageAlpha(view, viewStep, width, height, phaseX, phaseY, mask, maskStep, levelHi, levelLo,
                                   feather, edgeShift, mode, colour, checkerboard, zoom, kvp::hasWideRows());
}
