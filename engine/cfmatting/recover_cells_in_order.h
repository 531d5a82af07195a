// Runs the rectangle recovery over a list of cells with the result of
// running it on one cell after another, in list order, while the costly
// part of the cells runs in parallel.
//
// The new colours of a cell depend only on the picture and the mask; what
// ties a cell to the ones before it is the cross-fade of its margins with
// the colour buffer as they left it. So the cells' colours are estimated
// in parallel, a few cells at a time, and each is cross-faded and written
// on the calling thread in list order. The estimate's progress ticks are
// counted off the calling thread and replayed on it before the cell is
// written, so the callback sees the same calls as in a one-at-a-time run;
// a failure of a cell is raised when its turn comes, after the cells
// before it have been written.
#pragma once
#include <cstddef>
#include <vector>

#include <opencv2/core.hpp>

struct RecoveryCell {
    cv::Rect rect;
    bool partial;  // holds partial pixels: only these are recovered
};

struct CellProgress {
    bool ownLevel = false;  // push a level of `weight` around every cell
    float weight = 0.0f;
};

// Estimates waiting to be written may hold this many bytes (at least one
// cell is always estimated).
constexpr size_t kCellBatchBytes = size_t(64) << 20;

// image: 8-bit four channels; alpha: 8-bit one channel; colour: 8-bit four
// channels, written; all of one size. Throws what the rectangle recovery
// throws.
void recoverCellsInOrder(const std::vector<RecoveryCell>& cells, const cv::Mat& image, const cv::Mat& alpha,
                         cv::Mat& colour, CellProgress progress, size_t batchBytes = kCellBatchBytes);
