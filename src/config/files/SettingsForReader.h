#pragma once

#include "config/files/SettingsFile.h"
#include "config/model/ReaderConfig.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A settings file bound for a reader, checked whole before any reader is touched: it must be
// readable (a regular file when kind asks so), at most a settings file's size, hold every
// setting (nothing is made up for a missing key, the missing ones are named) and every value
// must fit its registers. A filter range outside the ID is taken as the window's digit picker
// takes it (FilterRange::PickerFilter), so that the window and tkl482ctl write a file alike.
// Returns what is wrong, one line each, ending in what was therefore left undone ("nothing
// written"); empty when cfg and bAutoRead hold the file. cfg and bAutoRead are left as they
// were otherwise. shownName names the file in those lines (the path when empty).
QList<QByteArray> LoadSettingsForReader(const QString& path, ReaderConfig& cfg, bool& bAutoRead,
                                        const QByteArray& shownName = {},
                                        const QByteArray& leftUndone = "nothing written",
                                        InfoFileKind kind = InfoFileKind::Any);
