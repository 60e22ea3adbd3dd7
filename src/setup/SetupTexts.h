// Names and user-visible texts of the launcher, kept byte-exact in one place.
#pragma once

namespace setup {

inline constexpr const char* kIniFileName = "Setup.ini";
inline constexpr const char* kGeneralSection = "General";
inline constexpr const char* kKeyX64Setup = "x64Setup";
inline constexpr const char* kKeySetup = "Setup";
inline constexpr const char* kShellVerb = "Open";
inline constexpr const char* kMessageCaption = "Setup";

inline constexpr const char* kMsgOutOfMemory =
    "The operating system is out of memory or resources.";
inline constexpr const char* kMsgFileNotFound = "The specified file was not found.";
inline constexpr const char* kMsgPathNotFound = "The specified path was not found.";
inline constexpr const char* kMsgBadFormat =
    "The .exe file is invalid (non-Win32?.exe or error in .exe image).";

// Buffer sizes of the platform calls: paths 260 + terminator, ini values 1023 + terminator.
inline constexpr unsigned kPathBufferSize = 261;
inline constexpr unsigned kValueBufferSize = 1024;

} // namespace setup
