/*
 * Stateless lookups from a host pixel-type code to its channel count, sample size and interleaved
 * layout.
 */
#include "core/ps_image_type.h"

int PSImageChannels(PSImageType type) {
    switch (type) {
    case 1:
    case 3:
    case 5:
    case 6:
    case 17:
    case 18:
    case 33:
    case 34: return 3;
    case 7:
    case 8:
    case 16:
    case 32: return 1;
    default: return 0;
    }
}

int PSImageSampleBytes(PSImageType type) {
    switch (type) {
    case 3:
    case 6:
    case 8:
    case 32:
    case 33:
    case 34: return 2;
    default: return 1;
    }
}

PSPixelLayout PSImagePixelLayout(PSImageType type) {
    if (type == 5 || type == 6) return {4, 1};
    // A code without channels also gets {1, 0} here, so its zero channel count must be checked
    // separately.
    return {PSImageChannels(type) == 3 ? 3 : 1, 0};
}
