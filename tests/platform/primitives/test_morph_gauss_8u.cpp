// 3x3 minimum and maximum and the standard 5x5 Gaussian of 8-bit planes
// against their definitions; the source is read around the region.
#include <algorithm>
#include <cmath>

#include "kit_planes.h"
#include "platform/primitives/morph_gauss_8u.h"

namespace {

using kittest::Plane;

constexpr int kTaps[5] = {1, 4, 6, 4, 1};

// A source with `reach` pixels around the region, and the pointer to the
// region's origin inside it.
struct Source {
    Plane<uint8_t> plane;
    int reach;
    const uint8_t* origin() const { return plane.bytes.data() + size_t(reach) * plane.step + reach; }
    int at(int x, int y) const { return plane.get(x + reach, y + reach); }
};

template <typename Fill>
Source source(const kittest::Shape& shape, int reach, Fill fill) {
    Source s{Plane<uint8_t>(shape.width + 2 * reach, shape.height + 2 * reach, shape.pad), reach};
    s.plane.fill(fill);
    return s;
}

TEST(MorphGauss8u, MinimumAndMaximumOfTheThreeByThreeNeighbourhood) {
    for (const auto& shape : kittest::shapes()) {
        SCOPED_TRACE(testing::Message() << shape);
        const Source src = source(shape, 1, [](int x, int y) { return kittest::mix(x, y); });
        Plane<uint8_t> lo(shape.width, shape.height, shape.pad + 1), hi(shape);
        ASSERT_EQ(kvp::filterMin3x3_8u(src.origin(), src.plane.step, lo.data(), lo.step, lo.roi()), kvp::kOk);
        ASSERT_EQ(kvp::filterMax3x3_8u(src.origin(), src.plane.step, hi.data(), hi.step, hi.roi()), kvp::kOk);
        for (int y = 0; y < shape.height; ++y)
            for (int x = 0; x < shape.width; ++x) {
                int mn = 255, mx = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        mn = std::min(mn, src.at(x + dx, y + dy));
                        mx = std::max(mx, src.at(x + dx, y + dy));
                    }
                ASSERT_EQ(lo.get(x, y), mn) << x << "," << y;
                ASSERT_EQ(hi.get(x, y), mx) << x << "," << y;
            }
        EXPECT_TRUE(lo.paddingUntouched() && hi.paddingUntouched());
    }
}

// The weighted sum over 256: a sum that is not a half rounds to the nearest
// byte; at an exact half either neighbour is a nearest byte (how image
// libraries break that tie is theirs).
TEST(MorphGauss8u, GaussianIsTheWeightedSumOver256) {
    for (const auto& shape : kittest::shapes()) {
        SCOPED_TRACE(testing::Message() << shape);
        const Source src =
            source(shape, 2, [](int x, int y) { return kittest::mix(x, y) % 3 == 0 ? 255 : kittest::mix(x, y); });
        Plane<uint8_t> dst(shape.width, shape.height, shape.pad + 2);
        ASSERT_EQ(kvp::filterGauss5x5_8u(src.origin(), src.plane.step, dst.data(), dst.step, dst.roi()), kvp::kOk);
        int halves = 0;
        for (int y = 0; y < shape.height; ++y)
            for (int x = 0; x < shape.width; ++x) {
                int sum = 0;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) sum += kTaps[dy + 2] * kTaps[dx + 2] * src.at(x + dx, y + dy);
                const double exact = sum / 256.0;
                if (sum % 256 == 128) {
                    ++halves;
                    ASSERT_NEAR(dst.get(x, y), exact, 0.5) << x << "," << y;
                } else {
                    ASSERT_EQ(dst.get(x, y), std::lround(exact)) << x << "," << y << " sum " << sum;
                }
            }
        EXPECT_TRUE(dst.paddingUntouched());
    }
}

// A flat plane stays flat; a single bright pixel spreads as the kernel:
// 255 * 36 / 256 = 35.86 at the centre, 255 * 1 / 256 = 1.00 at the corners.
TEST(MorphGauss8u, WorkedGaussianValues) {
    const Source flat = source({3, 3, 0}, 2, [](int, int) { return 77; });
    Plane<uint8_t> out(3, 3, 0);
    kvp::filterGauss5x5_8u(flat.origin(), flat.plane.step, out.data(), out.step, out.roi());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(out.get(x, y), 77);
    const Source dot = source({5, 5, 0}, 2, [](int x, int y) { return x == 4 && y == 4 ? 255 : 0; });
    Plane<uint8_t> spread(5, 5, 0);
    kvp::filterGauss5x5_8u(dot.origin(), dot.plane.step, spread.data(), spread.step, spread.roi());
    EXPECT_EQ(spread.get(2, 2), 36);
    EXPECT_EQ(spread.get(0, 0), 1);
    EXPECT_EQ(spread.get(1, 2), 24);  // 255 * 24 / 256 = 23.9
}

}  // namespace
