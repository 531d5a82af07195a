// The application's identity and look: names (which also place the
// settings), icon, style, font, style sheet and translator.
#pragma once
#include <QString>

class QApplication;
class QTranslator;

void setApplicationIdentity();
void setApplicationLook(QApplication& app);
// The family of the application font: the bundled face, or the fallback
// when the font resource cannot be read.
QString loadApplicationFontFamily(const QString& resource);
void setApplicationFont(QApplication& app, const QString& family);
// Installs a translator for the system locale; the caller owns it.
QTranslator* installTranslator(QApplication& app);
