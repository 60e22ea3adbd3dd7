// What the answer to each command looks like, so that an answer meant for another command is
// not taken for this one's.
#pragma once

#include <QByteArray>

namespace ReplyShape {

// The version answer: "A", an optional comma, then exactly two fields, the first not empty
// ("A,ROM-T1253,V1.01R5").
bool IsVersion(const QByteArray& reply);
// The polling answer: "A", an optional comma, then text ("A,TKL-482,00"); never one shaped as
// a version answer whose second field is a version ("V1.01R5").
bool IsPolling(const QByteArray& reply);
// A register value with its checksum ("A07A8"), or a refusal ("N03...").
bool IsRegisterRead(const QByteArray& reply);

// Whether reply (as it came, checksum included) can be the answer to the command text.
// Commands whose answers have no shape of their own fit anything.
bool Fits(const QByteArray& command, const QByteArray& reply);

} // namespace ReplyShape
