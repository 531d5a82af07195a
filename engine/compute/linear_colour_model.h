// Brings a low-resolution alpha back to full resolution with a local linear
// colour model: around every low-resolution pixel alpha is fitted as
// a1*B + a2*G + a3*R + b (colours scaled to 0..1), the four coefficient planes
// are enlarged bilinearly and the model is evaluated with the full-resolution
// colours.
#pragma once

#include <opencv2/core.hpp>

// Regularisation of the per-pixel fit: weights of the extra rows for a1..a3
// and for b (the single-precision values nearest to these decimals).
constexpr float kColourModelSlopeRidge = 0.00031623f;
constexpr float kColourModelOffsetRidge = 0.0016f;
// Jitter added to the low-resolution planes so that flat windows stay solvable.
constexpr float kColourModelNoiseSigma = 0.0004f;
constexpr unsigned kColourModelNoiseSeed = 1;

// lowAlpha: 8-bit w x h; lowImage: 8-bit BGRA w x h; fullImage: 8-bit BGRA
// W x H; output: 8-bit W x H (every pixel written). spare1, spare2, knownMap
// and factor are accepted for the callers' sake and not used. Throws a text
// when the planes do not fit together; allocation failures propagate.
void computeUpsampled_a1a2a3b_memorySave(const cv::Mat& lowAlpha, const cv::Mat& lowImage, cv::Mat& spare1,
                                         cv::Mat& spare2, const cv::Mat& fullImage, const cv::Mat& knownMap,
                                         cv::Mat& output, int factor);

// The steps of the model, exposed for tests.
// Scales the low planes to 0..1, adds the seeded noise and fits: four float
// planes a1, a2, a3, b of the low size.
void computeColourModelCoefficients(const cv::Mat& lowAlpha, const cv::Mat& lowImage, cv::Mat coefficients[4]);
// The fit alone, on float planes already scaled to 0..1: alpha (w x h, one
// channel) and image (w x h, four channels).
void fitColourModelCoefficients(const cv::Mat& alpha, const cv::Mat& image, cv::Mat coefficients[4]);
// Enlarges the coefficients bilinearly to the full image's size (pixel
// centres onto pixel centres, factor W / w and H / h, no shift), evaluates
// the model with the full image's B, G, R, clamps to 0..1 and writes
// round(255 * value) into every output pixel.
void evaluateColourModel(cv::Mat coefficients[4], const cv::Mat& fullImage, cv::Mat& output);
