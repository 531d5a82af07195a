// Rounding and saturation shared by every scaled primitive: results scaled
// by 2^-scale round to nearest with halves to even, then saturate.
#pragma once
#include <cstdint>
#include <limits>

namespace kvp {

// v * 2^-scale, rounded to nearest, halves to even. A negative scale
// multiplies by 2^-scale exactly.
inline int64_t scaleRoundHalfEven(int64_t v, int scale) {
    if (scale <= 0) return v * (int64_t{1} << (-scale));
    if (scale >= 62) return 0;
    const int64_t floorQ = v >> scale;  // arithmetic shift: floor division
    const int64_t rem = v - (floorQ << scale);
    const int64_t half = int64_t{1} << (scale - 1);
    if (rem > half || (rem == half && (floorQ & 1))) return floorQ + 1;
    return floorQ;
}

template <typename T>
inline T saturateTo(int64_t v) {
    if (v < std::numeric_limits<T>::min()) return std::numeric_limits<T>::min();
    if (v > std::numeric_limits<T>::max()) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

// Float to integer type, nearest with halves to even, saturated.
template <typename T>
inline T roundSaturate(float v) {
    if (!(v == v)) return T(0);
    if (v <= float(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (v >= float(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(__builtin_nearbyintf(v));  // default mode: ties to even
}

}  // namespace kvp
