/*
 * Reads style sheets from the resources, derives fonts from the application font and shortens
 * captions to the width of their button.
 */
#include "ui/widget_style.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QToolButton>

namespace {
// Room a caption leaves at each side of its button.
const int kCaptionSideRoom = 2;
}  // namespace

QString readStyleSheet(const QString& name) {
    QFile file(":/qss/" + name);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromLatin1(file.readAll());
}

QFont pixelFont(int pixelSize, bool bold) {
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

void fitCaption(QToolButton* button) {
    const QString caption = button->text();
    // A button 60 wide leaves 60 - 2 * 2 = 56 pixels for the caption.
    const int room = button->width() - 2 * kCaptionSideRoom;
    const QString shown = QFontMetrics(button->font()).elidedText(caption, Qt::ElideRight, room);
    // A caption that fits is returned unchanged by elidedText, and the tooltip then stays as it
    // is.
    if (shown == caption) return;
    button->setText(shown);
    button->setToolTip(button->toolTip().isEmpty() ? caption : caption + "\n" + button->toolTip());
}
