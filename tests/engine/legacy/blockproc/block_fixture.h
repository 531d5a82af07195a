// Pictures and a driver loop shared by the block processor tests.
#pragma once
#include <functional>

#include <opencv2/core.hpp>

namespace blocktest {

// A picture with structure in every channel, samples up to `maxValue`.
inline cv::Mat patternPicture(int width, int height, int type, int maxValue) {
    cv::Mat m(height, width, type);
    cv::RNG rng(width * 7919 + height);
    rng.fill(m, cv::RNG::UNIFORM, 0, maxValue + 1);
    return m;
}

// Runs the caller's side of the protocol, processing every handed-out block
// with `process`; returns the number of blocks.
template <typename Proc>
int runBlocks(Proc& proc, const std::function<void(cv::Mat*)>& process, void (Proc::*done)() = &Proc::doneABlock) {
    int count = 0;
    while (cv::Mat* blocks = proc.nextBlock()) {
        process(blocks);
        (proc.*done)();
        ++count;
    }
    return count;
}

}  // namespace blocktest
