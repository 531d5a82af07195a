/*
 * Reduces RGB pixels to one luma channel and passes planes between KVPImage records and OpenCV
 * matrices without copying samples. Each RGB converter first checks the type code, then sizes dst,
 * then picks a sample type and a weight row for one of two parallel loops, interleaved or planar.
 * Both loops share lumaOf, and the dst size sets how far they read. The record functions exchange
 * pointers alone, so whoever owns the samples must keep them alive while the other side is in use.
 */
#include "legacy/luma/luma_converters.h"

#include <algorithm>
#include <cstdint>

#include "core/ps_image_type.h"

namespace kvlegacy {
namespace {

constexpr int kMostPlanes = 4;

struct LumaWeights {
    float r, g, b, cap;
};

// The first and last rows are 0.299, 0.587, 0.114 times or over 128.
constexpr LumaWeights k8uTo16s{38.272f, 75.136f, 14.592f, 32767.0f};
// The weights of a row add up to its scale change. White in 8 bits gives 255 * 128 = 32640 on the
// 16-bit side, while 32768 brought down to 8 bits gives about 256 and needs the cap of 255.
constexpr LumaWeights k16uTo16s{0.299f, 0.587f, 0.114f, 32767.0f};
constexpr LumaWeights k8uTo8u{0.299f, 0.587f, 0.114f, 255.0f};
constexpr LumaWeights k16uTo8u{0.0023359375f, 0.0045859375f, 0.000890625f, 255.0f};

// The cap keeps the caller's narrowing cast in range; no lower bound is needed because samples are
// unsigned and weights positive. With k8uTo8u, (10, 20, 30) gives 2.99 + 11.74 + 3.42 = 18.15,
// stored as 18. Regrouping the sum could change its last bit and so the truncated result.
float lumaOf(float r, float g, float b, const LumaWeights& w) {
    const float y = (r * w.r + g * w.g) + b * w.b;
    return std::min(y, w.cap);
}

// Where a colour pixel's samples lie: bytes per sample, samples per pixel,
// index of R. Only codes with three colour samples are accepted.
struct ColourLayout {
    int sampleBytes, samplesPerPixel, first;
};

bool colourLayoutOf(int type, ColourLayout* layout) {
    if (PSImageChannels(type) != 3) return false;
    const PSPixelLayout p = PSImagePixelLayout(type);
    *layout = {PSImageSampleBytes(type), p.samplesPerPixel, p.firstColourSample};
    return true;
}

template <typename S, typename D>
void interleavedLuma(const void* data, int rowBytes, const ColourLayout& l, const LumaWeights& w, cv::Mat& dst) {
#pragma omp parallel for schedule(static)
    for (int r = 0; r < dst.rows; ++r) {
        // rowBytes counts bytes, so the row offset is applied before the cast to S, and in
        // ptrdiff_t so that a large picture does not overflow int.
        const S* row = reinterpret_cast<const S*>(static_cast<const uint8_t*>(data) + ptrdiff_t(r) * rowBytes);
        D* out = dst.ptr<D>(r);
        for (int c = 0; c < dst.cols; ++c) {
            const S* px = row + size_t(c) * l.samplesPerPixel + l.first;
            out[c] = D(lumaOf(float(px[0]), float(px[1]), float(px[2]), w));
        }
    }
}

template <typename S>
void planarLuma(void* const* planes, int rowBytes, int x, int y, const LumaWeights& w, cv::Mat& dst) {
    // Finds the block's row r in plane p: y moves by bytes, while x is added after the cast and
    // moves by samples. Nothing is clipped, so the block must lie inside the planes.
    auto at = [&](int p, int r) {
        return reinterpret_cast<const S*>(static_cast<const uint8_t*>(planes[p]) + ptrdiff_t(y + r) * rowBytes) + x;
    };
#pragma omp parallel for schedule(static)
    for (int r = 0; r < dst.rows; ++r) {
        const S *pr = at(0, r), *pg = at(1, r), *pb = at(2, r);
        uint8_t* out = dst.ptr<uint8_t>(r);
        for (int c = 0; c < dst.cols; ++c) out[c] = uint8_t(lumaOf(float(pr[c]), float(pg[c]), float(pb[c]), w));
    }
}

}  // namespace

int PSRGB2Y16S(int type, const void* data, int rowBytes, int width, int height, cv::Mat& dst) {
    ColourLayout layout;
    // Only the table's codes: any other code was read as 16-bit three-sample
    // pixels, past the rows of an 8-bit or four-sample picture.
    if (!colourLayoutOf(type, &layout)) return 0;
    // create keeps a buffer that already has this size and type, so a dst that is a header over
    // other memory is then filled in place.
    dst.create(height, width, CV_16SC1);
    if (layout.sampleBytes == 1) interleavedLuma<uint8_t, int16_t>(data, rowBytes, layout, k8uTo16s, dst);
    else interleavedLuma<uint16_t, int16_t>(data, rowBytes, layout, k16uTo16s, dst);
    return 1;
}

int PSRGB2Y8U(int type, const void* data, int rowBytes, int width, int height, cv::Mat& dst) {
    ColourLayout layout;
    if (!colourLayoutOf(type, &layout)) return 0;
    dst.create(height, width, CV_8UC1);
    if (layout.sampleBytes == 1) interleavedLuma<uint8_t, uint8_t>(data, rowBytes, layout, k8uTo8u, dst);
    else interleavedLuma<uint16_t, uint8_t>(data, rowBytes, layout, k16uTo8u, dst);
    return 1;
}

int planarPSRGB2Y8U(int type, void** planes, int rowBytes, int width, int height, int x, int y, cv::Mat& dst) {
    // The type code supplies just the channel count and sample width here; the order of colours
    // comes from the planes array.
    if (PSImageChannels(type) != 3 || !planes) return 0;
    dst.create(height, width, CV_8UC1);
    if (PSImageSampleBytes(type) == 1) planarLuma<uint8_t>(planes, rowBytes, x, y, k8uTo8u, dst);
    else planarLuma<uint16_t>(planes, rowBytes, x, y, k16uTo8u, dst);
    return 1;
}

int KVPImageDepth(int type) { return type == IMTYPE_KVPIMAGE_8U ? CV_8U : CV_16S; }

int KVPImageTypeOf(int sixteenBit) { return sixteenBit ? IMTYPE_KVPIMAGE_16S : IMTYPE_KVPIMAGE_8U; }

int Mats2KVPImage(const std::vector<cv::Mat>& mats, KVPImage* out) {
    // The record has four plane places: more would be written past them.
    if (!out || mats.empty() || mats.size() > size_t(kMostPlanes)) return -1;
    out->planeCount = int32_t(mats.size());
    for (size_t i = 0; i < mats.size(); ++i) out->planes[i] = mats[i].data;
    // Size, row step and type are taken from this matrix alone, so the others must match it. Plane
    // places past the count keep their old pointers.
    const cv::Mat& first = mats[0];
    out->height = first.rows;
    out->width = first.cols;
    out->rowBytes = int32_t(first.step[0]);
    out->type = first.type() == CV_8UC1 ? IMTYPE_KVPIMAGE_8U : IMTYPE_KVPIMAGE_16S;
    return 0;
}

int KVPImage2Mats(const KVPImage* in, std::vector<cv::Mat>& out) {
    if (!in || in->planeCount < 0 || in->planeCount > kMostPlanes) return -1;
    out.resize(size_t(in->planeCount));
    // A type other than the 8-bit code is read as signed 16-bit. A rowBytes of 0 means rows
    // without gaps, and the step then follows from the width.
    const int type = in->type == IMTYPE_KVPIMAGE_8U ? CV_8UC1 : CV_16SC1;
    for (int i = 0; i < in->planeCount; ++i)
        out[size_t(i)] = cv::Mat(in->height, in->width, type, in->planes[i],
                                 in->rowBytes ? size_t(in->rowBytes) : cv::Mat::AUTO_STEP);
    return 0;
}

}  // namespace kvlegacy
