#include "keyboard/KeySequenceView.h"

#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <memory>

KeySequenceView::KeySequenceView(QWidget* parent) : QTextEdit(parent) {
    setLineWrapMode(QTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    setAcceptRichText(false);
    document()->setDocumentMargin(2);
}

QSize KeySequenceView::sizeHint() const {
    // One text line plus the frame and the document margin, each counted twice for top and bottom.
    const int height = fontMetrics().height() + 2 * frameWidth() +
                       2 * static_cast<int>(document()->documentMargin());
    return {fontMetrics().horizontalAdvance(QLatin1Char('W')) * 20, height};
}

QSize KeySequenceView::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(QLatin1Char('W')) * 4, sizeHint().height()};
}

void KeySequenceView::keyPressEvent(QKeyEvent* event) {
    if (keyHandler && keyHandler(event)) {
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

bool KeySequenceView::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasText() || QTextEdit::canInsertFromMimeData(source);
}

void KeySequenceView::insertFromMimeData(const QMimeData* source) {
    if (pasteHandler) {
        pasteHandler(source);
    }
}

QMimeData* KeySequenceView::createMimeDataFromSelection() const {
    return copyHandler ? copyHandler() : QTextEdit::createMimeDataFromSelection();
}

void KeySequenceView::inputMethodEvent(QInputMethodEvent* event) {
    // An event with no commit text and nothing to replace only updates the preedit, so the editor
    // takes it whole.
    if (!commitHandler || (event->commitString().isEmpty() && event->replacementLength() == 0)) {
        QTextEdit::inputMethodEvent(event);
        return;
    }
    // The editor keeps showing the preedit; the committed text goes through the owner's rules.
    QInputMethodEvent preedit(event->preeditString(), event->attributes());
    // This copy carries no commit string, so the editor cannot insert the text itself and the
    // handler's insertion is the only one.
    QTextEdit::inputMethodEvent(&preedit);
    commitHandler(event->commitString(), event->replacementStart(), event->replacementLength());
    event->accept();
}

QMenu* KeySequenceView::createEditMenu() {
    QMenu* menu = createStandardContextMenu();
    for (QAction* action : menu->actions()) {
        // Matched by object name because the visible label is translated.
        if (action->objectName() == QStringLiteral("select-all")) {
            // Ctrl+A types <SOH> in this box; the entry still selects all when clicked.
            action->setText(action->text().section(QLatin1Char('\t'), 0, 0));
            action->setShortcut({});
        }
    }
    return menu;
}

void KeySequenceView::contextMenuEvent(QContextMenuEvent* event) {
    // exec blocks until the menu closes, so the menu can be destroyed on return.
    const std::unique_ptr<QMenu> menu(createEditMenu());
    menu->exec(event->globalPos());
}
