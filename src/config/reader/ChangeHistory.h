#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <map>
#include <optional>
#include <set>

// One change made to a reader: the backup of what it held before, and what the change left,
// so that an undo goes only onto the reader the change was made to (readers of one firmware
// share a serial number; their images are their own).
struct ReaderChange {
    QString backup;    // the backup file
    QByteArray change; // Write, Default, Test EEPROM, Restore
    QByteArray port;   // COM1
    QByteArray romSN;  // of the reader, as it answered
    QByteArray before; // the whole image the backup holds
    // The image read back after the change, when one was; else what the change may have left
    // at each register: what it held before or any value written to it.
    std::optional<QByteArray> after;
    std::map<qint32, std::set<quint8>> written;
    // Any value sent to a register may have landed (an undo that failed half-way).
    bool partly = false;

    // Registers where now is not what the change left ("Reg=160 holds 41, the Write left 48"),
    // at most limit of them and a count of the rest; empty when the reader holds it.
    QList<QByteArray> differences(const QByteArray& now, int limit = 8) const;
};

// The changes of a session, newest last: an undo takes back the newest and the next one goes
// one change further back. What an undo itself writes is no change of its own here.
class ChangeHistory {
public:
    static constexpr int kDepth = 64;

    void begin(const ReaderChange& change);
    // The change begun last, while its writes are still noted; nullptr when none is open.
    ReaderChange* open() { return m_open ? &m_changes.last() : nullptr; }
    void close() { m_open = false; }
    void noteWritten(qint32 address, quint8 value);
    void noteAfter(const QByteArray& image);
    // value may have been written to every register (a self-test's pattern).
    void noteEverywhere(quint8 value);

    bool isEmpty() const { return m_changes.isEmpty(); }
    qsizetype size() const { return m_changes.size(); }
    const ReaderChange& at(qsizetype i) const { return m_changes.at(i); }
    ReaderChange& last() { return m_changes.last(); }
    // Index of the change whose backup is path, or -1.
    qsizetype indexOf(const QString& backup) const;
    // Whether the changes from index on were made one after the other to one reader (each
    // began where the one before it ended), so that the newest standing tells the reader.
    bool oneReaderFrom(qsizetype index) const;
    // Forgets the changes from index on (they were taken back).
    void dropFrom(qsizetype index);

private:
    QList<ReaderChange> m_changes;
    bool m_open = false;
};
