/*
 * Shows a list of drafts as self-drawn rows in a scrolling view. ImportPreview::setDrafts() hands
 * the list to the model, whose reset makes the view drop its old rows, and then fits the widget's
 * height to the count. The delegate doesn't go through the model's data(): it reads the same list
 * by reference, while data() serves a row's text form. Measuring and painting both build a
 * TextBlock at the same width and add the same gaps, so a change to one must be made in the other.
 */
#include "import_preview.h"

#include "library/fitted_text.h"
#include "library/list_accessible.h"
#include "ui/star_rating.h"
#include "ui/styles.h"
#include "ui/symbols.h"

#include <QAbstractListModel>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quillet {

namespace {

constexpr int horizontal = 12;
constexpr int vertical = 8;
constexpr int lineGap = 3;
constexpr int partGap = 8;
constexpr int textLines = 4;
// Counted in UTF-16 units; it caps the work per row and the text given out by data(), however long
// a draft is.
constexpr qsizetype shownLength = 1000;
constexpr double starSize = 9;
constexpr double starGap = 1;

QFont textFont()
{
    return Styles::serifFont(14, QFont::Medium);
}

QFont creditFont()
{
    return Styles::font(Styles::TextStyle::caption);
}

// The text in at most four lines at the width, the last one ending in "…" when more would follow.
struct TextBlock {
    QList<QString> lines;
    double lineHeight = 0;

    TextBlock(const QString& text, double width)
    {
        const QFont font = textFont();
        const QFontMetricsF metrics(font);
        lineHeight = metrics.lineSpacing();
        // Four lines never need more than the start of a text, however long it is.
        QString shown = text.left(shownLength);
        // The cut may fall between the halves of a surrogate pair; the lone first half isn't a
        // character, so it goes too and 999 units remain.
        if (shown.size() < text.size() && shown.back().isHighSurrogate())
            shown.chop(1);
        // QTextLayout takes its text as one paragraph and breaks it at LineSeparator, not at a
        // line feed. Both are one unit long, so positions stay the same.
        shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
        const WrappedLines wrapped = wrappedLines(shown, font, width, textLines);
        for (const WrappedLines::Line& line : wrapped.lines)
            lines.append(shown.mid(line.start, line.length).trimmed());
        if (wrapped.more) {
            // The last line shown ends in "…", filled with as much of what follows as fits.
            QString rest = shown.mid(wrapped.lines.last().start);
            // The rest runs from the last line's start past its end, so the line is filled up to
            // the edge instead of stopping at the word break. Line breaks become spaces because
            // the result is a single line.
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            lines.last() = metrics.elidedText(rest.trimmed() + QChar(0x2026), Qt::ElideRight, width);
        }
        if (lines.isEmpty())
            lines.append(QString());
    }

    double height() const { return lines.size() * lineHeight; }
};

double secondLineHeight()
{
    return std::max(QFontMetricsF(creditFont()).lineSpacing(), starSize + 2);
}

// A draft without a credit or stars has no second line.
bool hasSecondLine(const SayingDraft& draft)
{
    return !draft.credit.isEmpty() || draft.rating >= 1;
}

} // namespace

class ImportPreview::Model : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    QList<SayingDraft> drafts;

    // The list is assigned to in place, because the delegate holds a reference to this very
    // object. The begin and end calls round it tell the view to forget its rows and their heights.
    void reset(const QList<SayingDraft>& list)
    {
        beginResetModel();
        drafts = list;
        endResetModel();
    }

    // A row has no children: without the zero for a valid parent, the tree view would find the
    // whole list again under each row.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(drafts.size()); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= drafts.size())
            return {};
        const SayingDraft& draft = drafts.at(index.row());
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
            // A draft with a credit and a rating of 4 reads "text, credit, 4 out of 5 stars"; an
            // empty credit or a rating below 1 leaves its part out.
            QStringList parts{draft.text.left(shownLength)};
            if (!draft.credit.isEmpty())
                parts.append(draft.credit);
            if (draft.rating >= 1)
                parts.append(ImportPreview::tr("%n out of 5 stars", nullptr, draft.rating));
            return parts.join(QStringLiteral(", "));
        }
        return {};
    }
};

namespace {

class Delegate : public QStyledItemDelegate {
public:
    Delegate(QTreeView* view, const QList<SayingDraft>& drafts)
        : QStyledItemDelegate(view), view_(view), drafts_(drafts)
    {}

    // The viewport less the inset on both sides: 480 gives 456. The floor of 40 keeps the width
    // positive while the view is very narrow.
    int textWidth() const { return std::max(40, view_->viewport()->width() - 2 * horizontal); }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        if (!index.isValid() || index.row() >= drafts_.size())
            return {};
        const SayingDraft& draft = drafts_.at(index.row());
        const TextBlock text(draft.text, textWidth());
        const double second = hasSecondLine(draft) ? lineGap + secondLineHeight() : 0;
        // Two text lines of 20 and a second line of 15 give 40 + (3 + 15) + 16 = 74. The result is
        // rounded up so a fraction doesn't cost the row its last pixel.
        const double height = text.height() + second + 2 * vertical;
        return {view_->viewport()->width(), int(std::ceil(height))};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!index.isValid() || index.row() >= drafts_.size())
            return;
        const SayingDraft& draft = drafts_.at(index.row());
        const QPalette& palette = option.palette;
        const QRect rect = option.rect;
        const qreal ratio = painter->device()->devicePixelRatioF();
        painter->save();
        painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

        const TextBlock text(draft.text, textWidth());
        const QFontMetricsF metrics(textFont());
        painter->setFont(textFont());
        painter->setPen(Styles::primary(palette));
        double y = rect.top() + vertical;
        for (const QString& line : text.lines) {
            // drawText() takes the baseline, so the ascent is added to the line's upper edge.
            painter->drawText(QPointF(rect.left() + horizontal, y + metrics.ascent()), line);
            y += text.lineHeight;
        }
        y += lineGap;

        // The second line: the credit, then the stars of a rated draft.
        const double lineHeight = secondLineHeight();
        double x = rect.left() + horizontal;
        if (!draft.credit.isEmpty()) {
            const QFont font = creditFont();
            const QFontMetricsF credit(font);
            // The credit gives way to the stars: five of 9, four gaps of 1 and the gap of 8 before
            // them take 57. In a very narrow row the room would turn negative, so it stops at 0
            // below.
            const double room = rect.right() - horizontal - x - (draft.rating >= 1 ? partGap + 5 * starSize + 4 : 0);
            const QString shown = credit.elidedText(draft.credit, Qt::ElideRight, std::max(0.0, room));
            painter->setFont(font);
            painter->setPen(Styles::secondary(palette));
            painter->drawText(QPointF(x, y + (lineHeight - credit.height()) / 2 + credit.ascent()), shown);
            x += credit.horizontalAdvance(shown) + partGap;
        }
        if (draft.rating >= 1) {
            const QImage filled =
                Symbols::image(QStringLiteral("star.fill"), QSizeF(starSize, starSize), StarRating::starColor(), ratio);
            const QImage hollow = Symbols::image(QStringLiteral("star"), QSizeF(starSize, starSize),
                                                 Styles::withAlpha(Styles::secondary(palette), 0.4), ratio);
            // A rating of 3 draws three filled stars and two hollow ones. Without a credit, x is
            // still at the left inset and the stars begin the line.
            for (int n = 1; n <= 5; ++n) {
                painter->drawImage(QPointF(x, y + (lineHeight - starSize) / 2), n <= draft.rating ? filled : hollow);
                x += starSize + starGap;
            }
        }

        // QRect::bottom() is the last pixel row inside the rectangle, so the separator stays
        // within its own row; the last draft has none.
        if (index.row() + 1 < drafts_.size())
            painter->fillRect(QRectF(rect.left() + horizontal, rect.bottom(), rect.width() - horizontal, 1),
                              Styles::separator(palette));
        painter->restore();
    }

private:
    QTreeView* view_;
    const QList<SayingDraft>& drafts_;
};

} // namespace

// The rows: measured as they come into view, laid out again when the width changes.
class ImportPreview::List : public QTreeView {
public:
    explicit List(Model* model)
    {
        setObjectName(QStringLiteral("importRows"));
        makeListAccessible(this);
        setAccessibleName(ImportPreview::tr("Sayings to add"));
        setHeaderHidden(true);
        setRootIsDecorated(false);
        setItemsExpandable(false);
        setUniformRowHeights(false);
        setSelectionMode(QAbstractItemView::NoSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setFocusPolicy(Qt::NoFocus);
        // Per-row scrolling lets the view measure only the rows it shows.
        setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFrameShape(QFrame::NoFrame);
        // View and viewport fill no background, so the rounded box painted by ImportPreview shows
        // through behind the rows.
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        setItemDelegate(new Delegate(this, model->drafts));
        setModel(model);
        header()->setStretchLastSection(true);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        const int before = viewport()->width();
        QTreeView::resizeEvent(event);
        if (viewport()->width() != before)
            scheduleDelayedItemsLayout();
    }
};

ImportPreview::ImportPreview(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("importPreview"));
    // The model comes first, since List takes its rows and the delegate's reference to the drafts
    // from it while being built.
    model_ = new Model(this);
    list_ = new List(model_);
    auto* layout = new QVBoxLayout(this);
    // Inside the box's border.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(list_);
    setFixedHeight(heightFor(0));
}

const QList<SayingDraft>& ImportPreview::drafts() const
{
    return model_->drafts;
}

void ImportPreview::setDrafts(const QList<SayingDraft>& drafts)
{
    model_->reset(drafts);
    setFixedHeight(heightFor(drafts.size()));
}

int ImportPreview::heightFor(qsizetype count)
{
    // Five drafts give 58 × 5 + 8 = 298; six would give 356 and are held at 300. The minimum is
    // taken before the cast, so a huge count is already small when it becomes an int.
    return int(std::min<qsizetype>(maxHeight, 58 * count + 8));
}

void ImportPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(shape, palette().color(QPalette::Base));
    painter.setPen(QPen(Styles::separator(palette()), 1));
    painter.drawPath(shape);
}

} // namespace quillet
