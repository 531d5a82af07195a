/*
 * Replaces each inner frame of a sequence with a weighted sum of itself and the two frames on
 * either side. Frames are overwritten in place, so a ring of three images keeps the unfiltered
 * copies that later sums still need. The first two and last two frames stay as they are.
 */
#include "legacy/rankfilters/temporal_filter.h"

#include <memory>

#include "platform/primitives/arith_32f.h"

namespace kvlegacy {
namespace {

constexpr int kRing = 3;

template <int N>
kvp::Size samplesOf(const IMG<float, N>& img) {
    // Counts floats rather than pixels across, so one set of primitives serves one and three
    // channels.
    return {img.roiWidth * N, img.roiHeight};
}

template <int N>
void copyInto(const IMG<float, N>& src, IMG<float, N>& dst) {
    kvp::copyPlane(src.roi, src.step, dst.roi, dst.step, samplesOf(src), int(sizeof(float)));
}

// frame += weight * other, through the work image.
template <int N>
void addWeighted(IMG<float, N>& frame, const IMG<float, N>& other, float weight, IMG<float, N>& work) {
    // Scaling happens on a copy, since other is still needed unscaled.
    copyInto(other, work);
    work.status = kvp::mulC32fInPlace(weight, work.roi, work.step, samplesOf(work));
    frame.status = kvp::add32fInPlace(work.roi, work.step, frame.roi, frame.step, samplesOf(frame));
}

template <typename Image, int N>
int filterFrames(Image** frames, int count, const float* w) {
    if (count <= 4) return 0;
    // Ring and work images take the first frame's size once, so the frames must share it.
    const int width = frames[0]->roiWidth, height = frames[0]->roiHeight;
    std::unique_ptr<Image> ring[kRing];
    for (auto& r : ring) r = std::make_unique<Image>(width, height);
    Image work(width, height);
    copyInto(*frames[0], *ring[0]);
    copyInto(*frames[1], *ring[1]);
    int u = 2;
    for (int i = 2; i <= count - 3; ++i) {
        Image& f = *frames[i];
        copyInto(f, *ring[u]);
        f.status = kvp::mulC32fInPlace(w[2], f.roi, f.step, samplesOf(f));
        // Slot u holds frame i, u + 1 frame i - 2 and u + 2 frame i - 1. At i = 3, u is 0 and
        // slots 1 and 2 hold frames 1 and 2.
        addWeighted(f, *ring[(u + 1) % kRing], w[0], work);
        addWeighted(f, *ring[(u + 2) % kRing], w[1], work);
        // Later frames have not been filtered yet and can be read directly.
        addWeighted(f, *frames[i + 1], w[3], work);
        addWeighted(f, *frames[i + 2], w[4], work);
        u = (u + 1) % kRing;
    }
    return 0;
}

}  // namespace

int temporalFilter5(GIMG<float>** frames, int count, const float* weights) {
    return filterFrames<GIMG<float>, 1>(frames, count, weights);
}

int temporalFilter5(IMG3<float>** frames, int count, const float* weights) {
    return filterFrames<IMG3<float>, 3>(frames, count, weights);
}

}  // namespace kvlegacy
