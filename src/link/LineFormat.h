#pragma once

#include "link/MSComm.h"

#include <QByteArray>

// Line formats as text: "speed,parity,data bits,stop bits" with a parity letter N, O, E, M
// or S (codes 0 to 4) and stop bits 1, 1.5 or 2 (codes 0 to 2).
namespace LineFormat {
// The parity code of a letter in either case, -1 for any other character.
int parityCode(char letter);

// Fields a holder gives for an open port, in any order, separated by commas: a number from
// 75 to 256000 is the speed, 4 to 8 the data bits, 1, 1.5 or 2 the stop bits; a word's first
// letter is the parity. Other fields are ignored; a later field of a kind wins. True when
// at least one field was taken.
bool applySettingsFields(const QByteArray& text, CommState& state);

// The serial control's own string, parity in lower case (9600,n,8,1); it takes nothing else.
bool parseControlSettings(const QByteArray& text, CommState& state);
QByteArray controlSettingsText(const CommState& state);

// An open port's parameters as the link reports them, parity in upper case (9600,N,8,1);
// "" when a parameter has no letter or number in this form.
QByteArray portSettingsText(const CommState& state);
} // namespace LineFormat
