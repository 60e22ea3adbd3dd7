#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// Digit-range picker: a row of characters (the digit positions of a card ID) between two
// draggable markers; the characters between the markers are the selection, drawn in the selection
// colours. Positions are whole pixels; every character takes one cell of CharWidth pixels, so the
// marker arithmetic holds whatever font is installed.
//
// Keyboard: Left and Right move the active marker by one character, Up and Down switch between
// the start and the end marker. A click on a marker makes it the active one.
class ucTextScroll : public QWidget {
    Q_OBJECT

public:
    explicit ucTextScroll(QWidget* parent = nullptr);

    static constexpr int LeftMargin = 1; // left edge of the start marker at the first position
    static constexpr int MarkerWidth = 9;
    static constexpr int MarkerHeight = 11;
    // The serifs of the drawn brackets reach this far along the top and bottom rows.
    static constexpr int BracketSerif = 3;

    int SelStart() const { return m_selStart; }
    void setSelStart(int lNewValue);
    int SelLength() const { return m_selLength; }
    void setSelLength(int lNewValue);
    QString SelectedText() const { return m_SelectedText; }

    QString Text() const { return m_text; }
    void setText(const QString& text);

    QColor BackColor() const { return m_BackColor; }
    void setBackColor(const QColor& color);
    QColor ForeColor() const { return m_ForeColor; }
    void setForeColor(const QColor& color);
    QColor SelBackColor() const { return m_SelBackColor; }
    void setSelBackColor(const QColor& color);
    QColor SelForeColor() const { return m_SelForeColor; }
    void setSelForeColor(const QColor& color);

    // Width of one character cell: the font's "W", taken when the font is set.
    int CharWidth() const { return m_charWidth; }
    // Fixes the cell width, for a layout that must match a given grid; lays the text out anew.
    void setCharWidth(int pixels);

    // Left edges of the start and end markers, and where the end marker stands at the last
    // character.
    int StartMarkerLeft() const { return m_x0; }
    int EndMarkerLeft() const { return m_x1; }
    int RightLimit() const { return m_rightLimit; }
    int TextLeft() const { return LeftMargin + MarkerWidth; }
    int MarkerTop() const { return m_markerTop; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void Scroll();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    enum Marker { StartMarker = 0, EndMarker = 1 };

    int TW(int characters) const { return characters * m_charWidth; }
    int fontCharWidth() const;
    void takePaletteColours();
    int textHeight() const;
    void layoutText();
    void placeMarkers(int selStart, int selLength);
    void UpdateSelection();
    void clampDraggedMarker(Marker marker);
    void snapMarker(Marker marker);
    int markerAt(const QPoint& pos) const;
    void moveActiveMarker(int step);

    QString m_text = QStringLiteral("0123456789ABCDEF");
    QString m_SelectedText;
    int m_selStart = 1;
    int m_selLength = 0;
    int m_charWidth = 8;
    int m_rightLimit = 0;
    int m_x0 = LeftMargin;
    int m_x1 = 0;
    int m_textTop = 1;
    int m_markerTop = 1;
    bool Dragging = false;
    int GrabX = 0;
    Marker m_dragged = StartMarker;
    Marker m_active = StartMarker;
    QColor m_BackColor;
    QColor m_ForeColor;
    QColor m_SelBackColor;
    QColor m_SelForeColor;
    // Which colours were set; the others follow the palette.
    enum : unsigned { kBackSet = 1, kForeSet = 2, kSelBackSet = 4, kSelForeSet = 8 };
    unsigned m_coloursSet = 0;
};
