/*
 * Remembers where the window was and brings it back within the screens present at start. keep
 * writes position and size as one text to the settings store; restore reads it back, settles the
 * size first and then asks keptOnScreen for a corner. A text that cannot be parsed leads to
 * centring at the window's current size. The parsing and placing work on plain rectangles, so they
 * need no window.
 */
#include "app/WindowPlacement.h"

#include "link/SettingsStore.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace WindowPlacement {
namespace {
constexpr char kSection[] = "Window";
constexpr char kKey[] = "Frame";

qint64 overlap(const QRect& a, const QRect& b) {
    // One factor is widened before multiplying, so the area is computed in 64 bits and cannot
    // overflow int.
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

// Moves a span [start, start+length) inside [low, low+room), its start kept when it is longer.
int within(int start, int length, int low, int room) {
    // The lower bound is applied last and so wins. With low 0 and room 1920, a span of 400 at 1800
    // moves to 1520; one of 2000 gives -80, which is raised to 0.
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
        // The strict comparison leaves best null when nothing overlaps, and gives a tie to the
        // earlier screen in the list.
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
    // Position values may be negative, as on a screen left of the primary one; only the size must
    // be positive.
    if (v[2] <= 0 || v[3] <= 0)
        return std::nullopt;
    return QRect(v[0], v[1], v[2], v[3]);
}

void restore(QWidget& window) {
    QList<QRect> screens;
    const QScreen* primary = QGuiApplication::primaryScreen();
    // The primary screen goes first because the first entry is the one used for centring and for
    // limiting the size.
    if (primary)
        screens << primary->availableGeometry();
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            screens << screen->availableGeometry();
    }
    if (screens.isEmpty())
        return;
    QRect frame = window.frameGeometry();
    const auto kept = frameFromText(SettingsStore::GetSetting(kSection, kKey, {}));
    if (kept) {
        // A size kept on a larger screen shrinks to the screen, never below the minimum.
        const QSize fit =
            kept->size().boundedTo(screens.first().size()).expandedTo(window.minimumSize());
        window.resize(fit);
        frame = QRect(kept->topLeft(), fit);
    } else {
        frame.moveCenter(screens.first().center());
    }
    window.move(keptOnScreen(frame, screens));
}

void keep(const QWidget& window) {
    SettingsStore::SaveSetting(kSection, kKey, frameText(QRect(window.pos(), window.size())));
}
} // namespace WindowPlacement
