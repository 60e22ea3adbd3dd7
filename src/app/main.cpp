// TKL482: the configuration program.
#include "app/ConsoleOutput.h"
#include "app/StartupProbe.h"
#include "app/StopSignals.h"
#include "app/WindowPlacement.h"
#include "app/WindowRules.h"
#include "app/frmMain.h"

#include <QApplication>
#include <QStyleFactory>
#include <cstdio>

int main(int argc, char** argv) {
    // Answered before any window is made, so that it works without a display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const WindowRules::CommandLineAnswer answer = WindowRules::ParseCommandLine(arguments);
    // A window program on Windows: the answers go to the console it was started from.
    if (answer.kind != WindowRules::CommandLineAnswer::Kind::Window)
        reachConsoleOutput();
    switch (answer.kind) {
    case WindowRules::CommandLineAnswer::Kind::Version:
        return std::fputs("TKL482 " TKL482_VERSION "\n", stdout) < 0 || std::fflush(stdout) != 0;
    case WindowRules::CommandLineAnswer::Kind::Help:
        return std::fputs(WindowRules::kUsage, stdout) < 0 || std::fflush(stdout) != 0;
    case WindowRules::CommandLineAnswer::Kind::Unknown:
        std::fprintf(stderr, "TKL482: unknown option %s\n%s", qPrintable(answer.option),
                     WindowRules::kUsage);
        return 2;
    case WindowRules::CommandLineAnswer::Kind::Window:
        break;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(frmMain::kApplicationTitle));
    // Fusion looks the same on every desktop and scales cleanly; the bare Windows style does not.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);

    frmMain window;
    WindowPlacement::restore(window);
    armStartupProbe(window);
    closeOnStopSignals(window);
    window.show();
    const int exitCode = QApplication::exec();
    WindowPlacement::keep(window);
    return exitCode;
}
