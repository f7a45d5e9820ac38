/*
 * Turns a saying into a square picture and makes a file name for it. render() prepares an image
 * whose pixel ratio lets paint() work in points, so paint() serves any other painter as well.
 * paint() places the footer first, because the room left above it decides how large the saying can
 * be; then it measures the credit, shrinks the saying to fit, and centres the two as one block.
 */
#include "ui/saying_picture_card.h"

#include "ui/card_style.h"
#include "ui/card_text.h"
#include "ui/styles.h"
#include "ui/symbols.h"

#include "core/product_page.h"
#include "core/text_classes.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace quillet {

QString SayingPictureCard::footerAddress()
{
    return QString::fromUtf8(ProductPage::shown);
}

SayingPictureCard::TextSize SayingPictureCard::textSize(const QString& text)
{
    // The limits belong to the smaller size: 59 characters get 40, 60 get 32, 120 get 26 and 220
    // get 21. At 40 the spacing is 7.2. paint() applies the same 0.18 to each size it tries, so
    // keep the two factors equal.
    const qsizetype characters = text::characterCount(text);
    const double size = characters < 60 ? 40 : characters < 120 ? 32 : characters < 220 ? 26 : 21;
    return {size, size * 0.18};
}

QString SayingPictureCard::fileName(const Saying& saying)
{
    QStringList words;
    QString word;
    for (const char32_t scalar : text::scalars(saying.text)) {
        // A run of blanks ends one word and adds no empty ones. The last word has no blank after
        // it and is added below the loop.
        if (text::isWhiteSpaceOrLineBreak(scalar)) {
            if (!word.isEmpty())
                words.append(word);
            word.clear();
        } else {
            word.append(QString::fromUcs4(&scalar, 1));
        }
    }
    if (!word.isEmpty())
        words.append(word);

    QString name;
    static const QString removed = QStringLiteral("/:\\?%*|\"<>");
    for (const char32_t scalar : text::scalars(words.mid(0, 5).join(QLatin1Char(' ')))) {
        const bool control = QChar::category(scalar) == QChar::Other_Control;
        // The test for ASCII comes before the narrowing to 16 bits. Without it U+1003A would
        // shrink to 0x3A, pass for a colon and be dropped.
        if (control || (scalar < 0x80 && removed.contains(QChar(char16_t(scalar)))))
            continue;
        name.append(QString::fromUcs4(&scalar, 1));
    }

    // The whole name, extension included, stays within 200 bytes; cut between characters.
    static const QString extension = QStringLiteral(".png");
    // The extension is ASCII, so its length is also its bytes: 196 remain for the name. Trimming
    // comes after the cut, which can itself leave a dot or blank at the end, and the fallback
    // comes last, so "..." becomes "Quillet.png".
    const qsizetype budget = 200 - extension.size();
    name = text::cutToUtf8Bytes(name, budget);
    // "Amen." would otherwise become "Amen..png"; a trailing blank is as unwelcome in a name.
    while (!name.isEmpty() && (name.back() == QLatin1Char('.') || name.back().isSpace()))
        name.chop(1);
    if (name.isEmpty())
        name = QStringLiteral("Quillet");
    return name + extension;
}

SayingPictureCard::SayingPictureCard(Saying saying) : saying_(std::move(saying))
{}

QString SayingPictureCard::creditLine() const
{
    if (saying_.credit.isEmpty())
        return {};
    if (saying_.work.isEmpty())
        return saying_.credit;
    return saying_.credit + QStringLiteral(", ") + saying_.work;
}

void SayingPictureCard::paint(QPainter& painter) const
{
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const QRectF card(0, 0, side, side);

    CardStyle::paintGround(painter);

    const QRectF column = card.adjusted(padding, padding, -padding, -padding);

    // The footer at the foot of the column: the mark, the name, the address.
    const double markSide = 26;
    const QFont nameFont = Styles::systemFont(15, QFont::DemiBold);
    const QFont addressFont = Styles::systemFont(13);
    const QString name = QStringLiteral("Quillet");
    const QString address = QStringLiteral("\u00B7  ") + footerAddress();
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF addressMetrics(addressFont);
    const double footerHeight = std::max({markSide, nameMetrics.height(), addressMetrics.height()});
    const double footerTop = column.bottom() - footerHeight;
    // Mark, name and address are each centred on this line. Text is drawn from its baseline, hence
    // half the height up and the ascent down: a middle of 100, height 18 and ascent 14 give 105.
    const double middle = footerTop + footerHeight / 2;
    double x = column.left();
    QSvgRenderer mark(Symbols::path(QStringLiteral("quillet")));
    mark.render(&painter, QRectF(x, middle - markSide / 2, markSide, markSide));
    x += markSide + 8;
    painter.setPen(CardStyle::cream());
    painter.setFont(nameFont);
    painter.drawText(QPointF(x, middle - nameMetrics.height() / 2 + nameMetrics.ascent()), name);
    x += nameMetrics.horizontalAdvance(name) + 8;
    painter.setPen(Styles::withAlpha(CardStyle::cream(), 0.7));
    painter.setFont(addressFont);
    painter.drawText(QPointF(x, middle - addressMetrics.height() / 2 + addressMetrics.ascent()), address);

    // The saying and its credit, centred in the room above the footer. The saying shrinks, down
    // to half its size, to fit; what still does not fit is cut with an ellipsis.
    const double room = footerTop - column.top();
    const QString credit = creditLine();
    std::optional<CardText> creditBlock;
    double creditHeight = 0;
    if (!credit.isEmpty()) {
        creditBlock.emplace(credit, Styles::systemFont(18), column.width(), 0);
        // The gap of 22 above the credit counts as part of its height, and must match the 22 used
        // when it is drawn.
        creditHeight = 22 + creditBlock->height();
    }
    const TextSize wanted = textSize(saying_.text);
    // A size of 21 may go down to 11, as 10.5 is rounded up. This never exceeds the starting size,
    // so the loop runs at least once and the text is set afterwards.
    const int smallest = int(std::ceil(wanted.size / 2));
    std::optional<CardText> text;
    for (int size = int(wanted.size); size >= smallest; --size) {
        text.emplace(saying_.text, Styles::serifFont(size, QFont::DemiBold), column.width(), size * 0.18);
        if (text->height() + creditHeight <= room)
            break;
    }
    if (text->height() + creditHeight > room)
        text->limit(std::max(0.0, room - creditHeight));

    const double blockHeight = text->height() + creditHeight;
    // A block taller than the room starts at the top instead of above it, and the clip keeps it
    // off the footer.
    const double blockTop = column.top() + std::max(0.0, (room - blockHeight) / 2);
    painter.save();
    painter.setClipRect(QRectF(column.left(), column.top(), column.width(), room));
    painter.setPen(Qt::white);
    text->draw(painter, QPointF(column.left(), blockTop));
    if (creditBlock) {
        painter.setPen(Styles::withAlpha(CardStyle::cream(), 0.85));
        creditBlock->draw(painter, QPointF(column.left(), blockTop + text->height() + 22));
    }
    painter.restore();
    painter.restore();
}

QImage SayingPictureCard::render(double scale) const
{
    const int pixels = int(std::lround(side * scale));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A scale of 0 or a failed allocation leaves a null image, which cannot be painted on; the
    // caller gets it back as null.
    if (image.isNull())
        return {};
    // Set before the painter opens, which takes its scaling from it: one unit then covers `scale`
    // pixels. The fill is needed because a new image holds undefined pixels.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter);
    // The painter must let go of the image before it is returned.
    painter.end();
    return image;
}

} // namespace quillet
