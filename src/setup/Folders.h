// How the launcher forms its program and start folders; both end with the separator.
#pragma once

#include <string>

namespace setup {

// The executable's folder: cut after the last separator, or the whole path plus one.
std::string ProgramFolder(const std::string& szModulePath, char cSeparator);
// The current directory with a separator appended unless it already ends with one.
std::string StartFolder(const std::string& szCurrentDirectory, char cSeparator);

} // namespace setup
