// The launcher reads its profile from the installation media, whatever that holds.
#include "FuzzInput.h"
#include "setup/ProfileReader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const QByteArray section = in.chunk();
    const QByteArray key = in.chunk();
    // One byte limits the size to 0 to 255, and input that ends early gives 0, so the zero case
    // below is reached too.
    const size_t bufferSize = in.byte();
    const QByteArray text = in.rest();
    const std::string value = setup::ProfileValue(
        std::string_view(text.constData(), static_cast<size_t>(text.size())),
        std::string_view(section.constData(), static_cast<size_t>(section.size())),
        std::string_view(key.constData(), static_cast<size_t>(key.size())), bufferSize);
    // The value must stay strictly shorter than the buffer: size 4 allows at most 3 characters.
    // Size 0 needs its own case, since no length is below 0.
    if (bufferSize > 0 ? value.size() >= bufferSize : !value.empty())
        std::abort();
    return 0;
}
