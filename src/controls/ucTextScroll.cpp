#include "controls/ucTextScroll.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {

// Rounds half to even, as the marker arithmetic expects (6.5 gives 6).
int nearest(double value) {
    return static_cast<int>(std::nearbyint(value));
}

} // namespace

ucTextScroll::ucTextScroll(QWidget* parent) : QWidget(parent) {
    takePaletteColours();
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::TypeWriter);
    courier.setPointSizeF(9.75);
    setFont(courier);
    m_charWidth = fontCharWidth();
    layoutText();
}

// Colours nobody set follow the palette, so the digits stay readable in a dark one too.
void ucTextScroll::takePaletteColours() {
    const QPalette& p = palette();
    if (!(m_coloursSet & kBackSet))
        m_BackColor = p.color(QPalette::Button);
    if (!(m_coloursSet & kForeSet))
        m_ForeColor = p.color(QPalette::ButtonText);
    if (!(m_coloursSet & kSelBackSet))
        m_SelBackColor = p.color(QPalette::Button);
    if (!(m_coloursSet & kSelForeSet))
        m_SelForeColor = p.color(QPalette::Link);
}

void ucTextScroll::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        takePaletteColours();
        update();
    }
    if (event->type() == QEvent::FontChange) {
        // New cells, same selection: the window's length label and filter stay true.
        const int selStart = m_selStart;
        const int selLength = m_selLength;
        m_charWidth = fontCharWidth();
        layoutText();
        placeMarkers(selStart, selLength);
    }
    QWidget::changeEvent(event);
}

int ucTextScroll::fontCharWidth() const {
    return qMax(1, nearest(QFontMetricsF(font()).horizontalAdvance(QLatin1Char('W'))));
}

void ucTextScroll::setCharWidth(int pixels) {
    m_charWidth = qMax(1, pixels);
    layoutText();
}

int ucTextScroll::textHeight() const {
    return fontMetrics().height();
}

// A new text selects everything; no Scroll, the caller knows what it set.
void ucTextScroll::layoutText() {
    // The taller of text and marker sits at the top margin, the other is centred on it.
    const int textH = textHeight();
    if (textH >= MarkerHeight) {
        m_textTop = 1;
        m_markerTop = 1 + (textH - MarkerHeight) / 2;
    } else {
        m_markerTop = 1;
        m_textTop = 1 + (MarkerHeight - textH) / 2;
    }
    m_x0 = LeftMargin;
    m_rightLimit = TextLeft() + TW(static_cast<int>(m_text.size()));
    m_x1 = m_rightLimit;
    m_SelectedText = m_text;
    m_selStart = 1;
    m_selLength = static_cast<int>(m_text.size());
    setFixedSize(sizeHint());
    updateGeometry();
    update();
}

QSize ucTextScroll::sizeHint() const {
    return {m_rightLimit + MarkerWidth + LeftMargin, qMax(textHeight(), MarkerHeight) + 2};
}

// Puts the markers on the boundaries of a selection the picker already had; Scroll only if the
// selection read back from them differs.
void ucTextScroll::placeMarkers(int selStart, int selLength) {
    m_x0 = selStart <= 1 ? LeftMargin : TW(selStart - 1) + LeftMargin;
    m_x1 = qMin(m_x0 + MarkerWidth + TW(selLength), m_rightLimit);
    const double w = m_charWidth;
    const int a = nearest((m_x0 - LeftMargin) / w + 1);
    const int b = nearest((m_x1 - LeftMargin) / w + 1);
    if (a == selStart && qMax(0, b - a - 1) == selLength) {
        m_selStart = selStart;
        m_selLength = selLength;
        m_SelectedText = m_text.mid(qMax(0, selStart - 1), selLength);
        update();
    } else {
        UpdateSelection();
    }
}

void ucTextScroll::setText(const QString& text) {
    m_text = text;
    layoutText();
}

void ucTextScroll::UpdateSelection() {
    const double w = m_charWidth;
    const int a = nearest((m_x0 - LeftMargin) / w + 1);
    const int b = nearest((m_x1 - LeftMargin) / w + 1);
    m_selStart = a;
    m_selLength = qMax(0, b - a - 1);
    m_SelectedText = m_text.mid(qMax(0, a - 1), m_selLength);
    update();
    emit Scroll();
}

void ucTextScroll::setSelStart(int lNewValue) {
    const int length = static_cast<int>(m_text.size());
    m_selStart = qMin(qMax(lNewValue, 1), qMax(length, 1));
    m_x0 = m_selStart == 1 ? LeftMargin : TW(m_selStart - 1) + LeftMargin;
    if (m_x0 + MarkerWidth > m_x1) {
        m_x1 = m_x0 + MarkerWidth; // push the end marker
    }
    UpdateSelection();
}

void ucTextScroll::setSelLength(int lNewValue) {
    // A negative length is a caller's mistake; it selects nothing.
    m_SelectedText = m_text.mid(qMax(0, m_selStart - 1), qMax(0, lNewValue));
    m_selLength = static_cast<int>(m_SelectedText.size());
    m_x1 = qMin(m_x0 + MarkerWidth + TW(m_selLength), m_rightLimit);
    update();
    emit Scroll();
}

void ucTextScroll::setBackColor(const QColor& color) {
    m_coloursSet |= kBackSet;
    m_BackColor = color;
    update();
}

void ucTextScroll::setForeColor(const QColor& color) {
    m_coloursSet |= kForeSet;
    m_ForeColor = color;
    update();
}

void ucTextScroll::setSelBackColor(const QColor& color) {
    m_coloursSet |= kSelBackSet;
    m_SelBackColor = color;
    update();
}

void ucTextScroll::setSelForeColor(const QColor& color) {
    m_coloursSet |= kSelForeSet;
    m_SelForeColor = color;
    update();
}

int ucTextScroll::markerAt(const QPoint& pos) const {
    // Each marker is grabbed on its handle beside the selection and on the bracket it draws on
    // the selection's edge: "]" ends one pixel left of m_x1, "[" begins MarkerWidth right of
    // m_x0. The end marker wins where both touch, so a collapsed selection can still be widened.
    if (pos.x() >= m_x1 - BracketSerif && pos.x() < m_x1 + MarkerWidth) {
        return EndMarker;
    }
    if (pos.x() >= m_x0 && pos.x() < m_x0 + MarkerWidth + BracketSerif) {
        return StartMarker;
    }
    return -1;
}

void ucTextScroll::clampDraggedMarker(Marker marker) {
    if (marker == StartMarker) {
        if (m_x0 < LeftMargin) {
            m_x0 = LeftMargin;
        } else if (m_x0 + MarkerWidth > m_x1) {
            m_x0 = m_x1 - MarkerWidth;
        }
    } else {
        if (m_x0 + MarkerWidth > m_x1) {
            m_x1 = m_x0 + MarkerWidth;
        } else if (m_x1 > m_rightLimit) {
            m_x1 = m_rightLimit;
        }
    }
}

void ucTextScroll::snapMarker(Marker marker) {
    int& left = marker == StartMarker ? m_x0 : m_x1;
    const int n = nearest(static_cast<double>(left - LeftMargin) / m_charWidth);
    if (n == 0) {
        left = LeftMargin;
    } else if (n > m_text.size()) {
        left = m_rightLimit;
    } else if (marker == EndMarker) {
        left = TW(n) + LeftMargin;
    } else {
        left = TW(n);
    }
    UpdateSelection();
}

void ucTextScroll::mousePressEvent(QMouseEvent* event) {
    const int marker = markerAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || marker < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragged = static_cast<Marker>(marker);
    m_active = m_dragged;
    Dragging = true;
    GrabX = event->position().toPoint().x() - (m_dragged == StartMarker ? m_x0 : m_x1);
    update();
}

void ucTextScroll::mouseMoveEvent(QMouseEvent* event) {
    if (!Dragging) {
        return;
    }
    // Keep the grabbed point of the marker under the pointer.
    const int left = event->position().toPoint().x() - GrabX;
    (m_dragged == StartMarker ? m_x0 : m_x1) = left;
    clampDraggedMarker(m_dragged);
    UpdateSelection();
}

void ucTextScroll::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !Dragging) {
        return;
    }
    Dragging = false;
    snapMarker(m_dragged);
}

void ucTextScroll::moveActiveMarker(int step) {
    if (m_active == EndMarker) {
        setSelLength(qMax(0, m_selLength + step));
        return;
    }
    const int start = qBound(1, m_selStart + step, m_selStart + m_selLength);
    m_x0 = TW(start - 1) + LeftMargin;
    clampDraggedMarker(StartMarker);
    UpdateSelection();
}

void ucTextScroll::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
        moveActiveMarker(-1);
        break;
    case Qt::Key_Right:
        moveActiveMarker(1);
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        m_active = m_active == StartMarker ? EndMarker : StartMarker;
        update();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ucTextScroll::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int textH = textHeight();
    const QRect row(TextLeft(), m_textTop, TW(static_cast<int>(m_text.size())), textH);
    painter.fillRect(row, m_BackColor);
    const int firstSelected = m_selStart - 1;
    const int lastSelected = firstSelected + m_selLength - 1;
    for (int i = 0; i < m_text.size(); ++i) {
        const QRect cell(TextLeft() + TW(i), m_textTop, m_charWidth, textH);
        const bool selected = i >= firstSelected && i <= lastSelected;
        if (selected) {
            painter.fillRect(cell, m_SelBackColor);
        }
        painter.setPen(selected ? m_SelForeColor : m_ForeColor);
        painter.drawText(cell, Qt::AlignCenter, QString(m_text.at(i)));
    }

    // Markers: one-pixel brackets on the selection's cell boundaries, "[" on the first column
    // of the first selected cell and "]" on the last column of the last one, with serifs along
    // the top and bottom rows, outside the glyphs. The digits' side bearings keep them clear of
    // any digit; an empty selection shows as "][", an I-beam between two digits. The active
    // marker is highlighted while the picker has the focus.
    const int top = qMin(m_textTop, m_markerTop);
    const int height = qMax(textH, MarkerHeight);
    const int serif = BracketSerif;
    const auto drawMarker = [&](Marker marker) {
        const bool highlighted = hasFocus() && marker == m_active;
        const QColor color = highlighted ? palette().color(QPalette::Highlight)
                                         : palette().color(QPalette::WindowText);
        if (marker == StartMarker) {
            const int edge = TextLeft() + TW(m_selStart - 1);
            painter.fillRect(edge, top, 1, height, color);
            painter.fillRect(edge, top, serif, 1, color);
            painter.fillRect(edge, top + height - 1, serif, 1, color);
        } else {
            const int edge = TextLeft() + TW(m_selStart - 1 + m_selLength) - 1;
            painter.fillRect(edge, top, 1, height, color);
            painter.fillRect(edge + 1 - serif, top, serif, 1, color);
            painter.fillRect(edge + 1 - serif, top + height - 1, serif, 1, color);
        }
    };
    drawMarker(StartMarker);
    drawMarker(EndMarker);
}
