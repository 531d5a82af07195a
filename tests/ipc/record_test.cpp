/*
 * Checks the parameter record that two processes share: its byte layout, the helpers that fill it,
 * and the tests that accept or refuse it. The layout tests create the segment here, write through
 * the record, sometimes from a child process, and then read the file's raw bytes at fixed offsets.
 * A segment must be created with a count before another process opens it with 0. The remaining
 * tests work on a plain record in memory or damage the trailers that follow the elements.
 */
#include "child_process.h"
#include "ipc_test_folder.h"

#include "ipc/kv_ipc_params.h"
#include "ipc/kv_ipc_verify.h"

#include <cstring>

namespace {
using RecordTest = IpcTestFolder;

// Copies the bytes, because a byte vector may not be read through an int pointer. The caller must
// leave four bytes from the offset on.
std::int32_t int32At(const std::vector<unsigned char>& bytes, std::size_t offset) {
    std::int32_t value;
    std::memcpy(&value, &bytes[offset], 4);
    return value;
}

// The editor's process writes every field through the record; the plug-in's
// process reads the file's bytes at the fixed offsets.
TEST_F(RecordTest, EveryFieldLiesAtItsOffsetForTheOtherProcess) {
    KvIpcParamSegment plugin(kKvIpcParamSegment, 1);
    ASSERT_EQ(runInChild([] {
                  // The object is not deleted, so no destructor of the child's segment runs before
                  // the parent reads the file.
                  KvIpcParams& r = *(new KvIpcParamSegment(kKvIpcParamSegment, 0))->getData();
                  r.showDialog = 1;
                  std::strcpy(r.message, "message text");
                  // The values differ in every field and within their bytes, so swapped fields or
                  // a changed byte order show up. A height stored in the width's place would read
                  // 0x55667788.
                  r.width = 0x11223344;
                  r.height = 0x55667788;
                  r.argbBytesPerLine = 0x0A0B0C0D;
                  r.maskBytesPerLine = 0x01020304;
                  r.hasLayerMask = 1;
                  r.colorChanged = 0x7F000001;
                  kvIpcWriteStatus(r, KVIPC_STATUS_CANCELLED);
                  return 0;
              }),
              0);
    const auto bytes = fileBytes(segmentFile(kKvIpcParamSegment));
    // The record takes 312 bytes and the trailer 16.
    ASSERT_EQ(bytes.size(), 328u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], KVIPC_STATUS_CANCELLED);
    // The text starts right after the two single-byte fields and has room up to offset 260, where
    // the width begins.
    EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[2]), "message text");
    EXPECT_EQ(int32At(bytes, 260), 0x11223344);
    EXPECT_EQ(int32At(bytes, 264), 0x55667788);
    EXPECT_EQ(int32At(bytes, 268), 0x0A0B0C0D);
    EXPECT_EQ(int32At(bytes, 280), 0x01020304);
    EXPECT_EQ(int32At(bytes, 284), 1);
    EXPECT_EQ(int32At(bytes, 292), 0x7F000001);
    // Nothing wrote these fields, so they still hold the zeros from the segment's creation.
    for (std::size_t reserved : {272u, 276u, 288u, 296u, 300u}) EXPECT_EQ(int32At(bytes, reserved), 0) << reserved;
}

TEST_F(RecordTest, FilterBlockSpillsIntoTheTrailerAndVerifyStillPasses) {
    KvIpcParamSegment param(kKvIpcParamSegment, 1);
    KvIpcByteSegment mask(kKvIpcMaskSegment, 8);
    KvIpcByteSegment argb(kKvIpcArgbSegment, 20);
    unsigned char block[16];
    for (int i = 0; i < 16; ++i) block[i] = static_cast<unsigned char>(0xA0 + i);
    // The 16 bytes go to offset 304, but the record ends at 312. Block bytes 0 to 7 fill the
    // record's end and bytes 8 to 15 land in the first half of the trailer.
    kvIpcStoreFilterParams(param, block);

    const auto bytes = fileBytes(segmentFile(kKvIpcParamSegment));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(bytes[304 + i], 0xA0 + i) << i;
    // The second half of the trailer keeps its fill value, and only this half can be verified in
    // the parameter segment.
    for (int i = 320; i < 328; ++i) EXPECT_EQ(bytes[i], 8) << i;
    unsigned char back[16] = {};
    kvIpcLoadFilterParams(param, back);
    EXPECT_EQ(std::memcmp(back, block, 16), 0);
    EXPECT_TRUE(memVerify(param, mask, argb));
}

TEST_F(RecordTest, StartRecordSetsRowLengthsAndRunningStatus) {
    KvIpcParams record{};
    // Dirty values go in first, so the zeros checked below must come from the start call.
    record.colorChanged = 1;
    record.message[0] = 'x';
    kvIpcStartRecord(record, 5, 3, true);
    // Mask rows are rounded up to a multiple of 4, so 5 pixels take 8 bytes. Picture rows take 4
    // bytes a pixel: 5 * 4 = 20.
    EXPECT_EQ(record.maskBytesPerLine, 8);
    EXPECT_EQ(record.argbBytesPerLine, 20);
    EXPECT_EQ(record.width, 5);
    EXPECT_EQ(record.height, 3);
    EXPECT_EQ(record.showDialog, 1);
    EXPECT_EQ(record.colorChanged, 0);
    EXPECT_EQ(record.message[0], '\0');
    EXPECT_EQ(kvIpcReadStatus(record), KVIPC_STATUS_RUNNING);
    // 4 is a multiple already and stays, while 1 is rounded up to 4.
    EXPECT_EQ(kvIpcMaskBytesPerLine(4), 4);
    EXPECT_EQ(kvIpcMaskBytesPerLine(1), 4);
}

TEST_F(RecordTest, MessageKeepsAtMost257Characters) {
    KvIpcParams record{};
    // The field is filled without a terminator, so the one found below must have been written by
    // the call.
    std::memset(record.message, 'z', sizeof record.message);
    kvIpcWriteMessage(record, std::string(300, 'm'));
    EXPECT_EQ(std::strlen(record.message), 257u);
    // The message starts at byte 2, so with 257 characters its terminator lies at 2 + 257 = 259,
    // the last byte before the width.
    EXPECT_EQ(reinterpret_cast<unsigned char*>(&record)[259], 0);
    kvIpcWriteMessage(record, "short");
    EXPECT_STREQ(record.message, "short");
}

// One record and the sizes of the two segments it claims to describe. The line fields are bytes
// per row, the counts are the bytes each segment holds.
struct FitCase {
    const char* what;
    std::int32_t width, height, maskLine, argbLine;
    std::size_t maskCount, argbCount;
    bool fits;
};

TEST(RecordFit, RecordMustDescribePlanesInsideTheSegments) {
    // The exact case needs 8 * 3 = 24 mask bytes and 20 * 3 = 60 picture bytes. Two cases aim at
    // 32-bit overflow: 0x7FFFFFFF rows of 8 bytes would wrap to -8 and seem to fit, and 4 *
    // 0x40000000 would wrap to 0 and pass as a row length. The latter has the largest possible
    // segments, so only the row check can refuse it.
    const FitCase cases[] = {
        {"exact", 5, 3, 8, 20, 24, 60, true},
        {"segments larger", 5, 3, 8, 20, 100, 100, true},
        {"mask rows past the segment", 5, 3, 8, 20, 23, 60, false},
        {"picture rows past the segment", 5, 3, 8, 20, 24, 59, false},
        {"mask line below width", 5, 3, 4, 20, 24, 60, false},
        {"picture line below 4 x width", 5, 3, 8, 19, 24, 60, false},
        {"zero width", 0, 3, 8, 20, 24, 60, false},
        {"negative height", 5, -1, 8, 20, 24, 60, false},
        {"zero height", 5, 0, 8, 20, 24, 60, false},
        {"huge height overflows", 5, 0x7FFFFFFF, 8, 20, 24, 60, false},
        {"huge width", 0x40000000, 1, 0x7FFFFFFF, 0x7FFFFFFF, ~std::size_t{0}, ~std::size_t{0}, false},
    };
    for (const FitCase& c : cases) {
        KvIpcParams record{};
        record.width = c.width;
        record.height = c.height;
        record.maskBytesPerLine = c.maskLine;
        record.argbBytesPerLine = c.argbLine;
        EXPECT_EQ(kvIpcRecordFits(record, c.maskCount, c.argbCount), c.fits) << c.what;
    }
}

TEST_F(RecordTest, VerifyNoticesEveryDamagedTrailerByte) {
    KvIpcParamSegment param(kKvIpcParamSegment, 1);
    KvIpcByteSegment mask(kKvIpcMaskSegment, 12);
    KvIpcByteSegment argb(kKvIpcArgbSegment, 40);
    ASSERT_TRUE(memVerify(param, mask, argb));
    struct Checked {
        const char* what;
        unsigned char* trailer;
        // The first trailer byte that is checked: the parameter segment starts at 8, since filter
        // parameters may overwrite the bytes before that.
        std::size_t first;
    };
    const Checked checked[] = {
        {"picture", argb.trailer(), 0}, {"mask", mask.trailer(), 0}, {"param", param.trailer(), 8}};
    for (const Checked& c : checked) {
        for (std::size_t i = c.first; i < 16; ++i) {
            // One byte is damaged at a time and then put back to the fill value 8, so each refusal
            // is due to that byte alone.
            c.trailer[i] = 7;
            EXPECT_FALSE(memVerify(param, mask, argb)) << c.what << " byte " << i;
            c.trailer[i] = 8;
        }
    }
    EXPECT_TRUE(memVerify(param, mask, argb));
}
}  // namespace
