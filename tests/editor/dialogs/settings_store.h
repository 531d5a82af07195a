// Each test case starts from an empty settings store in the program's own
// XDG_CONFIG_HOME, under the names the editor's start-up sets.
#pragma once
#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

inline void useEmptyEditorSettings() {
    QCoreApplication::setOrganizationName("MorvaneLabs");
    QCoreApplication::setApplicationName("morvanevarnel4");
    QSettings settings;
    settings.clear();
    settings.sync();
}

inline QString editorSettingsFileText() {
    QSettings().sync();
    QFile file(QSettings().fileName());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}
