#include "KeySequenceView.h"

#include <QKeyEvent>
#include <QMimeData>

KeySequenceView::KeySequenceView(QWidget* parent) : QTextEdit(parent) {
    setLineWrapMode(QTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    setAcceptRichText(false);
    document()->setDocumentMargin(2);
}

QSize KeySequenceView::sizeHint() const {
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
