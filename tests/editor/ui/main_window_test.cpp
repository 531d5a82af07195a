// The main window as built: title, first tool, view and hint, what is
// checked and hidden at start, the MENU order (with and without the update
// entry), every key reaching its slot, and the close guard.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWhatsThis>
#include <QWheelEvent>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "binding/kv_im_proc.h"
#include "editor/support/fake_engine.h"
#include "editor/support/fake_engine_window.h"
#include "editor/support/hang_guard.h"
#include "editor/support/locked_store.h"
#include "editor/support/modal_answer.h"
#include "editor/support/qt_test_registry.h"
#include "editor/support/reduced_image.h"
#include "editor/views/mouse.h"
#include "model/banded_refresh.h"
#include "model/kv_image_data.h"
#include "support/kv_settings.h"
#include "ui/adjust_panel.h"
#include "ui/brush_panel.h"
#include "ui/fill_panel.h"
#include "ui/my_main_window.h"
#include "ui/view_bar.h"
#include "views/image_view.h"
#include "views/kv_image.h"
#include "views/kv_slider.h"
#include "views/nav_view.h"

namespace {

// A picture larger than the preview, so that fit, 100 % and the zoom steps
// all differ.
const int kWidth = 2400;
const int kHeight = 1800;

void showActive(MyMainWindow& window) {
    window.resize(1200, 800);
    window.show();
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window);
}

struct WindowFixture : FakeEngineWindow {
    WindowFixture() : FakeEngineWindow(kWidth, kHeight) { showActive(*window); }
};

int checkedCount(QButtonGroup* group) {
    int n = 0;
    for (QAbstractButton* b : group->buttons()) n += b->isChecked();
    return n;
}

// Turns the wheel over the middle of the preview (or at `at`, in window
// coordinates) by `delta` eighths of a degree.
bool turnWheel(MyMainWindow& w, int delta, QPoint at = QPoint(-1, -1)) {
    if (at == QPoint(-1, -1)) at = w.viewFrame()->mapTo(&w, w.viewFrame()->rect().center());
    QWheelEvent e(at, w.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(&w, &e);
    return e.isAccepted();
}

QStringList menuTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* a : menu->actions()) texts << (a->isSeparator() ? QString("--") : a->text());
    return texts;
}

// Closes the next pop-up menu and reports which one it was.
void closeNextPopup(QMenu** seen) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, seen] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        *seen = menu;
        timer->stop();
        timer->deleteLater();
        menu->close();
    });
    timer->start();
}

// A small picture on the real engine library: a warm left half and a cool
// right half, all KEEP at start, as the host hands it over.
struct RealEngineWindow {
    static constexpr int kW = 160;
    static constexpr int kH = 120;
    std::vector<uchar> picture = std::vector<uchar>(size_t(kW) * kH * 4);
    std::vector<uchar> mask = std::vector<uchar>(size_t(kW) * kH, 255);
    std::unique_ptr<KvImProc> engine = std::make_unique<KvImProc>();
    std::unique_ptr<MyMainWindow> window;

    RealEngineWindow() {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                uchar* p = &picture[(size_t(y) * kW + x) * 4];
                const bool left = x < kW / 2;
                p[0] = left ? 40 : 210;
                p[1] = left ? 120 : 90;
                p[2] = left ? 220 : 30;
                p[3] = 255;
            }
        setKvImProc(engine.get());
        window = std::make_unique<MyMainWindow>(kW, kH, picture.data(), kW * 4, mask.data(), kW);
        showActive(*window);
    }
    ~RealEngineWindow() {
        window.reset();
        setKvImProc(nullptr);
    }

    uchar& maskAt(int x, int y) { return mask[size_t(y) * kW + x]; }
    void fillColumns(int from, int to, uchar value) {
        for (int y = 0; y < kH; ++y)
            for (int x = from; x < to; ++x) maskAt(x, y) = value;
    }
    // KEEP on the left, a COMPUTE band over the colour edge, CUT on the right.
    void markAcrossTheEdge() {
        fillColumns(kBandFrom, kBandTo, 126);
        fillColumns(kBandTo, kW, 1);
    }
    static constexpr int kBandFrom = 60;
    static constexpr int kBandTo = 100;

    bool computeOnce() { return QMetaObject::invokeMethod(window.get(), "computeClicked") && engine->computed; }
    int softInBand() {
        int n = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = kBandFrom; x < kBandTo; ++x) n += maskAt(x, y) > 1 && maskAt(x, y) < 255;
        return n;
    }
    // Clicks the picture pixel p in the first view.
    void clickPicture(QPoint p) {
        KvImage* view = window->views()[0]->paintView;
        click(view, view->pictureToWidget(p));
    }
};

// A picture larger than a view at 100 %, on the real engine library whose
// preview renderer counts the pixels it is asked for: rows and columns of
// changing colour, KEEP on the left third, COMPUTE in the middle and CUT on
// the right (the host's values).
decltype(KvEngineExports::kvShowImageAlpha) realShowImageAlpha = nullptr;
std::atomic<long long> realRenderedPixels{0};
int countingShowImageAlpha(unsigned char* view, int viewStep, int width, int height, int phaseX, int phaseY,
                           const unsigned char* mask, int maskStep, unsigned char levelHi, unsigned char levelLo,
                           float feather, int edgeShift, int mode, const unsigned char* colour, bool checkerboard,
                           float zoom) {
    realRenderedPixels += (long long)width * height;
    return realShowImageAlpha(view, viewStep, width, height, phaseX, phaseY, mask, maskStep, levelHi, levelLo, feather,
                              edgeShift, mode, colour, checkerboard, zoom);
}
decltype(KvEngineExports::kvShowImageAlphaReduced) realShowImageAlphaReduced = nullptr;
int countingShowImageAlphaReduced(const unsigned char* picture, int pictureStep, int width, int height, int phaseX,
                                  int phaseY, const unsigned char* mask, int maskStep, unsigned char levelHi,
                                  unsigned char levelLo, float feather, int edgeShift, int mode,
                                  const unsigned char* colour, bool checkerboard, float zoom,
                                  const unsigned char* keepColour, int keepColourStep, float keepOpacity,
                                  float desaturation, int factor, unsigned char* reduced, int reducedStep,
                                  const unsigned char* blocks, int blocksStep) {
    if (mode >= KV_VIEW_TINT && mode <= KV_VIEW_KEEP_ALT) realRenderedPixels += (long long)width * height;
    return realShowImageAlphaReduced(picture, pictureStep, width, height, phaseX, phaseY, mask, maskStep, levelHi,
                                     levelLo, feather, edgeShift, mode, colour, checkerboard, zoom, keepColour,
                                     keepColourStep, keepOpacity, desaturation, factor, reduced, reducedStep, blocks,
                                     blocksStep);
}

struct RealSplitWindow {
    static constexpr int kW = 1600;
    static constexpr int kH = 1200;
    std::vector<uchar> picture = std::vector<uchar>(size_t(kW) * kH * 4);
    std::vector<uchar> mask = std::vector<uchar>(size_t(kW) * kH);
    std::unique_ptr<KvImProc> engine = std::make_unique<KvImProc>();
    std::unique_ptr<MyMainWindow> window;

    RealSplitWindow() {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                uchar* p = &picture[(size_t(y) * kW + x) * 4];
                p[0] = uchar(x / 7);
                p[1] = uchar(y / 5);
                p[2] = uchar((x + y) / 13);
                p[3] = 255;
                mask[size_t(y) * kW + x] = x < kW / 3 ? 255 : x < 2 * kW / 3 ? 126 : 0;
            }
        realShowImageAlpha = engine->kvShowImageAlpha;
        engine->kvShowImageAlpha = countingShowImageAlpha;
        realShowImageAlphaReduced = engine->kvShowImageAlphaReduced;
        engine->kvShowImageAlphaReduced = countingShowImageAlphaReduced;
        setKvImProc(engine.get());
        window = std::make_unique<MyMainWindow>(kW, kH, picture.data(), kW * 4, mask.data(), kW);
        showActive(*window);
    }
    ~RealSplitWindow() {
        window.reset();
        setKvImProc(nullptr);
    }

    // Splits into two or four views and lets the new layout settle.
    void split(int views) {
        MyMainWindow& w = *window;
        (views == 2 ? w.viewBar()->splitButton(1) : w.viewBar()->splitButton(2))->click();
        QTRY_VERIFY(w.views()[views - 1]->paintView->isVisible());
        QCoreApplication::processEvents();
        QTRY_VERIFY(!w.imageData()->renderPending());
    }

    // The whole picture in a view mode, by one call of the engine's renderer
    // on a copy of the picture, at a zoom, with the model's levels, matte
    // adjustments and background.
    QImage directRender(KvDisplayMode mode, float zoom) const {
        QImage view(kW, kH, QImage::Format_ARGB32);
        for (int y = 0; y < kH; ++y) std::memcpy(view.scanLine(y), &picture[size_t(y) * kW * 4], size_t(kW) * 4);
        if (mode == KvDisplayMode::Original) return view;
        const KvImageData& m = *window->imageData();
        realShowImageAlpha(view.bits(), int(view.bytesPerLine()), kW, kH, 0, 0, mask.data(), kW, uchar(m.levelHi),
                           uchar(m.levelLo), m.feather, m.edgeShift, int(mode), m.backgroundColour, m.checkerboard != 0,
                           zoom);
        return view;
    }

    // Each view's display image against a direct render of its mode at the
    // views' zoom, reduced as the view's image is; the first view that
    // differs, or -1.
    int firstStaleView() const {
        const MyMainWindow& w = *window;
        const float zoom = float(w.views()[0]->paintView->zoom);
        for (int i = 0; i < w.viewCount(); ++i) {
            const int factor = w.views()[i]->paintView->displayScale();
            if (*w.viewImages()[i] != reducedBy(directRender(w.viewModes()[i], zoom), factor)) return i;
        }
        return -1;
    }

    // One, two or four views, at the fit or at 100 %.
    void showViews(int views, bool at100) {
        if (views > 1) split(views);
        if (at100) zoomTo100();
    }

    // At 100 % the display images hold the whole picture.
    void zoomTo100() {
        MyMainWindow& w = *window;
        QVERIFY(QMetaObject::invokeMethod(&w, "zoom100"));
        QTRY_VERIFY(!w.displayScalePending());
        QTRY_VERIFY(!w.imageData()->renderPending());
        for (int i = 0; i < w.viewCount(); ++i) QCOMPARE(w.views()[i]->paintView->displayScale(), 1);
    }
};

// Presses OK and answers the message box it may show; its text, or empty.
QString pressOkAndReadTheMessage(MyMainWindow& w) {
    QString text;
    answerNextModal([&text](QWidget* box) {
        text = static_cast<QMessageBox*>(box)->text();
        box->close();
    });
    w.okButton()->click();
    disarmModalAnswer();
    return text;
}

// The host's value for an editor mask byte: OK swaps CUT 1 and 0.
uchar hostValue(uchar editorValue) { return editorValue == 1 ? 0 : editorValue == 0 ? 1 : editorValue; }

bool pictureEqualsColourBuffer(const RealEngineWindow& f) {
    const QImage& colour = *f.window->imageData()->colourImage;
    for (int y = 0; y < RealEngineWindow::kH; ++y)
        if (memcmp(colour.constScanLine(y), &f.picture[size_t(y) * RealEngineWindow::kW * 4],
                   size_t(RealEngineWindow::kW) * 4) != 0)
            return false;
    return true;
}

// The preview renders the engine draws, in the order the render chain asks
// for them: which display buffer and which mode.
// A render is known by the display image the model renders for; a band of
// the same image and mode as the last render, at rows not drawn yet, is part
// of that render (the checkerboard is rendered in bands after a notch).
struct Render {
    const QImage* display;
    int mode;
    std::set<int> tops;
};
std::vector<Render> renders;
std::mutex rendersLock;
const MyMainWindow* recordingWindow = nullptr;
int recordRender(unsigned char*, int, int, int, int, int phaseY, const unsigned char*, int, unsigned char,
                 unsigned char, float, int, int mode, const unsigned char*, bool, float) {
    const QImage* display = recordingWindow ? recordingWindow->imageData()->displayImage : nullptr;
    const std::lock_guard<std::mutex> hold(rendersLock);
    if (!renders.empty() && renders.back().display == display && renders.back().mode == mode &&
        renders.back().tops.insert(phaseY).second)
        return 1;
    renders.push_back({display, mode, {phaseY}});
    return 1;
}
// The Original view's reduction renders nothing and is not recorded.
int recordReducedRender(const unsigned char*, int, int, int, int, int phaseY, const unsigned char*, int, unsigned char,
                        unsigned char, float, int, int mode, const unsigned char*, bool, float, const unsigned char*,
                        int, float, float, int, unsigned char*, int, const unsigned char*, int) {
    if (mode < KV_VIEW_TINT || mode > KV_VIEW_KEEP_ALT) return 1;
    return recordRender(nullptr, 0, 0, 0, 0, phaseY, nullptr, 0, 0, 0, 0.0f, 0, mode, nullptr, false, 0.0f);
}

// Which view's display image a render was for, or -1.
int viewOf(const MyMainWindow& w, const QImage* display) {
    for (int i = 0; i < w.viewCount(); ++i)
        if (display && w.viewImages()[i] == display) return i;
    return -1;
}

// "view:mode" for each render recorded, in order.
QStringList renderOrder(const MyMainWindow& w) {
    QStringList order;
    for (const Render& r : renders) order << QString("%1:%2").arg(viewOf(w, r.display)).arg(r.mode);
    return order;
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    // A test that outlasts the startup guide's one-second timer (a compute,
    // a loaded machine) would otherwise meet the modal guide, which takes
    // the keys.
    void initTestCase() { QSettings().setValue("KV_SHOW_FIRST_TIME_UI", true); }
    void cleanupTestCase() { QSettings().remove("KV_SHOW_FIRST_TIME_UI"); }

    void titleAndFlags() {
        WindowFixture f;
        QCOMPARE(f.window->windowTitle(), QString("MorvaneVarnel (4.0.0)"));
        const Qt::WindowFlags flags = f.window->windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowMaximizeButtonHint);
        QVERIFY(!(flags & Qt::WindowCloseButtonHint));
    }

    void initialToolViewAndHint() {
        WindowFixture f;
        MyMainWindow& w = *f.window;
        QCOMPARE(w.currentTool(), KvToolButton::ComputeBrush);
        QCOMPARE(w.toolKind(), KvTool::Brush);
        QCOMPARE(w.markValue(), 2);
        QCOMPARE(w.toolButtonGroup()->checkedButton(), w.brushPanel()->brushButton(KvToolButton::ComputeBrush));
        QCOMPARE(w.viewBar()->viewGroup()->checkedButton(), w.viewBar()->viewButton(1));
        QCOMPARE(w.viewBar()->splitGroup()->checkedButton(), w.viewBar()->splitButton(0));
        QCOMPARE(checkedCount(w.toolButtonGroup()), 1);
        QCOMPARE(checkedCount(w.viewBar()->viewGroup()), 1);
        QCOMPARE(checkedCount(w.viewBar()->splitGroup()), 1);
        QCOMPARE(checkedCount(w.viewBar()->secondViewGroup()), 0);
        QCOMPARE(w.brushPanel()->tabGroup()->checkedButton(), w.brushPanel()->tab(0));
        QCOMPARE(w.brushPanel()->currentPage(), 0);
        QCOMPARE(w.messageLabel()->text(), QString("Brush over the area that you want to Compute. "));
        QVERIFY(w.messageLabel()->font().italic());
        QCOMPARE(w.previewId(), 1);
        QCOMPARE(w.preview2Id(), 2);
        QCOMPARE(w.viewModes()[0], KvDisplayMode::Trimap);
        QCOMPARE(w.viewModes()[1], KvDisplayMode::Mask);
        QCOMPARE(w.viewCount(), 1);
        QCOMPARE(w.zoomText(), QString("Fit"));
        QCOMPARE(w.zoomMenuButton()->text(), QString("Fit"));
        QCOMPARE(w.result(), int(KV_WINDOW_FAILED));
        QCOMPARE(w.views()[0]->paintView->brushValue, 2);
        QCOMPARE(w.views()[0]->paintView->zoom, w.views()[0]->paintView->fitZoom());
        QVERIFY(!w.undoButton()->isEnabled());
        QVERIFY(!w.redoButton()->isEnabled());
        QVERIFY(!w.brushPanel()->magicBrushOn());
    }

    // Also once the window has prepared its first compute (drawn the hidden
    // adjustment panel, made the busy cursor) on the event loop's first turns.
    void hiddenAtStart() {
        WindowFixture f;
        MyMainWindow& w = *f.window;
        QTest::qWait(20);
        QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
        const std::vector<std::pair<const char*, QWidget*>> hidden = {
            {"progressBar", w.progressBar()},
            {"magicBrushPanel", w.brushPanel()->magicBrushRow()},
            {"adjustGroupBox", w.adjustPanel()},
            {"bgColorButton", w.viewBar()->backgroundButton()},
            {"originalView2Button", w.viewBar()->secondViewButton(0)},
            {"trimapView2Button", w.viewBar()->secondViewButton(1)},
            {"maskView2Button", w.viewBar()->secondViewButton(2)},
            {"keepView2Button", w.viewBar()->secondViewButton(3)},
            {"cutView2Button", w.viewBar()->secondViewButton(4)},
        };
        for (const auto& [name, widget] : hidden) QVERIFY2(widget->isHidden(), name);
        for (QWidget* shown : {static_cast<QWidget*>(w.okButton()), static_cast<QWidget*>(w.computeButton()),
                               static_cast<QWidget*>(w.navView()), static_cast<QWidget*>(w.fillPanel())})
            QVERIFY(shown->isVisible());
    }

    void resourcesAreThere() {
        WindowFixture f;
        MyMainWindow& w = *f.window;
        QAbstractButton* const keepFill = w.toolButtonGroup()->button(int(KvToolButton::KeepFill));
        const BrushPanel& brushes = *w.brushPanel();
        for (QAbstractButton* b :
             {static_cast<QAbstractButton*>(brushes.brushButton(KvToolButton::KeepBrush)),
              static_cast<QAbstractButton*>(brushes.brushButton(KvToolButton::ComputeBrush)), keepFill,
              static_cast<QAbstractButton*>(brushes.brushButton(KvToolButton::DualColourBrush)),
              static_cast<QAbstractButton*>(w.viewBar()->viewButton(1)),
              static_cast<QAbstractButton*>(w.viewBar()->splitButton(2)),
              static_cast<QAbstractButton*>(brushes.tab(0))})
            QVERIFY(!b->icon().isNull());
        // Every picture has its twin for screens of twice the density.
        const QStringList names = QDir(":/resources/images").entryList({"*.png"});
        QVERIFY(names.size() > 50);
        for (const QString& name : names) {
            if (name.endsWith("@2x.png")) continue;
            const QImage one(":/resources/images/" + name);
            QString twin = name;
            twin.replace(".png", "@2x.png");
            QVERIFY2(!one.isNull(), qPrintable(name));
            QCOMPARE(QImage(":/resources/images/" + twin).size(), one.size() * 2);
        }
        QVERIFY(w.okButton()->styleSheet().contains("button-ok.png"));
        QVERIFY(w.viewBar()->splitButton(0)->styleSheet().contains("1-panel-view-active.png"));
    }

    void mainMenuOrder() {
        WindowFixture f;
        const bool japanese = QLocale::system().name() == "ja_JP";
        std::unique_ptr<QAction> whatsThis(QWhatsThis::createAction());
        QStringList expected = {"Preferences..."};
        if (!japanese) expected << "Check for Updates...";
        expected << "--"
                 << "Set Background Color ..."
                 << "Save Trimap/Mask ..."
                 << "Load Trimap/Mask ..."
                 << "--" << whatsThis->text() << "Users Guide..."
                 << "Tutorials..."
                 << "Tech Support..."
                 << "Product Info..."
                 << "About..."
                 << "Startup Guide...";
        QCOMPARE(menuTexts(f.window->mainMenu()), expected);
        QCOMPARE(f.window->checkUpdateAct() == nullptr, japanese);
        QCOMPARE(f.window->menuButton()->menu(), f.window->mainMenu());
        QCOMPARE(menuTexts(f.window->resetMenu()), QStringList({"Reset to KEEP", "Reset to CUT", "Reset to COMPUTE"}));
        QCOMPARE(menuTexts(f.window->zoomMenu()), QStringList({"400%", "300%", "200%", "100%", "Fit", "50%"}));
        QCOMPARE(menuTexts(f.window->viewBar()->backgroundMenu()),
                 QStringList({"Use Checker background", "Choose Background Color..."}));
    }

    void keysReachTheirSlots_data() {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("reaches");
        // Tool keys: the button's own shortcut, or the window's key when the
        // button's page is not shown.
        const char* tools[] = {"Q", "W", "E", "R", "T", "Y", "M", "H", "Z", "A", "S"};
        for (int id = 0; id < 11; ++id)
            QTest::newRow(tools[id]) << QKeySequence(tools[id]) << QString("tool %1").arg(id);
        for (int id = 0; id < 5; ++id) {
            QTest::newRow(qPrintable(QString("Ctrl+%1").arg(id + 1)))
                << QKeySequence(QString("Ctrl+%1").arg(id + 1)) << QString("view %1").arg(id);
            QTest::newRow(qPrintable(QString("%1").arg(id + 1)))
                << QKeySequence(QString("%1").arg(id + 1)) << QString("view %1").arg(id);
            QTest::newRow(qPrintable(QString("Ctrl+Shift+%1").arg(id + 1)))
                << QKeySequence(QString("Ctrl+Shift+%1").arg(id + 1)) << QString("second view %1").arg(id);
        }
        QTest::newRow("8") << QKeySequence("8") << QString("split 1");
        QTest::newRow("9") << QKeySequence("9") << QString("split 2");
        QTest::newRow("0") << QKeySequence("0") << QString("split 4");
        QTest::newRow("Ctrl+Z") << QKeySequence("Ctrl+Z") << QString("undo");
        QTest::newRow("Ctrl+Shift+Z") << QKeySequence("Ctrl+Shift+Z") << QString("redo");
        QTest::newRow("Return") << QKeySequence("Return") << QString("compute");
        QTest::newRow("Ctrl+Return") << QKeySequence("Ctrl+Return") << QString("ok");
        QTest::newRow("Esc") << QKeySequence("Esc") << QString("cancel");
        QTest::newRow("O") << QKeySequence("O") << QString("main menu");
        QTest::newRow("B") << QKeySequence("B") << QString("background menu");
        QTest::newRow("Ctrl+B") << QKeySequence("Ctrl+B") << QString("colour dialog");
        QTest::newRow("Ctrl+S") << QKeySequence("Ctrl+S") << QString("save dialog");
        QTest::newRow("Ctrl+L") << QKeySequence("Ctrl+L") << QString("load dialog");
        QTest::newRow("Ctrl+Alt+0") << QKeySequence("Ctrl+Alt+0") << QString("zoom 100");
        QTest::newRow("Ctrl+0") << QKeySequence("Ctrl+0") << QString("zoom fit");
        QTest::newRow("Zoom In") << QKeySequence(QKeySequence::ZoomIn) << QString("zoom in");
        QTest::newRow("Zoom Out") << QKeySequence(QKeySequence::ZoomOut) << QString("zoom out");
        QTest::newRow("=") << QKeySequence("=") << QString("zoom in");
        QTest::newRow("-") << QKeySequence("-") << QString("zoom out");
        QTest::newRow("[") << QKeySequence("[") << QString("smaller brush");
        QTest::newRow("]") << QKeySequence("]") << QString("larger brush");
        QTest::newRow("Ctrl+D") << QKeySequence("Ctrl+D") << QString("clear selection");
    }

    void keysReachTheirSlots() {
        QFETCH(QKeySequence, keys);
        QFETCH(QString, reaches);
        WindowFixture f;
        MyMainWindow& w = *f.window;
        const QString what = reaches.section(' ', 0, -2);
        const int n = reaches.section(' ', -1).toInt();

        if (what == "tool") {
            if (n == 2) w.brushPanel()->brushButton(KvToolButton::KeepBrush)->click();  // start from another tool
            QTest::keySequence(&w, keys);
            QTRY_COMPARE(int(w.currentTool()), n);
            QCOMPARE(w.toolButtonGroup()->checkedId(), n);
        } else if (what == "view") {
            if (n == 1) w.viewBar()->viewButton(2)->click();
            QTest::keySequence(&w, keys);
            const int modes[] = {0, 1, 5, 3, 4};
            QTRY_COMPARE(w.previewId(), n);
            QCOMPARE(int(w.viewModes()[0]), modes[n]);
        } else if (what == "second view") {
            w.viewBar()->splitButton(1)->click();
            QTest::keySequence(&w, keys);
            const int modes[] = {0, 1, 5, 3, 4};
            QTRY_COMPARE(w.preview2Id(), n);
            QCOMPARE(int(w.viewModes()[1]), modes[n]);
        } else if (what == "split") {
            if (n == 1) w.viewBar()->splitButton(2)->click();
            QTest::keySequence(&w, keys);
            QTRY_COMPARE(w.viewCount(), n);
        } else if (reaches == "undo" || reaches == "redo") {
            w.setEnableUndoReDo(3);
            QSignalSpy spy(&w, &MyMainWindow::requestUndoRedo);
            QTest::keySequence(&w, keys);
            QTRY_COMPARE(spy.count(), 1);
            QCOMPARE(spy.at(0).at(0).toInt(), reaches == "undo" ? 2 : 3);
        } else if (reaches == "compute") {
            // At once, not when a pressed-looking button lets go.
            QSignalSpy spy(&w, &MyMainWindow::compute);
            QTest::keySequence(&w, keys);
            QCOMPARE(spy.count(), 1);
            QCOMPARE(spy.at(0).at(0).toInt(), 0);
        } else if (reaches == "ok") {
            f.engine->computed = 1;
            QTest::keySequence(&w, keys);
            QCOMPARE(w.result(), int(KV_WINDOW_OK));
            QVERIFY(!w.isVisible());
        } else if (reaches == "cancel") {
            QTest::keySequence(&w, keys);
            QTRY_COMPARE(w.result(), int(KV_WINDOW_CANCELLED));
            QVERIFY(!w.isVisible());
        } else if (reaches == "main menu" || reaches == "background menu") {
            if (reaches == "background menu") w.viewBar()->viewButton(3)->click();  // the button shows with Keep
            QMenu* seen = nullptr;
            closeNextPopup(&seen);
            QTest::keySequence(&w, keys);
            QTRY_VERIFY(seen);
            QCOMPARE(seen, reaches == "main menu" ? w.mainMenu() : w.viewBar()->backgroundMenu());
        } else if (reaches.endsWith("dialog")) {
            QString seen;
            answerNextModal([&seen](QWidget* dialog) {
                seen = qobject_cast<QColorDialog*>(dialog)  ? "colour"
                       : qobject_cast<QFileDialog*>(dialog) ? static_cast<QFileDialog*>(dialog)->windowTitle()
                                                            : dialog->metaObject()->className();
                dialog->close();
            });
            QTest::keySequence(&w, keys);
            QTRY_VERIFY(!seen.isEmpty());
            const QString expected = reaches == "colour dialog" ? "colour"
                                     : reaches == "save dialog" ? "Save TriMap/Mask"
                                                                : "Load TriMap/Mask";
            QCOMPARE(seen, expected);
        } else if (reaches.startsWith("zoom")) {
            KvImage* view = w.views()[0]->paintView;
            const double fit = view->fitZoom();
            QVERIFY(fit < 0.5);
            if (reaches == "zoom fit" || reaches == "zoom out") QMetaObject::invokeMethod(&w, "zoom200");
            if (reaches == "zoom in") QMetaObject::invokeMethod(&w, "zoom50");
            QTest::keySequence(&w, keys);
            const double expected = reaches == "zoom 100"   ? 1.0
                                    : reaches == "zoom fit" ? fit
                                    : reaches == "zoom in"  ? 1.0
                                                            : 1.0;
            QVERIFY2(qAbs(view->zoom - expected) < 1e-6, qPrintable(QString::number(view->zoom)));
        } else if (reaches.endsWith("brush")) {
            w.brushPanel()->sizeSlider()->setSliderValue(50);
            QTest::keySequence(&w, keys);
            QCOMPARE(int(w.brushPanel()->sizeSlider()->value), reaches == "smaller brush" ? 45 : 60);
        } else if (reaches == "clear selection") {
            w.marqueeButton()->click();
            QRect some(10, 10, 100, 100);
            w.views()[0]->paintView->selection = some;
            QTest::keySequence(&w, keys);
            QVERIFY(!w.views()[0]->paintView->selection.isValid());
        } else {
            QFAIL("no check for this row");
        }
    }

    void brushKeyShowsItsPage() {
        WindowFixture f;
        MyMainWindow& w = *f.window;
        w.brushPanel()->tab(1)->click();
        QCOMPARE(w.brushPanel()->currentPage(), 1);
        QTest::keyClick(&w, Qt::Key_Q);
        QCOMPARE(w.brushPanel()->currentPage(), 0);
        QCOMPARE(w.currentTool(), KvToolButton::KeepBrush);
        QTest::keyClick(&w, Qt::Key_Z);
        QCOMPARE(w.brushPanel()->currentPage(), 2);
        QCOMPARE(w.currentTool(), KvToolButton::DualColourBrush);
    }

    void strayCloseKeepsTheWindow() {
        WindowFixture f;
        MyMainWindow& w = *f.window;
        f.mask[5] = 1;  // a mark the user made
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QCOMPARE(f.mask[5], uchar(1));
        QCOMPARE(w.result(), int(KV_WINDOW_FAILED));
        w.cancelClicked();
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(KV_WINDOW_CANCELLED));
    }

    void wheelZoomsByItsSign_data() {
        QTest::addColumn<QList<int>>("deltas");
        QTest::addColumn<int>("notches");  // whole notches up (+) or down (-)
        QTest::newRow("one notch down") << QList<int>{-120} << -1;
        QTest::newRow("one notch up") << QList<int>{120} << 1;
        QTest::newRow("half a notch down waits") << QList<int>{-60} << 0;
        QTest::newRow("half a notch up waits") << QList<int>{60} << 0;
        QTest::newRow("two halves down") << QList<int>{-60, -60} << -1;
        QTest::newRow("two halves up") << QList<int>{60, 60} << 1;
        QTest::newRow("touchpad trickle down") << QList<int>{-15, -15, -15, -15, -15, -15, -15, -15} << -1;
        QTest::newRow("double notch down") << QList<int>{-240} << -2;
        QTest::newRow("turning back drops the rest") << QList<int>{60, -60, -60} << -1;
        QTest::newRow("rest carried to the next notch") << QList<int>{-100, -100, -40} << -2;
    }

    void wheelZoomsByItsSign() {
        QFETCH(QList<int>, deltas);
        QFETCH(int, notches);
        WindowFixture f;
        MyMainWindow& w = *f.window;
        QVERIFY(QMetaObject::invokeMethod(&w, "zoom100"));
        QSignalSpy zoomed(&w, &MyMainWindow::zoomChanged);
        for (int d : deltas) QVERIFY(turnWheel(w, d));
        const double expected = std::pow(0.9, -notches);
        QVERIFY(std::fabs(w.views()[0]->paintView->zoom - expected) < 1e-9);
        QCOMPARE(zoomed.count() > 0, notches != 0);
        if (notches != 0) QCOMPARE(w.zoomMenuButton()->text(), QString::number(expected * 100, 'f', 0) + "%");
    }

    void zoomCommandsStep_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("command");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QString>("label");
        QTest::newRow("in from 50%") << "zoom50"
                                     << "zoomIn" << 1.0 << "100%";
        QTest::newRow("in from 100%") << "zoom100"
                                      << "zoomIn" << 2.0 << "200%";
        QTest::newRow("in from 300%") << "zoom300"
                                      << "zoomIn" << 4.0 << "400%";
        QTest::newRow("in from 400% stays") << "zoom400"
                                            << "zoomIn" << 4.0 << "400%";
        QTest::newRow("out from 400%") << "zoom400"
                                       << "zoomOut" << 3.0 << "300%";
        QTest::newRow("out from 200%") << "zoom200"
                                       << "zoomOut" << 1.0 << "100%";
        QTest::newRow("out from 100%") << "zoom100"
                                       << "zoomOut" << 0.5 << "50%";
    }

    void zoomCommandsStep() {
        QFETCH(QString, start);
        QFETCH(QString, command);
        QFETCH(double, zoom);
        QFETCH(QString, label);
        WindowFixture f;
        MyMainWindow& w = *f.window;
        QVERIFY(QMetaObject::invokeMethod(&w, start.toLatin1().constData()));
        QVERIFY(QMetaObject::invokeMethod(&w, command.toLatin1().constData()));
        QVERIFY(std::fabs(w.views()[0]->paintView->zoom - zoom) < 1e-9);
        QCOMPARE(w.zoomMenuButton()->text(), label);
    }

    void wheelOutsideThePreviewIsIgnored() {
        WindowFixture f;
        MyMainWindow& w = *f.window;
        QVERIFY(QMetaObject::invokeMethod(&w, "zoom100"));
        QVERIFY(!turnWheel(w, -120, QPoint(1, 1)));
        QCOMPARE(w.views()[0]->paintView->zoom, 1.0);
    }

    void edgeHardnessSetsLevelsAndFeather_data() {
        QTest::addColumn<int>("hardness");
        QTest::addColumn<int>("hi");
        QTest::addColumn<int>("lo");
        QTest::addColumn<float>("feather");
        QTest::newRow("hardest") << 100 << 155 << 50 << 0.0f;
        QTest::newRow("middle") << 0 << 255 << 0 << 0.0f;
        QTest::newRow("odd keeps integer halves") << 51 << 204 << 25 << 0.0f;
        QTest::newRow("softest") << -100 << 255 << 0 << 1.0f;
        QTest::newRow("slightly soft") << -1 << 255 << 0 << 0.01f;
        QTest::newRow("above the range is clamped") << 300 << 155 << 50 << 0.0f;
        QTest::newRow("below the range is clamped") << -300 << 255 << 0 << 1.0f;
    }

    void edgeHardnessSetsLevelsAndFeather() {
        QFETCH(int, hardness);
        QFETCH(int, hi);
        QFETCH(int, lo);
        QFETCH(float, feather);
        WindowFixture f;
        MyMainWindow& w = *f.window;
        QVERIFY(QMetaObject::invokeMethod(&w, "setCompGain", Q_ARG(int, hardness)));
        QCOMPARE(w.imageData()->levelHi, hi);
        QCOMPARE(w.imageData()->levelLo, lo);
        QCOMPARE(int(f.engine->levelHi), hi);
        QCOMPARE(int(f.engine->levelLo), lo);
        QVERIFY(std::fabs(w.imageData()->feather - feather) < 1e-6f);
    }

    void maskStrengthShiftsTheStoredLevels() {
        WindowFixture f;
        MyMainWindow& w = *f.window;
        QVERIFY(QMetaObject::invokeMethod(&w, "setCompGain", Q_ARG(int, 0)));
        QVERIFY(QMetaObject::invokeMethod(&w, "setCompShift", Q_ARG(int, 100)));
        QCOMPARE(w.imageData()->levelHi, 155);
        QCOMPARE(w.imageData()->levelLo, 0);
        // Edge Hardness shows its own levels, without the shift, until
        // Mask Strength moves again; the stored levels never hold the shift.
        QVERIFY(QMetaObject::invokeMethod(&w, "setCompGain", Q_ARG(int, 100)));
        QCOMPARE(w.imageData()->levelHi, 155);
        QCOMPARE(w.imageData()->levelLo, 50);
        QVERIFY(QMetaObject::invokeMethod(&w, "setCompShift", Q_ARG(int, 30)));
        QCOMPARE(w.imageData()->levelHi, 125);
        QCOMPARE(w.imageData()->levelLo, 20);
        QCOMPARE(int(f.engine->levelHi), 155);
        QCOMPARE(int(f.engine->levelLo), 50);
        QVERIFY(QMetaObject::invokeMethod(&w, "setCompShift", Q_ARG(int, -5)));
        QCOMPARE(w.imageData()->levelHi, 155);
        QCOMPARE(w.imageData()->levelLo, 50);
    }

    void progressBarHidesAtTheEndAndComesBack() {
        WindowFixture f;
        MyMainWindow& w = *f.window;
        QVERIFY(w.progressBar()->isHidden());
        w.updateProgress(0, 1000000);
        QVERIFY(!w.progressBar()->isHidden());
        QCOMPARE(w.progressBar()->maximum(), 1000000);
        QTest::qSleep(60);
        w.updateProgress(500000, 1000000);
        QCOMPARE(w.progressBar()->value(), 500000);
        // A final call repeating a smaller total still ends the run.
        w.updateProgress(100, 100);
        QVERIFY(w.progressBar()->isHidden());
        w.updateProgress(3, 50);
        QVERIFY(!w.progressBar()->isHidden());
        QCOMPARE(w.progressBar()->maximum(), 50);
        QCOMPARE(w.progressBar()->value(), 3);
        w.updateProgress(50, 50);
        QVERIFY(w.progressBar()->isHidden());
    }

    // The whole picture is rendered once when the window comes up. A wheel
    // notch renders again only where a checkerboard follows the zoom, only
    // when its squares (8 / zoom pixels) change size, and only once the
    // zoom has settled.
    void startRendersOnceAndTheWheelOnlyWhatTheZoomChanges() {
        WindowFixture f;
        MyMainWindow& w = *f.window;
        QCOMPARE(FakeEngine::renderedPixels.load(), (long long)kWidth * kHeight);
        FakeEngine::renderedPixels = 0;
        QVERIFY(turnWheel(w, 120));
        QCOMPARE(FakeEngine::renderedPixels.load(), 0LL);
        QVERIFY(!w.imageData()->renderPending());
        w.viewBar()->viewButton(3)->click();
        QVERIFY(QMetaObject::invokeMethod(&w, "zoom100"));
        QTRY_VERIFY(!w.imageData()->renderPending());
        // 100 % to 90 %: squares of 8 either way.
        FakeEngine::renderedPixels = 0;
        QVERIFY(turnWheel(w, -120));
        QVERIFY(!w.imageData()->renderPending());
        // 100 % to 111 %: squares of 7.
        QVERIFY(QMetaObject::invokeMethod(&w, "zoom100"));
        QVERIFY(turnWheel(w, 120));
        QCOMPARE(FakeEngine::renderedPixels.load(), 0LL);
        QVERIFY(w.imageData()->renderPending());
        QTRY_VERIFY(!w.imageData()->renderPending());
        QCOMPARE(FakeEngine::renderedPixels.load(), (long long)kWidth * kHeight);
    }

    // The first compute goes on to the Mask view, and only that view renders
    // the whole picture; entering the refine stage sets the mask strength's
    // levels as they already are, which renders nothing. A later compute
    // renders its result in the view shown.
    void firstComputeRendersTheWholePictureOnce() {
        WindowFixture f;
        MyMainWindow& w = *f.window;
        FakeEngine::renderedPixels = 0;
        QVERIFY(QMetaObject::invokeMethod(&w, "computeClicked"));
        QVERIFY(w.refineStage());
        QCOMPARE(FakeEngine::renderedPixels.load(), (long long)kWidth * kHeight);
        QCOMPARE(w.viewBar()->checkedView(), int(ViewBar::kMaskButton));
        FakeEngine::renderedPixels = 0;
        QVERIFY(QMetaObject::invokeMethod(&w, "computeClicked"));
        QCOMPARE(FakeEngine::renderedPixels.load(), (long long)kWidth * kHeight);
    }

    // Each move of the bar paints it at once while the engine waits: the bar
    // moves, and pending events go through, at most every 40 ms.
    void progressMovesAndLetsEventsThroughAtMostEvery40Ms() {
        WindowFixture f;
        MyMainWindow& w = *f.window;
        int delivered = 0;
        QObject receiver;
        auto post = [&] { QTimer::singleShot(0, &receiver, [&] { ++delivered; }); };
        // The first report of a run lets pending events through.
        post();
        w.updateProgress(0, 1000000);
        QCOMPARE(delivered, 1);
        // Reports right after it change nothing that shows.
        post();
        for (int done = 1000; done <= 20000; done += 1000) w.updateProgress(done, 1000000);
        QCOMPARE(w.progressBar()->value(), 0);
        QCOMPARE(delivered, 1);
        // Once the interval has passed the next report moves the bar and lets
        // the events through.
        QTest::qSleep(60);
        w.updateProgress(30000, 1000000);
        QCOMPARE(w.progressBar()->value(), 30000);
        QCOMPARE(delivered, 2);
        w.updateProgress(100, 100);
        // A new run starts with events let through at once.
        post();
        w.updateProgress(0, 1000000);
        QCOMPARE(delivered, 3);
        w.updateProgress(100, 100);
    }

    void bracketKeysStepTheBrushSize_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        QTest::newRow("[ from 10") << 10 << int(Qt::Key_BracketLeft) << 9;
        QTest::newRow("] from 10") << 10 << int(Qt::Key_BracketRight) << 15;
        QTest::newRow("[ from 50") << 50 << int(Qt::Key_BracketLeft) << 45;
        QTest::newRow("] from 50") << 50 << int(Qt::Key_BracketRight) << 60;
        QTest::newRow("[ from 100") << 100 << int(Qt::Key_BracketLeft) << 90;
        QTest::newRow("] from 100") << 100 << int(Qt::Key_BracketRight) << 125;
        QTest::newRow("[ from 200") << 200 << int(Qt::Key_BracketLeft) << 175;
        QTest::newRow("[ from 1 stays at the minimum") << 1 << int(Qt::Key_BracketLeft) << 1;
        QTest::newRow("] from 250 reaches the maximum") << 250 << int(Qt::Key_BracketRight) << 255;
        QTest::newRow("] from 255 stays") << 255 << int(Qt::Key_BracketRight) << 255;
    }

    void bracketKeysStepTheBrushSize() {
        QFETCH(int, size);
        QFETCH(int, key);
        QFETCH(int, expected);
        WindowFixture f;
        MyMainWindow& w = *f.window;
        w.brushPanel()->sizeSlider()->setValue(size);
        QTest::keyClick(&w, Qt::Key(key));
        QCOMPARE(int(w.brushPanel()->sizeSlider()->value), expected);
    }

    void spacePanKeepsTheTool() {
        WindowFixture f;
        MyMainWindow& w = *f.window;
        w.brushPanel()->brushButton(KvToolButton::CutBrush)->click();
        QCOMPARE(w.views()[0]->paintView->brushValue, 0);
        const int tool = w.toolButtonGroup()->checkedId();
        const KvTool kind = w.toolKind();
        QVERIFY(w.handleSpaceKey(true));
        QCOMPARE(w.toolKind(), KvTool::Hand);
        QCOMPARE(w.views()[0]->paintView->tool, KvTool::Hand);
        QVERIFY(w.handleSpaceKey(false));
        QCOMPARE(w.toolButtonGroup()->checkedId(), tool);
        QCOMPARE(w.toolKind(), kind);
        QCOMPARE(w.views()[0]->paintView->tool, kind);
        QCOMPARE(w.views()[0]->paintView->brushValue, 0);
    }

    void refineStageIsEnteredOnce() {
        WindowFixture f;
        MyMainWindow& w = *f.window;
        QVERIFY(!w.refineStage());
        QVERIFY(QMetaObject::invokeMethod(&w, "computeClicked"));
        QVERIFY(f.engine->computed);
        QVERIFY(w.refineStage());
        QVERIFY(!w.brushPanel()->magicBrushRow()->isHidden());
        QVERIFY(!w.adjustPanel()->isHidden());
        QCOMPARE(w.viewBar()->viewGroup()->checkedId(), 2);  // the Mask view
        const bool magicOn = w.brushPanel()->magicBrushOn();
        QVERIFY(w.progressBar()->isHidden());
        // A second compute neither clicks the toggle again nor switches views.
        w.viewBar()->viewButton(0)->click();
        QVERIFY(QMetaObject::invokeMethod(&w, "computeClicked"));
        QCOMPARE(w.brushPanel()->magicBrushOn(), magicOn);
        QCOMPARE(w.viewBar()->viewGroup()->checkedId(), 0);
        QVERIFY(w.refineStage());
    }

    void resetReturnsToTheMarkingStage() {
        WindowFixture f;
        MyMainWindow& w = *f.window;
        QVERIFY(QMetaObject::invokeMethod(&w, "computeClicked"));
        QVERIFY(w.refineStage());
        const bool magicOn = w.brushPanel()->magicBrushOn();
        w.brushPanel()->brushButton(KvToolButton::KeepBrush)->click();
        QVERIFY(QMetaObject::invokeMethod(&w, "resetToCut"));
        QVERIFY(!w.refineStage());
        QVERIFY(!f.engine->computed);
        QVERIFY(w.adjustPanel()->isHidden());
        QVERIFY(w.brushPanel()->magicBrushRow()->isHidden());
        QCOMPARE(w.brushPanel()->magicBrushOn(), !magicOn);
        QVERIFY(!w.views()[0]->paintView->autoCompute);
        QVERIFY(w.brushPanel()->brushButton(KvToolButton::ComputeBrush)->isChecked());
        QCOMPARE(w.views()[0]->paintView->brushValue, 2);
        QCOMPARE(w.currentTool(), KvToolButton::KeepBrush);  // the chosen tool is kept, only the views change
        QCOMPARE(f.mask[0], uchar(1));
        QCOMPARE(f.mask[f.mask.size() - 1], uchar(1));
    }

    void colourPicksGoWhereTheToolSays_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<bool>("foreground");
        QTest::addColumn<QString>("reaches");
        QTest::newRow("dual, fg") << 8 << true << "fg";
        QTest::newRow("dual, bg") << 8 << false << "bg";
        QTest::newRow("fg range, fg") << 9 << true << "anchor";
        QTest::newRow("fg range, bg") << 9 << false << "";
        QTest::newRow("bg range, bg") << 10 << false << "anchor";
        QTest::newRow("bg range, fg") << 10 << true << "";
        QTest::newRow("keep brush, fg") << 0 << true << "";
        QTest::newRow("keep brush, bg") << 0 << false << "";
    }

    void colourPicksGoWhereTheToolSays() {
        QFETCH(int, tool);
        QFETCH(bool, foreground);
        QFETCH(QString, reaches);
        WindowFixture f;
        MyMainWindow& w = *f.window;
        w.toolButtonGroup()->button(tool)->click();
        QCOMPARE(int(w.currentTool()), tool);
        QStringList seen;
        QObject::connect(&w, &MyMainWindow::fgColorPicked, [&seen](QRgb) { seen << "fg"; });
        QObject::connect(&w, &MyMainWindow::bgColorPicked, [&seen](QRgb) { seen << "bg"; });
        QObject::connect(&w, &MyMainWindow::anchorColorPicked, [&seen](QRgb) { seen << "anchor"; });
        QPoint p(10, 10);
        KvImage* view = w.views()[0]->paintView;
        if (foreground) emit view->pickFgColorAt(p);
        else emit view->pickBgColorAt(p);
        QCOMPARE(seen.join(","), reaches);
    }

    void okHandsBackMaskAndColours() {
        WindowFixture f;
        MyMainWindow& w = *f.window;
        QVERIFY(QMetaObject::invokeMethod(&w, "computeClicked"));
        f.mask[7] = 1;  // a CUT pixel in the editor's values
        uchar* colour = w.imageData()->colourImage->bits();
        colour[0] = 9;  // a recovered colour
        w.okButton()->click();
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), 0);
        QCOMPARE(f.mask[7], uchar(0));  // the host's value for CUT
        QCOMPARE(f.mask[8], uchar(255));
        QCOMPARE(f.picture[0], uchar(9));
        QVERIFY(!w.colorsAdjusted());
    }

    // A settings store another process keeps locked (or whose lock was left
    // as a folder) neither hangs OK or Cancel nor changes their outcome.
    void okAndCancelNeverWaitOnALockedStore_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("ok");
        QTest::newRow("cancel, lock left as a folder") << int(LockedStore::LeftAsFolder) << false;
        QTest::newRow("cancel, lock held by a live process") << int(LockedStore::HeldByLiveProcess) << false;
        QTest::newRow("OK, lock left as a folder") << int(LockedStore::LeftAsFolder) << true;
        QTest::newRow("OK, lock held by a live process") << int(LockedStore::HeldByLiveProcess) << true;
    }
    void okAndCancelNeverWaitOnALockedStore() {
        QFETCH(int, kind);
        QFETCH(bool, ok);
        WindowFixture f;
        MyMainWindow& w = *f.window;
        if (ok) QVERIFY(QMetaObject::invokeMethod(&w, "computeClicked"));
        f.mask[7] = 1;  // a CUT pixel in the editor's values
        LockedStore locked{LockedStore::Kind(kind)};
        QVERIFY(locked.holds());
        {
            HangGuard guard(ok ? "OK over a locked settings store" : "Cancel over a locked settings store",
                            std::chrono::seconds(30));
            if (ok) w.okButton()->click();
            else w.cancelButton()->click();
        }
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), ok ? int(KV_WINDOW_OK) : int(KV_WINDOW_CANCELLED));
        QCOMPARE(f.mask[7], ok ? uchar(0) : uchar(1));
    }

    // A brush size far outside the slider's range in the settings: the
    // slider's largest size and its cursor, not a cursor of the stored size.
    void storedBrushSizeBeyondTheSliderIsItsLargest() {
        QSettings().setValue(KvSettings::kBrushSize.key, 20000);
        FakeEngineWindow f(37, 23);
        QSettings().remove(KvSettings::kBrushSize.key);
        MyMainWindow& w = *f.window;
        QCOMPARE(int(w.brushPanel()->brushSize()), KvSettings::kBrushSizeMax);
        QCOMPARE(w.views()[0]->paintView->brushRadius, (KvSettings::kBrushSizeMax - 1) / 2);
    }

    // In split views a wheel notch renders nothing at once: the display
    // images do not follow the zoom but for the checkerboard under Keep and
    // Cut, whose squares (8 / zoom pixels) change size here. They are
    // rendered later, in bands, only in the views that show them, whichever
    // view is active; then every view shows what a render at the new zoom
    // gives.
    void splitWheelNotchRendersOnlyTheCheckerboardLater_data() {
        QTest::addColumn<int>("views");
        QTest::addColumn<int>("secondView");
        QTest::addColumn<int>("activeView");
        QTest::addColumn<int>("viewsWithSquares");
        const int mask = ViewBar::kMaskButton, keep = ViewBar::kKeepButton, cut = ViewBar::kCutButton;
        QTest::newRow("two views, Trimap and Mask") << 2 << mask << 0 << 0;
        QTest::newRow("two views, Trimap and Keep, first active") << 2 << keep << 0 << 1;
        QTest::newRow("two views, Trimap and Keep, second active") << 2 << keep << 1 << 1;
        QTest::newRow("two views, Trimap and Cut") << 2 << cut << 0 << 1;
        // The four views show Trimap, Mask, Original and Keep.
        QTest::newRow("four views") << 4 << -1 << 0 << 1;
        QTest::newRow("four views, Original active") << 4 << -1 << 2 << 1;
    }
    void splitWheelNotchRendersOnlyTheCheckerboardLater() {
        QFETCH(int, views);
        QFETCH(int, secondView);
        QFETCH(int, activeView);
        QFETCH(int, viewsWithSquares);
        RealSplitWindow f;
        MyMainWindow& w = *f.window;
        QVERIFY(w.imageData()->checkerboard != 0);
        f.split(views);
        if (secondView >= 0) w.viewBar()->secondViewButton(secondView)->click();
        QVERIFY(QMetaObject::invokeMethod(&w, "setActiveView", Q_ARG(int, activeView)));
        // From 33 %, where a notch out keeps the display images' reduction
        // (a third of the picture's side) and changes the squares' size.
        QVERIFY(QMetaObject::invokeMethod(&w, "zoom33"));
        QTRY_VERIFY(!w.displayScalePending());
        QTRY_VERIFY(!w.imageData()->renderPending());
        QVERIFY(QMetaObject::invokeMethod(&w, "setActiveView", Q_ARG(int, activeView)));
        const double before = w.views()[0]->paintView->zoom;
        QCOMPARE(before, 0.33);
        realRenderedPixels = 0;
        QVERIFY(turnWheel(w, -120));
        QCOMPARE(realRenderedPixels.load(), 0LL);
        for (int i = 0; i < views; ++i) QCOMPARE(w.views()[i]->paintView->zoom, before * 0.9);
        QVERIFY(!w.displayScalePending());
        QCOMPARE(w.imageData()->renderPending(), viewsWithSquares > 0);
        QTRY_VERIFY(!w.imageData()->renderPending());
        QCOMPARE(realRenderedPixels.load(), (long long)viewsWithSquares * RealSplitWindow::kW * RealSplitWindow::kH);
        QCOMPARE(w.renderedViews(), 0);
        QCOMPARE(f.firstStaleView(), -1);
    }

    // The display images are reduced by the largest whole factor the zoom's
    // reciprocal holds, and show what a render of each view gives (four
    // views, whose fit is 25 %; wheel notches of 0.9 from the zoom menu's
    // steps).
    void displayImagesTakeTheLargestWholeReductionTheZoomHolds_data() {
        QTest::addColumn<QString>("zoomSlot");
        QTest::addColumn<int>("notches");
        QTest::addColumn<int>("factor");
        QTest::newRow("100 %") << "zoom100" << 0 << 1;
        QTest::newRow("55.6 %") << "zoom50" << 1 << 1;
        QTest::newRow("50 %") << "zoom50" << 0 << 2;
        QTest::newRow("45 %") << "zoom50" << -1 << 2;
        QTest::newRow("36.7 %") << "zoom33" << 1 << 2;
        QTest::newRow("33 %") << "zoom33" << 0 << 3;
        QTest::newRow("29.7 %") << "zoom33" << -1 << 3;
        QTest::newRow("27.8 %") << "zoom25" << 1 << 3;
        QTest::newRow("25 %, the fit") << "zoom25" << 0 << 4;
    }
    void displayImagesTakeTheLargestWholeReductionTheZoomHolds() {
        QFETCH(QString, zoomSlot);
        QFETCH(int, notches);
        QFETCH(int, factor);
        RealSplitWindow f;
        MyMainWindow& w = *f.window;
        f.split(4);
        QVERIFY(QMetaObject::invokeMethod(&w, zoomSlot.toLatin1().constData()));
        for (int i = 0; i < std::abs(notches); ++i) QVERIFY(turnWheel(w, notches > 0 ? 120 : -120));
        QTRY_VERIFY(!w.displayScalePending());
        QTRY_VERIFY(!w.imageData()->renderPending());
        const QSize reduced((RealSplitWindow::kW + factor - 1) / factor, (RealSplitWindow::kH + factor - 1) / factor);
        for (int i = 0; i < w.viewCount(); ++i) {
            QCOMPARE(w.views()[i]->paintView->displayScale(), factor);
            QCOMPARE(w.viewImages()[i]->size(), reduced);
        }
        QCOMPARE(f.firstStaleView(), -1);
    }

    // A notch that takes the zoom past a whole reduction (in from 25 %, whose
    // display images hold a quarter of the picture's side, to 27.8 %, which
    // wants a third; or from 50 % to 55.6 %, which wants the whole picture)
    // renders nothing at once: the views show their old images scaled. Once
    // the zoom has rested, every view's image is made at the new reduction
    // and rendered whole, once.
    void wheelNotchPastAReductionRendersEveryViewOnceLater_data() {
        QTest::addColumn<int>("views");
        QTest::addColumn<QString>("zoomSlot");
        QTest::addColumn<int>("scaleBefore");
        QTest::addColumn<int>("scaleAfter");
        QTest::newRow("one view, from 50 %") << 1 << "zoom50" << 2 << 1;
        QTest::newRow("two views, Trimap and Mask, from 25 %") << 2 << "zoom25" << 4 << 3;
    }
    void wheelNotchPastAReductionRendersEveryViewOnceLater() {
        QFETCH(int, views);
        QFETCH(QString, zoomSlot);
        QFETCH(int, scaleBefore);
        QFETCH(int, scaleAfter);
        RealSplitWindow f;
        MyMainWindow& w = *f.window;
        if (views > 1) f.split(views);
        QVERIFY(QMetaObject::invokeMethod(&w, zoomSlot.toLatin1().constData()));
        QTRY_VERIFY(!w.displayScalePending());
        QTRY_VERIFY(!w.imageData()->renderPending());
        const auto reduced = [](int factor) {
            return QSize((RealSplitWindow::kW + factor - 1) / factor, (RealSplitWindow::kH + factor - 1) / factor);
        };
        for (int i = 0; i < views; ++i) QCOMPARE(w.viewImages()[i]->size(), reduced(scaleBefore));
        realRenderedPixels = 0;
        QVERIFY(turnWheel(w, 120));
        QCOMPARE(realRenderedPixels.load(), 0LL);
        QVERIFY(w.displayScalePending());
        for (int i = 0; i < views; ++i) QCOMPARE(w.views()[i]->paintView->displayScale(), scaleBefore);
        QTRY_VERIFY(!w.displayScalePending());
        QCOMPARE(realRenderedPixels.load(), (long long)views * RealSplitWindow::kW * RealSplitWindow::kH);
        for (int i = 0; i < views; ++i) {
            QCOMPARE(w.views()[i]->paintView->displayScale(), scaleAfter);
            QCOMPARE(w.viewImages()[i]->size(), reduced(scaleAfter));
        }
        QCOMPARE(f.firstStaleView(), -1);
    }

    // Split views follow a pan of one of them without a render: the split
    // rendered the whole picture in every view, so what comes into sight is
    // already there, and every view shows what a render of its mode gives.
    // Zoomed to 100 % first, the split's views show only part of the picture.
    void splitPanRendersNothingAndShowsWholeViews_data() {
        QTest::addColumn<int>("views");
        QTest::newRow("two views") << 2;
        QTest::newRow("four views") << 4;
    }
    void splitPanRendersNothingAndShowsWholeViews() {
        QFETCH(int, views);
        RealSplitWindow f;
        MyMainWindow& w = *f.window;
        QVERIFY(QMetaObject::invokeMethod(&w, "zoom100"));
        f.split(views);
        KvImage* first = w.views()[0]->paintView;
        QCOMPARE(first->zoom, 1.0);
        QVERIFY(first->visibleImageRect().width() < RealSplitWindow::kW);
        const int x0 = first->offsetX, y0 = first->offsetY;
        realRenderedPixels = 0;
        QVERIFY(w.handleSpaceKey(true));
        const QPoint from = first->rect().center();
        press(first, from);
        for (int step = 1; step <= 4; ++step) drag(first, from - step * QPoint(60, 40));
        release(first, from - QPoint(240, 160));
        QVERIFY(w.handleSpaceKey(false));
        QCOMPARE(realRenderedPixels.load(), 0LL);
        QVERIFY(first->offsetX < x0 && first->offsetY < y0);
        for (int i = 1; i < views; ++i) {
            QCOMPARE(w.views()[i]->paintView->offsetX, first->offsetX);
            QCOMPARE(w.views()[i]->paintView->offsetY, first->offsetY);
        }
        QCOMPARE(f.firstStaleView(), -1);
    }

    void splitIntoFourAndBack() {
        WindowFixture f;
        MyMainWindow& w = *f.window;
        w.viewBar()->splitButton(2)->click();
        QCOMPARE(w.viewCount(), 4);
        for (int i = 0; i < 4; ++i) QVERIFY(w.views()[i] != nullptr);
        QCOMPARE(w.viewModes()[1], KvDisplayMode::Mask);  // the second view shows the Mask
        QCOMPARE(w.renderedViews(), 0);                   // the render chain went round all four
        w.viewBar()->splitButton(0)->click();
        QCOMPARE(w.viewCount(), 1);
        for (int i = 1; i < 4; ++i) QVERIFY(w.views()[i] == nullptr);
        QCOMPARE(w.activeView(), 0);
    }

    // The Mask view shows the matte as grey: each pixel the mask byte in its
    // three colours, opaque. After the first compute the view shows the
    // computed mask so.
    void firstComputeShowsItsMatteInTheMaskView() {
        RealEngineWindow f;
        MyMainWindow& w = *f.window;
        f.markAcrossTheEdge();
        QVERIFY(f.computeOnce());
        QVERIFY(f.softInBand() > 0);
        QCOMPARE(w.viewBar()->checkedView(), int(ViewBar::kMaskButton));
        const QImage& shown = *w.imageData()->displayImage;
        for (int y = 0; y < RealEngineWindow::kH; ++y)
            for (int x = 0; x < RealEngineWindow::kW; ++x) {
                const int m = f.maskAt(x, y);
                QCOMPARE(shown.pixel(x, y), qRgba(m, m, m, 255));
            }
    }

    // While the engine computes, display images of the picture's whole size
    // (at 100 %) are let go of, and every view shows what it showed from a
    // copy; reduced ones (at the fit here) stay, and their views paint from
    // them. Afterwards every view shows its mode's render of the result.
    void computeLetsGoOfTheDisplayImagesMeanwhile_data() {
        QTest::addColumn<int>("views");
        QTest::addColumn<bool>("at100");
        QTest::newRow("one view at 100 %") << 1 << true;
        QTest::newRow("two views at 100 %") << 2 << true;
        QTest::newRow("four views at 100 %") << 4 << true;
        QTest::newRow("one view at the fit") << 1 << false;
        QTest::newRow("four views at the fit") << 4 << false;
    }
    void computeLetsGoOfTheDisplayImagesMeanwhile() {
        QFETCH(int, views);
        QFETCH(bool, at100);
        RealSplitWindow f;
        MyMainWindow& w = *f.window;
        f.showViews(views, at100);
        const QSize imageSize = w.viewImages()[0]->size();
        QCOMPARE(imageSize == QSize(RealSplitWindow::kW, RealSplitWindow::kH), at100);
        std::vector<QImage> shownBefore;
        for (int i = 0; i < views; ++i) shownBefore.push_back(w.views()[i]->paintView->grab().toImage());
        int reports = 0, heldImages = 0, sameShown = 0;
        const QMetaObject::Connection watch = QObject::connect(w.progressBar(), &QProgressBar::valueChanged, [&] {
            ++reports;
            for (int i = 0; i < views; ++i) {
                heldImages += !w.viewImages()[i]->isNull();
                sameShown += w.views()[i]->paintView->grab().toImage() == shownBefore[size_t(i)];
            }
        });
        QVERIFY(QMetaObject::invokeMethod(&w, "computeClicked"));
        QObject::disconnect(watch);
        QVERIFY(f.engine->computed);
        QVERIFY(reports > 0);
        QCOMPARE(heldImages, at100 ? 0 : reports * views);
        QCOMPARE(sameShown, reports * views);
        for (int i = 0; i < views; ++i) {
            QCOMPARE(w.viewImages()[i]->size(), imageSize);
            QVERIFY(!w.views()[i]->paintView->holdsShownPicture());
        }
        QCOMPARE(f.firstStaleView(), -1);
    }

    // A zoom that calls for another reduction while the engine computes
    // (between two progress reports, when pending events run) makes and
    // renders no image until the compute has ended: the engine may be
    // writing the mask, and the step's memory is held meanwhile.
    void zoomPastAReductionDuringAComputeWaitsForItsEnd() {
        RealSplitWindow f;
        MyMainWindow& w = *f.window;
        KvImage* view = w.views()[0]->paintView;
        const int before = view->displayScale();
        QVERIFY(before > 1);
        const QSize reducedSize = w.viewImages()[0]->size();
        int reports = 0;
        long long renderedMeanwhile = -1;
        QSize sizeMeanwhile;
        const QMetaObject::Connection watch = QObject::connect(w.progressBar(), &QProgressBar::valueChanged, [&] {
            if (reports++ > 0) return;
            realRenderedPixels = 0;
            view->setZoom(1.0);
            QTest::qWait(3 * BandedRefresh::kSettleMs);
            renderedMeanwhile = realRenderedPixels;
            sizeMeanwhile = w.viewImages()[0]->size();
        });
        QVERIFY(QMetaObject::invokeMethod(&w, "computeClicked"));
        QObject::disconnect(watch);
        QVERIFY(f.engine->computed);
        QCOMPARE(renderedMeanwhile, 0LL);
        QCOMPARE(sizeMeanwhile, reducedSize);
        QTRY_VERIFY(!w.displayScalePending());
        QCOMPARE(view->displayScale(), 1);
        QCOMPARE(w.viewImages()[0]->size(), QSize(RealSplitWindow::kW, RealSplitWindow::kH));
        QCOMPARE(f.firstStaleView(), -1);
    }

    // The marks backup holds the whole mask as it was while the engine
    // computes, and is given up afterwards: nothing reads it until the next
    // compute fills it again.
    void theMarksBackupLivesForTheComputeAlone() {
        RealEngineWindow f;
        MyMainWindow& w = *f.window;
        f.markAcrossTheEdge();
        const std::vector<uchar> marks = f.mask;
        int reports = 0, backupsAsMarked = 0;
        const QMetaObject::Connection watch = QObject::connect(w.progressBar(), &QProgressBar::valueChanged, [&] {
            ++reports;
            const QImage* backup = w.imageData()->marksImage;
            bool same = backup != nullptr;
            for (int y = 0; same && y < RealEngineWindow::kH; ++y)
                same = std::memcmp(backup->constScanLine(y), &marks[size_t(y) * RealEngineWindow::kW],
                                   RealEngineWindow::kW) == 0;
            backupsAsMarked += same;
        });
        QVERIFY(f.computeOnce());
        QObject::disconnect(watch);
        QVERIFY(reports > 0);
        QCOMPARE(backupsAsMarked, reports);
        QVERIFY(w.imageData()->marksImage == nullptr);
        f.markAcrossTheEdge();
        QVERIFY(f.computeOnce());
        QVERIFY(w.imageData()->marksImage == nullptr);
    }

    // A compute the engine refuses (all KEEP) shows the marks again, before
    // its message: the display image let go of is made and rendered anew.
    void refusedComputeShowsTheMarksAgainBeforeItsMessage() {
        RealEngineWindow f;
        MyMainWindow& w = *f.window;
        const QImage before = w.imageData()->displayImage->copy();
        QImage behindTheBox;
        answerNextModal([&](QWidget* box) {
            behindTheBox = w.imageData()->displayImage->copy();
            box->close();
        });
        QVERIFY(!f.computeOnce());
        disarmModalAnswer();
        QCOMPARE(behindTheBox, before);
        QCOMPARE(*w.imageData()->displayImage, before);
        QVERIFY(!w.views()[0]->paintView->holdsShownPicture());
    }

    void okBeforeComputeOnlyReminds() {
        WindowFixture f;
        MyMainWindow& w = *f.window;
        QVERIFY(pressOkAndReadTheMessage(w).startsWith("<h3>Reminder</h3>"));
        QVERIFY(w.isVisible());
        QCOMPARE(w.result(), int(KV_WINDOW_FAILED));
    }

    void okAfterARealComputeHandsBackMaskAndColours() {
        RealEngineWindow f;
        MyMainWindow& w = *f.window;
        f.markAcrossTheEdge();
        QVERIFY(f.computeOnce());
        QVERIFY2(f.softInBand() > 0, "the compute left no soft edge");
        const std::vector<uchar> computed = f.mask;
        uchar* colour = w.imageData()->colourImage->bits();
        colour[0] = 9;  // a colour the recovery could have changed
        w.okButton()->click();
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(KV_WINDOW_OK));
        // Levels 255/0, no feather, no shift: the computed values pass
        // unchanged; only CUT takes the host's value.
        for (size_t i = 0; i < f.mask.size(); ++i) QCOMPARE(f.mask[i], hostValue(computed[i]));
        QCOMPARE(int(f.maskAt(5, 5)), 255);
        QCOMPARE(int(f.maskAt(RealEngineWindow::kW - 5, 5)), 0);
        QCOMPARE(f.picture[0], uchar(9));
        QVERIFY(pictureEqualsColourBuffer(f));
    }

    // Only a compute that writes colours (lower quality, or colour recovery
    // on) gives the colour plane bytes of its own; the high-quality compute
    // without recovery leaves it a view of the picture.
    void aComputeCopiesThePictureOnlyWhenItWritesColours() {
        struct Case {
            unsigned char highQuality;
            int recovery;
            bool copied;
        };
        for (const Case c : {Case{1, 0, false}, Case{1, 40, true}, Case{0, 0, true}}) {
            RealEngineWindow f;
            MyMainWindow& w = *f.window;
            f.markAcrossTheEdge();
            f.engine->highQuality = c.highQuality;
            w.imageData()->recovery = c.recovery;
            QVERIFY(f.computeOnce());
            const bool copied = w.imageData()->colourImage->constBits() != w.imageData()->sourceImage->constBits();
            QCOMPARE(copied, c.copied);
            QVERIFY(f.softInBand() > 0);
        }
    }

    // Recovery back at 0 leaves no colour copy of the picture's size: a
    // desaturation at OK then writes into the picture itself, with no full
    // copy made at the last moment.
    void okDesaturatesThePictureWhenTheColoursNeverChanged() {
        RealEngineWindow f;
        MyMainWindow& w = *f.window;
        f.markAcrossTheEdge();
        QVERIFY(f.computeOnce());
        w.imageData()->setFgBlend(30);
        w.imageData()->setFgBlend(0);
        const uchar* picture = w.imageData()->sourceImage->constBits();
        QCOMPARE(w.imageData()->colourImage->constBits(), picture);
        const std::vector<uchar> before = f.picture;
        KvSlider* desaturation = nullptr;
        for (KvSlider* s : w.adjustPanel()->findChildren<KvSlider*>())
            if (s->code == "DST") desaturation = s;
        QVERIFY(desaturation);
        desaturation->slider->setValue(100);
        w.okButton()->click();
        QCOMPARE(w.result(), int(KV_WINDOW_OK));
        QVERIFY2(f.picture != before, "the desaturation reached no pixel of the picture");
        QCOMPARE(w.imageData()->colourImage->constBits(), picture);
    }

    void okWhenScalingFailsClosesWithAFailure() {
        RealEngineWindow f;
        MyMainWindow& w = *f.window;
        f.markAcrossTheEdge();
        QVERIFY(f.computeOnce());
        f.engine->kvScaleAlpha = [](unsigned char*, int, int, int, unsigned char, unsigned char, float, int, int) {
            return 0;
        };
        w.imageData()->colourImage->bits()[4] = 7;
        w.okButton()->click();
        // Closed all the same, with the mask and colours handed back.
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(KV_WINDOW_FAILED));
        QCOMPARE(int(f.maskAt(RealEngineWindow::kW - 5, 5)), 0);
        QCOMPARE(f.picture[4], uchar(7));
    }

    void cancelAfterARealComputeLeavesTheBuffers() {
        RealEngineWindow f;
        MyMainWindow& w = *f.window;
        const std::vector<uchar> picture = f.picture;
        f.markAcrossTheEdge();
        QVERIFY(f.computeOnce());
        const std::vector<uchar> edited = f.mask;
        w.cancelButton()->click();
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(KV_WINDOW_CANCELLED));
        QVERIFY(f.mask == edited);  // still the editor's values: CUT is 1
        QCOMPARE(int(f.maskAt(RealEngineWindow::kW - 5, 5)), 1);
        QVERIFY(f.picture == picture);
    }

    void okWithoutAComputeOnlyRemindsOnTheRealEngine() {
        RealEngineWindow f;
        MyMainWindow& w = *f.window;
        f.markAcrossTheEdge();
        const std::vector<uchar> marks = f.mask;
        QVERIFY(pressOkAndReadTheMessage(w).startsWith("<h3>Reminder</h3>"));
        QVERIFY(w.isVisible());
        QCOMPARE(w.result(), int(KV_WINDOW_FAILED));
        QVERIFY(f.mask == marks);
    }

    // A compute the engine refuses (all KEEP: no CUT marks): while its message
    // box is up, the hint line no longer says "Computing ..." and the cursor
    // is not busy.
    void failedComputeClearsTheHintBeforeItsMessage() {
        RealEngineWindow f;
        MyMainWindow& w = *f.window;
        QString boxText, hintBehind = "unseen";
        bool busyBehind = true;
        answerNextModal([&](QWidget* box) {
            boxText = static_cast<QMessageBox*>(box)->text();
            hintBehind = w.messageLabel()->text();
            busyBehind = w.testAttribute(Qt::WA_SetCursor) && w.cursor().shape() == Qt::BusyCursor;
            box->close();
        });
        QVERIFY(!f.computeOnce());
        disarmModalAnswer();
        QVERIFY2(boxText.startsWith("<h3>Cannot Compute</h3>"), qPrintable(boxText));
        QCOMPARE(hintBehind, QString());
        QVERIFY(!busyBehind);
        QCOMPARE(w.messageLabel()->text(), QString());
    }

    // A trimap file of another size: the message names the file and why.
    void refusedTrimapFileSaysWhy() {
        WindowFixture f;
        MyMainWindow& w = *f.window;
        QTemporaryDir dir;
        const QString path = dir.filePath("small.tiff");
        QImage small(30, 40, QImage::Format_Grayscale8);
        small.fill(126);
        QVERIFY(small.save(path, "TIFF"));
        // The file as the load entry's file question would hand it on; only
        // the message box is answered.
        QString boxText;
        answerNextModal([&boxText](QWidget* box) {
            if (auto* message = qobject_cast<QMessageBox*>(box)) boxText = message->text();
            box->close();
        });
        w.loadAlphaFrom(path);
        disarmModalAnswer();
        QCOMPARE(boxText,
                 QString("<h3>TriMap/Mask Failed To Load</h3><p>Please make sure that the trimap or mask is for "
                         "this image.<p>small.tiff: is 30 x 40 pixels, the picture is %1 x %2")
                     .arg(kWidth)
                     .arg(kHeight));
    }

    // Reading a trimap file lets go of the display images too (the file is a
    // plane of the picture's size); afterwards every view shows its mode's
    // whole render of the marks loaded, or of the marks kept when the file
    // is refused.
    void trimapFileLetsGoOfTheDisplayImagesMeanwhile_data() {
        QTest::addColumn<int>("views");
        QTest::addColumn<bool>("rightSize");
        QTest::addColumn<bool>("at100");
        QTest::newRow("one view, loaded") << 1 << true << true;
        QTest::newRow("two views, loaded") << 2 << true << true;
        QTest::newRow("one view, refused") << 1 << false << true;
        QTest::newRow("four views, refused") << 4 << false << true;
        QTest::newRow("two views at the fit, loaded") << 2 << true << false;
    }
    void trimapFileLetsGoOfTheDisplayImagesMeanwhile() {
        QFETCH(int, views);
        QFETCH(bool, rightSize);
        QFETCH(bool, at100);
        RealSplitWindow f;
        MyMainWindow& w = *f.window;
        f.showViews(views, at100);
        const QSize imageSize = w.viewImages()[0]->size();
        QTemporaryDir dir;
        const QString path = dir.filePath("marks.tiff");
        QImage marks(rightSize ? RealSplitWindow::kW : 30, rightSize ? RealSplitWindow::kH : 40,
                     QImage::Format_Grayscale8);
        for (int y = 0; y < marks.height(); ++y)
            for (int x = 0; x < marks.width(); ++x) marks.scanLine(y)[x] = y < marks.height() / 2 ? 255 : 126;
        QVERIFY(marks.save(path, "TIFF"));
        KvImageData& model = *w.imageData();
        int letGo = 0;
        const std::function<void()> windowLetsGo = model.letGoOfDisplays;
        model.letGoOfDisplays = [&] {
            ++letGo;
            windowLetsGo();
        };
        answerNextModal([](QWidget* box) { box->close(); });
        w.loadAlphaFrom(path);
        disarmModalAnswer();
        QCOMPARE(letGo, 1);
        // The fixture's last column is CUT, which the editor holds as 1.
        QCOMPARE(f.mask[0], uchar(255));
        QCOMPARE(f.mask[size_t(RealSplitWindow::kH - 1) * RealSplitWindow::kW + RealSplitWindow::kW - 1],
                 uchar(rightSize ? 126 : 1));
        for (int i = 0; i < views; ++i) {
            QVERIFY(!w.views()[i]->paintView->holdsShownPicture());
            QCOMPARE(w.viewImages()[i]->size(), imageSize);
        }
        QCOMPARE(f.firstStaleView(), -1);
    }

    // The fill tools chosen with their keys, then a click on the picture in
    // the view: the fill reaches the real engine and the shared mask.
    void fillKeyAndClickChangeTheMask_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("fenced");  // a COMPUTE band splits the picture
        QTest::addColumn<int>("filled");  // the mask value the clicked side gets
        QTest::newRow("CUT fill on all KEEP") << int(Qt::Key_T) << 4 << 0 << 1;
        QTest::newRow("CUT fill right of a band") << int(Qt::Key_T) << 4 << 1 << 1;
        QTest::newRow("COMPUTE fill right of a band") << int(Qt::Key_Y) << 5 << 1 << 126;
    }

    void fillKeyAndClickChangeTheMask() {
        QFETCH(int, key);
        QFETCH(int, tool);
        QFETCH(int, fenced);
        QFETCH(int, filled);
        RealEngineWindow f;
        MyMainWindow& w = *f.window;
        if (fenced) f.fillColumns(RealEngineWindow::kBandFrom, RealEngineWindow::kBandTo, 126);
        QTest::keyClick(&w, Qt::Key(key));
        QTRY_COMPARE(int(w.currentTool()), tool);
        QCOMPARE(w.views()[0]->paintView->tool, KvTool::Fill);
        f.clickPicture(QPoint(RealEngineWindow::kW - 10, RealEngineWindow::kH / 2));
        for (int y = 0; y < RealEngineWindow::kH; ++y) {
            QCOMPARE(int(f.maskAt(RealEngineWindow::kW - 1, y)), filled);
            QCOMPARE(int(f.maskAt(RealEngineWindow::kBandTo, y)), filled);
            QCOMPARE(int(f.maskAt(0, y)), fenced ? 255 : filled);
            if (fenced) QCOMPARE(int(f.maskAt(RealEngineWindow::kBandFrom, y)), 126);
        }
        QCOMPARE(w.undoButton()->isEnabled(), true);
    }

    // One change renders every view once, each in its own mode, starting
    // from the active view and leaving the last one rendered active; the
    // next change starts from there.
    void renderChainVisitsEveryViewInItsMode_data() {
        QTest::addColumn<int>("views");
        QTest::addColumn<QStringList>("afterSplit");
        QTest::addColumn<QStringList>("firstChange");
        QTest::addColumn<QStringList>("secondChange");
        // Four views: view 2 shows the Original, drawn without the engine.
        QTest::newRow("two views") << 2 << QStringList{"0:1", "1:5"} << QStringList{"0:1", "1:5"}
                                   << QStringList{"1:5", "0:1"};
        QTest::newRow("four views") << 4 << QStringList{"0:1", "1:5", "3:3"} << QStringList{"0:1", "1:5", "3:3"}
                                    << QStringList{"3:3", "0:1", "1:5"};
    }

    void renderChainVisitsEveryViewInItsMode() {
        QFETCH(int, views);
        QFETCH(QStringList, afterSplit);
        QFETCH(QStringList, firstChange);
        QFETCH(QStringList, secondChange);
        WindowFixture f;
        MyMainWindow& w = *f.window;
        f.engine->kvShowImageAlpha = recordRender;
        f.engine->kvShowImageAlphaReduced = recordReducedRender;
        recordingWindow = &w;
        const auto stopRecording = qScopeGuard([] { recordingWindow = nullptr; });
        renders.clear();
        (views == 2 ? w.viewBar()->splitButton(1) : w.viewBar()->splitButton(2))->click();
        // The split's own chain; the new views' first resize may start more.
        QCOMPARE(renderOrder(w).mid(0, afterSplit.size()), afterSplit);
        QCOMPARE(w.renderedViews(), 0);

        QVERIFY(QMetaObject::invokeMethod(&w, "setActiveView", Q_ARG(int, 0)));
        renders.clear();
        QVERIFY(QMetaObject::invokeMethod(&w, "setCompShift", Q_ARG(int, 10)));
        QCOMPARE(renderOrder(w), firstChange);
        QCOMPARE(w.activeView(), views - 1);
        QCOMPARE(w.renderedViews(), 0);

        renders.clear();
        QVERIFY(QMetaObject::invokeMethod(&w, "setCompShift", Q_ARG(int, 20)));
        QCOMPARE(renderOrder(w), secondChange);
        QCOMPARE(w.activeView(), views - 2);
        QCOMPARE(w.renderedViews(), 0);
    }
};

KV_QT_TEST(MainWindowTest);
#include "main_window_test.moc"
