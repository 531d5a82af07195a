/*
 * Opens both profiles and builds the transform between them, stopping at the first failure so that
 * `transform_` stays empty.
 */
#include "core/icc_transform.h"

namespace kvicc {
namespace {

// sRGB replaces only an absent profile; one that is given but unreadable yields null.
cmsHPROFILE openProfile(const void* bytes, int len) {
    if (profileGiven(bytes, len)) return cmsOpenProfileFromMem(bytes, cmsUInt32Number(len));
    return cmsCreate_sRGBProfile();
}

}  // namespace

bool profileGiven(const void* bytes, int len) { return bytes && len >= 1; }

IccTransform::IccTransform(const void* srcProfile, int srcProfileLen, const void* dstProfile, int dstProfileLen,
                           cmsUInt32Number format) {
    source_.reset(openProfile(srcProfile, srcProfileLen));
    if (!source_) return;
    destination_.reset(openProfile(dstProfile, dstProfileLen));
    if (!destination_) return;
    // Without the no-cache flag, threads sharing this transform would race on its pixel cache.
    transform_.reset(cmsCreateTransform(source_.get(), format, destination_.get(), format, INTENT_RELATIVE_COLORIMETRIC,
                                        cmsFLAGS_NOCACHE));
}

}  // namespace kvicc
