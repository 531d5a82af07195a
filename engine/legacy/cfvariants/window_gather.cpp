// Gathers of one 3x3 window from the pixel layouts the builders read, and
// the window's pixel numbers.
#include "cfmatting/kcfmatt.h"

namespace {

constexpr int kSide = 3;
constexpr double kByteScale = 1.0 / 255.0;

template <typename S, typename D>
void gather(const S* p, int gap, D* out, double scale) {
    // gap is what remains of a row after three elements, counted in elements rather than bytes.
    for (int r = 0; r < kSide; ++r, p += gap)
        for (int c = 0; c < kSide; ++c, ++p) out[r * kSide + c] = D(*p) * D(scale);
}

}  // namespace

// The scale is converted to the output type, so an integer output works only with a whole scale
// such as 1.
void KCFMatt::gatherWindow_32s(const int32_t* topLeft, int gap, int32_t out[9]) { gather(topLeft, gap, out, 1.0); }

void KCFMatt::gatherWindow_32f(const float* topLeft, int gap, double out[9]) { gather(topLeft, gap, out, 1.0); }

void KCFMatt::gatherWindow_8u(const uchar* topLeft, int gap, double out[9]) { gather(topLeft, gap, out, kByteScale); }

void KCFMatt::gatherWindow_8u_C3(const uchar* topLeft, int gap, double out[27]) {
    const uchar* p = topLeft;
    // Interleaved input becomes one block of nine per channel: channel 2 of the centre pixel lands
    // at 2 * 9 + 4 = 22.
    for (int r = 0; r < kSide; ++r, p += gap)
        for (int c = 0; c < kSide; ++c, p += 3)
            for (int ch = 0; ch < 3; ++ch) out[ch * 9 + r * kSide + c] = double(p[ch]) * kByteScale;
}

void KCFMatt::windowIndices(int x, int y, int width, int32_t out[9]) {
    // For x = 5, y = 2 and width 100 the numbers run from 104 through the centre 205 to 306. The
    // centre must be an interior pixel, or neighbours would fall into adjacent rows.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) out[kSide * (dy + 1) + (dx + 1)] = (y + dy) * width + (x + dx);
}
