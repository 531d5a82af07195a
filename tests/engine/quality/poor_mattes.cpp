/*
 * Builds full-size masks that keep the scene's marks and fill the band by a crude rule that never
 * reads the picture's colour. Each matte builder makes an 8-bit alpha plane and passes it to
 * maskOver, which uses it only where the trimap is COMPUTE. Two of the rules work from the
 * distances to the nearest marks, and the blocky one coarsens an alpha plane given by the caller.
 */
#include "poor_mattes.h"

#include <opencv2/imgproc.hpp>

namespace kvquality {
namespace {

using kvsynth::kCompute;
using kvsynth::kCut;
using kvsynth::kKeep;

constexpr int kBlock = 8;
// The Gaussian blur of the soft-edge, two-colour and close-colours alpha.
constexpr double kSceneEdgeBlur = 2.5;

std::vector<uint8_t> maskOver(const kvsynth::Composite& c, const cv::Mat& alpha8) {
    std::vector<uint8_t> mask = c.trimap;
    // Clearing the lowest bit keeps computed bytes even, as odd ones are marks: 255 becomes 254.
    // The flat index needs a plane without row padding.
    for (size_t i = 0; i < mask.size(); ++i)
        if (mask[i] == kCompute) mask[i] = uint8_t(alpha8.data[i] & 0xFE);
    return mask;
}

// Distances of every pixel to the nearest CUT and the nearest KEEP mark.
void markDistances(const kvsynth::Composite& c, cv::Mat& toCut, cv::Mat& toKeep) {
    cv::Mat trimap(c.height, c.width, CV_8U, const_cast<uint8_t*>(c.trimap.data()));
    // The transform measures to the nearest zero pixel, and the comparison is zero exactly at the
    // marks.
    cv::distanceTransform(trimap != kCut, toCut, cv::DIST_L2, cv::DIST_MASK_PRECISE);
    cv::distanceTransform(trimap != kKeep, toKeep, cv::DIST_L2, cv::DIST_MASK_PRECISE);
}

}  // namespace

std::vector<uint8_t> constantHalfMatte(const kvsynth::Composite& c) {
    return maskOver(c, cv::Mat(c.height, c.width, CV_8U, cv::Scalar(128)));
}

std::vector<uint8_t> distanceRampMatte(const kvsynth::Composite& c) {
    cv::Mat toCut, toKeep;
    markDistances(c, toCut, toKeep);
    cv::Mat ramp;
    // Three pixels from CUT and one from KEEP give 255 * 3 / 4, about 191.
    cv::divide(toCut, toCut + toKeep, ramp, 255.0, CV_8U);
    return maskOver(c, ramp);
}

std::vector<uint8_t> blurredStepMatte(const kvsynth::Composite& c) {
    cv::Mat toCut, toKeep;
    markDistances(c, toCut, toKeep);
    cv::Mat step;
    // The comparison yields 255 or 0; equal distances fall to 0.
    cv::Mat(toCut > toKeep).convertTo(step, CV_32F);
    cv::GaussianBlur(step, step, cv::Size(0, 0), kSceneEdgeBlur);
    cv::Mat alpha8;
    step.convertTo(alpha8, CV_8U);
    return maskOver(c, alpha8);
}

std::vector<uint8_t> blockyMatte(const kvsynth::Composite& c, const std::vector<uint8_t>& alpha) {
    cv::Mat full(c.height, c.width, CV_8U, const_cast<uint8_t*>(alpha.data()));
    cv::Mat reduced, blocky;
    // Rounding up keeps a partial last block: 577 columns become 73.
    cv::resize(full, reduced, cv::Size((c.width + kBlock - 1) / kBlock, (c.height + kBlock - 1) / kBlock), 0, 0,
               cv::INTER_AREA);
    cv::resize(reduced, blocky, full.size(), 0, 0, cv::INTER_NEAREST);
    return maskOver(c, blocky);
}

std::vector<uint8_t> alphaOfMask(const std::vector<uint8_t>& mask) {
    std::vector<uint8_t> alpha(mask.size());
    // The CUT mark is a nonzero byte, so it must be mapped to alpha 0.
    for (size_t i = 0; i < mask.size(); ++i) alpha[i] = mask[i] == kCut ? 0 : mask[i];
    return alpha;
}

}  // namespace kvquality
