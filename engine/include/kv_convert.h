// Host picture records, display converters, 15-bit plane converters and
// ICC colour-managed display conversion.
//
// Display images are 4-byte pixels B, G, R, A in the caller's memory; every
// pixel a converter writes gets alpha 255. Host 16-bit samples are on the
// host's 15-bit scale (32768 is full intensity).
#pragma once
#include <stdint.h>

#include "kv_export.h"

#ifdef __cplusplus
extern "C" {
#endif

// Host pixel-type code. Interleaved pixel layouts:
//   1  R,G,B 8-bit        3  R,G,B 16-bit
//   5  X,R,G,B 8-bit      6  X,R,G,B 16-bit (X: a fourth sample, not read)
//   7  grey 8-bit         8  grey 16-bit
//   16 grey 8-bit         32 grey 16-bit
//   17, 18 R,G,B 8-bit    33, 34 R,G,B 16-bit
// Any other code has no channels and is refused.
typedef int32_t PSImageType;

// An interleaved host picture; the caller keeps it and its samples alive
// during the call.
typedef struct PSImage {
    int32_t type;      // PSImageType
    void* data;        // first sample of row 0
    int32_t rowBytes;  // bytes from one row to the next
    int32_t width;
    int32_t height;
} PSImage;

// A planar host colour picture: three planes R, G, B, one sample per pixel,
// all with rowBytes bytes per row.
typedef struct PlanarPSImage {
    int32_t type;
    void** planes;
    int32_t rowBytes;
    int32_t width;
    int32_t height;
} PlanarPSImage;

// ICC profiles as bytes in memory. A null pointer or a length below 1 counts
// as no profile; a missing one of the two is taken as sRGB.
typedef struct IccProfilePair {
    const unsigned char* srcProfile;
    int32_t srcProfileLen;
    const unsigned char* dstProfile;
    int32_t dstProfileLen;
} IccProfilePair;

enum KvPictureType {
    IMTYPE_KVPIMAGE_8U = 65,    // 8-bit unsigned samples, one grey plane
    IMTYPE_KVPIMAGE_16S = 66,   // 16-bit signed samples 0..32767, planes R, G, B
    IMTYPE_QIMAGE_8UC1 = 67,    // display buffer of one byte per pixel
    IMTYPE_QIMAGE_8UBGRA = 68,  // display buffer of 4 bytes per pixel B, G, R, A
};

// The engine's planar picture: 1 plane of type 65 or 3 planes of type 66.
// The fourth plane place is for alpha and is never read.
typedef struct KVPImage {
    int32_t type;
    int32_t planeCount;
    void* planes[4];
    int32_t rowBytes;
    int32_t width;
    int32_t height;
} KVPImage;

// The caller's display buffer.
typedef struct QImageDesc {
    unsigned char* data;
    int32_t bytesPerLine;
    int32_t width;
    int32_t height;
    int32_t qImType;  // 68 or 67
} QImageDesc;

// Results of the converters besides KV_OK (1).
enum KvConvertResult {
    ENGINE_ERR_BAD_INPUT = -3,   // wrong channel count, a null record or buffer, or (15-bit planes) sizes below 1
    ENGINE_ERR_ICC = -500,       // the ICC step failed (memory, for example)
    ENGINE_ERR_CONVERT = -1001,  // a failure inside the conversion
};

// One plane of 8-bit samples v to host samples (v + 1) * 128. Returns 1;
// -3 for a null plane, a size below 1, a step shorter than a row, or a
// 16-bit plane whose address or step is odd;
// -1 when memory runs out; -1000 for any other failure.
KV_API int psC1U8toU15(const uint8_t* src, int srcStep, int width, int height, uint16_t* dst, int dstStep);
// One plane of host samples v to (v - 128) / 128, below 0 taken as 0, rounded
// to nearest with halves to even, at most 255. Results as psC1U8toU15.
KV_API int psC1U15toU8(const uint16_t* src, int srcStep, int width, int height, uint8_t* dst, int dstStep);

// A colour picture into a display image of outWidth x outHeight pixels,
// scaled by `scale` when it lies outside 0.99..1.01, else cropped or padded
// at the top-left corner (padding untouched). 16-bit samples show as v >> 7,
// at most 255. Returns 1; -3 when the code has not three channels, or for a
// null buffer, a step shorter than a row or a picture too large to address
// where there is something to convert; -1001 for a failure inside the
// conversion.
KV_API int PSImage2QImage(const PSImage* in, unsigned char* out, int outStep, int outWidth, int outHeight, float scale);
KV_API int PlanarPSImage2QImage(const PlanarPSImage* in, unsigned char* out, int outStep, int outWidth, int outHeight,
                                float scale);

// The conversions above followed by a transform from the source profile to
// the display profile (relative colorimetric). A null pair means no profiles.
// Returns the conversion's result when not 1; else 1, or 0 when a profile
// cannot be opened or the transform cannot be made (the plain conversion
// stays); -500 when the ICC step fails. Codes 1, 3, 17 and 33 are colour,
// every other code goes the grey way (so 5, 6, 18 and 34 give -3); codes 16
// and 32 are never colour-managed.
KV_API int PSImageICC2QImage(const IccProfilePair* icc, const PSImage* in, unsigned char* out, int outStep,
                             int outWidth, int outHeight, float scale);
KV_API int PlanarPSImageICC2QImage(const IccProfilePair* icc, const PlanarPSImage* in, unsigned char* out, int outStep,
                                   int outWidth, int outHeight, float scale);

// The engine's planar picture into a display buffer. Returns 1; -6 for a
// refusal, its text in the trace text (getErrMsg); e - 1000 for an engine
// int code e; -1000 for any other failure. `icc` may be null.
KV_API int kvKVPImage2QImage(const IccProfilePair* icc, const KVPImage* in_p, QImageDesc* qImOut_p);

#ifdef __cplusplus
}
#endif
