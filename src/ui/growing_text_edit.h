#pragma once

#include <QTextEdit>

#include <functional>

namespace quillet {

// A plain-text field that grows with its text from a least to a most number of lines and
// scrolls beyond. With onReturn set, Return runs it and Alt+Return starts a new line; without,
// Return starts a new line.
class GrowingTextEdit : public QTextEdit {
public:
    GrowingTextEdit(int minLines, int maxLines, QWidget* parent = nullptr);

    std::function<void()> onReturn;

    // The text with every line and paragraph break as a plain line feed.
    QString text() const;
    // Replaces the text only when it differs, so typing keeps its cursor and undo; new text is
    // given with the cursor at its end.
    void setText(const QString& text);

    // The height of one line and the chrome around the text, for aligning a label with the
    // first line.
    int firstLineHeight() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fitHeight();

    int minLines_;
    int maxLines_;
};

} // namespace quillet
