/*
 * Runs the median, toggle and temporal filters in place on small planes and compares them with
 * values worked out by hand or with a second run. Pixels are set and read through cv::Mat headers
 * over the filters' own image type. The return codes differ: the median and toggle filters give 1
 * on success, the temporal filter gives 0, and a failed work image is thrown as an int.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <memory>
#include <vector>

#include "legacy/rankfilters/median_filters.h"
#include "legacy/rankfilters/temporal_filter.h"
#include "legacy/rankfilters/toggle_filter.h"
#include "platform/primitives/plane_alloc.h"
#include "platform/primitives/test_seams.h"

using namespace kvlegacy;

namespace {

template <typename T, int N = 1>
cv::Mat view(IMG<T, N>& img) {
    // The Mat is a header over the image's own pixels: writes through it change the image, and it
    // must not outlive it. The step is passed on in bytes.
    return cv::Mat(img.roiHeight, img.roiWidth, CV_MAKETYPE(cv::DataType<T>::depth, N), img.roi, size_t(img.step));
}

TEST(MedianFilter, RadiusZeroLeavesThePlaneBitForBit) {
    GIMG<float> plane(12, 10);
    cv::Mat m = view(plane);
    cv::RNG(5).fill(m, cv::RNG::UNIFORM, 0.0, 1.0);
    const cv::Mat before = m.clone();
    GIMG<float>* planes[1] = {&plane};
    const int radius[1] = {0};
    EXPECT_EQ(medianFilter(planes, 1, 1.0f, 0.0f, radius), 1);
    EXPECT_EQ(cv::norm(m, before, cv::NORM_INF), 0.0);
}

TEST(MedianFilter, LonePeakGoesFrameStaysFlatComesBack) {
    std::vector<std::unique_ptr<GIMG<float>>> owned;
    std::vector<GIMG<float>*> planes;
    // One call filters all six planes, each with its own radius. Even at radius 9 the inner peak
    // at row 14 of 28 has a full window.
    const std::vector<int> radius = {1, 2, 3, 4, 5, 9};
    for (size_t i = 0; i < radius.size(); ++i) {
        owned.push_back(std::make_unique<GIMG<float>>(30, 28));
        planes.push_back(owned.back().get());
        view(*owned.back()).setTo(0.3f);
        view(*owned.back()).at<float>(14, 15) = 0.9f;  // a lone peak inside
        view(*owned.back()).at<float>(0, 10) = 0.9f;   // a peak in the frame
    }
    ASSERT_EQ(medianFilter(planes.data(), int(planes.size()), 1.0f, 0.0f, radius.data()), 1);
    for (size_t i = 0; i < radius.size(); ++i) {
        SCOPED_TRACE(radius[i]);
        const cv::Mat m = view(*owned[i]);
        // Exact equality is asked for at radius 0 but not here; the tolerance allows a rounding
        // error of about 1/65435.
        EXPECT_NEAR(m.at<float>(14, 15), 0.3f, 1.0f / 65435);
        // The peak in row 0 has no full window at any of these radii and keeps its value.
        EXPECT_NEAR(m.at<float>(0, 10), 0.9f, 1.0f / 65435);
        EXPECT_NEAR(m.at<float>(20, 20), 0.3f, 1.0f / 65435);
    }
}

// A failed work image inside the parallel loop reaches the caller as 102.
TEST(MedianFilter, FailedWorkImageIsThrownAfterTheLoop) {
    std::vector<std::unique_ptr<GIMG<float>>> owned;
    std::vector<GIMG<float>*> planes;
    for (int i = 0; i < 4; ++i) {
        owned.push_back(std::make_unique<GIMG<float>>(16, 16));
        planes.push_back(owned.back().get());
        view(*owned.back()).setTo(0.5f);
    }
    const int radius[4] = {1, 1, 2, 3};
    kvp::setPlaneAllocFailsForTesting(true);
    // The heap fallback may still serve the work images: a huge plane makes
    // both fail.
    GIMG<float> huge(1, 1);
    // The size fields grow while the buffer stays at one pixel, so the call has to fail before it
    // touches pixels.
    huge.width = huge.roiWidth = 1 << 30;
    huge.height = huge.roiHeight = 1 << 20;
    GIMG<float>* hugePlanes[1] = {&huge};
    const int oneRadius[1] = {1};
    bool threw102 = false;
    try {
        medianFilter(hugePlanes, 1, 1.0f, 0.0f, oneRadius);
    } catch (int code) {
        threw102 = code == 102;
    }
    // The true size comes back before the image is destroyed.
    huge.width = huge.roiWidth = huge.height = huge.roiHeight = 1;
    // The switch outlives the call, so it must be off before the ordinary planes are filtered and
    // before other tests run.
    kvp::setPlaneAllocFailsForTesting(false);
    EXPECT_TRUE(threw102);
    // The four planes filter normally after the failure, which shows that it left no lasting
    // state.
    EXPECT_EQ(medianFilter(planes.data(), 4, 1.0f, 0.0f, radius), 1);
}

TEST(MedianCross16s, RadiusAboveTwoActsAsTwoAndKeepsTheFrame) {
    GIMG<short> image(12, 12), same(12, 12);
    cv::Mat a = view(image), b = view(same);
    cv::RNG(9).fill(a, cv::RNG::UNIFORM, -1000, 1000);
    a.copyTo(b);
    const cv::Mat before = a.clone();
    // Radius 5 must match the radius 2 run on the same pixels exactly, and the untouched frame is
    // two pixels wide.
    EXPECT_EQ(medianCross_16s(image, 5), 1);
    EXPECT_EQ(medianCross_16s(same, 2), 1);
    EXPECT_EQ(cv::norm(a, b, cv::NORM_INF), 0.0);
    EXPECT_EQ(image.roiWidth, 12);
    EXPECT_EQ(cv::norm(a.rowRange(0, 2), before.rowRange(0, 2), cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(a.colRange(10, 12), before.colRange(10, 12), cv::NORM_INF), 0.0);
    // An inner pixel is the median of its 5 x 5 cross.
    std::vector<short> cross;
    for (int k = -2; k <= 2; ++k) {
        cross.push_back(before.at<short>(6, 6 + k));
        // The centre belongs to both arms but counts once, which leaves nine values with the
        // median at index 4.
        if (k != 0) cross.push_back(before.at<short>(6 + k, 6));
    }
    std::nth_element(cross.begin(), cross.begin() + 4, cross.end());
    EXPECT_EQ(a.at<short>(6, 6), cross[4]);
    EXPECT_EQ(medianCross_16s(image, 0), 1);
}

TEST(MorphToggle, NearerExtremeWinsAndIterationsStopAt32) {
    GIMG<float> img(5, 5);
    cv::Mat m = view(img);
    // The 3 x 3 neighbourhood of (2, 2) spans 0 to 10. 4 is nearer to 0 and drops to it; 5 is
    // equally far from both and goes to the maximum.
    const float values[] = {4.0f, 5.0f};
    const float expected[] = {0.0f, 10.0f};
    for (int i = 0; i < 2; ++i) {
        m.setTo(2.0f);
        m.at<float>(1, 1) = 0.0f;
        m.at<float>(3, 3) = 10.0f;
        m.at<float>(2, 2) = values[i];
        EXPECT_EQ(morphToggle_32f(img, 1), 1);
        EXPECT_EQ(m.at<float>(2, 2), expected[i]);
    }
    GIMG<float> a(20, 17), b(20, 17);
    cv::RNG(3).fill(view(a), cv::RNG::UNIFORM, 0.0, 1.0);
    view(a).copyTo(view(b));
    const cv::Mat before = view(a).clone();
    EXPECT_EQ(morphToggle_32f(a, 0), 1);
    EXPECT_EQ(cv::norm(view(a), before, cv::NORM_INF), 0.0);
    morphToggle_32f(a, 100);
    // A request for 100 iterations must give the same pixels as 32.
    morphToggle_32f(b, 32);
    EXPECT_EQ(cv::norm(view(a), view(b), cv::NORM_INF), 0.0);
}

TEST(TemporalFilter, SevenFramesOfPlanesAndColour) {
    std::vector<std::unique_ptr<GIMG<float>>> owned;
    std::vector<GIMG<float>*> frames;
    std::vector<std::unique_ptr<IMG3<float>>> owned3;
    std::vector<IMG3<float>*> frames3;
    for (int i = 0; i < 7; ++i) {
        owned.push_back(std::make_unique<GIMG<float>>(4, 3));
        frames.push_back(owned.back().get());
        view(*owned.back()).setTo(float(i));
        owned3.push_back(std::make_unique<IMG3<float>>(4, 3));
        frames3.push_back(owned3.back().get());
        view<float, 3>(*owned3.back()).setTo(cv::Scalar(i, 2 * i, 3 * i));
    }
    const float identity[5] = {0, 0, 1, 0, 0};
    EXPECT_EQ(temporalFilter5(frames.data(), 7, identity), 0);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(view(*frames[size_t(i)]).at<float>(1, 1), float(i));
    // Frame i holds the value i, so a centred mean of five leaves it unchanged: frame 3 gives (1 +
    // 2 + 3 + 4 + 5) / 5 = 3. Frame 0 must stay 0 as well; repeating it to fill its window would
    // give (0 + 0 + 0 + 1 + 2) / 5 = 0.6.
    const float mean[5] = {0.2f, 0.2f, 0.2f, 0.2f, 0.2f};
    EXPECT_EQ(temporalFilter5(frames.data(), 7, mean), 0);
    EXPECT_EQ(temporalFilter5(frames3.data(), 7, mean), 0);
    for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(view(*frames[size_t(i)]).at<float>(2, 3), float(i), 1e-5f) << i;
        const cv::Vec3f c = view<float, 3>(*frames3[size_t(i)]).at<cv::Vec3f>(0, 0);
        EXPECT_NEAR(c[0], float(i), 1e-5f);
        EXPECT_NEAR(c[2], float(3 * i), 1e-5f);
    }
    // Frames of a sequence of four stay as they are.
    const float skewed[5] = {1, 1, 1, 1, 1};
    EXPECT_EQ(temporalFilter5(frames.data(), 4, skewed), 0);
    EXPECT_NEAR(view(*frames[2]).at<float>(0, 0), 2.0f, 1e-5f);
}

}  // namespace
