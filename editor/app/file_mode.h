// File mode: the editor on a TIFF file named on the command line; OK puts
// the mask into the file as its alpha channel.
#pragma once
#include <QStringList>

#include "app/editor_startup.h"

int runFileMode(QApplication& app, const QStringList& arguments, const KvStartupHooks& hooks);
