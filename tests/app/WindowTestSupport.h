#pragma once

// Shared pieces of the window tests: the virtual reader, the log as messages, message boxes
// closed as they open, and the start of a window.
#include "ControlLookup.h"
#include "SimProcess.h"
#include "app/LogView.h"
#include "app/frmMain.h"
#include "config/files/FactoryDefaults.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <memory>

// Declares frmMain& name as the window that opener (an openWithReaderFound) gives, or leaves the
// test function when there is none: the opener has failed the test already.
#define TKL482_OPEN_FOUND(name, opener)                                                            \
    frmMain* const name##Found = (opener);                                                         \
    if (!name##Found)                                                                              \
        return;                                                                                    \
    frmMain& name = *name##Found

namespace tkl482::test::window {

using tkl482::test::ScopedPorts;
using tkl482::test::SimProcess;

// A virtual reader mapped as COM1, with its EEPROM in its own folder.
struct Reader {
    explicit Reader(QStringList arguments = {}) {
        arguments << QStringLiteral("--eeprom") << sim.dir() + QStringLiteral("/eeprom.bin");
        started = sim.start(arguments);
        if (started)
            ports = std::make_unique<ScopedPorts>(QStringLiteral("COM1=") + sim.linkPath());
    }
    // EEPROM bytes as upper-case hex.
    QString get(int address, int count = 1) const {
        return sim.ok(QStringLiteral("get %1 %2").arg(address).arg(count)).value_or(QString());
    }

    SimProcess sim;
    std::unique_ptr<ScopedPorts> ports;
    bool started = false;
};

// How many J commands the reader has answered.
inline int cardReads(const Reader& reader) {
    const QString counters = reader.sim.ok(QStringLiteral("counters")).value_or(QString());
    const qsizetype at = counters.indexOf(QStringLiteral("card-reads="));
    return at < 0 ? -1 : counters.mid(at + 11).section(QLatin1Char(' '), 0, 0).toInt();
}

// The log, with the echo's state.
inline LogView& logView(const frmMain& w) {
    return *child<LogView>(w, "txtView");
}

inline QStringList logLines(const frmMain& w) {
    QStringList lines = child<QTextEdit>(w, "txtView")->toPlainText().split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The messages of the log without their time stamps.
inline QStringList messages(const frmMain& w) {
    QStringList out;
    for (const QString& line : logLines(w))
        out << line.mid(11);
    return out;
}

inline bool logged(const frmMain& w, const char* message) {
    return messages(w).contains(QString::fromLatin1(message));
}

// How often the log shows message.
inline int count(const frmMain& w, const char* message) {
    return static_cast<int>(messages(w).count(QString::fromLatin1(message)));
}

inline QStringList toStrings(const QList<int>& values) {
    QStringList out;
    for (int v : values)
        out << QString::number(v);
    return out;
}

// Closes every message box that opens while the object lives, and remembers what it said.
struct BoxDismisser {
    BoxDismisser() {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A question before Default or Test EEPROM is answered by the ConfirmAnswerer.
            if (box && box->button(QMessageBox::Ok)) {
                texts << box->text();
                titles << box->windowTitle();
                box->button(QMessageBox::Ok)->click();
            }
        });
        timer.start();
    }
    QTimer timer;
    QStringList texts;
    QStringList titles;
};

// AutoScan must find the reader: no message box, and the reader commands are enabled.
inline bool scanFindsReader(frmMain& w) {
    BoxDismisser boxes;
    child<QPushButton>(w, "cmdAutoScan")->click();
    return boxes.texts.isEmpty() && child<QPushButton>(w, "cmdShowTKL482")->isEnabled();
}

inline frmMain::StartInfo startWith(QStringList arguments = {}) {
    frmMain::StartInfo start = frmMain::currentStartInfo();
    start.arguments = std::move(arguments);
    // No program's own settings file unless a test asks for one: one test's close must not
    // become the next test's start.
    start.programFolder.clear();
    start.userFolder.clear();
    return start;
}

// A virtual reader started with readerArguments and a shown window started with start that
// has found it by AutoScan, kept in the caller's holders. When either fails, the running test
// fails with the reason, the reader and the window are gone, and the result is null: the test
// function leaves (TKL482_OPEN_FOUND) and the other tests still run.
inline frmMain* openWithReaderFound(std::unique_ptr<Reader>& reader,
                                    std::unique_ptr<frmMain>& window, frmMain::StartInfo start,
                                    QStringList readerArguments = {}) {
    // An earlier reader and its window go first: its port map is undone as it goes.
    window.reset();
    reader.reset();
    reader = std::make_unique<Reader>(std::move(readerArguments));
    if (!reader->started) {
        const QString why =
            QStringLiteral("the virtual reader did not start: ") + reader->sim.errorText();
        reader.reset();
        QTest::qFail(qPrintable(why), __FILE__, __LINE__);
        return nullptr;
    }
    window = std::make_unique<frmMain>(std::move(start));
    window->show();
    if (!scanFindsReader(*window)) {
        window.reset();
        reader.reset();
        QTest::qFail("AutoScan did not find the virtual reader", __FILE__, __LINE__);
        return nullptr;
    }
    return window.get();
}

// The same with the window's usual start and these command-line arguments.
inline frmMain* openWithReaderFound(std::unique_ptr<Reader>& reader,
                                    std::unique_ptr<frmMain>& window, QStringList arguments = {}) {
    return openWithReaderFound(reader, window, startWith(std::move(arguments)));
}

// What every window test holds: the virtual reader and the window of the running test, both
// gone after it (cleanup calls closeAll), the window first.
class WindowFixture {
protected:
    void closeAll() {
        m_window.reset();
        m_reader.reset();
    }

    std::unique_ptr<Reader> m_reader;
    std::unique_ptr<frmMain> m_window;
};

// Acts from the event loop while an operation runs: polls every few milliseconds and calls act
// when due() holds, once or on every poll, until it goes out of scope or is stopped. The act
// may run an event loop of its own; a poll that comes meanwhile does not act twice.
class ActWhileBusy {
public:
    enum class Times { Once, EveryPoll };

    ActWhileBusy(std::function<bool()> due, std::function<void()> act, Times times = Times::Once,
                 int intervalMs = 5)
        : m_due(std::move(due)), m_act(std::move(act)), m_times(times) {
        m_timer.setInterval(intervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_acting || (m_times == Times::Once && m_acted > 0) || !m_due())
                return;
            ++m_acted;
            m_acting = true;
            m_act();
            m_acting = false;
        });
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    // How often it has acted.
    int acted() const { return m_acted; }

private:
    std::function<bool()> m_due;
    std::function<void()> m_act;
    Times m_times;
    QTimer m_timer;
    int m_acted = 0;
    bool m_acting = false;
};

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Writes the shipped Default.ini, a whole configuration, into folder with some of its lines
// replaced ("Language=255" by "Language=2"); false when it cannot.
inline bool writeDefaults(const QString& folder,
                          const QList<std::pair<QByteArray, QByteArray>>& replacements = {}) {
    QByteArray text = readAll(FactoryDefaults::path());
    if (text.isEmpty())
        return false;
    for (const auto& [from, to] : replacements) {
        if (!text.contains(from + "\r\n"))
            return false;
        text.replace(from + "\r\n", to + "\r\n");
    }
    return writeAll(QDir(folder).filePath(QString::fromLatin1(FactoryDefaults::kFileName)), text);
}

} // namespace tkl482::test::window
