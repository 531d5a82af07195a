#include "core/icc_convert.h"

#include "core/icc_transform.h"

#include <omp.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace {

using kvicc::profileGiven;

// Row buffers hold R, G, B pixels, rounded to whole 16-byte blocks with 32
// bytes to spare.
size_t rowBufferBytes(int width) { return size_t(3 * int64_t(width) / 16) * 16 + 32; }

}  // namespace

bool iccPairGivesProfile(const IccProfilePair* icc) {
    return icc && (profileGiven(icc->srcProfile, icc->srcProfileLen) ||
                   profileGiven(icc->dstProfile, icc->dstProfileLen));
}

int iccConvertQImage(const unsigned char* srcProfile, int srcProfileLen, const unsigned char* dstProfile,
                     int dstProfileLen, unsigned char* bgra, int step, int width, int height) {
    if (!profileGiven(srcProfile, srcProfileLen) && !profileGiven(dstProfile, dstProfileLen)) return 1;
    const kvicc::IccTransform transform(srcProfile, srcProfileLen, dstProfile, dstProfileLen, TYPE_RGB_8);
    if (!transform) return 0;
    if (!bgra || width < 1 || height < 1) return 1;

    // One buffer pair for every thread the loop below may run on: the team
    // is capped at the count the pairs were made for.
    const int threads = std::max(1, omp_get_max_threads());
    const size_t bufferBytes = rowBufferBytes(width);
    std::vector<unsigned char> buffers(size_t(threads) * 2 * bufferBytes);
    cmsHTRANSFORM xform = transform.get();

#pragma omp parallel for schedule(static) num_threads(threads)
    for (int y = 0; y < height; ++y) {
        unsigned char* in = buffers.data() + size_t(omp_get_thread_num()) * 2 * bufferBytes;
        unsigned char* outRgb = in + bufferBytes;
        unsigned char* row = bgra + ptrdiff_t(y) * step;
        for (int x = 0; x < width; ++x) {
            in[3 * x + 0] = row[4 * x + 2];
            in[3 * x + 1] = row[4 * x + 1];
            in[3 * x + 2] = row[4 * x + 0];
        }
        cmsDoTransform(xform, in, outRgb, cmsUInt32Number(width));
        for (int x = 0; x < width; ++x) {
            row[4 * x + 0] = outRgb[3 * x + 2];
            row[4 * x + 1] = outRgb[3 * x + 1];
            row[4 * x + 2] = outRgb[3 * x + 0];
        }
    }
    return 1;
}
