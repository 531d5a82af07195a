// The earlier planar mask computation: an alpha matte solved in place in a
// mask plane, guided by three separate 8-bit colour planes, at full, half or
// reduced size as the memory budget allows. Engine-internal; not exported.
#pragma once

#include <cstdint>

#include "core/img.h"

struct KVPSStructMsk {
    void* first;     // not read
    uchar** planes;  // three colour planes, used in the order given
    int32_t planeStep;
    uchar* mask;  // marks in, alpha out
    int32_t maskStep;
    int32_t width;
    int32_t height;
};

// How the scale rule places a call.
enum class MaskAlphaPath { Direct, Half, Scaled };
struct MaskAlphaScale {
    MaskAlphaPath path;
    double factor;  // W: the reduction in each direction the work asks for
};
// The scale rule for a pixel budget (0 when the memory query failed).
MaskAlphaScale maskAlphaScale(int budget, float computeLoad, int width, int height);

// The one-level solve in place in the mask, all images of the size of
// plane 0's region: levels solve, bilateral smoothing, contrast stretch.
// Returns 1; failures leave as exceptions.
int maskAlphaLevel(IMG<uchar, 1>* const planes[3], IMG<uchar, 1>* mask, int reserved1, int solverHi, int solverLo,
                   int stretchHi, int stretchLo);

// What a call depends on beyond its arguments; tests inject their own.
struct MaskAlphaEnv {
    int (*budget)();
    int (*levelSolve)(IMG<uchar, 1>* const planes[3], IMG<uchar, 1>* mask, int reserved1, int solverHi, int solverLo,
                      int stretchHi, int stretchLo);
};
MaskAlphaEnv defaultMaskAlphaEnv();

// Returns 1; on failure e - 1000 for an int e (102 gives -898), else -1000,
// with the caller's mask as it was on entry. Only 0 and 255 of the entry
// mask stay 0 and 255. reserved1 and reserved2 are not read.
int kvMaskAlpha(KVPSStructMsk* rec, int reserved1, float computeLoad, int solverHi, int solverLo, int stretchHi,
                int stretchLo, int reserved2);
int kvMaskAlpha(KVPSStructMsk* rec, int reserved1, float computeLoad, int solverHi, int solverLo, int stretchHi,
                int stretchLo, int reserved2, const MaskAlphaEnv& env);

// The final mark restoration: r 0 over an entry byte other than 0 gives 1,
// r 255 over an entry byte other than 255 gives 254.
uchar restoreMaskMark(uchar entry, uchar computed);
