/*
 * Pictures with interleaved or planar samples of 8 or 16 bits become 4-byte display pixels. Each
 * entry point describes its source as a ChannelView, so the later steps need not know how the
 * samples were laid out. The buffers are checked before anything is written, then the sample size
 * picks the template instance and the scale picks the path. Near 1 the pixels are copied straight
 * across; otherwise each channel passes through an 8-bit plane and a linear resize. Exceptions are
 * turned into a result code before they can leave.
 */
#include "core/display_convert.h"

#include <algorithm>
#include <cstring>

#include "core/convert_results.h"
#include "core/img.h"
#include "core/ps_image_type.h"
#include "platform/primitives/channel_copy.h"
#include "platform/primitives/copy_set.h"
#include "platform/primitives/resize_linear_8u.h"

namespace kvconv {
namespace {

// Scale factors within this band convert directly; compared in double
// precision, so 1.01f and 0.99f themselves fall inside.
constexpr double kScaleBandHigh = 1.01;
constexpr double kScaleBandLow = 0.99;
constexpr int kDisplayShift = 7;  // a 16-bit sample shows as its upper bits
constexpr uint8_t kOpaque = 255;

inline uint8_t displayByte(uint8_t v) { return v; }
// The shift takes 32767 to 255 and 16384 to 128, but 32768 to 256, which would wrap to 0 (black)
// in a byte without the clamp.
inline uint8_t displayByte(uint16_t v) { return uint8_t(std::min(v >> kDisplayShift, 255)); }

// Where the R, G and B samples of a picture are: channel c of pixel x in
// row y is the sample at base[c] + y * rowBytes + x * stride samples. A grey
// picture has all three channels on its one sample.
struct ChannelView {
    const uint8_t* base[3];
    int stride;
    int rowBytes;
    int width;
    int height;
    // Read only by the scaled path, which resizes a grey picture once instead of three times; the
    // direct path relies on the three equal bases.
    int channels;  // 3 colour, 1 grey
};

// Copies the bytes because a host row need not be aligned for a 16-bit read. The index counts
// samples, not bytes.
template <typename S>
inline S loadSample(const uint8_t* rowStart, int index) {
    S v;
    std::memcpy(&v, rowStart + ptrdiff_t(index) * ptrdiff_t(sizeof(S)), sizeof(S));
    return v;
}

// Copies the common top-left area one to one and ignores the exact scale. Display pixels beyond
// the picture keep what they held, alpha included, whereas the scaled path blackens them.
template <typename S>
void convertDirect(const ChannelView& v, uint8_t* out, int outStep, int outWidth, int outHeight) {
    const int w = std::min(outWidth, v.width);
    const int h = std::min(outHeight, v.height);
    if (w < 1 || h < 1) return;
#pragma omp parallel for schedule(static)
    for (int y = 0; y < h; ++y) {
        // Widened before multiplying, since the offset of a late row in a large picture can exceed
        // int.
        const ptrdiff_t off = ptrdiff_t(y) * v.rowBytes;
        const uint8_t* r = v.base[0] + off;
        const uint8_t* g = v.base[1] + off;
        const uint8_t* b = v.base[2] + off;
        uint8_t* d = out + ptrdiff_t(y) * outStep;
        for (int x = 0; x < w; ++x) {
            const int i = x * v.stride;
            d[4 * x + 0] = displayByte(loadSample<S>(b, i));
            d[4 * x + 1] = displayByte(loadSample<S>(g, i));
            d[4 * x + 2] = displayByte(loadSample<S>(r, i));
            d[4 * x + 3] = kOpaque;
        }
    }
}

// Brings one channel down to 8 bits, so that a single 8-bit resize serves both sample sizes. The
// plane must be at least as large as the view.
template <typename S>
void fillSourcePlane(const ChannelView& v, int c, GIMG<uchar>& plane) {
#pragma omp parallel for schedule(static)
    for (int y = 0; y < v.height; ++y) {
        const uint8_t* s = v.base[c] + ptrdiff_t(y) * v.rowBytes;
        uchar* d = plane.row(y);
        for (int x = 0; x < v.width; ++x) d[x] = displayByte(loadSample<S>(s, x * v.stride));
    }
}

template <typename S>
void convertScaled(const ChannelView& v, uint8_t* out, int outStep, int outWidth, int outHeight, double scale) {
    if (v.width < 1 || v.height < 1 || outWidth < 1 || outHeight < 1) return;
    const kvp::Size srcSize{v.width, v.height};
    const kvp::Size outSize{outWidth, outHeight};
    // One pair of planes serves all channels in turn. Both are allocated before the first write to
    // `out`, so a failed allocation leaves the display image as it was.
    GIMG<uchar> source(v.width, v.height);
    GIMG<uchar> scaled(outWidth, outHeight);
    // Display pixels the scaled picture does not reach show black, never
    // whatever the fresh plane held.
    kvp::set8u(0, scaled.data, scaled.step, outSize);
    for (int c = 0; c < v.channels; ++c) {
        fillSourcePlane<S>(v, c, source);
        kvp::resizeLinear8u(source.data, source.step, srcSize, scaled.data, scaled.step, outSize, scale, scale);
        if (v.channels == 3) {
            // Channels run R, G, B while display bytes run B, G, R: c = 0 lands on byte 2 and c =
            // 2 on byte 0.
            kvp::copy8uC1C4(scaled.data, scaled.step, out + (2 - c), outStep, outSize);
        } else {
            for (int byte = 0; byte < 3; ++byte)
                kvp::copy8uC1C4(scaled.data, scaled.step, out + byte, outStep, outSize);
        }
    }
    // Covers the whole display area, so pixels outside the scaled picture are opaque black rather
    // than transparent.
    kvp::set8uC4Channel(kOpaque, out + 3, outStep, outSize);
}

template <typename S>
void convertChosen(const ChannelView& v, uint8_t* out, int outStep, int outWidth, int outHeight, float scale) {
    const double s = scale;  // NaN compares false both ways and converts directly
    if (s > kScaleBandHigh || s < kScaleBandLow) convertScaled<S>(v, out, outStep, outWidth, outHeight, s);
    else convertDirect<S>(v, out, outStep, outWidth, outHeight);
}

// Any exception, memory exhaustion included, ends here as the one conversion code. Buffers must
// have been checked already.
int runConversion(const ChannelView& v, PSImageType type, uint8_t* out, int outStep, int outWidth, int outHeight,
                  float scale) {
    try {
        if (PSImageSampleBytes(type) == 1) convertChosen<uint8_t>(v, out, outStep, outWidth, outHeight, scale);
        else convertChosen<uint16_t>(v, out, outStep, outWidth, outHeight, scale);
    } catch (...) {
        return ENGINE_ERR_CONVERT;
    }
    return ENGINE_OK;
}

ChannelView interleavedView(const PSImage& in) {
    const PSPixelLayout layout = PSImagePixelLayout(in.type);
    const int sampleBytes = PSImageSampleBytes(in.type);
    const int channels = PSImageChannels(in.type);
    const auto* data = static_cast<const uint8_t*>(in.data);
    ChannelView v{};
    for (int c = 0; c < 3; ++c) {
        const int sample = layout.firstColourSample + (channels == 3 ? c : 0);
        // A null picture stays null instead of becoming a small offset, so that buffersUsable can
        // recognise it. With 16-bit samples and a first colour sample of 1, channel 2 starts (1 +
        // 2) * 2 = 6 bytes in.
        v.base[c] = data ? data + ptrdiff_t(sample) * sampleBytes : nullptr;
    }
    v.stride = layout.samplesPerPixel;
    v.rowBytes = in.rowBytes;
    v.width = in.width;
    v.height = in.height;
    v.channels = channels;
    return v;
}

// Refuses what the conversion could not address: null buffers, rows that
// overlap, or sizes whose byte counts leave the int range, wherever there is
// something to read or to write.
bool buffersUsable(const ChannelView& v, int sampleBytes, const uint8_t* out, int outStep, int outWidth,
                   int outHeight) {
    // An empty display area is accepted whatever the pointers are, because nothing will be read or
    // written; an empty picture still needs a usable output.
    if (outWidth < 1 || outHeight < 1) return true;
    if (!out || int64_t(outStep) < int64_t(outWidth) * 4) return false;
    if (v.width < 1 || v.height < 1) return true;
    for (int c = 0; c < 3; ++c)
        if (!v.base[c]) return false;
    // Every pixel counts at its full stride: 1000 pixels of 4 two-byte samples need 8000 bytes a
    // row. Meeting this limit also keeps the int index `x * v.stride` in range, and negative row
    // steps fail the comparison.
    const int64_t rowBytes = int64_t(v.width) * v.stride * sampleBytes;
    return int64_t(v.rowBytes) >= rowBytes && rowBytes <= INT32_MAX;
}

// The view does not carry the sample size, so the type has to travel with it and must be the one
// the view was built from.
int convertChecked(const ChannelView& v, PSImageType type, uint8_t* out, int outStep, int outWidth, int outHeight,
                   float scale) {
    if (!buffersUsable(v, PSImageSampleBytes(type), out, outStep, outWidth, outHeight)) return ENGINE_ERR_BAD_INPUT;
    return runConversion(v, type, out, outStep, outWidth, outHeight, scale);
}

}  // namespace
}  // namespace kvconv

KV_API int PSImage2QImage(const PSImage* in, unsigned char* out, int outStep, int outWidth, int outHeight,
                          float scale) {
    if (!in || PSImageChannels(in->type) != 3) return ENGINE_ERR_BAD_INPUT;
    return kvconv::convertChecked(kvconv::interleavedView(*in), in->type, out, outStep, outWidth, outHeight, scale);
}

KV_API int PlanarPSImage2QImage(const PlanarPSImage* in, unsigned char* out, int outStep, int outWidth, int outHeight,
                                float scale) {
    // The plane table is read just below and so is tested here; null entries in it are left to
    // buffersUsable. The planes are taken in the order R, G, B and share one row step.
    if (!in || PSImageChannels(in->type) != 3 || !in->planes) return ENGINE_ERR_BAD_INPUT;
    kvconv::ChannelView v{};
    for (int c = 0; c < 3; ++c) v.base[c] = static_cast<const uint8_t*>(in->planes[c]);
    v.stride = 1;
    v.rowBytes = in->rowBytes;
    v.width = in->width;
    v.height = in->height;
    v.channels = 3;
    return kvconv::convertChecked(v, in->type, out, outStep, outWidth, outHeight, scale);
}

// interleavedView points all three channels at the single grey sample, which is what makes B, G
// and R equal.
int GrayPSImage2QImage(const PSImage* in, unsigned char* out, int outStep, int outWidth, int outHeight, float scale) {
    if (!in || PSImageChannels(in->type) != 1) return ENGINE_ERR_BAD_INPUT;
    return kvconv::convertChecked(kvconv::interleavedView(*in), in->type, out, outStep, outWidth, outHeight, scale);
}
