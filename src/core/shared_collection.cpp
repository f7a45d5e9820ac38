/*
 * Converts a collection of sayings between its shared JSON file and the app's own
 * SayingCollection. Reading runs from fromData through fromJson to each line's fromJson, then
 * drops blank lines and checks the size; data and toJson go the other way. collection() then
 * builds the sayings, with ids computed by hashing the name, the sender and the text rather than
 * drawn at random. Taking in the same file again therefore gives the same ids, which depends on
 * the hashed strings keeping their exact form.
 */
#include "shared_collection.h"

#include "clock.h"
#include "json.h"
#include "core/product_page.h"
#include "saying_collection.h"
#include "saying_import.h"
#include "text_classes.h"
#include "uuid_text.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QSet>

namespace quillet {

namespace {

// A file name holds at most this many bytes of UTF-8 before its extension.
constexpr qsizetype fileNameBytes = 200;

// Tells which scalars fileName leaves out: path separators, the other punctuation listed here, and
// control characters.
bool isRemovedFromFileName(char32_t scalar)
{
    switch (scalar) {
    case U'/':
    case U':':
    case U'\\':
    case U'?':
    case U'%':
    case U'*':
    case U'|':
    case U'"':
    case U'<':
    case U'>':
        return true;
    default:
        // Control characters (those of Latin-1 too: U+0085 is a line break) cannot be typed
        // back and some file systems refuse them.
        return scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F);
    }
}

} // namespace

QJsonObject SharedCollection::Line::toJson() const
{
    QJsonObject object{
        {QStringLiteral("text"), text},
        {QStringLiteral("credit"), credit},
        {QStringLiteral("work"), work},
        {QStringLiteral("link"), link},
    };
    // A line without a kind gets no key at all, and fromJson reads the absence back as no kind.
    if (kind)
        object.insert(QStringLiteral("kind"), kindRawValue(*kind));
    return object;
}

std::optional<SharedCollection::Line> SharedCollection::Line::fromJson(const QJsonObject& object, QString* error)
{
    json::ObjectReader reader(object);
    Line line;
    const std::optional<QString> text = reader.string(u"text");
    // The failed() test keeps a wrong type from being reported as a missing key. Only "text" is
    // required; the other keys fall back to empty when absent.
    if (!reader.failed() && !text)
        reader.fail(QStringLiteral("A line has no \"text\"."));
    line.text = text.value_or(QString());
    line.credit = reader.string(u"credit").value_or(QString());
    line.work = reader.string(u"work").value_or(QString());
    line.link = reader.string(u"link").value_or(QString());
    // A text that is no raw value gives no kind; only another JSON type fails the line.
    if (const std::optional<QString> kind = reader.string(u"kind"))
        line.kind = kindFromRawValue(*kind);
    if (reader.failed()) {
        if (error)
            *error = reader.error();
        return std::nullopt;
    }
    return line;
}

SharedCollection::SharedCollection(const QString& name, const QString& from, const QString& about,
                                   const QList<Saying>& sayings)
    : quillet(1), name(text::trimmed(name)), from(text::trimmed(from)), about(text::trimmed(about))
{
    // The parameter hides the member of the same name, hence this->. Only five fields of each
    // saying are copied, so its id and the rest of its record do not travel with the shared file.
    this->sayings.reserve(sayings.size());
    for (const Saying& saying : sayings)
        this->sayings.append(Line{saying.text, saying.credit, saying.work, saying.link, saying.kind});
}

QString SharedCollection::readMe()
{
    return QStringLiteral("This is a collection of sayings for Quillet, the app that hands you one of your sayings "
                          "each day. To open it, get Quillet at ") +
           QLatin1String(ProductPage::address);
}

QJsonObject SharedCollection::toJson() const
{
    QJsonArray lines;
    for (const Line& line : sayings)
        lines.append(line.toJson());
    // "_readme" is there for a person who opens the file; fromJson never looks at it.
    return QJsonObject{
        {QStringLiteral("_readme"), readMe()}, {QStringLiteral("quillet"), double(quillet)},
        {QStringLiteral("name"), name},        {QStringLiteral("from"), from},
        {QStringLiteral("about"), about},      {QStringLiteral("sayings"), lines},
    };
}

std::optional<SharedCollection> SharedCollection::fromJson(const QJsonObject& object, QString* error)
{
    json::ObjectReader reader(object);
    SharedCollection collection;
    const std::optional<qint64> version = reader.integer(u"quillet");
    const std::optional<QString> name = reader.string(u"name");
    collection.from = reader.string(u"from").value_or(QString());
    collection.about = reader.string(u"about").value_or(QString());
    const std::optional<QJsonArray> lines = reader.array(u"sayings");
    // The three checks for missing keys run only while nothing has failed, so the error names the
    // first problem found, such as a wrong type, and not a later consequence of it.
    if (!reader.failed() && !version)
        reader.fail(QStringLiteral("The collection has no \"quillet\" version."));
    if (!reader.failed() && !name)
        reader.fail(QStringLiteral("The collection has no \"name\"."));
    if (!reader.failed() && !lines)
        reader.fail(QStringLiteral("The collection has no \"sayings\"."));
    // Past this test lines is known to hold an array, as version and name hold their values, which
    // is what makes the dereferences here and at the end valid.
    if (!reader.failed()) {
        collection.sayings.reserve(lines->size());
        for (const QJsonValue& value : *lines) {
            if (!value.isObject()) {
                reader.fail(QStringLiteral("A line is not an object."));
                break;
            }
            QString lineError;
            std::optional<Line> line = Line::fromJson(value.toObject(), &lineError);
            if (!line) {
                // One bad line fails the whole collection, with that line's own message; no
                // partial result is returned.
                reader.fail(lineError);
                break;
            }
            collection.sayings.append(std::move(*line));
        }
    }
    if (reader.failed()) {
        if (error)
            *error = reader.error();
        return std::nullopt;
    }
    collection.quillet = *version;
    // Trimmed as in the constructor, so a name of only spaces becomes empty and fromData can
    // refuse it.
    collection.name = text::trimmed(*name);
    return collection;
}

QByteArray SharedCollection::data() const
{
    // People open these files in editors and paste links out of them: keep the slashes plain.
    return json::write(toJson(), json::Layout::pretty, json::Slashes::plain);
}

std::optional<SharedCollection> SharedCollection::fromData(const QByteArray& data, Refusal* refusal)
{
    // Stores the reason when the caller asked for one and returns the empty result, so each check
    // below can refuse in a single statement.
    const auto refuse = [refusal](Refusal why) {
        if (refusal)
            *refusal = why;
        return std::nullopt;
    };
    const std::optional<QJsonValue> document = json::parse(data);
    if (!document || !document->isObject())
        return refuse(Refusal::notACollection);
    std::optional<SharedCollection> collection = fromJson(document->toObject());
    if (!collection)
        return refuse(Refusal::notACollection);
    // Blank lines go before the two checks below. A file of nothing but blank lines is thus
    // refused as no collection, and blank lines do not count towards the limit.
    collection->sayings.removeIf([](const Line& line) { return text::trimmed(line.text).isEmpty(); });
    if (collection->name.isEmpty() || collection->sayings.isEmpty())
        return refuse(Refusal::notACollection);
    if (collection->sayings.size() > limit)
        return refuse(Refusal::tooManySayings);
    return collection;
}

QString SharedCollection::fileName() const
{
    QString base;
    base.reserve(name.size());
    // Works by scalar, so a character outside the basic plane is kept or dropped whole. "A/B: C?"
    // becomes "AB C".
    for (const char32_t scalar : text::scalars(name)) {
        if (!isRemovedFromFileName(scalar))
            base += QString::fromUcs4(&scalar, 1);
    }
    // The cut comes after the removal, so dropped characters use up none of the 200 bytes. The
    // limit is in bytes because many file systems count them: 150 letters "é" are 300 bytes in
    // UTF-8. It also leaves room for the extension under the common limit of 255.
    base = text::cutToUtf8Bytes(base, fileNameBytes);
    // A name of only spaces would give a file that seems to have no name.
    if (text::trimmed(base).isEmpty())
        base = QStringLiteral("Quillet collection");
    return base + QLatin1Char('.') + fileExtension;
}

QString SharedCollection::digest(const QString& text)
{
    // Gives 64 lower-case hex digits. Both id and collection() build on this, so another hash or
    // encoding would change the id of every collection and saying.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

std::optional<QUuid> SharedCollection::uuid(const QString& fromHex)
{
    // 32 hex digits are the 128 bits of a UUID, so the first half of a digest is enough and the
    // rest is ignored. Shorter text gives no UUID.
    const QString hex = fromHex.left(32);
    if (hex.size() != 32)
        return std::nullopt;
    // The groups of 8, 4, 4, 4 and 12 digits start at 0, 8, 12, 16 and 20 and use up all 32.
    const QString grouped = QStringLiteral("%1-%2-%3-%4-%5")
                                .arg(hex.mid(0, 8), hex.mid(8, 4), hex.mid(12, 4), hex.mid(16, 4), hex.mid(20, 12));
    return uuidFromText(grouped);
}

QString SharedCollection::id() const
{
    // Only the name and the sender count, in lower case: "Morning Words" from "Club" hashes
    // "morning words|club". A later file with the same two but other sayings therefore keeps the
    // same id.
    const QString identity = text::lowercased(name) + QLatin1Char('|') + text::lowercased(from);
    return QStringLiteral("added-") + digest(identity).left(16);
}

SayingCollection SharedCollection::collection() const
{
    const QString collectionID = id();
    // Read once, so all sayings of the collection carry the same moment.
    const Date now = clock::now();
    QSet<QUuid> seen;
    QList<Saying> converted;
    converted.reserve(sayings.size());
    for (const Line& line : sayings) {
        // The collection's id is part of the hashed text, so the same saying in two collections
        // gets two different ids, while a repeat within one collection gets the same id.
        const std::optional<QUuid> sayingID =
            uuid(digest(collectionID + QLatin1Char('|') + SayingImport::key(line.text)));
        // Lines whose text gives the same key are duplicates, and the first one wins, with its
        // credit, work and link. Their order is otherwise kept.
        if (!sayingID || seen.contains(*sayingID))
            continue;
        seen.insert(*sayingID);
        converted.append(Saying(*sayingID, text::trimmed(line.text), line.credit, line.kind, line.work, line.link,
                                QStringList{name}, QString(), 0, false, now, std::nullopt, std::nullopt, 0,
                                collectionID));
    }
    SayingCollection result(collectionID, name, about, std::move(converted));
    result.isAdded = true;
    result.from = from;
    return result;
}

} // namespace quillet
