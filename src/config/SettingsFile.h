#pragma once

#include "ReaderConfig.h"
#include "StringTableLine.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The settings file: one reader configuration, the string table as the window's list holds it
// and the AutoRead choice, as INI-like text in Windows-1252 with CR LF line ends.

// The whole file. The string table comes from the list lines, not from cfg.Convert.
QByteArray InfoFileText(const ReaderConfig& cfg, const QList<StringTableEntryLine>& lines,
                        bool bAutoRead);

// Why the list cannot be saved, naming the first entry by its file key, or empty when it can.
// A list line is written as it stands and the format has no escape for CR or LF, so a line
// holding either would split into lines of its own (a stored output "A\rLanguage=9" would load
// as a setting). Prefix, Postfix and OnRemove never do: their readable line drops CR and their
// hex line carries every byte.
QString InfoFileTextProblem(const QList<StringTableEntryLine>& lines);

// Applies a file's text to cfg: the string table is emptied first, every other field keeps its
// value unless the file sets it. bAutoRead changes only when the file has an AutoRead line.
void ReadInfoText(const QByteArray& text, ReaderConfig& cfg, bool& bAutoRead);

// Writes the file through AtomicFile: a temporary file beside it replaces the old one only once it
// is complete, so a failed save leaves the previous file as it was (a special file such as a FIFO
// is written in place). False (and *error) on failure, and without touching the file when the
// list cannot be saved (InfoFileTextProblem).
bool SaveInfoFile(const QString& szFileName, const ReaderConfig& cfg,
                  const QList<StringTableEntryLine>& lines, bool bAutoRead,
                  QString* error = nullptr);

// Reads the file into cfg and bAutoRead. False (and *error), with nothing changed, when the
// file cannot be read.
bool OpenInfoFile(const QString& szFileName, ReaderConfig& cfg, bool& bAutoRead,
                  QString* error = nullptr);
