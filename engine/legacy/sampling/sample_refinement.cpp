// Stage 2 of the sample-gathering matting and the whole computation.
#include <algorithm>
#include <cmath>

#include "legacy/sampling/sample_matting.h"
#include "platform/primitives/rounding.h"

namespace {

constexpr int kRefineRadius = 7;
constexpr int kBestCount = 3;
// Above any real cost: colours and models lie in 0..1, so a distance is at most about 1.73 and the
// first three offers all find a place.
constexpr float kStartCost = 1e30f;
constexpr float kCountingSeparation = 1e-30f;
constexpr float kThird = 0.33333334f;
constexpr int kMaxSide = 65536;
constexpr float kByteScale = 255.0f;

// The three cheapest neighbours in rising order of cost, with their pixel indices.
struct Best {
    float cost[kBestCount] = {kStartCost, kStartCost, kStartCost};
    size_t at[kBestCount] = {};
    // Counts every offer, not just those kept, so refine caps it at three before using it.
    int counted = 0;

    void offer(float cost, size_t where) {
        ++counted;
        // An insertion that pushes the displaced entry down: offering 3 to 1, 4, 6 swaps with 4,
        // then 4 swaps with 6, and 6 drops out, leaving 1, 3, 4.
        for (int i = 0; i < kBestCount; ++i) {
            if (cost < this->cost[i]) {
                std::swap(cost, this->cost[i]);
                std::swap(where, at[i]);
            }
        }
    }
};

// The refined colour of one unknown pixel.
Rgb32f refine(const SamplingImages& img, PixelPos p) {
    const int W = img.width, H = img.height;
    const Rgb32f& colour = img.at(img.C, p.x, p.y);
    Best best;
    for (int y = std::max(p.y - kRefineRadius, 0); y <= std::min(p.y + kRefineRadius, H - 1); ++y)
        for (int x = std::max(p.x - kRefineRadius, 0); x <= std::min(p.x + kRefineRadius, W - 1); ++x) {
            const size_t q = size_t(y) * W + x;
            // Fe and Be both start as the picture's colour, so known pixels and those without a
            // pair have a separation of 0 and are skipped. The negated test also skips values that
            // are not numbers.
            if (!(lengthSquared(minus(img.Fe[q], img.Be[q])) >= kCountingSeparation)) continue;
            Rgb32f model;
            // The neighbour's own alpha and pair are tested against the colour of p.
            for (int i = 0; i < 3; ++i) model.c[i] = img.P[q] * img.Fe[q].c[i] + (1.0f - img.P[q]) * img.Be[q].c[i];
            best.offer(std::sqrt(lengthSquared(minus(colour, model))), q);
        }
    // No neighbour explains the pixel: it keeps its own colour rather than
    // turning black.
    if (best.counted == 0) return colour;
    // Near the border or in sparse areas there may be one or two neighbours; the unused slots
    // still hold index 0 and must not enter the mean.
    const int used = std::min(best.counted, kBestCount);
    Rgb32f average{};
    float spread = 0.0f;
    for (int i = 0; i < used; ++i) {
        for (int c = 0; c < 3; ++c) average.c[c] += img.Fe[best.at[i]].c[c];
        spread += img.SF[best.at[i]];
    }
    const float scale = used == 1 ? 1.0f : used == 2 ? 0.5f : kThird;
    for (int c = 0; c < 3; ++c) average.c[c] *= scale;
    spread *= scale;
    // Both sides are squared colour distances: a mean spread of 0.01 keeps the pixel's own colour
    // when the average lies within 0.1 of it.
    return lengthSquared(minus(colour, average)) <= spread ? colour : average;
}

}  // namespace

int sampleRefinement(SamplingImages& img, const std::vector<PixelPos>& unknown) {
    try {
        const int n = int(unknown.size());
        // Results are gathered apart and stored after the parallel loop. refine does not read Fr,
        // so the order of the pixels has no effect.
        std::vector<Rgb32f> refined(static_cast<size_t>(n));
#pragma omp parallel for schedule(static)
        for (int k = 0; k < n; ++k) refined[size_t(k)] = refine(img, unknown[size_t(k)]);
        for (int k = 0; k < n; ++k)
            img.Fr[size_t(unknown[size_t(k)].y) * img.width + unknown[size_t(k)].x] = refined[size_t(k)];
        return 0;
    } catch (...) {
        return -1;
    }
}

int recoverForegroundBySampling(uint8_t* picture, int pictureStep, int width, int height, const uint8_t* known,
                                int knownStep, const uint8_t* mask, int maskStep) {
    if (!picture || !known || !mask) return -1;
    // Sample positions are 16-bit.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return -1;
    // Steps are in bytes: a picture row holds three per pixel, the two masks one. Negative steps
    // are refused here too.
    if (pictureStep < 3 * width || knownStep < width || maskStep < width) return -1;
    try {
        SamplingImages img;
        img.width = width;
        img.height = height;
        const size_t pixels = size_t(width) * size_t(height);
        img.C.resize(pixels);
        img.P.resize(pixels);
        std::vector<PixelPos> unknown;
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = picture + std::ptrdiff_t(y) * pictureStep;
            const uint8_t* k = known + std::ptrdiff_t(y) * knownStep;
            const uint8_t* m = mask + std::ptrdiff_t(y) * maskStep;
            for (int x = 0; x < width; ++x) {
                Rgb32f& c = img.C[size_t(y) * width + x];
                for (int i = 0; i < 3; ++i) c.c[i] = float(row[3 * x + i]) / kByteScale;
                img.P[size_t(y) * width + x] = float(m[x]) / kByteScale;
                // A zero byte in known marks the pixel as unknown; the list runs row by row and
                // sets the pixels both stages work on.
                if (k[x] == 0) unknown.push_back({x, y});
            }
        }
        // Equal estimates mark a pixel as having no pair, which refine relies on, so both copies
        // must be made before the gathering.
        img.Fe = img.C;
        img.Be = img.C;
        img.SF.assign(pixels, 0.0f);
        // Both stages work on the float planes alone, so leaving here or after the refinement has
        // not touched the picture's bytes.
        if (sampleGathering(img, unknown, known, knownStep, mask, maskStep) != 0) return -1;
        img.Fr = img.C;
        if (sampleRefinement(img, unknown) != 0) return -1;
        // Known pixels keep their bytes: only the unknown ones are written.
        for (const PixelPos& p : unknown) {
            uint8_t* out = picture + std::ptrdiff_t(p.y) * pictureStep + 3 * p.x;
            const Rgb32f& f = img.Fr[size_t(p.y) * width + p.x];
            // Undoes the division by 255 made on reading; a pixel that kept its own colour gets
            // its old bytes back.
            for (int i = 0; i < 3; ++i) out[i] = kvp::roundSaturate<uint8_t>(f.c[i] * kByteScale);
        }
        return 0;
    } catch (...) {
        return -1;
    }
}
