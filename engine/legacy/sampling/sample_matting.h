// Foreground colours of the unknown pixels of an 8-bit picture from samples
// gathered along rays: four rays per pixel collect foreground and
// background candidates, the best pair by colour distortion, path energy
// and distance gives the pixel's estimate, and a neighbourhood refinement
// decides between that estimate and the pixel's own colour.
#pragma once

#include <cstdint>
#include <vector>

struct Rgb32f {
    float c[3];
};

inline float lengthSquared(const Rgb32f& a) { return a.c[0] * a.c[0] + a.c[1] * a.c[1] + a.c[2] * a.c[2]; }
inline Rgb32f minus(const Rgb32f& a, const Rgb32f& b) { return {{a.c[0] - b.c[0], a.c[1] - b.c[1], a.c[2] - b.c[2]}}; }

struct PixelPos {
    int32_t x, y;
};

// The float planes the stages share (colours 0..1, one entry per pixel).
struct SamplingImages {
    int width = 0, height = 0;
    std::vector<Rgb32f> C;   // the picture
    std::vector<float> P;    // prior alpha: mask byte / 255
    std::vector<Rgb32f> Fe;  // foreground estimate
    std::vector<Rgb32f> Be;  // background estimate
    std::vector<float> SF;   // colour spread around the chosen foreground sample
    std::vector<Rgb32f> Fr;  // refined foreground
    const Rgb32f& at(const std::vector<Rgb32f>& plane, int x, int y) const { return plane[size_t(y) * width + x]; }
};

// Derivatives of C along x and y: central differences, 0 on the outer
// columns (x) and rows (y).
struct SamplingGradients {
    std::vector<Rgb32f> Gx, Gy;
};

// Gradient energy of the straight path from p towards s, sampled every
// second pixel of the major axis, s itself not sampled.
float pathEnergy(const SamplingImages& img, const SamplingGradients& g, PixelPos p, PixelPos s);

// Stage 1: Fe, Be and SF at every unknown pixel that gets a pair. A pixel
// whose every pair's cost is not a number is treated as one without
// candidates. Returns 0, or -1 on failure.
int sampleGathering(SamplingImages& img, const std::vector<PixelPos>& unknown, const uint8_t* known, int knownStep,
                    const uint8_t* mask, int maskStep);

// Stage 2: Fr at every unknown pixel from the three neighbours within 7
// pixels whose pairs explain its colour best; a pixel with no such
// neighbour keeps its own colour. Returns 0, or -1 on failure.
int sampleRefinement(SamplingImages& img, const std::vector<PixelPos>& unknown);

// The whole computation, the refined colours written into the unknown
// pixels of the picture (3 bytes a pixel) rounded halves to even. Returns 0,
// or -1 with the picture unchanged: null planes, sides outside 1..65,536,
// out of memory or any other failure.
int recoverForegroundBySampling(uint8_t* picture, int pictureStep, int width, int height, const uint8_t* known,
                                int knownStep, const uint8_t* mask, int maskStep);
