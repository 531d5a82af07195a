// One Little CMS transform between two ICC profiles given as bytes in
// memory, a missing one standing for sRGB; profiles and transform are
// released with the object.
#pragma once
#include <lcms2.h>

#include <memory>

namespace kvicc {

// A profile counts as given when its bytes are there and its length is at
// least 1.
bool profileGiven(const void* bytes, int len);

class IccTransform {
public:
    // Relative colorimetric, the same pixel format on both sides, without
    // Little CMS's one-pixel cache so that every thread may share it. Empty
    // when a profile cannot be opened or the transform cannot be made.
    IccTransform(const void* srcProfile, int srcProfileLen, const void* dstProfile, int dstProfileLen,
                 cmsUInt32Number format);

    explicit operator bool() const { return transform_ != nullptr; }
    cmsHTRANSFORM get() const { return transform_.get(); }

private:
    struct ProfileCloser {
        void operator()(void* p) const { cmsCloseProfile(p); }
    };
    struct TransformDeleter {
        void operator()(void* t) const { cmsDeleteTransform(t); }
    };
    std::unique_ptr<void, ProfileCloser> source_, destination_;
    std::unique_ptr<void, TransformDeleter> transform_;
};

}  // namespace kvicc
