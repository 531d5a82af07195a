// The view bar above the preview: the five view buttons of the first view,
// the hidden row of the second view's buttons, the background-colour button
// with its menu and the three split buttons. It highlights the views chosen
// and shows the rows and buttons each split needs; the window places it and
// switches the views on its signals.
#pragma once
#include <QFrame>

#include "model/kv_marking.h"

class QAction;
class QButtonGroup;
class QHBoxLayout;
class QMenu;
class QToolButton;

class ViewBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int kViewButtons = 5;
    // The first row's button ids.
    static constexpr int kOriginalButton = 0;
    static constexpr int kTrimapButton = 1;
    static constexpr int kMaskButton = 2;
    static constexpr int kKeepButton = 3;
    static constexpr int kCutButton = 4;

    // hoverFilter: the object that shows each control's tooltip as a hint.
    // The background menu is the parent's, so it takes the parent's look.
    ViewBar(QWidget* parent, QObject* hoverFilter);

    // The mode a view button shows (ids 0 to 4: Original, Trimap, Mask, Keep, Cut).
    static KvDisplayMode modeOfButton(int id);

    // Clicks a first-row view button, as the user would.
    void chooseView(int id);
    int checkedView() const;
    int checkedSecondView() const;
    // After a split into one (0), two (1) or four (2) views showing these modes.
    void showSplit(int id, KvDisplayMode firstMode, KvDisplayMode secondMode);

    // What the tests look at.
    QButtonGroup* viewGroup() const { return previewButtonGroup; }
    QButtonGroup* secondViewGroup() const { return preview2ButtonGroup; }
    QButtonGroup* splitGroup() const { return splitButtonGroup; }
    QToolButton* viewButton(int id) const;
    QToolButton* secondViewButton(int id) const;
    QToolButton* splitButton(int id) const;
    QToolButton* backgroundButton() const { return bgColorButton; }
    QMenu* backgroundMenu() const { return bgColorMenu; }
    QAction* checkerAction() const { return checkerBgAct; }

signals:
    void viewChosen(int id);
    void secondViewChosen(int id);
    void splitChosen(int id);
    void checkerBackgroundChosen();
    void backgroundColourChosen();

private slots:
    void onViewClicked(int id);
    void onSecondViewClicked(int id);

private:
    QToolButton* makeViewButton(int id, bool secondRow);
    void setupViewButtons();
    void setupPreview2Buttons();
    void setupSplitButtons();
    void setupBgColorButton();
    void layOut();
    void showBackgroundFor(int id);

    QObject* hoverFilter_;
    QButtonGroup* previewButtonGroup = nullptr;
    QButtonGroup* preview2ButtonGroup = nullptr;
    QHBoxLayout* preview2Layout = nullptr;
    QButtonGroup* splitButtonGroup = nullptr;
    QToolButton* bgColorButton = nullptr;
    QMenu* bgColorMenu = nullptr;
    QAction* checkerBgAct = nullptr;
    QAction* chooseBgColorAct = nullptr;
    // The highlighted button of each row (the second row's shows the mode
    // the second view gets when the preview is split).
    int previewId_ = 1;
    int preview2Id_ = 2;
};
