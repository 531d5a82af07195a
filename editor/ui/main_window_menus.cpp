// The window's actions and the MENU and RESET pop-up menus. The window has
// no menu bar: the menus hang on the bottom bar's buttons.
#include <QMenu>
#include <QToolButton>
#include <QWhatsThis>

#include "ui/my_main_window.h"
#include "ui/window_hooks.h"

namespace {
QAction* makeAction(MyMainWindow* window, const QString& text, void (MyMainWindow::*slot)(),
                    const char* key = nullptr) {
    auto* action = new QAction(text, window);
    if (key) action->setShortcut(QKeySequence(key));  // fixed strings, not translated
    QObject::connect(action, &QAction::triggered, window, slot);
    return action;
}
}  // namespace

void MyMainWindow::setupActions() {
    preferencesAct = makeAction(this, tr("Preferences..."), &MyMainWindow::doPreferences);
    if (kvUpdateCheckOffered())
        checkUpdateAct = makeAction(this, tr("Check for Updates..."), &MyMainWindow::checkForUpdate);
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
    addAction(zoomInAct);
    zoomOutAct = new QAction(this);
    zoomOutAct->setShortcut(QKeySequence::ZoomOut);
    connect(zoomOutAct, &QAction::triggered, this, &MyMainWindow::zoomOut);
    addAction(zoomOutAct);
}

void MyMainWindow::setupMainMenu() {
    mainMenu = new QMenu(this);
    mainMenu->addAction(preferencesAct);
    if (checkUpdateAct) mainMenu->addAction(checkUpdateAct);
    mainMenu->addSeparator();
    mainMenu->addAction(bgColorAct);
    mainMenu->addAction(saveAlphaAct);
    mainMenu->addAction(loadAlphaAct);
    mainMenu->addSeparator();
    mainMenu->addAction(QWhatsThis::createAction(this));
    mainMenu->addAction(userGuideAct);
    mainMenu->addAction(tutorialAct);
    mainMenu->addAction(supportAct);
    mainMenu->addAction(productInfoAct);
    mainMenu->addAction(aboutAct);
    mainMenu->addAction(startupGuideAct);
    menuButton->setMenu(mainMenu);
}

void MyMainWindow::setupResetMenu() {
    resetMenu = new QMenu(this);
    resetToKeepAct = new QAction(QIcon(":/resources/images/reset-keep.png"), tr("Reset to KEEP"), this);
    connect(resetToKeepAct, &QAction::triggered, this, &MyMainWindow::resetToKeep);
    resetToCutAct = new QAction(QIcon(":/resources/images/reset-cut.png"), tr("Reset to CUT"), this);
    connect(resetToCutAct, &QAction::triggered, this, &MyMainWindow::resetToCut);
    resetToComputeAct = new QAction(QIcon(":/resources/images/reset-compute.png"), tr("Reset to COMPUTE"), this);
    connect(resetToComputeAct, &QAction::triggered, this, &MyMainWindow::resetToCompute);
    resetMenu->addAction(resetToKeepAct);
    resetMenu->addAction(resetToCutAct);
    resetMenu->addAction(resetToComputeAct);
}
