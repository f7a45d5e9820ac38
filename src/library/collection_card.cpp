/*
 * Draws a shared collection as a square card. paint draws the ground and the footer first, because
 * the footer's top edge, which paintFooter returns, is the lower bound for the quotation. It then
 * works downwards with a running y through title, name and summary, and fits the first saying into
 * the room that is left. All measures are in the card's own units; render only chooses how many
 * pixels stand for one.
 */
#include "library/collection_card.h"

#include "core/product_page.h"

#include "ui/card_text.h"
#include "ui/styles.h"
#include "ui/words.h"
#include "ui/symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <optional>

namespace quillet {

namespace {

constexpr double column = CollectionCard::side - 2 * CollectionCard::padding;
constexpr double leastGap = 16; // above and below the quotation

// The text at the largest size from `largest` down to `smallest` at which it needs at most
// `lines` lines; at the smallest size cut to that many lines.
void fit(std::optional<CardText>& block, const QString& text, double largest, double smallest, int lines,
         QFont::Weight weight, double width, double spacing = 0)
{
    // The size goes down by 1 and stops at smallest exactly, which ends the loop: from 21 to 14.7
    // it tries 21, 20 and so on to 15, then 14.7. The block holds a value on return, so callers
    // may use it without a test.
    for (double size = largest;; size = std::max(smallest, size - 1)) {
        block.emplace(text, Styles::serifFont(size, weight), width, spacing);
        if (block->lineCount() <= lines || size <= smallest)
            break;
    }
    block->limitLines(lines);
}

} // namespace

QString CollectionCard::footerAddress()
{
    return QString::fromUtf8(ProductPage::shown);
}

CollectionCard::CollectionCard(SharedCollection collection) : collection_(std::move(collection))
{}

QString CollectionCard::summary() const
{
    const int count = int(collection_.sayings.size());
    if (collection_.from.isEmpty())
        return tr("%Ln sayings", nullptr, count);
    return tr("%Ln sayings, collected by %1", nullptr, count).arg(collection_.from);
}

double CollectionCard::paintFooter(QPainter& painter) const
{
    // The flame badge, then "Open it in Quillet" over the product page.
    const double badge = 26;
    const QFont openFont = Styles::systemFont(15, QFont::DemiBold);
    const QFont addressFont = Styles::systemFont(13);
    const QFontMetricsF openMetrics(openFont);
    const QFontMetricsF addressMetrics(addressFont);
    const double textHeight = openMetrics.height() + 1 + addressMetrics.height();
    const double height = std::max(badge, textHeight);
    const double top = side - padding - height;
    const double middle = top + height / 2;

    const QRectF square(padding, middle - badge / 2, badge, badge);
    QPainterPath rounded;
    rounded.addRoundedRect(square, 6, 6);
    painter.fillPath(rounded, CardStyle::glow());
    const double flame = 16;
    const QImage mark = Symbols::image(QStringLiteral("flame.fill"), QSizeF(flame, flame), Qt::white,
                                       painter.device() ? painter.device()->devicePixelRatioF() : 1);
    painter.drawImage(QRectF(square.center() - QPointF(flame / 2, flame / 2), QSizeF(flame, flame)), mark);

    const double x = square.right() + 8;
    const double width = side - padding - x;
    double y = middle - textHeight / 2;
    painter.setPen(CardStyle::cream());
    painter.setFont(openFont);
    painter.drawText(QPointF(x, y + openMetrics.ascent()),
                     openMetrics.elidedText(tr("Open it in Quillet"), Qt::ElideRight, width));
    y += openMetrics.height() + 1;
    painter.setPen(Styles::withAlpha(CardStyle::cream(), 0.75));
    painter.setFont(addressFont);
    painter.drawText(QPointF(x, y + addressMetrics.ascent()),
                     addressMetrics.elidedText(footerAddress(), Qt::ElideRight, width));
    return top;
}

void CollectionCard::paint(QPainter& painter) const
{
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    CardStyle::paintGround(painter);
    const double footerTop = paintFooter(painter);

    // The title, in capitals in every language.
    double y = padding;
    QFont titleFont = Styles::systemFont(13, QFont::DemiBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    // Made after the letter spacing is set, because the metrics copy the font; otherwise the title
    // would be measured too narrow and cut too late.
    const QFontMetricsF titleMetrics(titleFont);
    painter.setPen(CardStyle::glow());
    painter.setFont(titleFont);
    painter.drawText(QPointF(padding, y + titleMetrics.ascent()),
                     titleMetrics.elidedText(Words::uppercased(tr("A collection for you")), Qt::ElideRight, column));
    y += titleMetrics.height();

    // The name on at most three lines, shrinking to half its size before it is cut.
    std::optional<CardText> name;
    fit(name, collection_.name, 40, 20, 3, QFont::DemiBold, column);
    y += 10;
    painter.setPen(Qt::white);
    name->draw(painter, QPointF(padding, y));
    y += name->height();

    // The summary; a long sender is cut on the second line.
    CardText summary(this->summary(), Styles::systemFont(17), column);
    summary.limitLines(2);
    y += 8;
    painter.setPen(Styles::withAlpha(CardStyle::cream(), 0.85));
    summary.draw(painter, QPointF(padding, y));
    y += summary.height();

    // The first saying, centred between the summary and the footer, with a glowing bar beside it.
    if (collection_.sayings.isEmpty()) {
        // This early exit has to match the save above, or the caller's painter would keep the
        // card's settings.
        painter.restore();
        return;
    }
    const SharedCollection::Line& first = collection_.sayings.first();
    const double inset = 16;
    const double width = column - inset;
    std::optional<CardText> text;
    fit(text, first.text, 21, 21 * 0.7, 4, QFont::Medium, width, 4);
    std::optional<CardText> credit;
    double creditHeight = 0;
    if (!first.credit.isEmpty()) {
        credit.emplace(first.credit, Styles::systemFont(15), width);
        credit->limitLines(2);
        creditHeight = 8 + credit->height();
    }
    // With the footer at 400 and y at 250, room is 118; a credit taking 28 leaves the text 90.
    // Only the text gives way. After a tall name and summary room could be negative, hence the 0.
    const double room = footerTop - y - 2 * leastGap;
    if (text->height() + creditHeight > room)
        text->limit(std::max(0.0, room - creditHeight));
    const double height = text->height() + creditHeight;
    // A block 60 high in that space of 150 starts 45 below the summary; one of 118 starts at the
    // 16 that leastGap demands.
    const double top = y + std::max(leastGap, (footerTop - y - height) / 2);

    painter.fillRect(QRectF(padding, top, 3, height), CardStyle::glow());
    painter.setPen(Styles::withAlpha(Qt::white, 0.92));
    text->draw(painter, QPointF(padding + inset, top));
    if (credit) {
        painter.setPen(Styles::withAlpha(CardStyle::cream(), 0.75));
        credit->draw(painter, QPointF(padding + inset, top + text->height() + 8));
    }
    painter.restore();
}

QImage CollectionCard::render(double scale) const
{
    const int pixels = int(std::lround(side * scale));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // An image is null when its size is not positive or memory runs out; a painter cannot draw on
    // it.
    if (image.isNull())
        return {};
    // Has to be set before the painter begins: it then draws in card units, and a scale of 2 gives
    // two pixels per unit.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter);
    // Ends the painting before the image leaves, since a painter must not be active on an image
    // being returned.
    painter.end();
    return image;
}

} // namespace quillet
