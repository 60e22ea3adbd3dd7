#pragma once

#include <QString>

// Where backups are kept, checked before anything is written: the folder and the folders of
// the programs' own above it are made owner-only when they are created, and are refused when
// one is a symbolic link, is not a folder or is not the user's. Modes are never set on a
// folder that was already there.
namespace BackupFolder {
// $XDG_STATE_HOME/tkl482/backups when XDG_STATE_HOME is an absolute path, else
// $HOME/.local/state/tkl482/backups. Empty with *problem saying why when HOME is needed and
// is unset, "/", missing, not a folder or not the user's.
QString path(QString* problem = nullptr);
// The same path for a message (what path() would give, or the reason there is none).
QString describe();
// Makes dir ready to write into (missing folders created owner-only from checkedFrom down;
// empty checkedFrom: dir alone is checked). False with *problem.
bool prepare(const QString& dir, const QString& checkedFrom, QString* problem);
// The first of dir's folders that belongs to the programs (…/tkl482 for path()).
QString programsPart(const QString& dir);
} // namespace BackupFolder
