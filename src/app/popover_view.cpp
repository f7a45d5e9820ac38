#include "popover_view.h"

#include "core/saying_model.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace quillet {

namespace {

constexpr int popoverWidth = 380;

} // namespace

PopoverView::PopoverView(SayingModel& model, PopoverRouter& router, PopoverActions actions, QWidget* parent)
    : QWidget(parent), model_(model), router_(router), actions_(std::move(actions))
{
    setFixedWidth(popoverWidth);
    pages_ = new QStackedLayout(this);

    // The today page and the add form take these places as the popover is built out.
    today_ = new QWidget(this);
    auto* todayLayout = new QVBoxLayout(today_);
    auto* text = new QLabel(today_);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    todayLayout->addWidget(text);
    const auto showCurrent = [this, text] {
        const std::optional<Saying> current = model_.current();
        text->setText(current ? current->text : tr("No sayings yet"));
    };
    showCurrent();
    connect(&model_, &SayingModel::currentChanged, text, showCurrent);

    add_ = new QWidget(this);
    auto* addLayout = new QVBoxLayout(add_);
    auto* done = new QPushButton(tr("Cancel"), add_);
    addLayout->addWidget(done);
    connect(done, &QPushButton::clicked, this, [this] {
        if (actions_.finishAdding)
            actions_.finishAdding();
    });

    pages_->addWidget(today_);
    pages_->addWidget(add_);
    connect(&router_, &PopoverRouter::routeChanged, this, &PopoverView::showRoute);
    showRoute();
}

void PopoverView::showRoute()
{
    pages_->setCurrentWidget(router_.route() == PopoverRouter::Route::add ? add_ : today_);
}

} // namespace quillet
