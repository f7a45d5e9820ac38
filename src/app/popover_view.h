#pragma once

#include "app/popover_router.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace quillet {

class SayingModel;
class UserDefaults;

// The popover's root: the today page, or the quick-add form while the router's route is add. It
// is 384 wide with 18 of padding at the sides and 12 at the top and the bottom; its height follows
// the page. The add form is made afresh each time the route turns to add and dropped when it
// leaves.
class PopoverView : public QWidget {
    Q_OBJECT

public:
    static constexpr int popoverWidth = 384;

    // `todayPage` is the today page, taken over by the view; without one a simple stand-in shows
    // the current saying. `standard` is the standard defaults; it must outlive the view.
    PopoverView(SayingModel& model, PopoverRouter& router, PopoverActions actions, UserDefaults& standard,
                QWidget* todayPage = nullptr, QWidget* parent = nullptr);

    // The page on show: the today page or the add form.
    QWidget* page() const;

private:
    void showRoute();
    QWidget* makeStandInTodayPage();

    SayingModel& model_;
    PopoverRouter& router_;
    PopoverActions actions_;
    UserDefaults& standard_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* today_ = nullptr;
    QPointer<QWidget> add_;
};

} // namespace quillet
