// The editor's one main window: the preview views, the navigator, the tool
// and panel column, the bottom bar and the pop-up menus, built once in the
// constructor and wired to the image model.
#pragma once
#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QRect>
#include <QRgb>
#include <QString>

#include "app/kv_editor_window.h"

class ImageView;
class KvImageData;
class KvSlider;
class KvUpdateManager;
class NavView;
class QAction;
class QButtonGroup;
class QFrame;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QProgressBar;
class QScrollArea;
class QStackedWidget;
class QToolButton;

class MyMainWindow : public QMainWindow, public KvEditorWindow {
    Q_OBJECT
public:
    static constexpr int kMaxViews = 4;

    MyMainWindow(int width, int height, uchar* argb, int argbBytesPerLine, uchar* mask, int maskBytesPerLine,
                 QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags{});
    ~MyMainWindow() override;

    // What the start-up needs of the window.
    QWidget* widget() override { return this; }
    bool doPreProcessing(bool startup) override;
    bool handleSpaceKey(bool pressed) override;
    int result() const override { return windowResult; }
    bool colorsAdjusted() const override;
    void updateProgress(int done, int total) override;

signals:
    void modeChange(QRect& rect, int mode);
    void requestUpdate(QRect& rect);
    void requestUndoRedo(int request);
    void compute(int mode);
    void fgColorPicked(QRgb& colour);
    void bgColorPicked(QRgb& colour);
    void anchorColorPicked(QRgb& colour);
    void zoomChanged(float zoom);

public slots:
    void setEnableUndoReDo(int status);
    void okClicked();
    void cancelClicked();
    void showFirstTimeUI();
    void forcedShowFirstTimeUI();
    void doPreferences();
    void checkForUpdate();
    void getUserGuide();
    void goToSupportUrl();
    void goToProductUrl();
    void goToTutorialUrl();
    void doAbout();
    void doChangeBGColor();
    void resetBGColor();
    void doSaveAlpha();
    void doLoadAlpha();

private slots:
    void toolButtonClicked(int id);
    void fillAllButtonClicked(int id);
    void setBrushSize(int size);
    void setCompGain(int value);
    void undoToolButtonClicked();
    void redoToolButtonClicked();
    void resetAllButtonClicked();
    void resetToKeep();
    void resetToCut();
    void resetToCompute();
    void previewButtonClicked(int id);
    void displayOriginal();
    void doSplitView(int id);
    void setActiveView(int index);
    void doModeChanged(QRect& rect);
    void computeClicked();
    void computeCompleted(int mode);
    void computeStarted(int mode);
    void computeFailed(int mode);
    void computeCancelled(int mode);
    void zoomIn();
    void zoomOut();
    void zoom100();
    void zoomFit();
    void zoom400();
    void zoom300();
    void zoom200();
    void zoom50();
    void zoom33();
    void zoom25();
    void toggleZoom();
    void setHQCompute(bool on);
    void doQuickCompute();
    void doHQCompute();
    void doSelection(QRect& rect);
    void doColorPick();
    void setFgColorPicked(QPoint& p);
    void setBgColorPicked(QPoint& p);
    void changeBrushSize(int size);
    void hairBrushClicked();
    void fgColorBrushClicked();
    void bgColorBrushClicked();
    void setCompShift(int value);
    void doFgBlend(int value);
    void doDeSaturation(int value);
    void setColorRange(int value);
    void preview2ButtonClicked(int id);
    void drawAlphaLine(QPoint& from, QPoint& to, int radius, int value, int tool);
    void drawAlphaFlood(QPoint& seed, int value);
    void updateView(QRect& rect);
    void viewRectChanged(QRect& rect, int index);
    void setAutoComp(bool on);
    void setStickyMode(bool on);
    void doBrushModeChange(int pick, int value);
    void onHQFgRcvClicked(bool on);
    void onCurrentModeChanged(int index);
    void onQuickModeToolButtonClicked(int id);
    void onResetButtonClicked();
    void onBrushToolChanged(int tab);
    void setDilateErodeSize(int value);
    void onAutoComputeChanged(bool on);
    void onPanStarted();
    void onPanCompleted();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:

    // Construction (my_main_window.cpp, main_window_layout.cpp and the panel builders).
    void setupUI(QImage* previewImage, QImage* picture);
    void setupBottomBar();
    void setupResetMenu();
    void setupUndoRedo();
    void setupBrushPanel();
    QWidget* setupBasicBrushPage(QWidget* parent);
    QWidget* setupColorBrushPage(QWidget* parent);
    QWidget* setupDualColorBrushPage(QWidget* parent);
    void setupFillPanel();
    void setupSelectionTools();
    void setupZoomTools();
    void setupAdjustPanel();
    void setupViewButtons();
    void setupPreview2Buttons();
    void setupSplitButtons();
    void setupBgColorButton();
    void setupActions();
    void setupMainMenu();
    void setupConnections();
    void connectView(ImageView* view);
    void assembleLayout();
    QWidget* buildPanelColumn();
    QFrame* buildViewBar();
    QFrame* buildSideFrame();
    QToolButton* makeViewButton(int id, bool secondRow);
    QToolButton* makeBottomButton(const QString& text, const QString& tooltip, const QString& sheet);
    KvSlider* makeAdjustSlider(const QString& label, const QString& code, int minimum, int maximum, bool tracking,
                               const QString& tooltip);

    // Behaviour used by the slots.
    QRect pictureRect() const;
    void showHint(const QString& text);
    void setBrushTool(int kind, int pick, int mark, int radius);
    void setFillTool(int mark);
    void setToolKind(int kind);
    void selectMarkBrush(int mark);
    void setToolIcon(int id, bool active);
    void restoreTool();
    void applyPlainTool(int id);
    void updateViewCursors();
    int brushRadius() const;
    void setQuickMode(bool on);
    void highlightPreviewButton(int id, bool active);
    void highlightPreview2Button(int id, bool active);
    void updateZoomControls();
    int wheelSteps(int delta);
    void readSettings();
    void saveSettings();

public:
    // --- state (the order of the window's state table) ---
    int windowResult = KV_WINDOW_FAILED;
    bool progressShown = false;
    bool spacePanEnabled = true;
    bool panning = false;
    int currentTool = 2;
    int undoRedoStatus = 0;
    int toolKind = 1;
    int pickMode = 0;
    int markValue = 2;
    bool closeAllowed = false;
    bool refineStage = false;
    KvImageData* imageData = nullptr;
    ImageView* views[kMaxViews] = {};
    QImage* viewImages[kMaxViews] = {};
    int activeView = 0;
    int viewCount = 1;
    int viewModes[kMaxViews] = {1, 5, 0, 3};
    int renderedViews = 0;
    // Wheel travel not yet worth a whole step (touchpads, fine wheels).
    int wheelRemainder = 0;
    bool quickMode = false;
    KvUpdateManager* updateManager = nullptr;
    int previewId = 1;
    int preview2Id = 2;
    QString zoomText;

    // --- widgets ---
    QWidget* mainWidget = nullptr;
    ImageView* imageView = nullptr;
    NavView* navView = nullptr;
    QToolButton* okButton = nullptr;
    QToolButton* cancelButton = nullptr;
    QToolButton* menuButton = nullptr;
    QToolButton* resetButton = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* messageLabel = nullptr;
    QFrame* bottomFrame = nullptr;
    QFrame* sideFrame = nullptr;
    QFrame* viewBarFrame = nullptr;
    QFrame* viewFrame = nullptr;
    QGridLayout* viewGrid = nullptr;
    QHBoxLayout* viewBarLayout = nullptr;
    QButtonGroup* toolButtonGroup = nullptr;
    QFrame* toolRowFrame = nullptr;
    QFrame* panelFrame = nullptr;
    QScrollArea* panelScrollArea = nullptr;
    QWidget* navPanel = nullptr;

    // brush panel
    QGroupBox* brushGroupBox = nullptr;
    QStackedWidget* brushStack = nullptr;
    QWidget* basicBrushPage = nullptr;
    QWidget* colorBrushPage = nullptr;
    QWidget* dualColorBrushPage = nullptr;
    QToolButton* primaryTabButton = nullptr;
    QToolButton* colorRangeTabButton = nullptr;
    QToolButton* transparencyTabButton = nullptr;
    QButtonGroup* brushTabGroup = nullptr;
    KvSlider* brushSizeSlider = nullptr;
    QToolButton* magicBrushToggle = nullptr;
    QWidget* magicBrushPanel = nullptr;
    QToolButton* keepBrushButton = nullptr;
    QToolButton* cutBrushButton = nullptr;
    QToolButton* computeBrushButton = nullptr;
    QToolButton* fgColorBrushButton = nullptr;
    QToolButton* bgColorBrushButton = nullptr;
    KvSlider* colorRangeSlider = nullptr;
    QToolButton* dualColorBrushButton = nullptr;
    QPixmap fgColorPixmap;
    QPixmap bgColorPixmap;
    QLabel* fgColorLabel = nullptr;
    QLabel* bgColorLabel = nullptr;

    // fills, tool row, compute and adjustments
    QGroupBox* fillGroupBox = nullptr;
    QToolButton* keepFillButton = nullptr;
    QToolButton* cutFillButton = nullptr;
    QToolButton* computeFillButton = nullptr;
    QToolButton* undoButton = nullptr;
    QToolButton* redoButton = nullptr;
    QToolButton* marqueeButton = nullptr;
    QToolButton* handButton = nullptr;
    QToolButton* zoomToggleButton = nullptr;
    QToolButton* zoomMenuButton = nullptr;
    QHBoxLayout* zoomLayout = nullptr;
    QToolButton* computeButton = nullptr;
    QGroupBox* adjustGroupBox = nullptr;
    KvSlider* edgeHardnessSlider = nullptr;
    KvSlider* maskStrengthSlider = nullptr;
    KvSlider* edgeShiftSlider = nullptr;
    KvSlider* recoverySlider = nullptr;
    KvSlider* desaturationSlider = nullptr;

    // view bar
    QToolButton* originalViewButton = nullptr;
    QToolButton* trimapViewButton = nullptr;
    QToolButton* maskViewButton = nullptr;
    QToolButton* keepViewButton = nullptr;
    QToolButton* cutViewButton = nullptr;
    QButtonGroup* previewButtonGroup = nullptr;
    QToolButton* originalView2Button = nullptr;
    QToolButton* trimapView2Button = nullptr;
    QToolButton* maskView2Button = nullptr;
    QToolButton* keepView2Button = nullptr;
    QToolButton* cutView2Button = nullptr;
    QButtonGroup* preview2ButtonGroup = nullptr;
    QHBoxLayout* preview2Layout = nullptr;
    QToolButton* split1Button = nullptr;
    QToolButton* split2Button = nullptr;
    QToolButton* split4Button = nullptr;
    QButtonGroup* splitButtonGroup = nullptr;
    QToolButton* bgColorButton = nullptr;

    // menus and actions
    QMenu* mainMenu = nullptr;
    QMenu* resetMenu = nullptr;
    QMenu* bgColorMenu = nullptr;
    QMenu* zoomMenu = nullptr;
    QAction* preferencesAct = nullptr;
    QAction* checkUpdateAct = nullptr;
    QAction* userGuideAct = nullptr;
    QAction* tutorialAct = nullptr;
    QAction* supportAct = nullptr;
    QAction* productInfoAct = nullptr;
    QAction* aboutAct = nullptr;
    QAction* startupGuideAct = nullptr;
    QAction* bgColorAct = nullptr;
    QAction* saveAlphaAct = nullptr;
    QAction* loadAlphaAct = nullptr;
    QAction* zoomInAct = nullptr;
    QAction* zoomOutAct = nullptr;
    QAction* resetToKeepAct = nullptr;
    QAction* resetToCutAct = nullptr;
    QAction* resetToComputeAct = nullptr;
    QAction* checkerBgAct = nullptr;
    QAction* chooseBgColorAct = nullptr;
    QAction* zoom400Act = nullptr;
    QAction* zoom300Act = nullptr;
    QAction* zoom200Act = nullptr;
    QAction* zoom100Act = nullptr;
    QAction* zoomFitAct = nullptr;
    QAction* zoom50Act = nullptr;

private:
    int pictureWidth = 0;
    int pictureHeight = 0;
};
