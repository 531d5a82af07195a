// Synthetic composites with a known alpha and known foreground and
// background (I = a*F + (1-a)*B), their trimaps, and the scores of a
// computed matte against the truth. Deterministic for a given seed.
#pragma once
#include <cstdint>
#include <ostream>
#include <vector>

namespace kvsynth {

enum class Scene { SoftEdge, Hair, TwoColour, WideBand, CloseColours };

const char* sceneName(Scene scene);

// Test listings show a scene by its name.
inline void PrintTo(Scene scene, std::ostream* out) { *out << sceneName(scene); }

// Mask bytes of a trimap.
constexpr uint8_t kKeep = 255;
constexpr uint8_t kCut = 1;
constexpr uint8_t kCompute = 126;

struct Composite {
    int width = 0, height = 0;
    std::vector<uint8_t> bgra;    // B,G,R,A (A = 255), stride width*4
    std::vector<uint8_t> alpha;   // true alpha 0..255, stride width
    std::vector<uint8_t> fg, bg;  // true F and B, B,G,R, stride width*3
    std::vector<uint8_t> trimap;  // KEEP / CUT / COMPUTE, stride width
};

// bandRadius: how far the unknown band reaches on each side of the soft
// part of the alpha (an erosion radius in pixels).
Composite makeComposite(Scene scene, int width, int height, int bandRadius, uint32_t seed);

struct AlphaScore {
    double sad;      // sum of |a - t| over the band, alpha in 0..1, divided by 1000
    double mse;      // mean of (a - t)^2 over the band, alpha in 0..1
    double grad;     // sum of squared gradient differences over the band, divided by 1000
    double meanAbs;  // mean |a - t| over the band, in levels 0..255
    int unknownCount;
};

// Scores a computed alpha (mask bytes; marked pixels are read as their
// truth) over the COMPUTE pixels of the trimap.
AlphaScore scoreAlpha(const Composite& c, const uint8_t* alpha, int stride);

// Mean absolute colour error, per channel in levels, of a recovered
// foreground (B,G,R first in each pixel) against the true F, over the band
// pixels whose true alpha is at least 0.1. The same for the picture itself
// gives the error that recovery should beat.
double meanForegroundError(const Composite& c, const uint8_t* bgrx, int pixelBytes, int stride);

// Every KEEP and CUT byte of the trimap is unchanged in mask.
bool marksKept(const Composite& c, const uint8_t* mask, int stride);

// Number of unmarked bytes (not 255, not 1) that are odd: computed alpha
// must keep bit 0 clear.
int oddComputedBytes(const Composite& c, const uint8_t* mask, int stride);

}  // namespace kvsynth
