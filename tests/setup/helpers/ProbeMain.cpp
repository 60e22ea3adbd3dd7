// Prints what the platform layer reports, for comparing the Linux layer with Windows under Wine.
//   setup_probe facts               wow64=<0|1> and os=<OS section name>
//   setup_probe profile <queries>   one escaped value per line of <queries>
//   ("file<TAB>section<TAB>key")
#include "EscapedValue.h"
#include "setup/SetupTexts.h"

#include <cstdio>
#include <fstream>
#include <string>

#ifdef _WIN32
#include "setup/Win32Platform.h"

#include <fcntl.h>
#include <io.h>
using PlatformLayer = setup::Win32Platform;
#else
#include "setup/PosixPlatform.h"
using PlatformLayer = setup::PosixPlatform;
#endif

namespace {

// Builds the platform layer of the system it is compiled for and lets the first argument choose
// what to print; anything else gets the usage text and exit code 2. For a profile run, NextField
// cuts each query line at its tabs, shortening the line as it goes, and gives an empty string once
// nothing is left.
std::string NextField(std::string& szLine) {
    const auto nTab = szLine.find('\t');
    std::string szField = szLine.substr(0, nTab);
    szLine.erase(0, nTab == std::string::npos ? szLine.size() : nTab + 1);
    return szField;
}

} // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // In text mode Windows would write each line feed as CR LF, and the output would differ from
    // the Linux one.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    PlatformLayer oPlatform;
    const std::string szCommand = argc > 1 ? argv[1] : "";
    if (szCommand == "facts") {
        std::printf("wow64=%d\nos=%s\n", oPlatform.IsWow64() ? 1 : 0,
                    oPlatform.OsSectionName().c_str());
        return 0;
    }
    if (szCommand == "profile" && argc > 2) {
        std::ifstream oQueries(argv[2], std::ios::binary);
        std::string szLine;
        while (std::getline(oQueries, szLine)) {
            // A query file with CR LF line ends would otherwise leave the CR on the key.
            if (!szLine.empty() && szLine.back() == '\r') {
                szLine.pop_back();
            }
            // Separate statements fix the order, which matters because each call removes its field
            // from szLine.
            const std::string szFile = NextField(szLine);
            const std::string szSection = NextField(szLine);
            const std::string szKey = NextField(szLine);
            // The brackets make an empty value and blanks at either end visible.
            std::printf("[%s]\n",
                        EscapedValue(oPlatform.ProfileString(szFile, szSection, szKey)).c_str());
        }
        return 0;
    }
    std::fprintf(stderr, "usage: setup_probe facts | setup_probe profile <queries>\n");
    return 2;
}
