#include "saying_menu.h"

#include "saying_picture.h"

#include "core/clock.h"
#include "ui/keyboard_menus.h"
#include "ui/accessible_help.h"
#include "core/saying_model.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace quillet {

namespace {

// A title as a menu shows it: "&" would otherwise mark a shortcut letter.
QString menuTitle(const QString& text)
{
    QString title = text;
    return title.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The window the menu was opened from when it is a popup (the popover), which a dialog would close.
QWidget* popupWindow(QWidget* widget)
{
    QWidget* window = widget->window();
    return window && window->windowType() == Qt::Popup ? window : nullptr;
}

} // namespace

SayingMenu::SayingMenu(const Saying& saying, SayingModel& model, QWidget* parent)
    : HeaderButton(tr("More for this saying"), QStringLiteral("ellipsis"), {}, parent), model_(model), saying_(saying)
{
    menu_ = new QMenu(this);
    KeyboardMenus::startOnFirstItemFromKeys(menu_);
    connect(this, &QAbstractButton::pressed, this, &SayingMenu::popUp);
    // Once the menu has gone (and given the mouse back), the pointer may be elsewhere.
    connect(menu_, &QMenu::aboutToHide, this, [this] { QTimer::singleShot(0, this, &SayingMenu::refreshHover); });
    buildMenu();
}

void SayingMenu::setSaying(const Saying& saying)
{
    const bool sameItems = saying.collectionID.has_value() == saying_.collectionID.has_value();
    saying_ = saying;
    if (!sameItems)
        buildMenu();
}

void SayingMenu::buildMenu()
{
    const bool collected = saying_.collectionID.has_value();
    setHelp(this, collected ? tr("Keep this saying as your own, stop seeing it, or copy it")
                            : tr("Rest or copy this saying"));
    menu_->clear();

    // Every action reads the saying the menu shows when it is chosen; the model's changes reach
    // the page later, so nothing here is torn down while it runs.
    SayingModel* model = &model_;
    if (collected) {
        connect(menu_->addAction(menuTitle(tr("Keep as mine"))), &QAction::triggered, this,
                [this, model] { model->keep(saying_.id, clock::now()); });
        connect(menu_->addAction(menuTitle(tr("Don't show again"))), &QAction::triggered, this,
                [this, model] { model->neverShow(saying_.id, clock::now()); });
    } else {
        connect(menu_->addAction(menuTitle(tr("Rest it for now"))), &QAction::triggered, this,
                [this, model] { model->setResting(true, saying_.id, clock::now()); });
    }
    menu_->addSeparator();
    connect(menu_->addAction(menuTitle(tr("Copy"))), &QAction::triggered, this, [this] { copy(); });
    connect(menu_->addAction(menuTitle(tr("Copy as Picture"))), &QAction::triggered, this,
            [this] { SayingPicture::copy(saying_); });
    connect(menu_->addAction(menuTitle(tr("Save Picture\u2026"))), &QAction::triggered, this, [this] {
        // The save dialog would close the popover anyway: take the saying, close it, then ask.
        const Saying saying = saying_;
        if (QWidget* popup = popupWindow(this))
            popup->close();
        QTimer::singleShot(0, qApp, [saying] { SayingPicture::save(saying); });
    });
    connect(menu_->addAction(menuTitle(tr("Share Picture\u2026"))), &QAction::triggered, this, [this] {
        // Once the menu has gone, so the picker hangs from the popover.
        const Saying saying = saying_;
        QTimer::singleShot(0, qApp, [saying] { SayingPicture::share(saying); });
    });
}

void SayingMenu::popUp()
{
    setDown(false);
    menu_->popup(mapToGlobal(QPoint(0, height() + 2)));
}

QString SayingMenu::copyText(const Saying& saying)
{
    if (saying.credit.isEmpty())
        return saying.text;
    return saying.text + QLatin1Char('\n') + saying.credit;
}

void SayingMenu::copy() const
{
    QGuiApplication::clipboard()->setText(copyText(saying_));
}

} // namespace quillet
