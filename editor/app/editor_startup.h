// The editor's start-up: identity, look, trace, translator, engine binding,
// then one of the two run modes. Returns the program's exit code.
#pragma once
#include <QStringList>
#include <functional>
#include <memory>

#include "binding/kv_im_proc.h"
#include "ipc/kv_planes.h"
#include "support/kv_editor_window.h"

class QApplication;

// Exit codes of the program.
enum KvExitCode {
    KV_EXIT_OK = 0,
    KV_EXIT_FAILED = -1,
    KV_EXIT_NO_ENGINE = -2,
};

// What the start-up builds; tests replace them.
struct KvStartupHooks {
    std::function<std::unique_ptr<KvImProc>()> makeBinding;
    std::function<std::unique_ptr<KvEditorWindow>(const KvPlanes&)> makeWindow;
    // A failure the user must hear of (file mode); the default writes it to
    // the standard error stream.
    std::function<void(const QString&)> tellUser;
    // The most memory the editor may take for a picture (editor_memory.h).
    std::function<qint64()> memoryLimit;
};

// The program's own: the engine from the library, the editor's window.
KvStartupHooks defaultStartupHooks();

// arguments as QCoreApplication::arguments() gives them (program first).
int runEditor(QApplication& app, const QStringList& arguments, const KvStartupHooks& hooks);

// Shows the window (maximised unless a geometry was saved), hands it the
// Space key and runs the event loop until it closes.
void runWindow(QApplication& app, KvEditorWindow& window);
