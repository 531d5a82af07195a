// The trimap as it was before a compute: the caller's marks backup serves
// only when it holds the trimap's bytes over the region in memory of its
// own; whichever copy is used, a failure's write-back restores the region.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "compute/trimap_before.h"
#include "kv_compute.h"
#include "support/mask_record.h"

namespace {

constexpr int kWidth = 40, kHeight = 30;
constexpr ComputeRegion kRegion{6, 5, 20, 15};

// One buffer holds the trimap and room after it, so that a backup can be
// made to share its memory.
struct Planes {
    std::vector<uint8_t> memory = std::vector<uint8_t>(size_t(kWidth) * kHeight * 3);
    std::vector<uint8_t> image = std::vector<uint8_t>(size_t(kWidth) * kHeight * 4, 90);
    std::vector<uint8_t> colour = std::vector<uint8_t>(size_t(kWidth) * kHeight * 4, 7);
    KVPSStructMsk2 rec{};

    Planes() {
        uint8_t* trimap = memory.data();
        for (int i = 0; i < kWidth * kHeight; ++i) trimap[i] = uint8_t(i * 13 + 5);
        uint8_t* backup = trimap + kWidth * kHeight * 2;
        std::copy(trimap, trimap + kWidth * kHeight, backup);
        rec = kvtest::packedRecord(kWidth, kHeight, image.data(), trimap, backup, colour.data());
    }
    uint8_t& backupAt(int x, int y) { return rec.marksBackup[y * rec.marksBackupStep + x]; }
    std::vector<uint8_t> trimap() const { return {rec.trimap, rec.trimap + kWidth * kHeight}; }
};

struct BackupCase {
    const char* name;
    void (*arrange)(Planes&);
    bool backupServes;
};

const BackupCase kCases[] = {
    {"HoldsTheTrimap", [](Planes&) {}, true},
    {"DiffersInsideTheRegion", [](Planes& p) { ++p.backupAt(kRegion.x + 19, kRegion.y + 14); }, false},
    {"DiffersOnlyOutsideTheRegion",
     [](Planes& p) {
         ++p.backupAt(kRegion.x - 1, kRegion.y);
         ++p.backupAt(kRegion.x, kRegion.y + kRegion.height);
     },
     true},
    {"IsMissing", [](Planes& p) { p.rec.marksBackup = nullptr; }, false},
    {"IsTheTrimap", [](Planes& p) { p.rec.marksBackup = p.rec.trimap; }, false},
    // The backup's first row lies in the trimap's last one; its other rows
    // hold the trimap's bytes, so only the shared memory tells.
    {"OverlapsTheTrimap",
     [](Planes& p) {
         uint8_t* shifted = p.rec.trimap + kWidth * (kHeight - 1) + 3;
         std::copy(p.rec.trimap + kWidth, p.rec.trimap + kWidth * kHeight, shifted + kWidth);
         p.rec.marksBackup = shifted;
     },
     false},
};

// Shown by name in failure messages, not as bytes.
void PrintTo(const BackupCase& c, std::ostream* out) { *out << c.name; }

class TrimapBeforeTest : public ::testing::TestWithParam<BackupCase> {};

TEST_P(TrimapBeforeTest, ServesFromTheBackupOnlyWhenItHoldsTheTrimapAndPutsTheRegionBack) {
    Planes p;
    GetParam().arrange(p);
    const std::vector<uint8_t> before = p.trimap();
    TrimapBefore saved;
    saved.take(&p.rec, kRegion);
    EXPECT_EQ(saved.usesBackup(), GetParam().backupServes);
    for (int y = 0; y < kRegion.height; ++y)
        for (int x = 0; x < kRegion.width; ++x)
            ASSERT_EQ(saved.saved()[y * saved.savedStep() + x], before[(kRegion.y + y) * kWidth + kRegion.x + x])
                << x << "," << y;
    // The compute writes the region, and where the backup shares the
    // trimap's memory, the backup too.
    for (int y = kRegion.y; y < kRegion.y + kRegion.height; ++y)
        for (int x = kRegion.x; x < kRegion.x + kRegion.width; ++x) p.rec.trimap[y * kWidth + x] = 131;
    saved.putBack();
    EXPECT_EQ(p.trimap(), before);
}

INSTANTIATE_TEST_SUITE_P(Backups, TrimapBeforeTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BackupCase>& info) { return std::string(info.param.name); });

TEST(TrimapBefore, PutBackBeforeTakeWritesNothing) {
    Planes p;
    const std::vector<uint8_t> before = p.trimap();
    TrimapBefore saved;
    saved.putBack();
    EXPECT_EQ(p.trimap(), before);
}

}  // namespace
