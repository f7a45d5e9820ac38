#pragma once

// A saying model over files in a temporary folder and in-memory defaults, with a picker whose
// choice is predictable, for the model's tests.

#include "core/saying_model.h"
#include "core/user_defaults.h"

#include "support/collection_fixture.h"
#include "support/moments.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

namespace quillet::testing {

// Winter time in Berlin (UTC+1): the moment at the given local clock time.
inline Date berlin(int year, unsigned month, unsigned day, int hour = 0, int minute = 0, double second = 0)
{
    return utc(year, month, day, hour, minute, second).adding(-3600);
}

class ModelFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    MemoryUserDefaults defaults;
    const Calendar calendar = calendarOf("Europe/Berlin");
    // The excluded id of every picker call, in order.
    QList<std::optional<QUuid>> excludedByPicks;

    QString sayingsPath() const { return dir.filePath(QStringLiteral("sayings.json")); }

    // The picker takes the first awake saying other than the excluded one, own sayings first,
    // and the first awake one when there is no other, as the weighted picker does.
    SayingModel::Picker firstAwake()
    {
        return [this](const QList<Saying>& own, const QList<Saying>& collected, double,
                      const std::optional<QUuid>& excluding) -> std::optional<Saying> {
            excludedByPicks.append(excluding);
            const QList<Saying> all = own + collected;
            for (const Saying& saying : all) {
                if (!saying.isResting && (!excluding || saying.id != *excluding))
                    return saying;
            }
            for (const Saying& saying : all) {
                if (!saying.isResting)
                    return saying;
            }
            return std::nullopt;
        };
    }

    std::unique_ptr<SayingModel> make(Date now, const QList<SayingCollection>& library = shipped())
    {
        return std::make_unique<SayingModel>(
            std::make_unique<SayingStore>(sayingsPath()),
            std::make_unique<CollectionStore>(library, dir.filePath(QStringLiteral("collections.json"))), defaults, now,
            firstAwake());
    }

    // Stores a last delivery before the model is built, so it is no first launch.
    void storeLastDelivery(Date at) { defaults.setDouble(QStringLiteral("lastDeliveryAt"), at.secondsSince1970()); }

    static QUuid addOwn(SayingModel& model, const QString& text, Date now = Date(700000000))
    {
        return model.store().add(text, QString(), 0, now)->id;
    }

    // How often the defaults key was written (set or removed) since the mark.
    qsizetype writesOf(const QString& key, qsizetype since = 0) const
    {
        return defaults.writes().mid(since).count(key);
    }
};

} // namespace quillet::testing
