#include "keyboard/TextBoxEx.h"

#include "keyboard/ControlCharNames.h"
#include "keyboard/Cp1252.h"
#include "keyboard/KeySequenceView.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QPalette>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <limits>

namespace {

// Carries the stored form between key-sequence boxes, so a copied tag pastes as a tag.
const QString kStoredMime = QStringLiteral("application/x-tkl482-keysequence");

// Key code of the most recent key-down as the repair rules know them: 8 for Backspace, 65 for A.
int keyCodeOf(const QKeyEvent* event) {
    return event->key() == Qt::Key_Backspace ? 8 : event->key();
}

// Marks a key whose text (one character, possibly of two UTF-16 units) is typed as it is.
constexpr int kTextKey = -2;

// The character a key produces, kTextKey for printable key text, or -1 for keys that only edit
// or move (left to the editor).
int keyAsciiOf(const QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods.testFlag(Qt::ControlModifier) && !mods.testFlag(Qt::AltModifier);
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Backspace:
        return 8;
    default:
        break;
    }
    if (ctrl) {
        // Clipboard and undo keep their usual meaning; every other Ctrl+letter types its code.
        if (key == Qt::Key_C || key == Qt::Key_V || key == Qt::Key_X || key == Qt::Key_Z) {
            return -1;
        }
        if (key >= Qt::Key_A && key <= Qt::Key_Z) {
            return key - Qt::Key_A + 1;
        }
        if (key == Qt::Key_BracketLeft) {
            return 27;
        }
        if (key == Qt::Key_Backslash) {
            return 28;
        }
        if (key == Qt::Key_BracketRight) {
            return 29;
        }
        return -1;
    }
    const QString text = event->text();
    if (text.isEmpty()) {
        return -1;
    }
    const char16_t u = text.at(0).unicode();
    if (u < 0x20 || u == 0x7F) {
        return -1; // Delete and similar editing keys
    }
    return kTextKey;
}

// A tag is marked in its format; its colour comes from the palette and follows it.
constexpr int kTagProperty = QTextFormat::UserProperty + 1;

QTextCharFormat colorFormat(const QColor& color, bool tag) {
    QTextCharFormat format;
    format.setForeground(color);
    format.setProperty(kTagProperty, tag);
    return format;
}

// Text that came in without the mark (another editor's rich text) is a tag when it has the tag
// colour.
bool isTag(const QTextCharFormat& format, const QPalette& palette) {
    if (format.hasProperty(kTagProperty))
        return format.boolProperty(kTagProperty);
    return format.foreground().color() == palette.color(QPalette::Link);
}

} // namespace

TextBoxEx::TextBoxEx(QWidget* parent) : QWidget(parent), txtView(new KeySequenceView(this)) {
    txtView->setObjectName(QStringLiteral("txtView"));
    m_shownPalette = palette();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(txtView);
    setFocusProxy(txtView);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    txtView->setCurrentCharFormat(charFormat());

    txtView->keyHandler = [this](QKeyEvent* event) { return handleKey(event); };
    txtView->pasteHandler = [this](const QMimeData* source) { paste(source); };
    txtView->copyHandler = [this] { return copySelection(); };
    txtView->commitHandler = [this](const QString& text, int from, int length) {
        commitText(text, from, length);
    };
    connect(txtView, &QTextEdit::textChanged, this, &TextBoxEx::onViewChanged);
}

// Tags in the palette's link colour, characters in its text colour: readable in a light and in
// a dark palette alike.
QTextCharFormat TextBoxEx::charFormat() const {
    return colorFormat(palette().color(QPalette::Text), false);
}

QTextCharFormat TextBoxEx::tagFormat() const {
    return colorFormat(palette().color(QPalette::Link), true);
}

void TextBoxEx::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange)
        return;
    // Every fragment takes the new palette's colour for what it is; the text stays as it was.
    QTextDocument* doc = txtView->document();
    QList<std::pair<QTextFragment, bool>> fragments;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            fragments.append({it.fragment(), isTag(it.fragment().charFormat(), m_shownPalette)});
    }
    const QSignalBlocker quiet(txtView);
    for (const auto& [fragment, tag] : fragments) {
        QTextCursor cursor(doc);
        cursor.setPosition(fragment.position());
        cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
        cursor.setCharFormat(tag ? tagFormat() : charFormat());
    }
    txtView->setCurrentCharFormat(charFormat());
    m_shownPalette = palette();
}

QString TextBoxEx::GetCharText(unsigned char code) {
    if (code < ControlCharNames::kCount) {
        return ControlCharNames::tag(code);
    }
    return QString(Cp1252::toUnicode(code));
}

QByteArray TextBoxEx::Text() const {
    return GetTextData();
}

void TextBoxEx::setText(const QByteArray& szNewValue) {
    render(szNewValue);
    forgetUndo(); // undo must not bring back what the program replaced
}

void TextBoxEx::setMaxLength(int lNewValue) {
    m_MaxLength = lNewValue;
    const QByteArray before = Text();
    CheckTextData();
    if (Text() != before) {
        forgetUndo(); // undo would bring back what the new limit cut off
    }
}

void TextBoxEx::forgetUndo() {
    txtView->document()->clearUndoRedoStacks();
}

int TextBoxEx::SelStart() const {
    return txtView->textCursor().selectionStart();
}

void TextBoxEx::setSelStart(int lNewValue) {
    QTextCursor cursor = txtView->textCursor();
    cursor.setPosition(qBound(0, lNewValue, static_cast<int>(displayText().size())));
    txtView->setTextCursor(cursor);
}

int TextBoxEx::SelLength() const {
    const QTextCursor cursor = txtView->textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

void TextBoxEx::setSelLength(int lNewValue) {
    QTextCursor cursor = txtView->textCursor();
    const int start = cursor.selectionStart();
    const int end = qBound(start, start + lNewValue, static_cast<int>(displayText().size()));
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    txtView->setTextCursor(cursor);
}

QString TextBoxEx::SelText() const {
    const QTextCursor cursor = txtView->textCursor();
    QString text;
    for (const Cell& cell : cells(cursor.selectionStart(), cursor.selectionEnd())) {
        text.append(cell.ch);
    }
    return text;
}

void TextBoxEx::setSelText(const QByteArray& szNewValue) {
    int n = TextLength() + LenX(szNewValue);
    if (txtView->textCursor().hasSelection() && n > 0) {
        --n; // the same rough estimate as for a typed key: a selection frees one byte
    }
    if ((m_MaxLength > 0 && n > m_MaxLength) || n <= 0) {
        return;
    }
    insertStored(szNewValue);
}

// Every displayed character with whether it is tag-coloured, in [from, to). A paragraph break,
// which the box never makes itself, reads as a raw line feed.
QVector<TextBoxEx::Cell> TextBoxEx::cells(int from, int to) const {
    QVector<Cell> result;
    const QTextDocument* doc = txtView->document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const bool blue = isTag(fragment.charFormat(), palette());
            const QString text = fragment.text();
            for (int i = 0; i < text.size(); ++i) {
                const int pos = fragment.position() + i;
                if (pos >= from && pos < to) {
                    result.append({text.at(i), blue});
                }
            }
        }
        const int separator = block.position() + block.length() - 1;
        if (block.next().isValid() && separator >= from && separator < to) {
            result.append({QChar(u'\n'), false});
        }
    }
    return result;
}

QString TextBoxEx::displayText() const {
    QString text;
    for (const Cell& cell : cells(0, std::numeric_limits<int>::max())) {
        text.append(cell.ch);
    }
    return text;
}

QByteArray TextBoxEx::decodeCells(const QVector<Cell>& cells, bool* malformed) {
    QByteArray result;
    QString tag;
    bool inTag = false;
    bool bad = false;
    for (const Cell& cell : cells) {
        const QChar ch = cell.ch;
        const char16_t u = ch.unicode();
        if (u < 0x20 || u == 0x2028 || u == 0x2029) {
            // A raw control character can only come from outside; keep its byte and re-render
            // it as a tag. It also ends a tag in progress.
            inTag = false;
            result.append(static_cast<char>(u < 0x20 ? u : '\n'));
            bad = true;
        } else if (!cell.tagColored) {
            if (inTag) {
                bad = true;
                inTag = false;
            }
            unsigned char b = 0;
            if (Cp1252::fromUnicode(ch, &b)) {
                result.append(static_cast<char>(b));
            } else {
                bad = true; // the reader could not type it; shown and stored must agree
            }
        } else if (ch == u'<') {
            if (inTag) {
                bad = true;
            }
            tag = QStringLiteral("<");
            inTag = true;
        } else if (ch != u'>') {
            if (inTag) {
                tag.append(ch);
            }
        } else if (inTag) {
            tag.append(ch);
            const int code = ControlCharNames::codeOfTag(tag);
            if (code >= 0) {
                result.append(static_cast<char>(code));
            } else {
                bad = true;
            }
            inTag = false;
        } else {
            bad = true;
        }
    }
    if (inTag) {
        bad = true;
    }
    if (malformed) {
        *malformed = bad;
    }
    return result;
}

QByteArray TextBoxEx::GetTextData(bool* malformed) const {
    return decodeCells(cells(0, std::numeric_limits<int>::max()), malformed);
}

void TextBoxEx::render(const QByteArray& stored, bool joinPrevious) {
    // One edit block, so the new display replaces the old one as a single change.
    QTextCursor cursor(txtView->document());
    cursor.select(QTextCursor::Document);
    writeStored(cursor, stored, joinPrevious);
}

void TextBoxEx::insertStored(const QByteArray& stored) {
    QTextCursor cursor = txtView->textCursor();
    writeStored(cursor, stored);
}

void TextBoxEx::writeStored(QTextCursor& cursor, const QByteArray& stored, bool joinPrevious) {
    // The selection, if any, goes in the same edit block as the new text. A repair joins the
    // edit that needed it, so one undo step takes back both.
    if (joinPrevious) {
        cursor.joinPreviousEditBlock();
    } else {
        cursor.beginEditBlock();
    }
    cursor.removeSelectedText();
    for (char byte : stored) {
        const auto code = static_cast<unsigned char>(byte);
        cursor.insertText(GetCharText(code),
                          code < ControlCharNames::kCount ? tagFormat() : charFormat());
    }
    cursor.endEditBlock();
    txtView->setTextCursor(cursor);
    txtView->setCurrentCharFormat(charFormat());
}

void TextBoxEx::CheckTextData() {
    if (InCheck) {
        return;
    }
    InCheck = true;
    bool malformed = false;
    QByteArray stored = GetTextData(&malformed);
    const bool tooLong = m_MaxLength > 0 && LenX(stored) > m_MaxLength;
    if (malformed || tooLong) {
        if (tooLong) {
            stored.truncate(m_MaxLength);
        }
        int p = SelStart();
        int length = SelLength();
        const QString before = displayText();
        render(stored, true);
        const QString after = displayText();
        if (malformed) {
            // Step back to the first place where old and new display agree, so the caret ends
            // where a broken tag began.
            const auto at = [](const QString& s, int pos) {
                return pos >= 1 && pos <= s.size() ? s.at(pos - 1) : QChar();
            };
            while (p > 0 && at(after, p) != at(before, p)) {
                --p;
            }
            length = 0;
        }
        if (p > after.size()) {
            p = static_cast<int>(after.size());
            length = 0;
        }
        QTextCursor cursor = txtView->textCursor();
        cursor.setPosition(p);
        cursor.setPosition(qMin(p + length, static_cast<int>(after.size())),
                           QTextCursor::KeepAnchor);
        txtView->setTextCursor(cursor);
        txtView->setCurrentCharFormat(charFormat());
    }
    InCheck = false;
}

void TextBoxEx::onViewChanged() {
    CheckTextData();
    emit Change();
}

bool TextBoxEx::handleKey(QKeyEvent* event) {
    LastKeyCode = keyCodeOf(event);
    if (LastKeyCode == Qt::Key_A) {
        SavedSelStart = SelStart();
        SavedSelLength = SelLength();
    }
    const int keyAscii = keyAsciiOf(event);
    if (keyAscii == kTextKey) {
        typeText(event->text());
        return true;
    }
    if (keyAscii < 0) {
        return false;
    }
    if (LastKeyCode == 8 && keyAscii == 8) {
        // Backspace always deletes, also in a full box; the repair removes a broken tag.
        txtView->setCurrentCharFormat(charFormat());
        return false;
    }
    if (m_MaxLength > 0) {
        int n = LenX(GetTextData());
        if (txtView->textCursor().hasSelection() && !(keyAscii == 1 && SavedSelLength == 0)) {
            --n;
        }
        if (n >= m_MaxLength) {
            return true;
        }
    }
    QTextCursor cursor = txtView->textCursor();
    if (keyAscii == 1) {
        const int end = static_cast<int>(displayText().size());
        cursor.setPosition(qMin(SavedSelStart, end));
        cursor.setPosition(qMin(SavedSelStart + SavedSelLength, end), QTextCursor::KeepAnchor);
    }
    cursor.insertText(GetCharText(static_cast<unsigned char>(keyAscii)), tagFormat());
    txtView->setTextCursor(cursor);
    txtView->setCurrentCharFormat(charFormat());
    return true;
}

// The bytes of the characters of text the code page holds; raw control characters are kept as
// their bytes (shown as tags). allHeld tells whether every character was held.
QByteArray TextBoxEx::heldBytes(const QString& text, bool* allHeld) {
    QByteArray bytes;
    bool all = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        unsigned char b = 0;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i; // one character beyond the code page
            all = false;
        } else if (Cp1252::fromUnicode(c, &b)) {
            bytes.append(static_cast<char>(b));
        } else if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            bytes.append('\n');
        } else {
            all = false;
        }
    }
    if (allHeld) {
        *allHeld = all;
    }
    return bytes;
}

// Bytes that may still be added in place of the selection: what remains outside it (a tag cut by
// the selection goes with it) is kept whole, so nothing already stored is pushed out.
int TextBoxEx::roomForSelection() const {
    if (m_MaxLength <= 0) {
        return std::numeric_limits<int>::max();
    }
    const QTextCursor cursor = txtView->textCursor();
    QVector<Cell> kept = cells(0, cursor.selectionStart());
    kept += cells(cursor.selectionEnd(), std::numeric_limits<int>::max());
    return qMax(0, m_MaxLength - LenX(decodeCells(kept, nullptr)));
}

// A typed key: refused whole when the code page cannot hold its character or the box is full.
bool TextBoxEx::typeText(const QString& text) {
    bool allHeld = false;
    const QByteArray stored = heldBytes(text, &allHeld);
    if (!allHeld || stored.isEmpty() || LenX(stored) > roomForSelection()) {
        txtView->setCurrentCharFormat(charFormat());
        return false;
    }
    insertStored(stored);
    return true;
}

// Text from an input method, the clipboard or a drop: what the code page cannot hold is left
// out, and only as much as fits goes in.
void TextBoxEx::commitText(const QString& text, int replaceFrom, int replaceLength) {
    if (replaceLength > 0) {
        QTextCursor cursor = txtView->textCursor();
        const int end = static_cast<int>(displayText().size());
        const int from = qBound(0, cursor.position() + replaceFrom, end);
        cursor.setPosition(from);
        cursor.setPosition(qMin(from + replaceLength, end), QTextCursor::KeepAnchor);
        txtView->setTextCursor(cursor);
    }
    QByteArray stored = heldBytes(text);
    stored.truncate(roomForSelection());
    if (!stored.isEmpty() || (replaceLength > 0 && text.isEmpty())) {
        insertStored(stored);
    }
    txtView->setCurrentCharFormat(charFormat());
}

void TextBoxEx::paste(const QMimeData* source) {
    if (source->hasFormat(kStoredMime)) {
        QByteArray stored = source->data(kStoredMime);
        stored.truncate(roomForSelection());
        if (!stored.isEmpty()) {
            insertStored(stored);
        }
    } else if (source->hasText()) {
        commitText(source->text(), 0, 0); // raw control characters become tags
    }
}

QMimeData* TextBoxEx::copySelection() const {
    auto* data = new QMimeData;
    const QTextCursor cursor = txtView->textCursor();
    const QVector<Cell> selected = cells(cursor.selectionStart(), cursor.selectionEnd());
    data->setData(kStoredMime, decodeCells(selected, nullptr));
    data->setText(SelText());
    return data;
}
