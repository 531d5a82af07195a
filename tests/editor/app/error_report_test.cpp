// The fatal-error report: its texts, the trace line it adds, the trace
// dump and the knowledge-base search.
#include <QAbstractButton>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "app/error_report.h"
#include "editor/support/modal_answer.h"
#include "editor/support/qt_test_registry.h"
#include "support/kv_trace_log.h"

// Receives links in place of the desktop's browser. QDesktopServices finds the receiver by method
// name, so open must stay a slot that takes a QUrl.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

class ErrorReportTest : public QObject {
    Q_OBJECT
private slots:
    // An empty title drops the separator as well, so the text starts directly with the code.
    void textJoinsTitleAndCode_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("with title") << 2005 << "IPC Memory Verify Failed"
                                    << "IPC Memory Verify Failed - Error Code: 2005";
        QTest::newRow("no title") << 2000 << ""
                                  << "Error Code: 2000";
    }
    void textJoinsTitleAndCode() {
        QFETCH(int, code);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QCOMPARE(errorReportText(code, title), text);
    }

    void informativeTextStartsWithTheDetail() {
        QVERIFY(errorReportInformativeText("").startsWith("<p>The plug-in has encounterred an error"));
        QVERIFY(errorReportInformativeText("cannot load").startsWith("cannot load<p>"));
    }

    // The ampersand in the search text must become %26, or it would start a new query parameter
    // and cut the search short.
    void knowledgeBaseQueryIsEncoded() {
        QSettings().setValue("WEB_HOST", "kb.example.org");
        const QUrl url = knowledgeBaseSearch("IPC Memory Verify Failed - Error Code: 2005 & more");
        QSettings().remove("WEB_HOST");
        QCOMPARE(url.toString(QUrl::FullyEncoded),
                 QString("http://kb.example.org/support/kb/index.php?View=search&s=1&"
                         "q=IPC%20Memory%20Verify%20Failed%20-%20Error%20Code%3A%202005%20%26%20more&sb=Go"));
    }

    void reportShowsCodeAndDumpsTheTrace() {
        QTemporaryDir dir;
        const QString path = dir.filePath("dumped.txt");
        KvTraceLog log;
        log.trace("before", "begin");
        QString shownText, informative, defaultButton;
        // The answer is prepared before showErrorReport is called, because that call does not
        // return until its modal box has been answered.
        answerNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            shownText = box->text();
            informative = box->informativeText();
            defaultButton = box->defaultButton()->text();
            QVERIFY(buttonWithText(box, "Search Knowledge Base"));
            QVERIFY(box->button(QMessageBox::Cancel));
            // Prepared before Dump Trace is clicked, since the click leads to a second modal
            // dialog that needs its own answer.
            answerNextModal([&](QWidget* dialog) {
                auto* files = qobject_cast<QFileDialog*>(dialog);
                QVERIFY(files);
                QCOMPARE(files->windowTitle(), QString("Save File"));
                files->selectFile(path);
                // QFileDialog makes accept protected while QDialog has it public. The cast gets
                // past that, and the virtual call still runs the file dialog's own version.
                static_cast<QDialog*>(files)->accept();
            });
            buttonWithText(box, "Dump Trace")->click();
        });
        showErrorReport(&log, 2005, "IPC Memory Verify Failed", "");
        // The box's texts were copied out while it was open; they are compared here, where a
        // failure ends the test itself and not just the lambda.
        QCOMPARE(shownText, QString("IPC Memory Verify Failed - Error Code: 2005"));
        QVERIFY(informative.startsWith("<p>"));
        QCOMPARE(defaultButton, QString("Dump Trace"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The report adds its own line to the trace before the dump is written, so the file holds
        // the earlier entry first and the error last.
        QCOMPARE(file.readAll(), QByteArray("before - begin\nError - IPC Memory Verify Failed - Error Code: 2005\n"));
    }

    void reportSearchesTheKnowledgeBase() {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("http", &catcher, "open");
        KvTraceLog log;
        answerNextModal([](QWidget* modal) { buttonWithText(modal, "Search Knowledge Base")->click(); });
        showErrorReport(&log, 2000, "", "detail");
        // The handler is removed before the comparisons, as a failing one returns early and would
        // leave it pointing at a destroyed catcher.
        QDesktopServices::unsetUrlHandler("http");
        QCOMPARE(catcher.opened.size(), 1);
        QCOMPARE(catcher.opened[0].path(), QString("/support/kb/index.php"));
        // The search carries only the title and code text. The detail passed to the report is left
        // out, and with no title the query is just the code.
        QCOMPARE(catcher.opened[0].query(QUrl::FullyEncoded),
                 QString("View=search&s=1&q=Error%20Code%3A%202000&sb=Go"));
    }

    // Cancel still leaves the error line in the trace, because logging does not depend on which
    // button is chosen.
    void cancelDoesNothingMore() {
        KvTraceLog log;
        answerNextModal(
            [](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Cancel)->click(); });
        showErrorReport(&log, 2007, "Unknown Exception from GUI", "");
        QCOMPARE(log.contents(), QByteArray("Error - Unknown Exception from GUI - Error Code: 2007\n"));
    }
};

KV_QT_TEST(ErrorReportTest);
#include "error_report_test.moc"
