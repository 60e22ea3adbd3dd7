#include "setup/ProfileReader.h"

#include <fstream>
#include <iterator>

namespace setup {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view szText) {
    while (!szText.empty() && IsBlank(szText.front())) {
        szText.remove_prefix(1);
    }
    while (!szText.empty() && IsBlank(szText.back())) {
        szText.remove_suffix(1);
    }
    return szText;
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    // Equal sizes were checked above, so b[i] is in range for every i.
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

std::string_view Unquote(std::string_view szValue) {
    // At least two characters are needed, or a lone quote would count as both its own opening and
    // closing mark.
    if (szValue.size() >= 2 && (szValue.front() == '"' || szValue.front() == '\'') &&
        szValue.back() == szValue.front()) {
        return szValue.substr(1, szValue.size() - 2);
    }
    return szValue;
}

} // namespace

std::string ProfileValue(std::string_view szText, std::string_view szSection,
                         std::string_view szKey, std::size_t nBufferSize) {
    // Must come first: nBufferSize - 1 below would wrap to a huge length for 0.
    if (nBufferSize == 0) {
        return {};
    }
    constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
    if (szText.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
        szText.remove_prefix(kUtf8Bom.size());
    }
    const std::string_view szWantedSection = Trim(szSection);
    const std::string_view szWantedKey = Trim(szKey);
    bool bInSection = false;
    while (!szText.empty()) {
        const auto nEnd = szText.find('\n');
        const std::string_view szLine = Trim(szText.substr(0, nEnd));
        // The last line may have no newline; npos + 1 would be 0, remove nothing and loop forever.
        szText.remove_prefix(nEnd == std::string_view::npos ? szText.size() : nEnd + 1);
        if (szLine.empty()) {
            continue;
        }
        // A section header needs its closing bracket; "[name" is an ordinary line.
        const auto nClose = szLine.front() == '[' ? szLine.rfind(']') : std::string_view::npos;
        if (nClose != std::string_view::npos) {
            if (bInSection) {
                return {}; // only the first section of that name counts
            }
            // The bracket at index 0 is not the one rfind() met, unless the line has no other,
            // which the check below the search must allow for.
            bInSection = SameName(Trim(szLine.substr(1, nClose - 1)), szWantedSection);
            continue;
        }
        if (!bInSection) {
            continue;
        }
        // A line without an equals sign is a key without a value, and still the first match.
        const auto nEquals = szLine.find('=');
        const std::string_view szName = Trim(szLine.substr(0, nEquals));
        if (SameName(szName, szWantedKey)) {
            if (nEquals == std::string_view::npos) {
                return {};
            }
            // Trimming comes before unquoting, so blanks inside the quotes survive: = " a " gives
            // a value of three characters.
            const std::string_view szValue = Unquote(Trim(szLine.substr(nEquals + 1)));
            return std::string(szValue.substr(0, nBufferSize - 1));
        }
    }
    return {};
}

std::string ReadProfileString(const std::string& szFileName, std::string_view szSection,
                              std::string_view szKey, std::size_t nBufferSize) {
    std::ifstream oFile(szFileName, std::ios::binary);
    if (!oFile) {
        return {};
    }
    // Binary mode leaves "\r\n" as it is; Trim() drops the '\r' from each line.
    const std::string szText{std::istreambuf_iterator<char>(oFile),
                             std::istreambuf_iterator<char>()};
    return ProfileValue(szText, szSection, szKey, nBufferSize);
}

} // namespace setup
