#pragma once

#include "config/model/ReaderConfig.h"
#include "config/model/StringTableLine.h"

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
// A list line is written as it stands and the format has no escape for a line end, so a line
// holding a CR, or a LF before a setting ("A\nLanguage=9"), would split into lines of its own.
// A LF anywhere else reads back as it was. Prefix, Postfix and OnRemove never split: their
// readable line drops such breaks and their hex line carries every byte.
QString InfoFileTextProblem(const QList<StringTableEntryLine>& lines);

// A settings file is a few kilobytes; a larger one is refused before it is read whole.
inline constexpr qint64 kMaxInfoFileSize = 1024 * 1024;

// What a file's [General] section held, for callers that need every setting from the file.
struct InfoFileKeys {
    bool General = false;  // the file has a [General] section
    QSet<QByteArray> Seen; // keys applied, upper case, an index as "FILTER_START(3)"
};

// Why a file gave nothing: it is some other text.
inline constexpr char kNoGeneralSection[] = "no [General] section, so no settings";
inline constexpr char kNoSettingsInGeneral[] = "no settings in its [General] section";

// Applies a file's text to cfg: the string table is emptied first, every other field keeps its
// value unless the file sets it. bAutoRead changes only when the file has an AutoRead line.
// keys, when given, learns which keys the file set.
// False (and *error naming the line), with cfg, bAutoRead and keys as they were, for a file in
// which nothing is a setting, a value that is not well-formed (a number that is not one or does
// not fit 32 bits, a truth value that is neither True, False nor a number), or a line that lost
// its CR where the other lines end in CR LF.
bool ReadInfoText(const QByteArray& text, ReaderConfig& cfg, bool& bAutoRead,
                  InfoFileKeys* keys = nullptr, QString* error = nullptr);

// The first LF from `from` on that a reader of the file would take for a lost line end: one
// followed (after blanks) by a known key and "=". -1 when there is none. Any other LF is part
// of the value that holds it and reads back as it was written.
qsizetype LineFeedBeforeKey(const QByteArray& text, qsizetype from = 0);

// The settings the writer always writes that keys lacks, named as the file spells them
// ("Language", "Filter_Length(3)"); a sequence counts as present with either of its two lines.
// FileVersion, ConvertCount and AutoRead set nothing on the reader and are not asked for.
QStringList MissingInfoFileKeys(const InfoFileKeys& keys);

// Which files a caller takes. The window opens and saves regular files only: opening a FIFO
// would wait for a writer with the window frozen. The command line also reads and writes
// pipes, devices and its standard streams.
enum class InfoFileKind { RegularOnly, Any };

inline constexpr char kNotARegularFile[] = "not a regular file";

// Writes the file through AtomicFile: a temporary file beside it replaces the old one only once it
// is complete, so a failed save leaves the previous file as it was (a special file such as a FIFO
// is written in place, unless kind is RegularOnly). False (and *error) on failure, and without
// touching the file when the list cannot be saved (InfoFileTextProblem).
bool SaveInfoFile(const QString& szFileName, const ReaderConfig& cfg,
                  const QList<StringTableEntryLine>& lines, bool bAutoRead,
                  QString* error = nullptr, InfoFileKind kind = InfoFileKind::Any);

// Reads the file into cfg and bAutoRead. False (and *error), with nothing changed, when the
// file cannot be read, is larger than kMaxInfoFileSize or is refused by ReadInfoText.
bool OpenInfoFile(const QString& szFileName, ReaderConfig& cfg, bool& bAutoRead,
                  QString* error = nullptr, InfoFileKind kind = InfoFileKind::Any);

// OpenInfoFile for a file that must carry a whole configuration on its own, as one written to
// a reader without a window to keep earlier values: a file without a [General] section or
// lacking a setting is refused (*error names what is missing) and cfg is left as it was.
bool OpenCompleteInfoFile(const QString& szFileName, ReaderConfig& cfg, bool& bAutoRead,
                          QString* error = nullptr, InfoFileKind kind = InfoFileKind::Any);
