// Record files a scripted server fails to give. A server error is a failure of the fetch, tried
// again after the usual pauses until the file comes; a file that fails for reasons of its own is
// left so that it holds nothing back, keeps what is known of it, is tried again later, and the
// status says that something could not be read meanwhile.

#include "scripted_device.h"
#include "webdav_device.h"

#include "support/log_capture.h"

#include "core/json.h"
#include "core/uuid_text.h"
#include "sync/webdav_protocol.h"

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

using Answer = ScriptedDavServer::Answer;
using Request = ScriptedDavServer::Request;

const QString editedThere = QStringLiteral("Edited on the other computer");

} // namespace

TEST(WebDavFileReadsTest, ServerErrorsOnAFileAreTriedAgainUntilTheOtherComputersEditArrives)
{
    for (const int status : {500, 502, 504}) {
        SCOPED_TRACE(status);
        Setting s;
        const QUuid id = s.device.add(QStringLiteral("Written here"));
        // Shown already: nothing here changes it when the other computer's records come in.
        s.device.model->ensureCurrent(s.clock.now);
        s.attach();
        ASSERT_TRUE(waitFor([&] { return s.settled(); })) << s.log().toStdString();
        SyncDevice other;
        attachWebDav(other, WebDavAccount{s.server.address(), QStringLiteral("ann"), QStringLiteral("pw")});
        ASSERT_TRUE(waitSettled({&other})) << s.log().toStdString();
        ASSERT_TRUE(other.store().saying(id));
        s.clock.now = s.clock.now.adding(60);
        SayingDraft draft(*other.store().saying(id));
        draft.text = editedThere;
        other.store().edit(id, draft, s.clock.now);
        ASSERT_TRUE(waitSettled({&other})) << s.log().toStdString();

        // More failures in a row than a file that fails for itself is given.
        const QByteArray path = "/dav/Quillet/" + uuidText(id).toLatin1();
        constexpr int failures = 5;
        int failed = 0;
        s.server.script = [&](const Request& r) -> std::optional<Answer> {
            if (r.method != "GET" || r.path != path || failed >= failures)
                return std::nullopt;
            ++failed;
            return Answer{status, {}, {}};
        };
        bool upToDateWhileFailing = false;
        QObject::connect(s.device.sync.get(), &CloudSync::statusChanged, s.engine, [&] {
            upToDateWhileFailing = upToDateWhileFailing || (failed < failures && s.device.sync->status().kind() ==
                                                                                     CloudSync::Status::Kind::upToDate);
        });
        s.engine->fetchChanges();
        ASSERT_TRUE(waitFor([&] { return s.settled() && s.device.store().saying(id)->text == editedThere; }))
            << s.log().toStdString();
        EXPECT_EQ(failed, failures);
        EXPECT_FALSE(upToDateWhileFailing);
        // The usual pauses, longer after each failure.
        ASSERT_EQ(s.pauses.size(), failures);
        for (qsizetype i = 0; i < s.pauses.size(); ++i)
            EXPECT_EQ(s.pauses[i], std::min(firstPause << i, lastPause)) << i;
    }
}

TEST(WebDavFileReadsTest, AFileThatFailsForItselfIsLeftShownAsAProblemAndTriedAgainLater)
{
    // What happens while the file is left.
    enum class Then { givenAgain, lost, deletedHere };
    struct Case {
        const char* name;
        Then then;
    };
    const Case cases[] = {
        {"the server gives it again, unchanged", Then::givenAgain},
        {"the server loses it", Then::lost},
        {"the saying is deleted here", Then::deletedHere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Setting s;
        s.leftRetry = std::chrono::milliseconds(200);
        const QUuid id = s.device.add(QStringLiteral("Written here"));
        s.attach();
        ASSERT_TRUE(waitFor([&] { return s.settled(); })) << s.log().toStdString();

        // Another computer's edit, in a file this computer is refused.
        Saying there = *s.device.store().saying(id);
        there.text = editedThere;
        there.modifiedAt = s.clock.now.adding(120);
        json::StreamWriter payload(json::Layout::compact);
        there.writeJson(payload, json::DateCoding::secondsSince2001);
        const QByteArray name = uuidText(id).toLatin1();
        s.server.writeFile(name, webdav::encodeRecordFile(QStringLiteral("Saying"), payload.take()));
        s.server.script = [&](const Request& r) {
            return r.method == "GET" && r.path.endsWith('/' + name) ? std::optional(Answer{403, {}, {}}) : std::nullopt;
        };
        LogCapture log;
        s.engine->fetchChanges();
        const QString refused = QStringLiteral("GET /dav/Quillet/%1 403").arg(QString::fromLatin1(name));
        const CloudSync::Status problem = CloudSync::Status::problem(QStringLiteral(
            "Your sync server gave answers Quillet can't use. Your list is safe here, and Quillet will try again."));
        ASSERT_TRUE(waitFor([&] {
            return s.server.count(refused) >= 3 && s.engine->isIdle() && s.device.sync->status() == problem;
        })) << s.device.sync->status().text().toStdString()
            << '\n'
            << s.log().toStdString();
        EXPECT_TRUE(log.text().contains(QString::fromLatin1(name))) << log.text().toStdString();

        switch (c.then) {
        case Then::givenAgain:
            // Tried again later, though it did not change.
            s.server.script = nullptr;
            ASSERT_TRUE(waitFor([&] { return s.settled() && s.device.store().saying(id)->text == editedThere; }))
                << s.log().toStdString();
            break;
        case Then::lost:
            // Its loss is seen: the copy here goes again.
            s.server.removeFile(name);
            s.engine->fetchChanges();
            ASSERT_TRUE(waitFor([&] { return s.settled() && s.server.file(name); })) << s.log().toStdString();
            EXPECT_TRUE(s.server.file(name)->contains("Written here"));
            break;
        case Then::deletedHere:
            // A deletion wins over whatever the file holds: its marker goes.
            s.device.store().remove(id);
            ASSERT_TRUE(waitFor([&] { return s.settled() && s.server.file(name)->contains("\ndeleted\n"); }))
                << s.log().toStdString();
            break;
        }
    }
}

// A collection added here again meets a 412, and the server's copy read after it is no record
// (an empty 200, a web page, a file without a tag): the adding stays pending and goes again
// over the removal's marker, instead of being dropped.
TEST(WebDavFileReadsTest, AChangeWhoseServerCopyCannotBeReadAfterA412GoesAgain)
{
    struct Case {
        const char* name;
        Answer copy;
    };
    const Case cases[] = {
        {"an empty 200", Answer{200, {}, {{"Content-Type", "text/html"}}}},
        {"a web page", Answer{200, "<html><body>Welcome</body></html>", {{"Content-Type", "text/html"}}}},
        {"the marker without a tag",
         Answer{200, webdav::encodeDeletionFile(QStringLiteral("Choices"), 1),
                {{"Content-Type", "application/octet-stream"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Setting s;
        const SharedCollection stoics = stoicsCollection();
        const QByteArray name = stoics.id().toLatin1();
        s.device.model->addCollection(stoics, s.clock.now);
        s.attach();
        ASSERT_TRUE(waitFor([&] { return s.settled() && s.server.file(name); })) << s.log().toStdString();
        s.device.model->removeCollection(stoics.id(), s.clock.now);
        ASSERT_TRUE(waitFor([&] { return s.settled() && s.server.file(name)->contains("\ndeleted\n"); }))
            << s.log().toStdString();

        // The first write of the adding again meets 412, and the copy read after it is refused.
        bool conflicted = false;
        bool readBack = false;
        s.server.script = [&](const Request& r) -> std::optional<Answer> {
            if (!r.path.endsWith('/' + name))
                return std::nullopt;
            if (!conflicted && r.method == "PUT") {
                conflicted = true;
                return Answer{412, {}, {}};
            }
            if (conflicted && !readBack && r.method == "GET") {
                readBack = true;
                return c.copy;
            }
            return std::nullopt;
        };
        s.device.model->addCollection(stoics, s.clock.now);
        ASSERT_TRUE(waitFor([&] {
            return readBack && s.settled() && s.server.file(name) && !s.server.file(name)->contains("\ndeleted\n");
        })) << s.log().toStdString();
        EXPECT_EQ(s.device.collections().added().size(), 1);

        SyncDevice other;
        attachWebDav(other, WebDavAccount{s.server.address(), QStringLiteral("ann"), QStringLiteral("pw")});
        ASSERT_TRUE(waitSettled({&other})) << s.log().toStdString();
        EXPECT_EQ(other.collections().added().size(), 1);
    }
}
