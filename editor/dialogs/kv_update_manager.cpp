/*
 * Sends one GET for a small XML description, compares its version with the built-in one and
 * reports through message boxes. startCheck issues the request, the network manager's finished
 * signal brings the reply to autoUpd_Parse, and handleAnswer reads it and may call offerDownload.
 * manual_ carries the kind of check from request to answer: failures and "no update" are shown
 * only after a manual one, while a newer version is offered after either.
 */
#include "dialogs/kv_update_manager.h"

#include <QDate>
#include <QDesktopServices>
#include <QDomDocument>
#include <QIcon>
#include <QMessageBox>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QVersionNumber>
#include <cstdio>

#include "binding/kv_progress_sink.h"
#include "support/kv_settings.h"
#include "support/web_host.h"

namespace {

const char* const kCurrentVersion = "4.0.0";
const char* const kDescriptionPath = "/updates/morvanevarnel4_win.txt";
const char* const kRootTag = "MorvaneVarnel";
const char* const kAppIcon = ":/resources/myApp_icon.png";
constexpr int kProgressStart = 10;
constexpr int kProgressTotal = 100;

void showBox(const QString& text, const QString& informative) {
    QMessageBox box;
    box.setIconPixmap(QIcon(kAppIcon).pixmap(64, 64));
    box.setText(text);
    box.setInformativeText(informative);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

}  // namespace

KvUpdateManager::KvUpdateManager(KvProgressSink* window)
    : QObject(nullptr), window_(window), currentVersion_(kCurrentVersion), network_(this) {
    // Connected once for the manager, not per reply, so each request startCheck sends ends in
    // autoUpd_Parse.
    connect(&network_, &QNetworkAccessManager::finished, this, &KvUpdateManager::autoUpd_Parse);
}

QUrl KvUpdateManager::updateDescriptionUrl() {
    return QUrl(QStringLiteral("http://%1%2").arg(KvSettings::updateHost(), kDescriptionPath));
}

bool KvUpdateManager::isNewer(const QString& current, const QString& offered) {
    const QVersionNumber offeredVersion = QVersionNumber::fromString(offered.trimmed());
    // Segments compare as numbers, so 4.10.0 is later than 4.9.0. Text that does not begin with a
    // number parses to a null version and is never newer.
    return !offeredVersion.isNull() && QVersionNumber::fromString(current) < offeredVersion;
}

bool KvUpdateManager::automaticCheckDue() {
    // A setting that is absent falls back to kAutoUpdateCheckWhenAbsent.
    if (!QSettings().value(KvSettings::kEnableAutoUpdate.key, KvSettings::kAutoUpdateCheckWhenAbsent).toBool())
        return false;
    const QDate last =
        QDate::fromString(KvSettings::read(KvSettings::kLastAutoUpdate), KvSettings::kLastAutoUpdateFormat);
    const QDate today = QDate::currentDate();
    // A value that is not a date counts as earlier than today.
    if (last.isValid() && last >= today) return false;
    // Used up before the request: one automatic check a day, answered or not.
    KvSettings::write(KvSettings::kLastAutoUpdate, today.toString(KvSettings::kLastAutoUpdateFormat));
    return true;
}

void KvUpdateManager::startCheck(bool automatic) {
    // Set even when an automatic check then turns out not to be due; in that case no request goes
    // out and checkFinished is not emitted.
    manual_ = !automatic;
    if (automatic && !automaticCheckDue()) return;
    network_.get(QNetworkRequest(updateDescriptionUrl()));
    if (manual_ && window_) window_->updateProgress(kProgressStart, kProgressTotal);
}

void KvUpdateManager::autoUpd_Parse(QNetworkReply* reply) {
    // Deletion waits for control to return to the event loop that called this slot, so the reply
    // stays readable in handleAnswer even while a message box runs its own loop.
    reply->deleteLater();
    // Progress is completed before handling, since handleAnswer can block in a modal box.
    if (window_) window_->updateProgress(kProgressTotal, kProgressTotal);
    handleAnswer(reply);
    emit checkFinished();
}

void KvUpdateManager::handleAnswer(QNetworkReply* reply) {
    if (reply->error() != QNetworkReply::NoError) {
        if (manual_) showBox(tr("Check For Update failed"), tr("%1. \n").arg(reply->errorString()));
        return;
    }
    QDomDocument document;
    if (!document.setContent(reply->readAll())) {
        if (manual_)
            showBox(tr("Check For Update failed"),
                    tr("The software has encountered an internal error with checking for updates. \n"));
        return;
    }
    const QDomElement root = document.documentElement();
    descriptionName_ = root.tagName().replace("Morvane", "Morvane ");
    if (root.tagName() != kRootTag) {
        std::fprintf(stderr, "%s is Not a %s update file, \n", qPrintable(descriptionName_), kRootTag);
        return;
    }
    const QDomNode first = root.firstChild();
    // The version element must be the root's first child; anything else there ends the check
    // silently, even a manual one.
    if (first.isNull() || !first.isElement() || first.toElement().tagName() != "version") return;
    newVersion_ = first.toElement().text();
    if (isNewer(currentVersion_, newVersion_)) {
        const QDomNode next = first.nextSibling();
        // Notes count only when they directly follow the version element; otherwise the offer has
        // empty details.
        offerDownload(next.isElement() && next.toElement().tagName() == "notes" ? next.toElement().text() : QString());
    } else if (manual_) {
        showBox(tr("Updates Not Available"), tr("You are running the latest version of the software. \n"));
    }
}

void KvUpdateManager::offerDownload(const QString& notes) {
    QMessageBox box;
    box.setIconPixmap(QIcon(kAppIcon).pixmap(64, 64));
    box.setText(tr("Updates Available"));
    box.setInformativeText(tr("Do you want to download version V%1 from our download site?").arg(newVersion_));
    box.setDetailedText(notes);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    if (box.exec() == QMessageBox::Yes) QDesktopServices::openUrl(kvWebPage("/downloads"));
}
