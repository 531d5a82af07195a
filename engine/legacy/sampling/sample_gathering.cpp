// Stage 1 of the sample-gathering matting: candidates along four rays per
// unknown pixel, the best foreground/background pair and its spread.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <new>

#include "legacy/sampling/sample_matting.h"

namespace {

constexpr int kRays = 4;
constexpr int kRowClasses = 3;
constexpr int kColumnClasses = 9;
constexpr int kMaxCandidates = 4;
constexpr uint8_t kForegroundSample = 255;
constexpr uint8_t kBackgroundSample = 1;
// Keeps the division in choosePair finite when both path energies are 0; the foreground weight is
// then 0.
constexpr float kEnergyFloor = 1e-8f;
constexpr float kSpreadScale = 0.04f;
constexpr int kSpreadRadius = 2;

struct SampleCandidate {
    float c0, c1, c2;
    uint16_t x, y;
};

// The candidates of one unknown pixel. A ray adds at most one sample of each kind, so four rays
// cannot overrun the four slots.
struct Candidates {
    SampleCandidate fg[kMaxCandidates];
    SampleCandidate bg[kMaxCandidates];
    uint8_t nF = 0, nB = 0;
};

using SlopeTable = float[kRays][kRowClasses][kColumnClasses];

// Ray d of a pixel has the angle d * 90 + r * 30 + c * 10 degrees, with r = y % 3 and c = x % 9,
// so neighbouring pixels look in different directions. For r = 1 and c = 2 the angles are 50, 140,
// 230 and 320 degrees. The tangent repeats after 180 degrees, so rays 0 and 2 share a line, as do
// 1 and 3; walk tells them apart by the sign of its step.
void fillSlopes(SlopeTable& slope) {
    const float pi = 4.0f * std::atan(1.0f);
#pragma omp parallel for schedule(static)
    for (int r = 0; r < kRowClasses; ++r)
        for (int d = 0; d < kRays; ++d)
            for (int c = 0; c < kColumnClasses; ++c)
                slope[d][r][c] = std::tan(float(d) * pi / 2.0f + float(r) * pi / 6.0f + float(c) * pi / 18.0f);
}

float length(const Rgb32f& a) { return std::sqrt(a.c[0] * a.c[0] + a.c[1] * a.c[1] + a.c[2] * a.c[2]); }
// p * f + (1 - p) * b
Rgb32f mix(float p, const Rgb32f& f, const Rgb32f& b) {
    Rgb32f m;
    for (int i = 0; i < 3; ++i) m.c[i] = p * f.c[i] + (1.0f - p) * b.c[i];
    return m;
}
Rgb32f colourOf(const SampleCandidate& s) { return {{s.c0, s.c1, s.c2}}; }
float distance(PixelPos p, const SampleCandidate& s) {
    const float dx = float(int(s.x) - p.x), dy = float(int(s.y) - p.y);
    return std::sqrt(dx * dx + dy * dy);
}

// One pixel's rays: visits known pixels until both kinds of sample are
// taken or the ray leaves the picture.
struct RayWalk {
    const SamplingImages& img;
    const uint8_t* known;
    int knownStep;
    const uint8_t* mask;
    int maskStep;

    // True when the ray ends at q.
    bool visit(int x, int y, Candidates& c, bool& fgTaken, bool& bgTaken) const {
        // Unknown pixels are passed over. A known pixel whose mask byte is neither 255 nor 1, or
        // whose kind this ray already has, adds nothing and the ray goes on.
        if (known[std::ptrdiff_t(y) * knownStep + x] == 0) return false;
        const uint8_t m = mask[std::ptrdiff_t(y) * maskStep + x];
        const Rgb32f& col = img.at(img.C, x, y);
        // The 16-bit positions hold coordinates up to 65,535, which is why the sides are limited
        // to 65,536.
        const SampleCandidate s{col.c[0], col.c[1], col.c[2], uint16_t(x), uint16_t(y)};
        if (m == kForegroundSample && !fgTaken) {
            c.fg[c.nF++] = s;
            fgTaken = true;
        } else if (m == kBackgroundSample && !bgTaken) {
            c.bg[c.nB++] = s;
            bgTaken = true;
        }
        return fgTaken && bgTaken;
    }

    void walk(PixelPos p, int ray, float s, Candidates& c) const {
        const int W = img.width, H = img.height;
        // Intercept of the line y = s * x + b0 through p.
        const float b0 = float(p.y) - float(p.x) * s;
        bool fgTaken = false, bgTaken = false;
        // Steps along x for flat lines and along y for steep ones, so the other coordinate moves
        // by at most about one pixel a step and the ray leaves no gaps.
        if (std::fabs(s) < 1.0f) {
            // Rays sharing a line get opposite steps: here 0 against 2 and 3 against 1, and
            // likewise in the steep branch.
            const int step = (ray == 0 || ray == 3) ? 1 : -1;
            for (int x = p.x; x >= 0 && x < W; x += step) {
                // The added 0.5 turns the later truncation into rounding to the nearest row.
                const float fy = float(x) * s + (b0 + 0.5f);
                // Conversion toward zero: (-1, 0) still lands on row 0.
                if (!(fy > -1.0f) || fy >= float(H)) return;
                if (visit(x, int(fy), c, fgTaken, bgTaken)) return;
            }
        } else {
            const int step = (ray == 2 || ray == 3) ? 1 : -1;
            for (int y = p.y; y >= 0 && y < H; y += step) {
                const float fx = (float(y) - b0) / s + 0.5f;
                // The negated comparison also ends the ray when fx is not a number.
                if (!(fx > -1.0f) || fx >= float(W)) return;
                if (visit(int(fx), y, c, fgTaken, bgTaken)) return;
            }
        }
    }
};

SamplingGradients derivatives(const SamplingImages& img) {
    const int W = img.width, H = img.height;
    SamplingGradients g;
    g.Gx.assign(img.C.size(), Rgb32f{});
    g.Gy.assign(img.C.size(), Rgb32f{});
#pragma omp parallel for schedule(static)
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int i = 0; i < 3; ++i) {
                // Neighbours of 0.2 and 0.6 give 0.2. With fewer than three columns no pixel
                // qualifies and Gx stays 0.
                if (x >= 1 && x <= W - 2)
                    g.Gx[size_t(y) * W + x].c[i] =
                        0.5f * img.at(img.C, x + 1, y).c[i] + -0.5f * img.at(img.C, x - 1, y).c[i];
                if (y >= 1 && y <= H - 2)
                    g.Gy[size_t(y) * W + x].c[i] =
                        0.5f * img.at(img.C, x, y + 1).c[i] + -0.5f * img.at(img.C, x, y - 1).c[i];
            }
    return g;
}

// Sum over the in-picture 3x3 neighbourhood of p of the distortion of the
// pair (f, b).
float distortion(const SamplingImages& img, PixelPos p, const Rgb32f& f, const Rgb32f& b) {
    float n = 0.0f;
    for (int y = p.y - 1; y <= p.y + 1; ++y)
        for (int x = p.x - 1; x <= p.x + 1; ++x) {
            if (x < 0 || y < 0 || x >= img.width || y >= img.height) continue;
            // Each neighbour is modelled with its own prior alpha but with the same pair. Fewer
            // terms at the picture's edge do not bias the choice, since every pair of a pixel is
            // summed over the same neighbours.
            n += length(minus(img.at(img.C, x, y), mix(img.P[size_t(y) * img.width + x], f, b)));
        }
    return n;
}

// Sum of squared colour differences in a 5 x 5 window times 0.04, which is a mean over 25 pixels.
// The divisor stays 25 where the window is clipped, so a sample in a corner, with 9 pixels, gets a
// smaller spread.
float spreadAround(const SamplingImages& img, int sx, int sy) {
    const Rgb32f& centre = img.at(img.C, sx, sy);
    float sum = 0.0f;
    for (int y = std::max(sy - kSpreadRadius, 0); y <= std::min(sy + kSpreadRadius, img.height - 1); ++y)
        for (int x = std::max(sx - kSpreadRadius, 0); x <= std::min(sx + kSpreadRadius, img.width - 1); ++x)
            sum += lengthSquared(minus(img.at(img.C, x, y), centre));
    return kSpreadScale * sum;
}

// The best pair of one pixel; Fe, Be and SF written when one is found.
void choosePair(SamplingImages& img, const SamplingGradients& g, PixelPos p, const Candidates& c) {
    float energyF = FLT_MAX, energyB = FLT_MAX;
    for (int f = 0; f < c.nF; ++f) energyF = std::min(energyF, pathEnergy(img, g, p, {c.fg[f].x, c.fg[f].y}));
    for (int b = 0; b < c.nB; ++b) energyB = std::min(energyB, pathEnergy(img, g, p, {c.bg[b].x, c.bg[b].y}));
    // Weight for the pixel being foreground, from the cheapest path of each kind: energies of 1 to
    // the foreground and 3 to the background give 0.75.
    const float pf = energyB / std::max(energyF + energyB, kEnergyFloor);

    const Rgb32f& colour = img.at(img.C, p.x, p.y);
    float best = FLT_MAX;
    int bestF = -1, bestB = -1;
    for (int b = 0; b < c.nB; ++b)
        for (int f = 0; f < c.nF; ++f) {
            const Rgb32f F = colourOf(c.fg[f]), B = colourOf(c.bg[b]);
            const float df = distance(p, c.fg[f]), db = distance(p, c.bg[b]);
            const float n = distortion(img, p, F, B);
            const Rgb32f fb = minus(F, B), cb = minus(colour, B);
            // Position of the pixel's colour projected on the line from B (0) to F (1). Equal F
            // and B make this 0 / 0, and the cost is then not a number.
            const float alphaHat = (cb.c[0] * fb.c[0] + cb.c[1] * fb.c[1] + cb.c[2] * fb.c[2]) / lengthSquared(fb);
            // Small when the pair's alpha agrees with pf: for pf = 0.75 an alpha of 1 gives 0.25
            // and an alpha of 0 gives 0.75.
            const float shape = alphaHat * (1.0f - 2.0f * pf) + pf;
            // The powers set the priorities: doubling the distortion costs 8 times as much,
            // doubling the background distance 16 times, doubling the foreground distance only
            // twice.
            const float cost = n * n * n * (shape * shape) * df * (db * db * db * db);
            // The strict comparison rejects costs that are not numbers or are infinite, and keeps
            // the earlier pair on a tie.
            if (cost < best) {
                best = cost;
                bestF = f;
                bestB = b;
            }
        }
    // Every cost not a number (equal candidate colours) or overflowing: no
    // pair, as for a pixel without candidates.
    if (bestF < 0) return;
    const size_t at = size_t(p.y) * img.width + p.x;
    const SampleCandidate& fs = c.fg[bestF];
    const SampleCandidate& bs = c.bg[bestB];
    img.Fe[at] = img.at(img.C, fs.x, fs.y);
    img.Be[at] = img.at(img.C, bs.x, bs.y);
    img.SF[at] = spreadAround(img, fs.x, fs.y);
}

}  // namespace

float pathEnergy(const SamplingImages& img, const SamplingGradients& g, PixelPos p, PixelPos s) {
    const int dx = s.x - p.x, dy = s.y - p.y;
    const float len = std::sqrt(float(dx) * float(dx) + float(dy) * float(dy));
    // Without this return a sample lying on p itself would divide by zero.
    if (!(len > 0.0f)) return 0.0f;
    const float ux = float(dx) / len, uy = float(dy) / len;
    const int W = img.width;
    float sum = 0.0f;
    float major;
    // The path is followed along its longer axis, y when both are equal, so that ratio stays
    // within -1 to 1.
    if (std::fabs(ux) > std::fabs(uy)) {
        major = std::fabs(ux);
        const int sign = ux > 0.0f ? 1 : -1;
        const float ratio = uy / ux;
        // For dx = 5 the offsets are 0, 2 and 4; for dx = 4 they are 0 and 2, which leaves out s.
        for (int k = 0; 2 * k < std::abs(dx); ++k) {
            const int qx = p.x + 2 * k * sign;
            // For dx = 4 and dy = 2 the row rises by half a pixel per column, so k = 1 lands on
            // row p.y + 1.
            const int qy = int(float(p.y) + float(2 * k) * uy / major + 0.5f);
            const size_t at = size_t(qy) * W + qx;
            for (int i = 0; i < 3; ++i) {
                // The derivative along the path divided by ux; the missing factor is restored
                // after the loop.
                const float t = g.Gx[at].c[i] + ratio * g.Gy[at].c[i];
                sum += t * t;
            }
        }
    } else {
        major = std::fabs(uy);
        const int sign = uy > 0.0f ? 1 : -1;
        const float ratio = ux / uy;
        for (int k = 0; 2 * k < std::abs(dy); ++k) {
            const int qy = p.y + 2 * k * sign;
            const int qx = int(float(p.x) + float(2 * k) * ux / major + 0.5f);
            const size_t at = size_t(qy) * W + qx;
            for (int i = 0; i < 3; ++i) {
                const float t = g.Gy[at].c[i] + ratio * g.Gx[at].c[i];
                sum += t * t;
            }
        }
    }
    // Squaring the restored derivative brings ux squared, and the path length per column is 1 /
    // |ux|, which leaves a single factor major. The same holds for uy in the other branch.
    const float e = major * sum;
    return e * e;
}

int sampleGathering(SamplingImages& img, const std::vector<PixelPos>& unknown, const uint8_t* known, int knownStep,
                    const uint8_t* mask, int maskStep) {
    try {
        SlopeTable slope;
        fillSlopes(slope);
        const int n = int(unknown.size());
        // One slot per unknown pixel, so the parallel rays never write to a shared entry.
        std::vector<Candidates> candidates(static_cast<size_t>(n));
        const RayWalk rays{img, known, knownStep, mask, maskStep};
#pragma omp parallel for schedule(dynamic, 64)
        for (int k = 0; k < n; ++k) {
            const PixelPos p = unknown[size_t(k)];
            for (int d = 0; d < kRays; ++d)
                rays.walk(p, d, slope[d][p.y % kRowClasses][p.x % kColumnClasses], candidates[size_t(k)]);
        }
        // Must be filled before the second loop, whose path energies read it.
        const SamplingGradients g = derivatives(img);
#pragma omp parallel for schedule(dynamic, 64)
        for (int k = 0; k < n; ++k) {
            const Candidates& c = candidates[size_t(k)];
            // A pixel lacking either kind keeps the Fe, Be and SF the caller put there.
            if (c.nF >= 1 && c.nB >= 1) choosePair(img, g, unknown[size_t(k)], c);
        }
        return 0;
    } catch (...) {
        return -1;
    }
}
