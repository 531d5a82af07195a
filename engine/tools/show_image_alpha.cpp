#include "tools/show_image_alpha.h"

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

// The picture darkened to 7/8, then the tint added; one pixel at a time,
// for a row's last few.
inline void tintPixel(const uint8_t* from, uint8_t* px, uint32_t a) {
    const uint32_t p = loadPixel(from), add = tintOf(a);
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

[[gnu::always_inline]] inline void tintRow(const uint8_t* from, uint8_t* px, const uint8_t* m, int width) {
    const Words8 none{};
    const Bytes32 kAlpha = Bytes32(none | kAlphaBits);
    constexpr int kPixels = 8, kChunk = 512;
    alignas(32) uint32_t adds[kChunk];
    for (int x0 = 0; x0 < width; x0 += kChunk) {
        const int n = width - x0 < kChunk ? width - x0 : kChunk;
#pragma omp simd
        for (int i = 0; i < n; ++i) adds[i] = tintOf(m[x0 + i]);
        int i = 0;
        for (; i + kPixels <= n; i += kPixels) {
            uint8_t* p = px + 4 * (x0 + i);
            Bytes32 c, add;
            std::memcpy(&c, from + 4 * (x0 + i), sizeof c);
            std::memcpy(&add, adds + i, sizeof add);
            const Bytes32 q = c >> kDarkenScale, rest = c & 7;
            const Bytes32 roundsUp = Bytes32((rest > 4) | ((rest == 4) & ((q & 1) == 1)));
            const Bytes32 darker = c - (q - roundsUp);  // roundsUp is 0 or -1
            Bytes32 sum = darker + add;
            sum |= Bytes32(sum < darker);  // saturates at 255
            const Bytes32 out = (sum & ~kAlpha) | (c & kAlpha);
            std::memcpy(p, &out, sizeof out);
        }
        for (; i < n; ++i) tintPixel(from + 4 * (x0 + i), px + 4 * (x0 + i), m[x0 + i]);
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

[[gnu::always_inline]] inline void matteRow(uint8_t* px, const uint8_t* m, int width) {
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
        for (int x = 0; x < width; ++x) columnOdd_[size_t(x)] = uint8_t(floorDiv(int64_t(x) + phaseX, side_) & 1);
        return;
    }
    if (!colour) throw BadArgument{"no background colour"};
    colourBgr_[0] = colour[2];
    colourBgr_[1] = colour[1];
    colourBgr_[2] = colour[0];
}

ViewRows::~ViewRows() = default;

bool ViewRows::render(uint8_t* px, int y) const { return render(px, px, y); }

bool ViewRows::render(const uint8_t* from, uint8_t* px, int y) const {
    if (mode_ == 0) {
        if (from != px) std::memcpy(px, from, size_t(width_) * 4);
        return true;  // the mask may be absent then
    }
    const uint8_t* m = matte_ + ptrdiff_t(y) * matteStep_;
    switch (mode_) {
    case KV_VIEW_TINT: kvp::runRow<tintRow>(wide_, from, px, m, width_); return true;
    case KV_VIEW_TRIMAP: kvp::runRow<trimapRow>(wide_, px, m, width_); return true;
    case KV_VIEW_MATTE: kvp::runRow<matteRow>(wide_, px, m, width_); return true;
    default: break;
    }
    if (!checkerboard_) {
        if (from != px) std::memcpy(px, from, size_t(width_) * 4);
        return kvp::compositeWithColour8uC4(px, width_ * 4, m, width_, {width_, 1}, colourBgr_,
                                            pictureWhereHigh_ ? kvp::WeightOn::Picture : kvp::WeightOn::Colour,
                                            wide_) == kvp::kOk;
    }
    const uint8_t rowOdd = uint8_t(floorDiv(int64_t(y) + phaseY_, side_) & 1);
    if (pictureWhereHigh_) kvp::runRow<checkerRow<true>>(wide_, from, px, m, columnOdd_.data(), rowOdd, width_);
    else kvp::runRow<checkerRow<false>>(wide_, from, px, m, columnOdd_.data(), rowOdd, width_);
    return true;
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
