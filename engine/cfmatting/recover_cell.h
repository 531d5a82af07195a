// The fast colour recovery over the whole picture (kvRecoverForegroundCell):
// the rectangle recovery on a copy reduced to 18 %, enlarged with the fine
// detail put back, and faded into the colour buffer from the centre out.
#pragma once
#include <opencv2/core.hpp>

// The share of each side that the reduced working copy keeps.
constexpr double kCellReduction = 0.18;
// Cell side on the reduced copy.
constexpr int kReducedCell = 100;

// floor(0.18 x width) by floor(0.18 x height).
cv::Size cellRecoveryReducedSize(int width, int height);

// Where the mask byte a satisfies 10 < a <= 249, adds (green - greenAgain) x
// 0.618 to B, G and R of `enlarged` (double precision, truncated, clamped);
// where a > 251 or a < 5, puts the picture's pixel (all four bytes) there.
// The two rules never meet one pixel.
void addDetailAndRestore(cv::Mat& enlarged, const cv::Mat& picture, const cv::Mat& trimap, const cv::Mat& green,
                         const cv::Mat& greenAgain);

// The centre weight table enlarged to width x height with Lanczos
// interpolation (floats, slightly negative in a ring near the border).
cv::Mat centreWeightMap(int width, int height);

// B, G and R of colour become enlarged x t + colour x (1 - t), in single
// precision, truncated and clamped; the fourth byte is kept.
void blendFromCentre(const cv::Mat& enlarged, const cv::Mat& weights, cv::Mat& colour);

struct KVPSStructMsk2;

// kvRecoverForegroundCell without progress reporting of its own, for engine
// routines that run it as one step of a call whose reporting is set up.
// Catches its failures as the export does.
int recoverForegroundCellInCall(KVPSStructMsk2* rec);
