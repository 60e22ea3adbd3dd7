#include "config/files/AtomicFile.h"

#include "FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr char kPrevious[] = "the previous file\r\n";
constexpr char kNew[] = "the new file, longer than the previous one\r\n";

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writePlain(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Runs body in a child process and returns its exit code (-1 when it did not exit). Root writes
// into any folder, so the child gives up root first when asked.
int inChild(const std::function<int()>& body, bool unprivileged = false) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (unprivileged && geteuid() == 0) {
            constexpr uid_t kNobody = 65534;
            if (setgid(kNobody) != 0 || setuid(kNobody) != 0) {
                _exit(100);
            }
        }
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

TEST(AtomicFile, WritesANewFileAndReplacesAnOldOneWhole) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("a.txt");
    ASSERT_TRUE(writeFileAtomically(path, kPrevious));
    EXPECT_EQ(readAll(path), kPrevious);
    ASSERT_TRUE(writeFileAtomically(path, kNew));
    EXPECT_EQ(readAll(path), kNew);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.txt"});
}

// Nothing reaches the target before commit: a reader of the old name sees the old file while
// the new one is being written.
TEST(AtomicFile, TargetChangesOnlyAtCommit) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("a.txt");
    writePlain(path, kPrevious);
    AtomicFile file(path);
    ASSERT_TRUE(file.open());
    EXPECT_FALSE(file.writesInPlace());
    ASSERT_TRUE(file.write(kNew));
    EXPECT_EQ(readAll(path), kPrevious);
    ASSERT_TRUE(file.commit()) << file.errorString().toStdString();
    EXPECT_EQ(readAll(path), kNew);
}

TEST(AtomicFile, AFileLeftUncommittedLeavesNoTrace) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("a.txt");
    writePlain(path, kPrevious);
    {
        AtomicFile file(path);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write(kNew));
    }
    EXPECT_EQ(readAll(path), kPrevious);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.txt"});
}

// A folder the user may read but not write: the file in it is writable, yet it must not be
// written over in place, since a failure half way would destroy it.
TEST(AtomicFile, SaveIntoAReadOnlyFolderFailsAndKeepsThePreviousFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("a.txt");
    writePlain(path, kPrevious);
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0666), 0);
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);

    const int code = inChild(
        [&] {
            QString error;
            const bool ok = writeFileAtomically(path, kNew, &error);
            return ok ? 1 : (error.isEmpty() ? 2 : 0);
        },
        true);
    chmod(QFile::encodeName(dir.path()).constData(), 0700);

    EXPECT_EQ(code, 0) << "1: the save succeeded, 2: it failed without a reason";
    EXPECT_EQ(readAll(path), kPrevious);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.txt"});
}

// The folder is moved away while the file is being written (a removed medium, another program):
// the save fails instead of putting a file anywhere, and the previous file is untouched.
TEST(AtomicFile, FolderThatVanishesBeforeCommitFailsTheSave) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("folder");
    const QString moved = dir.filePath("moved");
    ASSERT_TRUE(QDir().mkdir(folder));
    writePlain(folder + "/a.txt", kPrevious);

    AtomicFile file(folder + "/a.txt");
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write(kNew));
    ASSERT_TRUE(QDir().rename(folder, moved));
    EXPECT_FALSE(file.commit());
    EXPECT_FALSE(file.errorString().isEmpty());

    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(readAll(moved + "/a.txt"), kPrevious);
}

// A disk that fills up in the middle of the save: the file size limit makes the writes fail
// as a full disk does. The save fails with a reason and the previous file is untouched.
TEST(AtomicFile, ADiskThatFillsUpFailsTheSaveAndKeepsThePreviousFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("a.txt");
    writePlain(path, kPrevious);
    const QByteArray large(64 * 1024, 'x');

    const tkl482::test::LimitedRun run = tkl482::test::runWithFileSizeLimit(4096, [&] {
        QString error;
        const bool ok = writeFileAtomically(path, large, &error);
        return ok ? QByteArray("saved") : "failed: " + error.toUtf8();
    });

    ASSERT_TRUE(run.finished);
    EXPECT_TRUE(run.report.startsWith("failed: ")) << run.report.constData();
    EXPECT_GT(run.report.size(), qsizetype(8)) << "a failure without a reason";
    EXPECT_EQ(readAll(path), kPrevious);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.txt"});
}

// A device that is full is written in place and its failure is reported, not taken for a save.
TEST(AtomicFile, AFullDeviceFailsTheSave) {
    if (!QFileInfo::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    QString error;
    EXPECT_FALSE(writeFileAtomically("/dev/full", kNew, &error));
    EXPECT_FALSE(error.isEmpty());
}

// Killed at any moment of a save, the program leaves the previous file or the new one, whole.
// The saving child marks the start ('b') and the end ('e') of each save on a pipe: the first kill
// waits for a save to have begun, and a kill after which the last mark is a start landed inside
// a save. Most kills must land there, or the rounds would prove nothing.
TEST(AtomicFile, AKillDuringTheSaveLeavesOneWholeFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("a.txt");
    const QByteArray previous(256 * 1024, 'p');
    const QByteArray next(2 * 1024 * 1024, 'n');
    constexpr int kRounds = 20;
    int insideASave = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        writePlain(path, previous);
        int marks[2] = {-1, -1};
        ASSERT_EQ(pipe(marks), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            ::close(marks[0]);
            for (;;) {
                if (write(marks[1], "b", 1) != 1)
                    _exit(1);
                writeFileAtomically(path, next);
                if (write(marks[1], "e", 1) != 1)
                    _exit(1);
            }
        }
        ::close(marks[1]);
        ASSERT_GT(pid, 0);
        // A generous deadline: a loaded machine may take long to run the child at all.
        pollfd started{marks[0], POLLIN, 0};
        const bool began = poll(&started, 1, 60000) == 1;
        if (began)
            std::this_thread::sleep_for(std::chrono::microseconds(round * 400));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        char last = 0;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = read(marks[0], buffer, sizeof buffer)) > 0)
            last = buffer[n - 1];
        ::close(marks[0]);
        ASSERT_TRUE(began) << "the child never began a save";
        if (last == 'b')
            ++insideASave;

        const QByteArray found = readAll(path);
        EXPECT_TRUE(found == previous || found == next) << found.size() << " bytes";
    }
    EXPECT_GE(insideASave, kRounds / 2) << "kills that landed inside a save";
}

TEST(AtomicFile, MissingFolderFailsWithAReason) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    EXPECT_FALSE(writeFileAtomically(dir.filePath("none/a.txt"), kNew, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("none")));
}

// A FIFO cannot be replaced by a file: the bytes go into it and it stays a FIFO.
TEST(AtomicFile, AFifoIsWrittenInPlace) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("fifo");
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);

    QByteArray received;
    std::thread reader([&] {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            received = f.readAll();
        }
    });
    QString error;
    const bool ok = writeFileAtomically(path, kNew, &error);
    reader.join();

    EXPECT_TRUE(ok) << error.toStdString();
    EXPECT_EQ(received, kNew);
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// /dev/stdout names the descriptor, whatever it leads to: a pipe (which has no folder entry to
// replace) or a redirected file (which must keep its earlier output and stay the same file).
TEST(AtomicFile, StandardOutputIsWrittenInPlace) {
    struct Case {
        const char* name;
        bool pipe;
    };
    for (const Case& c : {Case{"pipe", true}, Case{"redirected file", false}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString redirected = dir.filePath("out.txt");
        int fds[2] = {-1, -1};
        if (c.pipe) {
            ASSERT_EQ(pipe(fds), 0);
        } else {
            fds[1] = ::open(QFile::encodeName(redirected).constData(), O_WRONLY | O_CREAT | O_TRUNC,
                            0600);
            ASSERT_GE(fds[1], 0);
        }
        struct stat before {};
        if (!c.pipe) {
            ASSERT_EQ(fstat(fds[1], &before), 0);
        }

        const int code = inChild([&] {
            if (dup2(fds[1], STDOUT_FILENO) < 0) {
                return 3;
            }
            if (write(STDOUT_FILENO, "earlier\n", 8) != 8) {
                return 4;
            }
            AtomicFile file(QStringLiteral("/dev/stdout"));
            const bool inPlace = file.open() && file.writesInPlace();
            return inPlace && file.write(kNew) && file.commit() ? 0 : 1;
        });
        ::close(fds[1]);

        EXPECT_EQ(code, 0);
        QByteArray out;
        if (c.pipe) {
            char buffer[256];
            ssize_t n = 0;
            while ((n = read(fds[0], buffer, sizeof buffer)) > 0) {
                out.append(buffer, n);
            }
            ::close(fds[0]);
        } else {
            out = readAll(redirected);
            struct stat after {};
            ASSERT_EQ(stat(QFile::encodeName(redirected).constData(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
        }
        EXPECT_EQ(out, QByteArray("earlier\n") + kNew);
    }
}

} // namespace
