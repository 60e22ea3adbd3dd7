#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QtGlobal>
#include <source_location>
#include <type_traits>

namespace tkl482::test::window {

// A stand-in for a control that is not there, so that the test that looked for it runs on to
// its end (failed) instead of ending the whole test program. It has no name, so the next
// lookup of the missing one fails again; it belongs to the parent, which takes it along.
template <typename T> T* standIn(const QObject& parent) {
    auto* const owner = const_cast<QObject*>(&parent);
    T* const made = new T;
    if constexpr (std::is_base_of_v<QWidget, T>)
        made->setParent(qobject_cast<QWidget*>(owner));
    else
        made->setParent(owner);
    return made;
}

// A control of the window reached by its objectName, as a user's script would reach it. A name
// that is not there fails the running test with that name, so that a renamed control is told
// apart from a failed check; the other tests still run. Outside a test function (a benchmark)
// it ends the program with the name instead.
template <typename T>
T* child(const QObject& parent, const QString& name,
         std::source_location where = std::source_location::current()) {
    if (T* const found = parent.findChild<T*>(name))
        return found;
    const QByteArray what = QByteArray("the window has no ") + T::staticMetaObject.className() +
                            " named " + name.toUtf8();
    if (!QTest::currentTestFunction())
        qFatal("%s", what.constData());
    QTest::qFail(what.constData(), where.file_name(), static_cast<int>(where.line()));
    return standIn<T>(parent);
}

template <typename T>
T* child(const QObject& parent, const char* name,
         std::source_location where = std::source_location::current()) {
    return child<T>(parent, QString::fromLatin1(name), where);
}

// A control of a row of numbered ones: name_0, name_1 ...
template <typename T>
T* child(const QObject& parent, const char* name, qsizetype index,
         std::source_location where = std::source_location::current()) {
    return child<T>(parent, QString::fromLatin1(name) + QLatin1Char('_') + QString::number(index),
                    where);
}

} // namespace tkl482::test::window
