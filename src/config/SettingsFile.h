#pragma once

#include "ReaderConfig.h"
#include "StringTableLine.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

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

// A settings file is a few kilobytes; a larger one is refused before it is read whole.
inline constexpr qint64 kMaxInfoFileSize = 1024 * 1024;

// What a file's [General] section held, for callers that need every setting from the file.
struct InfoFileKeys {
    bool General = false;  // the file has a [General] section
    QSet<QByteArray> Seen; // keys applied, upper case, an index as "FILTER_START(3)"
};

// Applies a file's text to cfg: the string table is emptied first, every other field keeps its
// value unless the file sets it. bAutoRead changes only when the file has an AutoRead line.
// keys, when given, learns which keys the file set.
void ReadInfoText(const QByteArray& text, ReaderConfig& cfg, bool& bAutoRead,
                  InfoFileKeys* keys = nullptr);

// The settings the writer always writes that keys lacks, named as the file spells them
// ("Language", "Filter_Length(3)"); a sequence counts as present with either of its two lines.
// FileVersion, ConvertCount and AutoRead set nothing on the reader and are not asked for.
QStringList MissingInfoFileKeys(const InfoFileKeys& keys);

// Writes the file through AtomicFile: a temporary file beside it replaces the old one only once it
// is complete, so a failed save leaves the previous file as it was (a special file such as a FIFO
// is written in place). False (and *error) on failure, and without touching the file when the
// list cannot be saved (InfoFileTextProblem).
bool SaveInfoFile(const QString& szFileName, const ReaderConfig& cfg,
                  const QList<StringTableEntryLine>& lines, bool bAutoRead,
                  QString* error = nullptr);

// Reads the file into cfg and bAutoRead. False (and *error), with nothing changed, when the
// file cannot be read or is larger than kMaxInfoFileSize.
bool OpenInfoFile(const QString& szFileName, ReaderConfig& cfg, bool& bAutoRead,
                  QString* error = nullptr);

// OpenInfoFile for a file that must carry a whole configuration on its own, as one written to
// a reader without a window to keep earlier values: a file without a [General] section or
// lacking a setting is refused (*error names what is missing) and cfg is left as it was.
bool OpenCompleteInfoFile(const QString& szFileName, ReaderConfig& cfg, bool& bAutoRead,
                          QString* error = nullptr);
