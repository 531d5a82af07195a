/*
 * Builds the texts of a fatal error and shows them in a modal box, then acts on the button that
 * closed it. The same line, made of title and code, is the box's main text, the trace entry and
 * the search query, so all three match. The box closes before the trace is saved or the browser
 * opened, and one report allows one of these actions.
 */
#include "app/error_report.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "support/kv_trace_log.h"
#include "support/web_host.h"

namespace {
const char* const kIcon = ":/resources/myApp_icon.png";
const char* const kKnowledgeBasePath = "/support/kb/index.php";
const char* const kTraceFileName = "kvtrace.txt";
const char* const kWindowTitle = "Morvane Varnel 4";

QString tr(const char* text) { return QCoreApplication::translate("KvErrorReport", text); }

QString proposedTracePath() {
    return QDir::homePath() + QDir::separator() + "Desktop" + QDir::separator() + kTraceFileName;
}

void dumpTrace(KvTraceLog* log) {
    const QString path = QFileDialog::getSaveFileName(nullptr, tr("Save File"), proposedTracePath());
    if (log) log->dump(path);
}
}  // namespace

// Code 2000 with the title "Proc Engine Not Found" gives "Proc Engine Not Found - Error Code:
// 2000"; without a title only "Error Code: 2000" remains.
QString errorReportText(int code, const QString& title) {
    const QString codeLine = QString("Error Code: %1").arg(code);
    return title.isEmpty() ? codeLine : title + " - " + codeLine;
}

QString errorReportInformativeText(const QString& detail) {
    return detail + "<p>" +
           tr("The plug-in has encounterred an error, and it will terminate. \n<p>Please contact our techincal "
              "support with the dumped trace file, or \nSearch Morvane Knowledge Base for possible solution.");
}

QUrl knowledgeBaseSearch(const QString& text) {
    // Percent-encoding keeps spaces or an ampersand in the text from breaking up the query: "Code:
    // 2000" becomes "Code%3A%202000".
    const QString query = QString("View=search&s=1&q=%1&sb=Go").arg(QString::fromLatin1(QUrl::toPercentEncoding(text)));
    return kvWebPage(kKnowledgeBasePath, query);
}

// The log may be null: the box still appears, without a trace entry.
void showErrorReport(KvTraceLog* log, int code, const QString& title, const QString& detail) {
    QMessageBox box;
    box.setWindowTitle(kWindowTitle);
    box.setIconPixmap(QPixmap(kIcon));
    const QString text = errorReportText(code, title);
    box.setText(text);
    // Traced before the box opens, so that a dump made from it contains this error.
    if (log) log->trace("Error", text);
    box.setInformativeText(errorReportInformativeText(detail));
    QPushButton* dump = box.addButton(tr("Dump Trace"), QMessageBox::ActionRole);
    QPushButton* search = box.addButton(tr("Search Knowledge Base"), QMessageBox::ActionRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(dump);
    box.exec();
    if (box.clickedButton() == dump) dumpTrace(log);
    else if (box.clickedButton() == search) QDesktopServices::openUrl(knowledgeBaseSearch(text));
}
