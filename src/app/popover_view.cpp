/*
 * Swaps two pages in one column: a today page that is kept and merely hidden, and an add form that
 * is built on demand and discarded on leaving. The router drives the swap through routeChanged,
 * which ends in showRoute(); the constructor also calls showRoute() itself, so a router already
 * set to add opens with the form.
 */
#include "popover_view.h"

#include "app/add_saying_view.h"
#include "ui/styles.h"
#include "core/saying_model.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillet {

PopoverView::PopoverView(SayingModel& model, PopoverRouter& router, PopoverActions actions, UserDefaults& standard,
                         QWidget* todayPage, QWidget* parent)
    : QWidget(parent), model_(model), router_(router), actions_(std::move(actions)), standard_(standard)
{
    setFixedWidth(popoverWidth);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(18, 12, 18, 12);
    layout_->setSpacing(0);

    today_ = todayPage ? todayPage : makeStandInTodayPage();
    today_->setParent(this);
    layout_->addWidget(today_);

    connect(&router_, &PopoverRouter::routeChanged, this, &PopoverView::showRoute);
    showRoute();
}

// add_ is a QPointer, so it reads as null once the form is destroyed, even from elsewhere, and the
// today page is reported.
QWidget* PopoverView::page() const
{
    return add_ ? add_.data() : today_;
}

void PopoverView::showRoute()
{
    if (router_.route() == PopoverRouter::Route::add) {
        if (add_)
            return;
        auto* form = new AddSayingView(model_, router_, actions_, standard_, this);
        form->setContentsMargins(0, 4, 0, 0);
        add_ = form;
        today_->hide();
        layout_->addWidget(form);
        form->show();
        return;
    }
    if (add_) {
        // The form may be what asked to leave (its own button): it goes once that is over.
        layout_->removeWidget(add_);
        add_->hide();
        add_->deleteLater();
        // Cleared now rather than on deletion: page() reports the today page at once, and a turn
        // back to add before the deferred deletion runs gets a fresh form.
        add_ = nullptr;
    }
    today_->show();
}

QWidget* PopoverView::makeStandInTodayPage()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* text = new QLabel;
    text->setObjectName(QStringLiteral("current"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(Styles::serifFont(18, QFont::Medium));
    column->addWidget(text);
    auto* add = new QPushButton(tr("Add a saying"));
    connect(add, &QPushButton::clicked, this, [this] {
        if (actions_.startAdding)
            actions_.startAdding();
    });
    column->addWidget(add, 0, Qt::AlignLeft);

    const auto showCurrent = [this, text] {
        const std::optional<Saying> current = model_.current();
        text->setText(current ? current->text : tr("Your sayings will live here."));
    };
    showCurrent();
    // With the label as context, the connection ends when the label is destroyed, so the captured
    // pointer is not used after that.
    connect(&model_, &SayingModel::currentChanged, text, showCurrent);
    return page;
}

} // namespace quillet
