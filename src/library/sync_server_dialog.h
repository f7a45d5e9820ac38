#pragma once

#include "library/sheet.h"
#include "sync/webdav_check.h"

#include <optional>

class QLineEdit;
class QPushButton;

namespace quillet {

class SyncAccountStore;
class WrappingText;

// "Sync server…": the address of the user's WebDAV folder, their user name and app password,
// a check of the three against the server, and Save or Cancel. The fields start with the
// account kept before; the password arrives from the keyring unless the user typed one first.
// Save runs the same check first: only an account that passes it is kept (and the dialog closes);
// otherwise the dialog stays open with the check's sentence.
class SyncServerDialog : public Sheet {
    Q_OBJECT

public:
    // The width of what the sheet holds, inside its margins: narrower than the library window.
    static constexpr int contentWidth = 440;

    SyncServerDialog(SyncAccountStore& accounts, QWidget* parent);

    // The check's result or a reason not to save, as shown under the fields.
    QString message() const;

private:
    WebDavAccount typed() const;
    void check();
    void checked(const WebDavCheck::Result& result);
    void save();
    void keep(const WebDavAccount& account);
    void tell(const QString& message);
    void setBusy(bool busy);

    SyncAccountStore& accounts_;
    WebDavCheck checker_;
    QLineEdit* address_ = nullptr;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QPushButton* check_ = nullptr;
    QPushButton* save_ = nullptr;
    WrappingText* message_ = nullptr;
    bool saving_ = false;
    // The account Save keeps once the check running for it passes.
    std::optional<WebDavAccount> toKeep_;
};

} // namespace quillet
