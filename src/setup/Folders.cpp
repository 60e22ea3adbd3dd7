#include "setup/Folders.h"

namespace setup {

std::string ProgramFolder(const std::string& szModulePath, char cSeparator) {
    const auto nPos = szModulePath.rfind(cSeparator);
    if (nPos == std::string::npos) {
        return szModulePath + cSeparator;
    }
    // "/opt/a/run" is cut to "/opt/a/".
    return szModulePath.substr(0, nPos + 1);
}

std::string StartFolder(const std::string& szCurrentDirectory, char cSeparator) {
    if (!szCurrentDirectory.empty() && szCurrentDirectory.back() == cSeparator) {
        return szCurrentDirectory;
    }
    return szCurrentDirectory + cSeparator;
}

} // namespace setup
