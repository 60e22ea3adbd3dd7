#pragma once

#include <QByteArray>
#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <optional>

class QWidget;

// Where the window opens: where it was last closed, pulled back onto a screen when that place
// is off every screen now (a screen unplugged, a smaller resolution); centred the first time.
namespace WindowPlacement {

// The top-left corner for a window frame so that it lies on a screen: moved (never resized)
// inside the screen it overlaps most, its top-left corner kept visible when it is larger than
// that screen; centred on the first screen when it overlaps none. screens are the screens'
// available areas.
QPoint keptOnScreen(const QRect& frame, const QList<QRect>& screens);

// "x,y,width,height" as kept, and back; nothing for a text that is not four numbers with a
// positive size.
QByteArray frameText(const QRect& frame);
std::optional<QRect> frameFromText(const QByteArray& text);

// The window's own area (without title bar and borders) for a kept frame: the frame, title bar
// and borders included, shrunk to the screen it is placed on and moved onto it; never below
// the window's minimum size. margins are the frame's around the window's area.
QRect fittedGeometry(const QRect& keptFrame, const QMargins& margins, const QSize& minimum,
                     const QList<QRect>& screens);

// Sizes and places the window before it is shown, from the per-user store, maximized when it
// was closed maximized; placed again once the window manager has given it its real frame.
void restore(QWidget& window);
// Keeps the window's place and size in the per-user store.
void keep(const QWidget& window);
} // namespace WindowPlacement
