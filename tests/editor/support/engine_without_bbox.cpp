// An engine library that lacks one export the editor requires
// (kvMaskBBox): the editor must refuse to start with it.
#include "kvivarnel.h"

// The stubs from here down are only there to be present as exports; none reads its arguments or
// keeps any state. Giving kvMaskBBox a body here as well would leave the refusal untested.
KV_API int kvKeepCutToAlpha(KVPSStructMsk2*, int) { return 1; }
KV_API void kvSetQuickMode(int) {}
KV_API int kvRecoverForegroundCell(KVPSStructMsk2*, bool) { return 1; }
KV_API int kvRecoverDuringComputeOnly(KVPSStructMsk2*) { return 1; }
KV_API int kvHairSelect(KVPSStructMsk2*, int, int, int, int, int) { return 1; }
KV_API int kvColorRangeSelect(KVPSStructMsk2*, int, int, int, int, int, const unsigned char*, int, bool) { return 1; }
KV_API int kvDrawLine8u(unsigned char*, int, int, int, int, int, int, int, unsigned int, char, unsigned char) {
    return 1;
}
// The trailing int* is left as the caller set it, although the stub answers 1 as the others do.
KV_API int kvFloodFillAlpha(unsigned char*, int, int, int, int, int, unsigned char, unsigned char, char, int, int*) {
    return 1;
}
KV_API int kvScaleAlpha(unsigned char*, int, int, int, unsigned char, unsigned char, float, int, int) { return 1; }
KV_API int kvShowImageAlpha(unsigned char*, int, int, int, int, int, const unsigned char*, int, unsigned char,
                            unsigned char, float, int, int, const unsigned char*, bool, float) {
    return 1;
}
// The one writable buffer among these pointers stays untouched, so a caller would see whatever it
// held before.
KV_API int kvShowImageAlphaReduced(const unsigned char*, int, int, int, int, int, const unsigned char*, int,
                                   unsigned char, unsigned char, float, int, int, const unsigned char*, bool, float,
                                   const unsigned char*, int, float, float, int, unsigned char*, int,
                                   const unsigned char*, int) {
    return 1;
}
// With no return value there is nothing to report, so the body is empty.
KV_API void kvShowKeepBlend(unsigned char*, int, int, int, const unsigned char*, int, const unsigned char*, int,
                            float) {}
KV_API int kvDesaturation(unsigned char*, int, int, int, const unsigned char*, int, float) { return 1; }
