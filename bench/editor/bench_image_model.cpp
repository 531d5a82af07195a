// The image model on the real engine with a 12- and a 48-megapixel picture:
// one brush segment of radius 25 from the view's signal to the repainted
// rectangle; the re-render plus repaint of everything a 1920 x 1080 view
// shows, at 100 % and at the fit zoom; one wheel notch at the fit zoom and
// the checkerboard's render in bands that follows it; the undo of one
// stroke, and of a step that changed the whole picture.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <vector>

#include "binding/kv_im_proc.h"
#include "kv_tools.h"
#include "model/kv_history.h"
#include "model/kv_image_data.h"
#include "views/kv_image.h"

namespace {

constexpr int kViewWidth = 1920;
constexpr int kViewHeight = 1080;
constexpr int kBrushRadius = 25;

// The mask as the host hands it over (its 0 and 1 swapped on entry, so 0
// is a CUT mark): a trimap, KEEP, COMPUTE and CUT marks in thirds; or a
// mask after a compute, KEEP marks over half, a soft edge of computed alpha
// over a twentieth and CUT marks over the rest.
enum class Scene { Trimap, AfterCompute };

uchar maskByte(Scene scene, int x, int width) {
    if (scene == Scene::Trimap) return x < width / 3 ? 255 : x > 2 * width / 3 ? 0 : 126;
    const int edge = width / 20;
    if (x < width / 2) return 255;
    if (x < width / 2 + edge) return uchar(std::max(2, ((x - width / 2) * 254 / edge) & 0xFE));
    return 0;
}

// A picture, a mask, the model over them and a shown view whose repaints
// follow the model's updateView. With a reduction, the display image holds
// the picture reduced so, as the window makes it at that view's fit.
struct Editor {
    explicit Editor(int megapixels, int displayScale = 1, Scene scene = Scene::Trimap)
        : width(megapixels == 48 ? 8000 : 4000),
          height(megapixels == 48 ? 6000 : 3000),
          picture(size_t(width) * height * 4),
          mask(size_t(width) * height),
          display(kvReducedSide(width, displayScale), kvReducedSide(height, displayScale), QImage::Format_ARGB32),
          view(&display) {
        view.setDisplayScale(displayScale, QSize(width, height));
        model.displayScale = displayScale;
        for (int y = 0; y < height; ++y) {
            uchar* p = &picture[size_t(y) * width * 4];
            uchar* m = &mask[size_t(y) * width];
            for (int x = 0; x < width; ++x) {
                p[4 * x] = uchar(x / 16);
                p[4 * x + 1] = uchar(y / 12);
                p[4 * x + 2] = uchar((x + y) / 28);
                p[4 * x + 3] = 255;
                m[x] = maskByte(scene, x, width);
            }
        }
        setKvImProc(&engine);
        model.setupImages(width, height, picture.data(), width * 4, mask.data(), width, &display);
        model.showMessage = [](const QString&) {};
        view.resize(kViewWidth, kViewHeight);
        view.show();
        for (int i = 0; i < 10 && !view.windowHandle()->isExposed(); ++i) QApplication::processEvents();
        QObject::connect(&model, &KvImageData::updateView, &view,
                         [this](const QRect& r) { view.repaint(view.pictureToWidget(r).normalized()); });
    }
    ~Editor() { setKvImProc(nullptr); }

    int width;
    int height;
    std::vector<uchar> picture;
    std::vector<uchar> mask;
    QImage display;
    KvImProc engine;
    KvImageData model{nullptr};
    KvImage view;
};

int megapixels(const benchmark::State& state) { return int(state.range(0)); }

void BM_StrokeSegment(benchmark::State& state) {
    Editor editor(megapixels(state));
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
    Editor editor(megapixels(state));
    editor.view.setZoom(atFit ? editor.view.fitZoom() : 1.0);
    for (auto _ : state) {
        QRect visible = editor.view.visibleImageRect();
        editor.model.requestUpdate(visible);
    }
    state.counters["zoom"] = editor.view.zoom;
}

void BM_RepaintVisibleAt100(benchmark::State& state) { repaintVisible(state, false); }
void BM_RepaintVisibleAtFit(benchmark::State& state) { repaintVisible(state, true); }

// The fit of a 1920 x 1080 view is 1/3 at 12 MP and 1/6 at 48 MP: the
// window's display image is reduced by 3, and by 6, and drawn unscaled.
int reductionAtFit(const benchmark::State& state) { return megapixels(state) == 48 ? 6 : 3; }

// A view change at the fit: the whole picture rendered into the display
// image, and the view's repaint; into a full-size one, and into one reduced
// as the window makes it.
void viewChangeAtFit(benchmark::State& state, int displayScale, Scene scene = Scene::Trimap) {
    Editor editor(megapixels(state), displayScale, scene);
    editor.view.setZoom(editor.view.fitZoom());
    // The window tells the model its zoom: the checkerboard's squares
    // follow it. The picture's block means, as the model makes them once
    // its renders have settled.
    editor.model.zoom = float(editor.view.zoom);
    editor.model.pictureMeans.make(*editor.model.sourceImage, displayScale, editor.engine);
    const KvDisplayMode modes[] = {KvDisplayMode::Keep, KvDisplayMode::Trimap};
    // Each view's own mean too: they read different parts of the picture.
    double milliseconds[2] = {0, 0};
    int turn = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        editor.model.modeChange(editor.model.pictureRect(), modes[turn % 2]);
        editor.view.repaint();
        milliseconds[turn++ % 2] += double(clock.nsecsElapsed()) / 1e6;
    }
    state.counters["zoom"] = editor.view.zoom;
    state.counters["keep_ms"] = milliseconds[0] / std::max(1, (turn + 1) / 2);
    state.counters["tint_ms"] = milliseconds[1] / std::max(1, turn / 2);
}
void BM_ViewChangeAtFit(benchmark::State& state) { viewChangeAtFit(state, 1); }
void BM_ViewChangeAtFitReduced(benchmark::State& state) { viewChangeAtFit(state, reductionAtFit(state)); }
void BM_ViewChangeAtFitReducedAfterCompute(benchmark::State& state) {
    viewChangeAtFit(state, reductionAtFit(state), Scene::AfterCompute);
}

// The picture's block means at the fit's reduction, made (and their memory
// first touched) once the renders at a new reduction have settled; only at
// 48 MP, the smaller picture renders without them.
void BM_PictureMeansAtFit(benchmark::State& state) {
    Editor editor(megapixels(state), reductionAtFit(state));
    for (auto _ : state) {
        editor.model.pictureMeans.clear();
        editor.model.pictureMeans.make(*editor.model.sourceImage, reductionAtFit(state), editor.engine);
    }
}

// The Mask view's render of the whole picture into the reduced display
// image, as after the first compute.
void BM_RenderMaskViewReduced(benchmark::State& state) {
    Editor editor(megapixels(state), reductionAtFit(state));
    editor.model.viewMode = KvDisplayMode::Mask;
    for (auto _ : state) editor.model.renderView(editor.model.pictureRect());
}

// A wheel notch at the fit zoom as the window makes it: the views' zoom,
// then the model's, and the view's repaint of what it shows. In the Keep view
// the checkerboard's squares change size at each notch here; their render
// comes later (BM_CheckerRenderAfterNotch), as no events are let through.
void BM_WheelNotchAtFit(benchmark::State& state) {
    Editor editor(megapixels(state));
    editor.model.viewMode = KvDisplayMode::Keep;
    const double fit = editor.view.fitZoom();
    bool in = true;
    for (auto _ : state) {
        const double z = in ? fit / 0.9 : fit;
        editor.view.setZoom(z);
        editor.model.onZoomChanged(float(editor.view.zoom));
        in = !in;
    }
}

// Undo and redo of one brush stroke at the fit zoom.
void BM_UndoStroke(benchmark::State& state) {
    Editor editor(megapixels(state));
    editor.view.setZoom(editor.view.fitZoom());
    editor.model.historyRequest(KvImageData::kHistoryPush);
    editor.model.drawAlphaLine({KvStrokeStep::Begin, {400, 400}, {900, 600}, kBrushRadius, 1, KvTool::Brush});
    editor.model.drawAlphaLine({KvStrokeStep::End, {900, 600}, {900, 600}, kBrushRadius, 1, KvTool::Brush});
    bool undo = true;
    for (auto _ : state) {
        editor.model.historyRequest(undo ? KvImageData::kHistoryUndo : KvImageData::kHistoryRedo);
        undo = !undo;
    }
}

// The end of one short brush stroke, its undo state recorded, round the
// ring again and again; ring_MB is what the undo ring holds afterwards.
void BM_StrokeEnd(benchmark::State& state) {
    Editor editor(megapixels(state));
    editor.view.setZoom(editor.view.fitZoom());
    int value = 1;
    for (auto _ : state) {
        editor.model.drawAlphaLine({KvStrokeStep::Begin, {400, 400}, {900, 600}, kBrushRadius, value, KvTool::Brush});
        editor.model.drawAlphaLine({KvStrokeStep::End, {900, 600}, {900, 600}, kBrushRadius, value, KvTool::Brush});
        value = value == 1 ? 2 : 1;
    }
    state.counters["ring_MB"] = double(editor.model.history->heldBytes()) / 1e6;
}

// The undo ring alone, over a step that changed the whole picture the way a
// compute does (the COMPUTE third becomes a ramp of alpha, the marks
// elsewhere stay), undone and redone again and again; ring_MB is what the
// ring holds.
void BM_UndoComputeStep(benchmark::State& state) {
    Editor editor(megapixels(state));
    const int w = editor.width, h = editor.height;
    QImage marks(editor.mask.data(), w, h, w, QImage::Format_Indexed8);
    QImage matte = marks.copy();
    for (int y = 0; y < h; ++y) {
        uchar* row = matte.scanLine(y);
        for (int x = w / 3; x <= 2 * w / 3; ++x) row[x] = uchar(255 - (x - w / 3) * 255 / (w / 3 + 1));
    }
    KvHistory ring(w, h);
    QImage mask = marks.copy();
    ring.push(mask);
    mask = matte.copy();
    ring.push(mask);
    bool undo = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize(undo ? ring.undo(mask) : ring.redo(mask));
        undo = !undo;
    }
    state.counters["ring_MB"] = double(ring.heldBytes()) / 1e6;
}

// When each timer event starts: a band of the checkerboard's render is one.
class TimerEventClock : public QObject {
public:
    TimerEventClock() { clock.start(); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Timer) lastTimerEvent = clock.nsecsElapsed();
        return false;
    }
    QElapsedTimer clock;
    qint64 lastTimerEvent = 0;
};

// The render in bands after a wheel notch at the fit zoom in the Keep view:
// the time is the whole render, from the first band's start to the last
// band's repaint (the pause before it not counted); longest_band_ms is the
// longest the event loop was held by one band and its repaint.
void BM_CheckerRenderAfterNotch(benchmark::State& state) {
    Editor editor(megapixels(state));
    editor.model.viewMode = KvDisplayMode::Keep;
    const double fit = editor.view.fitZoom();
    TimerEventClock events;
    qApp->installEventFilter(&events);
    bool counting = false;
    qint64 firstStart = -1, lastEnd = 0, longest = 0, longestOfAll = 0;
    int bands = 0;
    QObject::connect(&editor.model, &KvImageData::updateView, &events, [&] {
        if (!counting) return;
        const qint64 now = events.clock.nsecsElapsed();
        if (firstStart < 0) firstStart = events.lastTimerEvent;
        longest = std::max(longest, now - events.lastTimerEvent);
        lastEnd = now;
        ++bands;
    });
    bool in = true;
    for (auto _ : state) {
        editor.view.setZoom(in ? fit / 0.9 : fit);
        editor.model.onZoomChanged(float(editor.view.zoom));
        in = !in;
        firstStart = -1;
        longest = 0;
        bands = 0;
        counting = true;
        while (editor.model.renderPending()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        counting = false;
        state.SetIterationTime(double(lastEnd - firstStart) / 1e9);
        longestOfAll = std::max(longestOfAll, longest);
    }
    qApp->removeEventFilter(&events);
    state.counters["bands"] = bands;
    state.counters["longest_band_ms"] = double(longestOfAll) / 1e6;
}

void sizes(benchmark::internal::Benchmark* b) {
    b->ArgName("MP")->Arg(12)->Arg(48)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void sizesTimedByHand(benchmark::internal::Benchmark* b) {
    b->ArgName("MP")->Arg(12)->Arg(48)->Unit(benchmark::kMillisecond)->UseManualTime();
}

}  // namespace

BENCHMARK(BM_StrokeSegment)->Apply(sizes);
BENCHMARK(BM_RepaintVisibleAt100)->Apply(sizes);
BENCHMARK(BM_RepaintVisibleAtFit)->Apply(sizes);
BENCHMARK(BM_ViewChangeAtFit)->Apply(sizes);
BENCHMARK(BM_ViewChangeAtFitReduced)->Apply(sizes);
BENCHMARK(BM_ViewChangeAtFitReducedAfterCompute)->Apply(sizes);
BENCHMARK(BM_PictureMeansAtFit)->ArgName("MP")->Arg(48)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderMaskViewReduced)->Apply(sizes);
BENCHMARK(BM_WheelNotchAtFit)->Apply(sizes);
BENCHMARK(BM_CheckerRenderAfterNotch)->Apply(sizesTimedByHand);
BENCHMARK(BM_UndoStroke)->Apply(sizes);
BENCHMARK(BM_StrokeEnd)->Apply(sizes);
BENCHMARK(BM_UndoComputeStep)->Apply(sizes);

namespace {
void BM_RenderOnlyAtFit(benchmark::State& state) {
    Editor editor(megapixels(state));
    editor.view.setZoom(editor.view.fitZoom());
    for (auto _ : state) editor.model.renderView(editor.view.visibleImageRect());
}
// The Mask view's render of the whole picture, as after the first compute.
void BM_RenderMaskView(benchmark::State& state) {
    Editor editor(megapixels(state));
    editor.model.viewMode = KvDisplayMode::Mask;
    for (auto _ : state) editor.model.renderView(editor.model.pictureRect());
}
void BM_CopyOnlyAtFit(benchmark::State& state) {
    Editor editor(megapixels(state));
    editor.model.viewMode = KvDisplayMode::Original;
    for (auto _ : state) editor.model.renderView(editor.model.pictureRect());
}
}  // namespace
BENCHMARK(BM_RenderOnlyAtFit)->Apply(sizes);
BENCHMARK(BM_CopyOnlyAtFit)->Apply(sizes);
BENCHMARK(BM_RenderMaskView)->Apply(sizes);
