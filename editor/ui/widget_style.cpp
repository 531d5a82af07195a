#include "ui/widget_style.h"

#include <QApplication>
#include <QFile>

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
