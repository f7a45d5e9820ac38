#pragma once

#include <QWidget>

namespace quillet {

class CloudSync;
class ToggleSwitch;
class WrappingText;

// The settings' sync row: a switch that follows the cloud sync's switch and turns it, with the
// sentence of the sync status under its title.
class SyncSection : public QWidget {
    Q_OBJECT

public:
    explicit SyncSection(CloudSync& sync, QWidget* parent = nullptr);

private:
    void refresh();

    CloudSync& sync_;
    ToggleSwitch* switch_ = nullptr;
    WrappingText* words_ = nullptr;
};

} // namespace quillet
