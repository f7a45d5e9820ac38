#pragma once

// The library window's content over a model with files in a temporary folder, in-memory
// defaults (the model's and the standard ones) and a frozen clock.

#include "core/clock.h"
#include "core/saying_model.h"
#include "library/main_window_view.h"
#include "library/window_router.h"
#include "sync/cloud_sync.h"

#include "support/model_fixture.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>

namespace quillet::testing {

class LibraryFixture : public ModelFixture {
protected:
    const Date now = berlin(2024, 3, 4, 9);
    clock::Override frozen{now};
    MemoryUserDefaults standard;
    std::unique_ptr<SayingModel> model;
    std::unique_ptr<WindowRouter> router;
    std::unique_ptr<CloudSync> sync;
    std::unique_ptr<MainWindowView> window;

    // Builds the model over what the sayings file holds now, and the window on top of it.
    void build(const QList<SayingCollection>& library = {})
    {
        model = make(now, library);
        router = std::make_unique<WindowRouter>(standard);
        sync = std::make_unique<CloudSync>(*model, dir.path(), defaults);
        window = std::make_unique<MainWindowView>(*model, *router, SettingsActions{}, *sync, standard);
        window->resize(640, 640);
        window->show();
        settle();
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // An own saying with the given fields; the rest empty, awake, never shown.
    static Saying own(int n, const QString& text, int rating = 0, Date addedAt = Date(700000000))
    {
        return Saying(QUuid::fromString(QStringLiteral("33333333-0000-0000-0000-%1").arg(n, 12, 16, QLatin1Char('0'))),
                      text, QString(), std::nullopt, QString(), QString(), {}, QString(), rating, false, addedAt,
                      std::nullopt, std::nullopt, 0, std::nullopt);
    }

    // Puts the sayings into the store as they are (ids, dates and all), in order.
    void seed(const QList<Saying>& sayings) { model->store().apply(sayings, {}); }

    template <typename T = QWidget>
    T* find(const QString& name) const
    {
        return window->findChild<T*>(name);
    }
};

} // namespace quillet::testing
