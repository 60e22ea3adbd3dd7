// tkl482ctl: the reader's configuration from the command line, for scripts and bulk
// roll-outs.
#include "CommDeviceMap.h"
#include "Commands.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <map>

namespace {
constexpr char kUsage[] =
    "Usage: tkl482ctl [options] COMMAND [arguments]\n"
    "\n"
    "Commands:\n"
    "  scan                 find the reader on any port and speed and show who it is\n"
    "  dump [-o FILE]       read the reader's EEPROM twice and give the verified image:\n"
    "                       as hex on stdout, or the 512 raw bytes into FILE\n"
    "  read [-o FILE]       read the whole configuration; a settings file on stdout or in FILE\n"
    "  write FILE           write the settings file FILE to the reader; a file lacking a\n"
    "                       setting or holding a value the reader cannot take is refused\n"
    "                       whole, before the reader is touched\n"
    "  default              write the factory settings (Default.ini beside the program,\n"
    "                       else in the installed data folder)\n"
    "  card                 the card on the reader: its type and serial number, or Empty\n"
    "  diff FILE            compare the reader's settings with FILE, one line per setting\n"
    "                       that differs; exit code 0 when equal, 1 when not\n"
    "\n"
    "Options:\n"
    "  --port COMn          use this port instead of scanning (needs --baud, else 19200)\n"
    "  --baud N             line speed for --port, or the one speed --all tries\n"
    "  -o, --output FILE    where a command writes its result (- for stdout)\n"
    "  --all                read, write and default: every reader on every mapped port at\n"
    "                       once, one line per port (port, product, firmware, OK/NG);\n"
    "                       read --all -o FOLDER writes FOLDER/COMn.txt\n"
    "  --full               read or write every register (no Quick mode: no EEPROM dump\n"
    "                       for reading, unchanged settings written again)\n"
    "  --json               machine-readable result on stdout\n"
    "  -q, --quiet          no progress lines on stderr\n"
    "  -h, --help           this text\n"
    "\n"
    "Progress goes to stderr, results to stdout. Exit code 0 on success, 1 when the\n"
    "reader fails or is not found, 2 for a usage error.\n"
    "Ports are COM names; on Linux TKL482_PORTS maps them to devices, for example\n"
    "TKL482_PORTS='COM1=/dev/ttyUSB0;COM3=/tmp/reader'.\n";

int usageError(const QByteArray& message) {
    printError(message + " (try --help)");
    return kExitUsage;
}

// COM1 up to the highest port a COM name can stand for.
bool parsePort(const QString& text, int& port) {
    QString t = text.trimmed();
    if (t.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
        t = t.mid(3);
    bool ok = false;
    port = t.toInt(&ok);
    return ok && port > 0 && port <= CommDeviceMap::kHighestPort;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tkl482ctl"));
    const QStringList args = QCoreApplication::arguments().mid(1);

    CommonOptions options;
    QStringList positional;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&](QString& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        QString v;
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            std::fputs(kUsage, stdout);
            return kExitOk;
        } else if (a == QLatin1String("--full")) {
            options.full = true;
        } else if (a == QLatin1String("--all")) {
            options.all = true;
        } else if (a == QLatin1String("--json")) {
            options.json = true;
        } else if (a == QLatin1String("-q") || a == QLatin1String("--quiet")) {
            options.quiet = true;
        } else if (a == QLatin1String("--port")) {
            if (!value(v) || !parsePort(v, options.connect.port))
                return usageError("--port needs a port such as COM3 (COM1 to COM" +
                                  QByteArray::number(CommDeviceMap::kHighestPort) + ")");
        } else if (a == QLatin1String("--baud")) {
            bool ok = false;
            if (!value(v) || (options.connect.baud = v.toInt(&ok), !ok) ||
                options.connect.baud <= 0)
                return usageError("--baud needs a speed such as 9600");
        } else if (a == QLatin1String("-o") || a == QLatin1String("--output")) {
            if (!value(options.output) || options.output.isEmpty())
                return usageError("-o needs a file name");
        } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            return usageError("unknown option " + a.toLocal8Bit());
        } else {
            positional.append(a);
        }
    }
    if (options.connect.baud > 0 && options.connect.port == 0 && !options.all)
        return usageError("--baud needs --port");
    if (options.all && options.connect.port != 0)
        return usageError("--all works on every port; it takes no --port");
    // "-" is standard output, as for other tools.
    if (options.output == QLatin1String("-"))
        options.output = QStringLiteral("/dev/stdout");

    const std::map<QString, std::function<int(const CommonOptions&)>> commands = {
        {QStringLiteral("scan"), runScan},       {QStringLiteral("dump"), runDump},
        {QStringLiteral("read"), runRead},       {QStringLiteral("write"), runWrite},
        {QStringLiteral("default"), runDefault}, {QStringLiteral("card"), runCard},
        {QStringLiteral("diff"), runDiff},
    };
    if (positional.isEmpty())
        return usageError("no command given");
    const auto command = commands.find(positional.first());
    if (command == commands.end())
        return usageError("unknown command " + positional.first().toLocal8Bit());
    // Only write and diff take an argument: the settings file.
    const QString& name = positional.first();
    const bool takesFile = name == QLatin1String("write") || name == QLatin1String("diff");
    const qsizetype wanted = takesFile ? 2 : 1;
    if (positional.size() < wanted)
        return usageError(name.toLocal8Bit() + " needs a settings file");
    if (options.all && (name == QLatin1String("scan") || name == QLatin1String("dump") ||
                        name == QLatin1String("diff")))
        return usageError("--all goes with read, write and default");
    if (positional.size() > wanted)
        return usageError("unexpected argument " + positional[wanted].toLocal8Bit());
    if (wanted == 2)
        options.input = positional[1];
    return command->second(options);
}
