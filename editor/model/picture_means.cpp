/*
 * Fills and frees one buffer of block means, where make empties it first and sets factor_ only
 * after the engine has succeeded, so that at() never hands out the leftovers of a failed attempt.
 */
#include "model/picture_means.h"

#include <QImage>

#include <new>

#include "binding/kv_im_proc.h"
#include "kv_tools.h"

bool PictureMeans::worthMaking(const QImage& picture, int factor, const KvImProc& engine) const {
    const qint64 pixels = qint64(picture.width()) * picture.height();
    return factor >= kLeastFactor && pixels >= fromPixels && engine.kvPictureBlocks != nullptr;
}

bool PictureMeans::make(const QImage& picture, int factor, KvImProc& engine) {
    clear();
    if (!worthMaking(picture, factor, engine)) return false;
    const int step = KV_PICTURE_BLOCK_BYTES * kvReducedSide(picture.width(), factor);
    try {
        bytes_.resize(size_t(step) * size_t(kvReducedSide(picture.height(), factor)));
    } catch (const std::bad_alloc&) {
        clear();
        return false;
    }
    if (engine.kvPictureBlocks(picture.constBits(), int(picture.bytesPerLine()), picture.width(), picture.height(),
                               factor, bytes_.data(), step) != 1) {
        clear();
        return false;
    }
    factor_ = factor;
    step_ = step;
    return true;
}

void PictureMeans::clear() {
    // Swapping with an empty vector gives the memory back, where a plain clear would keep the
    // capacity.
    std::vector<uchar>().swap(bytes_);
    factor_ = 0;
    step_ = 0;
}
