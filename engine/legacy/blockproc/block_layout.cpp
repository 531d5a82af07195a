#include "legacy/blockproc/block_layout.h"

#include <algorithm>

namespace kvlegacy {
namespace {

// Always adds a further 16: 48 becomes 64, and so does 50.
int roundPast16(int v) { return (v / 16) * 16 + 16; }

struct AxisLayout {
    int length;
    int step;
    int count;
};

AxisLayout spreadBlocks(int imageLength, int length, float fraction) {
    const int rest = imageLength - length;
    // A block at least as long as the image covers it alone; a rounded small
    // request can get here and would otherwise step backwards.
    if (rest <= 0) return {length, length, 1};
    int count = int(double(float(rest) / (float(length) * fraction)) + 0.85) + 1;
    count = std::max(count, 2);
    int step = rest / (count - 1) + 1;
    if (step >= length) step = int(float(length) * fraction);
    // A near-total overlap must still move the traversal on.
    return {length, std::max(step, 1), count};
}

AxisLayout roundedLayout(int imageLength, int blockLength, float fraction) {
    if (imageLength < int(1.5f * float(blockLength))) {
        const int length = roundPast16(imageLength);
        return {length, length, 1};
    }
    if (imageLength < int(double(float(2 * blockLength) * fraction) * 1.5)) {
        const int length = roundPast16(int(0.5 * imageLength / double(fraction)));
        return {length, std::max(roundPast16(imageLength / 2), 1), 2};
    }
    return spreadBlocks(imageLength, roundPast16(blockLength), fraction);
}

AxisLayout plainLayout(int imageLength, int blockLength, float fraction) {
    if (imageLength <= blockLength) return {blockLength, blockLength, 1};
    return spreadBlocks(imageLength, blockLength, fraction);
}

}  // namespace

int blockLayoutAlongAxis(bool roundTo16, int imageLength, int blockLength, float fraction, int* outBlockLength,
                         int* outStep) {
    const AxisLayout a =
        roundTo16 ? roundedLayout(imageLength, blockLength, fraction) : plainLayout(imageLength, blockLength, fraction);
    *outBlockLength = a.length;
    *outStep = a.step;
    return a.count;
}

}  // namespace kvlegacy
