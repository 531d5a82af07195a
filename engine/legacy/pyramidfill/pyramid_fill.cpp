#include "legacy/pyramidfill/pyramid_fill.h"

#include <vector>

namespace kvlegacy {
namespace {

int halved(int n) { return int(n * 0.5 + 0.51); }

// The finer rows (or columns) of block index k along a length n: 2k and
// 2k + 1; the last block of an odd length is 2k - 1 and 2k; a length of one
// has the single element 0 (no block reaches outside the level).
struct BlockSpan {
    int first, second;  // second == first for a one-element span
};

BlockSpan blockSpan(int k, int n) {
    if (2 * k + 1 < n) return {2 * k, 2 * k + 1};
    if (2 * k - 1 >= 0) return {2 * k - 1, 2 * k};
    return {0, 0};
}

// The span's elements that this block fills: a shared first element
// belongs to the block before it.
BlockSpan ownedSpan(int k, int n) {
    const BlockSpan s = blockSpan(k, n);
    if (k > 0 && s.first == blockSpan(k - 1, n).second) return {s.second, s.second};
    return s;
}

}  // namespace

int countEmptyPixels_32f(const cv::Mat& plane) {
    int count = 0;
#pragma omp parallel for schedule(static) reduction(+ : count)
    for (int y = 0; y < plane.rows; ++y) {
        const float* r = plane.ptr<float>(y);
        for (int x = 0; x < plane.cols; ++x) count += isEmptyElement(r[x]) ? 1 : 0;
    }
    return count;
}

void pyramidFillD_32f(const cv::Mat& finer, cv::Mat& coarser) {
    const int rows = halved(finer.rows), cols = halved(finer.cols);
    if (coarser.dims != 2 || coarser.type() != CV_32FC1 || coarser.rows != rows || coarser.cols != cols ||
        !coarser.data)
        coarser.create(rows, cols, CV_32FC1);
    for (int r = 0; r < rows; ++r) {
        const BlockSpan ys = blockSpan(r, finer.rows);
        const int yRows[2] = {ys.first, ys.second};
        const int yCount = ys.second == ys.first ? 1 : 2;
        float* out = coarser.ptr<float>(r);
        for (int c = 0; c < cols; ++c) {
            const BlockSpan xs = blockSpan(c, finer.cols);
            const int xCols[2] = {xs.first, xs.second};
            const int xCount = xs.second == xs.first ? 1 : 2;
            float sum = 0.0f;
            int valid = 0;
            // Top-left, top-right, bottom-left, bottom-right.
            for (int i = 0; i < yCount; ++i)
                for (int j = 0; j < xCount; ++j) {
                    const float v = finer.ptr<float>(yRows[i])[xCols[j]];
                    if (isEmptyElement(v)) continue;
                    sum += v;
                    ++valid;
                }
            out[c] = valid ? sum / float(valid) : kEmptyValue;
        }
    }
}

void pyramidFillU_32f(const cv::Mat& coarser, cv::Mat& finer) {
    const int rows = std::min(coarser.rows, halved(finer.rows)), cols = std::min(coarser.cols, halved(finer.cols));
    // Each coarse row fills only the finer rows it owns, so a shared row
    // takes the earlier block's value whatever thread runs which row.
#pragma omp parallel for schedule(static)
    for (int r = 0; r < rows; ++r) {
        const BlockSpan ys = ownedSpan(r, finer.rows);
        const float* in = coarser.ptr<float>(r);
        for (int y = ys.first; y <= ys.second; ++y) {
            float* out = finer.ptr<float>(y);
            for (int c = 0; c < cols; ++c) {
                const BlockSpan xs = ownedSpan(c, finer.cols);
                for (int x = xs.first; x <= xs.second; ++x)
                    if (isEmptyElement(out[x])) out[x] = in[c];
            }
        }
    }
}

void pyramidFill_32f(cv::Mat& plane) {
    if (plane.type() != CV_32FC1 || plane.empty()) return;
    if (countEmptyPixels_32f(plane) == 0) return;
    std::vector<cv::Mat> levels{plane};
    for (;;) {
        cv::Mat& finer = levels.back();
        if (finer.rows == 1 && finer.cols == 1) {
            // Nothing valid anywhere: halving a single element would go on
            // for ever.
            finer.at<float>(0, 0) = kAllEmptyFill;
            break;
        }
        cv::Mat coarser(halved(finer.rows), halved(finer.cols), CV_32FC1, cv::Scalar(kEmptyValue));
        pyramidFillD_32f(finer, coarser);
        levels.push_back(coarser);
        if (countEmptyPixels_32f(coarser) == 0) break;
    }
    for (size_t l = levels.size() - 1; l > 0; --l) {
        pyramidFillU_32f(levels[l], levels[l - 1]);
        levels.pop_back();
    }
}

}  // namespace kvlegacy
