#pragma once

// Runs tkl482ctl as a script would, with its serial ports mapped as given and a private home
// (so the remembered port of one test does not reach another).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

namespace tkl482::test {

struct CtlResult {
    int exitCode = -1;
    QByteArray out, err;
};

class CtlHome {
public:
    QProcessEnvironment environment(const QString& ports) const {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("TKL482_PORTS", ports);
        env.insert("XDG_CONFIG_HOME", m_home.path());
        env.insert("HOME", m_home.path());
        return env;
    }
    // The program with these arguments.
    CtlResult ctl(const QStringList& args, const QString& ports) const {
        return run(TKL482CTL_PROGRAM, args, ports);
    }
    // A shell line run by sh with the program as "$0" (for what QProcess cannot give: a
    // closed standard output, arguments that are not valid UTF-8).
    CtlResult shell(const QString& line, const QString& ports) const {
        return run("/bin/sh", {"-c", line, TKL482CTL_PROGRAM}, ports);
    }
    // Another program (a copy of tkl482ctl, say) run the same way.
    CtlResult run(const QString& program, const QStringList& args, const QString& ports) const {
        QProcess p;
        p.setProcessEnvironment(environment(ports));
        p.setWorkingDirectory(m_home.path());
        p.start(program, args);
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
        }
        // A program that hung or crashed has no exit code a test could take for its answer.
        const int exitCode =
            p.exitStatus() == QProcess::NormalExit && p.error() != QProcess::FailedToStart
                ? p.exitCode()
                : -1;
        return {exitCode, p.readAllStandardOutput(), p.readAllStandardError()};
    }
    QString file(const QString& name) const { return m_home.filePath(name); }
    QString path() const { return m_home.path(); }
    static QByteArray contents(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The factory file with from replaced by to, written as name; its path.
    QString factoryWith(const QString& name, const QByteArray& from = {},
                        const QByteArray& to = {}) const {
        QByteArray text = contents(QDir(TKL482_BIN_DIR).filePath("Default.ini"));
        if (!from.isEmpty())
            text.replace(from, to);
        QFile f(file(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(text);
        return file(name);
    }

private:
    QTemporaryDir m_home;
};

} // namespace tkl482::test
