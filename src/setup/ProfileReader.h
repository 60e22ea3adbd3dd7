// A reader for Windows profile (INI) files that gives the values the Windows profile reader gives.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace setup {

// The value of szKey in szSection of the file's text: names match without regard to ASCII case,
// blanks around names and values are dropped, one pair of matching quotes around a value is
// removed, only the first section of a name and the first matching key in it count (a key line
// without "=" has an empty value), and the result is cut to nBufferSize - 1 bytes. Empty when the
// section or key is missing.
std::string ProfileValue(std::string_view szText, std::string_view szSection,
                         std::string_view szKey, std::size_t nBufferSize);

// The same for a file; a file that cannot be read holds no values.
std::string ReadProfileString(const std::string& szFileName, std::string_view szSection,
                              std::string_view szKey, std::size_t nBufferSize);

} // namespace setup
