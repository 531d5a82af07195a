/*
 * Maps edited mask bytes back to host samples and weighs edited colour against the layer's, using
 * only the arguments and the constants below.
 */
#include "plugins/filter/pixel_values.h"

#include <algorithm>

namespace {

constexpr float kMaskScale8 = 1.007905f;    // 255 / 253
constexpr float kMaskScale16 = 129.51779f;  // 32768 / 253
constexpr float kMaskRounding = 0.45f;
constexpr float kFull8 = 255.0f;
constexpr float kFull16 = 32768.0f;
constexpr int kWeightSteps = 32;
constexpr uint8_t kUnchangedBelow = 5;
constexpr uint8_t kUnchangedAbove = 250;

}  // namespace

uint16_t hostMaskFromByte(uint8_t m, bool sixteenBit) {
    const float k = sixteenBit ? kMaskScale16 : kMaskScale8;
    const float full = sixteenBit ? kFull16 : kFull8;
    // Byte 0 goes negative and clamps to 0, byte 1 truncates from 0.45 to 0, and 255 reaches
    // 256.46 in 8-bit and clamps to 255.
    const float v = float(int(m) - 1) * k + kMaskRounding;
    return uint16_t(std::clamp(v, 0.0f, full));
}

float colourWeight(uint8_t t) {
    if (t < kUnchangedBelow || t > kUnchangedAbove) return 0.0f;
    if (t < kWeightSteps) return float(t) / float(kWeightSteps);
    if (t > 255 - kWeightSteps) return float(255 - t) / float(kWeightSteps);
    return 1.0f;
}
