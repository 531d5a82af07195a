// The window's own keys, the Space-key pan, tooltips on request, and the
// MENU commands that open pages, the About box and the startup guide.
#include <QButtonGroup>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMessageBox>
#include <QToolButton>

#include "support/kv_settings.h"
#include "support/web_host.h"
#include "ui/brush_panel.h"
#include "ui/my_main_window.h"
#include "ui/view_bar.h"
#include "ui/window_hooks.h"
#include "views/image_view.h"
#include "views/kv_image.h"
#include "views/kv_slider.h"

// A key handled here ends with the event still accepted, so it does not travel on to a parent.
// Only D looks at the modifiers.
void MyMainWindow::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    // A brush key first shows the page its brush lives on.
    case Qt::Key_Q: brushGroupBox->chooseBrush(KvToolButton::KeepBrush); break;
    case Qt::Key_W: brushGroupBox->chooseBrush(KvToolButton::CutBrush); break;
    case Qt::Key_E: brushGroupBox->chooseBrush(KvToolButton::ComputeBrush); break;
    case Qt::Key_A: brushGroupBox->chooseBrush(KvToolButton::ForegroundRangeBrush); break;
    case Qt::Key_S: brushGroupBox->chooseBrush(KvToolButton::BackgroundRangeBrush); break;
    case Qt::Key_Z: brushGroupBox->chooseBrush(KvToolButton::DualColourBrush); break;
    case Qt::Key_D:
        // Ctrl+D clears the selection; D alone does nothing and goes no further.
        if (e->modifiers() & Qt::ControlModifier) {
            for (int i = 0; i < viewCount_; ++i) {
                KvImage* view = views_[i]->paintView;
                // A width and height of -1 make the rectangle empty and invalid, though isNull()
                // is false for it. The view's own copy is set directly, and setRoi then tells the
                // window through doSelection.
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
    // The digit key codes are consecutive, so the difference is an index from 0 to 4: Key_3 gives
    // 2.
    case Qt::Key_5: viewBarFrame->chooseView(e->key() - Qt::Key_1); break;
    case Qt::Key_Equal: zoomIn(); break;
    case Qt::Key_Minus: zoomOut(); break;
    case Qt::Key_BracketLeft: brushGroupBox->stepBrushSize(false); break;
    case Qt::Key_BracketRight: brushGroupBox->stepBrushSize(true); break;
    // The return is separate because these keys get the base class's handling, which can leave the
    // event ignored for others.
    default: QMainWindow::keyPressEvent(e); return;
    }
}

void MyMainWindow::keyReleaseEvent(QKeyEvent* e) { QMainWindow::keyReleaseEvent(e); }

// The result says whether Space belongs to panning, not whether the tool changed: while panning_
// is set, the tool is left alone but the answer can still be true.
bool MyMainWindow::handleSpaceKey(bool pressed) {
    if (spacePanEnabled_ && !panning_) {
        if (pressed) {
            // Read before the switch to Hand. checkedId() is -1 when no button is checked, and the
            // cast keeps that value.
            currentTool_ = static_cast<KvToolButton>(toolButtonGroup_->checkedId());
            setToolKind(KvTool::Hand);
            showHint(tr("Pan image by moving the mouse while hold down the space key. "));
            updateViewCursors();
        } else {
            restoreTool();
        }
    }
    return spacePanEnabled_;
}

bool MyMainWindow::eventFilter(QObject* watched, QEvent* e) {
    // Returning true stops the event before the watched control can open its tooltip. The setting
    // is read for each event, so a change applies from the next one.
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

// Opens the guide even when the stored setting keeps showFirstTimeUI from doing so.
void MyMainWindow::forcedShowFirstTimeUI() { openStartupGuide(); }

void MyMainWindow::showFirstTimeUI() {
    if (!KvSettings::firstTimeUiSuppressed()) openStartupGuide();
}

void MyMainWindow::checkForUpdate() { startManualUpdateCheck(updateManager_); }
