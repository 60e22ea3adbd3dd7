#include "app/WindowPlacement.h"

#include "link/SettingsStore.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace WindowPlacement {
namespace {
constexpr char kSection[] = "Window";
constexpr char kKey[] = "Frame";

qint64 overlap(const QRect& a, const QRect& b) {
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

// Moves a span [start, start+length) inside [low, low+room), its start kept when it is longer.
int within(int start, int length, int low, int room) {
    return std::max(low, std::min(start, low + room - length));
}
} // namespace

QPoint keptOnScreen(const QRect& frame, const QList<QRect>& screens) {
    if (screens.isEmpty())
        return frame.topLeft();
    const QRect* best = nullptr;
    qint64 bestOverlap = 0;
    for (const QRect& screen : screens) {
        const qint64 o = overlap(frame, screen);
        if (o > bestOverlap) {
            bestOverlap = o;
            best = &screen;
        }
    }
    if (!best) {
        QRect centred = frame;
        centred.moveCenter(screens.first().center());
        const QRect& first = screens.first();
        return {within(centred.left(), frame.width(), first.left(), first.width()),
                within(centred.top(), frame.height(), first.top(), first.height())};
    }
    return {within(frame.left(), frame.width(), best->left(), best->width()),
            within(frame.top(), frame.height(), best->top(), best->height())};
}

QByteArray frameText(const QRect& frame) {
    return QByteArray::number(frame.x()) + ',' + QByteArray::number(frame.y()) + ',' +
           QByteArray::number(frame.width()) + ',' + QByteArray::number(frame.height());
}

std::optional<QRect> frameFromText(const QByteArray& text) {
    const QList<QByteArray> parts = text.split(',');
    if (parts.size() != 4)
        return std::nullopt;
    int v[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (v[2] <= 0 || v[3] <= 0)
        return std::nullopt;
    return QRect(v[0], v[1], v[2], v[3]);
}

QRect fittedGeometry(const QRect& keptFrame, const QMargins& margins, const QSize& minimum,
                     const QList<QRect>& screens) {
    QRect frame = keptFrame;
    if (!screens.isEmpty()) {
        // The screen the frame would be placed on, by where it overlaps most.
        const QPoint at = keptOnScreen(frame, screens);
        QRect placed(at, frame.size());
        const QRect* screen = &screens.first();
        qint64 best = 0;
        for (const QRect& s : screens) {
            if (overlap(placed, s) > best) {
                best = overlap(placed, s);
                screen = &s;
            }
        }
        frame.setSize(frame.size().boundedTo(screen->size()));
    }
    const QSize inner = (frame.size().shrunkBy(margins)).expandedTo(minimum);
    frame.setSize(inner.grownBy(margins));
    frame.moveTopLeft(keptOnScreen(frame, screens));
    return frame.marginsRemoved(margins);
}

namespace {
constexpr char kMaximizedKey[] = "Maximized";

QList<QRect> availableScreens() {
    QList<QRect> screens;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        screens << primary->availableGeometry();
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            screens << screen->availableGeometry();
    }
    return screens;
}

// The frame around the window's area: the window manager's once it is known, else a title bar
// and borders as the style draws them, so that a first guess does not leave the screen either.
QMargins frameMargins(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    if (frame != inner)
        return {inner.left() - frame.left(), inner.top() - frame.top(),
                frame.right() - inner.right(), frame.bottom() - inner.bottom()};
    const int title = std::max(window.style()->pixelMetric(QStyle::PM_TitleBarHeight),
                               window.fontMetrics().height() * 2);
    const int border = std::max(2, window.style()->pixelMetric(QStyle::PM_DefaultFrameWidth));
    return {border, title, border, border};
}

void place(QWidget& window, const QRect& keptFrame) {
    const QRect inner =
        fittedGeometry(keptFrame, frameMargins(window), window.minimumSize(), availableScreens());
    window.setGeometry(inner);
}

// Placed again at the first show, when the frame's size is the window manager's.
class RealFramePlacement : public QObject {
public:
    RealFramePlacement(QWidget& window, QRect keptFrame)
        : QObject(&window), m_window(window), m_frame(keptFrame) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_window && event->type() == QEvent::Show) {
            m_window.removeEventFilter(this);
            // The window manager frames the window after this event; look once it has.
            QTimer::singleShot(0, &m_window, [window = &m_window, frame = m_frame] {
                if (!window->isMaximized() && !window->isFullScreen() &&
                    window->frameGeometry() != window->geometry())
                    place(*window, frame);
            });
        }
        return false;
    }

private:
    QWidget& m_window;
    QRect m_frame;
};
} // namespace

void restore(QWidget& window) {
    const QList<QRect> screens = availableScreens();
    if (screens.isEmpty())
        return;
    const auto kept = frameFromText(SettingsStore::GetSetting(kSection, kKey, {}));
    QRect frame;
    if (kept) {
        frame = *kept;
    } else {
        frame = QRect(QPoint(), window.size().grownBy(frameMargins(window)));
        frame.moveCenter(screens.first().center());
    }
    place(window, frame);
    new RealFramePlacement(window, frame);
    if (SettingsStore::GetSetting(kSection, kMaximizedKey, {}) == "1")
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void keep(const QWidget& window) {
    // The frame, title bar included; a maximized window keeps the frame it comes back to.
    const QRect normal = window.isMaximized() ? window.normalGeometry() : window.geometry();
    if (normal.isValid()) {
        const QRect frame = normal.marginsAdded(frameMargins(window));
        SettingsStore::SaveSetting(kSection, kKey, frameText(frame));
    }
    SettingsStore::SaveSetting(kSection, kMaximizedKey, window.isMaximized() ? "1" : "0");
}
} // namespace WindowPlacement
