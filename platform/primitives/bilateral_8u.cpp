/*
 * Smooths a byte plane with weights that fall with distance and with difference in value.
 * bilateralInit computes the exponentials once and lays them out in the caller's buffer as a
 * StateHeader followed by an array of Tap. bilateralFilter8u then needs only table lookups, sums
 * and one division per pixel, and it never writes to the state.
 */
#include "platform/primitives/bilateral_8u.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/primitives/rounding.h"

namespace kvp {
namespace {

// Marks a buffer filled by bilateralInit; the filter refuses a state that does not start with it.
constexpr uint32_t kStateMagic = 0x42494C38u;  // "BIL8"

// One sampled neighbour: its offset from the centre pixel and the part of its weight that depends
// on distance alone.
struct Tap {
    int dx;
    int dy;
    float weight;
};

struct StateHeader {
    uint32_t magic;
    int type;
    int kernelWidth;
    int kernelHeight;
    int step;
    int tapCount;
    float range[256];  // weight by absolute value difference
};

// Rounds the header size up to a multiple of Tap's alignment. Sizing, initialising and filtering
// must share this offset, and the buffer itself must start at an address aligned for Tap.
size_t tapsOffset() { return (sizeof(StateHeader) + alignof(Tap) - 1) / alignof(Tap) * alignof(Tap); }

// Both divisions drop the remainder: side 9 with step 3 gives 4 / 3 * 3 = 3, so the offsets are
// -3, 0 and 3.
int radiusOnGrid(int kernelSide, int step) { return (kernelSide / 2) / step * step; }

}  // namespace

// The step is not known here, so the size allows for step 1, the densest grid. A 5 x 5 kernel
// reserves 25 taps, of which step 2 later fills 9. The region is only checked for being empty and
// does not affect the size.
Status bilateralGetBufferSize(BilateralType type, Size roi, Size kernel, int* bytes) {
    if (!bytes) return kErrNullPtr;
    if (type != kBilateralGauss) return kErrBadArg;
    if (isEmpty(roi) || isEmpty(kernel)) return kErrSize;
    // An even side still reaches k / 2 on both sides of the centre.
    const size_t tapsX = size_t(kernel.width / 2) * 2 + 1, tapsY = size_t(kernel.height / 2) * 2 + 1;
    const size_t total = tapsOffset() + tapsX * tapsY * sizeof(Tap);
    if (total > size_t(INT32_MAX)) return kErrSize;
    *bytes = int(total);
    return kOk;
}

Status bilateralInit(BilateralType type, Size kernel, float valSquareSigma, float posSquareSigma, int stepInKernel,
                     uint8_t* state) {
    if (!state) return kErrNullPtr;
    // Writing the test as !(sigma > 0) also refuses NaN, which sigma <= 0 would let through.
    if (type != kBilateralGauss || stepInKernel < 1 || !(valSquareSigma > 0.f) || !(posSquareSigma > 0.f))
        return kErrBadArg;
    if (isEmpty(kernel)) return kErrSize;
    const int rx = radiusOnGrid(kernel.width, stepInKernel);
    const int ry = radiusOnGrid(kernel.height, stepInKernel);
    if (rx > kBilateralMaxRadius || ry > kBilateralMaxRadius) return kErrSize;

    StateHeader head{};
    head.magic = kStateMagic;
    head.type = type;
    head.kernelWidth = kernel.width;
    head.kernelHeight = kernel.height;
    head.step = stepInKernel;
    // Two bytes differ by 0 to 255, so the table covers each possible difference.
    for (int d = 0; d < 256; ++d)
        head.range[d] = float(std::exp(-double(d) * double(d) / (2.0 * double(valSquareSigma))));

    auto* taps = reinterpret_cast<Tap*>(state + tapsOffset());
    int n = 0;
    // Both loops start at a negative multiple of the step and so pass through 0, which guarantees
    // the centre tap that the filter's division relies on.
    for (int dy = -ry; dy <= ry; dy += stepInKernel)
        for (int dx = -rx; dx <= rx; dx += stepInKernel) {
            const double d2 = double(dx) * dx + double(dy) * dy;
            taps[n++] = {dx, dy, float(std::exp(-d2 / (2.0 * double(posSquareSigma))))};
        }
    head.tapCount = n;
    // The header goes in last, once the number of taps is known.
    std::memcpy(state, &head, sizeof(head));
    return kOk;
}

// Neighbouring rows are read from src while other threads write dst, so the two planes must not
// overlap.
Status bilateralFilter8u(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi, Size kernel,
                         const uint8_t* state) {
    if (!src || !dst || !state) return kErrNullPtr;
    if (isEmpty(roi) || isEmpty(kernel)) return kErrSize;
    StateHeader head;
    std::memcpy(&head, state, sizeof(head));
    if (head.magic != kStateMagic || head.kernelWidth != kernel.width || head.kernelHeight != kernel.height)
        return kErrBadArg;
    if (radiusOnGrid(kernel.width, head.step) > kBilateralMaxRadius ||
        radiusOnGrid(kernel.height, head.step) > kBilateralMaxRadius)
        return kErrSize;

    const auto* taps = reinterpret_cast<const Tap*>(state + tapsOffset());
    const int tapCount = head.tapCount;
    const float* range = head.range;
    const int width = roi.width;
    const int height = roi.height;

#pragma omp parallel
    {
        // Per-thread row accumulators, made once before the row loop.
        std::vector<float> num(static_cast<size_t>(width)), den(static_cast<size_t>(width));
#pragma omp for schedule(static)
        for (int y = 0; y < height; ++y) {
            const uint8_t* centre = src + ptrdiff_t(y) * srcStep;
            // A thread reuses its accumulators for each row it handles, so the sums of the
            // previous row must be cleared.
            std::fill(num.begin(), num.end(), 0.f);
            std::fill(den.begin(), den.end(), 0.f);
            // Taps form the outer loop, so offset and distance weight stay fixed while a whole row
            // is swept; num and den gather the sums for each column.
            for (int t = 0; t < tapCount; ++t) {
                const Tap tap = taps[t];
                const uint8_t* s = centre + ptrdiff_t(tap.dy) * srcStep + tap.dx;
                for (int x = 0; x < width; ++x) {
                    const int v = s[x];
                    const int diff = v > centre[x] ? v - centre[x] : centre[x] - v;
                    const float w = tap.weight * range[diff];
                    num[x] += w * float(v);
                    den[x] += w;
                }
            }
            uint8_t* out = dst + ptrdiff_t(y) * dstStep;
            // The centre tap has weight 1, so den never falls below 1.
            for (int x = 0; x < width; ++x) out[x] = roundSaturate<uint8_t>(num[x] / den[x]);
        }
    }
    return kOk;
}

}  // namespace kvp
