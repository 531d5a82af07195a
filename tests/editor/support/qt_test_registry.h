// One Qt Test program per folder: each test file registers its test class
// here and the shared main runs them all.
#pragma once
#include <QObject>
#include <functional>

int kvRegisterQtTest(const char* name, std::function<QObject*()> make);

#define KV_QT_TEST(Class) \
    static const int kvQtTestRegistered_##Class = kvRegisterQtTest(#Class, [] { return new Class; })
