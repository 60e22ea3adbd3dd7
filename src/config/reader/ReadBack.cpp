// modTKL482: the read-back that ends a write-all.
#include "config/reader/modTKL482.h"
#include "link/VexaFrame.h"
#include "link/ucCOMM.h"

#include <vector>

namespace {
// Lines naming registers that differ; the rest are counted in one more line.
constexpr int kNamedDifferences = 16;
// A dump spoiled on the line (images that differ, one that stalled) is asked for again before
// the registers are read one by one; a register whose reads fail is read again too. Only then
// is a verdict given, telling line trouble from a reader that did not store a value.
constexpr int kDumpAttempts = 2;
constexpr int kRegisterAttempts = 3;
} // namespace

bool modTKL482::readBack(const QByteArray& baseline, double nStep) {
    const QPointer<ucCOMM> link = m_comm;
    if (!link)
        return false;
    QByteArray expected = baseline;
    const bool whole = expected.size() == RegisterMap::kEepromSize;
    for (const auto& [address, value] : m_written) {
        if (whole && address >= 0 && address < expected.size())
            expected[address] = static_cast<char>(value);
    }

    // The registers to compare, and what each should hold.
    std::vector<std::pair<qint32, quint8>> wanted;
    if (whole) {
        for (qint32 a = 0; a < expected.size(); ++a)
            wanted.emplace_back(a, static_cast<quint8>(expected[a]));
    } else {
        wanted.assign(m_written.begin(), m_written.end());
    }

    QByteArray image(RegisterMap::kEepromSize, '\0');
    const bool dumped = dumpAgreed(image, kDumpAttempts, nStep, 0.45);
    if (!link)
        return false;
    int differences = 0;
    for (const auto& [address, value] : wanted) {
        quint8 held = 0;
        if (dumped) {
            held = static_cast<quint8>(image[address]);
        } else {
            bool read = false;
            for (int i = 0;
                 i < kRegisterAttempts && !read && !link->stopRequested() && !link->OutOfStep();
                 ++i) {
                read = confirmedRead(address, held);
                if (!link)
                    return false;
            }
            if (!read) {
                // No dump and no register read either: nothing is known, so nothing is claimed.
                if (m_window)
                    m_window->ShowMsg("ReadBack - Reg=" + QByteArray::number(address) +
                                      " could not be read back: line trouble, try again");
                return false;
            }
        }
        if (held == value)
            continue;
        ++differences;
        if (m_window && differences <= kNamedDifferences)
            m_window->ShowMsg("ReadBack - Reg=" + QByteArray::number(address) + " holds " +
                              VexaFrame::Hex(held) + ", expected " + VexaFrame::Hex(value) +
                              ": the reader did not store it");
    }
    if (m_window && differences > kNamedDifferences)
        m_window->ShowMsg("ReadBack - " + QByteArray::number(differences - kNamedDifferences) +
                          " more registers differ");
    return differences == 0;
}
