/*
 * Offers Space presses and releases to the editor's window before Qt delivers them. An event the
 * window takes goes no further; the others follow Qt's normal delivery.
 */
#include "app/kv_app.h"

#include <QKeyEvent>

#include "support/kv_editor_window.h"

KVApp::KVApp(int& argc, char** argv) : QApplication(argc, argv) {}

bool KVApp::notify(QObject* receiver, QEvent* event) {
    if (routeSpaceKey(mainWindow, event)) return true;
    return QApplication::notify(receiver, event);
}

bool routeSpaceKey(KvEditorWindow* window, QEvent* event) {
    if (!window) return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    // The type check above makes this cast valid.
    if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Space) return false;
    return window->handleSpaceKey(type == QEvent::KeyPress);
}
