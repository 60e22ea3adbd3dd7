#pragma once

#include <QTextEdit>
#include <functional>

// The visible one-line editor of TextBoxEx. It only routes keys and clipboard traffic to its owner,
// which decides what a key means for a key sequence.
class KeySequenceView : public QTextEdit {
public:
    explicit KeySequenceView(QWidget* parent = nullptr);

    // Returns true when the key was dealt with and must not reach the editor.
    std::function<bool(QKeyEvent*)> keyHandler;
    // Inserts clipboard or dropped data at the caret.
    std::function<void(const QMimeData*)> pasteHandler;
    // Builds the clipboard data of the current selection.
    std::function<QMimeData*()> copyHandler;
    // Inserts text an input method commits (dead keys, compose, input methods); the replaced
    // range is relative to the caret. The preedit is shown by the editor as usual.
    std::function<void(const QString& commit, int replaceFrom, int replaceLength)> commitHandler;

    // The context menu, without shortcut texts for keys the box gives another meaning (Ctrl+A
    // types <SOH> here). The caller owns it.
    QMenu* createEditMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;
};
