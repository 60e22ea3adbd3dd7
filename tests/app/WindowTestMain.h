#pragma once

#include <QApplication>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>

// main() of a window test: per-user settings (AutoScan's last port and speed) in a folder of
// this process alone, the program's style, then the QTest object.
#define TKL482_WINDOW_TEST_MAIN(TestObject)                                                        \
    int main(int argc, char** argv) {                                                              \
        QTemporaryDir config;                                                                      \
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());                                   \
        QApplication app(argc, argv);                                                              \
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));                   \
        TestObject test;                                                                           \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
