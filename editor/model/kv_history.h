// The undo ring: the last edits of the 8-bit mask in 8 slots. One slot
// always holds the dropped oldest state, so the user reaches the current
// state and at most six earlier ones. The ring keeps one whole copy, of the
// state now shown; each step between two states keeps only the box of bytes
// it changed, so a brush stroke costs its box, not a whole mask. A large box
// (a loaded trimap, a compute, a fill) is kept compressed in bands of rows:
// marks and mattes are mostly long runs, so a whole-picture step at 48 MP
// holds kilobytes to a few megabytes instead of 46.
#pragma once
#include <QRect>
#include <array>
#include <cstddef>
#include <memory>
#include <vector>

class QImage;

class KvHistory {
public:
    // Status bits of status().
    static constexpr int kUndoPossible = 1;
    static constexpr int kRedoPossible = 2;

    KvHistory(int width, int height);
    ~KvHistory();
    KvHistory(const KvHistory&) = delete;
    KvHistory& operator=(const KvHistory&) = delete;

    // Records the mask as the newest state; states that could be redone go.
    void push(const QImage& mask);
    // Both first put back whatever the mask changed since the state it
    // shows was recorded, as a restore of a whole copy would.
    bool undo(QImage& mask);
    bool redo(QImage& mask);
    // The box of mask bytes the last undo or redo changed; empty when the
    // step changed none.
    QRect lastRestored() const { return restored_; }
    int status() const;
    // Forgets every state; the buffers keep their bytes.
    void clear();

    // The shown state's copy when the mask holds exactly its bytes, else
    // null: a caller that needs the mask as it is now (a compute's marks
    // backup) reads it there rather than copying the mask. The caller may
    // write the mask's own bytes into it, nothing else, and is done with it
    // before the next push, undo, redo or clear. stride() bytes a row.
    unsigned char* shownStateHeldBy(const QImage& mask);

    int stride() const { return stride_; }
    // Bytes the ring holds: the shown state's copy and the steps' boxes.
    size_t heldBytes() const;

private:
    static constexpr int kFirstSlot = 0;
    static constexpr int kLastSlot = 7;

    // Rows of a step's box, compressed or as they are.
    struct Band {
        std::unique_ptr<unsigned char[]> bytes;
        size_t size = 0;
        bool packed = false;
    };
    // The change from the state of the slot before to this slot's state:
    // the box and, row after row, the bytes of the state not shown now
    // (the earlier one while this step is done, the later one once undone).
    struct Step {
        QRect box;
        std::vector<Band> bands;  // kBandRows rows of the box each
        size_t heldBytes() const;
    };

    int next(int i) const { return i + 1 > kLastSlot ? kFirstSlot : i + 1; }
    int previous(int i) const { return i - 1 < kFirstSlot ? kLastSlot : i - 1; }
    unsigned char* shownRow(int y) const { return shown_.get() + size_t(y) * size_t(stride_); }
    void recordFirstState(const QImage& mask);
    QRect boxWhereMaskDiffers(const QImage& mask) const;
    QRect putShownBack(QImage& mask) const;
    QRect exchange(Step& step, QImage& mask);
    void keepShownBox(Step& step, const QImage& mask);
    std::vector<Band> bandsOfShown(const QRect& box) const;
    void writeBands(const std::vector<Band>& bands, const QRect& box, QImage& mask);
    void dropUnreachableSteps();

    int width_;
    int height_;
    int stride_;
    std::unique_ptr<unsigned char[]> shown_;  // the state of slot current_
    std::array<Step, kLastSlot + 1> steps_;
    int oldest_ = 0;
    int current_ = 0;
    int newest_ = 0;
    QRect restored_;
};
