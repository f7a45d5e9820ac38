/*
 * Puts the settings pane together and keeps two things in step with the desktop: the permission to
 * show notifications and the login item. Permission answers come back through callbacks and all
 * end in storePermission, which updates the delivery section and the poll. The poll repeats the
 * question while notifications are chosen but not allowed; a schedule change, the first show and a
 * return to the program also lead to a fresh look. The login switch acts first and is set back to
 * the real state when the desktop refuses.
 */
#include "library/settings_view.h"

#include "core/logging.h"
#include "core/saying_model.h"
#include "library/arrival_section.h"
#include "library/delivery_section.h"
#include "library/settings_form.h"
#include "library/sync_section.h"
#include "platform/hot_key.h"
#include "platform/login_item.h"
#include "ui/focus_in_view.h"
#include "ui/styles.h"
#include "ui/toggle_switch.h"
#include "ui/wrapping_text.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quillet {

namespace {

// How often the permission is read again while the pane waits for it.
constexpr std::chrono::milliseconds pollInterval{2000};

} // namespace

// shownDelivery_ starts from the current schedule, so opening the pane with notifications already
// chosen does not count as choosing them and asks for nothing.
SettingsView::SettingsView(SayingModel& model, SettingsActions actions, CloudSync* sync, QWidget* parent)
    : QWidget(parent), model_(model), actions_(std::move(actions)), sync_(sync),
      startsAtLogin_(LoginItem::isRegistered()), shownDelivery_(model.schedule().delivery)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // No Tab stop of its own: Tab goes from the section switch to the first control, and the
    // page follows the focus through the controls.
    scroll->setFocusPolicy(Qt::NoFocus);
    keepFocusInView(scroll);
    outer->addWidget(scroll);

    auto* content = new QWidget;
    auto* form = new QVBoxLayout(content);
    form->setContentsMargins(20, 12, 20, 20);
    form->setSpacing(8);

    SettingsForm::addSection(form, tr("When"))->addWidget(new ArrivalSection(model_));

    // Kept in a member because storePermission writes to it; it must exist before the first
    // permission answer arrives.
    delivery_ = new DeliverySection(model_);
    SettingsForm::addSection(form, tr("How it arrives"))->addWidget(delivery_);
    connect(delivery_, &DeliverySection::allowClicked, this, &SettingsView::requestPermission);

    if (sync_)
        SettingsForm::addSection(form, QString())->addWidget(new SyncSection(*sync_, actions_.syncAccounts));

    SettingsForm::addSection(form, tr("General"))->addWidget(generalSection());
    SettingsForm::addSection(form, QString())->addWidget(lastRow());
    // Spare height gathers under the last row instead of spreading between the sections.
    form->addStretch(1);
    // The content is handed over once its layout is in place, as QScrollArea expects; the scroll
    // area owns it from here.
    scroll->setWidget(content);

    poll_.setInterval(pollInterval);
    connect(&poll_, &QTimer::timeout, this, &SettingsView::readPermission);
    connect(&model_, &SayingModel::scheduleChanged, this, &SettingsView::scheduleChanged);
    // Coming back to the program is when a change made in the desktop's settings shows.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            readPermission();
    });
}

QWidget* SettingsView::generalSection()
{
    auto* box = new QWidget;
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);

    loginSwitch_ = new ToggleSwitch(box);
    loginSwitch_->setObjectName(QStringLiteral("startsAtLogin"));
    loginSwitch_->setAccessibleName(tr("Start Quillet when I log in"));
    // Set before the connection below, and setChecked does not emit clicked anyway, so showing the
    // present state never tries to change it.
    loginSwitch_->setChecked(startsAtLogin_);
    loginProblem_ = SettingsForm::caption(QString());
    loginProblem_->setObjectName(QStringLiteral("loginProblem"));
    loginProblem_->hide();
    rows->addWidget(SettingsForm::labelledRow(SettingsForm::twoLines(tr("Start Quillet when I log in"), loginProblem_),
                                              loginSwitch_));
    // Listens to clicked, not toggled, so that only the user's action reaches setStartsAtLogin.
    // The new value is noted at once and corrected there if the change fails.
    connect(loginSwitch_, &QAbstractButton::clicked, this, [this](bool on) {
        startsAtLogin_ = on;
        setStartsAtLogin(on);
    });

    // The keys that really open the add form, as they stand (the desktop may have bound others
    // than the program asked for, or none); never changed here.
    auto* shortcut = new QLabel;
    shortcut->setObjectName(QStringLiteral("addShortcut"));
    shortcut->setTextFormat(Qt::PlainText);
    QPalette palette = shortcut->palette();
    palette.setColor(QPalette::WindowText, Styles::secondary(palette));
    shortcut->setPalette(palette);
    // The shortcut belongs to the application and may be gone before the label; the guarded
    // pointer then reads as null and the label shows "None".
    const QPointer<HotKey> hotKey(actions_.addShortcut);
    const auto nameKeys = [hotKey, shortcut] {
        const QString keys = hotKey ? hotKey->text() : QString();
        shortcut->setText(keys.isEmpty() ? tr("None") : keys);
    };
    // The label is the context object, so the connection ends with it and the captured pointer to
    // it is not used after its deletion.
    if (hotKey)
        connect(hotKey, &HotKey::settled, shortcut, nameKeys);
    // Names the keys right away, as the signal may have been sent before the pane was made.
    nameKeys();
    rows->addWidget(SettingsForm::labelledRow(tr("Add a saying from anywhere"), shortcut));
    return box;
}

QWidget* SettingsView::lastRow()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* about = new QPushButton(tr("About Quillet"), row);
    about->setObjectName(QStringLiteral("about"));
    connect(about, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a missing action makes the button do nothing.
        if (actions_.showAbout)
            actions_.showAbout();
    });
    auto* quit = new QPushButton(tr("Quit Quillet"), row);
    quit->setObjectName(QStringLiteral("quit"));
    connect(quit, &QPushButton::clicked, qApp, &QCoreApplication::quit);
    layout->addWidget(about, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addWidget(quit, 0, Qt::AlignVCenter);
    return row;
}

// Every value other than allowed counts as waiting, so the poll also notices a permission that is
// granted later in the desktop's settings.
bool SettingsView::isWaitingToBeAllowed() const
{
    return model_.schedule().delivery == Schedule::Delivery::notification &&
           permission_ != NotificationPermission::allowed;
}

void SettingsView::setPollInterval(std::chrono::milliseconds interval)
{
    poll_.setInterval(interval);
}

// Only the first show gets past the test. shown_ is set before the two calls because updatePoll
// reads it, and an answer that comes back at once reaches updatePoll as well.
void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    readPermission();
    updatePoll();
}

void SettingsView::readPermission()
{
    if (!actions_.notificationPermission)
        return;
    // An answer that arrives after the pane has gone is dropped.
    const QPointer<SettingsView> self(this);
    actions_.notificationPermission([self](NotificationPermission permission) {
        if (self)
            self->storePermission(permission);
    });
}

void SettingsView::requestPermission()
{
    if (!actions_.requestNotifications)
        return;
    const QPointer<SettingsView> self(this);
    actions_.requestNotifications([self](NotificationPermission permission) {
        if (self)
            self->storePermission(permission);
    });
}

// The value is stored before updatePoll, which decides from it: once the answer is allowed, the
// poll stops.
void SettingsView::storePermission(NotificationPermission permission)
{
    permission_ = permission;
    delivery_->setPermission(permission);
    updatePoll();
}

// Runs for any edit of the schedule, so the remembered delivery tells whether this edit changed
// it. Moving an arrival time, for example, asks for no permission. The poll is updated in either
// case, which ends the waiting when the user turns away from notifications.
void SettingsView::scheduleChanged()
{
    const Schedule::Delivery delivery = model_.schedule().delivery;
    if (delivery != shownDelivery_) {
        shownDelivery_ = delivery;
        // Choosing notifications asks for them; the desktop answers at once when it has
        // answered before.
        if (delivery == Schedule::Delivery::notification)
            requestPermission();
    }
    updatePoll();
}

void SettingsView::updatePoll()
{
    // The poll starts afresh whenever waiting begins or ends, and only while the pane is shown.
    const bool waiting = shown_ && isWaitingToBeAllowed();
    // start() on a running QTimer begins its interval again, so without this test edits made every
    // second would keep a poll of two seconds from ever firing.
    if (waiting == polling_)
        return;
    polling_ = waiting;
    if (waiting)
        poll_.start();
    else
        poll_.stop();
}

// Does nothing when the system already agrees with the switch. On success an earlier problem line
// is cleared; on failure the line appears and the switch goes back.
void SettingsView::setStartsAtLogin(bool on)
{
    if (on == LoginItem::isRegistered())
        return;
    QString error;
    if (LoginItem::set(on, &error)) {
        loginProblem_->hide();
        loginProblem_->setText(QString());
        return;
    }
    qCCritical(lcApp, "Changing the login item failed: %s", qUtf8Printable(error));
    loginProblem_->setText(tr("Your desktop would not change this. You can add Quillet yourself under the startup "
                              "applications in your desktop's settings."));
    loginProblem_->show();
    // The switch shows how things really are; agreeing with the system needs no second try.
    startsAtLogin_ = LoginItem::isRegistered();
    // Blocks the switch's signals while it is corrected, so that listeners do not take the
    // correction for a new choice.
    const QSignalBlocker block(loginSwitch_);
    loginSwitch_->setChecked(startsAtLogin_);
}

} // namespace quillet
