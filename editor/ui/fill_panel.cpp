/*
 * Builds a fixed-size box with one row of three checkable icon buttons and files them into a
 * caller's button group. The constructor makes each button through makeFillButton, so all three
 * exist before joinToolGroup can be called. The panel connects no clicks itself: the group reports
 * them by id.
 */
#include "ui/fill_panel.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QToolButton>

#include "ui/tool_buttons.h"
#include "ui/widget_style.h"

namespace {
const QSize kFillGroupSize(200, 64);
const QSize kToolSize(48, 48);

const char* const kFillHelp =
    "The fill tools allow you to flood fill all of your image or just a portion of your image with the selected "
    "tri-map color. The selected area needs to be an enclosed area.";

// The panel's texts keep the window's translation context.
QString windowText(const char* text) { return QCoreApplication::translate("MyMainWindow", text); }
}  // namespace

FillPanel::FillPanel(QWidget* parent, QObject* hoverFilter) : QGroupBox(parent), hoverFilter_(hoverFilter) {
    setFixedSize(kFillGroupSize);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setStyleSheet(KvLook::kWell);
    setWhatsThis(windowText(kFillHelp));
    keepFillButton = makeFillButton("fill-keep-inactive.png", windowText("(R) Flood Fill to KEEP"), "R");
    cutFillButton = makeFillButton("fill-cut-inactive.png", windowText("(T) Flood Fill to CUT"), "T");
    computeFillButton = makeFillButton("fill-compute-inactive.png", windowText("(Y) Flood fill to COMPUTE"), "Y");
    auto* row = new QHBoxLayout;
    // The side margins of the two layouts take 40 of the 200 pixels, so at most 160 are left for
    // three 48-pixel buttons, 144 in all, and their gaps.
    row->setContentsMargins(10, 0, 10, 0);
    row->addWidget(keepFillButton);
    row->addWidget(cutFillButton);
    row->addWidget(computeFillButton);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(10, 0, 10, 0);
    box->setAlignment(Qt::AlignCenter);
    box->addLayout(row);
}

// The group reports these enum values as ids; the buttons stay children of this panel.
void FillPanel::joinToolGroup(QButtonGroup& group) const {
    group.addButton(keepFillButton, int(KvToolButton::KeepFill));
    group.addButton(cutFillButton, int(KvToolButton::CutFill));
    group.addButton(computeFillButton, int(KvToolButton::ComputeFill));
}

QToolButton* FillPanel::makeFillButton(const char* icon, const QString& tip, const char* key) {
    auto* button = new QToolButton(this);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setFixedSize(kToolSize);
    button->setIconSize(kToolSize);
    button->setIcon(QIcon(QString(":/resources/images/") + icon));
    button->setToolTip(tip);
    button->setShortcut(QKeySequence(key));  // fixed in every language
    // hoverFilter_ is set in the constructor's initialiser list, before the first button is made.
    button->installEventFilter(hoverFilter_);
    return button;
}
