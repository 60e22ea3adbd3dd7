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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;
};
