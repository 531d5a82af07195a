/*
 * Names the application, then gives it an icon, a style, a font, a style sheet and a translator,
 * reading the files from Qt resources. A resource that cannot be read stops nothing: the font
 * falls back to another family, the style sheet becomes empty and the texts stay untranslated. The
 * identity has to be set first, because the font code reads the settings, which the names place.
 */
#include "app/app_look.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QLocale>
#include <QTranslator>

#include "support/kv_settings.h"
#include "support/kv_style.h"
#include "support/kv_trace_log.h"

namespace {
const char* const kOrganisation = "MorvaneLabs";
const char* const kApplication = "morvanevarnel4";
const char* const kVersion = "4.0.0";
const char* const kIcon = ":/resources/myApp_icon.png";
const char* const kFontResource = ":/fonts/OpenSans-Semibold.ttf";
const char* const kBundledFamily = "Open Sans Semibold";
const char* const kFallbackFamily = "Lucida Sans Unicode";
const char* const kStyleSheet = ":/qss/kvstylesheet_win.qss";
const char* const kTranslations = ":/translations";
// The point size only seeds the font: the pixel size then replaces it, so
// the editor's layout looks the same whatever the screen's resolution.
const int kFontPixels = 11;

QString readLatin1(const QString& resource) {
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(file.readAll());
}
}  // namespace

void setApplicationIdentity() {
    QCoreApplication::setOrganizationName(kOrganisation);
    QCoreApplication::setApplicationName(kApplication);
    QCoreApplication::setApplicationVersion(kVersion);
}

QString loadApplicationFontFamily(const QString& resource) {
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly)) return kFallbackFamily;
    // A negative id means Qt could not use the data as a font, so that case falls back too. The
    // family is a constant and is not asked of the loaded font.
    return QFontDatabase::addApplicationFontFromData(file.readAll()) < 0 ? kFallbackFamily : kBundledFamily;
}

void setApplicationFont(QApplication& app, const QString& family) {
    const int points = KvSettings::userFontSize();
    QFont font(family, points, QFont::Normal, false);
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setPixelSize(kFontPixels);
    app.setFont(font);
}

void setApplicationLook(QApplication& app) {
    app.setWindowIcon(QIcon(kIcon));
    // QApplication takes ownership of the style, so nothing here deletes it.
    app.setStyle(new KvStyle);
    setApplicationFont(app, loadApplicationFontFamily(kFontResource));
    app.setStyleSheet(readLatin1(kStyleSheet));
}

QTranslator* installTranslator(QApplication& app) {
    kvTrace("KQ-Main() - load Translator", "begin");
    auto* translator = new QTranslator;
    // For de_DE the file sought is kvvarnel3_de_DE; QTranslator then tries shorter names such as
    // kvvarnel3_de.
    const QString locale = QLocale::system().name();
    (void)translator->load("kvvarnel3_" + locale, kTranslations);
    app.installTranslator(translator);
    kvTrace("KQ-Main() - load Translator, end", locale);
    return translator;
}
