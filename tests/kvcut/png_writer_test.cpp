// kvcut's PNG writer against the image library's decoder: whatever the size,
// channels and strips, the file decodes to exactly the picture given.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "png_writer.h"

namespace {

// Noise beside flat runs, so that both literal and run-length codes occur
// and the Sub filter sees every difference.
cv::Mat patternedPicture(int width, int height, int channels) {
    cv::Mat picture(height, width, CV_8UC(channels));
    cv::RNG rng(uint64(width) * 7919 + uint64(height) * 31 + uint64(channels));
    rng.fill(picture, cv::RNG::UNIFORM, 0, 256);
    picture(cv::Rect(0, 0, (width + 1) / 2, (height + 2) / 3)).setTo(cv::Scalar(12, 200, 255, 0));
    return picture;
}

void expectDecodesTo(const std::vector<unsigned char>& png, const cv::Mat& picture) {
    const cv::Mat decoded = cv::imdecode(png, cv::IMREAD_UNCHANGED);
    ASSERT_EQ(decoded.size(), picture.size());
    ASSERT_EQ(decoded.type(), picture.type());
    EXPECT_EQ(cv::norm(decoded, picture, cv::NORM_INF), 0.0);
}

struct Case {
    int width, height, channels, strips;
};

class PngWriter : public ::testing::TestWithParam<Case> {};

TEST_P(PngWriter, DecodesToExactlyThePicture) {
    const Case c = GetParam();
    const cv::Mat picture = patternedPicture(c.width, c.height, c.channels);
    std::vector<unsigned char> png;
    ASSERT_TRUE(kvcut::encodePng(picture, c.strips, png));
    expectDecodesTo(png, picture);
}

INSTANTIATE_TEST_SUITE_P(SizesChannelsStrips, PngWriter,
                         ::testing::Values(Case{1, 1, 1, 1}, Case{1, 1, 4, 1}, Case{3, 3, 1, 1}, Case{3, 3, 4, 2},
                                           Case{7, 5, 4, 5}, Case{5, 2, 1, 8},  // more strips than rows
                                           Case{257, 130, 1, 3}, Case{257, 130, 4, 3}, Case{640, 480, 4, 8},
                                           Case{1001, 67, 1, 7}, Case{2000, 300, 4, 1}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             const Case& c = info.param;
                             return std::to_string(c.width) + "x" + std::to_string(c.height) + "c" +
                                    std::to_string(c.channels) + "s" + std::to_string(c.strips);
                         });

TEST(PngWriterPart, APartOfALargerPictureIsWrittenAlone) {
    const cv::Mat whole = patternedPicture(300, 200, 4);
    const cv::Mat part = whole(cv::Rect(17, 9, 201, 150));
    std::vector<unsigned char> png;
    ASSERT_TRUE(kvcut::encodePng(part, 3, png));
    expectDecodesTo(png, part);
}

TEST(PngWriterTypes, OtherTypesAreRefused) {
    std::vector<unsigned char> png{1, 2, 3};
    for (const cv::Mat& picture : {cv::Mat(4, 4, CV_8UC3, cv::Scalar::all(1)), cv::Mat(4, 4, CV_16UC1, cv::Scalar(1)),
                                   cv::Mat(4, 4, CV_8UC2, cv::Scalar::all(1)), cv::Mat()}) {
        EXPECT_FALSE(kvcut::encodePng(picture, 1, png));
        EXPECT_TRUE(png.empty());
    }
}

TEST(PngWriterStrips, EveryProcessorForTallPicturesAndOneForShortOnes) {
    EXPECT_EQ(kvcut::pngStripCount(1, 100), 1);
    EXPECT_EQ(kvcut::pngStripCount(63, 63 * 4000), 1);
    // Never so many strips that one holds fewer than 64 rows, beside the size
    // bound (each strip at most 2^29 bytes).
    EXPECT_LE(kvcut::pngStripCount(128, 128 * 16000), 2);
    EXPECT_GE(kvcut::pngStripCount(3000, size_t(3) << 30), 6);
}

}  // namespace
