// Mattes a good compute must beat by far, for showing that the quality
// bounds catch them: they ignore the picture's colours or lose detail. Each
// is returned as mask bytes over the composite's trimap (marks kept,
// computed alpha even), as the engine returns its matte.
#pragma once
#include <cstdint>
#include <vector>

#include "synth/synthetic_composite.h"

namespace kvquality {

// Half alpha everywhere in the band.
std::vector<uint8_t> constantHalfMatte(const kvsynth::Composite& c);

// A linear ramp across the band from the distances to the CUT and KEEP
// marks: the trimap's geometry alone.
std::vector<uint8_t> distanceRampMatte(const kvsynth::Composite& c);

// A hard step at the band's middle, blurred by the soft scenes' own edge
// blur: the trimap's geometry tuned to the scene, still blind to colour.
std::vector<uint8_t> blurredStepMatte(const kvsynth::Composite& c);

// A matte (alpha 0..255, stride width) averaged over 8 x 8 blocks and
// enlarged back by repeating each block's value.
std::vector<uint8_t> blockyMatte(const kvsynth::Composite& c, const std::vector<uint8_t>& alpha);

// The alpha a mask holds: KEEP 255, CUT 0, computed bytes as they are.
std::vector<uint8_t> alphaOfMask(const std::vector<uint8_t>& mask);

}  // namespace kvquality
