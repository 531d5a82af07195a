// The editor's one main window: the preview views, the navigator, the tool
// and panel column, the bottom bar and the pop-up menus, built once in the
// constructor and wired to the image model.
#pragma once
#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QRect>
#include <QRgb>
#include <QString>
#include <QTimer>

#include "model/kv_marking.h"
#include "support/kv_editor_window.h"
#include "ui/tool_buttons.h"

class AdjustPanel;
class BrushPanel;
class FillPanel;
class ImageView;
class KvImage;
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
class ViewBar;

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
    int result() const override { return windowResult_; }
    bool colorsAdjusted() const override;
    void updateProgress(int done, int total) override;

    // Loads a trimap or mask file the user chose and follows its stage; a file
    // it refuses gets a message saying why. The load menu entry asks, then calls this.
    void loadAlphaFrom(const QString& path);

    // The window's state, as its panels and the tests read it.
    KvToolButton currentTool() const { return currentTool_; }
    KvTool toolKind() const { return toolKind_; }
    int markValue() const { return markValue_; }
    bool refineStage() const { return refineStage_; }
    KvImageData* imageData() const { return imageData_; }
    ImageView* const (&views() const)[kMaxViews] { return views_; }
    QImage* const (&viewImages() const)[kMaxViews] { return viewImages_; }
    int activeView() const { return activeView_; }
    int viewCount() const { return viewCount_; }
    const KvDisplayMode (&viewModes() const)[kMaxViews] { return viewModes_; }
    int renderedViews() const { return renderedViews_; }
    // A change of the display images' reduction waits for the zoom to settle.
    bool displayScalePending() const;
    int previewId() const { return previewId_; }
    int preview2Id() const { return preview2Id_; }
    QString zoomText() const { return zoomText_; }
    BrushPanel* brushPanel() const { return brushGroupBox; }
    ViewBar* viewBar() const { return viewBarFrame; }
    FillPanel* fillPanel() const { return fillGroupBox; }
    AdjustPanel* adjustPanel() const { return adjustGroupBox; }
    // The window's own widgets, as the tests reach them.
    NavView* navView() const { return navView_; }
    QToolButton* okButton() const { return okButton_; }
    QToolButton* cancelButton() const { return cancelButton_; }
    QToolButton* menuButton() const { return menuButton_; }
    QToolButton* resetButton() const { return resetButton_; }
    QProgressBar* progressBar() const { return progressBar_; }
    QLabel* messageLabel() const { return messageLabel_; }
    QFrame* bottomFrame() const { return bottomFrame_; }
    QFrame* sideFrame() const { return sideFrame_; }
    QFrame* viewFrame() const { return viewFrame_; }
    QButtonGroup* toolButtonGroup() const { return toolButtonGroup_; }
    QFrame* toolRowFrame() const { return toolRowFrame_; }
    QFrame* panelFrame() const { return panelFrame_; }
    QScrollArea* panelScrollArea() const { return panelScrollArea_; }
    QToolButton* undoButton() const { return undoButton_; }
    QToolButton* redoButton() const { return redoButton_; }
    QToolButton* marqueeButton() const { return marqueeButton_; }
    QToolButton* handButton() const { return handButton_; }
    QToolButton* zoomMenuButton() const { return zoomMenuButton_; }
    QToolButton* computeButton() const { return computeButton_; }
    QMenu* mainMenu() const { return mainMenu_; }
    QMenu* resetMenu() const { return resetMenu_; }
    QMenu* zoomMenu() const { return zoomMenu_; }
    QAction* preferencesAct() const { return preferencesAct_; }
    QAction* checkUpdateAct() const { return checkUpdateAct_; }

signals:
    void modeChange(const QRect& rect, KvDisplayMode mode);
    void requestUpdate(const QRect& rect);
    void requestUndoRedo(int request);
    void compute(int mode);
    void fgColorPicked(QRgb colour);
    void bgColorPicked(QRgb colour);
    void anchorColorPicked(QRgb colour);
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
    void doModeChanged(const QRect& rect);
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
    void doSelection(const QRect& rect);
    void doColorPick();
    void setFgColorPicked(const QPoint& p);
    void setBgColorPicked(const QPoint& p);
    void changeBrushSize(int size);
    void hairBrushClicked();
    void fgColorBrushClicked();
    void bgColorBrushClicked();
    void setCompShift(int value);
    void doFgBlend(int value);
    void doDeSaturation(int value);
    void setColorRange(int value);
    void preview2ButtonClicked(int id);
    // The model's answers to the views' strokes and fills (the views send
    // those to the model directly): an Original view turns to the Trimap.
    void onAlphaLineDrawn();
    void onAlphaFloodDrawn();
    // The model rendered rect into the active view's image: show it there,
    // then have it rendered into the next view's, until every view has it
    // (a checkerboard band only in the views with the checkerboard). While
    // the window announces a zoom, every view only repaints.
    void refreshViews(const QRect& rect);
    void viewRectChanged(const QRect& rect, int index);
    void setAutoComp(bool on);
    void setStickyMode(bool on);
    void doBrushModeChange(int pick, int value);
    void onHQFgRcvClicked(bool on);
    void onCurrentModeChanged(int index);
    void onQuickModeToolButtonClicked(int id);
    void onResetButtonClicked();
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
    void setupFillPanel();
    void setupSelectionTools();
    void setupZoomTools();
    void setupAdjustPanel();
    void setupActions();
    void setupMainMenu();
    void setupConnections();
    void connectMarking(KvImage* image);
    void connectView(ImageView* view);
    void assembleLayout();
    QWidget* buildPanelColumn();
    QFrame* buildSideFrame();
    QToolButton* makeBottomButton(const QString& text, const QString& tooltip, const QString& sheet);

    // Behaviour used by the slots.
    QRect pictureRect() const;
    // Once, while the new window waits for the user: what the first COMPUTE
    // MASK would otherwise make on its way (main_window_compute.cpp).
    void prepareFirstCompute();
    void showHint(const QString& text);
    void setBrushTool(KvTool kind, int pick, int mark, int radius);
    void setFillTool(int mark);
    void setToolKind(KvTool kind);
    void selectMarkBrush(int mark);
    void setToolIcon(int id, bool active);
    void restoreTool();
    void applyPlainTool(int id);
    void updateViewCursors();
    int brushRadius() const;
    void setQuickMode(bool on);
    void updateZoomControls();
    // zoomChanged, with the model's update during it shown in every view
    // without a render: no view's pixels follow the zoom at once. The
    // checkerboard's squares (the model) and the display images' reduction
    // (matchDisplayScale) follow it once it has rested.
    void announceZoom(double zoom);
    bool showsKeepOrCut(int view) const;
    // The display images of the picture's whole size during an engine
    // compute: let go of, each view showing a copy of what it showed, then
    // made again for the render that follows (a view whose image cannot be
    // made keeps its copy). Reduced ones stay.
    void letGoOfViewImages();
    void takeBackViewImages();
    // The display images at the reduction the views' zoom calls for. A view
    // without one yet gets it on the next turn of the event loop, when the
    // window has its size; a change of reduction waits until the zoom has
    // rested, the views meanwhile showing their old images scaled. Either
    // is made again and rendered whole.
    void matchDisplayScale();
    void applyDisplayScale();
    int wantedDisplayScale() const;
    QImage madeDisplayImage(int scale) const;
    int wheelSteps(int delta);
    void readSettings();
    // The levels and feather of an Edge Hardness value, without a render.
    void applyCompGain(int value);
    void saveSettings();

    // --- widgets (the tests reach them through the accessors above) ---
    NavView* navView_ = nullptr;
    QToolButton* okButton_ = nullptr;
    QToolButton* cancelButton_ = nullptr;
    QToolButton* menuButton_ = nullptr;
    QToolButton* resetButton_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* messageLabel_ = nullptr;
    QFrame* bottomFrame_ = nullptr;
    QFrame* sideFrame_ = nullptr;
    QFrame* viewFrame_ = nullptr;
    QButtonGroup* toolButtonGroup_ = nullptr;
    QFrame* toolRowFrame_ = nullptr;
    QFrame* panelFrame_ = nullptr;
    QScrollArea* panelScrollArea_ = nullptr;

    // tool row and compute
    QToolButton* undoButton_ = nullptr;
    QToolButton* redoButton_ = nullptr;
    QToolButton* marqueeButton_ = nullptr;
    QToolButton* handButton_ = nullptr;
    QToolButton* zoomMenuButton_ = nullptr;
    QToolButton* computeButton_ = nullptr;

    // menus and actions
    QMenu* mainMenu_ = nullptr;
    QMenu* resetMenu_ = nullptr;
    QMenu* zoomMenu_ = nullptr;
    QAction* preferencesAct_ = nullptr;
    QAction* checkUpdateAct_ = nullptr;

    BrushPanel* brushGroupBox = nullptr;
    ViewBar* viewBarFrame = nullptr;
    FillPanel* fillGroupBox = nullptr;
    AdjustPanel* adjustGroupBox = nullptr;
    // Widgets, layouts and actions only the window itself reaches.
    QWidget* mainWidget = nullptr;
    ImageView* imageView = nullptr;
    QGridLayout* viewGrid = nullptr;
    QWidget* navPanel = nullptr;
    QToolButton* zoomToggleButton = nullptr;
    QHBoxLayout* zoomLayout = nullptr;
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
    QAction* zoom400Act = nullptr;
    QAction* zoom300Act = nullptr;
    QAction* zoom200Act = nullptr;
    QAction* zoom100Act = nullptr;
    QAction* zoomFitAct = nullptr;
    QAction* zoom50Act = nullptr;

    // --- state (the order of the window's state table) ---
    int windowResult_ = KV_WINDOW_FAILED;
    bool progressShown_ = false;
    // Since the window last let pending events through during a compute.
    QElapsedTimer progressEventsClock_;
    bool spacePanEnabled_ = true;
    bool panning_ = false;
    KvToolButton currentTool_ = KvToolButton::ComputeBrush;
    int undoRedoStatus_ = 0;
    KvTool toolKind_ = KvTool::Brush;
    int pickMode_ = 0;
    int markValue_ = 2;
    bool closeAllowed_ = false;
    bool refineStage_ = false;
    KvImageData* imageData_ = nullptr;
    ImageView* views_[kMaxViews] = {};
    QImage* viewImages_[kMaxViews] = {};
    int activeView_ = 0;
    int viewCount_ = 1;
    KvDisplayMode viewModes_[kMaxViews] = {KvDisplayMode::Trimap, KvDisplayMode::Mask, KvDisplayMode::Original,
                                           KvDisplayMode::Keep};
    int renderedViews_ = 0;
    QTimer* displayScaleTimer_ = nullptr;
    // From computeStarted to the compute's end, whatever it is.
    bool computing_ = false;
    // While the window announces a new zoom: updates only repaint.
    bool zoomAnnounced_ = false;
    // Wheel travel not yet worth a whole step (touchpads, fine wheels).
    int wheelRemainder_ = 0;
    bool quickMode_ = false;
    KvUpdateManager* updateManager_ = nullptr;
    int previewId_ = 1;
    int preview2Id_ = 2;
    QString zoomText_;

    int pictureWidth = 0;
    int pictureHeight = 0;
};
