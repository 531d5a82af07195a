// The lock file beside a settings file, taken around every read-modify-write.
// It follows the protocol of Qt's QLockFile (exclusive creation of
// "<file>.lock" holding the owner's pid, program name, host name and machine
// ids), so the editor's QSettings and the plug-ins exclude each other.
#pragma once
#include <string>

namespace kvos {

class SettingsFileLock {
public:
    // Waits up to timeoutMs for the lock; a lock whose owner is gone, or that
    // is older than the stale age, is broken. Gives up at once, unlocked, when
    // the lock's place holds something that is not a lock file (a folder, a
    // pipe) or a stale lock that cannot be removed.
    SettingsFileLock(const std::string& settingsPath, int timeoutMs = 10000);
    ~SettingsFileLock();
    SettingsFileLock(const SettingsFileLock&) = delete;
    SettingsFileLock& operator=(const SettingsFileLock&) = delete;

    bool locked() const { return fd_ >= 0; }

private:
    std::string path_;
    int fd_ = -1;

    enum class OtherLock { Held, Stale, NotALock };

    bool tryCreate();
    OtherLock stateOfOtherLock() const;
};

}  // namespace kvos
