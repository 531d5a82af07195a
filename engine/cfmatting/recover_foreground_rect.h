// True foreground colours inside one rectangle of the picture, written into
// the colour buffer (the working copy of the picture handed back to the
// host), so that soft edges carry the subject's colour rather than a blend
// with the old background.
#pragma once

#include <opencv2/core.hpp>

namespace fgrect {

// Growth on each side, as a fraction of the rectangle's size.
constexpr double kGrowth = 0.2;
// Longest side of the working copy that the sparse solve sees.
constexpr int kMaxSolveSide = 80;
// Weight of the fine detail that the reduction removed.
constexpr double kDetailWeight = 0.618;
// Alpha bytes above kOpaqueAbove or below kClearBelow keep the picture's colour.
constexpr int kOpaqueAbove = 251;
constexpr int kClearBelow = 5;

// Where the work happens for one rectangle: the grown rectangle, its
// reduction and the margins that the growth really added.
struct Geometry {
    cv::Rect grown;  // clipped to the image
    int factor = 1;  // G: ceil(longer grown side / 80)
    int reducedWidth = 0, reducedHeight = 0;
    int left = 0, right = 0, top = 0, bottom = 0;
};

Geometry computeGeometry(const cv::Rect& rect, int cols, int rows);

// w_j = (j + 1) / (s + 1) for j < s, in single precision.
void fillRamp(int s, float* ramp);

// Cross-fades the margins of the new colours `fg` (the grown rectangle's
// size) with what `colourView` holds, then writes the first three bytes of
// every pixel into colourView; its fourth bytes are kept.
void crossFadeAndWrite(cv::Mat& fg, cv::Mat& colourView, const Geometry& g);

}  // namespace fgrect

// Recovers the foreground colours of `rect` (grown by its margins) from the
// picture `image` (8-bit, four channels) and its `alpha` (8-bit, one
// channel, mask bytes counting as alpha) into `colour` (8-bit, four
// channels, same size). Inside the margins the new colours are cross-faded
// with colour's previous content; the fourth byte of every colour pixel is
// kept; nothing outside the grown rectangle is touched. Returns 1.
// Throws a text when the extraction fails (colour is then unchanged), and
// passes on the texts of the resize and of the extraction.
int recoverForegroundRect(cv::Rect rect, const cv::Mat& image, const cv::Mat& alpha, cv::Mat& colour);
