/*
 * Splits a length into equal, overlapping blocks by three cases, one block, two halves or a
 * computed count, and tests whether several float images can be held in memory at once.
 */
#include "legacy/hostpixels/host_block_layout.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/img.h"

namespace kvlegacy {
namespace {

constexpr int kMostProbeImages = 8;

}  // namespace

int roundUp16(int n) { return n % 16 == 0 ? n : (n / 16) * 16 + 16; }

int roundUpEven(int n) { return n % 2 == 0 ? n : (n / 2) * 2 + 2; }

int blockLayout16(int length, int nominal, float overlap, int* blockSize, int* step) {
    const float f = 1.0f - overlap;
    if (length < int(float(nominal) * 1.5f)) {
        *blockSize = *step = roundUp16(length);
        return 1;
    }
    if (length < int(double(float(2 * nominal) * f) * 1.5)) {
        *blockSize = roundUp16(int(length * 0.5 / double(f)));
        *step = roundUp16(length / 2);
        return 2;
    }
    // With length 1000, nominal 256 and overlap 0.25, rest is 744 and 744 / 192 + 0.85 is cut to
    // 4, so there are 5 blocks at step 187; the last ends at 4 * 187 + 256 = 1004, past the end.
    const int size = roundUp16(nominal);
    const int rest = length - size;
    const int count = std::max(2, int(double(float(rest) / (float(size) * f)) + 0.85) + 1);
    int s = rest / (count - 1) + 1;
    // A step longer than the block would open gaps between neighbours.
    if (s >= size) s = int(float(size) * f);
    *blockSize = size;
    *step = s;
    return count;
}

int blockLayoutEven(int length, int nominal, int overlap, int* blockSize, int* step) {
    if (length < int(float(nominal) * 1.25f)) {
        *blockSize = *step = length;
        return 1;
    }
    if (length < int(float(2 * nominal) * 1.25f)) {
        const int half = length / 2;
        *blockSize = roundUpEven(overlap + half);
        *step = roundUpEven(half);
        return 2;
    }
    // A floating division: 640 over blocks of 256 with 16 shared needs 3.
    const int count = int(double(length) / double(std::max(1, nominal - overlap)) + 0.5);
    *step = length / count + std::max(0, (overlap + length % count) / count);
    *blockSize = roundUpEven(overlap + *step);
    // For length 640, nominal 256 and overlap 16 the step is 213 + 5 = 218 and the block 234, so
    // the third block ends at 670.
    return count;
}

int probeF32C3Images(int width, int height, int count) {
    std::vector<std::unique_ptr<IMG3<float>>> images;
    // The vector keeps each image alive until the return, so they have to fit together; a count of
    // 0 creates none and still gives 1.
    for (int i = 0; i < std::min(count, kMostProbeImages); ++i)
        images.push_back(std::make_unique<IMG3<float>>(width, height));
    return 1;
}

}  // namespace kvlegacy
