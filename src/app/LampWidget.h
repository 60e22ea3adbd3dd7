#pragma once

#include <QColor>
#include <QWidget>

// A filled circle: the result lamp of the EEPROM self-test.
class LampWidget : public QWidget {
    Q_OBJECT

public:
    explicit LampWidget(QWidget* parent = nullptr);

    QColor Color() const { return m_color; }
    void setColor(const QColor& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color = QColor(128, 128, 128); // grey until a result is known
};
