#pragma once

#include <QWidget>

namespace quillet {

class CloudSync;
class SyncAccountStore;
class ToggleSwitch;
class WrappingText;

// The settings' sync row: a switch that follows the cloud sync's switch and turns it, with the
// sentence of the sync status under its title, and with an account store, the button that opens
// the "Sync server…" dialog.
class SyncSection : public QWidget {
    Q_OBJECT

public:
    explicit SyncSection(CloudSync& sync, SyncAccountStore* accounts = nullptr, QWidget* parent = nullptr);

private:
    void refresh();
    void openServerDialog();

    CloudSync& sync_;
    SyncAccountStore* accounts_;
    ToggleSwitch* switch_ = nullptr;
    WrappingText* words_ = nullptr;
};

} // namespace quillet
