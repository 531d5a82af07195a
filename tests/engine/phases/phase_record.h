// Pictures for the phase tests; the records over them are kvtest::RecordRun.
#pragma once
#include <cstdint>
#include <vector>

#include "kv_compute.h"
#include "support/record_run.h"
#include "synth/synthetic_composite.h"

namespace phasetest {

using kvtest::RecordRun;

// A picture of two flat colours blended along a vertical ramp of the given
// width centred at column `edge`: true alpha 1 left of it, 0 right of it. The
// COMPUTE band covers `band` columns each side of the ramp on every row, so it
// touches the first and last rows.
inline kvsynth::Composite verticalRamp(int width, int height, int edge, int ramp, int band) {
    kvsynth::Composite c;
    c.width = width;
    c.height = height;
    const size_t n = size_t(width) * size_t(height);
    c.bgra.resize(n * 4);
    c.alpha.resize(n);
    c.fg.resize(n * 3);
    c.bg.resize(n * 3);
    c.trimap.resize(n);
    const uint8_t F[3] = {40, 170, 230}, B[3] = {210, 60, 30};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            const double t = (double(edge) + 0.5 * ramp - (x + 0.5)) / double(ramp);
            const double a = t <= 0 ? 0.0 : (t >= 1 ? 1.0 : t);
            c.alpha[i] = uint8_t(a * 255.0 + 0.5);
            const double ar = c.alpha[i] / 255.0;
            for (int k = 0; k < 3; ++k) {
                c.fg[i * 3 + k] = F[k];
                c.bg[i * 3 + k] = B[k];
                c.bgra[i * 4 + k] = uint8_t(ar * F[k] + (1 - ar) * B[k] + 0.5);
            }
            c.bgra[i * 4 + 3] = 255;
            const int d = x - edge;
            c.trimap[i] = d < -ramp / 2 - band  ? kvsynth::kKeep
                          : d > ramp / 2 + band ? kvsynth::kCut
                                                : kvsynth::kCompute;
        }
    return c;
}

}  // namespace phasetest
