// Asks the maker's download server whether a newer editor exists: at most
// once a day when the user enabled it, or on demand. The answer is a small
// XML document; a newer version offers the downloads page in the browser.
#pragma once
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

class KvProgressSink;
class QNetworkReply;

class KvUpdateManager : public QObject {
    Q_OBJECT
public:
    explicit KvUpdateManager(KvProgressSink* window);

    void startCheck(bool automatic);
    // http://<UPDATE_HOST setting>/updates/morvanevarnel4_win.txt
    static QUrl updateDescriptionUrl();
    // true when offered is a later version than current, compared as versions.
    static bool isNewer(const QString& current, const QString& offered);

signals:
    // After each answer has been handled (tests wait on it).
    void checkFinished();

public slots:
    void autoUpd_Parse(QNetworkReply* reply);

private:
    bool automaticCheckDue();
    void handleAnswer(QNetworkReply* reply);
    void offerDownload(const QString& notes);

    KvProgressSink* window_;
    QString currentVersion_;
    QString newVersion_;
    QString descriptionName_;
    QNetworkAccessManager network_;
    bool manual_ = false;
};
