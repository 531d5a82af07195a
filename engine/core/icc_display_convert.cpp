// Host pictures into colour-managed display images.
#include "core/convert_results.h"
#include "core/display_convert.h"
#include "core/icc_convert.h"

namespace kvconv {
namespace {

// Grey codes 16 and 32 are shown without colour management.
bool greyNeverManaged(PSImageType type) { return type == 16 || type == 32; }

// Picks the converter only. Every other code goes to the grey one, which refuses those without
// exactly one channel.
bool colourCode(PSImageType type) { return type == 1 || type == 3 || type == 17 || type == 33; }

// A null pair stands for no profiles.
int iccStep(const IccProfilePair* icc, unsigned char* out, int outStep, int outWidth, int outHeight) {
    if (!iccPairGivesProfile(icc)) return ENGINE_OK;
    try {
        // The 1 or 0 is handed on unchanged. On 0 the display image already holds the converted
        // picture, just without colour management.
        return iccConvertQImage(icc->srcProfile, icc->srcProfileLen, icc->dstProfile, icc->dstProfileLen, out, outStep,
                                outWidth, outHeight);
    } catch (...) {
        return ENGINE_ERR_ICC;
    }
}

}  // namespace
}  // namespace kvconv

// The picture is converted first because the colour step works in place on finished display
// pixels; a failed conversion returns before that step. Grey codes 16 and 32 stop after
// conversion, so even an unreadable profile cannot make them fail.
KV_API int PSImageICC2QImage(const IccProfilePair* icc, const PSImage* in, unsigned char* out, int outStep,
                             int outWidth, int outHeight, float scale) {
    if (!in) return ENGINE_ERR_BAD_INPUT;
    const int converted = kvconv::colourCode(in->type)
                              ? PSImage2QImage(in, out, outStep, outWidth, outHeight, scale)
                              : GrayPSImage2QImage(in, out, outStep, outWidth, outHeight, scale);
    if (converted != kvconv::ENGINE_OK) return converted;
    if (kvconv::greyNeverManaged(in->type)) return kvconv::ENGINE_OK;
    return kvconv::iccStep(icc, out, outStep, outWidth, outHeight);
}

// A null picture is refused by the conversion, so it needs no test here. That call also accepts
// only three-channel types, which is why no grey exception appears.
KV_API int PlanarPSImageICC2QImage(const IccProfilePair* icc, const PlanarPSImage* in, unsigned char* out, int outStep,
                                   int outWidth, int outHeight, float scale) {
    const int converted = PlanarPSImage2QImage(in, out, outStep, outWidth, outHeight, scale);
    if (converted != kvconv::ENGINE_OK) return converted;
    return kvconv::iccStep(icc, out, outStep, outWidth, outHeight);
}
