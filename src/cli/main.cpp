// tkl482ctl: the reader's configuration from the command line, for scripts and bulk
// roll-outs.
#include "CommDeviceMap.h"
#include "Commands.h"
#include "OutputFile.h"

#include <QCoreApplication>
#include <cstdio>
#include <functional>
#include <vector>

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
    "                       that differs; exit code 0 when equal, 1 when not, 2 on trouble\n"
    "  station FILE         roll-out station: write FILE to every reader plugged in on any\n"
    "                       port, one line per reader, until interrupted; then a summary\n"
    "\n"
    "Options:\n"
    "  --port COMn          use this port instead of scanning (needs --baud, else 19200)\n"
    "  --baud N             line speed for --port, or the one speed --all and station try:\n"
    "                       2400, 4800, 9600, 14400 or 19200\n"
    "  -o, --output FILE    dump and read: where the result goes (- for stdout)\n"
    "  --all                read, write and default: every reader on every mapped port at\n"
    "                       once, one line per port (port, product, firmware, OK/NG);\n"
    "                       read --all -o FOLDER writes FOLDER/COMn.txt\n"
    "  --full               read or write every register (no Quick mode: no EEPROM dump\n"
    "                       for reading, unchanged settings written again)\n"
    "  --json               machine-readable result on stdout\n"
    "  -q, --quiet          no progress lines on stderr\n"
    "  --version            the program's version\n"
    "  -h, --help           this text\n"
    "\n"
    "Progress goes to stderr, results to stdout. Exit code 0 on success, 1 when the\n"
    "reader fails or is not found or a result cannot be written, 2 for a usage error.\n"
    "Without --port every mapped port is probed at once.\n"
    "Ports are COM names; on Linux TKL482_PORTS maps them to devices, for example\n"
    "TKL482_PORTS='COM1=/dev/ttyUSB0;COM3=/tmp/reader'.\n";

// Options a command may take, beyond -q and -h that every command takes.
enum Option : unsigned {
    kPort = 1,
    kBaud = 2,
    kOutput = 4,
    kAll = 8,
    kFull = 16,
    kJson = 32,
};

struct CommandForm {
    const char* name;
    int (*run)(const CommonOptions&);
    bool takesFile;
    unsigned options;
};

const CommandForm kCommands[] = {
    {"scan", runScan, false, kPort | kBaud | kJson},
    {"dump", runDump, false, kPort | kBaud | kOutput | kJson},
    {"read", runRead, false, kPort | kBaud | kOutput | kAll | kFull | kJson},
    {"write", runWrite, true, kPort | kBaud | kAll | kFull | kJson},
    {"default", runDefault, false, kPort | kBaud | kAll | kFull | kJson},
    {"card", runCard, false, kPort | kBaud | kJson},
    {"diff", runDiff, true, kPort | kBaud | kFull | kJson},
    {"station", runStation, true, kBaud | kFull | kJson},
};

int usageError(const QByteArray& message) {
    printError(message + " (try --help)");
    return kExitUsage;
}

// COM1 up to the highest port a COM name can stand for.
bool parsePort(const QByteArray& text, int& port) {
    QByteArray t = text.trimmed();
    if (t.toUpper().startsWith("COM"))
        t = t.mid(3);
    bool ok = false;
    port = t.toInt(&ok);
    return ok && port > 0 && port <= CommDeviceMap::kHighestPort;
}

// Only the reader's own speeds: another one would be shown but the line would not run at it.
bool parseBaud(const QByteArray& text, qint32& baud) {
    bool ok = false;
    baud = text.toInt(&ok);
    return ok && QByteArray(ReaderSession::kSpeeds).split(',').contains(QByteArray::number(baud));
}
} // namespace

int main(int argc, char** argv) {
    guardStandardDescriptors();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tkl482ctl"));
    // File names are taken as the bytes given: they need not be valid UTF-8.
    std::vector<QByteArray> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);

    CommonOptions options;
    std::vector<QByteArray> positional;
    std::vector<std::pair<QByteArray, Option>> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const QByteArray& a = args[i];
        auto value = [&](QByteArray& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        QByteArray v;
        if (a == "-h" || a == "--help") {
            return writeStdout(kUsage) ? kExitOk : kExitFailed;
        } else if (a == "--version") {
            return writeStdout("tkl482ctl " TKL482_VERSION "\n") ? kExitOk : kExitFailed;
        } else if (a == "--full") {
            options.full = true;
            given.emplace_back(a, kFull);
        } else if (a == "--all") {
            options.all = true;
            given.emplace_back(a, kAll);
        } else if (a == "--json") {
            options.json = true;
            given.emplace_back(a, kJson);
        } else if (a == "-q" || a == "--quiet") {
            options.quiet = true;
        } else if (a == "--port") {
            if (!value(v) || !parsePort(v, options.connect.port))
                return usageError("--port needs a port such as COM3 (COM1 to COM" +
                                  QByteArray::number(CommDeviceMap::kHighestPort) + ")");
            given.emplace_back(a, kPort);
        } else if (a == "--baud") {
            if (!value(v) || !parseBaud(v, options.connect.baud))
                return usageError("--baud needs one of the reader's speeds: " +
                                  QByteArray(ReaderSession::kSpeeds).replace(",", ", "));
            given.emplace_back(a, kBaud);
        } else if (a == "-o" || a == "--output") {
            if (!value(options.output) || options.output.isEmpty())
                return usageError("-o needs a file name");
            given.emplace_back(a, kOutput);
        } else if (a.startsWith('-') && a.size() > 1) {
            return usageError("unknown option " + a);
        } else {
            positional.push_back(a);
        }
    }
    if (positional.empty())
        return usageError("no command given");
    const CommandForm* command = nullptr;
    for (const CommandForm& form : kCommands) {
        if (positional.front() == form.name)
            command = &form;
    }
    if (!command)
        return usageError("unknown command " + positional.front());
    const QByteArray name = command->name;
    for (const auto& [spelling, option] : given) {
        if ((command->options & option) != 0)
            continue;
        if (option == kAll)
            return usageError("--all goes with read, write and default");
        return usageError(spelling + " does not apply to " + name);
    }
    if (options.connect.baud > 0 && options.connect.port == 0 && !options.all && name != "station")
        return usageError("--baud needs --port");
    if (options.all && options.connect.port != 0)
        return usageError("--all works on every port; it takes no --port");
    const std::size_t wanted = command->takesFile ? 2 : 1;
    if (positional.size() < wanted)
        return usageError(name + " needs a settings file");
    if (positional.size() > wanted)
        return usageError("unexpected argument " + positional[wanted]);
    if (wanted == 2)
        options.input = positional[1];
    // "-" is standard output, as for other tools.
    if (options.output == "-")
        options.output = "/dev/stdout";
    options.progressInPlace = !options.quiet && !options.all && CliLog::stderrIsTerminal();
    return command->run(options);
}
