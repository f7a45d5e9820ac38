#pragma once

#include <QTimeEdit>

namespace quillet {

// A time of day typed as the sentences around it write it (the locale's hours and minutes, by
// ICU's pattern). Typing over the whole text (after Ctrl+A, say) starts again at the hours, as
// in any text field, rather than being refused.
class TimeField : public QTimeEdit {
    Q_OBJECT

public:
    explicit TimeField(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace quillet
