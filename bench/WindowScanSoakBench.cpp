// The window's AutoScan on a noisy line: a virtual reader whose line flips one random bit in
// every BYTES_PER_ERROR bytes (each run with its own seed), and RUNS presses of AutoScan in a
// shown window. Each run is exact (found, and the product, firmware serial number and firmware
// version labels are those of a clean line), not found (the not-found box, nothing claimed),
// wrong (found, with a label that differs) or incomplete (found, with a label the scan did not
// set, left blank). Target: 0 wrong.
//
//   QT_QPA_PLATFORM=offscreen bench_window_scan_soak [RUNS] [BYTES_PER_ERROR]
//
// Prints one Markdown table row; every wrong or incomplete run is listed on standard error.
#include "WindowTestSupport.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QStyleFactory>
#include <cstdio>

using namespace tkl482::test::window;

namespace {

const char* const kLabels[] = {"labProduct", "labROMSN", "labROMVersion"};

QStringList identityLabels(const frmMain& w) {
    QStringList out;
    for (const char* name : kLabels)
        out << child<QLabel>(w, name)->text();
    return out;
}

// One press of AutoScan (which clears the labels first); true when the window says it found
// the reader.
bool pressAutoScan(frmMain& w) {
    BoxDismisser boxes;
    child<QPushButton>(w, "cmdAutoScan")->click();
    return boxes.texts.isEmpty() && child<QPushButton>(w, "cmdReadCardInfo")->isEnabled();
}

void pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir config; // AutoScan's remembered port and speed, for this run alone
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QStringList args = QApplication::arguments();
    const int runs = args.size() > 1 ? args.at(1).toInt() : 40;
    const int bytesPerError = args.size() > 2 ? args.at(2).toInt() : 400;
    if (runs <= 0 || bytesPerError <= 0) {
        std::fprintf(stderr, "usage: bench_window_scan_soak [RUNS] [BYTES_PER_ERROR]\n");
        return 2;
    }

    Reader reader;
    if (!reader.started) {
        std::fprintf(stderr, "the virtual reader did not start: %s\n",
                     qPrintable(reader.sim.errorText()));
        return 1;
    }
    frmMain w(startWith());
    w.show();

    // The truth: what a clean line gives.
    if (!pressAutoScan(w)) {
        std::fprintf(stderr, "AutoScan did not find the virtual reader on a clean line\n");
        return 1;
    }
    const QStringList truth = identityLabels(w);
    if (truth.contains(QString())) {
        std::fprintf(stderr, "AutoScan on a clean line left a label unset: %s\n",
                     qPrintable(truth.join(QStringLiteral(" / "))));
        return 1;
    }
    std::fprintf(stderr, "clean line: %s\n", qPrintable(truth.join(QStringLiteral(" / "))));

    int exact = 0, notFound = 0, wrong = 0, incomplete = 0;
    long long flipped = 0;
    const double probability = 1.0 / bytesPerError;
    QElapsedTimer clock;
    clock.start();
    for (int seed = 1; seed <= runs; ++seed) {
        const QString noiseAnswer = reader.sim.command(
            QStringLiteral("noise %1 %2").arg(probability, 0, 'g', 10).arg(seed));
        if (!noiseAnswer.startsWith(QLatin1String("ok"))) {
            std::fprintf(stderr, "the virtual reader refused the noise: %s\n",
                         qPrintable(noiseAnswer));
            return 1;
        }
        const bool found = pressAutoScan(w);
        const QStringList labels = identityLabels(w);
        const QString flips = reader.sim.ok(QStringLiteral("flips")).value_or(QStringLiteral("?"));
        reader.sim.ok(QStringLiteral("noise off"));
        flipped += flips.toLongLong();
        if (!found) {
            ++notFound;
        } else if (labels == truth) {
            ++exact;
        } else {
            bool differs = false;
            for (qsizetype i = 0; i < labels.size(); ++i)
                differs = differs || (!labels.at(i).isEmpty() && labels.at(i) != truth.at(i));
            ++(differs ? wrong : incomplete);
            std::fprintf(stderr, "run %d (%s flips): %s: %s\n", seed, qPrintable(flips),
                         differs ? "WRONG" : "incomplete",
                         qPrintable(labels.join(QStringLiteral(" / "))));
            for (const QString& line : messages(w))
                std::fprintf(stderr, "    log: %s\n", qPrintable(line));
        }
        pause(300); // what the reader still owed goes by
    }
    std::fprintf(stderr, "bits flipped in all: %lld\n", flipped);
    std::printf("| window AutoScan | 1 in %d bytes | %d | %d | %d | %d | %d | %lld |\n",
                bytesPerError, runs, exact, notFound, incomplete, wrong,
                static_cast<long long>(clock.elapsed() / 1000));
    return wrong == 0 ? 0 : 3;
}
