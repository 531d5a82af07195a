// Moves between a one-channel plane and one channel of an interleaved image
// of 1 to 4 channels, 8-bit and 16-bit: every n-th sample, the other
// channels untouched.
#include "kit_planes.h"
#include "platform/primitives/channel_copy_cn.h"

namespace {

using kittest::Plane;

// The two callables order their arguments differently: toPlane takes the channel count right after
// the image step, fromPlane after the destination step. The plane extracted by the first call is
// the source of the second, so the first result is verified before it is used.
template <typename T, typename Out, typename In>
void checkBothWays(Out toPlane, In fromPlane) {
    // The first and last channels are tried for each count. With one channel both are 0, and the
    // copy becomes a plain one.
    for (const auto& shape : kittest::shapes())
        for (int channels = 1; channels <= 4; ++channels)
            for (int channel : {0, channels - 1}) {
                SCOPED_TRACE(testing::Message() << shape << " channel " << channel << " of " << channels);
                Plane<T> image(shape.width, shape.height, shape.pad, channels);
                image.fill([](int i, int y) { return kittest::mix(i, y); });
                Plane<T> plane(shape.width, shape.height, shape.pad + 1);
                // The channel offset is added to a typed pointer and therefore counts samples,
                // whereas the step counts bytes.
                ASSERT_EQ(toPlane(image.data() + channel, image.step, channels, plane.data(), plane.step, plane.roi()),
                          kvp::kOk);
                for (int y = 0; y < shape.height; ++y)
                    for (int x = 0; x < shape.width; ++x)
                        ASSERT_EQ(plane.get(x, y), image.get(x * channels + channel, y));
                EXPECT_TRUE(plane.paddingUntouched());

                Plane<T> back(shape.width, shape.height, shape.pad + 2, channels);
                // Other contents go in first and are saved, because the channels that are not
                // chosen must keep them.
                back.fill([](int i, int y) { return kittest::mix(i, y, 5); });
                const Plane<T> before = back;
                ASSERT_EQ(fromPlane(plane.data(), plane.step, back.data() + channel, back.step, channels, plane.roi()),
                          kvp::kOk);
                // With 3 channels and channel 2, sample 5 takes plane sample 1, and sample 4 must
                // stay as it was.
                for (int y = 0; y < shape.height; ++y)
                    for (int i = 0; i < back.samples(); ++i)
                        ASSERT_EQ(back.get(i, y),
                                  i % channels == channel ? plane.get(i / channels, y) : before.get(i, y));
                EXPECT_TRUE(back.paddingUntouched());
            }
}

TEST(ChannelCopyCn, EightBitChannelsBothWays) { checkBothWays<uint8_t>(kvp::copy8uCnC1, kvp::copy8uC1Cn); }

TEST(ChannelCopyCn, SixteenBitChannelsBothWays) { checkBothWays<uint16_t>(kvp::copy16uCnC1, kvp::copy16uC1Cn); }

}  // namespace
