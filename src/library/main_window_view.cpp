#include "main_window_view.h"

#include "library/settings_view.h"
#include "library/window_router.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quillet {

MainWindowView::MainWindowView(SayingModel& model, WindowRouter& router, SettingsActions settings, CloudSync& sync,
                               QWidget* parent)
    : QWidget(parent), model_(model), router_(router), settings_(std::move(settings)), sync_(sync)
{
    auto* layout = new QVBoxLayout(this);
    section_ = new QLabel(this);
    section_->setTextFormat(Qt::PlainText);
    section_->setAlignment(Qt::AlignCenter);
    layout->addWidget(section_);
    connect(&router_, &WindowRouter::sectionChanged, this, &MainWindowView::showSection);
    showSection();
}

void MainWindowView::showSection()
{
    // The sections' own views take this place as the library window is built out. Each visit to
    // the settings starts a new pane.
    delete settingsView_;
    settingsView_ = nullptr;
    section_->show();
    switch (router_.section()) {
    case WindowRouter::Section::sayings:
        section_->setText(tr("Your Sayings"));
        break;
    case WindowRouter::Section::collections:
        section_->setText(tr("Collections"));
        break;
    case WindowRouter::Section::settings:
        section_->hide();
        settingsView_ = new SettingsView(model_, settings_, &sync_, this);
        layout()->addWidget(settingsView_);
        break;
    }
}

} // namespace quillet
