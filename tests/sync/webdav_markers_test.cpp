// Deletion markers on a scripted server: a marker reaches every computer that still holds the
// saying, whatever this computer kept of the folder and however its copy came to be sent again.

#include "listening_delegate.h"
#include "scripted_device.h"
#include "webdav_device.h"

#include "support/printers.h"

#include "core/uuid_text.h"
#include "sync/webdav_protocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

// Takes what an engine fetches and sends nothing.
class Fetched : public ListeningDelegate {
public:
    // "<name> <type>" of each deletion.
    QStringList deletions;

    void handleEvent(const SyncEngine::Event& event, SyncEngine&) override
    {
        if (const auto* changes = std::get_if<SyncEngine::FetchedRecordZoneChanges>(&event)) {
            for (const RecordDeletion& deletion : changes->deletions)
                deletions.append(deletion.recordID.recordName + u' ' + deletion.recordType);
        }
    }
};

using Answer = ScriptedDavServer::Answer;
using Request = ScriptedDavServer::Request;

// Another computer deletes the record just before this computer's copy of it goes as a new
// file: the copy meets the marker (412).
ScriptedDavServer::Script deletedJustBefore(ScriptedDavServer& server, const QByteArray& name, const QString& type)
{
    return [&server, name, type, done = false](const Request& r) mutable -> std::optional<Answer> {
        if (!done && r.method == "PUT" && r.path.endsWith('/' + name) && r.headers.value("if-none-match") == "*") {
            done = true;
            server.writeFile(name, webdav::encodeDeletionFile(type));
        }
        return std::nullopt;
    };
}

bool isMarker(const std::optional<QByteArray>& file)
{
    return file && file->contains("\ndeleted\n");
}

// What makes a computer send its copy of every record, or of one, as a new file.
struct Loss {
    const char* name;
    std::function<void(ScriptedDavServer&, const QByteArray& record)> apply;
};

const Loss losses[] = {
    {"the file lost by the server",
     [](ScriptedDavServer& server, const QByteArray& record) { server.removeFile(record); }},
    {"the folder removed and made again", [](ScriptedDavServer& server, const QByteArray&) { server.removeFolder(); }},
};

// A collection added here and synced, removed (its marker on the server) and, unless told
// otherwise, added again: the server's files along the way, and another computer that took them
// in on request.
class CollectionHistory {
public:
    Setting s;
    const SharedCollection stoics = stoicsCollection();
    const QByteArray name = stoics.id().toLatin1();
    QByteArray firstCopy;
    QByteArray marker;
    std::optional<SyncDevice> other;
    WebDavSyncEngine* otherEngine = nullptr;

    // Each step, until one does not settle.
    bool add() { return act([&] { s.device.model->addCollection(stoics, s.clock.now); }, false); }
    bool remove() { return act([&] { s.device.model->removeCollection(stoics.id(), s.clock.now); }, true); }
    bool start()
    {
        s.device.model->addCollection(stoics, s.clock.now);
        s.attach();
        if (!waitFor([&] { return s.settled(); }))
            return false;
        firstCopy = *s.server.file(name);
        return true;
    }
    bool removed()
    {
        if (!remove())
            return false;
        marker = *s.server.file(name);
        return true;
    }
    // The other computer's requests carry the password given, by which a script may tell them.
    bool otherComputer(const QString& password = QStringLiteral("pw"))
    {
        other.emplace();
        otherEngine = &attachWebDav(*other, WebDavAccount{s.server.address(), QStringLiteral("ann"), password});
        return waitSettled({&*other});
    }
    bool otherFetches()
    {
        otherEngine->fetchChanges();
        return waitSettled({&*other});
    }
    bool fetches()
    {
        s.engine->fetchChanges();
        return waitFor([&] { return s.settled(); });
    }

private:
    bool act(const std::function<void()>& change, bool leavesMarker)
    {
        change();
        return waitFor([&] { return s.settled() && isMarker(s.server.file(name)) == leavesMarker; });
    }
};

} // namespace

TEST(WebDavMarkersTest, ASayingSentAgainYieldsToAMarkerLeftMeanwhile)
{
    for (const Loss& loss : losses) {
        SCOPED_TRACE(loss.name);
        Setting s;
        const QUuid kept = s.device.add(QStringLiteral("Kept"));
        const QUuid gone = s.device.add(QStringLiteral("Deleted on another computer"));
        s.attach();
        ASSERT_TRUE(waitFor([&] { return s.settled(); })) << s.log().toStdString();

        const QByteArray name = uuidText(gone).toLatin1();
        loss.apply(s.server, name);
        s.server.script = deletedJustBefore(s.server, name, QStringLiteral("Saying"));
        s.engine->fetchChanges();
        const QString conflict = QStringLiteral("PUT /dav/Quillet/%1 412").arg(QString::fromLatin1(name));
        ASSERT_TRUE(waitFor([&] { return s.server.count(conflict) > 0 && s.settled(); })) << s.log().toStdString();
        EXPECT_FALSE(s.device.store().saying(gone));
        EXPECT_TRUE(isMarker(s.server.file(name))) << s.log().toStdString();
        EXPECT_TRUE(s.device.store().saying(kept));
        EXPECT_TRUE(s.server.file(uuidText(kept).toLatin1()));
    }
}

TEST(WebDavMarkersTest, ACollectionSentAgainYieldsToAMarkerButOneAddedHereAnewGoesOverIt)
{
    struct Case {
        const char* name;
        // Synced from here and then lost by the server, or added here for the first time.
        bool syncedBefore;
        bool stays;
    };
    // Once the folder is made again, nothing here tells a copy sent again from a collection
    // added anew, and the collection is kept: only a lost file is tried.
    const Case cases[] = {
        {"synced from here, then lost by the server", true, false},
        {"removed on another computer and added here anew", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Setting s;
        s.device.add(QStringLiteral("Kept"));
        const SharedCollection stoics = stoicsCollection();
        const QByteArray name = stoics.id().toLatin1();
        if (c.syncedBefore)
            s.device.model->addCollection(stoics, s.clock.now);
        s.attach();
        ASSERT_TRUE(waitFor([&] { return s.settled(); })) << s.log().toStdString();

        s.server.script = deletedJustBefore(s.server, name, QStringLiteral("Choices"));
        if (c.syncedBefore) {
            s.server.removeFile(name);
            s.engine->fetchChanges();
        } else {
            s.device.model->addCollection(stoics, s.clock.now);
        }
        const QString conflict = QStringLiteral("PUT /dav/Quillet/%1 412").arg(QString::fromLatin1(name));
        ASSERT_TRUE(waitFor([&] { return s.server.count(conflict) > 0 && s.settled(); })) << s.log().toStdString();
        EXPECT_EQ(s.device.collections().added().size(), c.stays ? 1 : 0);
        EXPECT_EQ(isMarker(s.server.file(name)), !c.stays) << s.log().toStdString();
    }
}

TEST(WebDavMarkersTest, TheCollectionChoicesSentAgainGoOverAMarker)
{
    // They are never deleted: a marker in their place gives way to them.
    for (const Loss& loss : losses) {
        SCOPED_TRACE(loss.name);
        Setting s;
        s.attach();
        ASSERT_TRUE(waitFor([&] { return s.settled(); })) << s.log().toStdString();
        const QByteArray choices = *s.server.file("choices");
        loss.apply(s.server, "choices");
        s.server.script = deletedJustBefore(s.server, "choices", QStringLiteral("Choices"));
        s.engine->fetchChanges();
        // The same choices, in a file that tells it was made again over the marker.
        const auto payload = [](const std::optional<QByteArray>& file) -> std::optional<QByteArray> {
            QString why;
            const auto record = file ? webdav::decodeRecordFile(*file, &why) : std::nullopt;
            if (!record || record->deleted)
                return std::nullopt;
            return record->payload;
        };
        ASSERT_TRUE(waitFor([&] {
            return s.server.count(QStringLiteral("PUT /dav/Quillet/choices 412")) > 0 && s.settled() &&
                   payload(s.server.file("choices")) == payload(choices);
        })) << s.log().toStdString();
    }
}

TEST(WebDavMarkersTest, AMarkerAnEarlierVersionKeptAsAFileOfOthersIsReadAfterTheUpgrade)
{
    Setting s;
    s.device.add(QStringLiteral("Kept"));
    const QUuid gone = s.device.add(QStringLiteral("Deleted on another computer"));
    s.attach();
    ASSERT_TRUE(waitFor([&] { return s.settled(); })) << s.log().toStdString();
    s.device.sync->detach();
    settle();

    // Another computer deletes the saying. A version that knew no markers read the marker as a
    // file of others and kept its tag with no type, in the three-field form of that time.
    const QByteArray name = uuidText(gone).toLatin1();
    s.server.writeFile(name, webdav::encodeDeletionFile(QStringLiteral("Saying")));
    std::optional<SyncEngine::State::Serialization> state = s.device.sync->memory().state();
    ASSERT_TRUE(state);
    QList<QByteArray> lines = state->engineData.split('\n');
    bool replaced = false;
    for (QByteArray& line : lines) {
        if (line.startsWith(name + ' ')) {
            line = name + ' ' + *s.server.tag(name) + ' ';
            replaced = true;
        }
    }
    ASSERT_TRUE(replaced) << state->engineData.constData();
    state->engineData = lines.join('\n');

    // The upgraded program starts from that state: its fetch reads the marker.
    const qsizetype listingsBefore = s.server.count(QStringLiteral("PROPFIND"));
    WebDavSyncEngine engine(WebDavAccount{s.server.address(), QStringLiteral("ann"), QStringLiteral("pw")}, state);
    Fetched fetched;
    engine.setDelegate(&fetched);
    ASSERT_TRUE(
        waitFor([&] { return s.server.count(QStringLiteral("PROPFIND")) > listingsBefore && engine.isIdle(); }));
    engine.setDelegate(nullptr);
    EXPECT_EQ(fetched.deletions, QStringList{QString::fromLatin1(name + " Saying")}) << s.log().toStdString();
}

TEST(WebDavMarkersTest, ACollectionRemovedAndAddedAgainBeforeTheRemovalWentOutStaysEverywhere)
{
    Setting s;
    const SharedCollection stoics = stoicsCollection();
    const QByteArray name = stoics.id().toLatin1();
    s.device.model->addCollection(stoics, s.clock.now);
    s.attach();
    ASSERT_TRUE(waitFor([&] { return s.settled() && s.server.file(name); })) << s.log().toStdString();

    // Both changes are waiting when the next send begins.
    s.device.model->removeCollection(stoics.id(), s.clock.now);
    s.device.model->addCollection(stoics, s.clock.now);
    ASSERT_TRUE(waitFor([&] { return s.settled(); })) << s.log().toStdString();
    EXPECT_EQ(s.device.collections().added().size(), 1);
    EXPECT_FALSE(isMarker(s.server.file(name))) << s.log().toStdString();

    SyncDevice other;
    attachWebDav(other, WebDavAccount{s.server.address(), QStringLiteral("ann"), QStringLiteral("pw")});
    ASSERT_TRUE(waitSettled({&other}));
    EXPECT_EQ(other.collections().added().size(), 1);
}

// The folder is lost with its mark and made again by a computer that sends its copy of a saying
// deleted here, and that copy cannot be read for now (the server answers it with a web page): the
// marker known here goes over it all the same, once its tag is known, and is not taken as there.
TEST(WebDavMarkersTest, AMarkerKnownHereGoesOverACopyThatCannotBeReadInAFolderMadeAgain)
{
    Setting s;
    const QUuid gone = s.device.add(QStringLiteral("Deleted here"));
    s.attach();
    ASSERT_TRUE(waitFor([&] { return s.settled(); })) << s.log().toStdString();
    const QByteArray name = uuidText(gone).toLatin1();
    const QByteArray copy = *s.server.file(name);
    s.device.model->remove(gone, s.clock.now);
    ASSERT_TRUE(waitFor([&] { return s.settled() && isMarker(s.server.file(name)); })) << s.log().toStdString();

    s.server.removeFolder();
    s.server.writeFile(".quillet-zone", QUuid::createUuid().toByteArray(QUuid::WithoutBraces));
    s.server.writeFile(name, copy);
    s.server.script = [&](const Request& r) -> std::optional<Answer> {
        if (r.method == "GET" && r.path.endsWith('/' + name))
            return Answer{200, "<html><body>Sign in</body></html>", {{"Content-Type", "text/html"}}};
        return std::nullopt;
    };
    s.engine->fetchChanges();
    const QString conflict = QStringLiteral("PUT /dav/Quillet/%1 412").arg(QString::fromLatin1(name));
    ASSERT_TRUE(waitFor([&] { return s.server.count(conflict) > 0 && s.engine->leavesRecordsUnread(); }))
        << s.log().toStdString();
    EXPECT_TRUE(waitFor([&] { return isMarker(s.server.file(name)); })) << s.log().toStdString();
    EXPECT_FALSE(s.device.store().saying(gone));
}

// A collection removed, added again and removed again here while the server holds the first
// removal's marker again (sent again by a computer that never read the adding again): the second
// removal goes over that older marker, and a computer that read the adding again removes it too.
TEST(WebDavMarkersTest, ARemovalHereGoesOverAnOlderMarkerOfTheSameCollection)
{
    CollectionHistory h;
    ASSERT_TRUE(h.start() && h.removed() && h.add() && h.otherComputer()) << h.s.log().toStdString();
    ASSERT_EQ(h.other->collections().added().size(), 1);

    h.s.server.writeFile(h.name, h.marker);
    ASSERT_TRUE(h.remove()) << h.s.log().toStdString();
    ASSERT_TRUE(h.otherFetches() && h.fetches()) << h.s.log().toStdString();
    EXPECT_TRUE(h.s.device.collections().added().isEmpty()) << h.s.log().toStdString();
    EXPECT_TRUE(h.other->collections().added().isEmpty()) << h.s.log().toStdString();
    EXPECT_TRUE(isMarker(h.s.server.file(h.name)));
}

// The server put back from a copy older than a removal and an adding again: the computer that
// knew only the removal sends its marker again as it was, and the adding again, which came after
// it, stays on every computer.
TEST(WebDavMarkersTest, AMarkerSentAgainOverAFolderPutBackKeepsItsGenerationAndAnAddingAgainWins)
{
    CollectionHistory h;
    ASSERT_TRUE(h.start() && h.otherComputer() && h.removed() && h.otherFetches()) << h.s.log().toStdString();
    ASSERT_TRUE(h.other->collections().added().isEmpty());
    ASSERT_TRUE(h.add()) << h.s.log().toStdString();

    h.s.server.writeFile(h.name, h.firstCopy);
    ASSERT_TRUE(h.otherFetches() && h.fetches() && h.otherFetches()) << h.s.log().toStdString();
    EXPECT_EQ(h.s.device.collections().added().size(), 1) << h.s.log().toStdString();
    EXPECT_EQ(h.other->collections().added().size(), 1) << h.s.log().toStdString();
}

// A collection added here again goes again over the older marker the server holds once more (a
// folder put back), and meets on its way the marker of another computer that removed this very
// adding again: that later removal wins.
TEST(WebDavMarkersTest, ACopySentAgainOverAnOlderMarkerYieldsToALaterRemovalMetOnItsWay)
{
    CollectionHistory h;
    ASSERT_TRUE(h.start() && h.removed() && h.add()) << h.s.log().toStdString();

    h.s.server.writeFile(h.name, h.marker);
    bool removedElsewhere = false;
    h.s.server.script = [&](const Request& r) -> std::optional<Answer> {
        if (!removedElsewhere && r.method == "PUT" && r.path.endsWith('/' + h.name)) {
            removedElsewhere = true;
            h.s.server.writeFile(h.name, webdav::encodeDeletionFile(QStringLiteral("Choices"), 3));
        }
        return std::nullopt;
    };
    h.s.engine->fetchChanges();
    ASSERT_TRUE(waitFor([&] { return removedElsewhere && h.s.settled(); })) << h.s.log().toStdString();
    EXPECT_TRUE(h.s.device.collections().added().isEmpty()) << h.s.log().toStdString();
    EXPECT_TRUE(isMarker(h.s.server.file(h.name))) << h.s.log().toStdString();
}

// A collection added here again over its removal meets, on its way, a copy another computer sent
// that never learned of the removal; then a third computer, which knew only the removal, sends
// that removal's marker again over the copy. The adding again, the last act, stays.
TEST(WebDavMarkersTest, AnAddingAgainThatMetAnOlderCopyOnItsWayStaysOverTheRemovalSentAgain)
{
    CollectionHistory h;
    ASSERT_TRUE(h.start() && h.removed()) << h.s.log().toStdString();

    bool copySent = false;
    h.s.server.script = [&](const Request& r) -> std::optional<Answer> {
        if (!copySent && r.method == "PUT" && r.path.endsWith('/' + h.name)) {
            copySent = true;
            h.s.server.writeFile(h.name, h.firstCopy);
        }
        return std::nullopt;
    };
    h.s.device.model->addCollection(h.stoics, h.s.clock.now);
    ASSERT_TRUE(waitFor([&] { return copySent && h.s.settled(); })) << h.s.log().toStdString();
    h.s.server.writeFile(h.name, h.marker);
    ASSERT_TRUE(h.fetches()) << h.s.log().toStdString();
    EXPECT_EQ(h.s.device.collections().added().size(), 1) << h.s.log().toStdString();
    EXPECT_FALSE(isMarker(h.s.server.file(h.name))) << h.s.log().toStdString();
}

// A collection removed here while this computer cannot reach the server, and meanwhile removed
// and added again on another computer: the adding again came after the removal here, which goes
// no more, and the collection stays on both.
TEST(WebDavMarkersTest, ARemovalHereWhileAwayYieldsToAnAddingAgainElsewhereMeanwhile)
{
    CollectionHistory h;
    ASSERT_TRUE(h.start() && h.otherComputer(QStringLiteral("other")) && h.other->collections().added().size() == 1)
        << h.s.log().toStdString();
    const QByteArray others = "Basic " + QByteArray("ann:other").toBase64();
    bool away = true;
    h.s.server.script = [&](const Request& r) -> std::optional<Answer> {
        if (away && r.headers.value("authorization") != others)
            return Answer{0, {}, {}};
        return std::nullopt;
    };
    h.s.device.model->removeCollection(h.stoics.id(), h.s.clock.now);
    ASSERT_TRUE(waitFor([&] { return !h.s.pauses.isEmpty(); })) << h.s.log().toStdString();

    h.other->model->removeCollection(h.stoics.id(), h.s.clock.now);
    ASSERT_TRUE(waitSettled({&*h.other}) && isMarker(h.s.server.file(h.name))) << h.s.log().toStdString();
    h.other->model->addCollection(h.stoics, h.s.clock.now);
    ASSERT_TRUE(waitSettled({&*h.other}) && !isMarker(h.s.server.file(h.name))) << h.s.log().toStdString();

    away = false;
    ASSERT_TRUE(h.fetches() && h.otherFetches()) << h.s.log().toStdString();
    EXPECT_EQ(h.s.device.collections().added().size(), 1) << h.s.log().toStdString();
    EXPECT_EQ(h.other->collections().added().size(), 1) << h.s.log().toStdString();
    EXPECT_FALSE(isMarker(h.s.server.file(h.name))) << h.s.log().toStdString();
}

// The list of sayings put back from an older copy while the program was not running, differing
// from the list as it stands only by a saying another computer deleted since (the copy holds it)
// or added since (the copy lacks it): the deletion stays, its marker on the server, and so does
// the adding.
TEST(WebDavMarkersTest, ASayingsFilePutBackBringsNoDeletedSayingBackAndDeletesNothing)
{
    for (const bool deletedElsewhere : {true, false}) {
        SCOPED_TRACE(deletedElsewhere ? "holding a saying deleted since" : "lacking a saying added since");
        Setting s;
        const QUuid kept = s.device.add(QStringLiteral("Kept all along"));
        const QUuid shared = s.device.add(QStringLiteral("Known to both"));
        s.attach();
        ASSERT_TRUE(waitFor([&] { return s.settled(); })) << s.log().toStdString();
        SyncDevice other;
        WebDavSyncEngine& otherEngine =
            attachWebDav(other, WebDavAccount{s.server.address(), QStringLiteral("ann"), QStringLiteral("pw")});
        ASSERT_TRUE(waitSettled({&other}));
        ASSERT_TRUE(other.store().saying(shared));

        QFile file(s.device.listPath(QStringLiteral("sayings.json")));
        const auto list = [&] {
            if (!file.open(QIODevice::ReadOnly))
                return QJsonArray();
            const QJsonArray read = QJsonDocument::fromJson(file.readAll()).array();
            file.close();
            return read;
        };
        const auto entryOf = [](const QUuid& id) {
            return [id](const QJsonValue& entry) {
                return entry.toObject().value(QStringLiteral("id")).toString() == uuidText(id);
            };
        };
        const QJsonArray before = list();
        QUuid changed = shared;
        if (deletedElsewhere)
            other.model->remove(shared, s.clock.now);
        else
            changed = other.add(QStringLiteral("Added elsewhere"));
        ASSERT_TRUE(waitSettled({&other}));
        s.engine->fetchChanges();
        ASSERT_TRUE(waitFor([&] { return s.settled(); })) << s.log().toStdString();
        ASSERT_EQ(s.device.store().saying(changed).has_value(), !deletedElsewhere);

        // The file as it stands (the shows stamped here since stay), but for that one saying.
        QJsonArray putBack = list();
        if (deletedElsewhere) {
            const auto deleted = std::ranges::find_if(before, entryOf(changed));
            ASSERT_NE(deleted, before.end());
            putBack.append(*deleted);
        } else {
            const auto added = std::ranges::find_if(putBack, entryOf(changed));
            ASSERT_NE(added, putBack.end());
            putBack.erase(added);
        }
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(putBack).toJson());
        file.close();
        s.device.restart();
        ASSERT_EQ(s.device.store().saying(changed).has_value(), deletedElsewhere);
        s.attach();
        ASSERT_TRUE(waitFor([&] { return s.settled(); })) << s.log().toStdString();
        // What a computer new to the folder would take from it now, and then the other computer.
        const std::optional<QByteArray> onServer = s.server.file(uuidText(changed).toLatin1());
        ASSERT_TRUE(onServer) << s.log().toStdString();
        EXPECT_EQ(isMarker(onServer), deletedElsewhere) << s.log().toStdString();
        otherEngine.fetchChanges();
        ASSERT_TRUE(waitSettled({&other}));
        for (const SyncDevice* device : {&s.device, &other}) {
            const char* which = device == &other ? "other" : "put back";
            EXPECT_EQ(device->store().saying(changed).has_value(), !deletedElsewhere) << which;
            EXPECT_TRUE(device->store().saying(kept)) << which;
        }
    }
}

// The server holds a copy of the collection older than its removal here (a folder put back, or a
// folder made again into which a computer that never learned of the removal sent its copy). The
// removal goes again over that copy, and while it is on its way (turned away for a moment, or
// beaten by another computer sending the same marker), the user adds the collection again: the
// adding, the last act, goes out one generation past the removal and stays, also once a computer
// that knew only the removal sends it again.
TEST(WebDavMarkersTest, AnAddingAgainWhileTheRemovalGoesAgainOverAnOlderCopyStays)
{
    struct Case {
        const char* name;
        bool folderMadeAgain;
        // Another computer's marker gets there first (412), or the server turns it away (503).
        bool beaten;
    };
    const Case cases[] = {
        {"folder made again, the removal turned away", true, false},
        {"folder made again, the removal beaten", true, true},
        {"folder put back, the removal turned away", false, false},
        {"folder put back, the removal beaten", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectionHistory h;
        ASSERT_TRUE(h.start() && h.removed()) << h.s.log().toStdString();
        if (c.folderMadeAgain) {
            h.s.server.removeFolder();
            h.s.server.writeFile(".quillet-zone", QUuid::createUuid().toByteArray(QUuid::WithoutBraces));
        }
        h.s.server.writeFile(h.name, h.firstCopy);
        bool added = false;
        h.s.server.script = [&](const Request& r) -> std::optional<Answer> {
            if (added || r.method != "PUT" || !r.path.endsWith('/' + h.name) || !r.headers.contains("if-match"))
                return std::nullopt;
            added = true;
            h.s.device.model->addCollection(h.stoics, h.s.clock.now);
            if (!c.beaten)
                return Answer{503, {}, {}};
            h.s.server.writeFile(h.name, h.marker);
            return std::nullopt;
        };
        ASSERT_TRUE(h.fetches() && added && h.fetches()) << h.s.log().toStdString();
        QString why;
        const auto file = webdav::decodeRecordFile(h.s.server.file(h.name).value_or(QByteArray()), &why);
        ASSERT_TRUE(file) << why.toStdString();
        EXPECT_FALSE(file->deleted) << h.s.log().toStdString();
        EXPECT_EQ(file->generation, 2);

        h.s.server.writeFile(h.name, h.marker);
        ASSERT_TRUE(h.fetches()) << h.s.log().toStdString();
        EXPECT_EQ(h.s.device.collections().added().size(), 1) << h.s.log().toStdString();
        EXPECT_FALSE(isMarker(h.s.server.file(h.name))) << h.s.log().toStdString();
    }
}
