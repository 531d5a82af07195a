// The image model on the real engine with a 12-megapixel picture: one brush
// segment of radius 25 from the view's signal to the repainted rectangle,
// and the re-render plus repaint of everything a 1920 x 1080 view shows, at
// 100 % and at the fit zoom.
#include <QApplication>
#include <QImage>
#include <QWindow>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

#include "binding/kv_im_proc.h"
#include "model/kv_image_data.h"
#include "views/kv_image.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kViewWidth = 1920;
constexpr int kViewHeight = 1080;
constexpr int kBrushRadius = 25;

// A picture, a trimap with KEEP, CUT and COMPUTE areas, the model over them
// and a shown view whose repaints follow the model's updateView.
struct Editor {
    std::vector<uchar> picture = std::vector<uchar>(size_t(kWidth) * kHeight * 4);
    std::vector<uchar> mask = std::vector<uchar>(size_t(kWidth) * kHeight);
    QImage display{kWidth, kHeight, QImage::Format_ARGB32};
    KvImProc engine;
    KvImageData model{nullptr};
    KvImage view{&display};

    Editor() {
        for (int y = 0; y < kHeight; ++y) {
            uchar* p = &picture[size_t(y) * kWidth * 4];
            uchar* m = &mask[size_t(y) * kWidth];
            for (int x = 0; x < kWidth; ++x) {
                p[4 * x] = uchar(x / 16);
                p[4 * x + 1] = uchar(y / 12);
                p[4 * x + 2] = uchar((x + y) / 28);
                p[4 * x + 3] = 255;
                m[x] = x < kWidth / 3 ? 255 : x > 2 * kWidth / 3 ? 0 : 126;
            }
        }
        setKvImProc(&engine);
        model.setupImages(kWidth, kHeight, picture.data(), kWidth * 4, mask.data(), kWidth, &display);
        model.showMessage = [](const QString&) {};
        view.resize(kViewWidth, kViewHeight);
        view.show();
        for (int i = 0; i < 10 && !view.windowHandle()->isExposed(); ++i) QApplication::processEvents();
        QObject::connect(&model, &KvImageData::updateView, &view,
                         [this](const QRect& r) { view.repaint(view.pictureToWidget(r).normalized()); });
    }
    ~Editor() { setKvImProc(nullptr); }
};

void BM_StrokeSegment(benchmark::State& state) {
    Editor editor;
    editor.view.setZoom(1.0);
    int step = 0;
    for (auto _ : state) {
        QPoint from(200 + (step % 60) * 25, 300 + (step / 60 % 10) * 50);
        QPoint to = from + QPoint(12, 5);
        editor.model.drawAlphaLine({KvStrokeStep::Segment, from, to, kBrushRadius, 1, KvTool::Brush});
        ++step;
    }
}

void repaintVisible(benchmark::State& state, bool atFit) {
    Editor editor;
    editor.view.setZoom(atFit ? editor.view.fitZoom() : 1.0);
    for (auto _ : state) {
        QRect visible = editor.view.visibleImageRect();
        editor.model.requestUpdate(visible);
    }
    state.counters["zoom"] = editor.view.zoom;
}

void BM_RepaintVisibleAt100(benchmark::State& state) { repaintVisible(state, false); }
void BM_RepaintVisibleAtFit(benchmark::State& state) { repaintVisible(state, true); }

}  // namespace

BENCHMARK(BM_StrokeSegment)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RepaintVisibleAt100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RepaintVisibleAtFit)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {
void BM_RenderOnlyAtFit(benchmark::State& state) {
    Editor editor;
    editor.view.setZoom(editor.view.fitZoom());
    for (auto _ : state) editor.model.renderView(editor.view.visibleImageRect());
}
void BM_CopyOnlyAtFit(benchmark::State& state) {
    Editor editor;
    editor.model.viewMode = KvDisplayMode::Original;
    for (auto _ : state) editor.model.renderView(editor.model.pictureRect());
}
}  // namespace
BENCHMARK(BM_RenderOnlyAtFit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyOnlyAtFit)->Unit(benchmark::kMillisecond)->UseRealTime();
