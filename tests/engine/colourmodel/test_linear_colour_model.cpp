/*
 * Checks the colour model that enlarges a low-resolution alpha plane to a full picture, with alpha
 * described at a low pixel as a1*B + a2*G + a3*R + b. Some tests run the whole path through
 * computeUpsampled_a1a2a3b_memorySave; others take the fit or the evaluation alone. Fits are
 * compared with referenceFit, a double-precision solve over the same windows, and evaluation with
 * planeByPlaneReference, which enlarges the coefficient planes one after another. Random data
 * comes from fixed seeds, so a failure repeats with the same input.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "compute/linear_colour_model.h"
#include "platform/primitives/resize_sqr_pixel.h"

namespace {

// Fills the four channels, the fourth included, with values from lo to hi. RNG::UNIFORM leaves out
// its upper bound, hence hi + 1.
cv::Mat randomPicture(int w, int h, uint32_t seed, int lo = 0, int hi = 255) {
    cv::Mat m(h, w, CV_8UC4);
    cv::RNG rng(seed);
    rng.fill(m, cv::RNG::UNIFORM, lo, hi + 1);
    return m;
}

// The output is preset to 77, so a pixel that the call leaves unwritten keeps a value far from the
// 0 or 255 expected by the constant-alpha test.
cv::Mat upsample(const cv::Mat& low8, const cv::Mat& lowImage, const cv::Mat& full) {
    cv::Mat out(full.rows, full.cols, CV_8UC1, cv::Scalar(77));
    cv::Mat spare1, spare2, known;
    computeUpsampled_a1a2a3b_memorySave(low8, lowImage, spare1, spare2, full, known, out, 9);
    return out;
}

TEST(LinearColourModel, ConstantAlphaStaysConstantOverAnyColours) {
    struct Case {
        int w, h, W, H;
        uint8_t alpha;
    };
    // Planes under 3 pixels (windows clamped to the plane) come at their own
    // size, as the phase hands them over: a window of fewer than four distinct
    // colours cannot tell a slope from the offset, so only the pixels it was
    // fitted on are predicted exactly.
    const Case cases[] = {{20, 15, 61, 44, 255}, {20, 15, 61, 44, 0},  {3, 3, 9, 9, 255}, {2, 5, 2, 5, 255},
                          {1, 1, 1, 1, 0},       {1, 1, 1, 1, 255},    {5, 1, 5, 1, 255}, {33, 2, 33, 2, 0},
                          {40, 2, 40, 2, 255},   {10, 10, 10, 10, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " -> " << c.W << "x" << c.H);
        cv::Mat full = randomPicture(c.W, c.H, 3);
        cv::Mat low;
        cv::resize(full, low, cv::Size(c.w, c.h), 0, 0, cv::INTER_NEAREST);
        cv::Mat lowAlpha(c.h, c.w, CV_8UC1, cv::Scalar(c.alpha));
        cv::Mat out = upsample(lowAlpha, low, full);
        double lo, hi;
        cv::minMaxLoc(out, &lo, &hi);
        EXPECT_GE(lo, c.alpha - 1.0);
        EXPECT_LE(hi, c.alpha + 1.0);
    }
}

TEST(LinearColourModel, FollowsTheRedChannelInsideLowResolutionPixels) {
    // Low alpha equals the red channel; the full picture has detail finer than
    // one low pixel, and the output must follow it pixel by pixel.
    const int W = 120, H = 90, f = 3;
    // Values stop at 30 and 225, away from the limits 0 and 255, so clamping cannot hide a slope
    // that overshoots.
    cv::Mat full = randomPicture(W, H, 11, 30, 225);
    cv::Mat low;
    // At a factor of 3 INTER_AREA averages blocks of 3x3 pixels. Enlarging lowAlpha alone would
    // return those averages, while the fitted model alpha = R must give back the single reds.
    cv::resize(full, low, cv::Size(W / f, H / f), 0, 0, cv::INTER_AREA);
    cv::Mat lowAlpha;
    cv::extractChannel(low, lowAlpha, 2);
    cv::Mat out = upsample(lowAlpha, low, full);
    cv::Mat red;
    cv::extractChannel(full, red, 2);
    cv::Mat diff;
    cv::absdiff(out, red, diff);
    EXPECT_LE(cv::mean(diff)[0], 1.0);
    double worst;
    cv::minMaxLoc(diff, nullptr, &worst);
    EXPECT_LE(worst, 6.0);
}

TEST(LinearColourModel, ModelValuesOutsideTheRangeAreClampedTo0And255) {
    // alpha = 2 R - 0.5 fitted on reds within 0.25..0.75; evaluated on reds of
    // 0 and 255 it gives -0.5 and 1.5.
    const int w = 12, h = 12;
    cv::Mat low = randomPicture(w, h, 5, 64, 191);
    cv::Mat lowAlpha(h, w, CV_8UC1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double r = low.at<cv::Vec4b>(y, x)[2] / 255.0;
            // In byte units this is 2 * red - 127.5: red 64 gives 0.5 and red 191 gives 254.5. The
            // low alpha stays inside the byte range, so saturation does not bend the line before
            // the fit.
            lowAlpha.at<uint8_t>(y, x) = cv::saturate_cast<uint8_t>((2 * r - 0.5) * 255.0);
        }
    cv::Mat full;
    cv::resize(low, full, cv::Size(36, 36), 0, 0, cv::INTER_NEAREST);
    // Red is replaced after the enlargement, so blue and green still match low and the change in
    // alpha comes from the red slope.
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 36; ++x) full.at<cv::Vec4b>(y, x)[2] = (x + y) % 2 ? 255 : 0;
    cv::Mat out = upsample(lowAlpha, low, full);
    int zeros = 0, fulls = 0;
    // Leaves out a frame of 4 pixels and checks 28x28 = 784 pixels. Half lie on each colour of the
    // board, so 392 must be exactly 255 and 392 exactly 0.
    for (int y = 4; y < 32; ++y)
        for (int x = 4; x < 32; ++x) {
            const uint8_t v = out.at<uint8_t>(y, x);
            if ((x + y) % 2) fulls += v == 255;
            else zeros += v == 0;
        }
    EXPECT_EQ(fulls, 28 * 28 / 2);
    EXPECT_EQ(zeros, 28 * 28 / 2);
}

TEST(LinearColourModel, EveryOutputPixelIsWrittenAndAViewIsHonoured) {
    // The output is a view into a larger plane: the pixels around it stay.
    const int W = 40, H = 30;
    cv::Mat full = randomPicture(W, H, 9);
    cv::Mat low;
    cv::resize(full, low, cv::Size(10, 8), 0, 0, cv::INTER_NEAREST);
    cv::Mat lowAlpha(8, 10, CV_8UC1, cv::Scalar(0));
    cv::Mat plane(H + 4, W + 6, CV_8UC1, cv::Scalar(77));
    cv::Mat view = plane(cv::Rect(3, 2, W, H));
    cv::Mat spare1, spare2, known;
    computeUpsampled_a1a2a3b_memorySave(lowAlpha, low, spare1, spare2, full, known, view, 9);
    EXPECT_EQ(cv::countNonZero(view), 0);
    // The zero alpha must clear the 40x30 view and leave 46 * 34 - 1200 = 364 bytes at 77. Had the
    // call given view a new buffer, the plane would still count 1564.
    EXPECT_EQ(cv::countNonZero(plane), (W + 6) * (H + 4) - W * H);
}

TEST(LinearColourModel, MismatchedPlanesAreRefusedWithAText) {
    cv::Mat full = randomPicture(20, 20, 1), low = randomPicture(5, 5, 1);
    cv::Mat lowAlpha(5, 5, CV_8UC1, cv::Scalar(0)), wrongAlpha(4, 5, CV_8UC1, cv::Scalar(0));
    cv::Mat out(19, 20, CV_8UC1), good(20, 20, CV_8UC1), s1, s2, k;
    EXPECT_THROW(computeUpsampled_a1a2a3b_memorySave(lowAlpha, low, s1, s2, full, k, out, 4), const char*);
    EXPECT_THROW(computeUpsampled_a1a2a3b_memorySave(wrongAlpha, low, s1, s2, full, k, good, 4), const char*);
}

// Reference fit: explicit shifted windows, double-precision normal equations.
void referenceFit(const cv::Mat& alpha, const cv::Mat& image, int x, int y, double coef[4]) {
    const int w = image.cols, h = image.rows;
    // First index of the three-wide window for pixel i on a side of n pixels. At a border the
    // window is moved inward, not cut: for n = 9, i = 0 and i = 1 give 0, i = 4 gives 3 and i = 8
    // gives 6.
    auto start = [](int i, int n) {
        if (n < 3) return 0;
        if (i == 0) return 0;
        if (i == n - 1) return n - 3;
        return i - 1;
    };
    const int sx = start(x, w), sy = start(y, h);
    double ata[4][4] = {}, atb[4] = {};
    auto addRow = [&](const double r[4], double rhs) {
        for (int j = 0; j < 4; ++j) {
            atb[j] += r[j] * rhs;
            for (int k = 0; k < 4; ++k) ata[j][k] += r[j] * r[k];
        }
    };
    for (int wy = 0; wy < 3; ++wy)
        for (int wx = 0; wx < 3; ++wx) {
            // On a side under 3 pixels the index is clamped, so edge pixels count more than once:
            // a side of 2 uses indices 0, 1, 1, and a 1x1 plane adds its one pixel nine times.
            const int px = std::min(sx + wx, w - 1), py = std::min(sy + wy, h - 1);
            const cv::Vec4f c = image.at<cv::Vec4f>(py, px);
            const double r[4] = {c[0], c[1], c[2], 1.0};
            addRow(r, alpha.at<float>(py, px));
        }
    for (int k = 0; k < 4; ++k) {
        double r[4] = {0, 0, 0, 0};
        // A row with the ridge value at position k and right side 0 adds the ridge squared to
        // ata[k][k]. This pulls the coefficients slightly towards 0 and keeps the system solvable
        // when the window's colours do not determine it, as in the 1x1 plane.
        r[k] = k < 3 ? double(kColourModelSlopeRidge) : double(kColourModelOffsetRidge);
        addRow(r, 0.0);
    }
    // Solve the 4x4 system by Gaussian elimination (it is positive definite).
    for (int c = 0; c < 4; ++c)
        for (int r = c + 1; r < 4; ++r) {
            const double f = ata[r][c] / ata[c][c];
            for (int k = c; k < 4; ++k) ata[r][k] -= f * ata[c][k];
            atb[r] -= f * atb[c];
        }
    for (int r = 3; r >= 0; --r) {
        double s = atb[r];
        for (int k = r + 1; k < 4; ++k) s -= ata[r][k] * coef[k];
        coef[r] = s / ata[r][r];
    }
}

TEST(LinearColourModel, FitUsesTheShiftedWindowsAtEveryBorder) {
    // Smooth colour ramps with a per-pixel wobble keep every window well posed
    // while making each window's fit its own.
    const int sizes[][2] = {{3, 3}, {4, 6}, {7, 3}, {9, 8}, {2, 4}, {1, 1}};
    for (const auto& s : sizes) {
        const int w = s[0], h = s[1];
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        cv::Mat image(h, w, CV_32FC4), alpha(h, w, CV_32F);
        std::mt19937 rng(w * 31 + h);
        std::uniform_real_distribution<float> u(0.f, 1.f);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                image.at<cv::Vec4f>(y, x) = cv::Vec4f(u(rng), u(rng), u(rng), 1.f);
                alpha.at<float>(y, x) = u(rng);
            }
        cv::Mat coef[4];
        fitColourModelCoefficients(alpha, image, coef);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double ref[4];
                referenceFit(alpha, image, x, y, ref);
                // The allowance grows with the coefficient, since a poorly determined window can
                // give large values: 0.002 near 0, but 0.022 for a reference of 10.
                for (int k = 0; k < 4; ++k)
                    EXPECT_NEAR(coef[k].at<float>(y, x), ref[k], 2e-3 * (1.0 + std::fabs(ref[k])))
                        << "x " << x << " y " << y << " k " << k;
            }
    }
}

TEST(LinearColourModel, FitOfAlphaEqualToOneChannelIsThatChannel) {
    const int w = 16, h = 12;
    cv::Mat image(h, w, CV_32FC4), alpha(h, w, CV_32F);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0.1f, 0.9f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const cv::Vec4f c(u(rng), u(rng), u(rng), 1.f);
            image.at<cv::Vec4f>(y, x) = c;
            alpha.at<float>(y, x) = c[2];
        }
    cv::Mat coef[4];
    fitColourModelCoefficients(alpha, image, coef);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            EXPECT_NEAR(coef[0].at<float>(y, x), 0.f, 0.02f);
            EXPECT_NEAR(coef[1].at<float>(y, x), 0.f, 0.02f);
            EXPECT_NEAR(coef[2].at<float>(y, x), 1.f, 0.02f);
            EXPECT_NEAR(coef[3].at<float>(y, x), 0.f, 0.02f);
        }
}

// The plane-by-plane form: each coefficient plane enlarged whole by the kit's
// bilinear resize, then accumulated a1*B, a2*G, a3*R, b, clamped and rounded.
cv::Mat planeByPlaneReference(cv::Mat coef[4], const cv::Mat& full) {
    const int w = coef[0].cols, h = coef[0].rows, W = full.cols, H = full.rows;
    cv::Mat sum(H, W, CV_32F, cv::Scalar(0)), enlarged(H, W, CV_32F);
    for (int k = 0; k < 4; ++k) {
        // enlarged is reused for the next plane, so it has to be added to sum before k advances.
        kvp::resizeSqrPixel(kvp::ResizePixel::F32C1, coef[k].data, {w, h}, int(coef[k].step), enlarged.data,
                            int(enlarged.step), {W, H}, double(W) / w, double(H) / h, kvp::kInterLinear, nullptr);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Plane k goes with channel k of the pixel, scaled to 0..1; plane 3 is the offset
                // and gets the factor 1.
                const float c = k < 3 ? float(full.at<cv::Vec4b>(y, x)[k]) / 255.f : 1.f;
                sum.at<float>(y, x) += enlarged.at<float>(y, x) * c;
            }
    }
    cv::Mat out(H, W, CV_8UC1);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            out.at<uint8_t>(y, x) = uint8_t(std::lround(std::clamp(sum.at<float>(y, x), 0.f, 1.f) * 255.0));
    return out;
}

TEST(LinearColourModel, OnePassEvaluationMatchesPlaneByPlaneEnlargement) {
    struct Case {
        int w, h, W, H;
    };
    const Case cases[] = {{20, 15, 61, 44}, {10, 10, 90, 90}, {33, 21, 33, 21}, {7, 40, 50, 41}, {4, 3, 37, 29}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " -> " << c.W << "x" << c.H);
        cv::Mat full = randomPicture(c.W, c.H, uint32_t(c.W * 7 + c.H));
        cv::Mat low;
        cv::resize(full, low, cv::Size(c.w, c.h), 0, 0, cv::INTER_AREA);
        cv::Mat lowAlpha(c.h, c.w, CV_8UC1);
        cv::RNG(5).fill(lowAlpha, cv::RNG::UNIFORM, 0, 256);
        cv::Mat coef[4], copy[4];
        computeColourModelCoefficients(lowAlpha, low, coef);
        // Deep copies let the reference work from the coefficients as they were before
        // evaluateColourModel, whatever that call does to its planes.
        for (int k = 0; k < 4; ++k) copy[k] = coef[k].clone();
        cv::Mat out(c.H, c.W, CV_8UC1);
        evaluateColourModel(coef, full, out);
        const cv::Mat ref = planeByPlaneReference(copy, full);
        cv::Mat diff;
        cv::absdiff(out, ref, diff);
        double worst;
        cv::minMaxLoc(diff, nullptr, &worst);
        EXPECT_LE(worst, 1.0);
        // About one pixel in a hundred may round the other way: for 61x44 = 2684 pixels the limit
        // is 26 + 1 = 27, and the check above holds those to one level.
        EXPECT_LE(cv::countNonZero(diff), int(diff.total() / 100) + 1);
    }
}

}  // namespace
