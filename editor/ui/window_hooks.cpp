/*
 * Opens the startup guide and creates, starts and ties to its window the update check.
 */
#include "ui/window_hooks.h"

#include <QLocale>

#include "binding/kv_progress_sink.h"
#include "dialogs/kv_first_time_ui.h"
#include "dialogs/kv_update_manager.h"

namespace {
const char* const kNoUpdateLocale = "ja_JP";
}

bool kvUpdateCheckOffered() { return QLocale::system().name() != QLatin1String(kNoUpdateLocale); }

// The guide deletes itself when closed.
void openStartupGuide() { (new KVFirstTimeUI)->show(); }

KvUpdateManager* createUpdateManager(QWidget* window) {
    // A null window, or one that is no KvProgressSink, gives the manager a null sink.
    auto* manager = new KvUpdateManager(dynamic_cast<KvProgressSink*>(window));
    // The manager is handed no parent, so the window's destruction schedules its deletion.
    if (window) QObject::connect(window, &QObject::destroyed, manager, &QObject::deleteLater);
    return manager;
}

void startAutomaticUpdateCheck(KvUpdateManager* manager) {
    if (manager) manager->startCheck(true);
}

void startManualUpdateCheck(KvUpdateManager* manager) {
    if (manager) manager->startCheck(false);
}
