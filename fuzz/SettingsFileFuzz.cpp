// Settings files come from users, mail and shares. Whatever a file holds, reading it must not
// crash (it may refuse the file), and a file this program writes must read back to itself.
#include "FuzzInput.h"
#include "config/files/SettingsFile.h"
#include "config/model/StringTableLine.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ReaderConfig cfg;
    bool autoRead = true;
    if (!ReadInfoText(text, cfg, autoRead))
        return 0;

    const QList<StringTableEntryLine> lines = StringTable::LinesFromConfig(cfg);
    if (!InfoFileTextProblem(lines).isEmpty())
        return 0;
    const QByteArray written = InfoFileText(cfg, lines, autoRead);
    ReaderConfig again;
    bool autoReadAgain = !autoRead;
    if (!ReadInfoText(written, again, autoReadAgain))
        std::abort();
    if (autoReadAgain != autoRead ||
        InfoFileText(again, StringTable::LinesFromConfig(again), autoReadAgain) != written)
        std::abort();
    return 0;
}
