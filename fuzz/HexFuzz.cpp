// Hex text back to bytes takes whatever a file or a user gives it; bytes to hex and back must
// give the same bytes.
#include "FuzzInput.h"
#include "keyboard/modByte.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray bytes = modByte::HexToStr(text);
    if (bytes.size() > text.size() / 2 + 1)
        std::abort();
    for (const QByteArray& separator : {QByteArray(), QByteArray(" ")}) {
        if (modByte::HexToStr(modByte::BytesToHex(text, separator)) != text)
            std::abort();
    }
    return 0;
}
