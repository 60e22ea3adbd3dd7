#pragma once

#include <QByteArray>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QWidget>

class KeySequenceView;
class QKeyEvent;
class QMimeData;
class QTextCharFormat;
class QTextCursor;

// Editor for a key sequence (prefix, postfix, on-remove). The stored form is a byte string in the
// reader's code page; the user sees control bytes as tags such as "<CR>" in the palette's link
// colour and every other byte in its text colour. The format, not the angle brackets, makes a
// tag, so a typed "<" stays a character. Edits that break a tag or exceed MaxLength bytes are
// repaired at once.
class TextBoxEx : public QWidget {
    Q_OBJECT

public:
    explicit TextBoxEx(QWidget* parent = nullptr);

    // Stored form.
    QByteArray Text() const;
    void setText(const QByteArray& szNewValue);

    // Limit of the stored form in bytes; 0 or less means none.
    int MaxLength() const { return m_MaxLength; }
    void setMaxLength(int lNewValue);

    QFont Font() const { return font(); }

    // Caret and selection in displayed characters: a tag counts with its full length.
    int SelStart() const;
    void setSelStart(int lNewValue);
    int SelLength() const;
    void setSelLength(int lNewValue);

    // Read gives the display form of the selection; write inserts a stored-form string.
    QString SelText() const;
    void setSelText(const QByteArray& szNewValue);

    int TextLength() const { return LenX(Text()); }
    static int LenX(const QByteArray& szData) { return static_cast<int>(szData.size()); }

    // Display form of one stored byte: its tag or the character itself.
    static QString GetCharText(unsigned char code);

signals:
    void Change();

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Cell {
        QChar ch;
        bool tagColored;
    };

    QVector<Cell> cells(int from, int to) const;
    QString displayText() const;
    QTextCharFormat charFormat() const;
    QTextCharFormat tagFormat() const;
    // The palette the text was last coloured with.
    QPalette m_shownPalette;
    static QByteArray decodeCells(const QVector<Cell>& cells, bool* malformed);
    QByteArray GetTextData(bool* malformed = nullptr) const;
    void render(const QByteArray& stored, bool joinPrevious = false);
    void insertStored(const QByteArray& stored);
    void writeStored(QTextCursor& cursor, const QByteArray& stored, bool joinPrevious = false);
    static QByteArray heldBytes(const QString& text, bool* allHeld = nullptr);
    int roomForSelection() const;
    bool typeText(const QString& text);
    void commitText(const QString& text, int replaceFrom, int replaceLength);
    void forgetUndo();
    void CheckTextData();
    void onViewChanged();
    bool handleKey(QKeyEvent* event);
    void paste(const QMimeData* source);
    QMimeData* copySelection() const;

    KeySequenceView* txtView = nullptr;
    int m_MaxLength = 0;
    int LastKeyCode = 0;
    int SavedSelStart = 0;
    int SavedSelLength = 0;
    bool InCheck = false;
};
