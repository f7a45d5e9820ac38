#pragma once

#include "library/offer_sheet.h"
#include "library/settings_actions.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace quillet {

class CloudSync;
class SayingModel;
class SegmentedControl;
class UserDefaults;
class WindowRouter;
class WrappingText;

// The library window's content: the section switch over the section the router holds, the
// sayings store's problem (a failed save is never hidden), and the offer sheet while a shared
// collection waits in CollectionOffer. A section's view is made afresh each time the section is
// shown, so what it holds (a search, an open sheet) goes with it.
class MainWindowView : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumWidth = 540;
    static constexpr int minimumHeight = 440;

    // `standard` is the standard defaults (shared form settings); it must outlive the view.
    MainWindowView(SayingModel& model, WindowRouter& router, SettingsActions settings, CloudSync& sync,
                   UserDefaults& standard, QWidget* parent = nullptr);
    // Lets go of the focus it follows before QWidget's destructor hands the focus on.
    ~MainWindowView() override;

    WindowRouter& router() const { return router_; }
    SegmentedControl* sectionSwitch() const { return switch_; }
    // The shown section's view.
    QWidget* sectionView() const { return section_; }
    // The offer sheet while it is up.
    OfferSheet* offerSheet() const { return offer_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // One maker per section: each builds the section's view for the content area.
    QWidget* makeSayingsSection();
    QWidget* makeCollectionsSection();
    QWidget* makeSettingsSection();
    QWidget* makeProblemNote();

    void showSection();
    void showProblem();
    // Opens, updates or closes the offer sheet to match the waiting collection.
    void followOffer();
    // Puts the sheet above the window once the current turn has brought the window up.
    void raiseOffer();

    SayingModel& model_;
    WindowRouter& router_;
    SettingsActions settings_;
    CloudSync& sync_;
    UserDefaults& standard_;
    SegmentedControl* switch_ = nullptr;
    QWidget* problem_ = nullptr;
    WrappingText* problemText_ = nullptr;
    QVBoxLayout* content_ = nullptr;
    QWidget* section_ = nullptr;
    QPointer<OfferSheet> offer_;
    QMetaObject::Connection followFocus_;
};

} // namespace quillet
