// Shared-memory mode: the editor on the picture and mask that the host's
// filter plug-in has placed in shared segments; the outcome goes back into
// the segments' parameter record.
#pragma once
#include "app/editor_startup.h"
#include "app/program_objects.h"

int runSharedMemoryMode(QApplication& app, const KvStartupHooks& hooks, KvProgramObjects& objects);
