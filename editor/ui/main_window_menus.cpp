// The window's actions and the MENU and RESET pop-up menus. The window has
// no menu bar: the menus hang on the bottom bar's buttons.
#include <QMenu>
#include <QToolButton>
#include <QWhatsThis>

#include "ui/my_main_window.h"
#include "ui/window_hooks.h"

namespace {
// Builds the window's actions and gathers them into two pop-up menus. setupActions has to run
// before setupMainMenu, which adds the ready actions by pointer and hangs its menu on an existing
// button. setupResetMenu makes its own actions, so it does not depend on that order. The window is
// the parent of the actions and of both menus: a menu only refers to its actions, and Qt deletes
// them with the window.
QAction* makeAction(MyMainWindow* window, const QString& text, void (MyMainWindow::*slot)(),
                    const char* key = nullptr) {
    auto* action = new QAction(text, window);
    if (key) action->setShortcut(QKeySequence(key));  // fixed strings, not translated
    QObject::connect(action, &QAction::triggered, window, slot);
    return action;
}
}  // namespace

// checkUpdateAct_ is assigned only where the update check is offered, so its users have to test
// the pointer first, as setupMainMenu does.
void MyMainWindow::setupActions() {
    preferencesAct_ = makeAction(this, tr("Preferences..."), &MyMainWindow::doPreferences);
    if (kvUpdateCheckOffered())
        checkUpdateAct_ = makeAction(this, tr("Check for Updates..."), &MyMainWindow::checkForUpdate);
    userGuideAct = makeAction(this, tr("Users Guide..."), &MyMainWindow::getUserGuide);
    tutorialAct = makeAction(this, tr("Tutorials..."), &MyMainWindow::goToTutorialUrl);
    supportAct = makeAction(this, tr("Tech Support..."), &MyMainWindow::goToSupportUrl);
    productInfoAct = makeAction(this, tr("Product Info..."), &MyMainWindow::goToProductUrl);
    aboutAct = makeAction(this, tr("About..."), &MyMainWindow::doAbout);
    startupGuideAct = makeAction(this, tr("Startup Guide..."), &MyMainWindow::forcedShowFirstTimeUI);
    bgColorAct = makeAction(this, tr("Set Background Color ..."), &MyMainWindow::doChangeBGColor, "Ctrl+B");
    saveAlphaAct = makeAction(this, tr("Save Trimap/Mask ..."), &MyMainWindow::doSaveAlpha, "Ctrl+S");
    loadAlphaAct = makeAction(this, tr("Load Trimap/Mask ..."), &MyMainWindow::doLoadAlpha, "Ctrl+L");

    // The standard zoom keys work anywhere in the window; no menu lists them.
    zoomInAct = new QAction(this);
    zoomInAct->setShortcut(QKeySequence::ZoomIn);
    connect(zoomInAct, &QAction::triggered, this, &MyMainWindow::zoomIn);
    // A shortcut fires only for an action that has been added to some widget. The zoom actions are
    // in no menu, so without this call the keys would do nothing.
    addAction(zoomInAct);
    zoomOutAct = new QAction(this);
    zoomOutAct->setShortcut(QKeySequence::ZoomOut);
    connect(zoomOutAct, &QAction::triggered, this, &MyMainWindow::zoomOut);
    addAction(zoomOutAct);
}

void MyMainWindow::setupMainMenu() {
    mainMenu_ = new QMenu(this);
    mainMenu_->addAction(preferencesAct_);
    if (checkUpdateAct_) mainMenu_->addAction(checkUpdateAct_);
    mainMenu_->addSeparator();
    mainMenu_->addAction(bgColorAct);
    mainMenu_->addAction(saveAlphaAct);
    mainMenu_->addAction(loadAlphaAct);
    mainMenu_->addSeparator();
    // Qt supplies this action complete with its behaviour: it switches the window into What's This
    // mode, so it needs no slot here.
    mainMenu_->addAction(QWhatsThis::createAction(this));
    mainMenu_->addAction(userGuideAct);
    mainMenu_->addAction(tutorialAct);
    mainMenu_->addAction(supportAct);
    mainMenu_->addAction(productInfoAct);
    mainMenu_->addAction(aboutAct);
    mainMenu_->addAction(startupGuideAct);
    // The button does not take ownership of the menu; the window, as its parent, deletes it.
    menuButton_->setMenu(mainMenu_);
}

// The three slots end in fillAllButtonClicked with 0, 1 and 2. Those are places in its table, not
// mask values: KEEP is place 0 but writes 1, CUT is place 1 but writes 0.
void MyMainWindow::setupResetMenu() {
    resetMenu_ = new QMenu(this);
    resetToKeepAct = new QAction(QIcon(":/resources/images/reset-keep.png"), tr("Reset to KEEP"), this);
    connect(resetToKeepAct, &QAction::triggered, this, &MyMainWindow::resetToKeep);
    resetToCutAct = new QAction(QIcon(":/resources/images/reset-cut.png"), tr("Reset to CUT"), this);
    connect(resetToCutAct, &QAction::triggered, this, &MyMainWindow::resetToCut);
    resetToComputeAct = new QAction(QIcon(":/resources/images/reset-compute.png"), tr("Reset to COMPUTE"), this);
    connect(resetToComputeAct, &QAction::triggered, this, &MyMainWindow::resetToCompute);
    resetMenu_->addAction(resetToKeepAct);
    resetMenu_->addAction(resetToCutAct);
    resetMenu_->addAction(resetToComputeAct);
}
