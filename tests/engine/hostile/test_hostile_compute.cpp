// The compute and recoveries given hostile pictures and records: bounded
// work, their own result codes, and progress only through their own record.
#include <gtest/gtest.h>

#include <vector>

#include <opencv2/core.hpp>

#include "compute/phase_kdtree_hires.h"
#include "kv_compute.h"
#include "kv_recover.h"
#include "kv_select.h"
#include "support/mask_record.h"

namespace {

// The vectors own the pixels and a record is built from raw pointers into them, so a Picture must
// outlive its records and its vectors must not be resized while one is in use.
struct Picture {
    int width, height;
    std::vector<uint8_t> image, trimap, backup, colour;
    Picture(int w, int h)
        : width(w),
          height(h),
          image(size_t(w) * h * 4),
          trimap(size_t(w) * h, 126),
          backup(size_t(w) * h),
          colour(size_t(w) * h * 4) {
        // Two flat halves split at w / 2: with w = 3, column 0 is 40 and columns 1 and 2 are 210.
        // The left column is marked 255, the right column 1, and the rest stays at 126. At width 1
        // both tests hit the same pixel and the later one wins, leaving 1.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &image[(size_t(y) * w + x) * 4];
                p[0] = p[1] = p[2] = x < w / 2 ? 40 : 210;
                p[3] = 255;
                uint8_t& t = trimap[size_t(y) * w + x];
                if (x == 0) t = 255;
                if (x == w - 1) t = 1;
            }
        // Copied after the loop, so both hold the finished marks and colours instead of the
        // initial fill.
        backup = trimap;
        colour = image;
    }
    KVPSStructMsk2 record() {
        return kvtest::packedRecord(width, height, image.data(), trimap.data(), backup.data(), colour.data());
    }
};

TEST(HostileCompute, NarrowPicturesAreNotEnlargedWithoutBound) {
    for (const cv::Size size : {cv::Size(2, 100), cv::Size(1, 5000), cv::Size(60, 9000), cv::Size(400, 3000),
                                cv::Size(30, 49), cv::Size(5, 5)}) {
        const HiResWorkSize s = hiResWorkSize(size.width, size.height, 9);
        // A work size may pass the area limit only when the picture itself is already larger. The
        // product is taken in double so that it cannot overflow int.
        EXPECT_LE(double(s.width) * s.height, std::max(kHiResMaxEnlargedArea, double(size.area()))) << size;
        EXPECT_LE(s.width, std::max(size.width, kHiResMinWorkWidth)) << size;
        EXPECT_LE(s.width, size.width * kHiResMaxEnlargement) << size;
    }
    // Ordinary pictures keep the 501-pixel rule.
    const HiResWorkSize ordinary = hiResWorkSize(300, 300, 9);
    EXPECT_EQ(ordinary.width, 501);
    EXPECT_EQ(ordinary.height, 501);
}

TEST(HostileCompute, ANarrowPictureComputesAtAboutItsOwnSize) {
    Picture p(3, 150);
    KVPSStructMsk2 rec = p.record();
    // The mode is set outside the record, so it outlasts the call and has to be put back to 1.
    // EXPECT_EQ does not leave the test on failure, so the reset below is still reached.
    kvSetQuickMode(0);
    EXPECT_EQ(kvKeepCutToAlpha(&rec, 1), 1);
    kvSetQuickMode(1);
}

TEST(HostileCompute, RecoveryOnATinyPictureGivesAComputeResult) {
    Picture p(5, 5);
    KVPSStructMsk2 rec = p.record();
    rec.recoverFg = 1;
    kvSetQuickMode(0);
    const int result = kvKeepCutToAlpha(&rec, 1);
    kvSetQuickMode(1);
    for (const int known : {int(ENGINE_OK), int(ENGINE_ERR_TOO_LARGE), int(ENGINE_ERR_FEW_MARKS),
                            int(ENGINE_ERR_LOGGED), 102, 103, 121, 122, 123, 125})
        if (result == known) return;
    ADD_FAILURE() << "result " << result << " is not one of the compute's";
}

struct ProgressLog {
    int calls = 0;
};

// `user` must be the ProgressLog stored in progressUser.
int countCall(int, int, void* user) {
    ++static_cast<ProgressLog*>(user)->calls;
    return 1;
}

TEST(HostileProgress, ACallWithoutProgressNeverReachesAnEarlierCallersCallback) {
    Picture first(64, 48);
    ProgressLog earlier;
    KVPSStructMsk2 withProgress = first.record();
    withProgress.progress = &countCall;
    withProgress.progressUser = &earlier;
    kvSetQuickMode(1);
    ASSERT_EQ(kvKeepCutToAlpha(&withProgress, 1), 1);
    ASSERT_EQ(kvRecoverDuringComputeOnly(&withProgress), 1);
    // The later count is compared with this one and not with zero, so the test does not depend on
    // how often the first two calls report. `earlier` is still alive below, so a stray callback
    // would be counted.
    const int before = earlier.calls;

    Picture second(64, 48);
    for (size_t i = 0; i < second.trimap.size(); ++i)
        if (!(second.trimap[i] & 1)) second.trimap[i] = 128;  // partial pixels to recover
    KVPSStructMsk2 silent = second.record();
    EXPECT_EQ(kvRecoverForegroundCell(&silent, false), 1);
    // Both vectors have the same size, so the copy reuses backup's storage and the pointer given
    // to the record stays good.
    second.backup = second.trimap;
    const int smart = kvSmartPaintAlphaSmooth(&silent, 4, 1.0f);
    EXPECT_TRUE(smart == 1 || smart == ENGINE_ERR_FEW_MARKS) << smart;
    EXPECT_EQ(earlier.calls, before);
}

}  // namespace

namespace {

TEST(HostileCompute, ASmallConstantPictureWithARandomTrimapFinishes) {
    const int W = 30, H = 49;
    std::vector<uint8_t> image(size_t(W) * H * 4, 128), trimap(size_t(W) * H), backup, colour(image);
    // The fixed seed repeats the same trimap on each run. The upper bound of uniform is exclusive,
    // so marks range over 0 to 255, odd and even alike.
    cv::RNG rng(49);
    for (uint8_t& t : trimap) t = uint8_t(rng.uniform(0, 256));
    backup = trimap;
    KVPSStructMsk2 rec = kvtest::packedRecord(W, H, image.data(), trimap.data(), backup.data(), colour.data());
    kvSetQuickMode(0);
    const int result = kvKeepCutToAlpha(&rec, 1);
    kvSetQuickMode(1);
    EXPECT_TRUE(result == 1 || result == ENGINE_ERR_FEW_MARKS) << result;
}

}  // namespace
