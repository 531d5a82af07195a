#include "model/kv_history.h"

#include <QImage>
#include <QRect>
#include <algorithm>
#include <cstring>

namespace {

int rowStride(int width) { return (std::max(width, 0) + 3) / 4 * 4; }

}  // namespace

KvHistory::KvHistory(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), stride_(rowStride(width)) {}

KvHistory::~KvHistory() = default;

void KvHistory::push(const QImage& mask) {
    current_ = next(current_);
    if (current_ == oldest_) oldest_ = next(oldest_);
    newest_ = current_;
    saveCurrent(mask);
}

bool KvHistory::undo(QImage& mask) {
    if (!(status() & kUndoPossible)) return false;
    current_ = previous(current_);
    restoreCurrent(mask);
    return true;
}

bool KvHistory::redo(QImage& mask) {
    if (status() < kRedoPossible) return false;
    current_ = next(current_);
    restoreCurrent(mask);
    return true;
}

int KvHistory::status() const {
    if (oldest_ == current_) return 0;
    int word = 0;
    if (newest_ != current_) word |= kRedoPossible;
    if (current_ != next(oldest_)) word |= kUndoPossible;
    return word;
}

void KvHistory::clear() { oldest_ = current_ = newest_ = 0; }

int KvHistory::allocatedSlots() const {
    return int(std::count_if(slots_.begin(), slots_.end(), [](const auto& slot) { return slot != nullptr; }));
}

// A mask of another size copies only the part both share, so a stray image
// can never make the copy run past either buffer.
void KvHistory::saveCurrent(const QImage& mask) {
    if (current_ < kFirstSlot || current_ > kLastSlot) return;
    const int rows = std::min(height_, mask.height());
    const size_t bytes = size_t(std::min<qsizetype>(width_, mask.bytesPerLine()));
    // A slot is allocated when it first takes a state and not filled
    // beforehand: eight zeroed full-size masks up front cost more than the
    // copies into them (fresh memory is slow to touch the first time).
    std::unique_ptr<unsigned char[]>& slot = slots_[current_];
    if (!slot) slot.reset(new unsigned char[size_t(stride_) * size_t(height_)]);
    for (int y = 0; y < rows; ++y) std::memcpy(slot.get() + size_t(y) * size_t(stride_), mask.constScanLine(y), bytes);
}

// Rows that already match are left alone, and the box of the bytes that
// differed is kept: the views then render only what the step changed.
void KvHistory::restoreCurrent(QImage& mask) {
    restored_ = QRect();
    if (current_ < kFirstSlot || current_ > kLastSlot) return;
    const int rows = std::min(height_, mask.height());
    const size_t bytes = size_t(std::min<qsizetype>(width_, mask.bytesPerLine()));
    const unsigned char* slot = slots_[current_].get();
    if (!slot) return;
    for (int y = 0; y < rows; ++y) {
        const unsigned char* from = slot + size_t(y) * size_t(stride_);
        unsigned char* to = mask.scanLine(y);
        if (std::memcmp(to, from, bytes) == 0) continue;
        size_t first = 0, last = bytes - 1;
        while (to[first] == from[first]) ++first;
        while (to[last] == from[last]) --last;
        restored_ |= QRect(int(first), y, int(last - first + 1), 1);
        std::memcpy(to, from, bytes);
    }
}
