#pragma once

#include "popover_router.h"

#include "core/date.h"

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace quillet {

class Calendar;
class HeaderButton;
class SayingCard;
class SayingMenu;
class SayingModel;
class WrappingText;

// The popover's today page: a header (the title, "Another saying", the saying's menu, the add
// button and the gear), the current saying's card or, with nothing to show, an invitation to add
// the first saying or choose collections, the sayings file's problem when there is one, and
// when the next saying arrives (or, with nothing to choose from, that none does).
//
// The page is laid out for a content width of 348 (the popover's 384 less 18 on either side;
// the verse on the card is sized for it), and its height follows its content. It follows the
// model: changes are gathered and shown once control returns to the event loop, so an action
// taken from the page never tears down the widget it runs in. The next-arrival line is worded
// for the moment the page was last brought up to date.
class TodayView : public QWidget {
    Q_OBJECT

public:
    static constexpr int contentWidth = 348;

    TodayView(SayingModel& model, PopoverRouter& router, PopoverActions actions, QWidget* parent = nullptr);

    // The current saying's card and menu; none while there is no current saying.
    SayingCard* card() const;
    SayingMenu* sayingMenu() const;

    QSize sizeHint() const override;

    // Brings the page up to date at once (a change of the model does it soon on its own).
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scheduleRefresh();
    QWidget* makeHeader();
    QWidget* makeEmptyState();
    static QWidget* makeNote(const QString& symbol, WrappingText*& text);
    void call(const std::function<void()>& action) const;
    QString nextArrival(Date now, const Calendar& calendar) const;

    SayingModel& model_;
    PopoverRouter& router_;
    PopoverActions actions_;
    bool refreshPending_ = false;

    WrappingText* title_ = nullptr;
    HeaderButton* another_ = nullptr;
    QWidget* divider_ = nullptr;
    QPointer<SayingMenu> menu_;
    QPointer<SayingCard> card_;
    QHBoxLayout* headerRow_ = nullptr;
    QWidget* emptyState_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QWidget* problem_ = nullptr;
    WrappingText* problemText_ = nullptr;
    WrappingText* nextArrival_ = nullptr;
};

} // namespace quillet
