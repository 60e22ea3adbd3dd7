// TKL482: the configuration program.
#include "StartupProbe.h"
#include "frmMain.h"

#include <QApplication>
#include <QScreen>
#include <QStyleFactory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(frmMain::kApplicationTitle));
    // Fusion looks the same on every desktop and scales cleanly; the bare Windows style does not.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);

    frmMain window;
    if (const QScreen* screen = window.screen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    armStartupProbe(window);
    window.show();
    return QApplication::exec();
}
