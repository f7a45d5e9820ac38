// Another computer's edit that was not taken in here, because its file came cut off or could
// not be read, is not written over by the next save here: the save meets a changed copy.

#include "scripted_device.h"

#include "core/json.h"
#include "core/uuid_text.h"
#include "sync/webdav_protocol.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;
using namespace std::chrono_literals;

namespace {

QByteArray sayingFile(const Saying& saying)
{
    json::StreamWriter payload(json::Layout::compact);
    saying.writeJson(payload, json::DateCoding::secondsSince2001);
    return webdav::encodeRecordFile(QStringLiteral("Saying"), payload.take());
}

// The text of the saying in a file on the server.
QString textOnServer(const ScriptedDavServer& server, const QByteArray& name)
{
    QString why;
    const auto file = webdav::decodeRecordFile(server.file(name).value_or(QByteArray()), &why);
    const auto document = file ? json::parse(file->payload) : std::nullopt;
    return document ? document->toObject().value(QStringLiteral("text")).toString() : why;
}

} // namespace

TEST(WebDavPartialReadTest, AnEditNotTakenInHereIsNotWrittenOverByTheNextSave)
{
    struct Case {
        const char* name;
        // The connection closes halfway through the file while the fetch reads it.
        bool cutOff;
        // The file holds a saying this computer can read.
        bool readable;
    };
    const Case cases[] = {
        {"the file cut off on its way", true, true},
        {"a file this computer cannot read", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Setting s;
        const QUuid id = s.device.add(QStringLiteral("Kept here"));
        s.device.model->ensureCurrent(s.clock.now);
        s.attach();
        ASSERT_TRUE(waitFor([&] { return s.settled(); })) << s.log().toStdString();
        // A failed fetch is not tried again while the test looks.
        WebDavSyncEngine::Timing timing;
        timing.sendDelay = 5ms;
        timing.conflictDelay = 10ms;
        timing.firstRetry = timing.lastRetry = std::chrono::hours(1);
        s.engine->setTiming(timing);

        const QByteArray name = uuidText(id).toLatin1();
        Saying there = *s.device.store().saying(id);
        there.text = QStringLiteral("Changed there");
        there.modifiedAt = s.clock.now.adding(3600);
        const QByteArray theirs =
            c.readable ? sayingFile(there)
                       : webdav::encodeRecordFile(QStringLiteral("Saying"), R"({"id":"a later version's form)");
        s.server.writeFile(name, theirs);
        bool cutting = c.cutOff;
        s.server.script = [&](const ScriptedDavServer::Request& r) -> std::optional<ScriptedDavServer::Answer> {
            if (!cutting || r.method != "GET" || !r.path.endsWith(name))
                return std::nullopt;
            ScriptedDavServer::Answer answer = s.server.folder(r);
            answer.cutAfter = answer.body.size() / 2;
            return answer;
        };
        const QString read = QStringLiteral("GET /dav/Quillet/") + QString::fromLatin1(name);
        s.engine->fetchChanges();
        ASSERT_TRUE(waitFor([&] { return s.server.count(read) >= 1 && s.engine->isIdle(); })) << s.log().toStdString();
        EXPECT_EQ(s.device.store().saying(id)->text, QStringLiteral("Kept here"));

        // Edited here before the file is read whole.
        cutting = false;
        s.edit(id, QStringLiteral("Changed here"));
        s.engine->sendChanges();
        ASSERT_TRUE(waitFor([&] { return s.engine->isIdle() && s.device.pending().isEmpty(); }))
            << s.log().toStdString();

        EXPECT_GE(s.server.count(QStringLiteral("PUT /dav/Quillet/%1 412").arg(QString::fromLatin1(name))), 1)
            << s.log().toStdString();
        // The other computer's edit survives, here too when it can be read (show counts merged).
        if (c.readable) {
            EXPECT_EQ(textOnServer(s.server, name), there.text);
            EXPECT_EQ(s.device.store().saying(id)->text, there.text);
        } else {
            EXPECT_EQ(s.server.file(name), theirs);
        }
    }
}
