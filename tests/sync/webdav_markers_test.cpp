// Deletion markers on a scripted server: a marker reaches every computer that still holds the
// saying, whatever this computer kept of the folder and however its copy came to be sent again.

#include "scripted_device.h"

#include "support/printers.h"

#include "core/uuid_text.h"
#include "sync/webdav_protocol.h"

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

// Takes what an engine fetches and sends nothing.
class Fetched : public SyncEngineDelegate {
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
    std::optional<SyncEngine::RecordZoneChangeBatch> nextRecordZoneChangeBatch(const SyncEngine::SendChangesContext&,
                                                                               SyncEngine&) override
    {
        return std::nullopt;
    }
};

} // namespace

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
    ASSERT_TRUE(waitFor([&] { return s.server.count(QStringLiteral("PROPFIND")) > listingsBefore && engine.isIdle(); }));
    engine.setDelegate(nullptr);
    EXPECT_EQ(fetched.deletions, QStringList{QString::fromLatin1(name + " Saying")}) << s.log().toStdString();
}
