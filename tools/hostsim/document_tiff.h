// The stand-in host's document as a multi-page TIFF a person can open: one
// RGBA page per layer (bottom first; the alpha is the transparency), then a
// grey page for each layer mask. Each page's description names the layer and
// its flags, so the file reads back as the same document. A TIFF without
// those descriptions opens as one normal layer per page.
#pragma once
#include <string>

#include "tools/hostsim/document.h"

namespace hostsim {

bool saveDocumentTiff(const Document& document, const std::string& path, std::string* error = nullptr);
bool loadDocumentTiff(const std::string& path, Document& document, std::string* error = nullptr);

}  // namespace hostsim
