/*
 * Runs the startup guide from first page to last. The constructor builds the picture label and the
 * bottom bar; handleNext and handlePrev then move page through setSplashPixmap and set the buttons
 * by the page just reached. Presses on the picture arrive in mousePressEvent, which turns a height
 * into a band and calls one of the three open functions; these act on the last page only. The
 * check box saves its state at each change, not on closing.
 */
#include "dialogs/kv_first_time_ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "dialogs/first_time_pages.h"
#include "support/kv_settings.h"
#include "support/web_host.h"

namespace {

const QSize kArrowSize(34, 29);
constexpr int kTextButtonWidth = 70;
constexpr int kTextButtonHeight = 29;
constexpr int kBottomBarHeight = 60;

const char* const kCloseStyle =
    "background-color: rgb(77,153,38);border-color: rgb(40,40,40);border-width: 1px;border-radius: 3px;"
    "border-style: solid;color: rgb(221,221,221);";
const char* const kSkipStyle =
    "background-color: transparent;border-color: rgb(40,40,40);border-width: 1px;border-radius: 3px;"
    "border-style: solid;color: rgb(221,221,221);";
// The dialog's own style sheet names no selector and so reaches its children too; this one takes
// the border and grey background off the labels and the check box.
const char* const kPlainStyle = "border-style: none;background-color: transparent;";
const char* const kBottomBarStyle = "background-color: #444444;border: none;";
const char* const kDialogStyle =
    "border-style: inset;border-width: 1px;border-radius: 0px;border-color: rgb(40,40,40);padding: 2px;"
    "background-color: #808080;";

QToolButton* arrowButton(bool forward, const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(firstTimeArrowIcon(forward));
    button->setText(text);
    button->setIconSize(kArrowSize);
    button->setFixedSize(kArrowSize);
    return button;
}

QToolButton* textButton(const QString& text, const QFont& font, const char* style, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setFixedWidth(kTextButtonWidth);
    button->setFont(font);
    button->setStyleSheet(style);
    return button;
}

// One size larger than the application font. That font is sized in pixels
// (its point size reads -1), so there one size is one pixel.
QFont oneSizeLarger(QFont font) {
    if (font.pointSize() > 0) font.setPointSize(font.pointSize() + 1);
    else font.setPixelSize(font.pixelSize() + 1);
    return font;
}

}  // namespace

KVFirstTimeUI::KVFirstTimeUI() : QDialog(nullptr) {
    // Qt deletes the dialog after it closes, so it must be made with new, never on the stack.
    setAttribute(Qt::WA_DeleteOnClose);
    imageLabel = new QLabel(this);
    imageLabel->setPixmap(firstTimePage(page));

    nextButton = arrowButton(true, tr("Next"), this);
    previousButton = arrowButton(false, tr("Previous"), this);

    const QFont font = oneSizeLarger(QApplication::font());

    closeButton = textButton(tr("Close"), font, kCloseStyle, this);
    closeButton->setMaximumHeight(kTextButtonHeight);
    closeButton->hide();
    skipButton = textButton(tr("Skip >>"), font, kSkipStyle, this);
    skipButton->setFixedHeight(kTextButtonHeight);

    connect(nextButton, &QToolButton::clicked, this, &KVFirstTimeUI::handleNext);
    connect(previousButton, &QToolButton::clicked, this, &KVFirstTimeUI::handlePrev);
    connect(closeButton, &QToolButton::clicked, this, &KVFirstTimeUI::handleExit);
    connect(skipButton, &QToolButton::clicked, this, &KVFirstTimeUI::handleExit);

    checkBox = new QCheckBox(this);
    // Set before the signal is connected, so that showing the stored choice doesn't write it back.
    checkBox->setChecked(KvSettings::firstTimeUiSuppressed());
    connect(checkBox, &QCheckBox::stateChanged, this, &KVFirstTimeUI::handleCheckBox);
    checkBox->setStyleSheet(kPlainStyle);
    checkBoxLabel = new QLabel(tr("Don't show again at startup"), this);
    checkBoxLabel->setFont(font);
    checkBoxLabel->setStyleSheet(kPlainStyle);

    pageLabel = new QLabel(pageCounter(), this);
    pageLabel->setFont(font);
    pageLabel->setStyleSheet(kPlainStyle);

    buttonRow = new QHBoxLayout;
    buttonRow->setAlignment(Qt::AlignVCenter);
    buttonRow->setSpacing(0);
    buttonRow->setContentsMargins(10, 8, 10, 8);
    buttonRow->addWidget(skipButton);
    buttonRow->addSpacing(4);
    buttonRow->addWidget(checkBoxLabel);
    buttonRow->addWidget(checkBox);
    buttonRow->addStretch();
    buttonRow->addWidget(pageLabel);
    buttonRow->addSpacing(10);
    buttonRow->addWidget(previousButton);
    buttonRow->addSpacing(4);
    buttonRow->addWidget(nextButton);
    // Next and Close sit side by side at the end of the row. A hidden widget takes no room in a
    // layout, so on the last page Close appears where Next was.
    buttonRow->addWidget(closeButton);

    auto* bottomBar = new QFrame(this);
    bottomBar->setFixedHeight(kBottomBarHeight);
    bottomBar->setLayout(buttonRow);
    bottomBar->setStyleSheet(kBottomBarStyle);

    mainLayout = new QVBoxLayout(this);
    mainLayout->setSpacing(0);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setAlignment(Qt::AlignCenter);
    mainLayout->addWidget(imageLabel);
    mainLayout->addWidget(bottomBar);
    mainLayout->addStretch();

    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(Qt::FramelessWindowHint);
    setStyleSheet(kDialogStyle);
    previousButton->setEnabled(false);
}

QString KVFirstTimeUI::pageCounter() const {
    return QString::number(page) + tr(" of ") + QString::number(kFirstTimePageCount);
}

void KVFirstTimeUI::setSplashPixmap(bool forward) {
    // There is no range check here. Clicks keep page within 1 to 7 because Previous is disabled on
    // page 1 and Next is disabled and hidden on page 7.
    page += forward ? 1 : -1;
    imageLabel->setPixmap(firstTimePage(page));
    pageLabel->setText(pageCounter());
    pageLabel->repaint();
}

void KVFirstTimeUI::handleNext() {
    setSplashPixmap(true);
    // Read after the move, so it describes the new page: from page 6, page becomes 7 and Close
    // replaces Next.
    const bool last = page >= kFirstTimePageCount;
    nextButton->setEnabled(!last);
    nextButton->setVisible(!last);
    previousButton->setEnabled(true);
    closeButton->setEnabled(true);
    closeButton->setVisible(last);
}

// Going back leads to a page below the last, so Next returns and Close goes without a test; only
// Previous depends on the page reached.
void KVFirstTimeUI::handlePrev() {
    setSplashPixmap(false);
    nextButton->setEnabled(true);
    nextButton->show();
    previousButton->setEnabled(page > 1);
    closeButton->setEnabled(true);
    closeButton->hide();
}

void KVFirstTimeUI::handleExit() { close(); }

// stateChanged passes 2 for a ticked box (Qt::Checked), so the argument is ignored and isChecked()
// supplies a plain bool.
void KVFirstTimeUI::handleCheckBox(int) { KvSettings::write(KvSettings::kShowFirstTimeUi, checkBox->isChecked()); }

void KVFirstTimeUI::openUserGuide() {
    // The page test lets mousePressEvent call this on any page; before the last one nothing opens.
    if (page == kFirstTimePageCount) QDesktopServices::openUrl(kvWebPage("/userguide/varnel"));
}

void KVFirstTimeUI::openTutorials() {
    if (page == kFirstTimePageCount) QDesktopServices::openUrl(kvWebPage("/tutorials/varnel.html"));
}

void KVFirstTimeUI::openVideoTutorials() {
    if (page != kFirstTimePageCount) return;
    QUrl url(KvSettings::read(KvSettings::kVideoChannel));
    QUrlQuery query;
    query.addQueryItem("query", "varnel");
    // Replaces any query the stored address already has, so only query=varnel remains.
    url.setQuery(query);
    QDesktopServices::openUrl(url);
}

void KVFirstTimeUI::mousePressEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    if (e->button() != Qt::LeftButton || at.x() <= kFirstTimeLinksLeft) return;
    const int top = kFirstTimeLinksTop;
    // With a label 551 high h3 is 150, so y 101 to 249, 251 to 399 and 401 to 549 open the three
    // pages. The comparisons are strict: y 250 and 400 hit nothing. Three bands never pass the
    // label's end, so presses on the bottom bar, which also reach the dialog, match none.
    const int h3 = (imageLabel->height() - top) / 3;
    const int y = at.y();
    if (y > top && y < top + h3) openUserGuide();
    else if (y > top + h3 && y < top + 2 * h3) openTutorials();
    else if (y > top + 2 * h3 && y < top + 3 * h3) openVideoTutorials();
}
