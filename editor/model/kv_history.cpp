#include "model/kv_history.h"

#include "model/plane_access.h"

#include <omp.h>
#include <zstd.h>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <stdexcept>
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

// A step's box is kept in bands of this many rows, each packed on its own,
// so that bands are packed and unpacked in parallel.
constexpr int kBandRows = 64;
// Boxes of fewer bytes are kept as they are: a usual brush stroke's box
// costs no packing at the stroke's end.
constexpr qint64 kPackFromBytes = qint64(1) << 20;
// The fastest level: a mask's long runs pack well at any level.
constexpr int kPackLevel = 1;

struct CompressorFree {
    void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};
struct DecompressorFree {
    void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
};

// What each thread of a pass over a box's bands works with, made before
// the pass so that nothing in it allocates but the bands' own bytes.
struct BandWorkers {
    BandWorkers(int threads, size_t bandBytes, bool packed) {
        rows.resize(size_t(threads));
        for (auto& r : rows) r.resize(bandBytes);
        if (!packed) return;
        packedRows.resize(size_t(threads));
        for (auto& r : packedRows) r.resize(ZSTD_compressBound(bandBytes));
        for (int i = 0; i < threads; ++i) {
            compressors.emplace_back(ZSTD_createCCtx());
            decompressors.emplace_back(ZSTD_createDCtx());
            if (!compressors.back() || !decompressors.back()) throw std::bad_alloc();
        }
    }
    std::vector<std::vector<unsigned char>> rows, packedRows;
    std::vector<std::unique_ptr<ZSTD_CCtx, CompressorFree>> compressors;
    std::vector<std::unique_ptr<ZSTD_DCtx, DecompressorFree>> decompressors;
};

int teamSize(bool team) { return team ? omp_get_max_threads() : 1; }

}  // namespace

size_t KvHistory::Step::heldBytes() const {
    size_t bytes = 0;
    for (const Band& band : bands) bytes += band.size;
    return bytes;
}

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
        if (!step.box.isEmpty()) keepShownBox(step, mask);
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

unsigned char* KvHistory::shownStateHeldBy(const QImage& mask) {
    if (!shown_ || mask.width() != width_ || mask.height() != height_) return nullptr;
    return boxWhereMaskDiffers(mask).isEmpty() ? shown_.get() : nullptr;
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
    for (const Step& step : steps_) bytes += step.heldBytes();
    return bytes;
}

// The bands of the shown state's bytes over a box, packed when the box is
// large. Throws std::bad_alloc, having changed nothing, when memory runs out.
std::vector<KvHistory::Band> KvHistory::bandsOfShown(const QRect& b) const {
    const int count = (b.height() + kBandRows - 1) / kBandRows;
    const bool team = worthTheTeam(b.height(), b.width());
    const bool pack = qint64(b.width()) * b.height() >= kPackFromBytes;
    const size_t width = size_t(b.width());
    BandWorkers workers(teamSize(team), pack ? width * size_t(std::min(kBandRows, b.height())) : 0, pack);
    std::vector<Band> bands(static_cast<size_t>(count));
    std::atomic<bool> outOfMemory{false};
#pragma omp parallel for schedule(dynamic) if (team)
    for (int i = 0; i < count; ++i) {
        const int top = b.top() + i * kBandRows, rows = std::min(kBandRows, b.bottom() + 1 - top);
        const size_t bytes = width * size_t(rows);
        const int t = omp_get_thread_num();
        unsigned char* gathered = pack ? workers.rows[size_t(t)].data() : new (std::nothrow) unsigned char[bytes];
        if (!gathered) {
            outOfMemory = true;
            continue;
        }
        for (int r = 0; r < rows; ++r) std::memcpy(gathered + size_t(r) * width, shownRow(top + r) + b.left(), width);
        Band& band = bands[size_t(i)];
        if (!pack) {
            band.bytes.reset(gathered);
            band.size = bytes;
            continue;
        }
        std::vector<unsigned char>& out = workers.packedRows[size_t(t)];
        const size_t packedSize = ZSTD_compressCCtx(workers.compressors[size_t(t)].get(), out.data(), out.size(),
                                                    gathered, bytes, kPackLevel);
        const bool packs = !ZSTD_isError(packedSize) && packedSize < bytes;
        const size_t kept = packs ? packedSize : bytes;
        band.bytes.reset(new (std::nothrow) unsigned char[kept]);
        if (!band.bytes) {
            outOfMemory = true;
            continue;
        }
        std::memcpy(band.bytes.get(), packs ? out.data() : gathered, kept);
        band.size = kept;
        band.packed = packs;
    }
    if (outOfMemory) throw std::bad_alloc();
    return bands;
}

// Writes the rows of bands over a box into the shown state, and into the
// mask where it has them.
void KvHistory::writeBands(const std::vector<Band>& bands, const QRect& b, QImage& mask) {
    const int rowsOfMask = sharedRows(height_, mask), bytesOfMask = sharedBytes(width_, mask);
    unsigned char* maskFirst = mask.bits();
    const qsizetype maskStep = mask.bytesPerLine();
    const bool team = worthTheTeam(b.height(), b.width());
    bool packed = false;
    for (const Band& band : bands) packed |= band.packed;
    const size_t width = size_t(b.width());
    BandWorkers workers(teamSize(team), packed ? width * size_t(std::min(kBandRows, b.height())) : 0, packed);
    const int written = std::min(b.right() + 1, bytesOfMask) - b.left();
    std::atomic<bool> damaged{false};
#pragma omp parallel for schedule(dynamic) if (team)
    for (int i = 0; i < int(bands.size()); ++i) {
        const Band& band = bands[size_t(i)];
        const int top = b.top() + i * kBandRows, rows = std::min(kBandRows, b.bottom() + 1 - top);
        const unsigned char* source = band.bytes.get();
        if (band.packed) {
            const int t = omp_get_thread_num();
            unsigned char* unpacked = workers.rows[size_t(t)].data();
            const size_t got = ZSTD_decompressDCtx(workers.decompressors[size_t(t)].get(), unpacked,
                                                   width * size_t(rows), band.bytes.get(), band.size);
            if (got != width * size_t(rows)) {
                damaged = true;  // never written as garbage
                continue;
            }
            source = unpacked;
        }
        for (int r = 0; r < rows; ++r) {
            const int y = top + r;
            std::memcpy(shownRow(y) + b.left(), source + size_t(r) * width, width);
            if (y < rowsOfMask && written > 0)
                std::memcpy(maskFirst + y * maskStep + b.left(), shownRow(y) + b.left(), size_t(written));
        }
    }
    if (damaged) throw std::runtime_error("the undo ring's copy of a step does not unpack");
}

// A new step keeps the earlier state's bytes over its box; the shown copy
// takes the mask's.
void KvHistory::keepShownBox(Step& step, const QImage& mask) {
    const QRect& b = step.box;
    step.bands = bandsOfShown(b);
    const unsigned char* maskFirst = mask.constBits();
    const qsizetype maskStep = mask.bytesPerLine();
#pragma omp parallel for schedule(static) if (worthTheTeam(b.height(), b.width()))
    for (int y = b.top(); y <= b.bottom(); ++y)
        std::memcpy(shownRow(y) + b.left(), maskFirst + y * maskStep + b.left(), size_t(b.width()));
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
// The other state's bands are made first, so that running out of memory
// changes nothing.
QRect KvHistory::exchange(Step& step, QImage& mask) {
    if (step.bands.empty() || !shown_) return {};
    const QRect b = step.box;
    std::vector<Band> other = bandsOfShown(b);
    writeBands(step.bands, b, mask);
    step.bands = std::move(other);
    return b & QRect(0, 0, sharedBytes(width_, mask), sharedRows(height_, mask));
}

// Undo stops at the state after the oldest slot's, so neither the oldest
// slot's step nor the next one's is ever taken again.
void KvHistory::dropUnreachableSteps() {
    steps_[size_t(oldest_)] = Step{};
    steps_[size_t(next(oldest_))] = Step{};
}
