#include "legacy/resample/upsample_float.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxPlanes = 4;
constexpr int kMaxGuides = 4;
// (0.4 k)^1.75 for k = 0..11, and exp of its negative, in single precision.
constexpr float kLevelFactor[kFloatUpsampleLevels - 1] = {0.0f,       0.20118935f, 0.6767176f, 1.3758376f,
                                                          2.2761977f, 3.3635857f,  4.6277475f, 6.0607524f,
                                                          7.6561856f, 9.408694f,   11.313708f, 13.367253f};
constexpr float kLevelValue[kFloatUpsampleLevels - 1] = {
    1.0f,           0.81775755f,    0.50828266f,    0.25262791f,    0.10267387f,    3.4610935e-02f,
    9.7767543e-03f, 2.3326448e-03f, 4.7310852e-04f, 8.2007922e-05f, 1.2204468e-05f, 1.5655811e-06f};
constexpr float kLastLevel = 131072.0f;
constexpr float kLastValue = 1.7371918e-12f;
constexpr int64_t kParallelMinPixels = 1 << 14;

using Plane = IMG<float, 1>;

float at(const Plane& p, int y, int x) { return p.roiRow(y)[x]; }

// One phase's target (fine row ty, column tx) and its four neighbours, each
// a fine guide position and a value source.
struct Neighbour {
    int gy, gx;                  // fine position of the neighbour's guide values
    const Plane* const* source;  // the planes the value is read from
    int vy, vx;                  // position in those planes
};

struct Upsampler {
    Plane** coarse;
    Plane** fine;
    int count;
    Plane** guide;
    int guideCount;
    FloatUpsampleTable table;
    Plane* diagonal[kMaxPlanes] = {};

    // The guide distance, summed over the guides in their order from 0 as
    // the whole-plane operations add them.
    float distance(int ty, int tx, int ny, int nx) const {
        float d = 0.0f;
        for (int g = 0; g < guideCount; ++g) d += std::fabs(at(*guide[g], ty, tx) - at(*guide[g], ny, nx));
        return d;
    }

    // Weighted mean of the four neighbours for every plane, into out[].
    void blend(int ty, int tx, const Neighbour (&n)[4], float* out) const {
        float acc[kMaxPlanes] = {};
        float sum = 0.0f;
        for (const Neighbour& nb : n) {
            const float w = floatUpsampleWeight(table, distance(ty, tx, nb.gy, nb.gx));
            for (int i = 0; i < count; ++i) acc[i] += w * at(*nb.source[i], nb.vy, nb.vx);
            sum += w;
        }
        const float inv = 1.0f / sum;
        for (int i = 0; i < count; ++i) out[i] = acc[i] * inv;
    }
};

}  // namespace

FloatUpsampleTable floatUpsampleTable(float sigma) {
    FloatUpsampleTable t{};
    const float twoSigma = 2.0f * sigma;
    for (int k = 0; k < kFloatUpsampleLevels - 1; ++k) {
        t.level[k] = twoSigma * kLevelFactor[k];
        t.value[k] = kLevelValue[k];
    }
    t.level[kFloatUpsampleLevels - 1] = kLastLevel;
    t.value[kFloatUpsampleLevels - 1] = kLastValue;
    return t;
}

float floatUpsampleWeight(const FloatUpsampleTable& t, float d) {
    if (!(d >= t.level[0])) return t.value[0];
    for (int k = 0; k + 1 < kFloatUpsampleLevels; ++k) {
        if (d < t.level[k + 1]) {
            const float span = t.level[k + 1] - t.level[k];
            return t.value[k] + (d - t.level[k]) * (t.value[k + 1] - t.value[k]) / span;
        }
    }
    return t.value[kFloatUpsampleLevels - 1];
}

int CUpSampleKV2X(IMG<float, 1>** coarse, IMG<float, 1>** fine, int count, IMG<float, 1>** guide, int guideCount,
                  float sigma) {
    if (count < 0 || count > kMaxPlanes || guideCount < 1 || guideCount > kMaxGuides) return 0;
    if (!(sigma > 0.0f) || !guide || (count > 0 && (!coarse || !fine))) return 0;
    for (int g = 0; g < guideCount; ++g)
        if (!guide[g]) return 0;
    for (int i = 0; i < count; ++i)
        if (!coarse[i] || !fine[i]) return 0;
    if (count == 0) return 1;

    // Work size: never beyond any plane or guide, so no phase reads an
    // element that does not exist or was never set.
    int W = coarse[0]->roiWidth, H = coarse[0]->roiHeight;
    for (int i = 0; i < count; ++i) {
        W = std::min({W, coarse[i]->roiWidth, fine[i]->roiWidth / 2});
        H = std::min({H, coarse[i]->roiHeight, fine[i]->roiHeight / 2});
    }
    for (int g = 0; g < guideCount; ++g) {
        W = std::min(W, guide[g]->roiWidth / 2);
        H = std::min(H, guide[g]->roiHeight / 2);
    }
    if (W <= 0 || H <= 0) return 1;

    Upsampler up{coarse, fine, count, guide, guideCount, floatUpsampleTable(sigma)};
    // The centres of every plane, read by the two edge phases.
    struct Diagonals {
        Plane* p[kMaxPlanes] = {};
        ~Diagonals() noexcept(false) {
            int failure = 0;
            for (Plane* d : p) {
                try {
                    delete d;
                } catch (int code) {
                    if (!failure) failure = code;
                }
            }
            if (failure && std::uncaught_exceptions() == 0) throw failure;
        }
    } diagonals;
    for (int i = 0; i < count; ++i) diagonals.p[i] = up.diagonal[i] = new GIMG<float>(W, H);
    const bool parallel = int64_t(W) * H >= kParallelMinPixels;

    // Known pixels. The centres start as the fine plane holds them: the
    // last centre row and column are read by the edge phases but lie on
    // fine pixels that no phase computes, which keep their values.
#pragma omp parallel for schedule(static) if (parallel)
    for (int y = 0; y < H; ++y)
        for (int i = 0; i < count; ++i) {
            float* f = fine[i]->roiRow(2 * y);
            const float* centres = fine[i]->roiRow(2 * y + 1);
            const float* c = coarse[i]->roiRow(y);
            float* e = up.diagonal[i]->roiRow(y);
            for (int x = 0; x < W; ++x) {
                f[2 * x] = c[x];
                e[x] = centres[2 * x + 1];
            }
        }

    const Plane* const* C = coarse;
    const Plane* const* E = up.diagonal;
    // Phase 1: cell centres from the four coarse corners.
#pragma omp parallel for schedule(static) if (parallel)
    for (int y = 0; y < H - 1; ++y)
        for (int x = 0; x < W - 1; ++x) {
            const Neighbour n[4] = {{2 * y, 2 * x, C, y, x},
                                    {2 * y + 2, 2 * x, C, y + 1, x},
                                    {2 * y, 2 * x + 2, C, y, x + 1},
                                    {2 * y + 2, 2 * x + 2, C, y + 1, x + 1}};
            float v[kMaxPlanes];
            up.blend(2 * y + 1, 2 * x + 1, n, v);
            for (int i = 0; i < count; ++i) {
                fine[i]->roiRow(2 * y + 1)[2 * x + 1] = v[i];
                up.diagonal[i]->roiRow(y)[x] = v[i];
            }
        }
        // Phase 2: even rows, odd columns, from two coarse pixels and two centres.
#pragma omp parallel for schedule(static) if (parallel)
    for (int y = 0; y < H - 1; ++y)
        for (int x = 0; x < W - 1; ++x) {
            const Neighbour n[4] = {{2 * y + 2, 2 * x, C, y + 1, x},
                                    {2 * y + 2, 2 * x + 2, C, y + 1, x + 1},
                                    {2 * y + 1, 2 * x + 1, E, y, x},
                                    {2 * y + 3, 2 * x + 1, E, y + 1, x}};
            float v[kMaxPlanes];
            up.blend(2 * y + 2, 2 * x + 1, n, v);
            for (int i = 0; i < count; ++i) fine[i]->roiRow(2 * y + 2)[2 * x + 1] = v[i];
        }
        // Phase 3: odd rows, even columns.
#pragma omp parallel for schedule(static) if (parallel)
    for (int y = 0; y < H - 1; ++y)
        for (int x = 0; x < W - 1; ++x) {
            const Neighbour n[4] = {{2 * y, 2 * x + 2, C, y, x + 1},
                                    {2 * y + 2, 2 * x + 2, C, y + 1, x + 1},
                                    {2 * y + 1, 2 * x + 1, E, y, x},
                                    {2 * y + 1, 2 * x + 3, E, y, x + 1}};
            float v[kMaxPlanes];
            up.blend(2 * y + 1, 2 * x + 2, n, v);
            for (int i = 0; i < count; ++i) fine[i]->roiRow(2 * y + 1)[2 * x + 2] = v[i];
        }
    return 1;
}
