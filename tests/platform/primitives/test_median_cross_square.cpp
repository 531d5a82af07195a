// Median filters against the sorted neighbourhood: the source is read around
// the region (its margin lies inside the source plane), cross masks of 3 and
// 5, square masks of odd sizes.
#include <algorithm>
#include <vector>

#include "kit_planes.h"
#include "platform/primitives/median_cross_square.h"

namespace {

using kittest::Plane;

template <typename T>
T medianOf(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename T>
std::vector<T> cross(const Plane<T>& src, int x, int y, int reach) {
    std::vector<T> v{src.get(x, y)};
    for (int k = 1; k <= reach; ++k)
        for (auto [dx, dy] : {std::pair{-k, 0}, std::pair{k, 0}, std::pair{0, -k}, std::pair{0, k}})
            v.push_back(src.get(x + dx, y + dy));
    return v;
}

template <typename T>
std::vector<T> square(const Plane<T>& src, int x, int y, int reach) {
    std::vector<T> v;
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) v.push_back(src.get(x + dx, y + dy));
    return v;
}

// The source plane holds the region plus `reach` pixels on every side; the
// filters get a pointer at the region's origin.
template <typename T, typename Filter, typename Window>
void checkMedian(Filter filter, Window window, int maskSize, T low, T high) {
    const int reach = maskSize / 2;
    for (const auto& shape : kittest::shapes()) {
        SCOPED_TRACE(testing::Message() << shape << " mask " << maskSize);
        Plane<T> src(shape.width + 2 * reach, shape.height + 2 * reach, shape.pad);
        src.fill([&](int x, int y) {
            const uint32_t m = kittest::mix(x, y);
            // Saturation edges and repeated values among ordinary ones.
            return m % 7 == 0 ? low : m % 7 == 1 ? high : T(int(m % 41) - 20);
        });
        Plane<T> dst(shape.width, shape.height, shape.pad + 1);
        const T* origin = reinterpret_cast<const T*>(src.bytes.data() + size_t(reach) * src.step + reach * sizeof(T));
        ASSERT_EQ(filter(origin, src.step, dst.data(), dst.step, dst.roi(), maskSize), kvp::kOk);
        for (int y = 0; y < shape.height; ++y)
            for (int x = 0; x < shape.width; ++x)
                ASSERT_EQ(dst.get(x, y), medianOf(window(src, x + reach, y + reach, reach))) << x << "," << y;
        EXPECT_TRUE(dst.paddingUntouched());
    }
}

TEST(MedianCrossSquare, CrossMasksOfBothTypes) {
    for (int mask : {3, 5}) {
        checkMedian<int16_t>(kvp::medianCross16s, cross<int16_t>, mask, -32768, 32767);
        checkMedian<uint8_t>(kvp::medianCross8u, cross<uint8_t>, mask, 0, 255);
    }
}

TEST(MedianCrossSquare, SquareMasksOfOddSizes) {
    for (int mask : {1, 3, 5, 7}) checkMedian<int16_t>(kvp::medianSquare16s, square<int16_t>, mask, -32768, 32767);
}

TEST(MedianCrossSquare, RefusesOtherMaskSizes) {
    Plane<int16_t> src(9, 9, 0), dst(1, 1, 0);
    Plane<uint8_t> bytes(9, 9, 0), out(1, 1, 0);
    EXPECT_EQ(kvp::medianCross16s(src.data(), src.step, dst.data(), dst.step, dst.roi(), 4), kvp::kErrBadArg);
    EXPECT_EQ(kvp::medianCross8u(bytes.data(), bytes.step, out.data(), out.step, out.roi(), 7), kvp::kErrBadArg);
    EXPECT_EQ(kvp::medianSquare16s(src.data(), src.step, dst.data(), dst.step, dst.roi(), 4), kvp::kErrBadArg);
    EXPECT_EQ(out.get(0, 0), kittest::kGuard);
}

}  // namespace
