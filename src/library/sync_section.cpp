/*
 * Mirrors the state of the cloud sync in a switch and a sentence, and holds no copy of that state
 * itself. A click goes to the sync, and whatever comes of it is read back by refresh, which also
 * runs on both of the sync's change signals and once at the end of construction. The account store
 * is optional: it decides whether the server button exists and whether the sentence may point to
 * it.
 */
#include "library/sync_section.h"

#include "core/calendar.h"
#include "core/clock.h"
#include "library/settings_form.h"
#include "library/sync_server_dialog.h"
#include "sync/cloud_sync.h"
#include "ui/toggle_switch.h"
#include "ui/words.h"
#include "ui/wrapping_text.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quillet {

namespace {

// The status in words, dates said relative to now.
QString sentence(const CloudSync::Status& status)
{
    return status.words([](Date moment) { return Words::relativeDate(moment, clock::now(), Calendar::current()); });
}

} // namespace

SyncSection::SyncSection(CloudSync& sync, SyncAccountStore* accounts, QWidget* parent)
    : QWidget(parent), sync_(sync), accounts_(accounts)
{
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    switch_ = new ToggleSwitch(this);
    switch_->setObjectName(QStringLiteral("syncOn"));
    switch_->setAccessibleName(tr("Keep my list on all my devices"));
    words_ = SettingsForm::caption(QString());
    words_->setObjectName(QStringLiteral("syncWords"));
    rows->addWidget(
        SettingsForm::labelledRow(SettingsForm::twoLines(tr("Keep my list on all my devices"), words_), switch_));
    if (accounts_) {
        auto* server = new QPushButton(tr("Sync server…"), this);
        server->setObjectName(QStringLiteral("syncServer"));
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(server);
        rows->addLayout(row);
        connect(server, &QPushButton::clicked, this, &SyncSection::openServerDialog);
    }
    // The button has already flipped itself when clicked arrives, so if the sync stays off after a
    // click to on, refresh sets the switch back to off. Code that calls setChecked does not emit
    // clicked, so refresh cannot set off this handler.
    connect(switch_, &QAbstractButton::clicked, this, [this](bool on) {
        sync_.setOn(on);
        // The switch shows the coordinator's switch, whatever became of the click.
        refresh();
    });
    connect(&sync_, &CloudSync::isOnChanged, this, &SyncSection::refresh);
    connect(&sync_, &CloudSync::statusChanged, this, &SyncSection::refresh);
    refresh();
}

void SyncSection::openServerDialog()
{
    // On the heap because open returns at once, while the dialog is still showing; closing it then
    // deletes it.
    auto* dialog = new SyncServerDialog(*accounts_, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void SyncSection::refresh()
{
    // Setting the switch from the sync's state would emit toggled when it differs; blocked, it is
    // not taken for a change made by the user.
    const QSignalBlocker block(switch_);
    switch_->setChecked(sync_.isOn());
    // Here in Settings, the way to a server is the button beside the switch.
    QString words = sentence(sync_.status());
    // Both replacements name the button, so they need the account store that puts it there;
    // without one the status keeps its own sentence.
    if (accounts_ && sync_.status() == CloudSync::Status::noAccount())
        words = tr("Set up your server with the “Sync server…” button, and your list will follow you.");
    else if (accounts_ && sync_.isPasswordRefused())
        words = tr("Your sync server didn't accept the user name or password. Your list is safe here; check them "
                   "with the “Sync server…” button.");
    words_->setText(words);
    words_->setVisible(!words.isEmpty());
}

} // namespace quillet
