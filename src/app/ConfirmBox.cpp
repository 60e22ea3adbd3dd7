#include "app/ConfirmBox.h"

#include <QKeySequence>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>

namespace ConfirmBox {
bool ask(QWidget* parent, const QString& objectName, const QString& title, const QString& text,
         const QString& details) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(objectName);
    box.setInformativeText(details);
    auto* yes = qobject_cast<QPushButton*>(box.button(QMessageBox::Yes));
    auto* no = qobject_cast<QPushButton*>(box.button(QMessageBox::No));
    // Without a mnemonic the box matches no plain letter to Yes; without focus neither Tab nor
    // Space nor Enter can reach it.
    yes->setText(QStringLiteral("Yes"));
    yes->setFocusPolicy(Qt::NoFocus);
    yes->setAutoDefault(false);
    yes->setAccessibleDescription(QStringLiteral("Mouse or Alt+Y"));
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    auto* altYes = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Y), &box);
    QObject::connect(altYes, &QShortcut::activated, yes, &QPushButton::click);
    box.exec();
    return box.clickedButton() == yes;
}
} // namespace ConfirmBox
