// Planes for the kit's tests: rows with padding after the samples (so that
// the step is not the row's width and, for bytes, is odd), the padding filled
// with a guard byte that no operation may touch; the table of shapes every
// kernel runs over; and the plain double-precision rounding rule the kit
// promises (nearest, halves to even, saturated).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <vector>

#include "platform/primitives/prim_types.h"

namespace kittest {

constexpr uint8_t kGuard = 0xA5;

// Width, height and padding samples after each row.
struct Shape {
    int width, height, pad;
};

inline std::ostream& operator<<(std::ostream& os, const Shape& s) {
    return os << s.width << "x" << s.height << "+" << s.pad;
}

// One pixel, a few odd widths and pads, a row longer than any vector
// register run, and one plane large enough for the kit's parallel rows.
inline const std::vector<Shape>& shapes() {
    static const std::vector<Shape> table = {{1, 1, 0},  {1, 4, 3},   {3, 2, 1},   {17, 5, 3},
                                             {64, 3, 0}, {129, 2, 7}, {203, 91, 5}};
    return table;
}

template <typename T>
struct Plane {
    int width, height, channels, step;  // step in bytes
    std::vector<uint8_t> bytes;

    Plane(int w, int h, int pad, int ch = 1)
        : width(w), height(h), channels(ch), step(int((w * ch + pad) * sizeof(T))), bytes(size_t(step) * h, kGuard) {}
    Plane(const Shape& s, int ch = 1) : Plane(s.width, s.height, s.pad, ch) {}

    T* data() { return reinterpret_cast<T*>(bytes.data()); }
    const T* data() const { return reinterpret_cast<const T*>(bytes.data()); }
    kvp::Size roi() const { return {width, height}; }
    int samples() const { return width * channels; }
    T get(int i, int y) const {
        T v;
        std::memcpy(&v, bytes.data() + size_t(y) * step + size_t(i) * sizeof(T), sizeof(T));
        return v;
    }
    void set(int i, int y, T v) { std::memcpy(bytes.data() + size_t(y) * step + size_t(i) * sizeof(T), &v, sizeof(T)); }
    template <typename F>
    void fill(F f) {
        for (int y = 0; y < height; ++y)
            for (int i = 0; i < samples(); ++i) set(i, y, T(f(i, y)));
    }
    // Every padding byte still holds the guard.
    bool paddingUntouched() const {
        for (int y = 0; y < height; ++y)
            for (size_t b = size_t(samples()) * sizeof(T); b < size_t(step); ++b)
                if (bytes[size_t(y) * step + b] != kGuard) return false;
        return true;
    }
};

// A value sequence that visits many different samples in a plane: a plain
// linear congruential walk, the same on every run.
inline uint32_t mix(int i, int y, uint32_t seed = 1) {
    uint32_t v = uint32_t(i) * 2654435761u ^ (uint32_t(y) * 40503u + seed * 977u);
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    return v ^ (v >> 15);
}

// v * 2^-scale.
inline double scaled(double v, int scale) { return std::ldexp(v, -scale); }

// Nearest integer, halves to the even neighbour.
inline double nearestHalfEven(double v) {
    const double f = std::floor(v);
    const double d = v - f;
    if (d > 0.5 || (d == 0.5 && std::fmod(f, 2.0) != 0.0)) return f + 1.0;
    return f;
}

// nearestHalfEven, then saturated to T's range.
template <typename T>
T nearestSaturated(double v) {
    const double r = nearestHalfEven(v);
    if (r <= double(std::numeric_limits<T>::lowest())) return std::numeric_limits<T>::lowest();
    if (r >= double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return T(r);
}

}  // namespace kittest
