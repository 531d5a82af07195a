// Up to four owned 8-bit work planes of one size whose guard rows are
// checked when the holder goes: a broken guard row reaches the caller as
// the int 103 (a unique_ptr could only end the program on it).
#pragma once

#include "core/img.h"

class OwnedPlanes {
public:
    static constexpr int kMaxPlanes = 4;

    OwnedPlanes() = default;
    OwnedPlanes(const OwnedPlanes&) = delete;
    OwnedPlanes& operator=(const OwnedPlanes&) = delete;
    ~OwnedPlanes() noexcept(false) {
        int failure = 0;
        for (int i = count_ - 1; i >= 0; --i) {
            try {
                delete planes_[i];
            } catch (int code) {
                if (!failure) failure = code;
            }
        }
        if (failure && std::uncaught_exceptions() == 0) throw failure;
    }

    // A new plane of w x h; throws 102 when it cannot be allocated.
    GIMG<uchar>* add(int w, int h) {
        auto* plane = new GIMG<uchar>(w, h);
        planes_[count_++] = plane;
        return plane;
    }
    IMG<uchar, 1>** data() { return planes_; }
    IMG<uchar, 1>* operator[](int i) { return planes_[i]; }

private:
    IMG<uchar, 1>* planes_[kMaxPlanes] = {};
    int count_ = 0;
};
