// A settings store whose lock file cannot be taken: left as a folder (which
// no one can remove as a stale lock), or held by a live process. Undone when
// the object goes.
#pragma once
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QString>
#include <memory>

class LockedStore {
public:
    enum Kind { LeftAsFolder, HeldByLiveProcess };

    explicit LockedStore(Kind kind) : path_(QSettings().fileName() + QStringLiteral(".lock")) {
        QDir().mkpath(QFileInfo(path_).absolutePath());
        if (kind == LeftAsFolder) {
            QDir().mkpath(path_ + QStringLiteral("/inside"));
        } else {
            // This process is alive, so its lock is never stale.
            held_ = std::make_unique<QLockFile>(path_);
            held_->tryLock(0);
        }
    }
    ~LockedStore() {
        held_.reset();
        QDir(path_).removeRecursively();
    }
    bool holds() const { return held_ ? held_->isLocked() : QFileInfo(path_).isDir(); }

private:
    QString path_;
    std::unique_ptr<QLockFile> held_;
};
