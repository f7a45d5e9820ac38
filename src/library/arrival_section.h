#pragma once

#include <QTime>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QTimeEdit;

namespace quillet {

class SayingModel;
class SegmentedControl;
class ToggleSwitch;
class WeekdayPicker;
class WrappingText;

// The settings' "When" rows: the arrival rhythm, for set times how often and from what time,
// the weekdays, and for set times whether a due saying waits for the user. Every control reads
// the model's schedule and writes it at once through the model; showing the schedule writes
// nothing, and the time is written when its editing finishes.
class ArrivalSection : public QWidget {
    Q_OBJECT

public:
    explicit ArrivalSection(SayingModel& model, QWidget* parent = nullptr);

    // The help sentence under the waiting switch, for the schedule as it is.
    QString waitingHelp() const;

private:
    void refresh();
    // Today's date at the schedule's time, as the time picker shows it.
    QTime shownTime() const;
    void writeTime();

    SayingModel& model_;
    QButtonGroup* arrivals_ = nullptr;
    SegmentedControl* frequencies_ = nullptr;
    QWidget* frequencyRow_ = nullptr;
    QWidget* timeRow_ = nullptr;
    QLabel* timeLabel_ = nullptr;
    QTimeEdit* time_ = nullptr;
    QTime shownTime_;
    WeekdayPicker* weekdays_ = nullptr;
    QWidget* waitingRow_ = nullptr;
    ToggleSwitch* waiting_ = nullptr;
    WrappingText* waitingHelp_ = nullptr;
};

} // namespace quillet
