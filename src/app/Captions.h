#pragma once

#include <QLabel>
#include <QWidget>

// A caption linked to the control it names: Alt+letter moves there, and screen readers name the
// control by the caption.
inline QLabel* captionFor(const char* text, QWidget* control) {
    auto* label = new QLabel(QString::fromLatin1(text));
    label->setBuddy(control);
    control->setAccessibleName(label->text());
    return label;
}
