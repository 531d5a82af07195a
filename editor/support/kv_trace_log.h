// The editor's in-memory trace: one line per step, written to a file only
// when the user asks for it in the error report.
#pragma once
#include <QBuffer>
#include <QString>
#include <QVariant>

class KvTraceLog {
public:
    KvTraceLog();
    ~KvTraceLog();
    KvTraceLog(const KvTraceLog&) = delete;
    KvTraceLog& operator=(const KvTraceLog&) = delete;

    // "message - value\n"; a date and time in Qt's text date format.
    void trace(const QString& message, const QVariant& value);
    // "message - 0x...\n"
    void tracePointer(const QString& message, const void* pointer);

    // Writes the whole trace to path and closes the buffer: later lines are
    // dropped. Returns false (and says why on the standard error stream)
    // when the file cannot be opened; the buffer is then kept.
    bool dump(const QString& path);

    QByteArray contents() const { return buffer_.data(); }

private:
    void append(const QString& message, const QByteArray& value);
    QBuffer buffer_;
};

// The program-wide trace that main creates; null before and after. Tracing
// through these helpers is a no-op while there is none.
KvTraceLog* kvTraceLog();
void setKvTraceLog(KvTraceLog* log);
void kvTrace(const QString& message, const QVariant& value);
void kvTracePointer(const QString& message, const void* pointer);
