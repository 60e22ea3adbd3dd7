/*
 * Makes screen readers speak an identity field as its caption plus its current value. The caption
 * is stored as a property on the widget, and a factory gives Qt an accessible object that joins
 * the two whenever the name is asked for, so later text changes need no further call.
 */
#include "app/IdentityFieldNames.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace IdentityFieldNames {
namespace {
constexpr char kCaptionProperty[] = "tkl482IdentityCaption";

class SpokenIdentityField : public QAccessibleWidget {
public:
    explicit SpokenIdentityField(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        const auto* label = static_cast<const QLabel*>(widget());
        return label->property(kCaptionProperty).toString() + QStringLiteral(": ") + label->text();
    }
};

QAccessibleInterface* identityFactory(const QString& key, QObject* object) {
    auto* label = qobject_cast<IdentityField*>(object);
    // Null leaves other widgets to Qt's remaining factories.
    if (key != QLatin1String("IdentityField") || !label)
        return nullptr;
    return new SpokenIdentityField(label);
}
} // namespace

void name(IdentityField* field, const QString& caption) {
    // The static initialiser runs at the first call only.
    static const bool installed = [] {
        QAccessible::installFactory(identityFactory);
        return true;
    }();
    Q_UNUSED(installed);
    field->setProperty(kCaptionProperty, caption);
}
} // namespace IdentityFieldNames
