// How far from the true alpha a good matte of each synthetic scene may be:
// the root mean square error over the band, in alpha levels (0..255). Each
// ceiling sits above the error of the closed-form solve of the whole band
// and far below mattes that ignore colour or lose detail (poor_mattes.h),
// which the tests check; every compute path's own bound lies under it.
#pragma once
#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

#include "synth/synthetic_composite.h"

namespace kvquality {

// The two picture sizes the bounds are checked at, with the band the
// quality harness uses (about 1.2 % of the short side).
enum class QualitySize { Quarter, Four };

struct SizeGeometry {
    int width, height, band;
};

inline SizeGeometry geometryOf(QualitySize size) {
    return size == QualitySize::Quarter ? SizeGeometry{577, 433, 5} : SizeGeometry{2309, 1732, 21};
}

inline const char* sizeName(QualitySize size) { return size == QualitySize::Quarter ? "Quarter" : "FourMP"; }

struct Ceiling {
    kvsynth::Scene scene;
    QualitySize size;
    double levels;
};

// The closed-form solve reaches, at a quarter megapixel: soft edge 2.0, hair
// 2.9, two-colour 9.1, wide band 2.1, close colours 11.7 levels. The soft
// edge, two-colour and close-colours scenes share one alpha; their colours
// make the problem harder in that order.
inline constexpr Ceiling kCeilings[] = {
    {kvsynth::Scene::SoftEdge, QualitySize::Quarter, 5.0},      {kvsynth::Scene::Hair, QualitySize::Quarter, 16.0},
    {kvsynth::Scene::TwoColour, QualitySize::Quarter, 26.0},    {kvsynth::Scene::WideBand, QualitySize::Quarter, 6.0},
    {kvsynth::Scene::CloseColours, QualitySize::Quarter, 24.0}, {kvsynth::Scene::Hair, QualitySize::Four, 16.0},
    {kvsynth::Scene::TwoColour, QualitySize::Four, 8.0},
};

inline void PrintTo(const Ceiling& c, std::ostream* out) {
    *out << kvsynth::sceneName(c.scene) << ", " << sizeName(c.size) << ", " << c.levels << " levels";
}

// 0 when the scene has no ceiling at that size.
inline double goodMatteCeiling(kvsynth::Scene scene, QualitySize size) {
    for (const Ceiling& c : kCeilings)
        if (c.scene == scene && c.size == size) return c.levels;
    return 0.0;
}

inline double rmsLevels(double mse) { return 255.0 * std::sqrt(mse); }

// The RMS error of a matte (mask bytes, stride width) against the true alpha.
inline double rmsLevelsOf(const kvsynth::Composite& c, const std::vector<uint8_t>& mask) {
    return rmsLevels(kvsynth::scoreAlpha(c, mask.data(), c.width).mse);
}

}  // namespace kvquality
