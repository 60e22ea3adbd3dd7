#pragma once

#include <QByteArray>

// Settings-file texts are trimmed of blanks (spaces) only: tabs and other control bytes are
// part of the text.
namespace Blanks {

inline QByteArray TrimLeft(const QByteArray& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == ' ') {
        ++i;
    }
    return text.mid(i);
}

inline QByteArray Trim(const QByteArray& text) {
    QByteArray left = TrimLeft(text);
    qsizetype end = left.size();
    while (end > 0 && left.at(end - 1) == ' ') {
        --end;
    }
    left.truncate(end);
    return left;
}

} // namespace Blanks
