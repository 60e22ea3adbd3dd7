#include "LauncherAge.h"

#include <fstream>
#include <sstream>
#include <string>
#include <time.h>
#include <unistd.h>

long long MillisecondsSinceParentStart() {
    std::ifstream oStat("/proc/" + std::to_string(getppid()) + "/stat");
    std::string szStat;
    std::getline(oStat, szStat);
    // Fields after the command name, which may itself hold blanks and parentheses.
    const auto nClose = szStat.rfind(')');
    if (nClose == std::string::npos) {
        return -1;
    }
    std::istringstream oFields(szStat.substr(nClose + 2));
    std::string szField;
    // The start time is field 22 of the line; field 3 is the first after the name.
    for (int i = 3; i <= 22 && oFields >> szField; ++i) {
    }
    if (!oFields) {
        return -1;
    }
    const long long lStartMs = std::stoll(szField) * 1000 / sysconf(_SC_CLK_TCK);
    timespec oNow{};
    clock_gettime(CLOCK_BOOTTIME, &oNow);
    const long long lNowMs = static_cast<long long>(oNow.tv_sec) * 1000 + oNow.tv_nsec / 1000000;
    return lNowMs - lStartMs;
}
