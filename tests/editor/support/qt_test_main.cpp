// The shared main of the editor's Qt Test programs. Every program gets its
// own settings and temporary folders, so programs that ctest runs side by
// side never see each other's files.
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <utility>
#include <vector>

#include "editor/support/qt_test_registry.h"

namespace {
std::vector<std::pair<const char*, std::function<QObject*()>>>& registry() {
    static std::vector<std::pair<const char*, std::function<QObject*()>>> tests;
    return tests;
}
}  // namespace

int kvRegisterQtTest(const char* name, std::function<QObject*()> make) {
    registry().emplace_back(name, std::move(make));
    return static_cast<int>(registry().size());
}

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("TMPDIR", home.path().toUtf8());
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int failures = 0;
    for (auto& [name, make] : registry()) {
        std::unique_ptr<QObject> test(make());
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures;
}
