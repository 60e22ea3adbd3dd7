#pragma once

#include "ConfirmAnswerer.h"

#include <QApplication>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>

// main() of a window test: per-user settings (AutoScan's last port and speed) and backups in
// folders of this process alone, the program's style, questions before Default and Test EEPROM
// answered Yes, then the QTest object.
#define TKL482_WINDOW_TEST_MAIN(TestObject)                                                        \
    int main(int argc, char** argv) {                                                              \
        QTemporaryDir config;                                                                      \
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());                                   \
        QTemporaryDir state;                                                                       \
        qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());                                     \
        QApplication app(argc, argv);                                                              \
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));                   \
        tkl482::test::window::ConfirmAnswerer confirm;                                             \
        TestObject test;                                                                           \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
