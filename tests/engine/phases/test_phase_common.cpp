// The shared steps the phases use instead of whole-plane copies: the marks
// read back from working values, and the picture split into three planes.
#include <gtest/gtest.h>

#include <cstdint>

#include <opencv2/core.hpp>

#include "compute/marks_restore.h"
#include "compute/phase_common.h"

namespace {

// Every byte value once, in a view whose rows are longer than it is wide.
cv::Mat everyByteInAView(cv::Mat& storage) {
    storage.create(16, 24, CV_8UC1);
    storage.setTo(cv::Scalar(77));
    cv::Mat view = storage(cv::Rect(3, 0, 16, 16));
    for (int v = 0; v < 256; ++v) view.at<uint8_t>(v / 16, v % 16) = uint8_t(v);
    return view;
}

TEST(MarksFromWorkingValues, GiveEveryMarkItsEntryByteAndNothingElse) {
    cv::Mat storage, knownStorage(16, 20, CV_8UC1, cv::Scalar(5));
    cv::Mat trimap = everyByteInAView(storage);
    const cv::Mat entry = trimap.clone();
    cv::Mat known = knownStorage(cv::Rect(2, 0, 16, 16));
    separateMarks(trimap, known);

    marksFromWorkingValues(trimap, known);
    for (int v = 0; v < 256; ++v) EXPECT_EQ(known.at<uint8_t>(v / 16, v % 16), (v & 1) ? v : 0) << v;

    // Put back over the working values, they give the entry bytes exactly.
    restoreMarks(trimap, known);
    EXPECT_EQ(cv::countNonZero(trimap != entry), 0);
    // Nothing beside the views was touched.
    EXPECT_EQ(storage.at<uint8_t>(0, 0), 77);
    EXPECT_EQ(storage.at<uint8_t>(15, 23), 77);
    EXPECT_EQ(knownStorage.at<uint8_t>(0, 0), 5);
    EXPECT_EQ(knownStorage.at<uint8_t>(15, 19), 5);
}

TEST(SplitChannels, TakesTheAskedChannelsInOrder) {
    cv::Mat storage(9, 41, CV_8UC4);
    cv::randu(storage, 0, 256);
    const cv::Mat picture = storage(cv::Rect(2, 1, 37, 7));
    const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {3, 0, 1}};
    for (const auto& order : orders) {
        cv::Mat planes[3];
        splitChannels(picture, order, planes);
        for (int c = 0; c < 3; ++c) {
            cv::Mat expected;
            cv::extractChannel(picture, expected, order[c]);
            ASSERT_EQ(planes[c].size(), picture.size());
            EXPECT_EQ(cv::countNonZero(planes[c] != expected), 0) << order[0] << order[1] << order[2] << " " << c;
        }
    }
}

TEST(SplitChannels, FillsPlanesOfThePicturesSizeInPlace) {
    cv::Mat picture(5, 6, CV_8UC4);
    cv::randu(picture, 0, 256);
    cv::Mat storage(3 * 5, 8, CV_8UC1, cv::Scalar(9));
    cv::Mat planes[3];
    for (int c = 0; c < 3; ++c) planes[c] = storage(cv::Rect(1, 5 * c, 6, 5));
    const uchar* before[3] = {planes[0].data, planes[1].data, planes[2].data};
    const int redGreenBlue[3] = {2, 1, 0};
    splitChannels(picture, redGreenBlue, planes);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(planes[c].data, before[c]);
        cv::Mat expected;
        cv::extractChannel(picture, expected, 2 - c);
        EXPECT_EQ(cv::countNonZero(planes[c] != expected), 0) << c;
    }
    EXPECT_EQ(cv::countNonZero(storage.colRange(0, 1) != 9), 0);
    EXPECT_EQ(cv::countNonZero(storage.colRange(7, 8) != 9), 0);
}

}  // namespace
