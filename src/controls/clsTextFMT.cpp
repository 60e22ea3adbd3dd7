#include "controls/clsTextFMT.h"

#include "keyboard/Cp1252.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

// The largest value the range arithmetic holds (64-bit with four decimals).
constexpr double kLargestValue = 922337203685477.5807;
// The largest limit kept: the nearest double at or inside the fixed-point type's range, so a
// limit written as text or cast to a 64-bit integer always fits.
constexpr double kLargestLimit = 922337203685477.5;

// A limit outside the fixed-point type is held at its edge; one that is no number is refused.
bool heldLimit(double value, double* out) {
    if (std::isnan(value)) {
        return false;
    }
    *out = std::clamp(value, -kLargestLimit, kLargestLimit);
    return true;
}

bool heldByCodePage(QChar c) {
    unsigned char b = 0;
    return Cp1252::fromUnicode(c, &b);
}

// A line edit's own default limit, for "no limit".
constexpr int kNoMaxLength = 32767;

bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

} // namespace

clsTextFMT::clsTextFMT(QObject* parent) : QObject(parent) {
    m_report = [](QMessageBox::Icon icon, const QString& title, const QString& text) {
        QMessageBox box(icon, title, text, QMessageBox::Ok);
        box.exec();
    };
}

void clsTextFMT::unbind() {
    for (const auto& connection : m_connections) {
        disconnect(connection);
    }
    m_connections.clear();
    if (m_filtered) {
        m_filtered->removeEventFilter(this);
    }
    m_filtered = nullptr;
    m_TextBox = nullptr;
    m_ComboBox = nullptr;
    m_Control = nullptr;
    m_editor = nullptr;
    m_Bound = false;
}

void clsTextFMT::setFMTTextBox(QObject* objText) {
    unbind();
    if (auto* lineEdit = qobject_cast<QLineEdit*>(objText)) {
        m_TextBox = lineEdit;
        m_editor = lineEdit;
        m_connections << connect(lineEdit, &QLineEdit::textChanged, this, [this] { FormatText(); });
        m_connections << connect(lineEdit, &QLineEdit::textEdited, this,
                                 [this] { onTextEdited(); });
    } else if (auto* combo = qobject_cast<QComboBox*>(objText)) {
        m_ComboBox = combo;
        m_editor = combo->lineEdit(); // none for a drop-down list, which takes no typing
        m_connections << connect(combo, &QComboBox::editTextChanged, this,
                                 [this] { FormatText(); });
        if (m_editor) {
            m_connections << connect(m_editor, &QLineEdit::textEdited, this,
                                     [this] { onTextEdited(); });
        }
    } else {
        return;
    }
    m_Bound = true;
    m_Control = objText;
    if (m_editor) {
        m_filtered = m_editor.data();
        m_filtered->installEventFilter(this);
    }
}

QLineEdit* clsTextFMT::FMTTextBox() const {
    return m_TextBox;
}

void clsTextFMT::setFMTType(int nFMTType) {
    m_FMTType = nFMTType;
    FormatText();
}

void clsTextFMT::setByteLen(int nByteLen) {
    m_ByteLen = nByteLen;
    if (m_TextBox) {
        m_TextBox->setMaxLength(m_ByteLen > 0 ? m_ByteLen : kNoMaxLength);
        FormatText();
    }
}

void clsTextFMT::setMinValue(double nValue) {
    if (heldLimit(nValue, &m_MinValue)) {
        FormatText();
    }
}

void clsTextFMT::setMaxValue(double nValue) {
    if (heldLimit(nValue, &m_MaxValue)) {
        FormatText();
    }
}

void clsTextFMT::setHaveToFixLen(bool bNewValue) {
    m_HaveToFixLen = bNewValue;
    if (m_HaveToFixLen && m_Bound) {
        replaceText(zeroFill(Text()), false);
    }
}

QString clsTextFMT::Text() const {
    if (m_TextBox) {
        return m_TextBox->text();
    }
    if (m_ComboBox) {
        return m_ComboBox->currentText();
    }
    return {};
}

void clsTextFMT::setText(const QString& szValue) {
    if (m_TextBox) {
        m_TextBox->setText(szValue);
    } else if (m_ComboBox) {
        if (m_ComboBox->isEditable()) {
            m_ComboBox->setEditText(szValue);
        } else {
            m_ComboBox->setCurrentText(szValue);
        }
    }
}

int clsTextFMT::CountBytes(const QString& szText) {
    // Counted as the reader will store it: a character the code page lacks, also one of two
    // UTF-16 units, becomes a single '?'.
    return static_cast<int>(Cp1252::encode(szText).size());
}

// The characters of text the kind accepts (hex digits in upper case); caret follows the
// characters before it.
QString clsTextFMT::allowedText(const QString& text, int* caret) const {
    QString result;
    int newCaret = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const QChar c = text.at(i);
        bool keep = false;
        QChar kept = c;
        if (pair) {
            keep = false; // no kind accepts a character beyond the code page
        } else if (m_FMTType == Decimal) {
            keep = c >= u'0' && c <= u'9';
        } else if (m_FMTType == Hexadecimal) {
            keep = isHexDigit(c);
            kept = c.toUpper();
        } else if (m_FMTType == FreeText) {
            keep = heldByCodePage(c);
        } else {
            keep = true;
        }
        if (keep) {
            result.append(kept);
        }
        const qsizetype width = pair ? 2 : 1;
        if (keep && i + width <= *caret) {
            ++newCaret;
        }
        i += width - 1;
    }
    *caret = newCaret;
    return result;
}

// A change the user made (typing, input method, paste, drop): characters the kind does not take
// are removed, whatever way they came in. Text the program sets is left to FormatText.
void clsTextFMT::onTextEdited() {
    if (!m_editor || rangeMode() || m_InFormat) {
        return;
    }
    const QString text = m_editor->text();
    int caret = m_editor->cursorPosition();
    const QString allowed = allowedText(text, &caret);
    if (allowed != text) {
        m_editor->setText(allowed);
        m_editor->setCursorPosition(caret);
    }
}

bool clsTextFMT::rangeMode() const {
    return (m_FMTType == Decimal || m_FMTType == Hexadecimal) && m_MaxValue > 0 &&
           m_MaxValue >= m_MinValue;
}

clsTextFMT::Parse clsTextFMT::valueOf(const QString& text, double* value) const {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return Parse::Invalid;
    }
    if (m_FMTType == Hexadecimal) {
        double v = 0;
        for (QChar c : trimmed) {
            if (!isHexDigit(c)) {
                return Parse::Invalid;
            }
            v = v * 16 + QString(c).toInt(nullptr, 16);
        }
        *value = v;
        return v > kLargestValue ? Parse::Overflow : Parse::Valid;
    }
    bool ok = false;
    const double v = trimmed.toDouble(&ok);
    // Only plain decimal notation counts as a number here; no exponents, no "inf".
    const bool plain = std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) {
        return c.isDigit() || c == u'.' || c == u'-' || c == u'+';
    });
    if (!ok || !plain) {
        return Parse::Invalid;
    }
    *value = v;
    return std::fabs(v) > kLargestValue ? Parse::Overflow : Parse::Valid;
}

QString clsTextFMT::zeroFill(const QString& text) const {
    const int width = qMax(0, m_ByteLen);
    return (QString(width, u'0') + text).right(width);
}

QString clsTextFMT::boxName() const {
    return m_Control ? m_Control->objectName() : QString();
}

void clsTextFMT::replaceText(const QString& text, bool keepCaret) {
    if (!m_Bound || text == Text()) {
        return;
    }
    const int caret = m_editor ? m_editor->cursorPosition() : 0;
    setText(text);
    if (keepCaret && m_editor) {
        m_editor->setCursorPosition(qMin(caret, static_cast<int>(text.size())));
    }
}

void clsTextFMT::FormatText() {
    const QString text = Text();
    if (!m_Bound || text.isEmpty() || m_InFormat) {
        return;
    }
    // The text this sets comes back through the change signal; that second pass has nothing to
    // do, and the guard keeps a contradictory set of limits from looping.
    m_InFormat = true;
    if (rangeMode()) {
        double value = 0;
        const Parse parse = valueOf(text, &value);
        if (parse == Parse::Overflow) {
            m_report(QMessageBox::Critical, boxName(),
                     QStringLiteral("%1 (%2)").arg(kOverflowText).arg(kOverflowNumber));
        }
        bool change = true;
        if (parse != Parse::Valid || value > m_MaxValue) {
            value = m_MaxValue;
        } else if (value < m_MinValue) {
            value = m_MinValue;
        } else {
            change = false;
        }
        if (change) {
            QString newText;
            if (m_FMTType == Decimal) {
                newText = value == std::floor(value)
                              ? QString::number(static_cast<qint64>(value))
                              : QString::number(value, 'f', 4).remove(QRegularExpression("0+$"));
            } else {
                newText = QString::number(static_cast<qint64>(value), 16).toUpper();
            }
            if (m_ByteLen > 0) {
                newText = zeroFill(newText);
            }
            replaceText(newText, true);
        }
    } else if (m_FMTType == Decimal || m_FMTType == Hexadecimal) {
        if (m_ByteLen > 0 && text.size() > m_ByteLen) {
            replaceText(text.left(m_ByteLen), true);
        }
    } else if (m_FMTType == FreeText) {
        if (m_ByteLen != 0 && CountBytes(text) > m_ByteLen) {
            QString cut = text.left(qMax(0, m_ByteLen));
            if (!cut.isEmpty() && cut.back().isHighSurrogate()) {
                cut.chop(1); // never leave half a character
            }
            replaceText(cut, true);
        }
    }
    m_InFormat = false;
}

// Decides on one typed character; false discards it. May change it to upper case.
bool clsTextFMT::FilterKeyAscii(QChar* keyAscii) {
    if (!m_editor) {
        return true;
    }
    if (m_FMTType != FreeText) {
        *keyAscii = keyAscii->toUpper();
    }
    const QChar ch = *keyAscii;
    if (ch.unicode() < 32) {
        return true;
    }
    if (ch >= u'0' && ch <= u'9') {
        // a digit suits every kind
    } else if (ch >= u'A' && ch <= u'F') {
        if (m_FMTType == Decimal) {
            return false;
        }
    } else if (m_FMTType != FreeText) {
        return false;
    } else if (!heldByCodePage(ch)) {
        return false; // the reader could not store it
    }

    const QString text = m_editor->text();
    const int selStart =
        m_editor->hasSelectedText() ? m_editor->selectionStart() : m_editor->cursorPosition();
    const int selLength = static_cast<int>(m_editor->selectedText().size());
    const QString typed = m_FMTType == FreeText ? QStringLiteral(" ") : QString(ch);
    const QString newText = text.left(selStart) + typed + text.mid(selStart + selLength);

    if (m_FMTType == Decimal || m_FMTType == Hexadecimal) {
        if (rangeMode()) {
            double value = 0;
            const Parse parse = valueOf(newText, &value);
            if (parse == Parse::Overflow) {
                m_report(QMessageBox::Warning, boxName(),
                         QStringLiteral("%1 (%2)").arg(kOverflowText).arg(kOverflowNumber));
            }
            return parse == Parse::Valid && value >= m_MinValue && value <= m_MaxValue;
        }
        return newText.size() <= m_ByteLen;
    }
    if (m_FMTType == FreeText) {
        return CountBytes(newText) <= m_ByteLen;
    }
    return true;
}

bool clsTextFMT::eventFilter(QObject* watched, QEvent* event) {
    // Identity as QObject only: a box being destroyed still sends events from ~QWidget, when it
    // is no longer a QLineEdit, and must not be taken for one.
    if (watched != m_filtered || !qobject_cast<QLineEdit*>(watched)) {
        return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::InputMethod) {
        auto* im = static_cast<QInputMethodEvent*>(event);
        return filterCommit(watched, im->commitString(), im);
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys without a character and control characters (Backspace, clipboard keys) edit
        // as usual.
        if (text.isEmpty() || text.at(0).unicode() < 32 || text.at(0).unicode() == 0x7F) {
            return false;
        }
        if (text.size() != 1) {
            return filterCommit(watched, text, nullptr);
        }
        QChar ch = text.at(0);
        if (!FilterKeyAscii(&ch)) {
            return true;
        }
        if (ch != text.at(0)) {
            m_editor->insert(QString(ch));
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::FocusOut && m_TextBox && m_HaveToFixLen &&
        CountBytes(Text()) != m_ByteLen) {
        replaceText(zeroFill(Text()), false);
    }
    return false;
}

// Text that arrives other than as a single-unit key: a dead-key accent or an input method's
// commit, or key text of two UTF-16 units. One character goes through the key filter; longer
// text is let in and trimmed by the check after the change. True when the event is dealt with.
bool clsTextFMT::filterCommit(QObject* watched, const QString& text, QInputMethodEvent* imEvent) {
    const bool oneCharacter =
        text.size() == 1 || (text.size() == 2 && text.at(0).isHighSurrogate());
    if (!oneCharacter) {
        return false;
    }
    QChar ch = text.at(0);
    const bool accepted = text.size() == 1 && FilterKeyAscii(&ch);
    if (accepted && ch == text.at(0)) {
        return false;
    }
    if (imEvent) {
        // The preedit still reaches the box; only the commit is held back or changed.
        QInputMethodEvent preedit(imEvent->preeditString(), imEvent->attributes());
        QCoreApplication::sendEvent(watched, &preedit);
    }
    if (accepted) {
        m_editor->insert(QString(ch));
    }
    return true;
}
