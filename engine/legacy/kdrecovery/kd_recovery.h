// Foreground recovery over the leaves of a KD tree: the region's free
// pixels are cut into tiles by the compute's tiler, and the engine's cell
// recovery runs on a window around every leaf, half a leaf wider on each
// side, in two passes.
#pragma once

#include "compute/kdtree_tiler.h"
#include "kv_compute.h"

// The compute's tiler with what the recovery needs beside it: the colour
// buffer (4 bytes a pixel) and a context the operations here do not use.
// The tiler's known map is the fixed mask and its alpha plane the trimap.
class KDRecoveryTiler : public KDTreeTiler {
public:
    KDRecoveryTiler(uchar* mask, int maskStep, uchar* const planes[3], int planeStep, uchar* trimap, int trimapStep,
                    uchar* colour, int colourStep, int width, int height, void* context)
        : KDTreeTiler(mask, maskStep, planes, planeStep, trimap, trimapStep, width, height),
          colour(colour),
          colourStep(colourStep),
          context(context) {}
    uchar* colour;
    int colourStep;
    void* context;
};

// The window a leaf is recovered on, inclusive, clipped to the region.
struct LeafWindow {
    int x0, x1, y0, y1;
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
};
LeafWindow leafWindow(const KDNode& leaf, int regionWidth, int regionHeight);

// Recovers every leaf of the given pass below node, depth first, left
// before right; one progress step per leaf. Returns 1, or the first failed
// cell's result (the leaves after it are not recovered).
int recoverForegroundKDLeaf(KDRecoveryTiler* tiler, KDNode* node, int pass);

// Region mode: fixes (255) a band of thickness 2 regionMode + 4 centred on
// the region's edge in `fixed` (roiWidth x roiHeight, packed), except where
// the marks backup holds a COMPUTE mark (126), which stays as it was.
void fixRegionBorderBand(const KVPSStructMsk2& r, uchar* fixed);

// The KD-tree recovery of the record's region. Returns 1 (also when the
// whole-picture mode finds too few marks, with nothing changed), an int
// code raised inside, -1 out of memory, -1000 any other failure or an
// unusable record. The trimap leaves exactly as it came, and the progress
// kick counter is disarmed on every return.
int kvRecoverForegroundKDTree(KVPSStructMsk2* rec);
