#pragma once

#include <QLabel>
#include <QString>

// The identity fields along the top of the window (product, firmware, port) are labels whose
// text changes with the reader. A screen reader names each by its caption and says its value
// with it ("Firmware Version: V1.01R5"), whatever text the window puts in it later.
// A class of its own, so that its accessible interface is ours and not a plain label's.
class IdentityField : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;
};

namespace IdentityFieldNames {
void name(IdentityField* field, const QString& caption);
} // namespace IdentityFieldNames
