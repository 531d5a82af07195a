// Construction and tear-down of the main window, and the operations the
// start-up calls.
#include "ui/my_main_window.h"
#include "ui/adjust_panel.h"
#include "ui/brush_panel.h"

#include <QCloseEvent>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include "binding/kv_im_proc.h"
#include "model/kv_image_data.h"
#include "support/kv_trace_log.h"
#include "ui/first_window_size.h"
#include "ui/window_hooks.h"
#include "views/image_view.h"
#include "views/kv_image.h"
#include "views/kv_slider.h"

namespace {
const char* const kWindowTitle = "MorvaneVarnel";
const char* const kVersion = "4.0.0";
const int kFirstTimeGuideDelayMs = 1000;
const int kStartColourRange = 10;
const char* const kToolTipSheet = "QToolTip{ background-color: rgb(68,73,77);color: rgb(221,221,221);}";
}  // namespace

MyMainWindow::MyMainWindow(int width, int height, uchar* argb, int argbBytesPerLine, uchar* mask, int maskBytesPerLine,
                           QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags), pictureWidth(width), pictureHeight(height) {
    kvTrace("KQ-MainWindow::MainWindow()", "begin");
    imageData_ = new KvImageData(this);
    // The display image is made, at the size the view's zoom calls for, and
    // rendered once the view has its zoom (matchDisplayScale).
    viewImages_[0] = new QImage();
    imageData_->setupImages(width, height, argb, argbBytesPerLine, mask, maskBytesPerLine, viewImages_[0]);
    zoomText_ = "Fit";
    setupUI(viewImages_[0], imageData_->sourceImage);
    views_[0]->paintView->setDisplayScale(1, QSize(width, height));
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
    undoButton_->setEnabled(false);
    redoButton_->setEnabled(false);
    setQuickMode(false);
    viewModes_[0] = KvDisplayMode::Trimap;
    viewModes_[1] = KvDisplayMode::Mask;
    viewModes_[2] = KvDisplayMode::Original;
    viewModes_[3] = KvDisplayMode::Keep;
    currentTool_ = KvToolButton::ComputeBrush;
    brushGroupBox->checkComputeBrush();
    showHint(tr("Brush over the area that you want to Compute. "));
    brushGroupBox->setColourRange(kStartColourRange);
    undoRedoStatus_ = 0;
    views_[0]->paintView->setZoom(0);
    views_[1] = views_[2] = views_[3] = nullptr;
    if (kvUpdateCheckOffered()) updateManager_ = createUpdateManager(this);
    setStyleSheet(kToolTipSheet);
    toolKind_ = KvTool::Brush;
    for (int i = 0; i < viewCount_; ++i) views_[i]->paintView->tool = toolKind_;
    views_[0]->paintView->brushValue = 2;
    views_[0]->paintView->updateCursor(toolKind_);
    QTimer::singleShot(kFirstTimeGuideDelayMs, this, SLOT(showFirstTimeUI()));
    QTimer::singleShot(0, this, &MyMainWindow::prepareFirstCompute);
    kvTracePointer("KQ-MainWindow::mainWindow()  - end", this);
}

MyMainWindow::~MyMainWindow() {
    delete imageData_;
    // The update manager is a child of the window and goes with it. Each
    // view goes before its display buffer, which it paints from.
    for (int i = 0; i < viewCount_; ++i) {
        delete views_[i];
        views_[i] = nullptr;
        delete viewImages_[i];
        viewImages_[i] = nullptr;
    }
}

QRect MyMainWindow::pictureRect() const { return QRect(0, 0, pictureWidth, pictureHeight); }

bool MyMainWindow::doPreProcessing(bool startup) {
    kvTrace("KQ-MainWindow::doPreProcessing()", "begin");
    if (startup && kvUpdateCheckOffered()) startAutomaticUpdateCheck(updateManager_);
    updateZoomControls();
    kvTrace("KQ-MainWindow::doPreProcessing()", "end");
    return true;
}

bool MyMainWindow::colorsAdjusted() const {
    return adjustGroupBox->recovery() > 0 || adjustGroupBox->desaturation() > 0;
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
    if (closeAllowed_) e->accept();
    else e->ignore();
}
