/*
 * Draws a list of checkable sayings and lets a click or a key flip the mark. show() fills the
 * items, RowLayout wraps and measures each one, and RowDelegate uses that same layout both to size
 * a row and to paint it. A toggle is written to the model as a check state, comes back through
 * itemChanged and leaves as toggled with the saying's id.
 */
#include "library/collection_choice_list.h"

#include "ui/card_text.h"
#include "ui/styles.h"
#include "ui/symbols.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <optional>

namespace quillet {

namespace {

// The saying is the item's display text; these roles carry its credit and id beside it.
constexpr int creditRole = Qt::UserRole;
constexpr int idRole = Qt::UserRole + 1;

constexpr double horizontalPadding = 12;
constexpr double verticalPadding = 7;
constexpr double markSide = 16;
constexpr double markGap = 10;
constexpr double creditGap = 2;

QFont textFont()
{
    return Styles::serifFont(14, QFont::Medium);
}
QFont creditFont()
{
    return Styles::font(Styles::TextStyle::caption);
}

// A row laid out at the width of the list.
struct RowLayout {
    // Both are built in the constructor's body, once the width is known. The text is set for every
    // row, the credit only when it is not empty, so the credit must be tested before use.
    std::optional<CardText> text;
    std::optional<CardText> credit;
    double textWidth = 0;

    RowLayout(const QModelIndex& index, double rowWidth)
    {
        // A row 300 wide leaves 300 - 24 - 16 - 10 = 250 for the text. The floor of 40 keeps the
        // width positive when the list is very narrow.
        textWidth = std::max(40.0, rowWidth - 2 * horizontalPadding - markSide - markGap);
        text.emplace(index.data(Qt::DisplayRole).toString(), textFont(), textWidth);
        text->limitLines(3);
        const QString by = index.data(creditRole).toString();
        if (!by.isEmpty()) {
            credit.emplace(by, creditFont(), textWidth);
            credit->limitLines(1);
        }
    }

    // Adds up the same paddings and gaps that paint() steps through; change one without the other
    // and rows are cut off or leave a hole.
    double height() const { return 2 * verticalPadding + text->height() + (credit ? creditGap + credit->height() : 0); }
};

class RowDelegate : public QStyledItemDelegate {
public:
    explicit RowDelegate(QListWidget* list) : QStyledItemDelegate(list), list_(list) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // The viewport's width excludes a visible scroll bar. The height is rounded up so that no
        // fraction of the last line is lost.
        const int width = list_->viewport()->width();
        return QSize(width, int(std::ceil(RowLayout(index, width).height())));
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        const QRectF row = option.rect;
        const QPalette& palette = option.palette;
        if (option.state & QStyle::State_HasFocus && list_->hasFocus())
            painter->fillRect(row, Styles::withAlpha(Styles::accent(palette), 0.12));

        const RowLayout layout(index, row.width());
        const bool chosen = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // The mark sits on the middle of the first line.
        const QFontMetricsF metrics(textFont());
        const double firstLine = row.top() + verticalPadding + metrics.height() / 2;
        const QColor markColor = chosen ? Styles::accent(palette) : Styles::withAlpha(Styles::primary(palette), 0.3);
        const QImage mark =
            Symbols::image(chosen ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                           QSizeF(markSide, markSide), markColor, painter->device()->devicePixelRatioF());
        painter->drawImage(QRectF(row.left() + horizontalPadding, firstLine - markSide / 2, markSide, markSide), mark);

        const double x = row.left() + horizontalPadding + markSide + markGap;
        double y = row.top() + verticalPadding;
        painter->setPen(Styles::primary(palette));
        layout.text->draw(*painter, QPointF(x, y));
        y += layout.text->height();
        if (layout.credit) {
            painter->setPen(Styles::secondary(palette));
            layout.credit->draw(*painter, QPointF(x, y + creditGap));
        }
        painter->restore();
    }

    // The whole row is the click target; Space toggles the current row.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        bool toggle = false;
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            toggle = mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint());
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            toggle = key == Qt::Key_Space || key == Qt::Key_Select;
        }
        // The base handler is not called, since it would also flip a checkable item, by its own
        // rules.
        if (!toggle)
            return false;
        const bool chosen = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        return model->setData(index, chosen ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }

private:
    QListWidget* list_;
};

} // namespace

CollectionChoiceList::CollectionChoiceList(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new RowDelegate(this));
    // No row can be selected, but one can still be current: the keys act on it and paint() tints
    // it while the list has focus.
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Wrapped rows change height with the width, so they have to be laid out again after a resize.
    setResizeMode(QListView::Adjust);
    setSpacing(0);
    setMouseTracking(false);
    // itemChanged reports a change to any of an item's data, not just its check state, so writing
    // another role later would emit toggled too unless signals are blocked.
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { emit toggled(id(item)); });
}

void CollectionChoiceList::show(const QList<Saying>& sayings, const QSet<QUuid>& leftOut)
{
    // Holds back the list's own signals, so that refilling it is not reported as the user's doing.
    // The model is a separate object and still updates the view.
    const QSignalBlocker quiet(this);
    clear();
    for (const Saying& saying : sayings) {
        auto* item = new QListWidgetItem(saying.text);
        item->setData(creditRole, saying.credit);
        item->setData(idRole, saying.id);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(leftOut.contains(saying.id) ? Qt::Unchecked : Qt::Checked);
        addItem(item);
    }
}

QUuid CollectionChoiceList::id(const QListWidgetItem* item)
{
    return item->data(idRole).toUuid();
}

} // namespace quillet
