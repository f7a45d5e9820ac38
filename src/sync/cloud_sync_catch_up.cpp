// The catch-up fetch: the zone's changes since the kept change token, straight from the
// database, when the user comes back and when the library window comes up.

#include "cloud_sync.h"
#include "sync_log.h"

#include "core/clock.h"

#include <QPointer>
#include <QTimer>

namespace quillet {

void CloudSync::fetchNow()
{
    if (!engine_)
        return;
    QTimer::singleShot(0, this, &CloudSync::catchUp);
}

void CloudSync::catchUp()
{
    startCatchUp(false);
}

void CloudSync::startCatchUp(bool restarted)
{
    if (!engine_ || isCatchingUp_)
        return;
    isCatchingUp_ = true;
    ++catchUpRun_;
    // A list waiting to be refilled takes every record again, not only the changes.
    refillRun_ = refilling_;
    if (refillRun_) {
        fetchPass(std::nullopt, restarted, true);
        return;
    }
    // A missing or damaged token file gives no token: the whole zone is read.
    fetchPass(memory_.place(), restarted);
}

void CloudSync::fetchPass(const std::optional<ServerChangeToken>& since, bool restarted, bool all)
{
    const QPointer<CloudSync> self(this);
    const quint64 run = catchUpRun_;
    auto answered = [self, run, restarted](CloudDatabase::Answer answer) {
        if (self && self->isCatchingUp_ && self->catchUpRun_ == run)
            self->passAnswered(std::move(answer), restarted);
    };
    if (all)
        engine_->database().allRecords(zoneID(), std::move(answered));
    else
        engine_->database().recordZoneChanges(zoneID(), since, std::move(answered));
}

void CloudSync::passAnswered(CloudDatabase::Answer answer, bool restarted)
{
    if (!engine_) {
        isCatchingUp_ = false;
        return;
    }
    if (const auto* error = std::get_if<SyncError>(&answer)) {
        catchUpFailed(*error, restarted);
        return;
    }
    const auto& changes = std::get<CloudDatabase::ZoneChanges>(answer);
    QList<Record> records;
    bool unreadable = false;
    for (const auto& [id, result] : changes.modificationResults) {
        if (const auto* record = std::get_if<Record>(&result)) {
            records.append(*record);
        } else {
            unreadable = true;
            qCWarning(lcSync, "A record could not be fetched (%s): %s", qUtf8Printable(id.recordName),
                      qUtf8Printable(std::get<SyncError>(result).description));
        }
    }
    take(records, changes.deletions);

    // The kept token stays before a page with unread records, so the next run reads it again.
    if (unreadable) {
        isCatchingUp_ = false;
        return;
    }
    if (changes.moreComing) {
        fetchPass(changes.changeToken, restarted);
        return;
    }
    if (engine_ && refillRun_ && refilling_)
        refilled();
    if (engine_) {
        memory_.keep(std::optional(changes.changeToken));
        const bool showsWorkOrProblem =
            status_.kind() == Status::Kind::working || status_.kind() == Status::Kind::problem;
        // What kept fetches from working is over; a send's trouble still shows.
        fetchMet(Trouble::none, {});
        if (showsWorkOrProblem)
            showOutcome(*engine_);
    }
    isCatchingUp_ = false;
}

void CloudSync::catchUpFailed(const SyncError& error, bool restarted)
{
    isCatchingUp_ = false;
    switch (error.code) {
    case SyncError::zoneNotFound:
    case SyncError::userDeletedZone:
        // Nothing on the server to take: the list here is all there is.
        if (refillRun_ && refilling_ && engine_)
            refilled();
        return;
    case SyncError::changeTokenExpired:
        if (!restarted) {
            memory_.forgetPlace();
            startCatchUp(true);
            return;
        }
        break;
    default:
        break;
    }
    // Shown until a fetch works; logged once for each kind of trouble.
    fetchMet(troubleOf(error), error.description, true);
}

} // namespace quillet
