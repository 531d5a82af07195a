// The mask record shared by the editor and the engine, and the compute of
// alpha from the user's KEEP, CUT and COMPUTE marks.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "kv_export.h"

#ifdef __cplusplus
extern "C" {
#endif

// One record per call, filled by the caller; the engine frees nothing in it.
// Always value-initialise a record: the compute reads only some fields, the
// other exports others.
typedef struct KVPSStructMsk2 {
    unsigned char* image;  // picture, 4 bytes a pixel: B, G, R, A
    int32_t imageStep;
    unsigned char* trimap;  // mask bytes, read and written in place
    int32_t trimapStep;
    unsigned char* colour;  // colour buffer, 4 bytes a pixel: B, G, R, A
    int32_t colourStep;
    unsigned char* marksBackup;  // copy of the trimap taken before the compute
    int32_t marksBackupStep;
    int32_t width;  // the whole picture
    int32_t height;
    int32_t roiX;  // region to compute; the compute may grow it
    int32_t roiY;  // and writes the grown region back
    int32_t roiWidth;
    int32_t roiHeight;
    int32_t regionMode;          // 0: whole picture; otherwise merge with old alpha
    uint8_t recoverFg;           // nonzero: recover foreground colours afterwards
    ProgressFn progress;         // may be null
    void* progressUser;          // progress is reported only when both are set
    unsigned char* fgRefColour;  // R, G, B (hair selection only)
    unsigned char* bgRefColour;  // R, G, B (hair selection only)
    void* reserved;              // the GrabCut session (grabCutSession) of the earlier GrabCut driver:
                                 // null until its first call, deleted by its finish; no export reads it,
                                 // callers leave it null
    int32_t bandWidth;           // band rectangle (band-generating tool only)
    int32_t bandHeight;
    int32_t bandX;
    int32_t bandY;
    int32_t mergeMode;  // region compute: 0 lower alpha, 1 higher, else none
} KVPSStructMsk2;

// Result codes of the compute. Int codes raised inside (102, 103 from the
// image classes, 121 to 125 from the sparse solver) are returned unchanged.
enum KvComputeResult {
    ENGINE_OK = 1,
    ENGINE_ERR_TOO_LARGE = -1,
    ENGINE_ERR_FEW_MARKS = -5,
    ENGINE_ERR_LOGGED = -6,
};

// Computes alpha for the unmarked pixels of the record's region in place.
// hiRes 1 selects the high-resolution phases, any other value the lower set.
KV_API int kvKeepCutToAlpha(KVPSStructMsk2* rec, int hiRes);

// Nonzero (low byte) turns the reduced-resolution quick compute on. The
// library loads with quick mode on.
KV_API void kvSetQuickMode(int on);

#ifdef __cplusplus
}  // extern "C"

#if defined(__x86_64__)
// The editor and the engine are built separately: the layout is fixed.
static_assert(offsetof(KVPSStructMsk2, image) == 0);
static_assert(offsetof(KVPSStructMsk2, imageStep) == 8);
static_assert(offsetof(KVPSStructMsk2, trimap) == 16);
static_assert(offsetof(KVPSStructMsk2, trimapStep) == 24);
static_assert(offsetof(KVPSStructMsk2, colour) == 32);
static_assert(offsetof(KVPSStructMsk2, colourStep) == 40);
static_assert(offsetof(KVPSStructMsk2, marksBackup) == 48);
static_assert(offsetof(KVPSStructMsk2, marksBackupStep) == 56);
static_assert(offsetof(KVPSStructMsk2, width) == 60);
static_assert(offsetof(KVPSStructMsk2, height) == 64);
static_assert(offsetof(KVPSStructMsk2, roiX) == 68);
static_assert(offsetof(KVPSStructMsk2, roiY) == 72);
static_assert(offsetof(KVPSStructMsk2, roiWidth) == 76);
static_assert(offsetof(KVPSStructMsk2, roiHeight) == 80);
static_assert(offsetof(KVPSStructMsk2, regionMode) == 84);
static_assert(offsetof(KVPSStructMsk2, recoverFg) == 88);
static_assert(offsetof(KVPSStructMsk2, progress) == 96);
static_assert(offsetof(KVPSStructMsk2, progressUser) == 104);
static_assert(offsetof(KVPSStructMsk2, fgRefColour) == 112);
static_assert(offsetof(KVPSStructMsk2, bgRefColour) == 120);
static_assert(offsetof(KVPSStructMsk2, reserved) == 128);
static_assert(offsetof(KVPSStructMsk2, bandWidth) == 136);
static_assert(offsetof(KVPSStructMsk2, bandHeight) == 140);
static_assert(offsetof(KVPSStructMsk2, bandX) == 144);
static_assert(offsetof(KVPSStructMsk2, bandY) == 148);
static_assert(offsetof(KVPSStructMsk2, mergeMode) == 152);
static_assert(sizeof(KVPSStructMsk2) == 160);
#endif
#endif
