// The brush block of the panel column: three tabs, the brush size, a stack
// of three brush pages and the Magic Brush row. Its six brush buttons are
// tools: they join the window's exclusive tool group, whose clicks say which
// tool the user chose. A tab shows its page and picks that page's brush.
#pragma once
#include <QGroupBox>
#include <QPixmap>
#include <QRgb>

#include "ui/tool_buttons.h"

class KvSlider;
class QButtonGroup;
class QLabel;
class QStackedWidget;
class QToolButton;

class BrushPanel : public QGroupBox {
    Q_OBJECT
public:
    // hoverFilter: the object that shows each control's tooltip as a hint.
    BrushPanel(QWidget* parent, QObject* hoverFilter);

    // Files the six brush buttons into group under their tool button ids.
    void joinToolGroup(QButtonGroup& group) const;

    double brushSize() const;
    void setBrushSize(int size);
    // One step of the [ and ] keys: finer steps for smaller brushes.
    void stepBrushSize(bool larger);
    double colourRange() const;
    void setColourRange(int value);

    // Shows the page a brush lives on, then clicks the brush.
    void chooseBrush(KvToolButton tool);
    void checkComputeBrush();

    // The Magic Brush row: shown and switched on after the first compute,
    // switched off and hidden by a reset.
    void showMagicBrush();
    void hideMagicBrush();
    void flipMagicBrush();
    bool magicBrushOn() const;

    void setForegroundSwatch(QRgb colour);
    void setBackgroundSwatch(QRgb colour);

    // What the tests look at.
    QButtonGroup* tabGroup() const { return brushTabGroup; }
    QToolButton* tab(int id) const;
    int currentPage() const;
    QWidget* page(int index) const;
    QToolButton* brushButton(KvToolButton tool) const;
    KvSlider* sizeSlider() const { return brushSizeSlider; }
    QWidget* magicBrushRow() const { return magicBrushPanel; }

signals:
    // Each slider's inner slider value as it changes.
    void brushSizeChanged(int size);
    void colourRangeChanged(int value);
    void magicBrushToggled(bool on);

private slots:
    void onBrushToolChanged(int tab);
    void onAutoComputeChanged(bool on);

private:
    void setupTabs();
    QWidget* setupSizeSlider();
    void setupMagicBrush();
    QWidget* setupBasicBrushPage();
    QWidget* setupColorBrushPage();
    QWidget* setupDualColorBrushPage();
    void layOut(QWidget* sliderHolder);

    QObject* hoverFilter_;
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
};
