#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace sim {

// The reader's 512-byte EEPROM, optionally mirrored in a file. The file is replaced through a
// temporary file and rename() after every change, so a reader of the file never sees half a save.
class EepromStore {
public:
    static constexpr std::size_t kSize = 512;
    using Image = std::array<std::uint8_t, kSize>;

    // In memory only, erased.
    EepromStore();
    // Loads FILE, or creates it erased when it does not exist. Throws std::runtime_error.
    explicit EepromStore(std::string path, bool syncToDisk = false);

    std::uint8_t at(std::size_t address) const { return m_image[address]; }
    const Image& image() const { return m_image; }
    const std::string& path() const { return m_path; }

    // Writes bytes from address on and saves; false (with a reason) when the file cannot be saved,
    // and then the image is unchanged.
    bool write(std::size_t address, const std::uint8_t* bytes, std::size_t count,
               std::string& error);

private:
    bool save(const Image& image, std::string& error) const;

    Image m_image;
    std::string m_path;
    bool m_syncToDisk = false;
};

} // namespace sim
