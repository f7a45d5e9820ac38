// What the sync keeps of each record: telling changed and gone records apart in a walk, the
// digests of earlier versions, and the kept form.

#include "sync/kept_records.h"

#include "core/uuid_text.h"
#include "sync/cloud_sync.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

using namespace quillet;

namespace {

// Checks the store of kept records through its own calls: remember() puts in a record's fields and
// perhaps a digest, a walk from beginWalk() over meet() to endWalk() compares it with what the
// device holds, and toBytes() and fromBytes() carry it to its kept form and back. Given a payload,
// meet() tells whether it matches the digest; endWalk() names the records with a digest that were
// not met. Digests come in two kinds, payloadDigest() and the plain SHA-256 of earlier versions,
// which this function makes for the tests.
QByteArray sha256(const QByteArray& payload)
{
    return QCryptographicHash::hash(payload, QCryptographicHash::Sha256);
}

// The order in which a walk names missing records is not part of what is tested, so both sides are
// sorted. The list is taken by value and the caller's stays as it was.
QStringList sortedNames(QStringList names)
{
    names.sort();
    return names;
}

} // namespace

// Each id stands for one situation, and the records left out of the walk differ in one point: one
// has a digest and is reported gone, the other has none and is passed over.
TEST(KeptRecordsTest, AWalkTellsChangedPayloadsAndNamesWhatIsGoneOfWhatHadAKnownContent)
{
    const QUuid same = QUuid::createUuid();
    const QUuid changed = QUuid::createUuid();
    const QUuid gone = QUuid::createUuid();
    const QUuid goneUnknown = QUuid::createUuid();
    const QUuid unknown = QUuid::createUuid();
    // The same id in lower case names another record.
    const QString lowerCase = uuidText(same).toLower();
    KeptRecords kept;
    kept.remember(uuidText(same), "fields", KeptRecords::payloadDigest("same"));
    kept.remember(uuidText(changed), "fields", KeptRecords::payloadDigest("before"));
    kept.remember(uuidText(gone), "fields", KeptRecords::payloadDigest("gone"));
    kept.remember(uuidText(goneUnknown), "fields", std::nullopt);
    kept.remember(uuidText(unknown), "fields", std::nullopt);
    kept.remember(QStringLiteral("choices"), "fields", KeptRecords::payloadDigest("choices"));
    kept.remember(QStringLiteral("added-0123456789abcdef"), "fields", KeptRecords::payloadDigest("added"));
    kept.remember(lowerCase, "fields", KeptRecords::payloadDigest("lower"));

    KeptRecords::Digester digester;
    // The second round must give the same answers. That shows that beginWalk() clears the earlier
    // marks, and that meeting a changed payload does not replace the digest it was compared with.
    for (int walk = 0; walk < 2; ++walk) {
        kept.beginWalk();
        EXPECT_TRUE(kept.meet(same, "same", digester));
        // A saying listed twice is met twice, and counts once.
        EXPECT_TRUE(kept.meet(uuidText(same), "same", digester));
        EXPECT_FALSE(kept.meet(changed, "after", digester));
        // A record kept without a digest cannot be called unchanged, whatever the payload, so it
        // is reported as differing.
        EXPECT_FALSE(kept.meet(unknown, "anything", digester));
        // An id that was never kept also counts as changed. Meeting it adds no record, or the next
        // walk would find it missing.
        EXPECT_FALSE(kept.meet(QUuid::createUuid(), "new", digester));
        EXPECT_TRUE(kept.meet(QStringLiteral("choices"), "choices", digester));
        // Meeting by name alone marks the record as present without comparing any content.
        kept.meet(lowerCase);
        // Only records whose content was known can be gone; a change of content is no deletion.
        EXPECT_EQ(sortedNames(kept.endWalk()), sortedNames({uuidText(gone), QStringLiteral("added-0123456789abcdef")}))
            << walk;
    }

    kept.beginWalk();
    for (const QUuid& id : {same, changed, gone, goneUnknown, unknown})
        kept.meet(uuidText(id));
    kept.meet(QStringLiteral("choices"));
    kept.meet(QStringLiteral("added-0123456789abcdef"));
    // Everything but the lower-case name was met, although the same id in upper case was. Names
    // are told apart by case here.
    EXPECT_EQ(kept.endWalk(), QStringList{lowerCase});
    // No new walk is begun, so the marks still stand. With its digest forgotten, the unmet record
    // has no known content any more and is no longer named.
    kept.forgetDigest(lowerCase);
    EXPECT_EQ(kept.endWalk(), QStringList());
}

// An old digest can be replaced only when the payload is known to match it. The times match and
// move to the current kind; the choices differ and keep the old digest, because a new one would
// hide that they have still to be sent.
TEST(KeptRecordsTest, AnEarlierDigestIsComparedAsItIsAndGivesWayToTheCurrentKindOnlyWhenItMatches)
{
    KeptRecords kept;
    kept.remember(QStringLiteral("times"), "fields", sha256("times"));
    kept.remember(QStringLiteral("choices"), "fields", sha256("choices"));
    KeptRecords::Digester digester;
    kept.beginWalk();
    EXPECT_TRUE(kept.meet(QStringLiteral("times"), "times", digester));
    EXPECT_FALSE(kept.meet(QStringLiteral("choices"), "choices changed here", digester));

    EXPECT_EQ(kept.digest(QStringLiteral("times")), KeptRecords::payloadDigest("times"));
    EXPECT_EQ(kept.digest(QStringLiteral("choices")), sha256("choices"));
    EXPECT_EQ(KeptRecords::payloadDigest("times").size(), KeptRecords::digestSize);
    // Met again, the current kind tells the same, and the earlier one still tells the change.
    kept.beginWalk();
    EXPECT_TRUE(kept.meet(QStringLiteral("times"), "times", digester));
    EXPECT_FALSE(kept.meet(QStringLiteral("choices"), "choices changed here", digester));
    // Going back to the original content matches the old digest again, so the earlier mismatches
    // have not spoiled it.
    EXPECT_TRUE(kept.meet(QStringLiteral("choices"), "choices", digester));
    EXPECT_EQ(kept.endWalk(), QStringList());
}

// The records cover the forms that could get lost on the way: both kinds of digest and none, an id
// in lower case, a name outside ASCII and empty fields.
TEST(KeptRecordsTest, TheKeptFormReadsBackAsItWasAlsoAfterChangesToWhatWasRead)
{
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    KeptRecords kept;
    kept.remember(uuidText(first), "first", KeptRecords::payloadDigest("1"));
    kept.remember(uuidText(second), "second", sha256("2"));
    kept.remember(uuidText(first).toLower(), "lower", std::nullopt);
    kept.remember(QString::fromUtf8("na\u00efve"), "", KeptRecords::payloadDigest("3"));
    // The length is given because the bytes begin with a zero, where a plain C string would end.
    kept.remember(QStringLiteral("times"), QByteArray("\0\1", 2), std::nullopt);

    QString why;
    std::optional<KeptRecords> read = KeptRecords::fromBytes(kept.toBytes(), &why);
    ASSERT_TRUE(read) << why.toStdString();
    EXPECT_EQ(*read, kept);
    EXPECT_EQ(read->systemFields(uuidText(second)), "second");
    EXPECT_EQ(read->digest(uuidText(second)), sha256("2"));
    EXPECT_EQ(read->systemFields(uuidText(first).toLower()), "lower");
    EXPECT_FALSE(read->systemFields(QStringLiteral("choices")));

    // What was read and what came since go out together.
    read->remember(uuidText(first), "first again", std::nullopt);
    read->forget(QStringLiteral("times"));
    read->remember(QStringLiteral("choices"), "choices", KeptRecords::payloadDigest("4"));
    const std::optional<KeptRecords> again = KeptRecords::fromBytes(read->toBytes(), &why);
    ASSERT_TRUE(again) << why.toStdString();
    EXPECT_EQ(*again, *read);
    EXPECT_EQ(again->systemFields(uuidText(first)), "first again");
    EXPECT_FALSE(again->digest(uuidText(first)));
    EXPECT_FALSE(again->systemFields(QStringLiteral("times")));
    // Five records were read, one was forgotten and one added, while the one remembered again
    // still counts once.
    EXPECT_EQ(again->size(), 5);
}

// Two hundred sayings, enough for order and removal to matter, each with its number as fields and
// payload, so a record mixed up with its neighbour shows at once.
TEST(KeptRecordsTest, SayingsMetInAnotherOrderOrForgottenInNumbersKeepEveryOtherRecordAsItWas)
{
    QList<QUuid> ids;
    KeptRecords kept;
    for (int i = 0; i < 200; ++i) {
        ids.append(QUuid::createUuid());
        kept.remember(uuidText(ids.last()), QByteArray::number(i), KeptRecords::payloadDigest(QByteArray::number(i)));
    }
    const KeptRecords before = kept;
    KeptRecords::Digester digester;
    // Met backwards, and some not at all: twice, as the list's order changes in between.
    for (int walk = 0; walk < 2; ++walk) {
        kept.beginWalk();
        QStringList unmet;
        for (int i = 199; i >= 0; --i) {
            // Leaves out 3, 13, 23 and so on up to 193: twenty sayings, which the walk has to name
            // and no others.
            if (i % 10 == 3)
                unmet.append(uuidText(ids[i]));
            else
                EXPECT_TRUE(kept.meet(ids[i], QByteArray::number(i), digester)) << i;
        }
        EXPECT_EQ(sortedNames(kept.endWalk()), sortedNames(unmet)) << walk;
        // A walk reads and marks, but the records themselves must still equal the copy made before
        // it.
        EXPECT_EQ(kept, before) << walk;
    }

    // Forgetting most of them leaves the rest to be found, read and walked.
    for (int i = 0; i < 200; ++i) {
        // Keeps the multiples of five, 40 of the 200, so the gaps lie throughout the store and not
        // just at its end.
        if (i % 5 != 0)
            kept.forget(uuidText(ids[i]));
    }
    EXPECT_EQ(kept.size(), 40);
    kept.beginWalk();
    for (int i = 0; i < 200; i += 5) {
        EXPECT_EQ(kept.systemFields(uuidText(ids[i])), QByteArray::number(i));
        EXPECT_TRUE(kept.meet(ids[i], QByteArray::number(i), digester)) << i;
    }
    EXPECT_EQ(kept.endWalk(), QStringList());
    EXPECT_FALSE(kept.systemFields(uuidText(ids[1])));
    QString why;
    // Reading gives an optional, which is unequal to the records when it is empty, so a failure to
    // read fails here too.
    EXPECT_EQ(KeptRecords::fromBytes(kept.toBytes(), &why), kept);
}

// Puts the same records in twice, once as records and once as encoded bytes, and expects the exact
// encoded fields from both and from the form read back.
TEST(KeptRecordsTest, EveryRecordsFieldsComeBackByteForByteHoweverTheyAreHeld)
{
    const auto record = [](const QString& type, const QString& name, const RecordZoneID& zone, const QString& tag) {
        Record made(type, RecordID{name, zone});
        made.changeTag = tag;
        return made;
    };
    const RecordZoneID zone = CloudSync::zoneID();
    const QString id = uuidText(QUuid::createUuid());
    // The first three are ordinary sayings that differ in their tag: a quoted one, none, and one
    // with characters outside ASCII. The lower-case name repeats the first id, so the two must not
    // share an entry.
    const QList<Record> records = {
        record(QStringLiteral("Saying"), id, zone, QStringLiteral("\"5e1a-2\"")),
        record(QStringLiteral("Saying"), uuidText(QUuid::createUuid()), zone, QString()),
        record(QStringLiteral("Saying"), uuidText(QUuid::createUuid()), zone, QString::fromUtf8("t\u00e4g \U0001F600")),
        // Not as a saying's record usually is: another zone or owner, another type, another name.
        record(QStringLiteral("Saying"), uuidText(QUuid::createUuid()), RecordZoneID{QStringLiteral("Other")}, "1"),
        record(QStringLiteral("Saying"), uuidText(QUuid::createUuid()), RecordZoneID{zone.zoneName, "someone"}, "2"),
        record(QStringLiteral("Choices"), uuidText(QUuid::createUuid()), zone, QStringLiteral("3")),
        record(QStringLiteral("Saying"), id.toLower(), zone, QStringLiteral("4")),
        record(QStringLiteral("Choices"), QStringLiteral("times"), zone, QStringLiteral("5")),
    };
    KeptRecords kept;
    for (const Record& each : records)
        kept.remember(each, KeptRecords::payloadDigest(each.recordID.recordName.toUtf8()));
    // The same archives handed over as bytes, as files of earlier versions give them.
    KeptRecords asBytes;
    for (const Record& each : records) {
        asBytes.remember(each.recordID.recordName, each.encodedSystemFields(),
                         KeptRecords::payloadDigest(each.recordID.recordName.toUtf8()));
    }
    // Fields that only look like a saying's usual archive stay as they are.
    const QByteArray spaced = " " + records[0].encodedSystemFields();
    kept.remember(uuidText(QUuid(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11)), spaced, std::nullopt);

    QString why;
    const std::optional<KeptRecords> read = KeptRecords::fromBytes(kept.toBytes(), &why);
    ASSERT_TRUE(read) << why.toStdString();
    // The store as filled, the one read back and the one given bytes must all answer alike.
    // Pointers are listed so that none of them is copied.
    for (const KeptRecords* held : std::initializer_list<const KeptRecords*>{&kept, &*read, &asBytes}) {
        for (const Record& each : records)
            EXPECT_EQ(held->systemFields(each.recordID.recordName), each.encodedSystemFields())
                << each.recordID.recordName.toStdString();
    }
    EXPECT_EQ(read->systemFields(uuidText(QUuid(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11))), spaced);
    EXPECT_EQ(*read, kept);
    EXPECT_EQ(KeptRecords::fromBytes(asBytes.toBytes(), &why), asBytes);
}
