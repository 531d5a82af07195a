/*
 * Resizes through the primitives kit, or copies when both shapes already agree. Checks, work
 * buffer and pixel kind come before the kit call, so each throw happens while the destination is
 * still untouched. The scratch buffer lives until the function returns.
 */
#include "core/resize_nx.h"

#include "core/kit_scratch.h"
#include "platform/primitives/resize_sqr_pixel.h"

namespace {

// Extra bytes on top of the kit's reported work size.
constexpr int kResizeBufferSlack = 1024;

bool sameShape(const cv::Mat& a, const cv::Mat& b) {
    if (a.dims != b.dims) return false;
    for (int i = 0; i < a.dims; ++i)
        if (a.size[i] != b.size[i]) return false;
    return true;
}

bool kitPixelFor(int type, kvp::ResizePixel* kind) {
    switch (type) {
    case CV_8UC1: *kind = kvp::ResizePixel::U8C1; return true;
    case CV_16UC1: *kind = kvp::ResizePixel::U16C1; return true;
    case CV_32FC1: *kind = kvp::ResizePixel::F32C1; return true;
    case CV_8UC3: *kind = kvp::ResizePixel::U8C3; return true;
    case CV_16UC3: *kind = kvp::ResizePixel::U16C3; return true;
    case CV_32FC3: *kind = kvp::ResizePixel::F32C3; return true;
    case CV_8UC4: *kind = kvp::ResizePixel::U8AC4; return true;
    default: return false;
    }
}

}  // namespace

void resizeNX(const cv::Mat& in, cv::Mat& out, double /*fx*/, double /*fy*/, int interpolation) {
    if (out.empty()) throw kResizeOutNotAllocated;
    if (out.type() != in.type()) throw kResizeTypeMismatch;
    // The types agree by now, so copyTo finds out already fitting and fills its existing memory
    // instead of reallocating.
    if (sameShape(in, out)) {
        in.copyTo(out);
        return;
    }

    const kvp::Size srcSize{in.cols, in.rows};
    const kvp::Size dstSize{out.cols, out.rows};
    int needed = 0;
    kvp::resizeGetBufSize(srcSize, dstSize, in.channels(), interpolation, &needed);
    // Widened before the addition, so a work size near the int limit cannot overflow.
    const KitScratch buffer(int64_t(needed) + kResizeBufferSlack, kResizeBufferFailed);

    kvp::ResizePixel kind;
    // Tested only after the copy branch: a type missing from the switch still passes when the
    // shapes are equal.
    if (!kitPixelFor(in.type(), &kind)) throw kResizeUnsupportedType;
    // Destination over source: 200 columns into 100 give 0.5.
    const double xFactor = double(out.cols) / double(in.cols);
    const double yFactor = double(out.rows) / double(in.rows);
    // The kit's status is not acted upon: a refused call leaves out as it was.
    kvp::resizeSqrPixel(kind, in.data, srcSize, int(in.step[0]), out.data, int(out.step[0]), dstSize, xFactor, yFactor,
                        interpolation, buffer.get());
}
