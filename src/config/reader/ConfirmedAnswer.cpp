/*
 * Repeats a question until two successive answers that are not empty match, carrying just the last
 * answer and the number of timeouts in a row from one round to the next.
 */
#include "config/reader/ConfirmedAnswer.h"

#include "link/ucCOMM.h"

#include <QPointer>

namespace ConfirmedAnswer {

std::optional<QByteArray> Ask(ucCOMM& link, const std::function<QByteArray()>& ask, int attempts) {
    const QPointer<ucCOMM> alive(&link);
    std::optional<QByteArray> previous;
    int silences = 0;
    for (int i = 0; i < attempts && !link.stopRequested(); ++i) {
        const QByteArray answer = ask();
        // Out of step after a failed resynchronisation: no answer can be believed now.
        if (!alive || link.OutOfStep())
            return std::nullopt;
        // Only timeouts count here; an empty answer without a timeout sets the count back to zero.
        silences = link.IsTimeout() ? silences + 1 : 0;
        if (silences >= kSilencesToGiveUp)
            return std::nullopt;
        if (answer.isEmpty()) {
            previous.reset();
            continue;
        }
        // Only neighbours are compared: X, Y, Y returns Y at the third ask, while X, Y, X, Y
        // agrees on nothing.
        if (previous == answer)
            return answer;
        previous = answer;
    }
    return std::nullopt;
}

} // namespace ConfirmedAnswer
