// Construction and tear-down of the main window, and the operations the
// start-up calls.
#include "ui/my_main_window.h"

#include <QCloseEvent>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include "app/kv_im_proc.h"
#include "app/kv_trace_log.h"
#include "model/kv_image_data.h"
#include "views/image_view.h"
#include "views/kv_image.h"
#include "views/kv_slider.h"
#include "ui/first_window_size.h"
#include "ui/window_hooks.h"

namespace {
const char* const kWindowTitle = "MorvaneVarnel";
const char* const kVersion = "4.0.0";
const int kFirstTimeGuideDelayMs = 1000;
const int kStartColourRange = 10;
const char* const kToolTipSheet = "QToolTip{ background-color: rgb(68,73,77);color: rgb(221,221,221);}";
}  // namespace

MyMainWindow::MyMainWindow(int width, int height, uchar* argb, int argbBytesPerLine, uchar* mask,
                           int maskBytesPerLine, QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags), pictureWidth(width), pictureHeight(height) {
    kvTrace("KQ-MainWindow::MainWindow()", "begin");
    imageData = new KvImageData(this);
    viewImages[0] = new QImage(width, height, QImage::Format_ARGB32);
    imageData->setupImages(width, height, argb, argbBytesPerLine, mask, maskBytesPerLine, viewImages[0]);
    zoomText = "Fit";
    setupUI(viewImages[0], imageData->sourceImage);
    setCentralWidget(mainWidget);
    setupActions();
    setupMainMenu();
    setupConnections();
    kvTrace("KQ-MainWindow::MainWindow()", "Setup Connections end");

    // No close button and no system menu: only OK and Cancel end the window.
    setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint);
    setWindowTitle(QString("%1 (%2)").arg(kWindowTitle, kVersion));
    // A stored geometry, read next, replaces this first size.
    setGeometry(firstWindowGeometry(screen()->availableGeometry(), minimumSizeHint()));
    readSettings();
    undoButton->setEnabled(false);
    redoButton->setEnabled(false);
    setQuickMode(false);
    viewModes[0] = 1;
    viewModes[1] = 5;
    viewModes[2] = 0;
    viewModes[3] = 3;
    currentTool = 2;
    computeBrushButton->setChecked(true);
    showHint(tr("Brush over the area that you want to Compute. "));
    colorRangeSlider->setSliderValue(kStartColourRange);
    undoRedoStatus = 0;
    views[0]->paintView->setZoom(0);
    views[1] = views[2] = views[3] = nullptr;
    if (kvUpdateCheckOffered()) updateManager = createUpdateManager(this);
    setStyleSheet(kToolTipSheet);
    toolKind = 1;
    for (int i = 0; i < viewCount; ++i) views[i]->paintView->tool = toolKind;
    views[0]->paintView->brushValue = 2;
    views[0]->paintView->updateCursor(toolKind);
    QTimer::singleShot(kFirstTimeGuideDelayMs, this, SLOT(showFirstTimeUI()));
    kvTracePointer("KQ-MainWindow::mainWindow()  - end", this);
}

MyMainWindow::~MyMainWindow() {
    delete imageData;
    // The update manager is a child of the window and goes with it. Each
    // view goes before its display buffer, which it paints from.
    for (int i = 0; i < viewCount; ++i) {
        delete views[i];
        views[i] = nullptr;
        delete viewImages[i];
        viewImages[i] = nullptr;
    }
}

QRect MyMainWindow::pictureRect() const { return QRect(0, 0, pictureWidth, pictureHeight); }

bool MyMainWindow::doPreProcessing(bool startup) {
    kvTrace("KQ-MainWindow::doPreProcessing()", "begin");
    if (startup && kvUpdateCheckOffered()) startAutomaticUpdateCheck(updateManager);
    updateZoomControls();
    kvTrace("KQ-MainWindow::doPreProcessing()", "end");
    return true;
}

bool MyMainWindow::colorsAdjusted() const {
    return recoverySlider->value > 0 || desaturationSlider->value > 0;
}

bool MyMainWindow::event(QEvent* e) {
    // The window has no tool bars, docks or status bar: the main-window
    // step of the base class is not needed.
    return QWidget::event(e);
}

void MyMainWindow::closeEvent(QCloseEvent* e) {
    // Only OK and Cancel allow the close. A stray close (a window manager
    // that still draws a close button, Alt+F4, the task bar) keeps the
    // window and every mark in it.
    if (closeAllowed) e->accept();
    else e->ignore();
}
