// The maker's catalogue: the host application first, then the maker's other apps. Four of them
// have sites of their own; the others have pages on the maker's main host.

#include "studio.h"

#include "colophon/studio_settings.h"

#include <QCoreApplication>

namespace quillet {

namespace {

// Plain pointers to literals let the table exist without building a QString or asking for a
// translation before studioCatalogue() runs.
struct Row {
    const char* id;
    const char* name;
    const char* line;
    const char* address; // a path on the main host, or a whole address
};

// QT_TRANSLATE_NOOP only marks a sentence for the translation tools and leaves the source text in
// the row. Its context, "Studio", must stay equal to the one used in the lookup below, or the
// translations are not found.
const Row rows[] = {
    {"quillet", "Quillet",
     QT_TRANSLATE_NOOP("Studio", "One of your own sayings in your computer's tray, every morning."), "/quillet/"},
    {"tally", "Tally", QT_TRANSLATE_NOOP("Studio", "Counters for the small things you want to do more of, or less."),
     "/tally/"},
    {"lumen", "Lumen", QT_TRANSLATE_NOOP("Studio", "Long articles as clean pages, saved for a quiet moment."),
     "https://lumen.example.org/"},
    {"kettle", "Kettle", QT_TRANSLATE_NOOP("Studio", "A tea timer that knows how long each leaf wants."), "/kettle/"},
    {"harbour", "Harbour", QT_TRANSLATE_NOOP("Studio", "A calm home for the files you keep coming back to."),
     "https://harbour.example.org/"},
    {"stride", "Stride", QT_TRANSLATE_NOOP("Studio", "Walks and runs on your wrist, without the leaderboard."),
     "/stride/"},
    {"margin", "Margin", QT_TRANSLATE_NOOP("Studio", "Notes in the margin of any web page, kept in one place."),
     "https://margin.example.org/"},
    {"cadence", "Cadence", QT_TRANSLATE_NOOP("Studio", "A practice metronome that keeps count of your sessions."),
     "/cadence/"},
    {"parcel", "Parcel", QT_TRANSLATE_NOOP("Studio", "Every parcel on its way, in one quiet list."),
     "https://parcel.example.org/"},
    {"hush", "Hush", QT_TRANSLATE_NOOP("Studio", "Rain, wind and white noise for focus, with a sleep timer."),
     "/hush/"},
};

} // namespace

QList<StudioApp> studioCatalogue()
{
    QList<StudioApp> apps;
    for (const Row& row : rows) {
        QString address = QString::fromUtf8(row.address);
        if (address.startsWith(QLatin1Char('/')))
            address.prepend(QStringLiteral("https://") + QString::fromUtf8(StudioSettings::host));
        const QString id = QString::fromUtf8(row.id);
        // The sentence is translated here, and Studio::apps() keeps the result, so a translator
        // has to be installed before the first call there; a later change of language does not
        // reach these texts. The id is passed twice because it also names the icon.
        apps.append(StudioApp{id, QString::fromUtf8(row.name), QCoreApplication::translate("Studio", row.line),
                              Studio::address(address), id});
    }
    return apps;
}

} // namespace quillet
