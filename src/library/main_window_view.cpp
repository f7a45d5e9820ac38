#include "main_window_view.h"

#include "core/saying_model.h"
#include "core/saying_store.h"
#include "library/collection_offer.h"
#include "library/collections_view.h"
#include "library/library_view.h"
#include "library/offer_sheet.h"
#include "library/segmented_control.h"
#include "library/settings_view.h"
#include "library/window_router.h"
#include "ui/divider.h"
#include "ui/focus_in_view.h"
#include "ui/styles.h"
#include "ui/symbol_icon.h"
#include "ui/wrapping_text.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace quillet {

MainWindowView::MainWindowView(SayingModel& model, WindowRouter& router, SettingsActions settings, CloudSync& sync,
                               UserDefaults& standard, QWidget* parent)
    : QWidget(parent), model_(model), router_(router), settings_(std::move(settings)), sync_(sync), standard_(standard)
{
    setMinimumSize(minimumWidth, minimumHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    switch_ = new SegmentedControl(tr("Section"), {tr("My sayings"), tr("Collections"), tr("Settings")});
    switch_->setObjectName(QStringLiteral("sectionSwitch"));
    column->addSpacing(10);
    column->addWidget(switch_, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    connect(switch_, &SegmentedControl::activated, this,
            [this](int index) { router_.setSection(WindowRouter::allSections().value(index)); });
    column->addWidget(makeDivider());

    problem_ = makeProblemNote();
    column->addWidget(problem_);

    content_ = new QVBoxLayout;
    content_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(content_, 1);

    connect(&router_, &WindowRouter::sectionChanged, this, &MainWindowView::showSection);
    connect(&model_.store(), &SayingStore::problemChanged, this, &MainWindowView::showProblem);
    connect(&CollectionOffer::shared(), &CollectionOffer::waitingChanged, this, &MainWindowView::followOffer);
    // The window manager stacks and focuses a window that has just shown in its own time, and
    // may give the keys to this window after the sheet went up over it: the sheet takes them back.
    followFocus_ = connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
        if (focused && focused == window()->windowHandle() && offer_ && offer_->isVisible())
            raiseOffer();
    });
    showSection();
    showProblem();
}

MainWindowView::~MainWindowView()
{
    disconnect(followFocus_);
}

QWidget* MainWindowView::makeSayingsSection()
{
    return new LibraryView(model_, standard_);
}

QWidget* MainWindowView::makeCollectionsSection()
{
    // The collections pane scrolls inside the section.
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // No Tab stop of its own: it follows the focus through the switches inside it, and the
    // page keys scroll it from there.
    scroll->setFocusPolicy(Qt::NoFocus);
    keepFocusInView(scroll);
    scroll->setWidget(new CollectionsView(model_));
    return scroll;
}

QWidget* MainWindowView::makeSettingsSection()
{
    return new SettingsView(model_, settings_, &sync_);
}

QWidget* MainWindowView::makeProblemNote()
{
    auto* note = new QWidget;
    note->setObjectName(QStringLiteral("problem"));
    auto* row = new QHBoxLayout(note);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(6);
    const QFont font = Styles::font(Styles::TextStyle::callout);
    constexpr double side = 13;
    auto* icon = new SymbolIcon(QStringLiteral("exclamationmark.triangle"), side, Styles::secondary);
    const double lineHeight = QFontMetricsF(font).lineSpacing();
    icon->setContentsMargins(0, 0, 0, 0);
    auto* iconBox = new QVBoxLayout;
    iconBox->setContentsMargins(0, std::max(0, int(std::lround((lineHeight - side) / 2))), 0, 0);
    iconBox->addWidget(icon);
    iconBox->addStretch(1);
    row->addLayout(iconBox);
    problemText_ = new WrappingText(QString(), font, Styles::primary);
    row->addWidget(problemText_, 1);
    return note;
}

void MainWindowView::showSection()
{
    const WindowRouter::Section section = router_.section();
    switch_->setCurrentIndex(int(WindowRouter::allSections().indexOf(section)));
    if (section_)
        section_->deleteLater();
    switch (section) {
    case WindowRouter::Section::sayings:
        section_ = makeSayingsSection();
        break;
    case WindowRouter::Section::collections:
        section_ = makeCollectionsSection();
        break;
    case WindowRouter::Section::settings:
        section_ = makeSettingsSection();
        break;
    }
    content_->addWidget(section_);
}

void MainWindowView::showProblem()
{
    const QString problem = model_.store().problem().value_or(QString());
    problemText_->setText(problem);
    problem_->setVisible(!problem.isEmpty());
}

void MainWindowView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A collection placed while the window was closed is offered as it shows.
    followOffer();
}

void MainWindowView::followOffer()
{
    const std::optional<SharedCollection>& waiting = CollectionOffer::shared().waiting();
    if (!waiting) {
        if (offer_ && offer_->isVisible())
            offer_->reject();
        return;
    }
    if (offer_) {
        offer_->setCollection(*waiting);
        raiseOffer();
        return;
    }
    if (!isVisible())
        return;
    offer_ = new OfferSheet(model_, *waiting, this);
    offer_->setAttribute(Qt::WA_DeleteOnClose);
    // However the sheet goes, nothing waits any more.
    connect(offer_, &QDialog::finished, this, [] { CollectionOffer::shared().setWaiting(std::nullopt); });
    offer_->open();
    raiseOffer();
}

void MainWindowView::raiseOffer()
{
    // Whoever placed the collection brings the window to the front in the same turn; the sheet
    // goes above it afterwards (without a window manager nothing keeps it there).
    QTimer::singleShot(0, offer_, [sheet = offer_] {
        if (sheet) {
            sheet->raise();
            sheet->activateWindow();
        }
    });
}

} // namespace quillet
