// What the main window starts but does not own the behaviour of: the startup
// guide and the update check. Each has its own home; until it is built there
// the functions below do nothing (and the update manager is null).
#pragma once

class KvUpdateManager;
class QWidget;

// Opens a new startup guide, without parent, and returns at once.
void openStartupGuide();

// The update check of the window; null when there is none.
KvUpdateManager* createUpdateManager(QWidget* window);
void startAutomaticUpdateCheck(KvUpdateManager* manager);
void startManualUpdateCheck(KvUpdateManager* manager);

// false under the system locale "ja_JP", where no update check is offered.
bool kvUpdateCheckOffered();
