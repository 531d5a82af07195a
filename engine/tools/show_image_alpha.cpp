#include "tools/show_image_alpha.h"

#include <memory>
#include <vector>

#include "core/img.h"
#include "kv_tools.h"
#include "platform/primitives/composite_8u.h"
#include "tools/scale_alpha.h"
#include "tools/team_rows.h"
#include "tools/tool_guard.h"

namespace kvtools {
namespace {

constexpr uint16_t kTintAdd = 85;
constexpr uint8_t kDarkenFactor = 7;  // 7/8: multiply by 7, scale 3
constexpr int kDarkenScale = 3;
constexpr uint8_t kCheckerLight = 255;
constexpr uint8_t kCheckerDark = 160;

struct View {
    uint8_t* p;
    int step, width, height;
    uint8_t* row(int y) const { return p + ptrdiff_t(y) * step; }
};

struct Plane {
    const uint8_t* p;
    int step;
    const uint8_t* row(int y) const { return p + ptrdiff_t(y) * step; }
};

// The picture darkened to 7/8, then the marks tinted: computed pixels and
// COMPUTE marks blue, CUT red, KEEP green, other user marks red and green.
void renderTint(const View& v, const Plane& mask) {
#pragma omp parallel for schedule(static) if (worthTeam(v.width, v.height))
    for (int y = 0; y < v.height; ++y) {
        uint8_t* px = v.row(y);
        const uint8_t* m = mask.row(y);
#pragma omp simd
        for (int x = 0; x < v.width; ++x) {
            const uint16_t a = m[x];
            const uint16_t odd = a & 1u;
            const uint16_t unlessCut = a != 1 ? kTintAdd : 0;
            const uint16_t unlessKeep = a != 255 ? kTintAdd : 0;
            const uint16_t addB = odd ? 0 : kTintAdd;
            const uint16_t addG = odd ? unlessCut : 0;
            const uint16_t addR = odd ? unlessKeep : 0;
            const uint16_t b = uint16_t(kvp::mulShiftHalfEven(px[4 * x + 0], kDarkenFactor, kDarkenScale) + addB);
            const uint16_t g = uint16_t(kvp::mulShiftHalfEven(px[4 * x + 1], kDarkenFactor, kDarkenScale) + addG);
            const uint16_t r = uint16_t(kvp::mulShiftHalfEven(px[4 * x + 2], kDarkenFactor, kDarkenScale) + addR);
            px[4 * x + 0] = uint8_t(b > 255 ? 255 : b);
            px[4 * x + 1] = uint8_t(g > 255 ? 255 : g);
            px[4 * x + 2] = uint8_t(r > 255 ? 255 : r);
        }
    }
}

// Flat trimap colours: only 0 is red and only 255 green; a CUT mark of 1,
// like every other value, shows blue.
void renderTrimap(const View& v, const Plane& mask) {
#pragma omp parallel for schedule(static) if (worthTeam(v.width, v.height))
    for (int y = 0; y < v.height; ++y) {
        uint8_t* px = v.row(y);
        const uint8_t* m = mask.row(y);
#pragma omp simd
        for (int x = 0; x < v.width; ++x) {
            const uint8_t a = m[x];
            px[4 * x + 0] = (a != 0 && a != 255) ? 255 : 0;
            px[4 * x + 1] = a == 255 ? 255 : 0;
            px[4 * x + 2] = a == 0 ? 255 : 0;
            px[4 * x + 3] = 255;
        }
    }
}

void renderMatte(const View& v, const Plane& matte) {
#pragma omp parallel for schedule(static) if (worthTeam(v.width, v.height))
    for (int y = 0; y < v.height; ++y) {
        uint8_t* px = v.row(y);
        const uint8_t* m = matte.row(y);
#pragma omp simd
        for (int x = 0; x < v.width; ++x) {
            px[4 * x + 0] = px[4 * x + 1] = px[4 * x + 2] = m[x];
            px[4 * x + 3] = 255;
        }
    }
}

// Floor division, so that squares keep their size across negative offsets.
inline int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Single-precision blend with truncation, picture against the checkerboard's
// grey; the fourth byte stays.
template <bool PictureWhereHigh>
void checkerRow(uint8_t* px, const uint8_t* m, const uint8_t* colOdd, uint8_t rowOdd, int width) {
#pragma omp simd
    for (int x = 0; x < width; ++x) {
        const uint8_t greyByte = (colOdd[x] ^ rowOdd) ? kCheckerDark : kCheckerLight;
        const float w = float(m[x]) / 255.0f;
        const float wp = PictureWhereHigh ? w : 1.0f - w;
        const float gg = float(greyByte) * (PictureWhereHigh ? 1.0f - w : w);
        px[4 * x + 0] = uint8_t(int(float(px[4 * x + 0]) * wp + gg));
        px[4 * x + 1] = uint8_t(int(float(px[4 * x + 1]) * wp + gg));
        px[4 * x + 2] = uint8_t(int(float(px[4 * x + 2]) * wp + gg));
    }
}

void renderChecker(const View& v, const Plane& matte, int phaseX, int phaseY, int side, bool pictureWhereHigh) {
    std::vector<uint8_t> columnOdd(size_t(v.width));
    for (int x = 0; x < v.width; ++x) columnOdd[size_t(x)] = uint8_t(floorDiv(int64_t(x) + phaseX, side) & 1);
    const uint8_t* colOdd = columnOdd.data();
#pragma omp parallel for schedule(static) if (worthTeam(v.width, v.height))
    for (int y = 0; y < v.height; ++y) {
        const uint8_t rowOdd = uint8_t(floorDiv(int64_t(y) + phaseY, side) & 1);
        if (pictureWhereHigh) checkerRow<true>(v.row(y), matte.row(y), colOdd, rowOdd, v.width);
        else checkerRow<false>(v.row(y), matte.row(y), colOdd, rowOdd, v.width);
    }
}

struct RenderArgs {
    int phaseX, phaseY;
    MatteAdjust adjust;
    int mode;
    const uint8_t* colour;  // R, G, B
    bool checkerboard;
    float zoom;
};

void renderComposite(const View& v, const Plane& matte, const RenderArgs& r) {
    const bool pictureWhereHigh = r.mode != KV_VIEW_CUT;
    if (r.checkerboard) {
        renderChecker(v, matte, r.phaseX, r.phaseY, checkerSide(r.zoom), pictureWhereHigh);
        return;
    }
    if (!r.colour) throw BadArgument{"no background colour"};
    const uint8_t bgr[3] = {r.colour[2], r.colour[1], r.colour[0]};
    const kvp::Status s =
        kvp::compositeWithColour8uC4(v.p, v.step, matte.p, matte.step, {v.width, v.height}, bgr,
                                     pictureWhereHigh ? kvp::WeightOn::Picture : kvp::WeightOn::Colour);
    if (s != kvp::kOk) throw "composite failed";
}

void render(const View& v, const Plane& mask, const RenderArgs& r) {
    switch (r.mode) {
    case KV_VIEW_TINT: renderTint(v, mask); return;
    case KV_VIEW_TRIMAP: renderTrimap(v, mask); return;
    case KV_VIEW_KEEP:
    case KV_VIEW_CUT:
    case KV_VIEW_MATTE:
    case KV_VIEW_KEEP_ALT: break;
    default: return;
    }
    // The matte views see the adjusted matte, made on a private copy so the
    // caller's mask is never written.
    std::unique_ptr<GIMG<uchar>> adjusted;
    Plane matte = mask;
    if (!isIdentity(r.adjust)) {
        adjusted = std::make_unique<GIMG<uchar>>(v.width, v.height);
        copyMatte(mask.p, mask.step, adjusted->data, adjusted->step, v.width, v.height);
        scaleAlphaPlane(adjusted->data, adjusted->step, v.width, v.height, r.adjust, false);
        matte = {adjusted->data, adjusted->step};
    }
    if (r.mode == KV_VIEW_MATTE) renderMatte(v, matte);
    else renderComposite(v, matte, r);
}

}  // namespace

int checkerSide(float zoom) { return kvCheckerSide(zoom); }

}  // namespace kvtools

KV_API int kvShowImageAlpha(unsigned char* view, int viewStep, int width, int height, int phaseX, int phaseY,
                            const unsigned char* mask, int maskStep, unsigned char levelHi, unsigned char levelLo,
                            float feather, int edgeShift, int mode, const unsigned char* colour, bool checkerboard,
                            float zoom) {
    using namespace kvtools;
    return runGuarded("kvShowImageAlpha", [&] {
        if (width <= 0 || height <= 0 || mode < KV_VIEW_TINT || mode > KV_VIEW_KEEP_ALT) return 1;
        requireFiniteFeather(feather);
        requirePlane(view, viewStep, width, 4);
        requirePlane(mask, maskStep, width, 1);
        const RenderArgs args{phaseX, phaseY, {levelHi, levelLo, feather, edgeShift}, mode, colour, checkerboard, zoom};
        render({view, viewStep, width, height}, {mask, maskStep}, args);
        return 1;
    });
}
