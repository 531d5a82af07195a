// The update check against a local server only: the daily rule, the three
// answers (newer, not newer, failure), other documents, and versions
// compared as versions.
#include <QAbstractButton>
#include <QDate>
#include <QMessageBox>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "binding/kv_progress_sink.h"
#include "dialogs/kv_update_manager.h"
#include "editor/support/modal_answer.h"
#include "editor/support/qt_test_registry.h"
#include "settings_store.h"

namespace {

// Answers every GET with one fixed HTTP response and counts the requests.
class FixedAnswerServer : public QObject {
public:
    // Port 0 lets the system choose a free port, so tests cannot collide on a fixed number. The
    // server shares the test's thread and answers only while the test runs the event loop.
    explicit FixedAnswerServer(QByteArray body, int status = 200) : body_(std::move(body)), status_(status) {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting sockets, so the loop takes
            // them until none is left.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request can arrive in pieces, so the text is collected until the blank
                    // line that ends the headers. The buffer is shared by all connections and
                    // never cleared, which suits a server that gets one request per test.
                    request_ += socket->readAll();
                    if (!request_.contains("\r\n\r\n")) return;
                    ++requests;
                    socket->write("HTTP/1.1 " + QByteArray::number(status_) + " X\r\nContent-Length: " +
                                  QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
                    // The socket closes only after the pending answer has been written out.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort()); }
    int requests = 0;
    QByteArray lastRequest() const { return request_; }

private:
    QTcpServer server_;
    QByteArray body_;
    QByteArray request_;
    int status_;
};

struct ProgressLog : KvProgressSink {
    QList<int> done;
    // Keeps just the first number of each report, in order, so a test can compare the whole
    // sequence.
    void updateProgress(int d, int) override { done << d; }
};

struct ShownBox {
    QString text;
    QString informative;
    QString detail;
};

// Runs a check and returns the message box it showed (empty text: none).
ShownBox runCheck(KvUpdateManager& manager, bool automatic) {
    ShownBox shown;
    // Armed before the check starts, because a modal box blocks its caller until something presses
    // a button.
    answerNextModal([&shown](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (!box) return;
        shown = {box->text(), box->informativeText(), box->detailedText()};
        // Where a box offers No, that is pressed to decline the offer; a box without it is closed
        // with Ok.
        QAbstractButton* no = box->button(QMessageBox::No);
        (no ? no : box->button(QMessageBox::Ok))->click();
    });
    // Connected before startCheck(), so the spy is in place when the answer arrives. The result of
    // the wait is not checked here; callers judge by the box and the request count.
    QSignalSpy finished(&manager, &KvUpdateManager::checkFinished);
    manager.startCheck(automatic);
    finished.wait(3000);
    // Keeps the event loop running a little longer, so a box that opens around the time of the
    // signal is still answered.
    QTest::qWait(50);
    // A check that shows no box leaves the answer armed; it must not outlive
    // shown.
    disarmModalAnswer();
    return shown;
}

const QByteArray kLatest = "<MorvaneVarnel><version>4.0.0</version></MorvaneVarnel>";
// Offers 4.1 against the 4.0.0 of kLatest. Its notes are expected as the detailed text of the box.
const QByteArray kNewer = "<MorvaneVarnel><version>4.1</version><notes>Faster compute.</notes></MorvaneVarnel>";

// Uses the same yyyyMMdd form as LAST_AUTOUPD, so the two can be compared as text.
QString today() { return QDate::currentDate().toString("yyyyMMdd"); }

}  // namespace

// Runs the update check against a small server inside the test, whose address is passed through
// the UPDATE_HOST setting. That setting must be stored before startCheck(), and the event loop
// must run afterwards for the server to answer. Results are judged from outside: the number of
// requests, the message box shown, the progress reports and the stored date. Automatic checks
// follow the daily rule and stay silent unless there is something newer; manual ones also report
// failures and the lack of an update.
class KvUpdateManagerTest : public QObject {
    Q_OBJECT
private slots:
    void init() { useEmptyEditorSettings(); }

    void versionsCompareAsVersions_data() {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<bool>("newer");
        QTest::newRow("same") << "4.0.0" << false;
        QTest::newRow("minor") << "4.1" << true;
        QTest::newRow("two digit patch") << "4.0.10" << true;
        // Compared as text, "10.0.0" would sort before "4.0.0", so this row requires a comparison
        // by number.
        QTest::newRow("two digit major") << "10.0.0" << true;
        QTest::newRow("older") << "3.9.9" << false;
        QTest::newRow("not a version") << "soon" << false;
    }
    void versionsCompareAsVersions() {
        QFETCH(QString, offered);
        QFETCH(bool, newer);
        QCOMPARE(KvUpdateManager::isNewer("4.0.0", offered), newer);
    }

    // last: LAST_AUTOUPD ("" absent); enabled: ENABLE_AUTOUPD (-1 absent).
    void dailyRule_data() {
        QTest::addColumn<int>("enabled");
        QTest::addColumn<QString>("last");
        QTest::addColumn<int>("requests");
        // An absent key counts as off: an automatic check needs a stored 1.
        QTest::newRow("never enabled") << -1 << "" << 0;
        QTest::newRow("disabled") << 0 << "" << 0;
        QTest::newRow("enabled, never run") << 1 << "" << 1;
        QTest::newRow("ran today") << 1 << today() << 0;
        QTest::newRow("ran yesterday") << 1 << QDate::currentDate().addDays(-1).toString("yyyyMMdd") << 1;
        // A last date that cannot be read does not block the check; it is treated like a day other
        // than today.
        QTest::newRow("not a date") << 1 << "garbage" << 1;
    }
    void dailyRule() {
        QFETCH(int, enabled);
        QFETCH(QString, last);
        QFETCH(int, requests);
        FixedAnswerServer server(kLatest);
        QSettings settings;
        settings.setValue("UPDATE_HOST", server.host());
        if (enabled >= 0) settings.setValue("ENABLE_AUTOUPD", enabled);
        if (!last.isEmpty()) settings.setValue("LAST_AUTOUPD", last);
        KvUpdateManager manager(nullptr);
        if (requests) {
            QSignalSpy finished(&manager, &KvUpdateManager::checkFinished);
            manager.startCheck(true);
            // The date is already stored when startCheck() returns, before the test waits for the
            // answer. So the day is used up by starting a check, not by its success.
            QCOMPARE(QSettings().value("LAST_AUTOUPD").toString(), today());
            QVERIFY(finished.wait(3000));
        } else {
            manager.startCheck(true);
            // There is no signal to wait for here, so 100 ms of event handling gives an unwanted
            // request time to reach the server and be counted.
            QTest::qWait(100);
        }
        QCOMPARE(server.requests, requests);
        if (requests) QVERIFY(server.lastRequest().startsWith("GET /updates/morvanevarnel4_win.txt HTTP/1.1"));
    }

    void answers_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("detail");
        QTest::newRow("latest, manual") << kLatest << 200 << false << "Updates Not Available"
                                        << "";
        // The same answer that gives a manual check its "Updates Not Available" box shows nothing
        // in an automatic one.
        QTest::newRow("latest, automatic") << kLatest << 200 << true << ""
                                           << "";
        QTest::newRow("newer, manual") << kNewer << 200 << false << "Updates Available"
                                       << "Faster compute.";
        QTest::newRow("newer, automatic") << kNewer << 200 << true << "Updates Available"
                                          << "Faster compute.";
        QTest::newRow("server error, manual") << kLatest << 500 << false << "Check For Update failed"
                                              << "";
        QTest::newRow("server error, automatic") << kLatest << 500 << true << ""
                                                 << "";
        QTest::newRow("not XML, manual") << QByteArray("<<<") << 200 << false << "Check For Update failed"
                                         << "";
        // This is well-formed XML, so it is not a failure, but the root is not the expected one.
        // Even a manual check then ends without a box.
        QTest::newRow("other root") << QByteArray("<Other><version>9</version></Other>") << 200 << false << ""
                                    << "";
        // The version has to come first under the root. Here 9 would be newer than 4.0.0, yet
        // notes in front of it mean no box is shown.
        QTest::newRow("notes first") << QByteArray(
                                            "<MorvaneVarnel><notes>x</notes><version>9</version></MorvaneVarnel>")
                                     << 200 << false << ""
                                     << "";
    }
    void answers() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, automatic);
        QFETCH(QString, text);
        QFETCH(QString, detail);
        FixedAnswerServer server(body, status);
        QSettings settings;
        settings.setValue("UPDATE_HOST", server.host());
        // With this key at 1 and LAST_AUTOUPD absent, the daily rule lets the automatic rows
        // through, so every row makes exactly one request.
        settings.setValue("ENABLE_AUTOUPD", 1);
        ProgressLog progress;
        KvUpdateManager manager(&progress);
        const ShownBox shown = runCheck(manager, automatic);
        QCOMPARE(server.requests, 1);
        QCOMPARE(shown.text, text);
        QCOMPARE(shown.detail, detail);
        // A manual check reports 10 and then 100, an automatic one only 100. Failed checks must
        // reach 100 too, since the same lists apply to the error rows.
        const QList<int> expected = automatic ? QList<int>{100} : QList<int>{10, 100};
        QCOMPARE(progress.done, expected);
    }

    void unreachableServerFailsManualCheck() {
        // Listening briefly and then closing yields a port number on which nothing answers, so the
        // connection fails without leaving the machine.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        const quint16 port = closed.serverPort();
        closed.close();
        QSettings().setValue("UPDATE_HOST", QStringLiteral("127.0.0.1:%1").arg(port));
        KvUpdateManager manager(nullptr);
        QCOMPARE(runCheck(manager, false).text, QString("Check For Update failed"));
    }
};
KV_QT_TEST(KvUpdateManagerTest);
#include "kv_update_manager_test.moc"
