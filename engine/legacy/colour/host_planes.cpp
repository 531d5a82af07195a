/*
 * Converts between a host's interleaved three-channel rows and separate 16-bit planes, and between
 * RGB and YUV on such planes. The functions that take a host buffer share one path: clipped()
 * finds the rectangle both sides can hold, forPlacedRows() runs its rows in parallel, and the
 * per-row code pairs a host row with the matching plane rows. The two P3 functions convert in
 * place without a host buffer. No state is kept between calls, so the caller must read planes back
 * with the same scale they were stored with.
 */
#include "legacy/colour/host_planes.h"

#include <algorithm>
#include <cmath>

#include "legacy/borders/replicate_border.h"

namespace kvlegacy {
namespace {

constexpr int kMost15Bit = 32767;
constexpr int kOneChannelScale = 127;  // 255 -> 32385
constexpr int kThreeChannelShift = 7;  // v * 128, 255 -> 32640

// The rectangle shared by picture and plane: its size, and where it starts inside the plane's
// region. On the host side it starts at the first pixel.
struct Placement {
    int w, h, x0, y0;
};

Placement clipped(int width, int height, const GIMG<short>& plane0, bool centred) {
    Placement p;
    p.w = std::min(width, plane0.roiWidth);
    p.h = std::min(height, plane0.roiHeight);
    // A 91-wide picture in a 100-wide plane gives x0 = (100 - 91) / 2 = 4, leaving 5 columns on
    // the right. A picture wider than the plane gives x0 = 0, and its extra right-hand columns are
    // skipped rather than trimmed on both sides.
    p.x0 = centred ? (plane0.roiWidth - p.w) / 2 : 0;
    p.y0 = centred ? (plane0.roiHeight - p.h) / 2 : 0;
    return p;
}

template <typename S>
const S* hostRow(const void* data, int rowBytes, int y) {
    // The step is in bytes, so the offset is added before the cast to the sample type. Widening y
    // first keeps the product from overflowing int on large pictures.
    return reinterpret_cast<const S*>(static_cast<const uint8_t*>(data) + ptrdiff_t(y) * rowBytes);
}
template <typename S>
S* hostRow(void* data, int rowBytes, int y) {
    return reinterpret_cast<S*>(static_cast<uint8_t*>(data) + ptrdiff_t(y) * rowBytes);
}

// Without the cap, a host value of 32768 would turn into -32768 as a short; it becomes 32767
// instead.
short readSample16(uint16_t v) { return short(std::min<int>(v, kMost15Bit)); }

// Runs `pixel(hostRowY, planeRows, x)` over the placed picture, rows in parallel.
template <typename Pixel>
void forPlacedRows(const Placement& p, Pixel pixel) {
#pragma omp parallel for schedule(static)
    // The callback gets only the row number and may write only to that row, because other rows run
    // at the same time. The loop ends with a barrier, so the rectangle is complete on return.
    for (int y = 0; y < p.h; ++y) pixel(y);
}

// Casts away const so that one row accessor serves for writing too; use it only on planes the
// caller handed over for output.
short* planeRow(const GIMG<short>& plane, int y) { return const_cast<short*>(plane.roiRow(y)); }

struct Yuv {
    float y, u, v;
};

// U and V are scaled differences from luma, so grey gives 0 in both. For inputs up to 32767 the
// largest U is about 0.492 * 0.886 * 32767 = 14284 and the largest V about 20145, so both fit a
// short.
Yuv toYuv(float r, float g, float b) {
    const float y = 0.299f * r + 0.587f * g + 0.114f * b;
    return {y, 0.492f * (b - y), 0.877f * (r - y)};
}

struct Rgb {
    float r, g, b;
};

// Inverse of toYuv() with rounded factors: 1.14 is about 1 / 0.877 and 2.032 about 1 / 0.492.
// Results can fall outside the sample range, so callers clamp them.
Rgb toRgb(float y, float u, float v) { return {y + 1.14f * v, y - 0.394f * u - 0.581f * v, y + 2.032f * u}; }

// Clamping comes before the integer casts, since converting an out-of-range float to an integer
// type is undefined.
float clampTo(float v, float hi) { return std::min(hi, std::max(0.0f, v)); }

}  // namespace

int kvPSGet1Ch(int is16Bit, const void* data, int rowBytes, int width, int height, GIMG<short>* plane, int channel) {
    const int c = std::clamp(channel, 0, 2);
    const Placement p = clipped(width, height, *plane, false);
    forPlacedRows(p, [&](int y) {
        short* d = planeRow(*plane, y);
        if (is16Bit) {
            const uint16_t* s = hostRow<uint16_t>(data, rowBytes, y);
            for (int x = 0; x < p.w; ++x) d[x] = readSample16(s[3 * x + c]);
        } else {
            const uint8_t* s = hostRow<uint8_t>(data, rowBytes, y);
            // At most 255 * 127 = 32385, so the product fits a short.
            for (int x = 0; x < p.w; ++x) d[x] = short(s[3 * x + c] * kOneChannelScale);
        }
    });
    return 1;
}

int kvPSSet1Ch(int is16Bit, void* data, int rowBytes, int width, int height, const GIMG<short>* plane, int channel) {
    const int c = std::clamp(channel, 0, 2);
    const Placement p = clipped(width, height, *plane, false);
    forPlacedRows(p, [&](int y) {
        const short* s = plane->roiRow(y);
        if (is16Bit) {
            uint16_t* d = hostRow<uint16_t>(data, rowBytes, y);
            // Only channel c of each pixel is written; the other two keep the host's values.
            // Negative plane samples become 0, as a direct cast would wrap them to large unsigned
            // numbers.
            for (int x = 0; x < p.w; ++x) d[3 * x + c] = uint16_t(std::max<short>(0, s[x]));
        } else {
            uint8_t* d = hostRow<uint8_t>(data, rowBytes, y);
            for (int x = 0; x < p.w; ++x)
                d[3 * x + c] = uint8_t(std::min(255, std::max<int>(0, s[x]) / kOneChannelScale));
        }
    });
    return 1;
}

int kvRGBPSToP3(int is16Bit, const void* data, int rowBytes, int width, int height, P3Image<short>* planes) {
    // Offsets come from plane 0 alone and are used for all three planes, so the planes must share
    // its size.
    const Placement p = clipped(width, height, (*planes)[0], true);
    forPlacedRows(p, [&](int y) {
        for (int c = 0; c < 3; ++c) {
            short* d = planeRow((*planes)[c], p.y0 + y) + p.x0;
            if (is16Bit) {
                const uint16_t* s = hostRow<uint16_t>(data, rowBytes, y);
                for (int x = 0; x < p.w; ++x) d[x] = readSample16(s[3 * x + c]);
            } else {
                const uint8_t* s = hostRow<uint8_t>(data, rowBytes, y);
                for (int x = 0; x < p.w; ++x) d[x] = short(s[3 * x + c] << kThreeChannelShift);
            }
        }
    });
    return 1;
}

int kvRGBP3ToPS(P3Image<short>* planes, int is16Bit, void* data, int rowBytes, int width, int height) {
    const Placement p = clipped(width, height, (*planes)[0], true);
    forPlacedRows(p, [&](int y) {
        for (int c = 0; c < 3; ++c) {
            const short* s = (*planes)[c].roiRow(p.y0 + y) + p.x0;
            if (is16Bit) {
                uint16_t* d = hostRow<uint16_t>(data, rowBytes, y);
                for (int x = 0; x < p.w; ++x) d[3 * x + c] = uint16_t(std::max<short>(0, s[x]));
            } else {
                uint8_t* d = hostRow<uint8_t>(data, rowBytes, y);
                // No upper clamp is needed, since 32767 >> 7 is 255. Negative samples are handled
                // first because their shifted value would wrap in the byte cast.
                for (int x = 0; x < p.w; ++x) d[3 * x + c] = s[x] < 0 ? 0 : uint8_t(s[x] >> kThreeChannelShift);
            }
        }
    });
    return 1;
}

int kvRGBToYUV(const uint8_t* data, int rowBytes, int width, int height, P3Image<short>* planes) {
    P3Image<short>& pl = *planes;
    const Placement p = clipped(width, height, pl[0], true);
    // The factors of toYuv() times 128: 0.492 * 128 = 62.976 and 0.877 * 128 = 112.256, so scaling
    // and conversion take one multiplication.
    constexpr float kScale = 128.0f, kScaleU = 62.976f, kScaleV = 112.256f;
    forPlacedRows(p, [&](int y) {
        const uint8_t* s = hostRow<uint8_t>(data, rowBytes, y);
        short* py = planeRow(pl[0], p.y0 + y) + p.x0;
        short* pu = planeRow(pl[1], p.y0 + y) + p.x0;
        short* pv = planeRow(pl[2], p.y0 + y) + p.x0;
        for (int x = 0; x < p.w; ++x) {
            const float r = s[3 * x], g = s[3 * x + 1], b = s[3 * x + 2];
            const float lum = 0.299f * r + 0.587f * g + 0.114f * b;
            py[x] = short(kScale * lum);
            pu[x] = short(kScaleU * (b - lum));
            pv[x] = short(kScaleV * (r - lum));
        }
    });
    // What is left of the region on the far sides; with an odd surplus these margins are one wider
    // than the near ones. Replication has to follow the fill because it copies the picture's edge
    // samples outward.
    const int right = pl[0].roiWidth - p.w - p.x0, bottom = pl[0].roiHeight - p.h - p.y0;
    for (int c = 0; c < 3; ++c) replicateBorder(pl[c], p.x0, p.y0, right, bottom);
    return 1;
}

int kvRGBToYUV(const int16_t* data, int rowBytes, int width, int height, P3Image<short>* planes) {
    P3Image<short>& pl = *planes;
    const Placement p = clipped(width, height, pl[0], true);
    forPlacedRows(p, [&](int y) {
        const int16_t* s = hostRow<int16_t>(data, rowBytes, y);
        for (int x = 0; x < p.w; ++x) {
            // The samples go in at their own scale, so these planes must be read back with the
            // 16-bit kvYUVToRGB(), not the 8-bit one, which divides by 128.
            const Yuv o = toYuv(s[3 * x], s[3 * x + 1], s[3 * x + 2]);
            planeRow(pl[0], p.y0 + y)[p.x0 + x] = short(o.y);
            planeRow(pl[1], p.y0 + y)[p.x0 + x] = short(o.u);
            planeRow(pl[2], p.y0 + y)[p.x0 + x] = short(o.v);
        }
    });
    return 1;
}

int kvYUVToRGB(P3Image<short>* planes, uint8_t* data, int rowBytes, int width, int height) {
    P3Image<short>& pl = *planes;
    const Placement p = clipped(width, height, pl[0], true);
    // Exactly 1 / 128, the inverse of the scale used by the 8-bit kvRGBToYUV().
    constexpr float kUnscale = 0.0078125f;
    forPlacedRows(p, [&](int y) {
        uint8_t* d = hostRow<uint8_t>(data, rowBytes, y);
        for (int x = 0; x < p.w; ++x) {
            const int px = p.x0 + x, py = p.y0 + y;
            const Rgb o = toRgb(pl[0].roiRow(py)[px] * kUnscale, pl[1].roiRow(py)[px] * kUnscale,
                                pl[2].roiRow(py)[px] * kUnscale);
            d[3 * x] = uint8_t(clampTo(o.r, 255.0f));
            d[3 * x + 1] = uint8_t(clampTo(o.g, 255.0f));
            d[3 * x + 2] = uint8_t(clampTo(o.b, 255.0f));
        }
    });
    return 1;
}

int kvYUVToRGB(P3Image<short>* planes, uint16_t* data, int rowBytes, int width, int height) {
    P3Image<short>& pl = *planes;
    const Placement p = clipped(width, height, pl[0], true);
    forPlacedRows(p, [&](int y) {
        uint16_t* d = hostRow<uint16_t>(data, rowBytes, y);
        for (int x = 0; x < p.w; ++x) {
            const int px = p.x0 + x, py = p.y0 + y;
            const Rgb o = toRgb(pl[0].roiRow(py)[px], pl[1].roiRow(py)[px], pl[2].roiRow(py)[px]);
            d[3 * x] = uint16_t(clampTo(o.r, float(kMost15Bit)));
            d[3 * x + 1] = uint16_t(clampTo(o.g, float(kMost15Bit)));
            d[3 * x + 2] = uint16_t(clampTo(o.b, float(kMost15Bit)));
        }
    });
    return 1;
}

int kvP3RGB2YUV(P3Image<short>* planes) {
    P3Image<short>& pl = *planes;
    const int w = pl.regionWidth(), h = pl.regionHeight();
#pragma omp parallel for schedule(static)
    for (int y = 0; y < h; ++y) {
        short *r = planeRow(pl[0], y), *g = planeRow(pl[1], y), *b = planeRow(pl[2], y);
        for (int x = 0; x < w; ++x) {
            // All three samples are read before any is stored, which is what makes the in-place
            // conversion work.
            const Yuv o = toYuv(r[x], g[x], b[x]);
            r[x] = short(o.y);
            g[x] = short(o.u);
            b[x] = short(o.v);
        }
    }
    return 1;
}

int kvP3YUV2RGB(P3Image<short>* planes) {
    P3Image<short>& pl = *planes;
    const int w = pl.regionWidth(), h = pl.regionHeight();
#pragma omp parallel for schedule(static)
    for (int y = 0; y < h; ++y) {
        short *py = planeRow(pl[0], y), *pu = planeRow(pl[1], y), *pv = planeRow(pl[2], y);
        for (int x = 0; x < w; ++x) {
            const Rgb o = toRgb(py[x], pu[x], pv[x]);
            // The planes now hold R, G, B in order, limited to 0..32767 so that the cast to short
            // cannot overflow.
            py[x] = short(clampTo(o.r, float(kMost15Bit)));
            pu[x] = short(clampTo(o.g, float(kMost15Bit)));
            pv[x] = short(clampTo(o.b, float(kMost15Bit)));
        }
    }
    return 1;
}

// Combines deviations as for independent channels: the root of the summed squares of coefficient
// times deviation. Signs of the U and V coefficients drop out in the squares. Deviations of 1, 1,
// 1 give Y = sqrt(0.0894 + 0.3446 + 0.0130), about 0.669. Results are stored last, so input and
// output may be the same array.
void rgbSigmaToYuv(const float rgb[3], float yuv[3]) {
    auto norm = [&](float a, float b, float c) {
        return std::sqrt((a * rgb[0]) * (a * rgb[0]) + (b * rgb[1]) * (b * rgb[1]) + (c * rgb[2]) * (c * rgb[2]));
    };
    const float y = norm(0.299f, 0.587f, 0.114f), u = norm(0.147f, 0.289f, 0.436f), v = norm(0.615f, 0.515f, 0.1f);
    yuv[0] = y;
    yuv[1] = u;
    yuv[2] = v;
}

void yuvSigmaToRgb(const float yuv[3], float rgb[3]) {
    const float y2 = yuv[0] * yuv[0], u2 = yuv[1] * yuv[1], v2 = yuv[2] * yuv[2];
    // The weights below invert the squared coefficients of rgbSigmaToYuv() and include negative
    // ones, so a variance can come out below 0. For (1, 0, 0) R would be -2.4877 and is set to 0,
    // while G is sqrt(3.5966), about 1.896.
    auto root = [](float v) { return std::sqrt(std::max(0.0f, v)); };
    const float r = root(-2.4877f * y2 + 0.0001f * u2 + 3.232f * v2);
    const float g = root(3.5966f * y2 - 0.2018f * u2 - 0.8386f * v2);
    const float b = root(-1.2974f * y2 + 5.3491f * u2 + 0.0011f * v2);
    rgb[0] = r;
    rgb[1] = g;
    rgb[2] = b;
}

int kvIppi16sTo16u(short* data, int step, const int* size) {
    const int w = size[0], h = size[1];
#pragma omp parallel for schedule(static)
    for (int y = 0; y < h; ++y) {
        auto* r = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(data) + ptrdiff_t(y) * step);
        // Flipping the top bit shifts the range by 32768: -32768 becomes 0, 0 becomes 32768 and
        // 32767 becomes 65535. Applying it twice restores the sample, so the opposite direction
        // simply calls this function. The step is in bytes.
        for (int x = 0; x < w; ++x) r[x] = uint16_t(r[x] ^ 0x8000u);
    }
    return 1;
}

int kvIppi16uTo16s(short* data, int step, const int* size) { return kvIppi16sTo16u(data, step, size); }

}  // namespace kvlegacy
