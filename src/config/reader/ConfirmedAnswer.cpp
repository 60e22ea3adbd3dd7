#include "config/reader/ConfirmedAnswer.h"

#include "link/ucCOMM.h"

#include <QPointer>
#include <map>

namespace ConfirmedAnswer {

namespace {
constexpr int kFewestWhenTold = 3;

// The agreed answer among votes, if there is one.
std::optional<QByteArray> agreed(const std::map<QByteArray, int>& votes) {
    const QByteArray* best = nullptr;
    int bestCount = 0;
    int others = 0;
    for (const auto& [answer, count] : votes) {
        if (count > bestCount) {
            others += bestCount;
            best = &answer;
            bestCount = count;
        } else {
            others += count;
        }
    }
    if (!best)
        return std::nullopt;
    const int needed = votes.size() == 1 ? 2 : kFewestWhenTold;
    if (bestCount >= needed && bestCount > others)
        return *best;
    return std::nullopt;
}
} // namespace

Result AskFor(ucCOMM& link, const std::function<QByteArray()>& ask, int attempts,
              const QByteArray& seed) {
    const QPointer<ucCOMM> alive(&link);
    std::map<QByteArray, int> votes;
    if (!seed.isEmpty())
        votes[seed] = 1;
    int silences = 0;
    auto ending = [&](Outcome none) {
        if (alive && link.KeepsSending())
            return Result{Outcome::KeepsSending, std::nullopt};
        return Result{votes.empty() ? none : Outcome::Disagreed, std::nullopt};
    };
    for (int i = 0; i < attempts; ++i) {
        if (link.stopRequested())
            return {Outcome::Stopped, std::nullopt};
        const QByteArray answer = ask();
        if (!alive)
            return {Outcome::Stopped, std::nullopt};
        // Out of step after a failed resynchronisation: no answer can be believed now.
        if (link.OutOfStep())
            return {Outcome::Stopped, std::nullopt};
        if (link.KeepsSending())
            return {Outcome::KeepsSending, std::nullopt};
        silences = link.IsTimeout() ? silences + 1 : 0;
        if (silences >= kSilencesToGiveUp)
            return ending(Outcome::NoAnswer);
        if (answer.isEmpty()) {
            // Until two answers differed, the two that agree must come in a row.
            if (votes.size() == 1)
                votes.clear();
            continue;
        }
        ++votes[answer];
        if (auto sure = agreed(votes))
            return {Outcome::Agreed, std::move(sure)};
    }
    return ending(Outcome::NoAnswer);
}

std::optional<QByteArray> Ask(ucCOMM& link, const std::function<QByteArray()>& ask, int attempts) {
    return AskFor(link, ask, attempts).answer;
}

} // namespace ConfirmedAnswer
