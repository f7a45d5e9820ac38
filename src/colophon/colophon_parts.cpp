/*
 * Measures and paints the widgets of the about screen by hand and lays tiles out in columns.
 * Colours are mostly read from the palette at paint time, so a new appearance needs only a
 * repaint. Text breaks its lines in one routine that serves both its height and its painting, and
 * AdaptiveGrid likewise measures and places with one routine, so what a layout is told agrees with
 * what is drawn. The clickable pieces share a base that opens their address; its subclasses add
 * only their look and size.
 */
#include "colophon_parts.h"

#include "link_opener.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace quillet {

using namespace ColophonStyle;

namespace {

void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& fill)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, fill);
}

// A 1-point line in the separator colour inside the edge of the rounded rectangle.
void border(QPainter& painter, const QRectF& rect, double radius, const QColor& color)
{
    painter.setPen(QPen(color, 1));
    painter.setBrush(Qt::NoBrush);
    // Half a point in from each side, the 1-point stroke falls wholly inside the rectangle. The
    // radius shrinks by the same half, so the line stays parallel to the edge of the fill.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

} // namespace

// Text

Text::Text(const QString& text, const QFont& font, Tone tone, QWidget* parent)
    : QWidget(parent), text_(text), tone_(tone)
{
    setFont(font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The text is painted by hand, so this name is what tells assistive tools what it says.
    setAccessibleName(text);
}

QColor Text::color() const
{
    QColor c = ColophonStyle::color(tone_, palette());
    // Multiplies rather than replaces, so a translucent tone stays translucent: an alpha of 0.55
    // at opacity 0.8 is drawn at 0.44.
    c.setAlphaF(float(c.alphaF() * opacity_));
    return c;
}

void Text::setWraps(bool wraps)
{
    wraps_ = wraps;
    // Not fixed: a fixed height would hold a wrapping text to its one-line height.
    QSizePolicy policy(QSizePolicy::Preferred, wraps ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(wraps);
    setSizePolicy(policy);
    updateGeometry();
}

void Text::setLineSpacing(double extra)
{
    lineSpacing_ = extra;
    updateGeometry();
}

void Text::setOpacity(double opacity)
{
    opacity_ = opacity;
    // Opacity changes no measurement, so a repaint is enough; wrapping and line spacing change the
    // height and need updateGeometry().
    update();
}

double Text::lineHeight() const
{
    return QFontMetricsF(font()).height();
}

QList<QPair<QString, double>> Text::lay(double width) const
{
    QList<QPair<QString, double>> lines;
    double y = 0;
    for (const QString& paragraph : text_.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font());
        QTextOption option;
        option.setWrapMode(wraps_ ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Without wrapping the line gets a width no real text reaches, so a paragraph stays
            // whole however narrow the widget is.
            line.setLineWidth(wraps_ ? width : 1e6);
            lines.append({paragraph.mid(line.textStart(), line.textLength()), y});
            y += lineHeight() + lineSpacing_;
        }
        layout.endLayout();
    }
    return lines;
}

QSize Text::sizeHint() const
{
    double width = 0;
    for (const QString& line : text_.split(QLatin1Char('\n')))
        width = std::max(width, QFontMetricsF(font()).horizontalAdvance(line));
    const QMargins m = contentsMargins();
    // Rounded up with one to spare, so that a fraction lost in rounding does not break the last
    // word at the preferred width: an advance of 99.3 without margins asks for 101.
    const int w = int(std::ceil(width)) + m.left() + m.right() + 1;
    return QSize(w, wraps_ ? heightForWidth(w) : int(std::ceil(lineHeight())) + m.top() + m.bottom());
}

QSize Text::minimumSizeHint() const
{
    if (!wraps_)
        return sizeHint();
    // The height follows the width given (heightForWidth); a narrow width's height would be a
    // floor far too high for the usual one.
    const QMargins m = contentsMargins();
    // The cap lets a long text be squeezed to 120, while one that needs only 80 keeps 80 as its
    // minimum.
    return QSize(std::min(sizeHint().width(), 120), int(std::ceil(lineHeight())) + m.top() + m.bottom());
}

int Text::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const qsizetype lines = lay(width - m.left() - m.right()).size();
    // The extra space counts between lines only: three lines of 15 with 2 extra take 49, not 51.
    // The margins, taken off before the lines were broken, come back in the result.
    const double height = lines * lineHeight() + std::max<qsizetype>(0, lines - 1) * lineSpacing_;
    return int(std::ceil(height)) + m.top() + m.bottom();
}

void Text::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(color());
    painter.setFont(font());
    const QRect area = contentsRect();
    const double ascent = QFontMetricsF(font()).ascent();
    const auto lines = lay(area.width());
    // drawText() at a point takes the baseline, so the ascent is added to the top of each line.
    for (const auto& [line, top] : lines)
        painter.drawText(QPointF(area.left(), area.top() + top + ascent), line);
}

// The capitals come from the font alone, so the text and its accessible name keep their own case.
// The label has no parent until the caller puts it in a layout.
Text* sectionLabel(const QString& text)
{
    QFont font = ColophonStyle::font(TextStyle::caption, QFont::DemiBold);
    font.setCapitalization(QFont::AllUppercase);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return new Text(text, font, Tone::secondary);
}

// Links

Link::Link(const QUrl& url, QWidget* parent) : QAbstractButton(parent), url_(url)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The clicked signal covers mouse and Space alike, so the subclasses handle no input
    // themselves.
    connect(this, &QAbstractButton::clicked, this, [this] { openLink(url_); });
}

TextLink::TextLink(const QString& text, const QFont& font, const QUrl& url, QWidget* parent) : Link(url, parent)
{
    setText(text);
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TextLink::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // The ring's room counts on both sides: a text 40 wide and 13 high asks for 47 by 19.
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()))) + 1 + 2 * ringRoom,
                 int(std::ceil(metrics.height())) + 2 * ringRoom);
}

void TextLink::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A copy, so the underline does not touch the font that sizeHint() measures.
    QFont f = font();
    f.setUnderline(underMouse() || hasFocus());
    painter.setFont(f);
    const QColor colour = ColophonStyle::link(palette());
    painter.setPen(colour);
    painter.drawText(QPointF(ringRoom, ringRoom + QFontMetricsF(f).ascent()), text());
    // The keyboard's place shows as a ring in the room around the text, apart from the pointer's
    // underline.
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colour, 2));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the 2-point pen, or the widget's edge would cut off the outer half of the
        // ring.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
}

BookButton::BookButton(const QString& text, const QUrl& url, QWidget* parent) : Link(url, parent)
{
    setText(text);
    setFont(ColophonStyle::font(TextStyle::callout, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize BookButton::sizeHint() const
{
    // 14 of padding on each side at a fixed height: a label 100 wide gives 128 by 34.
    return QSize(int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 2 * 14, 34);
}

void BookButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = velmoraOrange();
    // darker(115) divides the brightness by 1.15; nothing else drawn here shows the press.
    if (isDown())
        fill = fill.darker(115);
    fillRounded(painter, QRectF(rect()), 8, fill);
    // The keyboard's focus: a ring two points wide in the ink, inside the edge of the fill.
    if (hasFocus()) {
        painter.setPen(QPen(ink(), 2));
        painter.setBrush(Qt::NoBrush);
        // The fill's radius of 8 less the inset of 1 keeps the two curves parallel.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
    }
    painter.setPen(ink());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

// Builds the tile as a button with a layout inside it. The icon must not be null, as it is
// dereferenced below; adding it to the layout makes it a child of the tile, which then deletes it.
AppTile::AppTile(const QString& name, const QString& line, const QUrl& url, QWidget* icon, QWidget* parent)
    : Link(url, parent)
{
    // The tile does not paint this text, which its title widget shows, but assistive tools read a
    // button by it.
    setText(name);
    setToolTip(url.host().isEmpty() ? name : url.host());
    // A floor for short texts: AdaptiveGrid takes an item's minimum height into account when it
    // sizes a row.
    setMinimumHeight(84);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The wrapping texts make the tile taller as its column narrows, so its height has to be asked
    // for per width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new Text(name, ColophonStyle::font(TextStyle::callout, QFont::DemiBold), Tone::primary);
    title->setWraps(true);
    auto* about = new Text(line, ColophonStyle::font(TextStyle::caption), Tone::secondary);
    about->setWraps(true);
    texts->addWidget(title);
    texts->addWidget(about);
    // Takes up spare height, so the name and the line stay together at the top.
    texts->addStretch();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(12);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    // The whole rounded rectangle takes the clicks.
    for (QWidget* part : {icon, static_cast<QWidget*>(title), static_cast<QWidget*>(about)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AppTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    fillRounded(painter, area, 10, isDown() ? quaternary(palette()) : background(palette()));
    // Focus changes only the colour of the border, not its width, so nothing shifts as Tab moves
    // through the tiles.
    border(painter, area, 10, hasFocus() ? link(palette()) : separator(palette()));
}

// Cards

Card::Card(QLayout* content, int inset, double radius, const QColor& fill, QWidget* parent)
    : QWidget(parent), radius_(radius), fill_(fill)
{
    content->setContentsMargins(inset, inset, inset, inset);
    // Installing the layout makes the card the owner of it and the parent of the widgets in it.
    // The margins set above replace those the caller gave the layout.
    setLayout(content);
}

void Card::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The default fill is an invalid colour, which means the palette's background at each paint; a
    // colour given stays the same when the appearance changes.
    fillRounded(painter, QRectF(rect()), radius_, fill_.isValid() ? fill_ : background(palette()));
    border(painter, QRectF(rect()), radius_, separator(palette()));
}

ServiceCard::ServiceCard(QLayout* content, QWidget* parent) : QWidget(parent)
{
    content->setContentsMargins(16, 14, 16, 14);
    setLayout(content);
}

QColor ServiceCard::ground(const QPalette& palette)
{
    if (!isDark(palette))
        return ink();
    QColor white(Qt::white);
    // Being translucent, the white lightens the window behind it instead of covering it.
    white.setAlphaF(0.08f);
    return white;
}

void ServiceCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fillRounded(painter, QRectF(rect()), 12, ground(palette()));
}

// The grid

AdaptiveGrid::AdaptiveGrid(int minimumColumn, int spacing, QWidget* parent)
    : QLayout(parent), minimumColumn_(minimumColumn), spacing_(spacing)
{}

// A QLayout subclass has to delete its own items. Deleting a widget's item leaves the widget
// alone, which belongs to its parent widget.
AdaptiveGrid::~AdaptiveGrid()
{
    qDeleteAll(items_);
}

int AdaptiveGrid::columns(int width) const
{
    // n columns need n minimum widths and n - 1 gaps; adding one gap to the width makes that a
    // plain division. With a minimum of 100 and a spacing of 10, a width of 210 gives 220 / 110 =
    // 2 columns and 209 gives 1. A width too small for even one still gives 1, which keeps
    // arrange() from dividing by zero.
    return std::max(1, (width + spacing_) / (minimumColumn_ + spacing_));
}

void AdaptiveGrid::addItem(QLayoutItem* item)
{
    items_.append(item);
}

QLayoutItem* AdaptiveGrid::itemAt(int index) const
{
    // Qt walks a layout by asking for rising indexes until it gets null, so an index past the end
    // is an ordinary question here.
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* AdaptiveGrid::takeAt(int index)
{
    // The item leaves the list and from then on belongs to the caller, as the destructor no longer
    // sees it.
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize AdaptiveGrid::sizeHint() const
{
    const QMargins m = contentsMargins();
    // Prefers two columns at their minimum width with one gap between them.
    const int width = 2 * minimumColumn_ + spacing_ + m.left() + m.right();
    return QSize(width, heightForWidth(width));
}

QSize AdaptiveGrid::minimumSize() const
{
    // The height follows the width given (heightForWidth).
    const QMargins m = contentsMargins();
    return QSize(minimumColumn_ + m.left() + m.right(), m.top() + m.bottom());
}

int AdaptiveGrid::heightForWidth(int width) const
{
    // A trial run that moves nothing. The height of 0 does no harm, as arrange() reads only the
    // position and the width.
    return arrange(QRect(0, 0, width, 0), false);
}

void AdaptiveGrid::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Takes the items n at a time: it finds the height of the row, places its items if `apply` is set,
// and moves down. Measuring and placing share this code so that heightForWidth() promises the
// height setGeometry() then uses.
int AdaptiveGrid::arrange(const QRect& rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    const int n = columns(area.width());
    const double column = (area.width() - spacing_ * (n - 1)) / double(n);
    int y = area.top();
    for (qsizetype first = 0; first < items_.size(); first += n) {
        int rowHeight = 0;
        for (qsizetype i = first; i < std::min(items_.size(), first + n); ++i) {
            const QLayoutItem* item = items_.at(i);
            // Rounded down to the narrowest width an item can get below, where wrapped text is
            // tallest, so the row is not measured too low.
            const int w = int(column);
            const int h = item->hasHeightForWidth() ? item->heightForWidth(w) : item->sizeHint().height();
            rowHeight = std::max(rowHeight, std::max(h, item->minimumSize().height()));
        }
        if (apply) {
            for (qsizetype i = first; i < std::min(items_.size(), first + n); ++i) {
                QLayoutItem* item = items_.at(i);
                // Both edges are rounded from their exact positions, so errors do not add up and
                // the last column ends at the right edge. For a width of 601 in two columns 8
                // apart, a column is 296.5: the first item spans 0 to 297 and the second 305 to
                // 601.
                const int x = area.left() + int(std::lround((i - first) * (column + spacing_)));
                const int right = area.left() + int(std::lround((i - first) * (column + spacing_) + column));
                const int w = right - x;
                const int h = std::max(item->hasHeightForWidth() ? item->heightForWidth(w) : item->sizeHint().height(),
                                       item->minimumSize().height());
                item->setGeometry(QRect(x, y, w, h));
            }
        }
        y += rowHeight + spacing_;
    }
    // The loop adds a gap after each row, the last one too, and this takes that one back. An empty
    // grid added none and measures just its margins.
    if (!items_.isEmpty())
        y -= spacing_;
    return y - area.top() + m.top() + m.bottom();
}

QString yearText(const QDate& date, const QLocale& locale)
{
    QLocale plain = locale;
    // Adds the option to those the locale already has, on a copy, so the caller's locale keeps its
    // own grouping.
    plain.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return plain.toString(date.year());
}

} // namespace quillet
