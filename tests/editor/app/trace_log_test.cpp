// The in-memory trace: line formats, the dump, and what happens after it.
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "editor/support/qt_test_registry.h"
#include "support/kv_trace_log.h"

// Exercises the in-memory trace log from a single line up to the program-wide hook. Each traced
// call adds one line made of the message, " - " and the value, and contents() returns what has
// been collected so far. A dump that succeeds ends the collecting, while one that fails leaves the
// log running. The free function kvTrace() goes through whichever log setKvTraceLog() registered,
// and does nothing when there is none.
class TraceLogTest : public QObject {
    Q_OBJECT
private slots:
    void linesHoldMessageSeparatorAndValue() {
        KvTraceLog log;
        log.trace("KQ-Main(), show window", "begin");
        log.trace("count", 42);
        const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
        // The message already contains " - ", and it is kept as it stands: the line reads "... -
        // begin - " followed by the date.
        log.trace("KQ-Main() Varnel 3 - begin", when);
        log.tracePointer("KQ-Main(), get Mask from IPC - end", reinterpret_cast<const void*>(0x1f00));
        QCOMPARE(log.contents(), QByteArray("KQ-Main(), show window - begin\n"
                                            "count - 42\n"
                                            "KQ-Main() Varnel 3 - begin - " +
                                            when.toString(Qt::TextDate).toUtf8() +
                                            "\n"
                                            "KQ-Main(), get Mask from IPC - end - 0x1f00\n"));
    }

    void dumpWritesEveryLineAndClosesTheTrace() {
        QTemporaryDir dir;
        const QString path = dir.filePath("kvtrace.txt");
        KvTraceLog log;
        log.trace("first", "begin");
        log.trace("second", "end");
        QVERIFY(log.dump(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("first - begin\nsecond - end\n"));
        // Lines after a dump are dropped without harm.
        log.trace("later", "x");
        QVERIFY(!log.contents().contains("later"));
    }

    void failedDumpKeepsTheTrace() {
        KvTraceLog log;
        log.trace("kept", "1");
        // An empty path and a missing folder both make dump() return false, and neither may drop
        // "kept" or stop later lines.
        QVERIFY(!log.dump(QString()));
        QVERIFY(!log.dump("/no/such/folder/kvtrace.txt"));
        log.trace("still", "2");
        QCOMPARE(log.contents(), QByteArray("kept - 1\nstill - 2\n"));
    }

    void programWideTraceIsOptional() {
        QVERIFY(kvTraceLog() == nullptr);
        kvTrace("nowhere", "dropped");
        {
            KvTraceLog log;
            setKvTraceLog(&log);
            kvTrace("program", "wide");
            QCOMPARE(log.contents(), QByteArray("program - wide\n"));
        }
        // Nothing here calls setKvTraceLog(nullptr), so the log has to unregister itself when it
        // is destroyed. Otherwise the global pointer would dangle after the block.
        QVERIFY(kvTraceLog() == nullptr);
    }
};

KV_QT_TEST(TraceLogTest);
#include "trace_log_test.moc"
