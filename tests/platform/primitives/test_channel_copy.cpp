// Moves between a byte plane and one channel of four-byte pixels: only the
// chosen channel of each pixel is written.
#include "kit_planes.h"
#include "platform/primitives/channel_copy.h"

namespace {

using kittest::Plane;

// The routine gets no channel number: the caller selects the channel by moving the destination
// pointer. For channel 2, sample 6 belongs to pixel 1 and must equal source sample 1, while sample
// 5 must keep its earlier value.
TEST(ChannelCopy, PlaneIntoOneChannelOfFourLeavesTheOthers) {
    for (const auto& shape : kittest::shapes())
        for (int channel = 0; channel < 4; ++channel) {
            SCOPED_TRACE(testing::Message() << shape << " channel " << channel);
            // The two planes have different steps, so rows come out wrong if one step is used for
            // both.
            Plane<uint8_t> src(shape), dst(shape.width, shape.height, shape.pad + 1, 4);
            src.fill([](int x, int y) { return kittest::mix(x, y) & 0xFF; });
            // The destination starts with varied contents, so that a write to a neighbouring
            // channel shows up in the comparison.
            dst.fill([](int i, int y) { return kittest::mix(i, y, 9) & 0xFF; });
            const Plane<uint8_t> before = dst;
            ASSERT_EQ(kvp::copy8uC1C4(src.data(), src.step, dst.data() + channel, dst.step, src.roi()), kvp::kOk);
            for (int y = 0; y < shape.height; ++y)
                for (int i = 0; i < dst.samples(); ++i)
                    ASSERT_EQ(dst.get(i, y), i % 4 == channel ? src.get(i / 4, y) : before.get(i, y)) << i << "," << y;
            EXPECT_TRUE(dst.paddingUntouched());
        }
}

// Channel 3 is the risky end: a four-byte write starting there on the last pixel of a row would
// run three bytes past the row, which the padding check is there to notice.
TEST(ChannelCopy, SetsOneChannelOfFour) {
    for (const auto& shape : kittest::shapes())
        for (int channel : {0, 3}) {
            SCOPED_TRACE(testing::Message() << shape << " channel " << channel);
            Plane<uint8_t> dst(shape.width, shape.height, shape.pad, 4);
            dst.fill([](int i, int y) { return kittest::mix(i, y) & 0xFF; });
            const Plane<uint8_t> before = dst;
            ASSERT_EQ(kvp::set8uC4Channel(0xC3, dst.data() + channel, dst.step, dst.roi()), kvp::kOk);
            for (int y = 0; y < shape.height; ++y)
                for (int i = 0; i < dst.samples(); ++i)
                    ASSERT_EQ(dst.get(i, y), i % 4 == channel ? 0xC3 : before.get(i, y));
            EXPECT_TRUE(dst.paddingUntouched());
        }
}

// Each call has a single fault, so the error code is unambiguous: a null source for a valid 1 by 1
// region, then a width of 0 with a valid pointer and step.
TEST(ChannelCopy, RefusesMissingPlanesAndEmptyRegions) {
    uint8_t b[4] = {1, 2, 3, 4};
    EXPECT_EQ(kvp::copy8uC1C4(nullptr, 1, b, 4, {1, 1}), kvp::kErrNullPtr);
    EXPECT_EQ(kvp::set8uC4Channel(9, b, 4, {0, 1}), kvp::kErrSize);
    EXPECT_EQ(b[0], 1);
}

}  // namespace
