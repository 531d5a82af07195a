/*
 * Maps host type codes to sample layouts, so that callers can work from sample counts, offsets and
 * widths instead of the codes.
 */
#include "legacy/hostpixels/host_pixel_layout.h"

#include <opencv2/core.hpp>

namespace kvlegacy {

std::optional<HostPixelLayout> colourLayout(int type) {
    switch (type) {
    case 1: return HostPixelLayout{3, 0, 1};
    case 3: return HostPixelLayout{3, 0, 2};
    case 5: return HostPixelLayout{4, 1, 1};
    case 6: return HostPixelLayout{4, 1, 2};
    default: return std::nullopt;
    }
}

std::optional<HostPixelLayout> greyLayout(int type) {
    switch (type) {
    case 7: return HostPixelLayout{1, 0, 1};
    case 8: return HostPixelLayout{1, 0, 2};
    default: return std::nullopt;
    }
}

int remapPSImageType(int type) {
    switch (type) {
    case 17: return CV_8UC3;
    case 32: return CV_16UC1;
    case 33: return CV_16UC3;
    default: return CV_8UC1;
    }
}

// Goes through colourLayout, so the grey codes 7 and 8 also give 0; code 6 gives 4 samples of 2
// bytes, 8.
int psBytesPerPixel(int type) {
    const auto layout = colourLayout(type);
    return layout ? layout->bytesPerPixel() : 0;
}

}  // namespace kvlegacy
