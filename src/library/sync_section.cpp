#include "library/sync_section.h"

#include "core/calendar.h"
#include "core/clock.h"
#include "library/settings_form.h"
#include "sync/cloud_sync.h"
#include "ui/toggle_switch.h"
#include "ui/words.h"
#include "ui/wrapping_text.h"

#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quillet {

namespace {

// The pane uses only the coordinator's switch, its status and the status's sentence. The
// switch's setter and the sentences come with the sync engine; a coordinator without them
// keeps its switch as it is and shows only a problem's own text.
template <typename Sync>
void turn(Sync& sync, bool on)
{
    if constexpr (requires { sync.setOn(on); })
        sync.setOn(on);
}

template <typename Status>
QString sentence(const Status& status)
{
    const auto relativeDate = [](Date moment) {
        return Words::relativeDate(moment, clock::now(), Calendar::current());
    };
    if constexpr (requires { status.words(relativeDate); })
        return status.words(relativeDate);
    else
        return status.kind() == Status::Kind::problem ? status.text() : QString();
}

} // namespace

SyncSection::SyncSection(CloudSync& sync, QWidget* parent) : QWidget(parent), sync_(sync)
{
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    switch_ = new ToggleSwitch(this);
    switch_->setObjectName(QStringLiteral("syncOn"));
    switch_->setAccessibleName(tr("Keep my list on all my devices"));
    words_ = SettingsForm::caption(QString());
    words_->setObjectName(QStringLiteral("syncWords"));
    rows->addWidget(SettingsForm::labelledRow(SettingsForm::twoLines(tr("Keep my list on all my devices"), words_),
                                              switch_));
    connect(switch_, &QAbstractButton::clicked, this, [this](bool on) {
        turn(sync_, on);
        // The switch shows the coordinator's switch, whatever became of the click.
        refresh();
    });
    connect(&sync_, &CloudSync::isOnChanged, this, &SyncSection::refresh);
    connect(&sync_, &CloudSync::statusChanged, this, &SyncSection::refresh);
    refresh();
}

void SyncSection::refresh()
{
    const QSignalBlocker block(switch_);
    switch_->setChecked(sync_.isOn());
    const QString words = sentence(sync_.status());
    words_->setText(words);
    words_->setVisible(!words.isEmpty());
}

} // namespace quillet
