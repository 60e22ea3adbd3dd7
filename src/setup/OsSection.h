// The name of the Setup.ini section that belongs to the running operating system.
#pragma once

#include <cstdint>
#include <string>

namespace setup {

// "NT:V<major>.<minor>" for the NT family (platform id 2), else "Windows:V<major>.<minor>".
std::string WindowsSectionName(std::uint32_t lPlatformId, std::uint32_t lMajor,
                               std::uint32_t lMinor);
// "Linux:V<major>.<minor>" from a kernel release such as "6.1.0-18-amd64"; missing numbers read 0.
std::string LinuxSectionName(const std::string& szKernelRelease);
// True for a 32-bit process (lPointerBits 32) on a kernel whose machine name is a 64-bit one.
bool IsCompat32(unsigned lPointerBits, const std::string& szMachine);

} // namespace setup
