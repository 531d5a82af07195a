/*
 * Turns processed float blocks back into host samples. Each entry point looks up the layout for
 * its type code, multiplies the caller's floats in place by the inverse of the layout's scale,
 * then converts them to integers. Interleaved three-sample and grey blocks convert straight into
 * the host rows; separate planes and four-sample pixels pass through an integer work plane that is
 * copied into one host sample at a time. Scaling has to come before conversion, and because it
 * changes the source, writing the same block twice would scale it twice.
 */
#include "legacy/hostpixels/host_block_write.h"

#include "legacy/hostpixels/host_pixel_layout.h"
#include "platform/primitives/arith_32f.h"
#include "platform/primitives/arith_const.h"
#include "platform/primitives/channel_copy_cn.h"
#include "platform/primitives/convert_32f.h"

namespace kvlegacy {
namespace {

// Host 16-bit data holds 15-bit values: full intensity is 32768.
constexpr uint16_t kHostFull16 = 32768;

// `samples` counts floats per row, not pixels, so an interleaved caller passes three times its
// width. The reciprocal of the scale is exactly 256 or 32768: a float of 0.5 becomes 128 or 16384.
void scaleForWrite(float* roi, int step, kvp::Size samples, const HostPixelLayout& layout, int32_t* status) {
    const int32_t s = kvp::mulC32fInPlace(1.0f / layout.scale(), roi, step, samples);
    if (status) *status = s;
}

// Float samples to host samples (rounded, saturated, 16-bit capped at full
// intensity); dst is an integer buffer of the layout's sample width.
void convertCapped(const float* src, int srcStep, uchar* dst, int dstStep, kvp::Size size, int channels,
                   const HostPixelLayout& layout) {
    // Eight-bit output needs no cap of its own because saturation already ends at 255: a float of
    // 1.0 scales to 256 and is stored as 255.
    if (!layout.sixteenBit()) {
        kvp::convert32f8uCn(src, srcStep, dst, dstStep, size, channels);
        return;
    }
    auto* d = reinterpret_cast<uint16_t*>(dst);
    kvp::convert32f16uCn(src, srcStep, d, dstStep, size, channels);
    // Saturation alone would let values up to 65535 through: a float of 1.5 scales to 49152 and is
    // pulled back to 32768 here. The threshold sees single samples, hence width times channels.
    kvp::thresholdGTVal16uInPlace(kHostFull16, kHostFull16, d, dstStep, {size.width * channels, size.height});
}

// One integer plane into colour sample i of every host pixel.
template <typename S>
void planeIntoSample(const GIMG<S>& plane, const HostPixelLayout& layout, int i, uchar* origin, int rowBytes,
                     kvp::Size size) {
    // The offset counts samples of S, not bytes: for code 6, i = 1 gives sample 2, which starts at
    // byte 4 of the pixel.
    auto* first = reinterpret_cast<S*>(origin) + layout.firstColourSample + i;
    if constexpr (sizeof(S) == 1) kvp::copy8uC1Cn(plane.roi, plane.step, first, rowBytes, layout.samplesPerPixel, size);
    else kvp::copy16uC1Cn(plane.roi, plane.step, first, rowBytes, layout.samplesPerPixel, size);
}

// S must match the layout's sample width, since convertCapped picks its output format from the
// layout while the work plane is sized from S. writePlanes makes that match.
template <typename S>
void planesIntoHost(float* const planes[3], const int steps[3], kvp::Size size, const HostPixelLayout& layout,
                    uchar* origin, int rowBytes) {
    // One work plane serves the three channels in turn; each is copied out before the next
    // conversion overwrites it.
    GIMG<S> plane(size.width, size.height);
    for (int i = 0; i < 3; ++i) {
        convertCapped(planes[i], steps[i], reinterpret_cast<uchar*>(plane.roi), plane.step, size, 1, layout);
        planeIntoSample(plane, layout, i, origin, rowBytes, size);
    }
}

void writePlanes(float* const planes[3], const int steps[3], kvp::Size size, const HostPixelLayout& layout,
                 uchar* origin, int rowBytes) {
    if (layout.sixteenBit()) planesIntoHost<ushort>(planes, steps, size, layout, origin, rowBytes);
    else planesIntoHost<uchar>(planes, steps, size, layout, origin, rowBytes);
}

// Four-sample pixels: the three channels go through an integer work image
// and one plane at a time into samples 1..3.
template <typename S>
void c3IntoFourSamples(const IMG3<float>& src, kvp::Size size, const HostPixelLayout& layout, uchar* origin,
                       int rowBytes) {
    // The three-channel conversion writes tightly packed pixels and cannot step over the leading
    // host sample, so the result is built here first.
    IMG3<S> rgb(size.width, size.height);
    convertCapped(src.roi, src.step, reinterpret_cast<uchar*>(rgb.roi), rgb.step, size, 3, layout);
    GIMG<S> plane(size.width, size.height);
    for (int i = 0; i < 3; ++i) {
        if constexpr (sizeof(S) == 1) kvp::copy8uCnC1(rgb.roi + i, rgb.step, 3, plane.roi, plane.step, size);
        else kvp::copy16uCnC1(rgb.roi + i, rgb.step, 3, plane.roi, plane.step, size);
        planeIntoSample(plane, layout, i, origin, rowBytes, size);
    }
}

}  // namespace

int f32C3ToPSBlock(IMG3<float>& src, int type, uchar* origin, int rowBytes) {
    const auto layout = colourLayout(type);
    if (!layout) return 0;
    const kvp::Size size{src.roiWidth, src.roiHeight};
    scaleForWrite(src.roi, src.step, {size.width * 3, size.height}, *layout, &src.status);
    // Only the three-sample layouts match the packed float image sample for sample, so only they
    // can be converted directly.
    if (layout->samplesPerPixel == 3) convertCapped(src.roi, src.step, origin, rowBytes, size, 3, *layout);
    else if (layout->sixteenBit()) c3IntoFourSamples<ushort>(src, size, *layout, origin, rowBytes);
    else c3IntoFourSamples<uchar>(src, size, *layout, origin, rowBytes);
    return 1;
}

int f32P3ToPSBlock(GIMG<float>* planes[3], int type, uchar* origin, int rowBytes) {
    const auto layout = colourLayout(type);
    if (!layout || !planes || !planes[0] || !planes[1] || !planes[2]) return 0;
    // The first plane's region sets the size for all three, so the other two must be at least as
    // large.
    const kvp::Size size{planes[0]->roiWidth, planes[0]->roiHeight};
    for (int i = 0; i < 3; ++i) scaleForWrite(planes[i]->roi, planes[i]->step, size, *layout, &planes[i]->status);
    float* const rows[3] = {planes[0]->roi, planes[1]->roi, planes[2]->roi};
    const int steps[3] = {planes[0]->step, planes[1]->step, planes[2]->step};
    writePlanes(rows, steps, size, *layout, origin, rowBytes);
    return 1;
}

int f32P3BufToPSBlock(float* planes[3], const int steps[3], const int* size, int type, uchar* origin, int rowBytes) {
    const auto layout = colourLayout(type);
    if (!layout || !planes || !steps || !size) return 0;
    const kvp::Size block{size[0], size[1]};
    // Bare buffers have no status field to receive the scaling result, hence the null pointer.
    for (int i = 0; i < 3; ++i) scaleForWrite(planes[i], steps[i], block, *layout, nullptr);
    writePlanes(planes, steps, block, *layout, origin, rowBytes);
    return 1;
}

int f32ToPSGrayBlock(GIMG<float>& src, int type, uchar* origin, int rowBytes) {
    const auto layout = greyLayout(type);
    if (!layout) return 0;
    const kvp::Size size{src.roiWidth, src.roiHeight};
    scaleForWrite(src.roi, src.step, size, *layout, &src.status);
    convertCapped(src.roi, src.step, origin, rowBytes, size, 1, *layout);
    return 1;
}

}  // namespace kvlegacy
