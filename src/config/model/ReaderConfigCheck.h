#pragma once

#include "config/model/ReaderConfig.h"

#include <QByteArray>
#include <QList>

// Every value of a record that the reader's registers could not take as it stands: a code
// that does not fit one byte, a speed the reader has no code for, a text longer than its 16
// registers or holding a byte that would end it early, a card S/N that is not hex or too long,
// a filter whose length is negative after the clamp. Checked before a write begins, so that
// a refused record leaves the reader untouched rather than half written.
//
// One line per problem, named by its settings-file key ("Language=300 ..."); texts are the
// record's bytes, to be made printable by whoever shows them. Empty when the record can be
// written whole.
QList<QByteArray> ReaderConfigProblems(const ReaderConfig& cfg);
