// Shared-memory mode: the editor on the picture and mask that the host's
// filter plug-in has placed in shared segments.
#pragma once
#include "app/editor_startup.h"

int runSharedMemoryMode(QApplication& app, const KvStartupHooks& hooks);
