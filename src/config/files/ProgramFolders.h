#pragma once

#include <QString>

// Where the programs keep the files they write for themselves. An installed program (one in a
// system folder, or in a prefix whose data folder lies beside its own) writes nothing into its
// own folder, not even a probe: its files live in the user's folders. A copy run from a folder
// the user owns (a build tree, an unpacked archive) may keep TKL482.ini beside itself.
namespace ProgramFolders {

// Whether a program in programFolder runs installed. dataFromProgram is the installation's
// data folder relative to its program folder ("../share/tkl482"); empty leaves that test out.
bool runsInstalled(const QString& programFolder, const QString& dataFromProgram);
// The same for the running program.
bool runsInstalled();

// $XDG_CONFIG_HOME/TKL482 (~/.config/TKL482), the folder of the per-user settings store too:
// TKL482.ini of an installed program.
QString userConfigFolder();
} // namespace ProgramFolders
