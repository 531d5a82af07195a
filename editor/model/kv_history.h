// The undo ring: whole copies of the 8-bit mask in 8 slots, each allocated
// when it first takes a state. One slot always holds the dropped oldest
// snapshot, so the user reaches the current state and at most six earlier
// ones.
#pragma once
#include <QRect>
#include <array>
#include <cstddef>
#include <memory>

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
    bool undo(QImage& mask);
    bool redo(QImage& mask);
    // The box of mask bytes the last undo or redo changed; empty when the
    // step changed none.
    QRect lastRestored() const { return restored_; }
    int status() const;
    // Forgets every state; the buffers keep their bytes.
    void clear();

    int stride() const { return stride_; }
    // Slots that hold memory: each is allocated when it first takes a state.
    int allocatedSlots() const;

private:
    static constexpr int kSlotCapacity = 32;
    static constexpr int kFirstSlot = 0;
    static constexpr int kLastSlot = 7;

    int next(int i) const { return i + 1 > kLastSlot ? kFirstSlot : i + 1; }
    int previous(int i) const { return i - 1 < kFirstSlot ? kLastSlot : i - 1; }
    void saveCurrent(const QImage& mask);
    void restoreCurrent(QImage& mask);

    int width_;
    int height_;
    std::array<std::unique_ptr<unsigned char[]>, kSlotCapacity> slots_;
    int stride_;
    int oldest_ = 0;
    int current_ = 0;
    int newest_ = 0;
    QRect restored_;
};
