#include "model/kv_history.h"

#include "model/plane_access.h"

#include <QImage>
#include <QRect>
#include <algorithm>
#include <cstring>
#include <utility>

namespace {

int rowStride(int width) { return (std::max(width, 0) + 3) / 4 * 4; }

// Rows and bytes a mask and the ring share: a mask of another size is
// compared and written only there, so a stray image can never make a copy
// run past either buffer.
int sharedRows(int height, const QImage& mask) { return std::min(height, mask.height()); }
int sharedBytes(int width, const QImage& mask) { return int(std::min<qsizetype>(width, mask.bytesPerLine())); }

// The box of the bytes of row y that differ, or an empty box.
QRect rowDifference(const unsigned char* a, const unsigned char* b, int bytes, int y) {
    if (bytes <= 0 || std::memcmp(a, b, size_t(bytes)) == 0) return {};
    int first = 0, last = bytes - 1;
    while (a[first] == b[first]) ++first;
    while (a[last] == b[last]) --last;
    return QRect(first, y, last - first + 1, 1);
}

bool worthTheTeam(int rows, int bytes) { return qint64(rows) * bytes >= kParallelBytes; }

}  // namespace

KvHistory::KvHistory(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), stride_(rowStride(width)) {}

KvHistory::~KvHistory() = default;

void KvHistory::push(const QImage& mask) {
    current_ = next(current_);
    if (current_ == oldest_) oldest_ = next(oldest_);
    newest_ = current_;
    Step& step = steps_[size_t(current_)];
    step = Step{};
    if (!shown_) {
        recordFirstState(mask);
    } else {
        // The step keeps the earlier state's bytes; the shown copy takes the
        // mask's.
        step.box = boxWhereMaskDiffers(mask);
        if (!step.box.isEmpty()) {
            const QRect& b = step.box;
            step.bytes.reset(new unsigned char[size_t(b.width()) * size_t(b.height())]);
            const unsigned char* maskFirst = mask.constBits();
            const qsizetype maskStep = mask.bytesPerLine();
#pragma omp parallel for schedule(static) if (worthTheTeam(b.height(), b.width()))
            for (int y = b.top(); y <= b.bottom(); ++y) {
                unsigned char* kept = step.bytes.get() + size_t(y - b.top()) * size_t(b.width());
                std::memcpy(kept, shownRow(y) + b.left(), size_t(b.width()));
                std::memcpy(shownRow(y) + b.left(), maskFirst + y * maskStep + b.left(), size_t(b.width()));
            }
        }
    }
    dropUnreachableSteps();
}

bool KvHistory::undo(QImage& mask) {
    if (!(status() & kUndoPossible)) return false;
    restored_ = putShownBack(mask);
    restored_ |= exchange(steps_[size_t(current_)], mask);
    current_ = previous(current_);
    return true;
}

bool KvHistory::redo(QImage& mask) {
    if (status() < kRedoPossible) return false;
    restored_ = putShownBack(mask);
    current_ = next(current_);
    restored_ |= exchange(steps_[size_t(current_)], mask);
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

size_t KvHistory::heldBytes() const {
    size_t bytes = shown_ ? size_t(stride_) * size_t(height_) : 0;
    for (const Step& step : steps_)
        if (step.bytes) bytes += size_t(step.box.width()) * size_t(step.box.height());
    return bytes;
}

// The one whole copy, made by the first push; a mask smaller than the ring
// leaves the rest zero.
void KvHistory::recordFirstState(const QImage& mask) {
    const size_t bytes = size_t(stride_) * size_t(height_);
    shown_.reset(new unsigned char[bytes]);
    const int rows = sharedRows(height_, mask), shared = sharedBytes(width_, mask);
    for (int y = 0; y < height_; ++y) {
        unsigned char* row = shownRow(y);
        const int copied = y < rows ? shared : 0;
        if (copied > 0) std::memcpy(row, mask.constScanLine(y), size_t(copied));
        std::memset(row + copied, 0, size_t(stride_ - copied));
    }
}

QRect KvHistory::boxWhereMaskDiffers(const QImage& mask) const {
    QRect box;
    const int rows = sharedRows(height_, mask), bytes = sharedBytes(width_, mask);
    const unsigned char* maskFirst = mask.constBits();
    const qsizetype maskStep = mask.bytesPerLine();
#pragma omp parallel if (worthTheTeam(rows, bytes))
    {
        QRect mine;
#pragma omp for schedule(static) nowait
        for (int y = 0; y < rows; ++y) mine |= rowDifference(shownRow(y), maskFirst + y * maskStep, bytes, y);
#pragma omp critical(kv_history_box)
        box |= mine;
    }
    return box;
}

// The mask's bytes that differ from the shown state go back to it: edits not
// recorded yet are undone with the step, as a whole copy's restore did.
QRect KvHistory::putShownBack(QImage& mask) const {
    QRect box;
    if (!shown_) return box;
    const int rows = sharedRows(height_, mask), bytes = sharedBytes(width_, mask);
    // Taken once: writing through bits() detaches a shared image, which
    // must happen on one thread.
    unsigned char* maskFirst = mask.bits();
    const qsizetype maskStep = mask.bytesPerLine();
#pragma omp parallel if (worthTheTeam(rows, bytes))
    {
        QRect mine;
#pragma omp for schedule(static) nowait
        for (int y = 0; y < rows; ++y) {
            unsigned char* maskRow = maskFirst + y * maskStep;
            const QRect changed = rowDifference(shownRow(y), maskRow, bytes, y);
            if (changed.isEmpty()) continue;
            std::memcpy(maskRow + changed.left(), shownRow(y) + changed.left(), size_t(changed.width()));
            mine |= changed;
        }
#pragma omp critical(kv_history_box)
        box |= mine;
    }
    return box;
}

// Undoing or redoing a step swaps its bytes with the shown state's over its
// box and writes them into the mask: the step then holds the other state.
QRect KvHistory::exchange(Step& step, QImage& mask) {
    if (!step.bytes || !shown_) return {};
    const QRect& b = step.box;
    const int rows = sharedRows(height_, mask), bytes = sharedBytes(width_, mask);
    unsigned char* maskFirst = mask.bits();
    const qsizetype maskStep = mask.bytesPerLine();
#pragma omp parallel for schedule(static) if (worthTheTeam(b.height(), b.width()))
    for (int y = b.top(); y <= b.bottom(); ++y) {
        unsigned char* kept = step.bytes.get() + size_t(y - b.top()) * size_t(b.width());
        unsigned char* shown = shownRow(y) + b.left();
        std::swap_ranges(kept, kept + b.width(), shown);
        const int written = std::min(b.right() + 1, bytes) - b.left();
        if (y < rows && written > 0) std::memcpy(maskFirst + y * maskStep + b.left(), shown, size_t(written));
    }
    return b & QRect(0, 0, bytes, rows);
}

// Undo stops at the state after the oldest slot's, so neither the oldest
// slot's step nor the next one's is ever taken again.
void KvHistory::dropUnreachableSteps() {
    steps_[size_t(oldest_)] = Step{};
    steps_[size_t(next(oldest_))] = Step{};
}
