/*
 * Turns the command line into SimSettings. Paths and plain switches go into fields, while settings
 * of the simulated reader become control command strings in startupCommands, in the order given.
 * Their arguments are not checked here, apart from the colon in --card.
 */
#include "sim/Options.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace sim {

namespace {

// Start-up options that are control commands with one argument.
const std::map<std::string, std::string> kCommandOptions = {
    {"--write-ms", "write-ms"},
    {"--reply-ms", "reply-ms"},
    {"--busy-ms", "busy-ms"},
    {"--slow-reply", "slow-reply"},
    {"--noise", "noise"},
    {"--rom-sn", "rom-sn"},
    {"--rom-version", "rom-version"},
    {"--product", "product"},
    {"--nak-write", "nak-write"},
    {"--bad-checksum", "bad-checksum"},
    {"--dump-differ", "dump-differ"},
    {"--dump-stall", "dump-stall"},
    {"--baud", "baud"},
};

} // namespace

// exitCode is set only when nullopt is returned. Help, the version or the first error ends parsing
// at once, and later arguments are not looked at.
std::optional<SimSettings> parseOptions(int argc, char** argv, int& exitCode) {
    SimSettings settings;
    const auto fail = [&exitCode](const std::string& message) -> std::optional<SimSettings> {
        std::fprintf(stderr, "tkl482-sim: %s (see --help)\n", message.c_str());
        exitCode = 2;
        return std::nullopt;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        // Steps i past the value, so the loop does not take it for an option. Call it once per
        // option, and only when hasValue is true.
        const auto value = [&]() { return std::string(argv[++i]); };
        if (option == "--help" || option == "-h") {
            std::fputs(kHelpText, stdout);
            exitCode = 0;
            return std::nullopt;
        }
        if (option == "--version") {
            // TKL482_VERSION has to be a string literal, since it is joined to its neighbours at
            // compile time.
            std::fputs("tkl482-sim " TKL482_VERSION "\n", stdout);
            exitCode = 0;
            return std::nullopt;
        }
        if (option == "--stdin") {
            settings.useStdin = true;
        } else if (option == "--fsync") {
            settings.syncToDisk = true;
        } else if (option == "--verbose") {
            settings.verbose = true;
        } else if (option == "--pace") {
            settings.startupCommands.push_back("pace on");
        } else if (option == "--silent") {
            settings.startupCommands.push_back("silent on");
        } else if (!hasValue &&
                   (option == "--link" || option == "--eeprom" || option == "--control" ||
                    option == "--card" || option == "--do" || kCommandOptions.contains(option))) {
            // Tested ahead of the branches that call value(), which keeps argv[++i] in range. Only
            // presence counts: "--link --stdin" makes "--stdin" the link path.
            return fail(option + " needs a value");
        } else if (option == "--link") {
            settings.linkPath = value();
        } else if (option == "--eeprom") {
            settings.eepromPath = value();
        } else if (option == "--control") {
            settings.controlPath = value();
        } else if (option == "--do") {
            settings.startupCommands.push_back(value());
        } else if (option == "--card") {
            std::string card = value();
            const auto colon = card.find(':');
            if (colon == std::string::npos) {
                return fail("--card wants TYPE:SERIAL");
            }
            // Only the first colon is replaced, so "04:12:3" becomes "card 04 12:3" and the serial
            // keeps its own colon.
            card[colon] = ' ';
            settings.startupCommands.push_back("card " + card);
        } else if (const auto it = kCommandOptions.find(option); it != kCommandOptions.end()) {
            // The value is appended as it is, so one quoted argument can carry several:
            // --slow-reply "500 2" becomes "slow-reply 500 2".
            settings.startupCommands.push_back(it->second + " " + value());
        } else {
            return fail("unknown option " + option);
        }
    }
    return settings;
}

} // namespace sim
