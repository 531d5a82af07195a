// The application object: hands the Space key to the main window, which
// uses it as a hold-to-pan key wherever the focus is.
#pragma once
#include <QApplication>

class KvEditorWindow;

class KVApp : public QApplication {
    Q_OBJECT
public:
    KVApp(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Null until the window has been shown.
    KvEditorWindow* mainWindow = nullptr;
};

// The Space-key routing of KVApp::notify: true when the window took the
// event. Apart so that a test can drive it without a second application.
bool routeSpaceKey(KvEditorWindow* window, QEvent* event);
