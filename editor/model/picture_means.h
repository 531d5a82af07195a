// The picture's block means at the display image's reduction, made by the
// engine once per reduction and kept while it lasts: with them a reduced
// render makes the blocks of one mask value without reading the picture,
// which at 48 megapixels is most of a whole render's time. Making them
// reads the whole picture (about 10 ms at 48 megapixels), so the model
// makes them once its renders at a new reduction have settled rather than
// inside one. Only for large pictures and reductions of 5 or more: below
// that a whole render is well within a frame, and the means would cost
// memory for little (at a reduction of 4 a 48 MP picture's means hold 69 MB
// and save a third of the tint view's render and little of the Keep
// view's).
#pragma once
#include <QtGlobal>

#include <vector>

class QImage;
class KvImProc;

class PictureMeans {
public:
    // Pictures of fewer pixels render without means.
    static constexpr qint64 kFromPixels = qint64(32) << 20;
    static constexpr int kLeastFactor = 5;

    // The means at `factor` when they are held, else null.
    const uchar* at(int factor) const { return factor == factor_ && factor_ > 0 ? bytes_.data() : nullptr; }
    // Bytes from one row of blocks' means to the next.
    int step() const { return step_; }
    bool worthMaking(const QImage& picture, int factor, const KvImProc& engine) const;
    // Makes the means of `picture` at `factor` in place of those held;
    // false, holding none, when the engine or the memory cannot.
    bool make(const QImage& picture, int factor, KvImProc& engine);
    // Forgets them: a new picture.
    void clear();

    // Pixels from which means are made; tests lower it.
    qint64 fromPixels = kFromPixels;

private:
    std::vector<uchar> bytes_;
    int factor_ = 0;
    int step_ = 0;
};
