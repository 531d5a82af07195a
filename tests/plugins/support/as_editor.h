// Runs a piece of a test as the editor would: in a child process with the
// editor's organisation and application name and a default-constructed
// QSettings, so neither side reads from a cache of its own.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSettings>
#include <functional>

// True when body returned true and QSettings wrote without error.
inline bool asEditor(const std::function<bool(QSettings&)>& body) {
    const pid_t child = fork();
    if (child == 0) {
        QCoreApplication::setOrganizationName("MorvaneLabs");
        QCoreApplication::setApplicationName("morvanevarnel4");
        bool ok;
        {
            QSettings settings;
            ok = body(settings);
            settings.sync();
            ok = ok && settings.status() == QSettings::NoError;
        }
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
