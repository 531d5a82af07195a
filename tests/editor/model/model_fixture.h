// An image model over a picture and mask held in plain buffers (as the
// shared segments hold them), bound to a fake or the real engine, with the
// messages it would show collected instead of shown.
#pragma once
#include <QImage>
#include <QStringList>
#include <memory>
#include <vector>

#include "binding/kv_im_proc.h"
#include "model/kv_image_data.h"

struct ModelFixture {
    int width, height;
    int pictureStep, maskStep;
    std::vector<uchar> picture;
    std::vector<uchar> mask;
    QImage display;
    std::unique_ptr<KvImProc> engine;
    KvImageData model{nullptr};
    QStringList messages;

    // Picture: a left half of one colour, a right half of another; mask
    // padding bytes beyond the width hold 0xEE to catch stray writes.
    ModelFixture(int w, int h, std::unique_ptr<KvImProc> binding, uchar maskFill = 126)
        : width(w),
          height(h),
          pictureStep(w * 4 + 8),
          maskStep(w + 5),
          picture(size_t(pictureStep) * h),
          mask(size_t(maskStep) * h, 0xEE),
          display(w, h, QImage::Format_ARGB32),
          engine(std::move(binding)) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                uchar* p = &picture[size_t(y) * pictureStep + size_t(x) * 4];
                const bool left = x < w / 2;
                p[0] = left ? 30 : 200;
                p[1] = left ? 160 : 40;
                p[2] = left ? 60 : 220;
                p[3] = 255;
                mask[size_t(y) * maskStep + x] = maskFill;
            }
        }
        setKvImProc(engine.get());
        model.showMessage = [this](const QString& text) { messages << text; };
        model.setupImages(w, h, picture.data(), pictureStep, mask.data(), maskStep, &display);
    }
    ~ModelFixture() { setKvImProc(nullptr); }

    uchar& maskAt(int x, int y) { return mask[size_t(y) * maskStep + x]; }
    std::vector<uchar> maskBytes() const { return mask; }
    void fillMask(const QRect& r, uchar v) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) maskAt(x, y) = v;
    }
};
