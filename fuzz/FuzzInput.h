#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>

// Reads a fuzzer's input front to back: single bytes, and chunks that carry their own length.
// Running out gives zeros and empty chunks, so every input is a valid script.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool atEnd() const { return m_pos >= m_size; }

    uint8_t byte() { return atEnd() ? 0 : m_data[m_pos++]; }

    // A length byte, then that many bytes (fewer at the end of the input).
    QByteArray chunk() {
        const size_t n = byte();
        return take(n);
    }

    QByteArray take(size_t n) {
        const size_t k = n < m_size - m_pos ? n : m_size - m_pos;
        QByteArray out(reinterpret_cast<const char*>(m_data + m_pos), static_cast<qsizetype>(k));
        m_pos += k;
        return out;
    }

    QByteArray rest() { return take(m_size - m_pos); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Every target defines this; the fuzzer or the replay program calls it once per input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
