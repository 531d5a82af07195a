/*
 * Appends a window's affinities to the builder's arrays as row, column and value, keeping pairs on
 * or above the diagonal while the row sums take the full window.
 */
#include "legacy/cfvariants/window_entry_sink.h"

void WindowEntrySink::add(const int32_t pixel[kWindowPixels], const double w[kWindowPixels][kWindowPixels]) {
    for (int k = 0; k < kWindowPixels; ++k) {
        const int32_t p = pixel[k];
        for (int l = 0; l < kWindowPixels; ++l) {
            const float v = float(w[k][l]);
            rowSums[p] += v;
            if (pixel[l] >= p) {
                values[count] = v;
                rows[count] = p;
                cols[count] = pixel[l];
                ++count;
            }
        }
    }
}
