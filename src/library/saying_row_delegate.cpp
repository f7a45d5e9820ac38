/*
 * Measures and paints the rows of the saying list, and supplies the live controls that can lie
 * over a row. The view asks sizeHint for a height and paint for the picture; both lay the text out
 * with the same fonts, width and helper, so they must change together or text will be cut off or
 * sit wrongly. paint leaves out the pictures of the controls where a persistent editor is open,
 * and updateEditorGeometry puts that editor in the rectangle the pictures would have used. Drawn
 * symbols are kept in a cache shared by all rows.
 */
#include "saying_row_delegate.h"

#include "library/saying_list_model.h"
#include "ui/star_rating.h"
#include "ui/styles.h"
#include "ui/symbols.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace quillet {

namespace {

// The text laid out in lines at the width, breaking inside a word only when it alone is wider.
double layOut(QTextLayout& layout, double width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // Keeps the shaped lines after endLayout, so that paint can draw the layout it has just
    // measured without shaping the text again.
    layout.setCacheEnabled(true);
    // A font may report a negative leading; it counts as zero below, so lines never move closer
    // than their own height. Two lines of 18 with a leading of 1 give 38, as the last line gets
    // its leading too.
    const double leading = QFontMetricsF(layout.font()).leading();
    double y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height() + std::max(0.0, leading);
    }
    layout.endLayout();
    return y;
}

// Line breaks as the layout wants them: one paragraph, separate lines.
QString shown(const QString& text)
{
    QString result = text;
    result.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return result;
}

// The cast is unchecked: the index must be valid and come straight from a SayingListModel, not
// from a proxy model set in front of it. Callers test isValid() first.
const Saying& sayingOf(const QModelIndex& index)
{
    return static_cast<const SayingListModel*>(index.model())->sayingAt(index.row());
}

// Adding 0.999 before the cut to int rounds a fractional size up: 13 + 8 + 0.999 is 21.999, which
// gives 21, while a star of 13.5 would give 22.
constexpr int starSide = int(SayingRowControls::starSize + 8 + 0.999); // the star buttons' square

} // namespace

// The view is also the QObject parent, so it deletes the delegate and the plain pointer view_
// needs no guard.
SayingRowDelegate::SayingRowDelegate(QAbstractItemView* view, std::function<SayingRow(const Saying&)> makeRow)
    : QStyledItemDelegate(view), view_(view), makeRow_(std::move(makeRow))
{}

QFont SayingRowDelegate::textFont()
{
    return Styles::serifFont(15, QFont::Medium);
}

QFont SayingRowDelegate::metaFont()
{
    return Styles::font(Styles::TextStyle::caption);
}

// What the viewport leaves for text after both paddings, the controls and the gap before them. The
// floor of 40 keeps the line width positive in a very narrow view. It depends on the viewport, so
// row heights have to be asked for again when the view's width changes.
int SayingRowDelegate::textWidth() const
{
    const int row = view_->viewport()->width();
    return std::max(40, row - leading - trailing - SayingRowControls::width() - textGap);
}

QRect SayingRowDelegate::controlsRect(const QRect& row)
{
    const int width = SayingRowControls::width();
    const int height = SayingRowControls::buttonSide;
    // QRect::right() is the last pixel inside, hence the + 1: a row from 0 with width 600 has
    // right() 599, and the controls end at 600 - 12 = 588.
    return {row.right() + 1 - trailing - width, row.top() + (row.height() - height) / 2, width, height};
}

QSize SayingRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    const Saying& saying = sayingOf(index);
    const int width = textWidth();
    QTextLayout text(shown(saying.text), textFont());
    QTextLayout meta(SayingRow::meta(saying), metaFont());
    const double column = layOut(text, width) + lineGap + layOut(meta, width);
    // A row is never lower than its buttons: a column of 20 counts as 24, and with 9 above and
    // below the row is 42 high. Fractions round up so that the last line is not clipped.
    const double content = std::max(column, double(SayingRowControls::buttonSide));
    return {view_->viewport()->width(), int(std::ceil(content)) + 2 * vertical};
}

void SayingRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid())
        return;
    const Saying& saying = sayingOf(index);
    const QRect rect = option.rect;
    const QPalette& palette = option.palette;
    const qreal ratio = painter->device()->devicePixelRatioF();
    // The view uses one painter for many rows, so the pens and hints set here are undone by the
    // restore at the end.
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

    // Where the keyboard is, while the list has it.
    if ((option.state & QStyle::State_HasFocus) && view_->hasFocus()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect).adjusted(4, 1, -4, -1), 6, 6);
        painter->fillPath(path, Styles::withAlpha(Styles::accent(palette), 0.14));
    }

    const int width = textWidth();
    QTextLayout text(shown(saying.text), textFont());
    QTextLayout meta(SayingRow::meta(saying), metaFont());
    const double textHeight = layOut(text, width);
    const double metaHeight = layOut(meta, width);
    const double column = textHeight + lineGap + metaHeight;
    const double content = std::max(column, double(SayingRowControls::buttonSide));
    // Centres a column that is lower than the buttons: with a column of 20 in a content of 24, the
    // text starts 9 + 2 = 11 under the row's top. A taller column starts right after the padding.
    const double top = rect.top() + vertical + (content - column) / 2;
    painter->setPen(saying.isResting ? Styles::secondary(palette) : Styles::primary(palette));
    text.draw(painter, QPointF(rect.left() + leading, top));
    painter->setPen(Styles::secondary(palette));
    meta.draw(painter, QPointF(rect.left() + leading, top + textHeight + lineGap));

    // The live controls cover the pictures on the row under the pointer.
    if (!view_->isPersistentEditorOpen(index))
        paintControls(painter, controlsRect(rect), saying, palette, ratio);

    // The last row gets no separator. On the others it fills the bottom pixel line inside the row,
    // so the next row does not paint over it.
    if (index.row() + 1 < index.model()->rowCount()) {
        painter->setPen(Qt::NoPen);
        painter->fillRect(QRectF(rect.left() + leading, rect.bottom(), rect.width() - leading - trailing, 1),
                          Styles::separator(palette));
    }
    painter->restore();
}

// Repeats by hand the arrangement of the live controls, built from their size constants. A change
// to the layout of SayingRowControls needs the same change here, or the controls will seem to jump
// when they appear.
void SayingRowDelegate::paintControls(QPainter* painter, const QRect& rect, const Saying& saying,
                                      const QPalette& palette, qreal ratio) const
{
    const double starSize = SayingRowControls::starSize;
    const int starTop = rect.top() + (rect.height() - starSide) / 2;
    for (int n = 1; n <= 5; ++n) {
        const bool filled = n <= saying.rating;
        const QImage star = symbol(filled ? QStringLiteral("star.fill") : QStringLiteral("star"), starSize,
                                   filled ? StarRating::starColor() : Styles::secondary(palette), ratio);
        // Each star is centred in a square of 21, with (21 - 13) / 2 = 4 on either side, so the
        // third star starts at 2 * 21 + 4 = 46.
        const double x = rect.left() + (n - 1) * starSide + (starSide - starSize) / 2;
        painter->drawImage(QPointF(x, starTop + (starSide - starSize) / 2), star);
    }
    const int button = SayingRowControls::buttonSide;
    const double side = SayingRowControls::buttonSymbolSide;
    // Five squares of 21 and the spacing put the rest button at 115 and the "More" button at 115 +
    // 24 + 10 = 149 from the left.
    const int restLeft = rect.left() + 5 * starSide + SayingRowControls::spacing;
    const int moreLeft = restLeft + button + SayingRowControls::spacing;
    // Rounded down to whole units: (24 - 17) / 2 is 3.5 and becomes 3.
    const double inset = std::floor((button - side) / 2);
    painter->drawImage(QPointF(restLeft + inset, rect.top() + inset),
                       symbol(SayingRow::restSymbol(saying), side, Styles::secondary(palette), ratio));
    painter->drawImage(QPointF(moreLeft + inset, rect.top() + inset),
                       symbol(QStringLiteral("ellipsis.circle"), side, Styles::secondary(palette), ratio));
}

QImage SayingRowDelegate::symbol(const QString& name, double side, const QColor& color, qreal ratio) const
{
    // Everything that changes the picture must be part of the key. A new palette or a screen with
    // another ratio then gets its own entry instead of a stale image.
    const QString key = QStringLiteral("%1/%2/%3/%4").arg(name).arg(side).arg(color.rgba()).arg(ratio);
    auto found = symbols_.constFind(key);
    if (found != symbols_.constEnd())
        return *found;
    const QImage image = Symbols::image(name, QSizeF(side, side), color, ratio);
    symbols_.insert(key, image);
    return image;
}

// The new controls are still without a row; the view fills them through setEditorData.
QWidget* SayingRowDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    return new SayingRowControls(parent);
}

// Builds a fresh row, callbacks included, each time the view refreshes the editor, so the controls
// follow changes in the model.
void SayingRowDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* controls = qobject_cast<SayingRowControls*>(editor); controls && index.isValid())
        controls->setRow(makeRow_(sayingOf(index)));
}

bool SayingRowDelegate::eventFilter(QObject* object, QEvent* event)
{
    // The controls are no editor to be cancelled: an item delegate would take Escape for that.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        // Both event types are delivered as QKeyEvent, so the cast holds. Returning false lets the
        // key travel on to the controls and their parents.
        if (static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return false;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void SayingRowDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                             const QModelIndex&) const
{
    editor->setGeometry(controlsRect(option.rect));
}

} // namespace quillet
