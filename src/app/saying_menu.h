#pragma once

#include "header_button.h"

#include "core/saying.h"

class QMenu;

namespace quillet {

class SayingModel;

// The "…" button of the current saying and its menu: keep a collection saying as one's own or
// hide it for good, rest an own saying, and copy the saying as text or as a picture, save the
// picture or share it.
class SayingMenu : public HeaderButton {
    Q_OBJECT

public:
    SayingMenu(const Saying& saying, SayingModel& model, QWidget* parent = nullptr);

    const Saying& saying() const { return saying_; }
    void setSaying(const Saying& saying);

    // The menu as it pops up under the button.
    QMenu* menu() const { return menu_; }

    // The text "Copy" puts on the clipboard: the saying's text, and the credit on a line of its
    // own when there is one.
    static QString copyText(const Saying& saying);
    // Replaces the clipboard's contents with copyText as plain text.
    void copy() const;

private:
    void buildMenu();
    void popUp();

    SayingModel& model_;
    Saying saying_;
    QMenu* menu_ = nullptr;
};

} // namespace quillet
