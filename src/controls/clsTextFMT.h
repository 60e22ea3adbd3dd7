#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QComboBox;
class QInputMethodEvent;
class QLineEdit;
class QWidget;

// Attaches input rules to a line edit or an editable combo box: decimal digits (kind 0),
// hexadecimal digits turned to upper case (kind 1) or free text limited in bytes (kind 2); the
// digit kinds can hold their value in MinValue..MaxValue instead. It filters each typed
// character, re-checks the whole text after every change, and can fill the text with leading
// zeros when a line edit loses the focus. Anything other than those two kinds of box binds nothing.
class clsTextFMT : public QObject {
    Q_OBJECT

public:
    enum Kind { Decimal = 0, Hexadecimal = 1, FreeText = 2 };

    // Shown when a value cannot be computed, as "<text> (<number>)".
    static inline const QString kOverflowText = QStringLiteral("Overflow");
    static constexpr int kOverflowNumber = 6;

    using ErrorReporter =
        std::function<void(QMessageBox::Icon icon, const QString& title, const QString& text)>;

    explicit clsTextFMT(QObject* parent = nullptr);

    void setFMTTextBox(QObject* objText);
    // The bound line edit; none when a combo box or nothing is bound.
    QLineEdit* FMTTextBox() const;
    bool Bound() const { return m_Bound; }

    int FMTType() const { return m_FMTType; }
    void setFMTType(int nFMTType);
    int ByteLen() const { return m_ByteLen; }
    void setByteLen(int nByteLen);
    double MinValue() const { return m_MinValue; }
    void setMinValue(double nValue);
    double MaxValue() const { return m_MaxValue; }
    void setMaxValue(double nValue);
    bool HaveToFixLen() const { return m_HaveToFixLen; }
    void setHaveToFixLen(bool bNewValue);

    QString Text() const;
    void setText(const QString& szValue);

    // Bytes of a text in the reader's single-byte code page (Windows-1252): one per character; a
    // character the code page lacks would be written as one '?'.
    static int CountBytes(const QString& szText);

    // Replaces the message box, for callers that report errors their own way.
    void setErrorReporter(ErrorReporter reporter) { m_report = std::move(reporter); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Parse { Valid, Invalid, Overflow };

    bool rangeMode() const;
    Parse valueOf(const QString& text, double* value) const;
    QString zeroFill(const QString& text) const;
    QString allowedText(const QString& text, int* caret) const;
    void onTextEdited();
    bool filterCommit(QObject* watched, const QString& text, QInputMethodEvent* imEvent);
    QString boxName() const;
    void FormatText();
    bool FilterKeyAscii(QChar* keyAscii);
    void replaceText(const QString& text, bool keepCaret);
    void unbind();

    QPointer<QLineEdit> m_TextBox;
    QPointer<QComboBox> m_ComboBox;
    QPointer<QObject> m_Control;
    QPointer<QLineEdit> m_editor; // where keys and changes arrive, for both kinds of box
    QPointer<QObject> m_filtered; // m_editor as the object the filter sits on, for identity
    bool m_Bound = false;
    int m_FMTType = Decimal;
    int m_ByteLen = 0;
    double m_MaxValue = 0;
    double m_MinValue = 0;
    bool m_HaveToFixLen = false;
    bool m_InFormat = false;
    QList<QMetaObject::Connection> m_connections;
    ErrorReporter m_report;
};
