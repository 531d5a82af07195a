#include "core/icc_convert.h"

#include "core/icc_transform.h"

#include <cstddef>

using kvicc::profileGiven;

bool iccPairGivesProfile(const IccProfilePair* icc) {
    return icc &&
           (profileGiven(icc->srcProfile, icc->srcProfileLen) || profileGiven(icc->dstProfile, icc->dstProfileLen));
}

int iccConvertQImage(const unsigned char* srcProfile, int srcProfileLen, const unsigned char* dstProfile,
                     int dstProfileLen, unsigned char* bgra, int step, int width, int height) {
    if (!profileGiven(srcProfile, srcProfileLen) && !profileGiven(dstProfile, dstProfileLen)) return 1;
    // Little CMS reads and writes the display's B, G, R, A bytes itself, in
    // place: the colour bytes are transformed and the fourth byte is left as
    // it was.
    const kvicc::IccTransform transform(srcProfile, srcProfileLen, dstProfile, dstProfileLen, TYPE_BGRA_8);
    if (!transform) return 0;
    if (!bgra || width < 1 || height < 1) return 1;
    cmsHTRANSFORM xform = transform.get();
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y) {
        unsigned char* row = bgra + ptrdiff_t(y) * step;
        cmsDoTransform(xform, row, row, cmsUInt32Number(width));
    }
    return 1;
}
