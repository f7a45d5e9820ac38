/*
 * Builds the widgets that tell where a saying comes from and leaves the choice between them to the
 * base class. For a saying with something to show, two complete arrangements are made and handed
 * over with the single line first, since the base takes the first that fits and falls back to the
 * last. Both are put together from the same two parts, the credit and the work, either of which
 * may be missing.
 */
#include "ui/credit_line.h"

#include "ui/styles.h"
#include "ui/symbol_icon.h"
#include "ui/wrapping_text.h"

#include <QDesktopServices>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace quillet {

namespace {

constexpr double arrowSide = 9; // the arrow at caption2 size, semibold

QFont callout()
{
    return Styles::font(Styles::TextStyle::callout);
}

// The work, as a link when the saying's link passes the link rule, else as secondary text.
QWidget* work(const Saying& saying, int maxLines)
{
    if (const std::optional<QUrl> url = saying.linkURL()) {
        const QString label = saying.work.isEmpty() ? CreditLine::tr("Where it's from") : saying.work;
        return new SayingLink(label, *url, maxLines);
    }
    // With neither a link nor a work there is no part; the callers check for null before adding
    // it.
    if (saying.work.isEmpty())
        return nullptr;
    auto* text = new WrappingText(saying.work, callout(), Styles::secondary);
    text->setMaxLines(maxLines);
    return text;
}

QWidget* credit(const Saying& saying, bool withComma, int maxLines)
{
    const QString text = CreditLine::credit(saying, withComma);
    if (text.isEmpty())
        return nullptr;
    auto* label = new WrappingText(text, callout(), Styles::secondary);
    label->setMaxLines(maxLines);
    return label;
}

// "credit, work" on one line.
QWidget* oneLine(const Saying& saying)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // The comma depends on the work's name, not on the link: a credit followed by "Where it's
    // from" has none.
    if (QWidget* part = credit(saying, !saying.work.isEmpty(), 1))
        layout->addWidget(part, 0, Qt::AlignTop);
    if (QWidget* part = work(saying, 1))
        layout->addWidget(part, 0, Qt::AlignTop);
    layout->addStretch();
    return row;
}

// The credit above the work.
QWidget* stacked(const Saying& saying)
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    if (QWidget* part = credit(saying, false, 2))
        layout->addWidget(part);
    // Aligned left so a link keeps to its own width and the empty space beside it takes no clicks.
    if (QWidget* part = work(saying, 2))
        layout->addWidget(part, 0, Qt::AlignLeft);
    return column;
}

// Each arrangement gets its own widgets, since a widget can have only one parent. An empty list
// gives the base class a size hint of 0 by 0.
QList<QWidget*> arrangementsOf(const Saying& saying)
{
    if (!CreditLine::hasContent(saying))
        return {};
    return {oneLine(saying), stacked(saying)};
}

} // namespace

SayingLink::SayingLink(const QString& label, const QUrl& url, int maxLines, QWidget* parent)
    : QAbstractButton(parent), url_(url)
{
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the link, but a click doesn't give it the focus.
    setFocusPolicy(Qt::TabFocus);
    setToolTip(url.host());
    setAccessibleName(label);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    text_ = new WrappingText(label, callout(), Styles::accent);
    text_->setMaxLines(maxLines);
    // The text and the arrow cover most of the button; letting the mouse through them leaves the
    // clicks to the button itself.
    text_->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(text_);

    // The arrow stands on the first line's baseline.
    auto* arrowBox = new QWidget;
    arrowBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* arrowLayout = new QVBoxLayout(arrowBox);
    // How far the arrow's top drops for its bottom to meet the baseline: an ascent of 15 gives 15
    // - 9 = 6. An ascent smaller than the arrow gives 0.
    const int drop = std::max(0, int(std::lround(QFontMetricsF(callout()).ascent() - arrowSide)));
    arrowLayout->setContentsMargins(0, drop, 0, 0);
    arrowLayout->addWidget(new SymbolIcon(QStringLiteral("arrow.up.right"), arrowSide, Styles::accent));
    arrowLayout->addStretch();
    layout->addWidget(arrowBox, 0, Qt::AlignTop);
    layout->addStretch(1);

    connect(this, &QAbstractButton::clicked, this, [this] { QDesktopServices::openUrl(url_); });
}

QString SayingLink::label() const
{
    return text_->text();
}

void SayingLink::paintEvent(QPaintEvent*)
{
    // The text and the arrow are child widgets that paint themselves, so only the focus ring is
    // left to draw here, and only when the window shows focus moved by the keyboard.
    if (!hasFocus() || !window()->testAttribute(Qt::WA_KeyboardFocusChange))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double room = Styles::focusRingMargin;
    Styles::drawFocusRing(painter, QRectF(rect()).adjusted(room, room, -room, -room), 1, palette());
}

// The arrangements are made without a parent; the base class's constructor adopts them.
CreditLine::CreditLine(const Saying& saying, QWidget* parent) : FirstThatFits(arrangementsOf(saying), parent)
{}

bool CreditLine::hasContent(const Saying& saying)
{
    return !saying.credit.isEmpty() || !saying.work.isEmpty() || saying.linkURL().has_value();
}

QString CreditLine::credit(const Saying& saying, bool withComma)
{
    if (saying.credit.isEmpty())
        return {};
    return withComma ? saying.credit + QLatin1Char(',') : saying.credit;
}

} // namespace quillet
