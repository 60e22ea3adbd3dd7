#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

namespace tkl482::test::window {

// A control of the window reached by its objectName, as a user's script would reach it. A name
// that is not there ends the test run with that name, so that a renamed control is told apart
// from a failed check.
template <typename T> T* child(const QObject& parent, const QString& name) {
    T* const found = parent.findChild<T*>(name);
    if (!found)
        qFatal("the window has no %s named %s", T::staticMetaObject.className(), qPrintable(name));
    return found;
}

template <typename T> T* child(const QObject& parent, const char* name) {
    return child<T>(parent, QString::fromLatin1(name));
}

// A control of a row of numbered ones: name_0, name_1 ...
template <typename T> T* child(const QObject& parent, const char* name, qsizetype index) {
    return child<T>(parent, QString::fromLatin1(name) + QLatin1Char('_') + QString::number(index));
}

} // namespace tkl482::test::window
