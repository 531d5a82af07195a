/*
 * Shows a reduced copy of the picture and turns buttons, keys and closing into a result code. The
 * planes are read only during construction; each resize then scales that copy to the label. OK,
 * Cancel and the handled keys go through finish(), which stores the result and closes the window.
 */
#include "app/stand_in_window.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A picture of many megapixels is shown from one reduced copy, so resizing
// the window stays quick.
const int kPreviewSide = 1600;

// The first image only wraps the planes' memory, so copy() or scaled() must give the window pixels
// of its own. RGB32 ignores the alpha byte. An 8000 x 4000 picture becomes 1600 x 800.
QImage reducedCopy(const KvWindowPlanes& planes) {
    const QImage over(planes.argb, planes.width, planes.height, planes.argbBytesPerLine, QImage::Format_RGB32);
    if (over.width() <= kPreviewSide && over.height() <= kPreviewSide) return over.copy();
    return over.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
}  // namespace

StandInWindow::StandInWindow(const KvWindowPlanes& planes) : picture_(reducedCopy(planes)) {
    setWindowTitle(tr("Morvane Varnel 4"));
    auto* layout = new QVBoxLayout(this);
    view_ = new QLabel(this);
    view_->setAlignment(Qt::AlignCenter);
    view_->setMinimumSize(320, 240);
    layout->addWidget(view_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { finish(KV_WINDOW_OK); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { finish(KV_WINDOW_CANCELLED); });
    layout->addWidget(buttons);
    resize(900, 700);
}

void StandInWindow::finish(int result) {
    result_ = result;
    close();
}

void StandInWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) finish(KV_WINDOW_OK);
    else if (event->key() == Qt::Key_Escape) finish(KV_WINDOW_CANCELLED);
    else QWidget::keyPressEvent(event);
}

// Leaves result_ alone: closing from the title bar keeps the initial KV_WINDOW_CANCELLED.
void StandInWindow::closeEvent(QCloseEvent* event) { event->accept(); }

void StandInWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    showFitted();
}

void StandInWindow::showFitted() {
    if (picture_.isNull()) return;
    view_->setPixmap(QPixmap::fromImage(
        picture_.scaled(view_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}
