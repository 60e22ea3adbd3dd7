/*
 * Paints an outlined circle in the colour last set, sized to the font.
 */
#include "app/LampWidget.h"

#include <QPainter>

LampWidget::LampWidget(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LampWidget::setColor(const QColor& color) {
    m_color = color;
    update();
}

QSize LampWidget::sizeHint() const {
    // Integer arithmetic rounds down: a font height of 17 gives 25.
    const int d = fontMetrics().height() * 3 / 2;
    return {d, d};
}

void LampWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::WindowText), 1));
    p.setBrush(m_color);
    // The inset keeps the outline within the widget.
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
}
