/*
 * Builds the two delivery choices and, under them, a row with one page per notification
 * permission, and keeps both in step with the schedule and the permission last given. A click on a
 * choice goes through SettingsForm::edit with the model, and the model's scheduleChanged signal
 * leads to refresh(), which sets the checked button and the visible page. setPermission() ends in
 * the same refresh(), so what shows is decided in one place.
 */
#include "library/delivery_section.h"

#include "core/saying_model.h"
#include "library/settings_form.h"
#include "ui/wrapping_text.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quillet {

namespace {

using Delivery = Schedule::Delivery;

// A null button gives the two lines alone, without a labelled row round them; the page for a
// missing notification service uses this.
QWidget* twoLineRow(const QString& title, const QString& detail, QWidget* button)
{
    QWidget* lines = SettingsForm::twoLines(title, SettingsForm::caption(detail));
    return button ? SettingsForm::labelledRow(lines, button) : lines;
}

} // namespace

DeliverySection::DeliverySection(SayingModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);

    deliveries_ = new QButtonGroup(this);
    const struct {
        Delivery delivery;
        QString title;
        QString detail;
    } choices[] = {
        {Delivery::notification, tr("As a notification"),
         tr("Your saying slides in at the top right. Rate it there, or just let it pass.")},
        {Delivery::quiet, tr("Quietly, in the tray"),
         tr("The flame fills in until you've read it. Nothing interrupts you.")},
    };
    auto* choiceBox = new QWidget(this);
    choiceBox->setAccessibleName(tr("How it arrives"));
    auto* choiceRows = new QVBoxLayout(choiceBox);
    choiceRows->setContentsMargins(0, 0, 0, 0);
    choiceRows->setSpacing(8);
    for (const auto& choice : choices) {
        auto* row = new ChoiceRow(choice.title, choice.detail, choiceBox);
        row->button()->setObjectName(QStringLiteral("delivery.") + Schedule::rawValue(choice.delivery));
        // The enum's number is the button's id: the click handler turns it back into a Delivery
        // and refresh() finds the button by it.
        deliveries_->addButton(row->button(), int(choice.delivery));
        choiceRows->addWidget(row);
    }
    rows->addWidget(choiceBox);
    connect(deliveries_, &QButtonGroup::idClicked, this,
            [this](int id) { SettingsForm::edit(model_, [id](Schedule& s) { s.delivery = Delivery(id); }); });

    // One page per permission, in the order of NotificationPermission; only the current one shows.
    permissionRow_ = new QWidget(this);
    permissionRow_->setObjectName(QStringLiteral("permissionRow"));
    auto* pages = new QVBoxLayout(permissionRow_);
    pages->setContentsMargins(0, 0, 0, 0);
    WrappingText* allowed = SettingsForm::caption(
        tr("While Do Not Disturb is on, your desktop keeps your saying in its notification list until you're done."));
    pages->addWidget(allowed);
    auto* allow = new QPushButton(tr("Allow Notifications"));
    allow->setObjectName(QStringLiteral("allowNotifications"));
    connect(allow, &QPushButton::clicked, this, &DeliverySection::allowClicked);
    pages->addWidget(twoLineRow(tr("Quillet needs your say-so to send notifications"),
                                tr("Your desktop asks at the top right of your screen: choose Allow there. "
                                   "Until you do, your saying arrives quietly in the tray."),
                                allow));
    // Without a notification service nobody can allow anything, and there is no settings page
    // to open: the row says what happens instead.
    pages->addWidget(twoLineRow(tr("No notification service is running on your desktop"),
                                tr("Until one starts, your saying arrives quietly in the tray."), nullptr));
    rows->addWidget(permissionRow_);

    connect(&model_, &SayingModel::scheduleChanged, this, &DeliverySection::refresh);
    refresh();
}

// The value is kept even while delivery is quiet, so the right page is ready when the user goes
// back to notifications.
void DeliverySection::setPermission(NotificationPermission permission)
{
    permission_ = permission;
    refresh();
}

void DeliverySection::refresh()
{
    const Delivery delivery = model_.schedule().delivery;
    {
        // idClicked comes from a user's click, not from setChecked(); the block also keeps the
        // group's toggled signals silent while the model's value is put on show.
        const QSignalBlocker block(deliveries_);
        deliveries_->button(int(delivery))->setChecked(true);
    }
    // The permission's number is the page's place in the layout: 1 shows the page with the button
    // and hides pages 0 and 2. A page added or moved must keep to the enum's order.
    for (int page = 0; page < permissionRow_->layout()->count(); ++page)
        permissionRow_->layout()->itemAt(page)->widget()->setVisible(page == int(permission_));
    permissionRow_->setVisible(delivery == Delivery::notification);
}

} // namespace quillet
