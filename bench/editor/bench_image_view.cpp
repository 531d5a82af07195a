// Repaint of the paint view: a 1920 x 1080 view of a 12- and a 48-megapixel
// picture, whole, at the fit zoom (from a full-size display image and from
// the reduced one the window makes there) and at 100 %, and one brush-sized
// update at 100 %.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QImage>
#include <QRandomGenerator>

#include <QWindow>

#include "views/kv_image.h"

namespace {

constexpr int kViewWidth = 1920;
constexpr int kViewHeight = 1080;

// Smooth gradients with noise, like a photo: no flat areas a scaler could
// skip.
QImage photoLikePicture(int megapixels) {
    const QSize size = megapixels == 48 ? QSize(8000, 6000) : QSize(4000, 3000);
    QImage picture(size, QImage::Format_ARGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int noise = int(random.bounded(24u));
            row[x] = qRgba((x / 16 + noise) & 255, (y / 12 + noise) & 255, ((x + y) / 28) & 255, 255);
        }
    }
    return picture;
}

const QImage& picture(int megapixels) {
    static const QImage twelve = photoLikePicture(12);
    static const QImage fortyEight = photoLikePicture(48);
    return megapixels == 48 ? fortyEight : twelve;
}

// A repaint paints only once the window is exposed.
void showExposed(QWidget& view) {
    view.show();
    for (int i = 0; i < 10 && !view.windowHandle()->isExposed(); ++i) QApplication::processEvents();
    QApplication::processEvents();
}

void repaintWholeView(benchmark::State& state, bool atFit) {
    QImage display = picture(int(state.range(0)));
    KvImage view(&display);
    view.resize(kViewWidth, kViewHeight);
    showExposed(view);
    view.setZoom(atFit ? view.fitZoom() : 1.0);
    view.offsetX = atFit ? view.offsetX : -1000;
    view.offsetY = atFit ? view.offsetY : -1000;
    view.clampOffset();
    for (auto _ : state) view.repaint();
    state.counters["zoom"] = view.zoom;
}

void BM_RepaintAtFit(benchmark::State& state) { repaintWholeView(state, true); }
void BM_RepaintAt100(benchmark::State& state) { repaintWholeView(state, false); }

// At the fit (one over a whole number) the window's display image is the
// picture reduced by that number, which the view draws unscaled.
void BM_RepaintAtFitReduced(benchmark::State& state) {
    const QImage& whole = picture(int(state.range(0)));
    const int factor = int(state.range(0)) == 48 ? 6 : 3;
    QImage display = whole.scaled((whole.width() + factor - 1) / factor, (whole.height() + factor - 1) / factor,
                                  Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    KvImage view(&display);
    view.setDisplayScale(factor, whole.size());
    view.resize(kViewWidth, kViewHeight);
    showExposed(view);
    view.setZoom(view.fitZoom());
    for (auto _ : state) view.repaint();
    state.counters["zoom"] = view.zoom;
}

void BM_RepaintBrushBoxAt100(benchmark::State& state) {
    QImage display = picture(int(state.range(0)));
    KvImage view(&display);
    view.resize(kViewWidth, kViewHeight);
    showExposed(view);
    view.setZoom(1.0);
    QRect box(QPoint(800, 500), QPoint(870, 570));
    for (auto _ : state) view.repaint(view.pictureToWidget(box));
}

}  // namespace

BENCHMARK(BM_RepaintAtFit)->ArgName("MP")->Arg(12)->Arg(48)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RepaintAtFitReduced)->ArgName("MP")->Arg(12)->Arg(48)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RepaintAt100)->ArgName("MP")->Arg(12)->Arg(48)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RepaintBrushBoxAt100)->ArgName("MP")->Arg(12)->Arg(48)->Unit(benchmark::kMicrosecond)->UseRealTime();
