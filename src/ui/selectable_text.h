#pragma once

#include <QTextEdit>

namespace quillet {

// A read-only text the user can select and copy, shown as it stands (never as markup), wrapping
// at its width and growing downwards, with extra space between its lines. It draws no frame or
// background of its own.
class SelectableText : public QTextEdit {
    Q_OBJECT

public:
    SelectableText(const QString& text, const QFont& font, double lineSpacing, QWidget* parent = nullptr);

    QString text() const { return toPlainText(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void takeColours();
};

} // namespace quillet
