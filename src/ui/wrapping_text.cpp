/*
 * Breaks a text into lines for a given width and draws them one by one. The height for a width,
 * the reported lines and the painting all go through lay(), so they agree as long as each uses the
 * same width. Nothing is cached: lines are worked out anew from the text, font and line limit. A
 * change to one of these therefore has to call updateGeometry(), or the parent layout keeps the
 * old size.
 */
#include "ui/wrapping_text.h"

#include "ui/accessible_role.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace quillet {

namespace {

QStringList paragraphs(const QString& text)
{
    // The pair "\r\n" comes first so that it counts as one break; matched singly, it would add an
    // empty paragraph.
    static const QRegularExpression breaks(QStringLiteral("\r\n|[\r\n\u2028\u2029]"));
    return text.split(breaks);
}

} // namespace

WrappingText::WrappingText(const QString& text, const QFont& font, PaletteColor color, QWidget* parent)
    : QWidget(parent), text_(text), color_(std::move(color))
{
    setFont(font);
    setAccessibleRole(this, QAccessible::StaticText);
    setAccessibleName(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrappingText::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void WrappingText::setMaxLines(int lines)
{
    // A negative limit becomes 0, which means no limit.
    maxLines_ = std::max(0, lines);
    updateGeometry();
    update();
}

void WrappingText::setTrailingAlignment(bool trailing)
{
    trailing_ = trailing;
    // Alignment shifts lines without changing their size, so a repaint is enough.
    update();
}

double WrappingText::lineHeight() const
{
    return QFontMetricsF(font()).lineSpacing();
}

QList<WrappingText::Line> WrappingText::lay(double width) const
{
    QList<Line> lines;
    // Splitting an empty text would still give one paragraph; returning here makes its height 0.
    if (text_.isEmpty())
        return lines;
    const QFontMetricsF metrics(font());
    const double height = lineHeight();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const QStringList parts = paragraphs(text_);
    for (qsizetype p = 0; p < parts.size(); ++p) {
        QTextLayout layout(parts[p], font());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // At least 1, as the width passed in may be zero or negative.
            line.setLineWidth(std::max(1.0, width));
            if (maxLines_ > 0 && lines.size() == maxLines_ - 1) {
                // The last allowed line: whatever is left, cut with an ellipsis when it does not fit.
                QString rest = parts[p].mid(line.textStart());
                for (qsizetype q = p + 1; q < parts.size(); ++q)
                    rest += QLatin1Char(' ') + parts[q];
                // True when text remains after this line, in its own paragraph or a later one.
                const bool more = line.textStart() + line.textLength() < parts[p].size() || p + 1 < parts.size();
                QString shown = metrics.elidedText(rest, Qt::ElideRight, width);
                // The joined rest can fit although it spans several paragraphs. "one\ntwo" limited
                // to one line in a wide widget becomes "one two…", elided again in case the added
                // mark no longer fits.
                if (more && !shown.endsWith(QChar(0x2026)))
                    shown = metrics.elidedText(rest.trimmed() + QChar(0x2026), Qt::ElideRight, width);
                lines.append({shown, lines.size() * height});
                layout.endLayout();
                return lines;
            }
            lines.append({parts[p].mid(line.textStart(), line.textLength()), lines.size() * height});
        }
        layout.endLayout();
        if (parts[p].isEmpty())
            lines.append({QString(), lines.size() * height});
    }
    return lines;
}

QStringList WrappingText::shownLines(int width) const
{
    QStringList result;
    for (const Line& line : lay(width))
        result.append(line.text);
    return result;
}

QSize WrappingText::sizeHint() const
{
    const QFontMetricsF metrics(font());
    double widest = 0;
    for (const QString& part : paragraphs(text_))
        widest = std::max(widest, metrics.horizontalAdvance(part));
    // Rounded up, since a width cut from 80.4 to 80 would wrap the longest paragraph.
    const int width = int(std::ceil(widest));
    return {width, heightForWidth(width)};
}

QSize WrappingText::minimumSizeHint() const
{
    const QFontMetricsF metrics(font());
    double narrowest = 0;
    // A single line can shrink to its ellipsis; otherwise the longest word sets the limit, so that
    // words need not be split.
    if (maxLines_ == 1) {
        narrowest = metrics.horizontalAdvance(QString(QChar(0x2026)));
    } else {
        static const QRegularExpression space(QStringLiteral("\\s+"));
        for (const QString& word : text_.split(space, Qt::SkipEmptyParts))
            narrowest = std::max(narrowest, metrics.horizontalAdvance(word));
    }
    const QSize ideal = sizeHint();
    // The height is the one at the ideal width; the extra height of a narrower widget comes from
    // heightForWidth().
    return {std::min(ideal.width(), int(std::ceil(narrowest))), ideal.height()};
}

int WrappingText::heightForWidth(int width) const
{
    return int(std::ceil(lay(width).size() * lineHeight()));
}

void WrappingText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    // Asked for at each paint, so a changed palette takes effect without a stored colour to
    // refresh.
    painter.setPen(color_(palette()));
    const double height = lineHeight();
    const Qt::Alignment horizontal = trailing_ ? Qt::AlignTrailing : Qt::AlignLeading;
    for (const Line& line : lay(width())) {
        painter.drawText(QRectF(0, line.y, width(), height), int(horizontal | Qt::AlignTop | Qt::TextSingleLine),
                         line.text);
    }
}

void WrappingText::changeEvent(QEvent* event)
{
    // The size hints are measured in the font, so the parent layout has to ask for them again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace quillet
