// Shared types of our image-primitives kit: region sizes and status codes.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kvp {

struct Size {
    int width;
    int height;
};

// Status of a kit operation. Callers store or drop it and never act on it.
enum Status : int {
    kOk = 0,
    kErrNullPtr = -8,
    kErrSize = -6,
    kErrStep = -14,
    kErrMemAlloc = -9,
    kErrBadArg = -5,
};

inline bool isEmpty(Size s) { return s.width <= 0 || s.height <= 0; }

}  // namespace kvp
