#include "core/image_pyramid.h"

#include <algorithm>
#include <exception>

#include "core/downsample.h"
#include "core/upsample.h"

namespace {

using Plane = IMG<uchar, 1>;

// The last column (row) of a level whose source had an odd width (height) is
// never reached by the halving: it repeats the one before. A source only one
// pixel wide (high) has no column (row) to halve; its level then takes the
// source's first column (row), sampled every second row (column).
void finishLevel(const Plane& src, Plane& dst, bool oddW, bool oddH) {
    const int halfW = src.roiWidth / 2, halfH = src.roiHeight / 2;
    if (halfW >= 1 && halfH >= 1) {
        dst.replicateBorder(0, 0, oddW ? 1 : 0, oddH ? 1 : 0);
        return;
    }
    for (int y = 0; y < dst.roiHeight; ++y) {
        const uchar* s = src.roiRow(2 * std::min(y, std::max(halfH - 1, 0)));
        uchar* d = dst.roiRow(y);
        for (int x = 0; x < dst.roiWidth; ++x) d[x] = s[2 * std::min(x, std::max(halfW - 1, 0))];
    }
}

// Deletes every image in `owned`, nulling the entries; a broken guard row is
// reported only after all of them are gone.
void deleteAll(Plane** owned, int n) {
    int failure = 0;
    for (int i = 0; i < n; ++i) {
        Plane* p = owned[i];
        owned[i] = nullptr;
        try {
            delete p;
        } catch (int code) {
            if (!failure) failure = code;
        }
    }
    if (failure && std::uncaught_exceptions() == 0) throw failure;
}

}  // namespace

ImagePyramid::ImagePyramid() = default;

ImagePyramid::~ImagePyramid() noexcept(false) { release(); }

IMG<uchar, 1>* ImagePyramid::plane(int c, int level) const {
    if (c < 0 || c > 2 || level < 0 || level > levels) return nullptr;
    return planes[c][level];
}

IMG<uchar, 1>* ImagePyramid::trimap(int level) const { return level < 0 || level > levels ? nullptr : trimaps[level]; }

IMG<uchar, 1>* ImagePyramid::alpha(int level) const { return level < 0 || level > levels ? nullptr : alphas[level]; }

void ImagePyramid::deleteOwnedLevels() {
    Plane* owned[kMaxLevels * 5];
    int n = 0;
    for (int l = 1; l <= kMaxLevels; ++l) {
        Plane** entries[5] = {&planes[0][l], &planes[1][l], &planes[2][l], &trimaps[l], &alphas[l]};
        for (Plane** e : entries) {
            owned[n++] = *e;
            *e = nullptr;
        }
    }
    deleteAll(owned, n);
}

void ImagePyramid::release() {
    for (int c = 0; c < 3; ++c) planes[c][0] = nullptr;
    trimaps[0] = nullptr;
    alphas[0] = nullptr;
    deleteOwnedLevels();
}

int ImagePyramid::build(GIMG<uchar>* const colour[3], GIMG<uchar>* trimapPlane, GIMG<uchar>* alphaPlane, int count) {
    if (count < 0 || count > kMaxLevels) return 1;
    if (!colour || !colour[0] || !colour[1] || !colour[2] || !trimapPlane || !alphaPlane) return 1;

    levels = count;
    release();
    for (int c = 0; c < 3; ++c) planes[c][0] = colour[c];
    trimaps[0] = trimapPlane;
    alphas[0] = alphaPlane;

    for (int l = 1; l <= count; ++l) {
        const int w = alphas[l - 1]->roiWidth, h = alphas[l - 1]->roiHeight;
        const int W = (w + 1) / 2, H = (h + 1) / 2;
        const bool oddW = (w % 2) != 0, oddH = (h % 2) != 0;

        for (int c = 0; c < 3; ++c) {
            planes[c][l] = new Plane(W, H);
            CDnsampleKV2X(*planes[c][l - 1], *planes[c][l], true);
            finishLevel(*planes[c][l - 1], *planes[c][l], oddW, oddH);
        }
        trimaps[l] = new Plane(W, H);
        CDnsampleKV2X(*trimaps[l - 1], *trimaps[l], false);
        finishLevel(*trimaps[l - 1], *trimaps[l], oddW, oddH);

        alphas[l] = new Plane(W, H);
        CDnsampleKV2X(*alphas[l - 1], *alphas[l], false);
        finishLevel(*alphas[l - 1], *alphas[l], oddW, oddH);
    }
    return 0;
}

void ImagePyramid::upsampleLevel(int level) {
    if (level <= 0 || levels < 1) return;
    const int m = std::min(level, levels);
    Plane* coarse = alphas[m];
    Plane* fine = alphas[m - 1];
    const Plane* guide[3] = {planes[0][m - 1], planes[1][m - 1], planes[2][m - 1]};
    // A build cut short by a failure may have left the level incomplete.
    if (!coarse || !fine || !guide[0] || !guide[1] || !guide[2]) return;
    const Plane* coarseList[1] = {coarse};
    Plane* fineList[1] = {fine};
    CUpSampleKV2X(coarseList, fineList, 1, guide, 3, kUpsampleSigma);
}
