/*
 * Makes empty documents and single-colour layers, and finds layers by name.
 */
#include "tools/hostsim/document.h"

namespace hostsim {

// Searches from the top layer down, so the uppermost of several equal names wins.
int Document::findLayer(const std::string& name) const {
    for (int i = int(layers.size()) - 1; i >= 0; --i)
        if (layers[i].name == name) return i;
    return -1;
}

// Sized from the document but not added to it.
Layer solidLayer(const Document& document, const std::string& name, uint16_t r, uint16_t g, uint16_t b) {
    const size_t count = size_t(document.width) * size_t(document.height);
    Layer layer;
    layer.name = name;
    layer.red.assign(count, r);
    layer.green.assign(count, g);
    layer.blue.assign(count, b);
    layer.transparency.assign(count, document.fullValue());
    return layer;
}

Document newDocument(int width, int height, int depth) {
    Document document;
    document.width = width;
    document.height = height;
    // Any depth other than 16 becomes 8.
    document.depth = depth == 16 ? 16 : 8;
    return document;
}

}  // namespace hostsim
