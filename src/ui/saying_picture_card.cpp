#include "ui/saying_picture_card.h"

#include "ui/styles.h"
#include "ui/symbols.h"

#include "core/text_classes.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QSvgRenderer>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace quillet {

namespace {

// The card's own colours (sRGB): the ground from top to bottom, the glow, and the cream of the
// credit and the footer.
QColor top() { return QColor::fromRgbF(0.145f, 0.208f, 0.282f); }
QColor bottom() { return QColor::fromRgbF(0.071f, 0.102f, 0.141f); }
QColor glow() { return QColor::fromRgbF(0.87f, 0.45f, 0.2f); }
QColor cream() { return QColor::fromRgbF(1.0f, 0.914f, 0.812f); }

// QTextLayout breaks lines only at the Unicode line separator.
QString withLineSeparators(QString text)
{
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

// A block of wrapped text laid out at the top of a column of the given width, `spacing` between
// lines. Keeps at most `maxHeight` worth of lines when given, the last one cut with an ellipsis.
class TextBlock {
public:
    TextBlock(const QString& text, const QFont& font, double width, double spacing)
        : layout_(withLineSeparators(text), font), font_(font), width_(width)
    {
        QTextOption option(Qt::AlignLeading);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTextDirection(Qt::LayoutDirectionAuto);
        layout_.setTextOption(option);
        layout_.beginLayout();
        double y = 0;
        for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            height_ = y + line.height();
            y += line.height() + spacing;
        }
        layout_.endLayout();
        shownLines_ = layout_.lineCount();
    }

    double height() const { return height_; }

    // Shows only the lines that fit in the height (at least one).
    void limit(double maxHeight)
    {
        for (int i = 1; i < layout_.lineCount(); ++i) {
            const QTextLine line = layout_.lineAt(i);
            if (line.y() + line.height() > maxHeight) {
                shownLines_ = i;
                const QTextLine last = layout_.lineAt(i - 1);
                height_ = last.y() + last.height();
                return;
            }
        }
    }

    void draw(QPainter& painter, QPointF at) const
    {
        const bool cut = shownLines_ < layout_.lineCount();
        for (int i = 0; i < shownLines_; ++i) {
            const QTextLine line = layout_.lineAt(i);
            if (cut && i == shownLines_ - 1) {
                const QString rest = layout_.text().mid(line.textStart()).replace(QChar::LineSeparator, QLatin1Char(' '));
                const QString elided = QFontMetricsF(font_).elidedText(rest, Qt::ElideRight, width_);
                painter.setFont(font_);
                painter.drawText(QRectF(at + line.position(), QSizeF(width_, line.height())),
                                 Qt::AlignLeading | Qt::AlignTop | Qt::TextSingleLine, elided);
            } else {
                line.draw(&painter, at);
            }
        }
    }

private:
    QTextLayout layout_;
    QFont font_;
    double width_;
    double height_ = 0;
    int shownLines_ = 0;
};

} // namespace

QString SayingPictureCard::footerAddress()
{
    return QStringLiteral("velmora.studio/quillet");
}

SayingPictureCard::TextSize SayingPictureCard::textSize(const QString& text)
{
    const qsizetype characters = text::characterCount(text);
    const double size = characters < 60 ? 40 : characters < 120 ? 32 : characters < 220 ? 26 : 21;
    return {size, size * 0.18};
}

QString SayingPictureCard::fileName(const Saying& saying)
{
    QStringList words;
    QString word;
    for (const char32_t scalar : text::scalars(saying.text)) {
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
        if (control || (scalar < 0x80 && removed.contains(QChar(char16_t(scalar)))))
            continue;
        name.append(QString::fromUcs4(&scalar, 1));
    }

    // The whole name, extension included, stays within 200 bytes; cut between characters.
    static const QString extension = QStringLiteral(".png");
    const qsizetype budget = 200 - extension.size();
    name = text::cutToUtf8Bytes(name, budget);
    // "Amen." would otherwise become "Amen..png"; a trailing blank is as unwelcome in a name.
    while (!name.isEmpty() && (name.back() == QLatin1Char('.') || name.back().isSpace()))
        name.chop(1);
    if (name.isEmpty())
        name = QStringLiteral("Quillet");
    return name + extension;
}

SayingPictureCard::SayingPictureCard(Saying saying) : saying_(std::move(saying)) {}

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

    // The ground: dark blue from top to bottom, with a warm glow near the top right.
    QLinearGradient ground(card.topLeft(), card.bottomLeft());
    ground.setColorAt(0, top());
    ground.setColorAt(1, bottom());
    painter.fillRect(card, ground);
    QRadialGradient warmth(QPointF(0.8 * side, 0.15 * side), 420);
    warmth.setColorAt(0, Styles::withAlpha(glow(), 0.42));
    warmth.setColorAt(1, Styles::withAlpha(glow(), 0));
    painter.fillRect(card, warmth);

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
    const double middle = footerTop + footerHeight / 2;
    double x = column.left();
    QSvgRenderer mark(Symbols::path(QStringLiteral("quillet")));
    mark.render(&painter, QRectF(x, middle - markSide / 2, markSide, markSide));
    x += markSide + 8;
    painter.setPen(cream());
    painter.setFont(nameFont);
    painter.drawText(QPointF(x, middle - nameMetrics.height() / 2 + nameMetrics.ascent()), name);
    x += nameMetrics.horizontalAdvance(name) + 8;
    painter.setPen(Styles::withAlpha(cream(), 0.7));
    painter.setFont(addressFont);
    painter.drawText(QPointF(x, middle - addressMetrics.height() / 2 + addressMetrics.ascent()), address);

    // The saying and its credit, centred in the room above the footer. The saying shrinks, down
    // to half its size, to fit; what still does not fit is cut with an ellipsis.
    const double room = footerTop - column.top();
    const QString credit = creditLine();
    std::optional<TextBlock> creditBlock;
    double creditHeight = 0;
    if (!credit.isEmpty()) {
        creditBlock.emplace(credit, Styles::systemFont(18), column.width(), 0);
        creditHeight = 22 + creditBlock->height();
    }
    const TextSize wanted = textSize(saying_.text);
    const int smallest = int(std::ceil(wanted.size / 2));
    std::optional<TextBlock> text;
    for (int size = int(wanted.size); size >= smallest; --size) {
        text.emplace(saying_.text, Styles::serifFont(size, QFont::DemiBold), column.width(), size * 0.18);
        if (text->height() + creditHeight <= room)
            break;
    }
    if (text->height() + creditHeight > room)
        text->limit(std::max(0.0, room - creditHeight));

    const double blockHeight = text->height() + creditHeight;
    const double blockTop = column.top() + std::max(0.0, (room - blockHeight) / 2);
    painter.save();
    painter.setClipRect(QRectF(column.left(), column.top(), column.width(), room));
    painter.setPen(Qt::white);
    text->draw(painter, QPointF(column.left(), blockTop));
    if (creditBlock) {
        painter.setPen(Styles::withAlpha(cream(), 0.85));
        creditBlock->draw(painter, QPointF(column.left(), blockTop + text->height() + 22));
    }
    painter.restore();
    painter.restore();
}

QImage SayingPictureCard::render(double scale) const
{
    const int pixels = int(std::lround(side * scale));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter);
    painter.end();
    return image;
}

} // namespace quillet
