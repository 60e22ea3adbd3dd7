// tkl482ctl: the reader's configuration from the command line, for scripts and bulk
// roll-outs.
#include "cli/Commands.h"
#include "cli/OutputFile.h"
#include "link/CommDeviceMap.h"

#include <QCoreApplication>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
// Plain text that nothing checks against the tables below. The parser takes the speeds from
// ReaderSession::kSpeeds, the retry limit from kMaxRetries and the commands from kCommands, so a
// change to any of them has to be repeated here by hand.
constexpr char kUsage[] =
    "Usage: tkl482ctl [options] COMMAND [arguments]\n"
    "\n"
    "Commands:\n"
    "  scan                 find the reader on any port and speed and show who it is\n"
    "  dump [-o FILE]       read the reader's EEPROM twice and give the verified image:\n"
    "                       as hex on stdout, or the 512 raw bytes into FILE\n"
    "  read [-o FILE]       read the whole configuration; a settings file on stdout or in FILE\n"
    "  write FILE           write the settings file FILE (- for standard input) to the reader;\n"
    "                       a file lacking a setting or holding a value the reader cannot take\n"
    "                       is refused whole, before the reader is touched\n"
    "  default              write the factory settings (Default.ini beside the program,\n"
    "                       else in the installed data folder)\n"
    "  restore FILE         write back a backup (its whole EEPROM image, byte for byte) or a\n"
    "                       settings file; write, default and restore keep a backup of what\n"
    "                       the reader held first, in $XDG_STATE_HOME/tkl482/backups\n"
    "  card                 the card on the reader: its type and serial number, or Empty\n"
    "  diff FILE            compare the reader's settings with FILE, one line per setting\n"
    "                       that differs; exit code 0 when equal, 1 when not, 2 on trouble\n"
    "  station FILE         roll-out station: write FILE to every TKL482 plugged in on any\n"
    "                       port, one line per reader (and per port without one), until\n"
    "                       interrupted; then a summary\n"
    "\n"
    "Options:\n"
    "  --port COMn          use this port instead of scanning, at --baud (19200 without it)\n"
    "  --baud N             line speed for --port, or the one speed --all and station try:\n"
    "                       2400, 4800, 9600, 14400 or 19200\n"
    "  -o, --output FILE    dump and read: where the result goes (- for stdout)\n"
    "  --all                read, write and default: every reader on every mapped port at\n"
    "                       once, one line per port (port, product, firmware, OK/NG);\n"
    "                       read --all -o FOLDER writes FOLDER/COMn.txt\n"
    "  --full               read or write every register (no Quick mode: no EEPROM dump\n"
    "                       for reading, unchanged settings written again)\n"
    "  --json               machine-readable result, on stdout or with -o in FILE\n"
    "  --record FILE        write, default and station: append a JSON line to FILE for\n"
    "                       every reader written (time, port, reader, settings file and\n"
    "                       its SHA-256, OK/NG and the failing step)\n"
    "  --retries N          write and station: a write that ends NG on a reader that still\n"
    "                       answers is tried again up to N times (0 to 10, default 2), each\n"
    "                       time writing what still differs from the file\n"
    "  -q, --quiet          no progress lines on stderr\n"
    "  --version            the program's version\n"
    "  -h, --help           this text\n"
    "\n"
    "Progress goes to stderr, results to stdout. Exit code 0 on success, 1 when the\n"
    "reader fails or is not found or a result cannot be written, 2 for a usage error.\n"
    "Only a TKL482 is read or written: another device that answers is named and left alone.\n"
    "Without --port every mapped port is probed at once; a port that cannot be opened is\n"
    "named with the reason. Ctrl+C during write, default or station lets the write in\n"
    "progress end; a second Ctrl+C stops it at once (the reader is then NG: it holds part\n"
    "of the new settings), and write and default exit with 130.\n"
    "Ports are COM names; on Linux TKL482_PORTS maps them to devices, for example\n"
    "TKL482_PORTS='COM1=/dev/ttyUSB0;COM3=/tmp/reader'.\n";

// Options a command may take, beyond -q and -h that every command takes.
enum Option : unsigned {
    // One bit each, so that a command's whole set fits in one unsigned: kPort, kBaud and kJson
    // together are 1 + 2 + 32 = 35.
    kPort = 1,
    kBaud = 2,
    kOutput = 4,
    kAll = 8,
    kFull = 16,
    kJson = 32,
    kRecord = 64,
    kRetries = 128,
};

// The spellings of each option, for the completion script (the parser below takes the same).
struct OptionSpelling {
    Option option;
    // Separated by spaces, because the text goes unchanged into a word list of the completion
    // script.
    const char* spellings;
};
// An option without a row here would still be parsed but never offered by completion.
const OptionSpelling kOptionSpellings[] = {
    {kPort, "--port"}, {kBaud, "--baud"}, {kOutput, "-o --output"}, {kAll, "--all"},
    {kFull, "--full"}, {kJson, "--json"}, {kRecord, "--record"},    {kRetries, "--retries"},
};
// Every command takes these.
constexpr char kCommonOptions[] = "-q --quiet -h --help";

// One row drives four things: which function runs, which options are accepted, how many arguments
// are expected and what completion offers.
struct CommandForm {
    const char* name;
    int (*run)(const CommonOptions&);
    // True when exactly one file argument must follow the command; otherwise none may.
    bool takesFile;
    // Option bits joined with |; main refuses an option whose bit is missing.
    unsigned options;
};

// Only write has both kAll and kRetries, which is why main has to refuse that pair separately.
// station has no kPort, as it works on all ports, and main lets its --baud stand without one.
const CommandForm kCommands[] = {
    {"scan", runScan, false, kPort | kBaud | kJson},
    {"dump", runDump, false, kPort | kBaud | kOutput | kJson},
    {"read", runRead, false, kPort | kBaud | kOutput | kAll | kFull | kJson},
    {"write", runWrite, true, kPort | kBaud | kAll | kFull | kJson | kRecord | kRetries},
    {"default", runDefault, false, kPort | kBaud | kAll | kFull | kJson | kRecord},
    {"restore", runRestore, true, kPort | kBaud | kFull | kJson},
    {"card", runCard, false, kPort | kBaud | kJson},
    {"diff", runDiff, true, kPort | kBaud | kFull | kJson},
    {"station", runStation, true, kBaud | kFull | kJson | kRecord | kRetries},
};

// Turns a mask into words in the order of kOptionSpellings: 35 gives "--port --baud --json -q
// --quiet -h --help". Each spelling brings its own trailing space, so the common options can
// follow directly.
QByteArray optionWords(unsigned options) {
    QByteArray words;
    for (const OptionSpelling& o : kOptionSpellings) {
        if ((options & o.option) != 0)
            words += QByteArray(o.spellings) + ' ';
    }
    return words + kCommonOptions;
}

// The bash completion script, made from the tables above so that it offers what each command
// takes and nothing else. The build installs its output.
QByteArray completionScript() {
    QByteArray names;
    QByteArray perCommand;
    QByteArray withFile;
    // The union of all the masks, offered while no command has been typed yet.
    unsigned every = 0;
    for (const CommandForm& form : kCommands) {
        names += QByteArray(names.isEmpty() ? "" : " ") + form.name;
        // Makes one arm of the shell's case statement, setting the options for this command.
        perCommand +=
            QByteArray("    ") + form.name + ") options=\"" + optionWords(form.options) + "\" ;;\n";
        // Becomes a case pattern, "write | restore | diff | station" with the present table. At
        // least one command must take a file, since an empty pattern would be a shell syntax
        // error.
        if (form.takesFile)
            withFile += QByteArray(withFile.isEmpty() ? "" : " | ") + form.name;
        every |= form.options;
    }
    // The shell splits compgen's word list at spaces, not at commas.
    QByteArray speeds = QByteArray(ReaderSession::kSpeeds).replace(',', ' ');
    QByteArray namesAlternation = names;
    // Works because the only spaces in names are those between commands; a command name must not
    // contain one itself.
    namesAlternation.replace(" ", " | ");
    // If _init_completion fails, cur, prev and words are filled from bash's own COMP_ variables.
    // The loop over words leaves out the program's name and the last word, so a command still
    // being typed is completed rather than taken as chosen. For --port,
    // TKL482_PORTS='COM1=/dev/ttyUSB0;COM3=/tmp/reader' offers COM1 and COM3; without the variable
    // COM1 to COM16 are offered. --version has no option bit and is therefore added by hand to the
    // arm for no command.
    return "# bash completion for tkl482ctl, made by tkl482ctl --bash-completion from its command\n"
           "# table: each command is offered the options it takes.\n"
           "_tkl482ctl() {\n"
           "    local cur prev words cword\n"
           "    _init_completion 2>/dev/null || {\n"
           "        cur=${COMP_WORDS[COMP_CWORD]}\n"
           "        prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "        words=(\"${COMP_WORDS[@]}\")\n"
           "    }\n"
           "    case $prev in\n"
           "    --port)\n"
           "        local names\n"
           "        if [[ -n ${TKL482_PORTS-} ]]; then\n"
           "            names=$(tr ';' '\\n' <<<\"$TKL482_PORTS\" | cut -d= -f1)\n"
           "        else\n"
           "            names=$(seq -f 'COM%g' 1 16)\n"
           "        fi\n"
           "        COMPREPLY=($(compgen -W \"$names\" -- \"$cur\"))\n"
           "        return\n"
           "        ;;\n"
           "    --baud)\n"
           "        COMPREPLY=($(compgen -W \"" +
           speeds +
           "\" -- \"$cur\"))\n"
           "        return\n"
           "        ;;\n"
           "    -o | --output | --record)\n"
           "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
           "        return\n"
           "        ;;\n"
           "    esac\n"
           "    local word command=\"\"\n"
           "    for word in \"${words[@]:1:${#words[@]}-2}\"; do\n"
           "        case $word in\n"
           "        " +
           namesAlternation +
           ")\n"
           "            command=$word\n"
           "            break\n"
           "            ;;\n"
           "        esac\n"
           "    done\n"
           "    local options\n"
           "    case $command in\n" +
           perCommand + "    *) options=\"" + optionWords(every) +
           " --version\" ;;\n"
           "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
           "    elif [[ -z $command ]]; then\n"
           "        COMPREPLY=($(compgen -W \"" +
           names +
           "\" -- \"$cur\"))\n"
           "    else\n"
           "        case $command in\n"
           "        " +
           withFile +
           ") COMPREPLY=($(compgen -f -- \"$cur\")) ;;\n"
           "        esac\n"
           "    fi\n"
           "}\n"
           "complete -o filenames -F _tkl482ctl tkl482ctl\n";
}

// Returns the exit code so that main can report and leave in one statement.
int usageError(const QByteArray& message) {
    printError(message + " (try --help)");
    return kExitUsage;
}

// COM1 up to the highest port a COM name can stand for.
bool parsePort(const QByteArray& text, int& port) {
    // " com3 ", "COM3" and "3" all give 3; "COM" alone leaves no digits and fails.
    QByteArray t = text.trimmed();
    if (t.toUpper().startsWith("COM"))
        t = t.mid(3);
    bool ok = false;
    // port is overwritten even when the answer is false, so it may be used only after true.
    port = t.toInt(&ok);
    return ok && port > 0 && port <= CommDeviceMap::kHighestPort;
}

// Only the reader's own speeds: another one would be shown but the line would not run at it.
bool parseBaud(const QByteArray& text, qint32& baud) {
    bool ok = false;
    baud = text.toInt(&ok);
    // The number is turned back into text before the lookup, so "09600" matches as "9600". Whole
    // list entries are compared, so "960" does not match.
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
    // Options may come before the command, so whether they apply can be checked only after the
    // loop. The spelling is kept as typed for the error message.
    std::vector<std::pair<QByteArray, Option>> given;
    // One pass takes options and arguments in any order: "--json scan" and "scan --json" are the
    // same. When an option with a value is repeated, the last one counts.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const QByteArray& a = args[i];
        // Takes the next argument and moves i past it, so the loop does not see it again. It is
        // taken even if it starts with a dash, which lets "-o -" work. At the end of the line it
        // returns false and leaves out as it was.
        auto value = [&](QByteArray& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        QByteArray v;
        // This option, --help and --version answer at once and need no command; whatever follows
        // them on the line is not looked at.
        if (a == "--bash-completion") {
            return writeStdout(completionScript()) ? kExitOk : kExitFailed;
        } else if (a == "-h" || a == "--help") {
            return writeStdout(kUsage) ? kExitOk : kExitFailed;
        } else if (a == "--version") {
            // TKL482_VERSION must be a quoted string, as it is joined to its neighbours at compile
            // time.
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
            // Not entered in given, because it applies to every command.
            options.quiet = true;
        } else if (a == "--port") {
            // parsePort refuses 0, so a port of 0 in the checks below means that --port was not
            // given.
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
        } else if (a == "--retries") {
            bool number = false;
            // A missing value and text such as "2x" both leave number false and are refused below.
            options.retries = value(v) ? v.toInt(&number) : -1;
            if (!number || options.retries < 0 || options.retries > kMaxRetries)
                return usageError("--retries needs a number from 0 to " +
                                  QByteArray::number(kMaxRetries));
            given.emplace_back(a, kRetries);
        } else if (a == "--record") {
            // An empty name is refused here because runStation takes an empty record name to mean
            // that no record is wanted.
            if (!value(options.record) || options.record.isEmpty())
                return usageError("--record needs a file name");
            given.emplace_back(a, kRecord);
        } else if (a.startsWith('-') && a.size() > 1) {
            // A file whose name starts with a dash also ends here; it can be given as ./-name
            // instead.
            return usageError("unknown option " + a);
        } else {
            // A lone "-" gets this far because the test above wants more than one character; as
            // the file argument it stands for standard input.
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
    // Goes through the options in the order typed, so the first one that does not fit is the one
    // named.
    for (const auto& [spelling, option] : given) {
        if ((command->options & option) != 0)
            continue;
        // This message lists the commands by hand and has to agree with the rows of kCommands that
        // have kAll.
        if (option == kAll)
            return usageError("--all goes with read, write and default");
        return usageError(spelling + " does not apply to " + name);
    }
    // A baud of 0 means that none was given. "scan --baud 9600" is refused, while --all and
    // station accept a speed without a port.
    if (options.connect.baud > 0 && options.connect.port == 0 && !options.all && name != "station")
        return usageError("--baud needs --port");
    if (options.all && options.connect.port != 0)
        return usageError("--all works on every port; it takes no --port");
    // Only given tells whether --retries was typed; options.retries holds a number either way.
    for (const auto& [spelling, option] : given) {
        if (options.all && option == kRetries)
            return usageError("--retries goes with a write to one reader, not with --all");
    }
    // The command's own name counts too: write wants 2 words and scan 1. positional[wanted] is
    // therefore the first word too many, "a" in "scan a b".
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
    // Worked out after parsing because --quiet and --all may stand anywhere on the line. In-place
    // progress is for a terminal and a single reader; with --all several readers are worked on at
    // once.
    options.progressInPlace = !options.quiet && !options.all && CliLog::stderrIsTerminal();
    // Reached only when all the checks above have passed; what the command returns is the
    // program's exit code.
    return command->run(options);
}
