#include "app/OperationScope.h"

#include "app/WindowTexts.h"
#include "app/frmMain.h"

#include <QTimer>

OperationScope::OperationScope(frmMain& window, const char* command, Options options)
    : m_window(&window), m_command(command), m_options(options),
      m_outer(window.busy().enter(command, options.finishes)) {
    // A stop asked for by a refused close belongs to the operation it ended.
    window.link().clearStop();
    window.ButtonsEnable(false);
    if (!options.settingsLive)
        window.holdSettings(true);
    if (options.progress)
        window.progressBegin();
}

OperationScope::~OperationScope() {
    if (!m_window)
        return;
    frmMain& w = *m_window;
    if (onEnd)
        onEnd();
    if (m_options.progress)
        w.progressEnd();
    // Read before clearStop wipes it; the message waits until the busy state is handed back.
    const bool stopped = w.link().stopRequested();
    w.link().clearStop();
    buttonsBack();
    if (!m_options.settingsLive)
        w.holdSettings(false);
    w.busy().leave(m_outer);
    if (stopped)
        w.ShowMsg(WindowTexts::Stopped(m_command));
    if (w.busy().takeDueClose(w.link().Busy())) {
        if (m_failed)
            w.busy().noteWaitedForFailed(m_command);
        // Once this handler has returned: the close then finds nothing running.
        QTimer::singleShot(0, &w, [window = m_window] {
            if (window)
                window->close();
        });
    }
}

void OperationScope::buttonsBack() {
    // A second call does nothing, so a button the operation set after an early call keeps its
    // state.
    if (m_buttonsBack || !m_window)
        return;
    m_buttonsBack = true;
    m_window->ButtonsEnable(true);
}

void OperationScope::fail(const QByteArray& reason) {
    m_failed = true;
    if (m_window && onFailure)
        onFailure();
    if (m_window)
        m_window->ShowMsg(QByteArray(m_command) + " NG - " + reason);
}
