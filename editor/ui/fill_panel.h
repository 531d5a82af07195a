// The fill group of the panel column: flood fills to KEEP, CUT and COMPUTE.
// Its three buttons are tools like the brushes: they join the window's
// exclusive tool group, whose clicks say which tool the user chose.
#pragma once
#include <QGroupBox>

class QButtonGroup;
class QToolButton;

class FillPanel : public QGroupBox {
    Q_OBJECT
public:
    // hoverFilter: the object that shows each control's tooltip as a hint.
    FillPanel(QWidget* parent, QObject* hoverFilter);

    // Files the three fill buttons into group under their tool button ids.
    void joinToolGroup(QButtonGroup& group) const;

private:
    QToolButton* makeFillButton(const char* icon, const QString& tip, const char* key);

    QObject* hoverFilter_;
    QToolButton* keepFillButton = nullptr;
    QToolButton* cutFillButton = nullptr;
    QToolButton* computeFillButton = nullptr;
};
