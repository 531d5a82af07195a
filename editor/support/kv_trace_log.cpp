/*
 * Collects text lines in a memory buffer and writes them to a file on request. The kvTrace helpers
 * forward to the registered log and drop the line when there is none. Both trace methods meet in
 * append, which does nothing once dump has closed the buffer.
 */
#include "support/kv_trace_log.h"

#include <QDateTime>
#include <QFile>

#include <cstdio>

namespace {
KvTraceLog* gTraceLog = nullptr;

QByteArray valueText(const QVariant& value) {
    // QVariant's own conversion writes dates in ISO form: the trace keeps
    // Qt's text date format.
    if (value.typeId() == QMetaType::QDateTime) return value.toDateTime().toString(Qt::TextDate).toUtf8();
    return value.toString().toUtf8();
}
}  // namespace

KvTraceLog::KvTraceLog() { buffer_.open(QIODevice::ReadWrite); }

KvTraceLog::~KvTraceLog() {
    // Clears the global only while it points here, so destroying a log that was replaced leaves
    // the newer one registered.
    if (gTraceLog == this) gTraceLog = nullptr;
}

void KvTraceLog::append(const QString& message, const QByteArray& value) {
    if (!buffer_.isOpen()) return;
    buffer_.write(message.toUtf8() + " - " + value + "\n");
}

void KvTraceLog::trace(const QString& message, const QVariant& value) { append(message, valueText(value)); }

void KvTraceLog::tracePointer(const QString& message, const void* pointer) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    append(message, QByteArray(text));
}

bool KvTraceLog::dump(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "Could not open %s for writing: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    // Writing left the position at the end; without the seek readAll would return nothing.
    buffer_.seek(0);
    file.write(buffer_.readAll());
    buffer_.close();
    file.close();
    return true;
}

KvTraceLog* kvTraceLog() { return gTraceLog; }
void setKvTraceLog(KvTraceLog* log) { gTraceLog = log; }

void kvTrace(const QString& message, const QVariant& value) {
    if (gTraceLog) gTraceLog->trace(message, value);
}

void kvTracePointer(const QString& message, const void* pointer) {
    if (gTraceLog) gTraceLog->tracePointer(message, pointer);
}
