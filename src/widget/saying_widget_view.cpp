/*
 * Lays out one entry and paints it. The notice decides much of the result: when there is one, it
 * replaces the text, suppresses the credit and selects a smaller type size. The layout works from
 * both ends, the top item down from the upper edge and the credit and text up from the lower one,
 * and the text is fitted into what remains between them.
 */
#include "saying_widget_view.h"

#include "widget_style.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace quillet {

namespace {

constexpr double smallFlame = 12; // the flame at the footnote size
constexpr double labelFlame = 11; // the flame beside the caption-sized label
constexpr double labelGap = 4;    // between the label's flame and its title
constexpr double labelKerning = 0.5;

QString tr(const char* text)
{
    return QCoreApplication::translate("SayingWidget", text);
}

} // namespace

SayingWidgetView::SayingWidgetView(const SayingEntry& entry, WidgetKit::Family family, bool hasFolder)
    : entry_(entry), family_(family), hasFolder_(hasFolder)
{}

std::optional<QString> SayingWidgetView::notice() const
{
    // The folder is checked before the line, so an entry that has a line still gets the notice
    // when the folder is missing.
    if (!hasFolder_)
        return tr("Your saying shows here in Quillet from your software center or the website.");
    if (!entry_.line)
        return tr("Add a saying in Quillet and it will be here.");
    return std::nullopt;
}

QString SayingWidgetView::text() const
{
    if (const std::optional<QString> shown = notice())
        return *shown;
    // No notice means that the entry has a line, which is what permits the dereference.
    return WidgetText::joinedLines(entry_.line->text);
}

std::optional<QString> SayingWidgetView::credit() const
{
    // The notice has to be tested first: it ends the condition early when there is no line, and
    // reading the credit would then dereference an empty optional.
    if (notice() || entry_.line->credit.isEmpty())
        return std::nullopt;
    return entry_.line->credit;
}

QString SayingWidgetView::label() const
{
    return entry_.isDaily ? tr("Today's saying") : tr("Your saying");
}

double SayingWidgetView::textSize() const
{
    const bool isNotice = notice().has_value();
    if (isMedium())
        return isNotice ? 15 : 22;
    return isNotice ? 14 : 19;
}

QFont SayingWidgetView::labelFont() const
{
    QFont font = WidgetStyle::systemFont(WidgetStyle::caption2, QFont::DemiBold);
    // This changes only how the font renders, so label() keeps the spelling of the translation.
    font.setCapitalization(QFont::AllUppercase);
    font.setLetterSpacing(QFont::AbsoluteSpacing, labelKerning);
    return font;
}

QFont SayingWidgetView::creditFont() const
{
    return WidgetStyle::systemFont(isMedium() ? WidgetStyle::caption : WidgetStyle::caption2);
}

SayingWidgetView::Layout SayingWidgetView::layout(const QRectF& bounds) const
{
    Layout layout;
    // A small widget of 170 by 170 leaves 138 by 138 for the content, a medium one of 364 by 170
    // leaves 332 by 138.
    const QRectF content = bounds.adjusted(padding, padding, -padding, -padding);

    if (isMedium()) {
        // The row takes the taller of flame and label, so that both can be centred in it.
        const double height = std::max(labelFlame, QFontMetricsF(labelFont()).height());
        layout.top = QRectF(content.topLeft(), QSizeF(content.width(), height));
    } else {
        layout.top = QRectF(content.topLeft(), QSizeF(smallFlame, smallFlame));
    }

    // Top item, spacing, the flexible spacer, spacing, the text, then spacing and the credit.
    double bottom = content.bottom();
    if (const std::optional<QString> shownCredit = credit()) {
        const QFont font = creditFont();
        const double height = QFontMetricsF(font).height();
        layout.credit = QRectF(content.left(), bottom - height, content.width(), height);
        layout.creditText = WidgetText::oneLine(*shownCredit, font, content.width());
        // Raising the bottom edge makes the text end one spacing above the credit; without a
        // credit it ends at the padding.
        bottom -= height + spacing();
    }
    // In a small widget of 170 by 170 without a credit, the content ends at 154 and the flame at
    // 28, so 154 - (28 + 12) leaves 114 for the text.
    const double room = bottom - (layout.top.bottom() + 2 * spacing());
    layout.text = WidgetText::fit(text(), WidgetStyle::serifFont(textSize(), QFont::Medium), minimumScale,
                                  content.width(), std::max(0.0, room));
    // The text hangs from its lower edge, so a short saying leaves the free space above it.
    layout.textAt = QPointF(content.left(), bottom - layout.text.height());
    return layout;
}

void SayingWidgetView::draw(QPainter& painter, const QRectF& bounds, const QPalette& palette) const
{
    painter.fillRect(bounds, WidgetStyle::background(palette));
    const Layout at = layout(bounds);

    if (isMedium()) {
        const QColor color = WidgetStyle::secondary(palette);
        // Centres the flame in the row: in one 15 high, the flame of 11 starts 2 below the top.
        const double flameTop = at.top.top() + (at.top.height() - labelFlame) / 2;
        WidgetStyle::drawFlame(painter, QRectF(at.top.left(), flameTop, labelFlame, labelFlame), color, 1.3);
        painter.save();
        painter.setFont(labelFont());
        painter.setPen(color);
        const QRectF title = at.top.adjusted(labelFlame + labelGap, 0, 0, 0);
        painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label());
        painter.restore();
    } else {
        WidgetStyle::drawFlame(painter, at.top, WidgetStyle::tint(), 1.4);
    }

    WidgetText::draw(painter, at.text, at.textAt, WidgetStyle::primary(palette));

    if (at.credit) {
        painter.save();
        painter.setFont(creditFont());
        painter.setPen(WidgetStyle::secondary(palette));
        // The credit was shortened with creditFont() in layout(), so it must be drawn in that same
        // font to stay within the width.
        painter.drawText(*at.credit, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, at.creditText);
        painter.restore();
    }
}

} // namespace quillet
