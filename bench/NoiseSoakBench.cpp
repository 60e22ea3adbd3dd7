// Write and read rounds against a virtual reader on a noisy line: each byte in either direction
// gets a random bit flipped with a given probability. Every Quick write and Quick read is
// judged against what the reader really holds (read again with the noise off): it succeeded,
// failed, or succeeded wrongly (reported success with values the reader does not hold).
//
//   bench_noise_soak SIM_PROGRAM ROUNDS BYTES_PER_ERROR...
//
// One line per error rate: "1 in N|rounds|operations|succeeded|failed|succeeded wrongly|seconds".
#include "config/reader/ReaderSession.h"
#include "config/reader/modTKL482.h"
#include "link/ucCOMM.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

namespace {
class NoProgress : public MessageSink {
public:
    void ShowMsg(const QByteArray&) override {}
};

class Sim {
public:
    Sim(const QString& program, const QString& linkPath) {
        m_process.start(program, QStringList{"--link", linkPath, "--baud", "19200", "--stdin"});
        if (!m_process.waitForReadyRead(5000))
            throw std::runtime_error("the virtual reader did not start");
        m_process.readLine();
    }
    ~Sim() {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    QByteArray control(const QByteArray& command) {
        m_process.write(command + "\n");
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(5000))
                return {};
        return m_process.readLine().trimmed();
    }

private:
    QProcess m_process;
};

// A valid configuration with every value drawn at random.
ReaderConfig randomConfig(std::mt19937& random) {
    auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    auto text = [&](int maxLength) {
        QByteArray t;
        for (int i = pick(0, maxLength); i > 0; --i)
            t += static_cast<char>(pick(0x20, 0x7E));
        return t;
    };
    ReaderConfig c;
    c.Prefix = text(16);
    c.Postfix = text(16);
    c.OnRemove = text(16);
    c.BaudRate = 19200;
    c.Language = pick(0, 8);
    c.Delimiter = pick(0, 3);
    c.DisplayCardType = pick(0, 1) != 0;
    c.CardSNConvert = pick(0, 1) != 0;
    c.UseRightKeypad = pick(0, 1) != 0;
    c.IDWithoutLeadingZeros = pick(0, 1) != 0;
    c.CardIDNumericSystem = pick(0, 1);
    c.CardIDNumericSequence = pick(0, 1);
    c.EMCardIDNumericSequence = pick(0, 1);
    for (auto& f : c.Filter)
        f = {pick(1, 3), pick(1, 5)};
    for (auto& e : c.Convert) {
        if (pick(0, 3) == 0) {
            e = {255, {}, {}};
            continue;
        }
        QByteArray sn;
        for (int i = 0; i < 8; ++i)
            sn += "0123456789ABCDEF"[pick(0, 15)];
        e = {1, sn, text(16)};
    }
    return c;
}

// The settings alone, without the identity fields a read adds.
ReaderConfig settingsOf(ReaderConfig c) {
    c.Valid = false;
    c.ProductName.clear();
    c.ROMSN.clear();
    c.ROMVersion.clear();
    return c;
}

struct Tally {
    int ok = 0;
    int failed = 0;
    int wrong = 0;
};

void soak(const QString& program, int rounds, int bytesPerError) {
    QTemporaryDir dir;
    const QString path = dir.filePath("reader");
    Sim sim(program, path);
    qputenv("TKL482_PORTS", "COM1=" + path.toLocal8Bit());
    ucCOMM link;
    ReaderSession session(link);
    link.setCommPort(1);
    link.setBaudRate(19200);
    link.setMSCommMode(false);
    link.setPortOpen(true);
    NoProgress sink;
    modTKL482 mod;
    mod.InitTKL482(&sink, &link);
    std::mt19937 random(static_cast<unsigned>(bytesPerError));
    Tally tally;
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < rounds; ++round) {
        ReaderConfig wanted = randomConfig(random);
        sim.control("noise 1/" + QByteArray::number(bytesPerError) + " " +
                    QByteArray::number(round + 1));
        const bool written = mod.SetTKL482Info(wanted, true);
        ReaderConfig got;
        const bool read = mod.GetTKL482Info(got, true);
        sim.control("noise off");
        // What the reader holds, read on a clean line.
        ReaderConfig truth;
        link.Pause(600); // anything owed from the noisy exchanges comes or is given up
        if (!mod.GetTKL482Info(truth, true)) {
            std::fprintf(stderr, "round %d: the clean read failed\n", round);
            continue;
        }
        auto judge = [&tally](bool succeeded, bool right) {
            if (!succeeded)
                ++tally.failed;
            else if (right)
                ++tally.ok;
            else
                ++tally.wrong;
        };
        judge(written, settingsOf(truth) == settingsOf(wanted));
        judge(read, settingsOf(got) == settingsOf(truth));
    }
    std::printf("1 in %d|%d|%d|%d|%d|%d|%.0f\n", bytesPerError, rounds, 2 * rounds, tally.ok,
                tally.failed, tally.wrong, clock.elapsed() / 1000.0);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s SIM_PROGRAM ROUNDS BYTES_PER_ERROR...\n", argv[0]);
        return 2;
    }
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    try {
        for (int i = 3; i < argc; ++i)
            soak(QString::fromLocal8Bit(argv[1]), QByteArray(argv[2]).toInt(),
                 QByteArray(argv[i]).toInt());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
