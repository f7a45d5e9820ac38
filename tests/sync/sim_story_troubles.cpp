// Server troubles the first stories never met: a file the server will not give for reasons of its
// own (forbidden, missing while listed, a conflict, larger than a record may be) while its writes
// go through, the folder's mark among them; a listing that leaves files out; a listing that
// answers 404 while the folder is there. They come between the steps of a story now and then,
// drawn from a random source of their own, so that the other steps are drawn as they were. From
// the same source, the same words typed on two computers hold themes and kinds, or no note.

#include "sim_story.h"

namespace quillet::testing {

void SimStory::troubleStep()
{
    SimServer& server = world_.server;
    SimServer::Faults& faults = server.faults;
    const auto below = [this](int bound) { return int(std::uniform_int_distribution<int>(0, bound - 1)(troubles_)); };
    QStringList names;
    for (auto it = server.files().cbegin(); it != server.files().cend(); ++it) {
        if (!it.key().startsWith(u'.') || it.key() == QLatin1String(".quillet-zone"))
            names.append(it.key());
    }
    if (names.isEmpty())
        return;
    const QString file = names.at(below(int(names.size())));
    const QUuid id = QUuid::fromString(file);
    const QString shown = id.isNull() ? file : nameOf(id);
    const int steps = 1 + below(6);
    switch (below(3)) {
    case 0: {
        static const int statuses[] = {403, 404, 409, 0};
        faults.refusedRead = file;
        faults.refusedReadStatus = statuses[below(4)];
        note(faults.refusedReadStatus == 0
                 ? QStringLiteral("the server gives %1 larger than a record may be").arg(shown)
                 : QStringLiteral("the server answers %1 for reads of %2").arg(faults.refusedReadStatus).arg(shown));
        lastFor(steps, QStringLiteral("refused reads of %1").arg(shown), [&faults] { faults.refusedRead.clear(); });
        break;
    }
    case 1: {
        QSet<QString> left;
        for (const QString& name : std::as_const(names)) {
            if (!name.startsWith(u'.') && below(3) == 0)
                left.insert(name);
        }
        if (left.isEmpty())
            return;
        faults.unlisted = left;
        note(QStringLiteral("the listing leaves out %1 files").arg(left.size()));
        lastFor(steps, QStringLiteral("files left out of the listing"), [&faults] { faults.unlisted.clear(); });
        break;
    }
    default:
        faults.listingMisrouted = true;
        note(QStringLiteral("the folder's listing answers 404"));
        lastFor(steps, QStringLiteral("the listing's 404s"), [&faults] { faults.listingMisrouted = false; });
        break;
    }
}

void SimStory::sameWordsExtras(SayingDraft& draft, int act)
{
    const auto below = [this](int bound) { return int(std::uniform_int_distribution<int>(0, bound - 1)(troubles_)); };
    if (below(3) != 0)
        return;
    // A theme of its own, so that a copy without a note still brings something to a fold.
    draft.themes = QStringList{QStringLiteral("theme %1").arg(act)};
    // The same theme in another letter case on the other copy is one theme.
    draft.themes.append(below(2) == 0 ? QStringLiteral("Shared theme") : QStringLiteral("shared THEME"));
    if (below(2) == 0)
        draft.note.clear();
    if (below(2) == 0)
        draft.kind = allKinds().at(below(int(allKinds().size())));
}

} // namespace quillet::testing
