// The editor's fatal-error report: the error code, a button to save the
// trace to a file and one to search the maker's knowledge base. Returns
// when the user has closed it; the caller then ends the program.
#pragma once
#include <QString>
#include <QUrl>

class KvTraceLog;

// Codes the start-up and the shared-memory exchange report.
enum KvErrorCode {
    KV_ERROR_ENGINE_NOT_FOUND = 2000,
    KV_ERROR_IPC_VERIFY = 2005,
    KV_ERROR_UNKNOWN_FROM_GUI = 2007,
};

void showErrorReport(KvTraceLog* log, int code, const QString& title, const QString& detail);

// The parts of the report, apart for the tests.
QString errorReportText(int code, const QString& title);
QString errorReportInformativeText(const QString& detail);
QUrl knowledgeBaseSearch(const QString& text);
