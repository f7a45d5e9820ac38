#pragma once

#include "app/popover_router.h"

#include <QWidget>

class QStackedLayout;

namespace quillet {

class SayingModel;

// The popover's root: the today page or the add form, as the router says.
class PopoverView : public QWidget {
    Q_OBJECT
public:
    PopoverView(SayingModel& model, PopoverRouter& router, PopoverActions actions, QWidget* parent = nullptr);

private:
    void showRoute();

    SayingModel& model_;
    PopoverRouter& router_;
    PopoverActions actions_;
    QStackedLayout* pages_ = nullptr;
    QWidget* today_ = nullptr;
    QWidget* add_ = nullptr;
};

} // namespace quillet
