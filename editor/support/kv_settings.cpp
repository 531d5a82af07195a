#include "support/kv_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include "support/kv_trace_log.h"

std::unique_ptr<QSettings> KvSettings::openForWriting(int waitMs) {
    auto store = std::make_unique<QSettings>();
    const QString file = store->fileName();
    QDir().mkpath(QFileInfo(file).absolutePath());
    // The lock Qt takes when it saves: taken here with an end to the wait,
    // then let go, so that Qt's own taking of it finds it free. A lock that
    // cannot be taken or broken in time means the write is given up.
    QLockFile lock(file + QStringLiteral(".lock"));
    if (!lock.tryLock(waitMs)) {
        kvTrace("KQ-Settings, store locked, not written", lock.fileName());
        return nullptr;
    }
    lock.unlock();
    return store;
}
