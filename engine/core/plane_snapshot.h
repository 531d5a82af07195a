// A copy of a rectangle of a caller's plane, taken before an export writes
// into it and put back when the export fails, so that a failed call leaves
// the caller's data as it was.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

class PlaneSnapshot {
public:
    // Copies `width` x `height` pixels of `bytesPerPixel` bytes from (x, y).
    // Allocates: call it before the first write, inside the export's catch.
    void take(const uint8_t* plane, ptrdiff_t step, int x, int y, int width, int height, int bytesPerPixel);

    // Writes the copy back where it was taken; does nothing before `take`.
    void putBack() const noexcept;

    bool empty() const noexcept { return !saved_; }

    // The copy, rows packed (`width` x `bytesPerPixel` bytes a row).
    const uint8_t* saved() const noexcept { return saved_.get(); }

private:
    uint8_t* plane_ = nullptr;
    ptrdiff_t step_ = 0;
    size_t rowBytes_ = 0;
    int rows_ = 0;
    std::unique_ptr<uint8_t[]> saved_;
};
