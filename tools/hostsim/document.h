// The stand-in host's document: RGB layers of 8 or 16 bits per channel, each
// with a transparency plane, an optional layer mask and the background and
// transparency-lock flags. Samples are kept as 16-bit values: 0..255 for
// 8-bit documents, 0..32768 for 16-bit ones, as the host hands them out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace hostsim {

using Plane = std::vector<uint16_t>;

struct Layer {
    std::string name;
    Plane red, green, blue;
    Plane transparency;
    std::vector<uint16_t> mask;  // empty: no layer mask
    bool background = false;
    bool transparencyLocked = false;

    bool hasMask() const { return !mask.empty(); }
};

struct Document {
    int width = 0;
    int height = 0;
    int depth = 8;              // bits per channel
    std::vector<Layer> layers;  // bottom first
    int target = -1;            // index of the target layer
    bool compositeChannelSelected = true;

    uint16_t fullValue() const { return depth == 16 ? 32768 : 255; }
    Layer* targetLayer() { return target >= 0 && target < int(layers.size()) ? &layers[target] : nullptr; }
    const Layer* targetLayer() const { return target >= 0 && target < int(layers.size()) ? &layers[target] : nullptr; }
    int findLayer(const std::string& name) const;
};

// A layer of one colour, fully opaque.
Layer solidLayer(const Document& document, const std::string& name, uint16_t r, uint16_t g, uint16_t b);
Document newDocument(int width, int height, int depth);

}  // namespace hostsim
