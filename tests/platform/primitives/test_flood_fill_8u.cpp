// The range flood fill against a plain breadth-first fill: every pixel
// 8-connected to the seed through pixels whose value lies within the seed's
// own value minus lowDiff and plus highDiff takes the new value, and the
// bounding rectangle of those pixels is reported.
#include <algorithm>
#include <queue>
#include <vector>

#include "kit_planes.h"
#include "platform/primitives/flood_fill_8u.h"

namespace {

using kittest::Plane;

// What a fill should leave behind: the whole plane after filling, and the bounding rectangle as a
// corner with a size.
struct Expected {
    Plane<uint8_t> plane;
    kvp::FilledRect rect;
};

// Range tests read the untouched input while the new value goes into the copy, so pixels already
// filled cannot affect which neighbours are accepted.
Expected referenceFill(const Plane<uint8_t>& in, int sx, int sy, int low, int high, uint8_t newValue) {
    Expected e{in, {0, 0, 0, 0}};
    const int seed = in.get(sx, sy);
    // The limits are tied to the seed, not to the neighbouring pixel, so a slow gradient cannot
    // carry the fill away: seed 100 with 10 and 10 accepts 90 to 110. Plain int arithmetic lets a
    // seed of 5 minus 10 be -5 instead of wrapping.
    auto inRange = [&](int v) { return v >= seed - low && v <= seed + high; };
    std::vector<char> seen(size_t(in.width) * in.height, 0);
    std::queue<std::pair<int, int>> todo;
    todo.push({sx, sy});
    seen[size_t(sy) * in.width + sx] = 1;
    int x0 = sx, y0 = sy, x1 = sx, y1 = sy;
    while (!todo.empty()) {
        const auto [x, y] = todo.front();
        todo.pop();
        e.plane.set(x, y, newValue);
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        // The centre is among the nine offsets but does no harm, since it is already marked as
        // seen.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= in.width || ny >= in.height) continue;
                char& s = seen[size_t(ny) * in.width + nx];
                if (s || !inRange(in.get(nx, ny))) continue;
                // Marking on entry to the queue, not on removal, keeps a pixel with several filled
                // neighbours from being queued more than once.
                s = 1;
                todo.push({nx, ny});
            }
    }
    // The bounds are inclusive, hence the added 1: a lone pixel at (3, 2) gives {3, 2, 1, 1}.
    e.rect = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    return e;
}

TEST(FloodFill8u, MatchesABreadthFirstFillOfTheSeedsRange) {
    // The uneven pairs, such as 40 and 5, expose swapped limits, and 255 with 255 accepts any
    // value, so the whole plane is filled.
    const struct {
        int low, high, newValue;
    } ranges[] = {{0, 0, 255}, {10, 10, 0}, {40, 5, 77}, {0, 60, 200}, {255, 255, 1}};
    for (const auto& shape : kittest::shapes())
        for (const auto& r : ranges) {
            SCOPED_TRACE(testing::Message() << shape << " range -" << r.low << " +" << r.high);
            Plane<uint8_t> plane(shape);
            // Blobs of slowly varying values with sharp steps between them.
            plane.fill([](int x, int y) { return (x / 4 * 37 + y / 3 * 91) % 256 + (kittest::mix(x, y) % 5); });
            for (const auto& seed : {std::pair{0, 0}, std::pair{shape.width / 2, shape.height / 2},
                                     std::pair{shape.width - 1, shape.height - 1}}) {
                const Expected e = referenceFill(plane, seed.first, seed.second, r.low, r.high, uint8_t(r.newValue));
                // Each seed works on a fresh plane, because the fill changes its input.
                Plane<uint8_t> p = plane;
                // The rectangle starts with values no valid result can have, so one that was never
                // written fails the comparison.
                kvp::FilledRect rect{-1, -1, -1, -1};
                ASSERT_EQ(kvp::floodFillRange8Con8u(p.data(), p.step, p.roi(), seed.first, seed.second, uint8_t(r.low),
                                                    uint8_t(r.high), uint8_t(r.newValue), &rect),
                          kvp::kOk);
                ASSERT_EQ(p.bytes, e.plane.bytes) << "seed " << seed.first << "," << seed.second;
                EXPECT_EQ(rect.x, e.rect.x);
                EXPECT_EQ(rect.y, e.rect.y);
                EXPECT_EQ(rect.width, e.rect.width);
                EXPECT_EQ(rect.height, e.rect.height);
            }
        }
}

// Diagonal neighbours join the fill: a one-pixel diagonal line is filled whole.
TEST(FloodFill8u, DiagonalNeighboursAreConnected) {
    // With only side neighbours the fill would stop at the seed and report a 1 by 1 rectangle.
    Plane<uint8_t> p(5, 5, 1);
    p.fill([](int x, int y) { return x == y ? 100 : 0; });
    kvp::FilledRect rect{};
    ASSERT_EQ(kvp::floodFillRange8Con8u(p.data(), p.step, p.roi(), 0, 0, 0, 0, 9, &rect), kvp::kOk);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(p.get(k, k), 9);
    EXPECT_EQ(p.get(1, 0), 0);
    EXPECT_EQ(rect.width, 5);
    EXPECT_EQ(rect.height, 5);
}

// Column 4 is the first one past a width of 4, and row -1 lies just above the plane. A refused
// call leaves the samples alone but does write the rectangle, whose width goes from 1 to 0.
TEST(FloodFill8u, RefusesASeedOutsideThePlane) {
    Plane<uint8_t> p(4, 3, 1);
    p.fill([](int, int) { return 7; });
    kvp::FilledRect rect{1, 1, 1, 1};
    EXPECT_EQ(kvp::floodFillRange8Con8u(p.data(), p.step, p.roi(), 4, 0, 0, 0, 9, &rect), kvp::kErrSize);
    EXPECT_EQ(kvp::floodFillRange8Con8u(p.data(), p.step, p.roi(), 0, -1, 0, 0, 9, &rect), kvp::kErrSize);
    EXPECT_EQ(rect.width, 0);
    EXPECT_EQ(p.get(0, 0), 7);
}

}  // namespace
