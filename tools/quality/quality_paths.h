// The compute paths the quality harness measures, each run the way the
// editor runs it: a mask record over the picture, then the exported call.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "synth/synthetic_composite.h"

namespace kvquality {

enum class Path { HiResWhole, LowResWhole, Region, Quick, RecoverCell, RecoverGrid, Reference };

const char* pathName(Path p);
std::vector<Path> allPaths();

struct RunOutput {
    int result = 0;               // the export's result code
    std::vector<uint8_t> mask;    // the trimap plane after the call, stride width
    std::vector<uint8_t> colour;  // the colour buffer after the call, B,G,R,A, stride width*4
    bool hasColour = false;       // the path recovers foreground colours
};

// Runs one path on a fresh copy of the composite's planes.
RunOutput runPath(Path path, const kvsynth::Composite& c);

// The bounding box of the COMPUTE pixels, widened by a margin.
void bandBoundingBox(const kvsynth::Composite& c, int margin, int& x, int& y, int& w, int& h);

}  // namespace kvquality
