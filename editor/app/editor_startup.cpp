/*
 * Brings the program up in a fixed order and hands over to one of two run modes. The look is set
 * and the image limit raised before a picture is read; the trace log is installed before the
 * translator and the engine binding, which both write to it. The engine, the window, the user
 * messages and the memory limit all come through the hooks, so a caller can replace them. Both
 * modes run inside runEditor, while the objects it owns are alive.
 */
#include "app/editor_startup.h"

#include <QApplication>
#include <QDateTime>
#include <QTranslator>

#include <cstdio>

#include "app/app_look.h"
#include "app/editor_memory.h"
#include "app/error_report.h"
#include "app/file_mode.h"
#include "app/image_allocation.h"
#include "app/kv_app.h"
#include "app/program_objects.h"
#include "app/shared_memory_mode.h"
#include "support/kv_settings.h"
#include "support/kv_trace_log.h"
#include "ui/my_main_window.h"

namespace {

// With at least one argument the editor works on a file; without, on the
// segments the host's filter has filled.
const int kFileModeArguments = 2;
const char* const kLoadMarker = "KQ-KvImProc() - load library";

// Turns whatever the factory throws into an error report and a null result, which runEditor
// answers with KV_EXIT_NO_ENGINE. A KvTextError supplies the report's detail; anything else leaves
// it empty. In the trace, a "begin" without its "end" marks a load that threw.
std::unique_ptr<KvImProc> bindEngine(const KvStartupHooks& hooks, KvTraceLog* trace) {
    const QString title = QCoreApplication::translate("KvStartup", "Proc Engine Not Found");
    try {
        // The binding sits below the trace log: its loading is traced here.
        kvTrace(kLoadMarker, "begin");
        std::unique_ptr<KvImProc> binding = hooks.makeBinding();
        kvTrace(kLoadMarker, "end");
        return binding;
    } catch (const KvTextError& error) {
        showErrorReport(trace, KV_ERROR_ENGINE_NOT_FOUND, title, QString::fromUtf8(error.what()));
    } catch (...) {
        showErrorReport(trace, KV_ERROR_ENGINE_NOT_FOUND, title, QString());
    }
    return nullptr;
}

}  // namespace

KvStartupHooks defaultStartupHooks() {
    KvStartupHooks hooks;
    hooks.makeBinding = [] { return std::make_unique<KvImProc>(); };
    // The window is given bare pointers and row sizes, so the planes' owner must outlive it;
    // editFile destroys the window before its images go.
    hooks.makeWindow = [](const KvPlanes& planes) -> std::unique_ptr<KvEditorWindow> {
        return std::make_unique<MyMainWindow>(planes.width, planes.height, planes.argb, planes.argbBytesPerLine,
                                              planes.mask, planes.maskBytesPerLine);
    };
    hooks.tellUser = [](const QString& text) { std::fprintf(stderr, "kvvarnel4_x64: %s\n", qPrintable(text)); };
    hooks.memoryLimit = editorMemoryLimit;
    return hooks;
}

void runWindow(QApplication& app, KvEditorWindow& window) {
    kvTrace("KQ-Main(), show window", "begin");
    QWidget* widget = window.widget();
    if (KvSettings::contains(KvSettings::kGeometry)) widget->show();
    else widget->showMaximized();
    widget->raise();
    kvTrace("KQ-Main(), show window", "end");
    // KVApp::notify routes Space only through this pointer; under a plain QApplication the cast
    // gives null and the key takes its normal path.
    if (auto* kvApp = qobject_cast<KVApp*>(&app)) kvApp->mainWindow = &window;
    window.doPreProcessing(true);
    kvTrace("KQ-Main(), app.exec()", "begin");
    app.exec();
    kvTrace("KQ-Main(), app.exec()", "end");
    // Cleared before returning because the caller may destroy the window at once, as editFile
    // does, and later events would reach a dangling pointer.
    if (auto* kvApp = qobject_cast<KVApp*>(&app)) kvApp->mainWindow = nullptr;
}

int runEditor(QApplication& app, const QStringList& arguments, const KvStartupHooks& hooks) {
    setApplicationIdentity();
    setApplicationLook(app);
    raiseImageAllocationLimit();
    // Declared first so that it goes last, after the program's objects.
    std::unique_ptr<QTranslator> translator;
    KvProgramObjects objects;
    objects.trace = std::make_unique<KvTraceLog>();
    setKvTraceLog(objects.trace.get());
    kvTrace("KQ-Main() Varnel 3 - begin", QDateTime::currentDateTime());
    // Installed before the engine is bound, so that the title of a failed load can be translated.
    translator.reset(installTranslator(app));

    objects.binding = bindEngine(hooks, objects.trace.get());
    if (!objects.binding) return KV_EXIT_NO_ENGINE;
    setKvImProc(objects.binding.get());

    // The program's name counts as an argument: one word after it already selects file mode, which
    // then reports the missing path, since the path is the argument at index 2.
    if (arguments.size() >= kFileModeArguments) return runFileMode(app, arguments, hooks);
    return runSharedMemoryMode(app, hooks, objects);
}
