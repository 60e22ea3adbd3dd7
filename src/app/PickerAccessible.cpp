#include "app/PickerAccessible.h"

#include "controls/ucTextScroll.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

namespace PickerAccessible {
namespace {
class AccessiblePicker : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessiblePicker(ucTextScroll* picker)
        : QAccessibleWidget(picker, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Value)
            return QAccessibleWidget::text(t);
        const ucTextScroll* p = picker();
        const int first = p->SelStart();
        const int length = p->SelLength();
        const int all = static_cast<int>(p->Text().size());
        if (length <= 0)
            return QStringLiteral("no digits of %1").arg(all);
        return QStringLiteral("digits %1 to %2 of %3").arg(first).arg(first + length - 1).arg(all);
    }

    // The first digit typed; its range is the picker's digits.
    QVariant currentValue() const override { return picker()->SelStart(); }
    void setCurrentValue(const QVariant&) override {} // changed with the keys and the mouse
    QVariant maximumValue() const override { return static_cast<int>(picker()->Text().size()); }
    QVariant minimumValue() const override { return 1; }
    QVariant minimumStepSize() const override { return 1; }

private:
    const ucTextScroll* picker() const { return static_cast<const ucTextScroll*>(object()); }
};

QAccessibleInterface* pickerFactory(const QString& key, QObject* object) {
    auto* picker = qobject_cast<ucTextScroll*>(object);
    if (key != QLatin1String("ucTextScroll") || !picker)
        return nullptr;
    return new AccessiblePicker(picker);
}
} // namespace

void install() {
    static const bool installed = [] {
        QAccessible::installFactory(pickerFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
} // namespace PickerAccessible
