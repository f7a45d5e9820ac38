#include "cloud_sync.h"

#include "core/collection_store.h"
#include "core/saying_model.h"
#include "core/saying_store.h"
#include "core/user_defaults.h"

#include <QTimer>

namespace quillet {

CloudSync::CloudSync(SayingModel& model, const QString& folder, UserDefaults& defaults, QObject* parent)
    : QObject(parent), model_(model), folder_(folder), defaults_(defaults)
{
    isOn_ = defaults_.boolean(QStringLiteral("syncOn")).value_or(true);

    // Local changes become record changes only while an engine is attached.
    model_.store().onChange = [this](const SayingStore::Change&) {
        if (!engine_)
            return;
    };
    model_.collections().onChange = [this] {
        if (!engine_)
            return;
    };
    model_.collections().onAddedChange = [this](const CollectionStore::AddedChange&) {
        if (!engine_)
            return;
    };
    model_.onTimesChange = [this] {
        if (!engine_)
            return;
    };
}

void CloudSync::setStatus(const Status& status)
{
    if (status_ == status)
        return;
    status_ = status;
    emit statusChanged();
}

void CloudSync::fetchNow()
{
    if (!engine_)
        return;
    QTimer::singleShot(0, this, &CloudSync::catchUp);
}

void CloudSync::catchUp()
{
    if (!engine_)
        return;
}

} // namespace quillet
