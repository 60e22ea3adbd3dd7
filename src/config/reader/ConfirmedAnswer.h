#pragma once

#include <QByteArray>
#include <functional>
#include <optional>

class ucCOMM;

// Answers that carry no checksum (polling, version, card information) are believed only once
// two asked agree, and once any two disagreed only when a third agrees: one bit flipped on
// the line, or a late reply to an earlier question, would otherwise be taken for the reader's
// word.
namespace ConfirmedAnswer {

inline constexpr int kAttempts = 7;
// A reader that stopped answering is not asked again and again; a reply lost on the line, or one
// that comes later than its window (a retry takes it), is asked for once more.
inline constexpr int kSilencesToGiveUp = 3;

enum class Outcome {
    Agreed,       // answer holds the agreed answer
    NoAnswer,     // nothing (or only refusals) came
    Disagreed,    // answers came but never agreed: line trouble
    KeepsSending, // the device sends without end (ucCOMM::KeepsSending)
    Stopped,      // a stop was asked, the line is out of step, or the link went
};

struct Result {
    Outcome outcome = Outcome::NoAnswer;
    std::optional<QByteArray> answer;
};

// Asks until answers agree and returns the agreed one: two alike in a row with none telling
// otherwise, or, once two differed, at least three alike and more than all others. An empty
// answer (silence) counts for nothing and, before two answers differed, breaks the row. A first
// answer already got (seed; empty for none) counts as the first. Gives up after kSilencesToGiveUp
// asks in a row brought no reply, when a stop is asked, the link goes, or after attempts asks.
Result AskFor(ucCOMM& link, const std::function<QByteArray()>& ask, int attempts = kAttempts,
              const QByteArray& seed = {});

// The agreed answer alone.
std::optional<QByteArray> Ask(ucCOMM& link, const std::function<QByteArray()>& ask,
                              int attempts = kAttempts);

} // namespace ConfirmedAnswer
