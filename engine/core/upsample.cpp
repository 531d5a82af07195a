#include "core/upsample.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/primitives/rounding.h"

namespace {

constexpr int kMaxPlanes = 4;
constexpr int kMaxGuides = 4;
// Weights whose exact value falls below this are raised to 1, so that no
// neighbour ever drops out and a weight sum is never 0.
constexpr double kSmallestWeight = 1.4;
// Below this many pixels of work a parallel region costs more than it saves.
constexpr int64_t kParallelMinPixels = 1 << 14;

using Plane = IMG<uchar, 1>;

// The diagonal results of every plane: the row and column passes read them.
// Their guard rows are checked when the holder goes, after the last pass.
struct DiagonalPlanes {
    Plane* plane[kMaxPlanes] = {};
    int count = 0;
    DiagonalPlanes() = default;
    DiagonalPlanes(const DiagonalPlanes&) = delete;
    DiagonalPlanes& operator=(const DiagonalPlanes&) = delete;
    ~DiagonalPlanes() noexcept(false) {
        int failure = 0;
        for (int i = 0; i < count; ++i) {
            try {
                delete plane[i];
            } catch (int code) {
                if (!failure) failure = code;
            }
        }
        if (failure) throw failure;
    }
};

// Guide rows 2y .. 2y + 3 of the fine level for one work row y, for G guides
// (a compile-time count, so that the sums unroll).
template <int G>
struct GuideRows {
    const uchar* row[G > 0 ? G : 1][4];

    GuideRows(const Plane* const* guide, int y) {
        for (int k = 0; k < G; ++k)
            for (int r = 0; r < 4; ++r) row[k][r] = guide[k]->roiRow(2 * y + r);
    }

    // Summed guide difference between fine (tx, 2y + tr) and (nx, 2y + nr),
    // saturated at 255, turned into a weight.
    uchar weight(const uint8_t* table, int tx, int tr, int nx, int nr) const {
        int d = 0;
        for (int k = 0; k < G; ++k) d += std::abs(int(row[k][tr][tx]) - int(row[k][nr][nx]));
        return table[std::min(d, 255)];
    }
};

// The four weights of one target and the reciprocal of their sum, formed in
// single precision exactly as the whole-plane float operations would.
struct Blend {
    float w[4];
    float inv;

    Blend(uchar w0, uchar w1, uchar w2, uchar w3) : w{float(w0), float(w1), float(w2), float(w3)} {
        float sum = 0.0f;
        for (float v : w) sum += v;
        inv = 1.0f / sum;
    }

    uchar operator()(uchar v0, uchar v1, uchar v2, uchar v3) const {
        float acc = 0.0f;
        acc += w[0] * float(v0);
        acc += w[1] * float(v1);
        acc += w[2] * float(v2);
        acc += w[3] * float(v3);
        return kvp::roundSaturate<uint8_t>(acc * inv);
    }
};

bool fits(const Plane* p, int w, int h) { return p && p->roi && p->roiWidth >= w && p->roiHeight >= h; }

void copyPass(const Plane* const* coarse, Plane* const* fine, int count) {
    for (int i = 0; i < count; ++i) {
        const Plane& c = *coarse[i];
        Plane& f = *fine[i];
        const int cols = std::min(f.roiWidth / 2, c.roiWidth);
        const int rows = std::min(f.roiHeight / 2, c.roiHeight);
#pragma omp parallel for schedule(static) if (int64_t(rows) * cols >= kParallelMinPixels)
        for (int y = 0; y < rows; ++y) {
            const uchar* s = c.roiRow(y);
            uchar* d = f.roiRow(2 * y);
            for (int x = 0; x < cols; ++x) d[2 * x] = s[x];
        }
    }
}

// Everything the weighted passes read and write.
struct PassSetup {
    const Plane* const* coarse;
    Plane* const* fine;
    int count;
    const Plane* const* guide;
    Plane* const* diag;
    const uint8_t* table;
    int passCols, passRows;
    const int* outCols;  // per plane: work positions whose targets lie in the fine plane
    const int* outRows;
};

template <int G>
void runPasses(const PassSetup& s) {
    const int passCols = s.passCols, passRows = s.passRows, count = s.count;
    const uint8_t* table = s.table;

    // Diagonal pass: (2x+1, 2y+1) from the four coarse pixels around it.
#pragma omp parallel for schedule(static) if (int64_t(passRows) * passCols >= kParallelMinPixels)
    for (int y = 0; y < passRows; ++y) {
        const GuideRows<G> g(s.guide, y);
        for (int x = 0; x < passCols; ++x) {
            const int tx = 2 * x + 1;
            const Blend blend(g.weight(table, tx, 1, 2 * x, 0), g.weight(table, tx, 1, 2 * x, 2),
                              g.weight(table, tx, 1, 2 * x + 2, 0), g.weight(table, tx, 1, 2 * x + 2, 2));
            for (int i = 0; i < count; ++i) {
                const uchar* c0 = s.coarse[i]->roiRow(y);
                const uchar* c1 = s.coarse[i]->roiRow(y + 1);
                const uchar v = blend(c0[x], c1[x], c0[x + 1], c1[x + 1]);
                s.diag[i]->roiRow(y)[x] = v;
                if (x < s.outCols[i] && y < s.outRows[i]) s.fine[i]->roiRow(2 * y + 1)[tx] = v;
            }
        }
    }

    // Row pass (2x+1, 2y+2) and column pass (2x+2, 2y+1): two coarse pixels
    // and two diagonal results each. The diagonal results one past the last
    // work row and column were never computed; the nearest computed one
    // stands in for them, weighted by the guide at its proper place.
#pragma omp parallel for schedule(static) if (int64_t(passRows) * passCols >= kParallelMinPixels)
    for (int y = 0; y < passRows; ++y) {
        const GuideRows<G> g(s.guide, y);
        const int yBelow = std::min(y + 1, passRows - 1);
        for (int x = 0; x < passCols; ++x) {
            const int xRight = std::min(x + 1, passCols - 1);
            const int ox = 2 * x + 1, ex = 2 * x + 2;
            const Blend rowBlend(g.weight(table, ox, 2, 2 * x, 2), g.weight(table, ox, 2, 2 * x + 2, 2),
                                 g.weight(table, ox, 2, ox, 1), g.weight(table, ox, 2, ox, 3));
            const Blend colBlend(g.weight(table, ex, 1, ex, 0), g.weight(table, ex, 1, ex, 2),
                                 g.weight(table, ex, 1, ox, 1), g.weight(table, ex, 1, 2 * x + 3, 1));
            for (int i = 0; i < count; ++i) {
                const uchar* c1 = s.coarse[i]->roiRow(y + 1);
                const uchar* c0 = s.coarse[i]->roiRow(y);
                const uchar* d0 = s.diag[i]->roiRow(y);
                const uchar* d1 = s.diag[i]->roiRow(yBelow);
                const uchar rowValue = rowBlend(c1[x], c1[x + 1], d0[x], d1[x]);
                const uchar colValue = colBlend(c0[x + 1], c1[x + 1], d0[x], d0[xRight]);
                if (x >= s.outCols[i] || y >= s.outRows[i]) continue;
                Plane& f = *s.fine[i];
                // Planes after the first may be smaller than the work region
                // implies; keep their writes inside them.
                if (2 * y + 2 < f.roiHeight) f.roiRow(2 * y + 2)[ox] = rowValue;
                if (ex < f.roiWidth) f.roiRow(2 * y + 1)[ex] = colValue;
            }
        }
    }
}

}  // namespace

void upsampleWeightTable(float sigma, uint8_t table[256]) {
    const double s = double(sigma);
    for (int d = 0; d < 256; ++d) {
        const double v = 255.0 * std::exp(-(double(d) / s) * 0.5);
        table[d] = v < kSmallestWeight ? uint8_t(1) : uint8_t(int(v));
    }
}

int CUpSampleKV2X(const IMG<uchar, 1>* const* coarse, IMG<uchar, 1>* const* fine, int count,
                  const IMG<uchar, 1>* const* guide, int guideCount, float sigma) {
    if (count < 1 || count > kMaxPlanes || guideCount < 0 || guideCount > kMaxGuides) return 0;
    if (!(sigma > 0.0f)) return 0;  // no table can be made from it
    if (!coarse || !fine || (guideCount > 0 && !guide)) return 0;
    for (int i = 0; i < count; ++i)
        if (!fits(coarse[i], 0, 0) || !fits(fine[i], 0, 0)) return 0;

    const int W = std::min(fine[0]->roiWidth / 2, coarse[0]->roiWidth);
    const int H = std::min(fine[0]->roiHeight / 2, coarse[0]->roiHeight);
    const int passCols = W - 1, passRows = H - 1;  // work positions of the weighted passes
    const bool weighted = passCols > 0 && passRows > 0;
    // Every plane and guide the passes read must cover the work region; a
    // smaller one would be read out of bounds, so such a call is refused.
    if (weighted) {
        for (int i = 0; i < count; ++i)
            if (!fits(coarse[i], W, H)) return 0;
        for (int k = 0; k < guideCount; ++k)
            if (!fits(guide[k], 2 * W, 2 * H)) return 0;
    }

    uint8_t table[256];
    upsampleWeightTable(sigma, table);

    DiagonalPlanes diag;
    if (weighted) {
        for (int i = 0; i < count; ++i) {
            diag.plane[i] = new Plane(passCols, passRows);
            diag.count = i + 1;
        }
    }

    copyPass(coarse, fine, count);
    if (!weighted) return 1;

    // Per plane, the block of work positions whose fine targets lie inside
    // the fine plane.
    int outCols[kMaxPlanes], outRows[kMaxPlanes];
    for (int i = 0; i < count; ++i) {
        outCols[i] = std::min(fine[i]->roiWidth / 2, passCols);
        outRows[i] = std::min(fine[i]->roiHeight / 2, passRows);
    }

    const PassSetup setup{coarse, fine, count, guide, diag.plane, table, passCols, passRows, outCols, outRows};
    switch (guideCount) {
    case 0: runPasses<0>(setup); break;
    case 1: runPasses<1>(setup); break;
    case 2: runPasses<2>(setup); break;
    case 3: runPasses<3>(setup); break;
    default: runPasses<4>(setup); break;
    }
    return 1;
}
