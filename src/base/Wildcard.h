#pragma once

#include <QByteArray>

// Whole-text wildcard match, case-sensitive:
//   *        any run of characters, including none
//   ?        one character
//   #        one digit
//   [list]   one character of the list; ranges as A-Z; [!list] negates; [] matches nothing
//            at all (zero characters)
// Every other character matches itself. A '[' without its ']' is a plain character.
namespace Wildcard {
bool Like(const QByteArray& text, const QByteArray& pattern);
}
