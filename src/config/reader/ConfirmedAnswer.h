#pragma once

#include <QByteArray>
#include <functional>
#include <optional>

class ucCOMM;

// Answers that carry no checksum (polling, version, card information) are believed only once
// two asked in a row agree: one bit flipped on the line, or a late reply to an earlier question,
// would otherwise be taken for the reader's word.
namespace ConfirmedAnswer {

inline constexpr int kAttempts = 6;
// A reader that stopped answering is not asked again and again; a reply lost on the line, or one
// that comes later than its window (a retry takes it), is asked for once more.
inline constexpr int kSilencesToGiveUp = 3;

// Asks until two answers in a row agree and returns the agreed one. An empty answer (silence,
// a refusal) breaks the run. Nothing after kSilencesToGiveUp asks in a row brought no reply,
// when a stop is asked, the link goes, or kAttempts asks never give two in a row that agree.
std::optional<QByteArray> Ask(ucCOMM& link, const std::function<QByteArray()>& ask,
                              int attempts = kAttempts);

} // namespace ConfirmedAnswer
