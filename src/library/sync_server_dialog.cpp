/*
 * Takes an account from typed fields through a server check to the store. Check and Save both
 * start the one checker, and its single result signal ends in checked, where a waiting account in
 * toKeep_ tells a save from a plain check. A passed save goes on to the store, whose answer closes
 * the dialog or shows the error. The buttons are governed by saving_ and setBusy together, so
 * saving_ has to be set first. The answers from the store may come after the dialog is gone and
 * are guarded by a QPointer.
 */
#include "library/sync_server_dialog.h"

#include "library/sync_account_store.h"
#include "sync/sync_server.h"
#include "ui/accessible_help.h"
#include "ui/styles.h"
#include "ui/wrapping_text.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillet {

SyncServerDialog::SyncServerDialog(SyncAccountStore& accounts, QWidget* parent) : Sheet(parent), accounts_(accounts)
{
    setWindowTitle(tr("Sync server"));
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(20, 18, 20, 16);
    rows->setSpacing(12);
    // The sheet is as tall as its content at its own width: a message of a few lines makes it
    // taller, never squeezing the fields, and a long sentence wraps instead of widening it.
    rows->setSizeConstraint(QLayout::SetFixedSize);

    auto* intro = new WrappingText(tr("Quillet keeps your list in a folder \"Quillet\" on your own WebDAV server, such "
                                      "as Nextcloud or ownCloud. The password is kept in your desktop's keyring."),
                                   Styles::font(Styles::TextStyle::callout), &Styles::secondary, this);
    intro->setFixedWidth(contentWidth);
    rows->addWidget(intro);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    address_ = new QLineEdit(accounts_.typedAddress(), this);
    address_->setObjectName(QStringLiteral("syncAddress"));
    address_->setPlaceholderText(QStringLiteral("https://cloud.example.org/remote.php/dav/files/you/"));
    user_ = new QLineEdit(accounts_.userName(), this);
    user_->setObjectName(QStringLiteral("syncUser"));
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("syncPassword"));
    password_->setEchoMode(QLineEdit::Password);
    password_->setAttribute(Qt::WA_InputMethodEnabled, false);
    form->addRow(tr("Address"), address_);
    form->addRow(tr("User name"), user_);
    form->addRow(tr("App password"), password_);
    rows->addLayout(form);

    message_ = new WrappingText(QString(), Styles::font(Styles::TextStyle::callout), &Styles::primary, this);
    message_->setObjectName(QStringLiteral("syncMessage"));
    message_->setFixedWidth(contentWidth);
    message_->setVisible(false);
    // What the check says appears while the focus stays in the fields: a screen reader is told.
    makeAlert(message_);
    rows->addWidget(message_);

    auto* buttons = new QHBoxLayout;
    check_ = new QPushButton(tr("Check"), this);
    check_->setObjectName(QStringLiteral("syncCheck"));
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("syncCancel"));
    save_ = new QPushButton(tr("Save"), this);
    save_->setObjectName(QStringLiteral("syncSave"));
    save_->setDefault(true);
    buttons->addWidget(check_);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(save_);
    rows->addLayout(buttons);

    connect(check_, &QPushButton::clicked, this, &SyncServerDialog::check);
    connect(save_, &QPushButton::clicked, this, &SyncServerDialog::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(&checker_, &WebDavCheck::finished, this, &SyncServerDialog::checked);

    // The kept password, unless the user has typed into the fields meanwhile.
    const QPointer<SyncServerDialog> self(this);
    // Copies of what the fields hold now, to compare with when the keyring answers. If the user
    // has changed the address by then, the kept password belongs to another account and is not
    // filled in.
    const QString address = address_->text();
    const QString user = user_->text();
    accounts_.load([self, address, user](std::optional<WebDavAccount> account) {
        if (self && account && self->password_->text().isEmpty() && self->address_->text() == address &&
            self->user_->text() == user)
            self->password_->setText(account->password);
    });
}

QString SyncServerDialog::message() const
{
    // A hidden message still counts as none, and so does any message while the dialog itself is
    // not on screen, since isVisible looks at the parents too.
    return message_->isVisible() ? message_->text() : QString();
}

WebDavAccount SyncServerDialog::typed() const
{
    // Spaces around the address and user name are dropped, as pasting often brings them along; the
    // password is taken exactly as typed, because a space can be part of it.
    return {QUrl(address_->text().trimmed()), user_->text().trimmed(), password_->text()};
}

void SyncServerDialog::tell(const QString& message)
{
    message_->setText(message);
    if (message.isEmpty())
        message_->hide();
    else
        showAlert(message_);
}

void SyncServerDialog::setBusy(bool busy)
{
    check_->setEnabled(!busy);
    // Save follows saving_ and not the argument: during a plain check only Check is disabled,
    // during a save both are. Callers therefore change saving_ before they call this.
    save_->setEnabled(!saving_);
}

void SyncServerDialog::check()
{
    const WebDavAccount account = typed();
    // Holds either the address to use or a sentence saying why it is refused. A refusal is shown
    // at once, without starting a check or disabling a button.
    const auto address = SyncServer::checkedAddress(address_->text());
    if (const QString* why = std::get_if<QString>(&address)) {
        tell(*why);
        return;
    }
    tell(tr("Checking…"));
    setBusy(true);
    checker_.start({std::get<QUrl>(address), account.userName, account.password});
}

void SyncServerDialog::checked(const WebDavCheck::Result& result)
{
    // Taking the account out empties toKeep_ in the same step, so the result of a later plain
    // check cannot keep an account left over from an earlier save.
    if (const std::optional<WebDavAccount> account = std::exchange(toKeep_, std::nullopt)) {
        if (result.kind == WebDavCheck::Result::Kind::ok) {
            // saving_ stays true on this path, which leaves both buttons disabled until the store
            // has answered in keep.
            keep(*account);
            return;
        }
        // Only a save whose check failed gets here; setBusy below then enables Save again, so the
        // user can correct the fields and retry.
        saving_ = false;
    }
    setBusy(false);
    tell(result.message);
}

void SyncServerDialog::save()
{
    const auto address = SyncServer::checkedAddress(address_->text());
    if (const QString* why = std::get_if<QString>(&address)) {
        tell(*why);
        return;
    }
    // Built from the checked address, and the same value is both checked and kept, so edits made
    // while the check runs do not reach the store.
    const WebDavAccount account{std::get<QUrl>(address), user_->text().trimmed(), password_->text()};
    if (account.userName.isEmpty()) {
        tell(tr("Enter your user name on the server."));
        return;
    }
    if (account.password.isEmpty()) {
        tell(tr("Enter the app password you made for Quillet on the server."));
        return;
    }
    // The same check as "Check" first; the account is kept only when it passes.
    tell(tr("Checking…"));
    // Set before setBusy, which reads it; the other way round Save would stay enabled during its
    // own check.
    saving_ = true;
    setBusy(true);
    toKeep_ = account;
    checker_.start(account);
}

void SyncServerDialog::keep(const WebDavAccount& account)
{
    const QPointer<SyncServerDialog> self(this);
    // Cancel stays enabled while the store works, so the dialog may be closed and deleted before
    // the answer comes; the save itself goes on regardless.
    accounts_.save(account, [self](const QString& error) {
        if (!self)
            return;
        self->saving_ = false;
        self->setBusy(false);
        if (error.isEmpty())
            self->accept();
        else
            self->tell(error);
    });
}

} // namespace quillet
