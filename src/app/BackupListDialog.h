#pragma once

#include "config/files/ReaderBackup.h"

#include <QList>
#include <QString>

class QWidget;

// The backups kept, newest first (time, port, firmware serial number, what the change was),
// for the user who regrets something older than the last change. Restore is a mouse button:
// no key a reader types presses it.
namespace BackupListDialog {
// The backup chosen for Restore, or empty when the list was closed.
QString choose(QWidget* parent, const QList<ReaderBackup::Listed>& backups);
} // namespace BackupListDialog
