/*
 * Keeps, for each change made to a reader, the values its registers may hold afterwards, and
 * judges images against that. begin opens a change, the note methods add to the open one and do
 * nothing when none is open, and dropFrom removes changes that were taken back.
 */
#include "config/reader/ChangeHistory.h"

namespace {
QByteArray hex(quint8 value) {
    return QByteArray::number(value, 16).rightJustified(2, '0').toUpper();
}

// A complete read-back settles the matter: its byte is the one accepted value. Otherwise the old
// byte, the byte of a partly valid image and each noted value pass. With 0x41 before, 0x48 written
// and no read-back, both pass and 0x49 does not.
bool mayHold(const ReaderChange& c, qint32 a, quint8 held) {
    const auto before = static_cast<quint8>(c.before.at(a));
    if (c.after && !c.partly)
        return held == static_cast<quint8>(c.after->at(a));
    if (held == before || (c.after && held == static_cast<quint8>(c.after->at(a))))
        return true;
    const auto it = c.written.find(a);
    return it != c.written.end() && it->second.count(held) > 0;
}
} // namespace

QList<QByteArray> ReaderChange::differences(const QByteArray& now, int limit) const {
    // Equal sizes are what keeps the indexing in mayHold within range. The message counts as a
    // difference, so images that cannot be compared never look like a match.
    if (now.size() != before.size() || (after && after->size() != before.size()))
        return {"the reader's EEPROM could not be compared with what the " + change + " left"};
    QList<QByteArray> out;
    int more = 0;
    for (qint32 a = 0; a < now.size(); ++a) {
        const auto held = static_cast<quint8>(now[a]);
        if (mayHold(*this, a, held))
            continue;
        // Counting goes on past the limit: ten differing registers with a limit of 8 give eight
        // lines and "2 more registers differ".
        if (out.size() >= limit) {
            ++more;
            continue;
        }
        QByteArray line = "Reg=" + QByteArray::number(a) + " holds " + hex(held);
        if (after && !partly)
            line += ", the " + change + " left " + hex(static_cast<quint8>(after->at(a)));
        else
            line += ", which the " + change + " did not leave there";
        out.append(line);
    }
    if (more > 0)
        out.append(QByteArray::number(more) + " more registers differ");
    return out;
}

void ChangeHistory::begin(const ReaderChange& change) {
    m_changes.append(change);
    // The oldest change goes first, so an index taken before this call may point one change too
    // far afterwards.
    while (m_changes.size() > kDepth)
        m_changes.removeFirst();
    m_open = true;
}

void ChangeHistory::noteWritten(qint32 address, quint8 value) {
    if (ReaderChange* c = open())
        c->written[address].insert(value);
}

void ChangeHistory::noteAfter(const QByteArray& image) {
    if (ReaderChange* c = open())
        c->after = image;
}

void ChangeHistory::noteEverywhere(quint8 value) {
    if (ReaderChange* c = open()) {
        for (qint32 a = 0; a < c->before.size(); ++a)
            c->written[a].insert(value);
    }
}

qsizetype ChangeHistory::indexOf(const QString& backup) const {
    for (qsizetype i = 0; i < m_changes.size(); ++i) {
        if (m_changes[i].backup == backup)
            return i;
    }
    return -1;
}

bool ChangeHistory::oneReaderFrom(qsizetype index) const {
    if (index < 0 || index >= m_changes.size())
        return false;
    // Each change must start from exactly the image its predecessor left. A missing or partly
    // valid image breaks the chain, while the newest change alone passes without a comparison.
    for (qsizetype i = index + 1; i < m_changes.size(); ++i) {
        const ReaderChange& prev = m_changes[i - 1];
        if (!prev.after || prev.partly || *prev.after != m_changes[i].before)
            return false;
    }
    return true;
}

void ChangeHistory::dropFrom(qsizetype index) {
    if (index >= 0 && index < m_changes.size())
        m_changes.resize(index);
    // open() takes the last element of the list, which may be empty now, so no change may stay
    // open.
    m_open = false;
}
