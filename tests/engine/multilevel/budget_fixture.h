// Test helpers: an injected memory budget and small plane sets.
#pragma once
#include <cstdint>
#include <random>
#include <vector>

#include "core/img.h"
#include "core/memory_budget.h"
#include "platform/os/memory_status.h"
#include "platform/os/test_seams.h"

// Makes memoryBudget() return `budget` (pixels) while alive; a negative
// budget makes the memory query fail (budget 0).
class ScopedBudget {
public:
    explicit ScopedBudget(int budget) {
        if (budget < 0) {
            kvos::overrideMemoryStatusForTesting(std::nullopt);
            return;
        }
        const uint64_t bytes = uint64_t(budget) * kBudgetBytesPerPixel;
        kvos::overrideMemoryStatusForTesting(kvos::MemoryStatus{bytes, bytes, bytes, bytes});
    }
    ~ScopedBudget() { kvos::clearMemoryStatusOverride(); }
    ScopedBudget(const ScopedBudget&) = delete;
    ScopedBudget& operator=(const ScopedBudget&) = delete;
};

// Three colour planes, a trimap (0 unknown, 255 fixed) and an alpha plane of
// one size, held as plain byte vectors and wrapped as engine images.
struct PlaneSet {
    int width, height;
    std::vector<uint8_t> colour[3], trimap, alpha;

    PlaneSet(int w, int h) : width(w), height(h) {
        for (auto& c : colour) c.assign(size_t(w) * size_t(h), 0);
        trimap.assign(size_t(w) * size_t(h), 255);
        alpha.assign(size_t(w) * size_t(h), 0);
    }
    size_t at(int x, int y) const { return size_t(y) * size_t(width) + size_t(x); }
};

struct WrappedPlanes {
    GIMG<uchar> c0, c1, c2, trimap, alpha;
    GIMG<uchar>* colour[3];
    IMG<uchar, 1>* planes[3];
    explicit WrappedPlanes(PlaneSet& s)
        : c0(s.width, s.height, s.colour[0].data(), s.width),
          c1(s.width, s.height, s.colour[1].data(), s.width),
          c2(s.width, s.height, s.colour[2].data(), s.width),
          trimap(s.width, s.height, s.trimap.data(), s.width),
          alpha(s.width, s.height, s.alpha.data(), s.width),
          colour{&c0, &c1, &c2},
          planes{&c0, &c1, &c2} {}
};
