#pragma once

#include "core/date.h"

#include <QObject>
#include <QString>

namespace quillet {

class SayingModel;
class SyncEngine;
class UserDefaults;

// Keeps the user's sayings, collection choices, schedule times and added collections in step
// with their other devices, while a sync engine is attached.
class CloudSync : public QObject {
    Q_OBJECT
public:
    class Status {
    public:
        enum class Kind { upToDate, problem, off, notAvailable, noAccount, heldBack, working };

        static Status upToDate(Date at) { return Status(Kind::upToDate, at, {}); }
        static Status problem(const QString& text) { return Status(Kind::problem, {}, text); }
        static Status off() { return Status(Kind::off); }
        static Status notAvailable() { return Status(Kind::notAvailable); }
        static Status noAccount() { return Status(Kind::noAccount); }
        static Status heldBack() { return Status(Kind::heldBack); }
        static Status working() { return Status(Kind::working); }

        Kind kind() const { return kind_; }
        // The moment of an upToDate status, the text of a problem.
        Date date() const { return date_; }
        const QString& text() const { return text_; }

        friend bool operator==(const Status&, const Status&) = default;

    private:
        explicit Status(Kind kind, Date date = {}, QString text = {}) : kind_(kind), date_(date), text_(std::move(text)) {}

        Kind kind_;
        Date date_;
        QString text_;
    };

    // Starts off, with no engine; reads the switch from "syncOn" (on unless a Boolean says
    // otherwise) and installs its change callbacks on the model's stores and the model.
    CloudSync(SayingModel& model, const QString& folder, UserDefaults& defaults, QObject* parent = nullptr);

    const Status& status() const { return status_; }
    void setStatus(const Status& status);

    bool isOn() const { return isOn_; }

    SyncEngine* engine() const { return engine_; }
    const QString& folder() const { return folder_; }

    // With an engine attached, starts a catch-up on the next turn of the event loop; otherwise nothing.
    void fetchNow();
    // Fetches the cloud's changes since the last catch-up; failures are logged here.
    void catchUp();

signals:
    void statusChanged();
    void isOnChanged();

private:
    SayingModel& model_;
    QString folder_;
    UserDefaults& defaults_;
    Status status_ = Status::off();
    bool isOn_ = true;
    SyncEngine* engine_ = nullptr;
};

} // namespace quillet
