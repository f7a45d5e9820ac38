#pragma once

#include "ui/symbol_icon.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace quillet {

// A text shown as it stands (never as markup) that wraps at the width it is given and grows
// downwards. With a line limit, the last line that fits ends with "…" when the text needs more.
// Its ideal width is the text on one line (each line break starting a new one).
class WrappingText : public QWidget {
    Q_OBJECT

public:
    WrappingText(const QString& text, const QFont& font, PaletteColor color, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    int maxLines() const { return maxLines_; }
    // 0: as many lines as the text needs.
    void setMaxLines(int lines);
    // Lines aligned to the trailing edge instead of the leading one.
    void setTrailingAlignment(bool trailing);

    // The lines shown at the width, as drawn ("…" ending a cut last line).
    QStringList shownLines(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Line {
        QString text;
        double y = 0;
    };
    QList<Line> lay(double width) const;
    double lineHeight() const;

    QString text_;
    PaletteColor color_;
    int maxLines_ = 0;
    bool trailing_ = false;
};

} // namespace quillet
