#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <optional>

namespace tkl482::test::window {

// The commands that ask before they destroy what the reader holds (Default, Test EEPROM) are
// answered as a user would answer them: Yes, unless a test sets the answer (nullopt leaves the
// box to the test). One lives in each window test's main().
class ConfirmAnswerer : public QObject {
public:
    ConfirmAnswerer() {
        qApp->installEventFilter(this);
        current() = this;
    }
    ~ConfirmAnswerer() override { current() = nullptr; }
    static ConfirmAnswerer*& current() {
        static ConfirmAnswerer* answerer = nullptr;
        return answerer;
    }

    std::optional<bool> answer = true;
    int asked = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show)
            return false;
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (!box || !box->objectName().startsWith(QLatin1String("msgConfirm")))
            return false;
        ++asked;
        if (!answer)
            return false;
        QPointer<QAbstractButton> button =
            box->button(*answer ? QMessageBox::Yes : QMessageBox::No);
        QTimer::singleShot(0, button, [button] {
            if (button)
                button->click();
        });
        return false;
    }
};

// Sets the answer for one scope.
struct ScopedConfirmAnswer {
    explicit ScopedConfirmAnswer(std::optional<bool> answer)
        : saved(ConfirmAnswerer::current()->answer) {
        ConfirmAnswerer::current()->answer = answer;
    }
    ~ScopedConfirmAnswer() { ConfirmAnswerer::current()->answer = saved; }
    std::optional<bool> saved;
};

} // namespace tkl482::test::window
