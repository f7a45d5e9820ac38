/*
 * Supplies the words, symbols and menu items for one saying's row, and the widget with its live
 * controls. setRow() hands the widget a row, which it keeps; clicks and the menu read that stored
 * row at the moment they happen, so the same widget can serve one saying after another. The rest
 * texts and symbols name what a click will do, not the saying's present state.
 */
#include "saying_row.h"

#include "ui/keyboard_menus.h"
#include "ui/accessible_help.h"
#include "ui/star_rating.h"
#include "ui/styles.h"
#include "ui/symbols.h"
#include "ui/words.h"

#include <QAction>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QToolButton>

#include <cmath>

namespace quillet {

namespace {

// Qt takes a single ampersand in an action's text as the mark of a shortcut letter; doubled, it is
// shown as itself, so "R&D" is passed on as "R&&D".
QString escaped(QString title)
{
    return title.replace(QLatin1Char('&'), QLatin1String("&&"));
}

QIcon symbolIcon(const QString& name, double side, const QColor& color, qreal ratio)
{
    return QIcon(QPixmap::fromImage(Symbols::image(name, QSizeF(side, side), color, ratio)));
}

QToolButton* iconButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setFixedSize(SayingRowControls::buttonSide, SayingRowControls::buttonSide);
    // Icon sizes are whole pixels, so a fractional side is rounded up rather than cut.
    const int side = int(std::ceil(SayingRowControls::buttonSymbolSide));
    button->setIconSize(QSize(side, side));
    // Tab reaches the button, but a mouse click does not take the keyboard focus away from where
    // it is.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

} // namespace

// Commas join the items within a group and a middle dot joins the groups. Empty pieces are dropped
// at both levels, so no separator is left hanging: credit "Ann", no work, themes "hope" and "sea"
// and an empty last part give "Ann · hope, sea".
QString SayingRow::meta(const Saying& saying)
{
    const QString separator = QStringLiteral(", ");
    QStringList source;
    if (!saying.credit.isEmpty())
        source.append(saying.credit);
    if (!saying.work.isEmpty())
        source.append(saying.work);
    QStringList parts;
    for (const QString& part : {source.join(separator), saying.themes.join(separator), Words::lastSeen(saying)}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString SayingRow::restTitle(const Saying& saying)
{
    return saying.isResting ? SayingRowControls::tr("Wake this saying") : SayingRowControls::tr("Rest this saying");
}

QString SayingRow::restSymbol(const Saying& saying)
{
    return saying.isResting ? QStringLiteral("play.circle.fill") : QStringLiteral("pause.circle");
}

QString SayingRow::restHelp(const Saying& saying)
{
    return saying.isResting ? SayingRowControls::tr("Wake it, so you see it again")
                            : SayingRowControls::tr("Rest it, so you stop seeing it for now");
}

void SayingRow::addMenuItems(QMenu& menu) const
{
    // Each item calls through a copy, so the menu outlives any change of the row.
    QAction* edit = menu.addAction(escaped(SayingRowControls::tr("Edit\u2026")));
    edit->setObjectName(QStringLiteral("edit"));
    // A row may come without this callback: the item is still listed, and choosing it does
    // nothing. The menu is the connection's context, so the connection ends with the menu.
    QObject::connect(edit, &QAction::triggered, &menu, [call = onEdit] {
        if (call)
            call();
    });
    QAction* rest = menu.addAction(saying.isResting ? SayingRowControls::tr("Wake") : SayingRowControls::tr("Rest"));
    rest->setObjectName(QStringLiteral("rest"));
    QObject::connect(rest, &QAction::triggered, &menu, [call = onToggleRest] {
        if (call)
            call();
    });
    menu.addSeparator();
    QAction* remove = menu.addAction(escaped(SayingRowControls::tr("Delete\u2026")));
    remove->setObjectName(QStringLiteral("delete"));
    QObject::connect(remove, &QAction::triggered, &menu, [call = onDelete] {
        if (call)
            call();
    });
}

SayingRowControls::SayingRowControls(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rowControls"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    // Each action runs a copy of its callback: what it does may show a new row here.
    stars_ = new StarRating(0, starSize, [this](int n) {
        // Without the copy, a setRow() during the call would replace the function while it is
        // still running.
        if (const auto call = row_.onRate)
            call(n);
    });
    stars_->setObjectName(QStringLiteral("stars"));
    // The stars are made without passing a parent; adding them to this widget's layout makes them
    // its child.
    row->addWidget(stars_, 0, Qt::AlignVCenter);

    rest_ = iconButton(this);
    rest_->setObjectName(QStringLiteral("rest"));
    connect(rest_, &QToolButton::clicked, this, [this] {
        if (const auto call = row_.onToggleRest)
            call();
    });
    row->addWidget(rest_, 0, Qt::AlignVCenter);

    more_ = iconButton(this);
    more_->setObjectName(QStringLiteral("more"));
    more_->setText(tr("More"));
    more_->setAccessibleName(tr("More"));
    more_->setToolTip(tr("More"));
    more_->setPopupMode(QToolButton::InstantPopup);
    // Hides the small arrow that a tool button draws once it has a menu, so only the symbol shows.
    more_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("moreMenu"));
    more_->setMenu(menu_);
    KeyboardMenus::startOnFirstItemFromKeys(menu_);
    // The items are made as the menu opens, from the row as it is then.
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        // Without this, each opening would add another set of items below the last.
        menu_->clear();
        row_.addMenuItems(*menu_);
    });
    row->addWidget(more_, 0, Qt::AlignVCenter);
    // This is the sum worked out below, which hides QWidget::width(), not the widget's current
    // width.
    setFixedWidth(width());
}

// Must agree with the layout built in the constructor: stars, gap, button, gap, button. Each of
// the five stars is rounded up on its own, so a starSize of 14.5 would give 23 a star and 115 in
// all, not 113.
int SayingRowControls::width()
{
    const int starsWidth = 5 * int(std::ceil(starSize + 8));
    return starsWidth + spacing + buttonSide + spacing + buttonSide;
}

void SayingRowControls::setRow(SayingRow row)
{
    // The argument is moved from here on, so everything below reads row_.
    row_ = std::move(row);
    stars_->setRating(row_.saying.rating);
    const qreal ratio = devicePixelRatioF();
    const Saying& saying = row_.saying;
    // The icons are pictures drawn for the palette and pixel ratio of this moment, so they are
    // made again with each row, even the "More" symbol, which is the same for all sayings.
    rest_->setIcon(symbolIcon(SayingRow::restSymbol(saying), buttonSymbolSide, Styles::secondary(palette()), ratio));
    rest_->setText(SayingRow::restTitle(saying));
    rest_->setAccessibleName(SayingRow::restTitle(saying));
    setHelp(rest_, SayingRow::restHelp(saying));
    more_->setIcon(
        symbolIcon(QStringLiteral("ellipsis.circle"), buttonSymbolSide, Styles::secondary(palette()), ratio));
}

} // namespace quillet
