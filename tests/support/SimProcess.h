#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace tkl482::test {

// Runs build/bin/tkl482-sim for one test: a private temporary directory holds the link to its
// pseudo-terminal (dir()/reader) and its control socket; the process is stopped (SIGTERM) when
// the object goes.
//
//   SimProcess sim({"--baud", "9600"});
//   ASSERT_TRUE(sim.isRunning()) << sim.errorText();
//   ScopedPorts ports("COM1=" + sim.linkPath());
//   ... run the code under test against COM1 ...
//   EXPECT_EQ(sim.writes(), QList<int>{217});
//
// Control commands and their answers are those of `tkl482-sim --help`.
class SimProcess {
public:
    // Creates the directory only; call start().
    SimProcess();
    // Starts at once with the given extra options.
    explicit SimProcess(const QStringList& arguments);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Starts the sim with --link dir()/reader --control dir()/control and arguments, and waits
    // for its device path. False (see errorText()) when it did not come up.
    bool start(const QStringList& arguments = {});
    // SIGTERM and wait; true when it ended by itself in time.
    bool stop();

    bool isRunning() const;
    // Directory that lives as long as this object, for EEPROM files and the like.
    QString dir() const;
    // The pseudo-terminal as the sim printed it, and the symlink to it.
    QString devicePath() const { return m_devicePath; }
    QString linkPath() const;
    // Why it could not be started, else its standard error so far (kept in dir()/sim.log).
    QString errorText() const;

    // Sends one control command; returns the answer line ("ok ..." or "err ..."), empty when
    // none came.
    QString command(const QString& line) const;
    // The data of an "ok" answer, nullopt for an "err" answer or none.
    std::optional<QString> ok(const QString& line) const;
    // Registers written with C since the start or the last resetLog(), in order.
    QList<int> writes() const;
    bool resetLog() const { return ok("reset-log").has_value(); }

private:
    QString controlPath() const;
    QString logPath() const;
    QString log() const;

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    QString m_devicePath;
    QString m_error;
};

// Sets TKL482_PORTS (for example "COM1=/tmp/x/reader") for its lifetime, or with Unset removes
// it, and restores what was there before.
class ScopedPorts {
public:
    struct Unset {};
    explicit ScopedPorts(const QString& value);
    explicit ScopedPorts(Unset);
    ~ScopedPorts();
    ScopedPorts(const ScopedPorts&) = delete;
    ScopedPorts& operator=(const ScopedPorts&) = delete;

private:
    std::optional<QByteArray> m_previous;
};

// Takes away the port locks this test program's virtual readers left behind (their holders gone),
// for a test program to call once its tests have run: a reader's link lives in the program's
// temporary folders, and so does the name of its lock.
void removeStaleReaderLocks();

} // namespace tkl482::test
