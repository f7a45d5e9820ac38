#pragma once

#include <QComboBox>

namespace quillet {

// A drop-down list that assistive technology names by its accessible name (or the label that
// names it) and reads the choice it shows as its value. Qt's own element for a combo box takes
// the choice shown as its name on Linux, so a reader would announce "Not set" rather than "Kind".
// It is not editable.
class NamedComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit NamedComboBox(QWidget* parent = nullptr);
};

} // namespace quillet
