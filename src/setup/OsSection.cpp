#include "setup/OsSection.h"

#include <array>
#include <cctype>
#include <string_view>

namespace setup {

namespace {

constexpr std::uint32_t kPlatformNt = 2;

std::string Versioned(const char* szPrefix, unsigned long lMajor, unsigned long lMinor) {
    return std::string(szPrefix) + std::to_string(lMajor) + '.' + std::to_string(lMinor);
}

// Reads the decimal number at nPos and moves past it; 0 when there is none.
unsigned long ReadNumber(const std::string& szText, std::size_t& nPos) {
    unsigned long lValue = 0;
    // The cast matters: isdigit is undefined for negative values, which a plain char above 127 can
    // have.
    while (nPos < szText.size() && std::isdigit(static_cast<unsigned char>(szText[nPos]))) {
        lValue = lValue * 10 + static_cast<unsigned long>(szText[nPos] - '0');
        ++nPos;
    }
    return lValue;
}

} // namespace

std::string WindowsSectionName(std::uint32_t lPlatformId, std::uint32_t lMajor,
                               std::uint32_t lMinor) {
    return Versioned(lPlatformId == kPlatformNt ? "NT:V" : "Windows:V", lMajor, lMinor);
}

std::string LinuxSectionName(const std::string& szKernelRelease) {
    std::size_t nPos = 0;
    const unsigned long lMajor = ReadNumber(szKernelRelease, nPos);
    unsigned long lMinor = 0;
    // "6.1.0-18-amd64" reads 6, skips the dot, reads 1 and stops at the second dot: "Linux:V6.1".
    // "6-rc1" has no dot after the 6 and gives "Linux:V6.0".
    if (nPos < szKernelRelease.size() && szKernelRelease[nPos] == '.') {
        ++nPos;
        lMinor = ReadNumber(szKernelRelease, nPos);
    }
    return Versioned("Linux:V", lMajor, lMinor);
}

bool IsCompat32(unsigned lPointerBits, const std::string& szMachine) {
    // uname's machine names of the 64-bit kernels that can run 32-bit programs.
    static constexpr std::array<std::string_view, 9> k64BitMachines{
        "x86_64", "aarch64", "arm64", "ppc64", "ppc64le", "s390x", "mips64", "sparc64", "riscv64"};
    if (lPointerBits != 32) {
        return false;
    }
    for (const auto szName : k64BitMachines) {
        // The whole name must match, so "i686" is not taken for a 64-bit kernel.
        if (szMachine == szName) {
            return true;
        }
    }
    return false;
}

} // namespace setup
