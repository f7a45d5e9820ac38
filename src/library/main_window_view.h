#pragma once

#include "library/settings_actions.h"

#include <QWidget>

class QLabel;

namespace quillet {

class CloudSync;
class SayingModel;
class WindowRouter;

// The library window's content: the section the router holds, and the offer sheet while a
// shared collection waits.
class MainWindowView : public QWidget {
    Q_OBJECT
public:
    MainWindowView(SayingModel& model, WindowRouter& router, SettingsActions settings, CloudSync& sync,
                   QWidget* parent = nullptr);

    WindowRouter& router() const { return router_; }

private:
    void showSection();

    SayingModel& model_;
    WindowRouter& router_;
    SettingsActions settings_;
    CloudSync& sync_;
    QLabel* section_ = nullptr;
    QWidget* settingsView_ = nullptr;
};

} // namespace quillet
