/*
 * Lets the shared-memory exchange drive the program through callbacks: kvIpcRunEditorExchange gets
 * a host object and calls back for tracing, error reports, the window and the release of the
 * program's objects. The host holds only references, so the application, hooks and objects must
 * outlive the exchange.
 */
#include "app/shared_memory_mode.h"

#include <QCoreApplication>
#include <QDateTime>

#include "app/editor_memory.h"
#include "app/error_report.h"
#include "ipc/kv_ipc_editor_exchange.h"

namespace {

// The program's side of the exchange: trace, report, window.
class EditorExchangeHost : public KvIpcEditorHost {
public:
    EditorExchangeHost(QApplication& app, const KvStartupHooks& hooks, KvProgramObjects& objects)
        : app_(app), hooks_(hooks), objects_(objects) {}

    void trace(const char* message, const char* value) override { kvTrace(message, value); }
    void tracePointer(const char* message, const void* pointer) override { kvTracePointer(message, pointer); }
    void traceNow(const char* message) override { kvTrace(message, QDateTime::currentDateTime()); }

    // The leading :: picks the free function; without it the name would find this member.
    void showErrorReport(int code, const char* title) override {
        ::showErrorReport(kvTraceLog(), code, QCoreApplication::translate("KvStartup", title), QString());
    }

    void releaseProgramObjects() override { objects_.release(); }

    KvIpcWindowOutcome runWindow(const KvPlanes& planes) override {
        // A picture too large to edit ends with its text as the record's message.
        const qint64 limit = hooks_.memoryLimit ? hooks_.memoryLimit() : editorMemoryLimit();
        // Checked before the window is made, so a refused picture never reaches makeWindow.
        requireEditorMemory(QSize(planes.width, planes.height), KvPlaneOwner::Plugin, limit);
        std::unique_ptr<KvEditorWindow> window = hooks_.makeWindow(planes);
        ::runWindow(app_, *window);
        KvIpcWindowOutcome outcome;
        outcome.result = window->result();
        // Colour changes count only with OK: a cancelled window reports false whatever was
        // adjusted in it.
        outcome.colorsAdjusted = outcome.result == KV_WINDOW_OK && window->colorsAdjusted();
        return outcome;
    }

private:
    QApplication& app_;
    const KvStartupHooks& hooks_;
    KvProgramObjects& objects_;
};

}  // namespace

int runSharedMemoryMode(QApplication& app, const KvStartupHooks& hooks, KvProgramObjects& objects) {
    EditorExchangeHost host(app, hooks, objects);
    return kvIpcRunEditorExchange(host);
}
