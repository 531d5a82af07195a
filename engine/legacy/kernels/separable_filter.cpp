/*
 * Filters a plane with a row kernel and then a column kernel, in float or 16-bit integers. Both
 * entry points pass their sample type, sum type and finishing function to filterSeparable, which
 * pads the source sideways, runs the row pass into a work plane, pads that plane above and below,
 * and runs the column pass into the caller's memory. Because the borders become real samples, the
 * passes need no border logic. The column border is built from rows that are already filtered, so
 * the two stages cannot be swapped freely.
 */
#include "legacy/kernels/separable_filter.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <type_traits>

#include "platform/primitives/rounding.h"

namespace kvlegacy {
namespace {

constexpr int kWorkAllocFailed = -9;
constexpr int kBadBorderType = -121;

// Returns -1 for an unknown code; the OpenCV constants used here are not negative, so the two
// cannot clash.
int openCvBorder(int borderType) {
    switch (borderType) {
    case 0: return cv::BORDER_CONSTANT;
    case 1: return cv::BORDER_REPLICATE;
    case 2: return cv::BORDER_REFLECT;
    case 3: return cv::BORDER_WRAP;
    default: return -1;
    }
}

struct Reach {
    int before, after;
};

// The two sides add up to n - 1, exactly what the last output sample needs beyond itself. With 4
// taps this gives 1 before and 2 after.
Reach rowReach(int n) { return {(n - 1) / 2, n - 1 - (n - 1) / 2}; }
// An even column kernel has one more border row below than above.
Reach columnReach(int n) {
    const int above = n / 2 - (n % 2 == 0 ? 1 : 0);
    return {above, n - 1 - above};
}

// Rounded division of an integer sum, halves to even, saturated to 16 bits.
short dividedSum(int64_t sum, int divisor) {
    if (divisor == 1) return kvp::saturateTo<short>(sum);
    // Division truncates towards zero, so the remainder decides whether to move one further from
    // zero. For 7 / 2, q is 3 and twice equals d, so the odd q becomes 4; for 5 / 2 the even q
    // stays 2.
    const int64_t q = sum / divisor, r = sum % divisor;
    const int64_t twice = 2 * (r < 0 ? -r : r), d = divisor < 0 ? -int64_t(divisor) : divisor;
    int64_t rounded = q;
    // The sign comes from the operands because q may be 0 and carry none: -3 / 4 has q 0 and must
    // become -1.
    const int sign = ((sum < 0) != (divisor < 0)) ? -1 : 1;
    if (twice > d || (twice == d && (q & 1))) rounded += sign;
    return kvp::saturateTo<short>(rounded);
}

// One pass along rows (horizontal) or columns over a padded plane: output
// (x, y) sums taps over padded samples starting at (x, y).
template <typename T, typename Acc, typename Finish>
void convolvePass(const cv::Mat& padded, cv::Mat& out, const T* taps, int n, bool horizontal, Finish finish) {
#pragma omp parallel for schedule(static)
    for (int y = 0; y < out.rows; ++y) {
        T* o = out.ptr<T>(y);
        for (int x = 0; x < out.cols; ++x) {
            Acc sum = 0;
            for (int k = 0; k < n; ++k)
                sum += Acc(taps[k]) * Acc(horizontal ? padded.ptr<T>(y)[x + k] : padded.ptr<T>(y + k)[x]);
            o[x] = finish(sum);
        }
    }
}

// The float passes run on OpenCV's filter over the padded plane; the 16-bit
// ones need the divisor's rounding and run on the loop above.
template <typename T, typename Acc, typename Finish>
void filterPass(const cv::Mat& padded, cv::Mat& out, const T* taps, int n, bool horizontal, Finish finish) {
    if constexpr (std::is_same_v<T, float>) {
        const cv::Mat kernel(horizontal ? 1 : n, horizontal ? n : 1, CV_32F, const_cast<float*>(taps));
        cv::Mat filtered;
        // Anchor (0, 0) starts the taps at the output position, as convolvePass does, and neither
        // flips the kernel. The border mode affects just the trailing columns or rows, which the
        // crop below drops.
        cv::filter2D(padded, filtered, CV_32F, kernel, cv::Point(0, 0), 0.0, cv::BORDER_REPLICATE);
        // Size and type already match, so copyTo keeps the existing buffer; in the column pass
        // that buffer is the caller's dst.
        filtered(cv::Rect(0, 0, out.cols, out.rows)).copyTo(out);
    } else {
        convolvePass<T, Acc>(padded, out, taps, n, horizontal, finish);
    }
}

template <typename T, typename Acc, typename Finish>
int filterSeparable(const T* src, int srcStep, T* dst, int dstStep, int width, int height, const T* columnKernel,
                    int columnN, const T* rowKernel, int rowN, int borderType, T borderValue, Finish finish) {
    const int border = openCvBorder(borderType);
    if (border < 0) return kBadBorderType;
    if (width < 1 || height < 1 || columnN < 1 || rowN < 1) return 0;
    const int type = cv::DataType<T>::type;
    const cv::Mat source(height, width, type, const_cast<T*>(src), size_t(srcStep));
    cv::Mat destination(height, width, type, dst, size_t(dstStep));
    try {
        const Reach r = rowReach(rowN), c = columnReach(columnN);
        cv::Mat paddedRows, rows(height, width, type), paddedColumns;
        // The source is copied here in full and dst is first written by the last pass, so the two
        // may share memory.
        cv::copyMakeBorder(source, paddedRows, 0, 0, r.before, r.after, border, cv::Scalar::all(borderValue));
        filterPass<T, Acc>(paddedRows, rows, rowKernel, rowN, true, finish);
        // Constant border rows hold the border value itself, not a filtered one.
        cv::copyMakeBorder(rows, paddedColumns, c.before, c.after, 0, 0, border, cv::Scalar::all(borderValue));
        filterPass<T, Acc>(paddedColumns, destination, columnKernel, columnN, false, finish);
    } catch (const cv::Exception&) {
        return kWorkAllocFailed;
    } catch (const std::bad_alloc&) {
        return kWorkAllocFailed;
    }
    return 0;
}

}  // namespace

int filterSeparableBorder_32f(const float* src, int srcStep, float* dst, int dstStep, int width, int height,
                              const float* columnKernel, int columnN, const float* rowKernel, int rowN, int borderType,
                              float borderValue) {
    return filterSeparable<float, float>(src, srcStep, dst, dstStep, width, height, columnKernel, columnN, rowKernel,
                                         rowN, borderType, borderValue, [](float s) { return s; });
}

int filterSeparableBorder_16s(const short* src, int srcStep, short* dst, int dstStep, int width, int height,
                              const short* columnKernel, int columnN, const short* rowKernel, int rowN, int borderType,
                              short borderValue, int divisor) {
    // Zero stands for no scaling and keeps the division in dividedSum defined.
    if (divisor == 0) divisor = 1;
    // The divisor acts in both passes, so the total scale is its square. With kernels 1 1 1 and
    // divisor 3, a flat 30 sums to 90 and returns to 30 twice.
    return filterSeparable<short, int64_t>(src, srcStep, dst, dstStep, width, height, columnKernel, columnN, rowKernel,
                                           rowN, borderType, borderValue,
                                           [divisor](int64_t s) { return dividedSum(s, divisor); });
}

}  // namespace kvlegacy
