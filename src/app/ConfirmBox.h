#pragma once

#include <QString>

class QWidget;

// A Yes/No question before a command that destroys what the reader holds. No is the default and
// the only answer a key can give: a reader types keys into the window (Enter, Tab, letters),
// and none of them may confirm. Yes takes the mouse, or Alt+Y, which no reader types.
namespace ConfirmBox {
// objectName names the box for tests and accessibility; true when Yes was chosen.
bool ask(QWidget* parent, const QString& objectName, const QString& title, const QString& text,
         const QString& details);
} // namespace ConfirmBox
