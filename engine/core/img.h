// The engine's image classes: a pixel buffer with a row step and a movable
// region of interest, owned (row-aligned, with a guard row for 8-bit and
// float images) or wrapped around the caller's memory.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <type_traits>

#include "kv_export.h"
#include "platform/primitives/arith_8u.h"
#include "platform/primitives/copy_set.h"
#include "platform/primitives/plane_alloc.h"

using uchar = unsigned char;
using ushort = unsigned short;

constexpr uint8_t IMG_GUARD_BYTE = 0x6D;
constexpr uint32_t IMG_GUARD_WORD = 0x6D676EFFu;

namespace kvimg {

template <typename T>
constexpr bool hasGuardRow = std::is_same_v<T, uchar> || std::is_same_v<T, float>;

// Heap fallback step when the aligned allocator fails: rounded down to 16,
// plus 16 (16 more even when already a multiple of 16).
inline int heapFallbackStep(int reportedStep, int rowBytes) {
    const int s = reportedStep > 0 ? reportedStep : rowBytes;
    return (s / 16) * 16 + 16;
}

// Reports a broken guard row found while another failure is unwinding; the
// engine's trace text receives it instead of a second exception.
void noteGuardRowBrokenDuringUnwind();

}  // namespace kvimg

template <typename T, int N>
struct IMG {
    static_assert(N == 1 || N == 3, "one or three interleaved channels");

    T* data = nullptr;
    bool ippAlloc = false;
    bool external = false;
    T* roi = nullptr;
    int32_t step = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t roiWidth = 0;
    int32_t roiHeight = 0;
    int32_t status = 1;

    IMG(int w, int h, T* ext = nullptr, int extStep = 0) : width(w), height(h), roiWidth(w), roiHeight(h) {
        if (ext) {
            external = true;
            step = extStep;
            data = roi = ext;
            return;
        }
        allocateOwned();
        roi = data;
        writeGuardRow();
    }

    IMG(const IMG&) = delete;
    IMG& operator=(const IMG&) = delete;

    virtual void shiftOrigin(int dx, int dy) {
        roi = reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(roi) + ptrdiff_t(dx) * N * ptrdiff_t(sizeof(T)) +
                                   ptrdiff_t(dy) * step);
        roiWidth -= dx;
        roiHeight -= dy;
    }

    virtual void resetROI() {
        roi = data;
        roiWidth = width;
        roiHeight = height;
    }

    // The buffer is always released before a broken guard row is reported,
    // and the report never becomes a second exception during unwinding.
    virtual ~IMG() noexcept(false) {
        if (external || !data) return;
        const bool guardIntact = guardRowIntact();
        releaseBuffer();
        if (guardIntact) return;
        if (std::uncaught_exceptions() > 0) {
            kvimg::noteGuardRowBrokenDuringUnwind();
            return;
        }
        throw int(ENGINE_THROW_GUARD_ROW);
    }

    // Pixel row y of the region.
    T* roiRow(int y) { return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(roi) + ptrdiff_t(y) * step); }
    const T* roiRow(int y) const {
        return reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(roi) + ptrdiff_t(y) * step);
    }
    T* row(int y) { return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(data) + ptrdiff_t(y) * step); }
    const T* row(int y) const {
        return reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(data) + ptrdiff_t(y) * step);
    }
    kvp::Size roiSize() const { return {roiWidth, roiHeight}; }

    // --- forwarding operations of the 8-bit single-plane image ---------------
    int imgMulC(uchar value, IMG& img, int scale) requires(std::is_same_v<T, uchar>&& N == 1) {
        status = kvp::mulC8uInPlace(value, img.roi, img.step, img.roiSize(), scale);
        return status;
    }

    int imgSubC(uchar value, IMG& img, int scale) requires(std::is_same_v<T, uchar>&& N == 1) {
        status = kvp::subC8uInPlace(value, img.roi, img.step, img.roiSize(), scale);
        return status;
    }

    int imgSub(const IMG& src, IMG& dst, int scale) requires(std::is_same_v<T, uchar>&& N == 1) {
        dst.status = kvp::sub8uInPlace(src.roi, src.step, dst.roi, dst.step, dst.roiSize(), scale);
        return dst.status;
    }

    // --- border operations of the 8-bit single-plane image --------------------
    void replicateBorder(int left, int top, int right, int bottom) requires(std::is_same_v<T, uchar>&& N == 1) {
        const int w = roiWidth, h = roiHeight;
        for (int y = 0; top > 0 && y < top; ++y) copyRoiRow(top, y, w);
        for (int y = h - bottom; bottom > 0 && y < h; ++y) copyRoiRow(h - bottom - 1, y, w);
        for (int y = 0; y < h; ++y) {
            uchar* r = roiRow(y);
            for (int x = 0; left > 0 && x < left; ++x) r[x] = r[left];
            for (int x = w - right; right > 0 && x < w; ++x) r[x] = r[w - right - 1];
        }
    }

    void copyFrameTo(IMG& dst, int bandWidth, int bandHeight) requires(std::is_same_v<T, uchar>&& N == 1) {
        auto copyBlock = [&](int x, int y, int w, int h) {
            if (w <= 0 || h <= 0) return;
            status = kvp::copy8u(roiRow(y) + x, step, dst.roiRow(y) + x, dst.step, {w, h});
        };
        copyBlock(0, 0, width, bandHeight);
        copyBlock(0, height - bandHeight, width, bandHeight);
        copyBlock(0, 0, bandWidth, height);
        copyBlock(width - bandWidth, 0, bandWidth, height);
    }

    void fillBorderStrips(int left, int right, int top, int bottom) requires(std::is_same_v<T, uchar>&& N == 1) {
        if (left > 0) status = kvp::set8u(255, roiRow(0), step, {left, roiHeight});
        if (right > 0) status = kvp::set8u(255, roiRow(0) + roiWidth - right, step, {right, roiHeight});
        if (top > 0) status = kvp::set8u(255, roiRow(0), step, {roiWidth, top});
        if (bottom > 0) status = kvp::set8u(255, roiRow(roiHeight - bottom), step, {roiWidth, bottom});
    }

private:
    void copyRoiRow(int from, int to, int w) {
        const uchar* s = roiRow(from);
        uchar* d = roiRow(to);
        for (int x = 0; x < w; ++x) d[x] = s[x];
    }

    int allocatedRows() const { return kvimg::hasGuardRow<T> ? height + 1 : height; }

    void allocateOwned() {
        // The guard row must not take the row count past the int range.
        if (int64_t(height) + (kvimg::hasGuardRow<T> ? 1 : 0) > INT32_MAX) throw int(ENGINE_THROW_IMAGE_ALLOC);
        const int64_t rowBytes64 = int64_t(width) * N * int64_t(sizeof(T));
        const int rowBytes = rowBytes64 > INT32_MAX ? 0 : int(rowBytes64);
        int kitStep = 0;
        void* p = kvp::allocPlane(rowBytes, allocatedRows(), &kitStep);
        if (p) {
            data = static_cast<T*>(p);
            step = kitStep;
            ippAlloc = true;
            return;
        }
        if (rowBytes <= 0 || height < 0) throw int(ENGINE_THROW_IMAGE_ALLOC);
        const int heapStep = kvimg::heapFallbackStep(kitStep, rowBytes);
        p = std::malloc(size_t(heapStep) * size_t(allocatedRows()));
        if (!p) throw int(ENGINE_THROW_IMAGE_ALLOC);
        data = static_cast<T*>(p);
        step = heapStep;
        ippAlloc = false;
    }

    // The whole guard row, every byte of its step, not only the first
    // `width` units: an overrun of the last row can land anywhere in it.
    int guardUnits() const { return step / int(sizeof(uint32_t)); }

    void writeGuardRow() {
        if constexpr (std::is_same_v<T, uchar>) {
            std::memset(row(height), IMG_GUARD_BYTE, size_t(step));
        } else if constexpr (std::is_same_v<T, float>) {
            auto* g = reinterpret_cast<uint32_t*>(row(height));
            for (int x = 0; x < guardUnits(); ++x) g[x] = IMG_GUARD_WORD;
        }
    }

    bool guardRowIntact() const {
        if constexpr (std::is_same_v<T, uchar>) {
            const uchar* g = row(height);
            for (int x = 0; x < step; ++x)
                if (g[x] != IMG_GUARD_BYTE) return false;
        } else if constexpr (std::is_same_v<T, float>) {
            const auto* g = reinterpret_cast<const uint32_t*>(row(height));
            for (int x = 0; x < guardUnits(); ++x)
                if (g[x] != IMG_GUARD_WORD) return false;
        }
        return true;
    }

    void releaseBuffer() {
        if (ippAlloc) kvp::freePlane(data);
        else std::free(data);
        data = roi = nullptr;
    }
};

template <typename T>
struct GIMG : IMG<T, 1> {
    GIMG(int w, int h, T* ext = nullptr, int extStep = 0) : IMG<T, 1>(w, h, ext, extStep) {}
};

template <typename T>
struct IMG3 : IMG<T, 3> {
    IMG3(int w, int h, T* ext = nullptr, int extStep = 0) : IMG<T, 3>(w, h, ext, extStep) {}
};
