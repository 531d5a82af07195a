// ICC profiles made by lcms2 and kept as bytes, as a caller would hand them
// over (tests and benchmarks of the colour conversions).
#pragma once
#include <lcms2.h>

#include <vector>

namespace kvtest {

// The profile's bytes; the profile is closed.
inline std::vector<unsigned char> profileBytes(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<unsigned char> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// An RGB profile with a D65 white, the given primaries and one gamma curve
// for all three channels.
inline std::vector<unsigned char> rgbProfileBytes(const cmsCIExyYTRIPLE& primaries, double gamma) {
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return profileBytes(profile);
}

}  // namespace kvtest
