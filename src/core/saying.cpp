/*
 * Holds a saying's construction, its JSON forms, its link check and the draft used to edit it.
 * Decoding goes through one ObjectReader that gathers any failure, and encoding exists twice:
 * toJson() builds an object in memory, while writeJson() sends the same keys straight to a stream.
 * A draft copies the editable fields out of a saying, tidied() gives a trimmed copy of the draft,
 * and applyTo() puts the fields back. Ratings pass through one clamp in construction, decoding and
 * tidying.
 */
#include "saying.h"

#include "clock.h"
#include "text_classes.h"
#include "uuid_text.h"

#include <QSet>

#include <algorithm>

namespace quillet {

namespace {

// Takes the wide type so that the value is limited before it is narrowed to int: 7 becomes 5, -1
// becomes 0, and a number too big for an int still ends at 5.
int clampRating(qint64 rating)
{
    return int(std::clamp<qint64>(rating, 0, 5));
}

} // namespace

// Only the rating is altered on the way in; texts and themes are stored as given, untrimmed.
Saying::Saying(QUuid id, QString text, QString credit, std::optional<Kind> kind, QString work, QString link,
               QStringList themes, QString note, int rating, bool isResting, Date addedAt,
               std::optional<Date> modifiedAt, std::optional<Date> lastShownAt, qint64 timesShown,
               std::optional<QString> collectionID)
    : id(id), text(std::move(text)), credit(std::move(credit)), kind(kind), work(std::move(work)),
      link(std::move(link)), themes(std::move(themes)), note(std::move(note)), rating(clampRating(rating)),
      isResting(isResting), addedAt(addedAt), modifiedAt(modifiedAt), lastShownAt(lastShownAt), timesShown(timesShown),
      collectionID(std::move(collectionID))
{}

// These spellings are what the JSON holds. Changing one would make records already written with it
// decode with no kind, since kindFromRawValue() matches exactly, case included.
QString kindRawValue(Saying::Kind kind)
{
    switch (kind) {
    case Saying::Kind::proverb:
        return QStringLiteral("proverb");
    case Saying::Kind::quote:
        return QStringLiteral("quote");
    case Saying::Kind::verse:
        return QStringLiteral("verse");
    case Saying::Kind::noteToSelf:
        return QStringLiteral("noteToSelf");
    }
    return {};
}

std::optional<Saying::Kind> kindFromRawValue(const QString& raw)
{
    // Searching through kindRawValue() keeps both directions in step, but a kind left out of
    // allKinds() would be written and never recognised again.
    for (Saying::Kind kind : allKinds()) {
        if (kindRawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

const QList<Saying::Kind>& allKinds()
{
    // Built once on first use and kept until the program ends, so callers may hold on to the
    // reference.
    static const QList<Saying::Kind> kinds{Saying::Kind::proverb, Saying::Kind::quote, Saying::Kind::verse,
                                           Saying::Kind::noteToSelf};
    return kinds;
}

std::optional<QUrl> Saying::linkURL() const
{
    QString candidate = text::trimmed(link);
    if (candidate.isEmpty() || candidate.contains(QLatin1Char(' ')))
        return std::nullopt;
    // Must come before parsing: a bare host name would otherwise be read as a relative URL and
    // refused below.
    if (!candidate.contains(QLatin1String("://")))
        candidate.prepend(QLatin1String("https://"));
    const QUrl url(candidate, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return std::nullopt;
    if (url.host().isEmpty() || !url.host().contains(QLatin1Char('.')))
        return std::nullopt;
    return url;
}

// Reads every field first and checks for failure once. Only "text" is required, and an empty one
// will do; other absent fields get defaults.
std::optional<Saying> Saying::fromJson(const QJsonObject& object, json::DateCoding dates, QString* error)
{
    json::ObjectReader reader(object);
    Saying saying;
    const std::optional<QUuid> id = reader.uuid(u"id");
    const std::optional<QString> text = reader.string(u"text");
    if (!reader.failed() && !text)
        reader.fail(QStringLiteral("The saying has no \"text\"."));
    saying.text = text.value_or(QString());
    // The older "source" stands in for the credit only when "credit" is missing.
    if (reader.has(u"credit"))
        saying.credit = reader.string(u"credit").value_or(QString());
    else
        saying.credit = reader.string(u"source").value_or(QString());
    // A kind that is no raw value reads as no kind; only a non-string fails the record.
    if (const std::optional<QString> kind = reader.string(u"kind"))
        saying.kind = kindFromRawValue(*kind);
    saying.work = reader.string(u"work").value_or(QString());
    saying.link = reader.string(u"link").value_or(QString());
    saying.themes = reader.strings(u"themes").value_or(QStringList());
    saying.note = reader.string(u"note").value_or(QString());
    // An out-of-range whole number is clamped, so 9 reads as 5, but a fraction such as 2.5 fails
    // the record.
    saying.rating = clampRating(reader.integer(u"rating").value_or(0));
    saying.isResting = reader.boolean(u"isResting").value_or(false);
    const std::optional<Date> addedAt = reader.date(u"addedAt", dates);
    saying.modifiedAt = reader.date(u"modifiedAt", dates);
    saying.lastShownAt = reader.date(u"lastShownAt", dates);
    saying.timesShown = reader.integer(u"timesShown").value_or(0);
    saying.collectionID = reader.string(u"collectionID");
    if (reader.failed()) {
        if (error)
            *error = reader.error();
        return std::nullopt;
    }
    // A record without an id gets a new random one, so decoding the same record twice gives two
    // different ids.
    saying.id = id ? *id : QUuid::createUuid();
    saying.addedAt = addedAt ? *addedAt : clock::now();
    return saying;
}

// Optional fields that are unset are left out altogether instead of being written as null. A key
// added or renamed here needs the same change in writeJson() and fromJson().
QJsonObject Saying::toJson(json::DateCoding dates) const
{
    QJsonObject object{
        {QStringLiteral("id"), uuidText(id)},
        {QStringLiteral("text"), text},
        {QStringLiteral("credit"), credit},
        {QStringLiteral("work"), work},
        {QStringLiteral("link"), link},
        {QStringLiteral("themes"), QJsonArray::fromStringList(themes)},
        {QStringLiteral("note"), note},
        {QStringLiteral("rating"), rating},
        {QStringLiteral("isResting"), isResting},
        {QStringLiteral("addedAt"), json::fromDate(addedAt, dates)},
        {QStringLiteral("timesShown"), double(timesShown)},
    };
    if (kind)
        object.insert(QStringLiteral("kind"), kindRawValue(*kind));
    if (modifiedAt)
        object.insert(QStringLiteral("modifiedAt"), json::fromDate(*modifiedAt, dates));
    if (lastShownAt)
        object.insert(QStringLiteral("lastShownAt"), json::fromDate(*lastShownAt, dates));
    if (collectionID)
        object.insert(QStringLiteral("collectionID"), *collectionID);
    return object;
}

// Streams the same record as toJson(). The writer leaves the key order to its caller, so a new key
// has to go in at its sorted place, optional ones included.
void Saying::writeJson(json::StreamWriter& writer, json::DateCoding dates) const
{
    const auto date = [&](Date value) {
        if (dates == json::DateCoding::iso8601) {
            // The view below does not own its bytes, so the array needs a name to outlive the
            // call. Its 20 characters are the length of "2024-05-01T07:30:00Z".
            const std::array<char, 20> text = toIso8601Bytes(value);
            writer.string(QLatin1StringView(text.data(), qsizetype(text.size())));
        } else {
            writer.number(value.seconds);
        }
    };
    // The keys in sorted order, as every file of ours writes them.
    writer.beginObject();
    writer.key(QLatin1StringView("addedAt"));
    date(addedAt);
    if (collectionID) {
        writer.key(QLatin1StringView("collectionID"));
        writer.string(*collectionID);
    }
    writer.key(QLatin1StringView("credit"));
    writer.string(credit);
    writer.key(QLatin1StringView("id"));
    const std::array<char, 36> idText = uuidTextBytes(id);
    writer.string(QLatin1StringView(idText.data(), qsizetype(idText.size())));
    writer.key(QLatin1StringView("isResting"));
    writer.boolean(isResting);
    if (kind) {
        writer.key(QLatin1StringView("kind"));
        writer.string(kindRawValue(*kind));
    }
    if (lastShownAt) {
        writer.key(QLatin1StringView("lastShownAt"));
        date(*lastShownAt);
    }
    writer.key(QLatin1StringView("link"));
    writer.string(link);
    if (modifiedAt) {
        writer.key(QLatin1StringView("modifiedAt"));
        date(*modifiedAt);
    }
    writer.key(QLatin1StringView("note"));
    writer.string(note);
    writer.key(QLatin1StringView("rating"));
    writer.integer(rating);
    writer.key(QLatin1StringView("text"));
    writer.string(text);
    writer.key(QLatin1StringView("themes"));
    writer.beginArray();
    for (const QString& theme : themes)
        writer.string(theme);
    writer.endArray();
    writer.key(QLatin1StringView("timesShown"));
    // Goes out as a double because toJson() stores it as one; counts up to 2^53 stay exact.
    writer.number(double(timesShown));
    writer.key(QLatin1StringView("work"));
    writer.string(work);
    writer.endObject();
}

SayingDraft::SayingDraft(const Saying& saying)
    : text(saying.text), credit(saying.credit), rating(saying.rating), kind(saying.kind), work(saying.work),
      link(saying.link), themes(saying.themes), note(saying.note)
{}

// Copies the fields as they stand, without trimming or clamping. The id, resting state, dates,
// show count and collection are left alone, so a caller that wants modifiedAt to move has to set
// it.
void SayingDraft::applyTo(Saying& saying) const
{
    saying.text = text;
    saying.credit = credit;
    saying.kind = kind;
    saying.work = work;
    saying.link = link;
    saying.themes = themes;
    saying.note = note;
    saying.rating = rating;
}

bool SayingDraft::hasText() const
{
    // Text made up only of white space and line breaks counts as none.
    return !text::trimmedView(text, text::isWhiteSpaceOrLineBreak).isEmpty();
}

// Credit and rating do not count as details, so a draft with only those and its text gives false.
bool SayingDraft::hasDetails() const
{
    return kind.has_value() || !work.isEmpty() || !link.isEmpty() || !themes.isEmpty() || !note.isEmpty();
}

// Returns a cleaned copy and leaves this draft unchanged.
SayingDraft SayingDraft::tidied() const
{
    SayingDraft result;
    result.text = text::trimmed(text);
    result.credit = text::trimmed(credit);
    result.work = text::trimmed(work);
    result.link = text::trimmed(link);
    result.note = text::trimmed(note);
    result.rating = clampRating(rating);
    result.kind = kind;
    QSet<QString> seen;
    for (const QString& theme : themes) {
        const QString trimmedTheme = text::trimmed(theme);
        if (trimmedTheme.isEmpty())
            continue;
        // The lower-case form serves only for comparison. The first spelling wins and the order
        // stays: "Hope", " hope ", "", "Joy" becomes "Hope", "Joy".
        const QString folded = text::lowercased(trimmedTheme);
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        result.themes.append(trimmedTheme);
    }
    return result;
}

} // namespace quillet
