/*
 * Checks the conversion of packed and planar RGB to 8-bit or 16-bit luma, and the exchange of
 * planes between cv::Mat and KVPImage records. A type code selects sample width and layout, row
 * lengths are in bytes, and the converters shape the destination matrix themselves. They return 1
 * on success and 0 for a refused code, whereas the record functions return 0 on success. Records
 * and matrices share pixel memory, so the matrices that own it must outlive the record.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <cstring>
#include <vector>

#include "legacy/luma/luma_converters.h"

using namespace kvlegacy;

namespace {

TEST(LumaConverters, WhiteAndRed) {
    const uint8_t white8[3] = {255, 255, 255}, red8[3] = {255, 0, 0};
    const uint16_t white16[3] = {32768, 32768, 32768};
    cv::Mat y;
    ASSERT_EQ(PSRGB2Y16S(1, white8, 3, 1, 1, y), 1);
    EXPECT_EQ(y.type(), CV_16SC1);
    // 8-bit input is scaled by 128, so white gives 255 * 128 = 32640, short of the 32767 that
    // 16-bit white reaches.
    EXPECT_EQ(y.at<short>(0, 0), 32640);
    PSRGB2Y16S(1, red8, 3, 1, 1, y);
    // 0.299 * 255 * 128 = 9759.36, with the fraction dropped.
    EXPECT_EQ(y.at<short>(0, 0), 9759);
    PSRGB2Y16S(3, white16, 6, 1, 1, y);
    // 16-bit white is 32768, one more than a short can hold, so the result is capped.
    EXPECT_EQ(y.at<short>(0, 0), 32767);
    ASSERT_EQ(PSRGB2Y8U(1, white8, 3, 1, 1, y), 1);
    EXPECT_EQ(y.type(), CV_8UC1);
    EXPECT_EQ(y.at<uchar>(0, 0), 255);
    PSRGB2Y8U(1, red8, 3, 1, 1, y);
    EXPECT_EQ(y.at<uchar>(0, 0), 76);
    PSRGB2Y8U(3, white16, 6, 1, 1, y);
    // 32768 / 128 = 256 does not fit a byte either and is capped at 255.
    EXPECT_EQ(y.at<uchar>(0, 0), 255);
}

// The single-precision sum is truncated: some greys read one lower.
TEST(LumaConverters, GreysThatReadOneLower) {
    const std::vector<int> lower = {37, 61, 74, 93, 111, 122, 148, 186, 215, 222, 233, 244, 253};
    std::vector<uint8_t> greys(256 * 3);
    for (int v = 0; v < 256; ++v)
        greys[size_t(3 * v)] = greys[size_t(3 * v + 1)] = greys[size_t(3 * v + 2)] = uint8_t(v);
    cv::Mat y, planar;
    PSRGB2Y8U(1, greys.data(), 256 * 3, 256, 1, y);
    std::vector<uint8_t> r(256), g(256), b(256);
    for (int v = 0; v < 256; ++v) r[size_t(v)] = g[size_t(v)] = b[size_t(v)] = uint8_t(v);
    void* planes[3] = {r.data(), g.data(), b.data()};
    planarPSRGB2Y8U(17, planes, 256, 256, 1, 0, 0, planar);
    for (int v = 0; v < 256; ++v) {
        const bool oneLower = std::find(lower.begin(), lower.end(), v) != lower.end();
        // Grey 37 reads 36, for example. Rounding the sum, or computing it in double precision,
        // could change this list.
        EXPECT_EQ(y.at<uchar>(0, v), oneLower ? v - 1 : v) << v;
        // The planar path must agree with the packed one bit for bit, the low greys included.
        EXPECT_EQ(planar.at<uchar>(0, v), y.at<uchar>(0, v)) << v;
    }
    cv::Mat y16;
    PSRGB2Y16S(1, greys.data() + 3 * 128, 3, 1, 1, y16);
    EXPECT_EQ(y16.at<short>(0, 0), 16384);
}

TEST(LumaConverters, CapsAndLayoutsFromTheTypeTable) {
    const uint16_t over[3] = {65535, 65535, 65535};
    cv::Mat y;
    PSRGB2Y16S(3, over, 6, 1, 1, y);
    EXPECT_EQ(y.at<short>(0, 0), 32767);
    PSRGB2Y8U(3, over, 6, 1, 1, y);
    EXPECT_EQ(y.at<uchar>(0, 0), 255);
    // Code 5: a fourth sample in front of R, G, B.
    const uint8_t xrgb[8] = {99, 255, 0, 0, 99, 255, 255, 255};
    PSRGB2Y8U(5, xrgb, 8, 2, 1, y);
    EXPECT_EQ(y.at<uchar>(0, 0), 76);
    EXPECT_EQ(y.at<uchar>(0, 1), 255);
    PSRGB2Y16S(5, xrgb, 8, 2, 1, y);
    EXPECT_EQ(y.at<short>(0, 0), 9759);
    // Code 17 is 8-bit data in every converter.
    const uint8_t white[3] = {255, 255, 255};
    PSRGB2Y16S(17, white, 3, 1, 1, y);
    EXPECT_EQ(y.at<short>(0, 0), 32640);
}

// Codes outside the table were read as 16-bit three-sample pixels, past the
// rows of smaller pictures; they are refused and dst is left alone.
TEST(LumaConverters, UnknownCodesAreRefused) {
    const uint8_t grey[4] = {1, 2, 3, 4};
    // 65 marks 8-bit planes in a KVPImage record but is no converter code; the two numberings are
    // separate.
    for (int code : {0, 2, 7, 8, 16, 32, 65, -1}) {
        // The matrix is larger than the 1 by 1 request, so a conversion that went ahead would show
        // in its size.
        cv::Mat y(2, 2, CV_8UC1, cv::Scalar(42));
        EXPECT_EQ(PSRGB2Y16S(code, grey, 4, 1, 1, y), 0) << code;
        EXPECT_EQ(PSRGB2Y8U(code, grey, 4, 1, 1, y), 0) << code;
        void* planes[3] = {(void*)grey, (void*)grey, (void*)grey};
        EXPECT_EQ(planarPSRGB2Y8U(code, planes, 4, 1, 1, 0, 0, y), 0) << code;
        EXPECT_EQ(y.size(), cv::Size(2, 2));
        EXPECT_EQ(y.at<uchar>(1, 1), 42);
    }
}

TEST(LumaConverters, PlanarOffsetsAndMatrixReuse) {
    const int rowBytes = 20 * 2;
    std::vector<uint16_t> r(20 * 12), g(20 * 12), b(20 * 12);
    for (size_t i = 0; i < r.size(); ++i) {
        r[i] = uint16_t(i * 97 % 32768);
        g[i] = uint16_t(i * 57 % 32768);
        b[i] = uint16_t(i * 13 % 32768);
    }
    void* planes[3] = {r.data(), g.data(), b.data()};
    // Offsets count samples, not bytes: x = 5, y = 7 in rows of 20 samples is 7 * 20 + 5 = 145
    // samples on.
    void* moved[3] = {r.data() + 7 * 20 + 5, g.data() + 7 * 20 + 5, b.data() + 7 * 20 + 5};
    cv::Mat a(4, 6, CV_8UC1), bMat;
    const uchar* buffer = a.data;
    planarPSRGB2Y8U(33, planes, rowBytes, 6, 4, 5, 7, a);
    planarPSRGB2Y8U(33, moved, rowBytes, 6, 4, 0, 0, bMat);
    // A matrix that already has the right size and type keeps its buffer; the 1 by 1 one below is
    // reallocated to 6 by 4.
    EXPECT_EQ(a.data, buffer);  // written in place
    EXPECT_EQ(cv::norm(a, bMat, cv::NORM_INF), 0.0);
    cv::Mat small(1, 1, CV_8UC1);
    planarPSRGB2Y8U(33, planes, rowBytes, 6, 4, 0, 0, small);
    EXPECT_EQ(small.size(), cv::Size(6, 4));
    cv::Mat empty;
    // An empty picture counts as success, even with a null source.
    EXPECT_EQ(PSRGB2Y8U(1, nullptr, 0, 0, 0, empty), 1);
    EXPECT_TRUE(empty.empty());
}

TEST(KvpImageMats, DepthTypeAndRecordExchange) {
    EXPECT_EQ(KVPImageDepth(65), CV_8U);
    EXPECT_EQ(KVPImageDepth(66), CV_16S);
    // A type of 0 falls to the 16-bit depth, not the 8-bit one.
    EXPECT_EQ(KVPImageDepth(0), CV_16S);
    EXPECT_EQ(KVPImageTypeOf(1), 66);
    EXPECT_EQ(KVPImageTypeOf(0), 65);

    std::vector<cv::Mat> three(3, cv::Mat());
    // Each plane gets its own buffer here; copies of one filled matrix would share their data, and
    // the check on planes[2] could not tell them apart.
    for (auto& m : three) m = cv::Mat(5, 7, CV_16SC1, cv::Scalar(3));
    KVPImage rec{};
    ASSERT_EQ(Mats2KVPImage(three, &rec), 0);
    EXPECT_EQ(rec.type, 66);
    EXPECT_EQ(rec.planeCount, 3);
    EXPECT_EQ(rec.width, 7);
    EXPECT_EQ(rec.height, 5);
    // Bytes, not samples: 7 columns of 2 bytes.
    EXPECT_EQ(rec.rowBytes, 14);
    EXPECT_EQ(rec.planes[2], three[2].data);
    std::vector<cv::Mat> one = {cv::Mat(2, 2, CV_8UC1)};
    ASSERT_EQ(Mats2KVPImage(one, &rec), 0);
    EXPECT_EQ(rec.type, 65);

    std::vector<cv::Mat> back(3);
    ASSERT_EQ(KVPImage2Mats(&rec, back), 0);
    // The vector is cut from 3 entries to the record's plane count.
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].data, one[0].data);
    EXPECT_EQ(back[0].type(), CV_8UC1);
}

// More than four matrices used to be written past the record's four plane
// places, and a count above four read past them.
TEST(KvpImageMats, MoreThanFourPlanesAreRefused) {
    std::vector<cv::Mat> five(5, cv::Mat(2, 2, CV_8UC1));
    KVPImage rec{};
    // The 9 serves twice: it shows that a refused call leaves the record alone, then acts as a
    // count beyond the four places.
    rec.planeCount = 9;
    EXPECT_NE(Mats2KVPImage(five, &rec), 0);
    EXPECT_NE(Mats2KVPImage({}, &rec), 0);
    EXPECT_EQ(rec.planeCount, 9);
    std::vector<cv::Mat> out(2);
    EXPECT_NE(KVPImage2Mats(&rec, out), 0);
    rec.planeCount = -1;
    EXPECT_NE(KVPImage2Mats(&rec, out), 0);
    // A refused record must not resize the caller's vector.
    EXPECT_EQ(out.size(), 2u);
}

}  // namespace
