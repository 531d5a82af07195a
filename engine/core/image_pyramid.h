// A stack of up to three half-size levels above the caller's colour planes,
// trimap and alpha plane (level 0), for coarse-to-fine alpha solves.
#pragma once

#include "core/img.h"

class ImagePyramid {
public:
    static constexpr int kMaxLevels = 3;
    static constexpr float kUpsampleSigma = 9.0f;

    ImagePyramid();
    ~ImagePyramid() noexcept(false);
    ImagePyramid(const ImagePyramid&) = delete;
    ImagePyramid& operator=(const ImagePyramid&) = delete;

    // Builds `levels` (0..3) levels above the caller's images; each level is
    // half the one below, rounded up. Returns 0 when built, 1 (and changes
    // nothing) for a level count out of range or a missing image. Level 0 is
    // borrowed, never written; the colour planes' regions are left on their
    // whole images.
    int build(GIMG<uchar>* const colour[3], GIMG<uchar>* trimap, GIMG<uchar>* alpha, int levels);

    // Brings the alpha of min(level, levels) into the level below, guided by
    // that level's colour planes. Does nothing for level <= 0 or when no level
    // above 0 exists.
    void upsampleLevel(int level);

    // Forgets level 0 and deletes the owned levels; safe to repeat.
    void release();

    // The entry, or null for a level outside 0..levels.
    IMG<uchar, 1>* plane(int c, int level) const;
    IMG<uchar, 1>* trimap(int level) const;
    IMG<uchar, 1>* alpha(int level) const;

    int levels = -1;
    IMG<uchar, 1>* planes[3][kMaxLevels + 1] = {};
    IMG<uchar, 1>* trimaps[kMaxLevels + 1] = {};
    IMG<uchar, 1>* alphas[kMaxLevels + 1] = {};

private:
    void deleteOwnedLevels();
};
