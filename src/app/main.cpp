// TKL482: the configuration program.
#include "app/ConsoleOutput.h"
#include "app/StartupProbe.h"
#include "app/StopSignals.h"
#include "app/WindowPlacement.h"
#include "app/frmMain.h"

#include <QApplication>
#include <QStyleFactory>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    // Answered before any window is made, so that it works without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            reachConsoleOutput();
            return std::fputs("TKL482 " TKL482_VERSION "\n", stdout) < 0 ||
                   std::fflush(stdout) != 0;
        }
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
