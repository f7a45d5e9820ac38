#pragma once

#include "app/popover_router.h"

#include <QWidget>

class QPushButton;

namespace quillet {

class SayingFields;
class SayingModel;
class UserDefaults;

// The popover's quick-add form: the saying fields over the router's draft, "Cancel" (also Escape)
// and "Keep it" (also Return), and a line about the shortcut that opens the form from anywhere.
// The form keeps no state of its own; "Keep it" files the draft as a new own saying.
class AddSayingView : public QWidget {
    Q_OBJECT

public:
    // `standard` is the standard defaults (the fields' "More about it" flag); it must outlive the form.
    AddSayingView(SayingModel& model, PopoverRouter& router, PopoverActions actions, UserDefaults& standard,
                  QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void save();
    void cancel();

    SayingModel& model_;
    PopoverRouter& router_;
    PopoverActions actions_;
    SayingFields* fields_ = nullptr;
    QPushButton* keep_ = nullptr;
};

} // namespace quillet
