// Opening a file the user named for reading, without ever blocking: a FIFO,
// a device or a folder under the chosen name is refused before anything is
// read from it.
#pragma once
#include <QString>

// A read-only descriptor (close-on-exec) of the regular file at path (links
// are followed), or -1 with the reason in *why.
int openRegularFileForReading(const QString& path, QString* why);
