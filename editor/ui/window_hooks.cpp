#include "ui/window_hooks.h"

#include <QLocale>

namespace {
const char* const kNoUpdateLocale = "ja_JP";
}

bool kvUpdateCheckOffered() { return QLocale::system().name() != QLatin1String(kNoUpdateLocale); }

void openStartupGuide() {}

KvUpdateManager* createUpdateManager(QWidget*) { return nullptr; }

void startAutomaticUpdateCheck(KvUpdateManager*) {}

void startManualUpdateCheck(KvUpdateManager*) {}
