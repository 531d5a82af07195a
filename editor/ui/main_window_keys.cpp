// The window's own keys, the Space-key pan, tooltips on request, and the
// MENU commands that open pages, the About box and the startup guide.
#include <QButtonGroup>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMessageBox>
#include <QStackedWidget>
#include <QToolButton>

#include "app/kv_settings.h"
#include "app/web_host.h"
#include "ui/my_main_window.h"
#include "ui/window_hooks.h"
#include "views/image_view.h"
#include "views/kv_image.h"
#include "views/kv_slider.h"

namespace {
const int kMaxBrushSize = 255;

int smallerBrushStep(int v) { return v <= 10 ? 1 : v <= 50 ? 5 : v <= 100 ? 10 : 25; }
int largerBrushStep(int v) { return v < 10 ? 1 : v < 50 ? 5 : v < 100 ? 10 : 25; }
}  // namespace

void MyMainWindow::keyPressEvent(QKeyEvent* e) {
    // A brush key first shows the page its brush lives on.
    auto onPage = [this](int page, QToolButton* tab, QToolButton* tool) {
        if (brushStack->currentIndex() != page) tab->click();
        tool->click();
    };
    QToolButton* const viewButtons[] = {originalViewButton, trimapViewButton, maskViewButton, keepViewButton,
                                        cutViewButton};
    const int v = static_cast<int>(brushSizeSlider->value);
    switch (e->key()) {
    case Qt::Key_Q: onPage(0, primaryTabButton, keepBrushButton); break;
    case Qt::Key_W: onPage(0, primaryTabButton, cutBrushButton); break;
    case Qt::Key_E: onPage(0, primaryTabButton, computeBrushButton); break;
    case Qt::Key_A: onPage(1, colorRangeTabButton, fgColorBrushButton); break;
    case Qt::Key_S: onPage(1, colorRangeTabButton, bgColorBrushButton); break;
    case Qt::Key_Z: onPage(2, transparencyTabButton, dualColorBrushButton); break;
    case Qt::Key_D:
        // Ctrl+D clears the selection; D alone does nothing and goes no further.
        if (e->modifiers() & Qt::ControlModifier) {
            for (int i = 0; i < viewCount; ++i) {
                KvImage* view = views[i]->paintView;
                QRect none(0, 0, -1, -1);
                view->selection = none;
                view->update();
                emit view->setRoi(none);
            }
        }
        break;
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
    case Qt::Key_4:
    case Qt::Key_5: viewButtons[e->key() - Qt::Key_1]->click(); break;
    case Qt::Key_Equal: zoomIn(); break;
    case Qt::Key_Minus: zoomOut(); break;
    case Qt::Key_BracketLeft: brushSizeSlider->setSliderValue(qMax(1, v - smallerBrushStep(v))); break;
    case Qt::Key_BracketRight:
        brushSizeSlider->setSliderValue(qMin(kMaxBrushSize, static_cast<int>(brushSizeSlider->value + largerBrushStep(v))));
        break;
    default: QMainWindow::keyPressEvent(e); return;
    }
}

void MyMainWindow::keyReleaseEvent(QKeyEvent* e) { QMainWindow::keyReleaseEvent(e); }

bool MyMainWindow::handleSpaceKey(bool pressed) {
    if (spacePanEnabled && !panning) {
        if (pressed) {
            currentTool = toolButtonGroup->checkedId();
            setToolKind(KvImage::kToolHand);
            showHint(tr("Pan image by moving the mouse while hold down the space key. "));
            updateViewCursors();
        } else {
            restoreTool();
        }
    }
    return spacePanEnabled;
}

bool MyMainWindow::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::ToolTip && !KvSettings::tooltipsEnabled()) return true;
    return QMainWindow::eventFilter(watched, e);
}

void MyMainWindow::getUserGuide() { QDesktopServices::openUrl(kvWebPage("/varnel/usersguide")); }
void MyMainWindow::goToSupportUrl() { QDesktopServices::openUrl(kvWebPage("/support")); }
void MyMainWindow::goToProductUrl() { QDesktopServices::openUrl(kvWebPage("/varnel")); }
void MyMainWindow::goToTutorialUrl() { QDesktopServices::openUrl(kvWebPage("/tutorials/varnel.html")); }

void MyMainWindow::doAbout() {
    QMessageBox::about(this, tr("About Morvane Varnel"),
                       tr("<h3>Morvane Varnel V4.0.0</h3><p>Copyright (c) Morvane Labs. All rights reserved. "
                          "Morvane Varnel is a trademark of Morvane Labs.</p>"));
}

void MyMainWindow::forcedShowFirstTimeUI() { openStartupGuide(); }

void MyMainWindow::showFirstTimeUI() {
    if (!KvSettings::firstTimeUiSuppressed()) openStartupGuide();
}

void MyMainWindow::checkForUpdate() { startManualUpdateCheck(updateManager); }
