// modTKL482: the read-back that ends a write-all.
#include "VexaFrame.h"
#include "modTKL482.h"
#include "ucCOMM.h"

#include <vector>

namespace {
// Lines naming registers that differ; the rest are counted in one more line.
constexpr int kNamedDifferences = 16;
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
    const bool dumped = !link->stopRequested() && dumpWithProgress(image, nStep, 0.45);
    if (!link)
        return false;
    int differences = 0;
    for (const auto& [address, value] : wanted) {
        quint8 held = 0;
        if (dumped) {
            held = static_cast<quint8>(image[address]);
        } else if (!confirmedRead(address, held)) {
            // No dump and no register read either: nothing is known, so nothing is claimed.
            if (link && m_window)
                m_window->ShowMsg("ReadBack - Reg=" + QByteArray::number(address) + ", not read");
            return false;
        }
        if (held == value)
            continue;
        ++differences;
        if (m_window && differences <= kNamedDifferences)
            m_window->ShowMsg("ReadBack - Reg=" + QByteArray::number(address) + " holds " +
                              VexaFrame::Hex(held) + ", expected " + VexaFrame::Hex(value));
    }
    if (m_window && differences > kNamedDifferences)
        m_window->ShowMsg("ReadBack - " + QByteArray::number(differences - kNamedDifferences) +
                          " more registers differ");
    return differences == 0;
}
