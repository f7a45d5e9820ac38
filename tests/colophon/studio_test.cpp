// The maker's data and the two rules that turn its addresses into links naming the host app.

#include "colophon/studio.h"

#include "colophon/studio_settings.h"

#include <QSet>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace quillet;

namespace {

// Expected addresses are built from this setting, so the tests follow the configured host instead
// of repeating it.
const QString mainHost = QString::fromUtf8(StudioSettings::host);

// Strict parsing makes a malformed expected address come out invalid instead of being quietly
// repaired into something that might match.
QUrl url(const QString& text)
{
    return QUrl(text, QUrl::StrictMode);
}

// Keeps the catalogue's order, so comparing two of these lists checks the order of the apps as
// well as which ones are there.
QStringList ids(const QList<StudioApp>& apps)
{
    QStringList list;
    for (const StudioApp& app : apps)
        list.append(app.id);
    return list;
}

} // namespace

TEST(StudioTest, TheCatalogueStartsWithTheHostAndHasTenAppsWithOwnIcons)
{
    const QList<StudioApp>& apps = Studio::apps();
    // Stops the test here on a wrong size, because first() below needs a list that is not empty.
    ASSERT_EQ(apps.size(), 10);
    EXPECT_EQ(apps.first().id, "quillet");
    EXPECT_EQ(apps.first().name, "Quillet");
    EXPECT_EQ(apps.first().url, url(QStringLiteral("https://") + mainHost + QStringLiteral("/quillet/")));
    int ownSites = 0;
    for (const StudioApp& app : apps) {
        SCOPED_TRACE(app.id.toStdString());
        EXPECT_EQ(app.icon, app.id);
        EXPECT_FALSE(app.line.isEmpty());
        EXPECT_EQ(app.url.scheme(), "https");
        // Counts the apps whose host differs from the main one. Four of the ten do, so the other
        // six live under the main host.
        ownSites += app.url.host() != mainHost ? 1 : 0;
    }
    EXPECT_EQ(ownSites, 4);
    const QStringList all = ids(apps);
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), all.size()); // ids are unique
}

TEST(StudioTest, EveryAddressParses)
{
    // The maker's data are build settings: a typo would leave a link that opens nothing.
    const QUrl root(QStringLiteral("file:///"));
    for (const QUrl& address : {Studio::site(), Studio::allApps(), Studio::writing(), Studio::privacy(),
                                Studio::email(), Studio::reviewServicePage(), Studio::newsletter()})
        EXPECT_NE(address, root) << address.toString().toStdString();
    for (const StudioApp& app : Studio::apps())
        EXPECT_NE(app.url, root) << app.id.toStdString();
    EXPECT_EQ(Studio::site().host(), mainHost);
    EXPECT_EQ(Studio::allApps().fragment(), "work");
    // A mailto address has no host, so the whole text is compared rather than one part of it.
    EXPECT_EQ(Studio::email().toString(), QStringLiteral("mailto:") + Studio::emailAddress());
}

TEST(StudioTest, ATextThatDoesNotParseStandsAsTheRootFolder)
{
    const QUrl root(QStringLiteral("file:///"));
    for (const char* text : {"https://bad host.example.com/", "no scheme here", "", "https://[::1/"})
        EXPECT_EQ(Studio::address(QString::fromUtf8(text)), root) << text;
    EXPECT_EQ(Studio::address(QStringLiteral("https://example.com/a?b=c")),
              url(QStringLiteral("https://example.com/a?b=c")));
}

TEST(StudioTest, AppsExcludingLeavesOutOnlyTheNamedApp)
{
    QStringList others = ids(Studio::apps());
    // The host app comes first in the catalogue, so dropping the first id gives the list expected
    // when "quillet" is excluded.
    others.removeFirst();
    EXPECT_EQ(ids(Studio::apps(QStringLiteral("quillet"))), others);
    EXPECT_EQ(ids(Studio::apps(std::nullopt)), ids(Studio::apps()));
    EXPECT_EQ(ids(Studio::apps(QStringLiteral("no-such-app"))), ids(Studio::apps()));
    // Ids are matched by exact case, so the name in capitals excludes nothing, just like an
    // unknown id.
    EXPECT_EQ(ids(Studio::apps(QStringLiteral("QUILLET"))), ids(Studio::apps()));
}

TEST(StudioTest, ReferralLinks)
{
    const QString own = QStringLiteral("https://") + mainHost;
    // An app with a site of its own.
    const QString appSite = QStringLiteral("https://") + Studio::apps().at(2).url.host();
    // The cases below need an app on a host of its own at this index. If the catalogue were
    // reordered, they would only repeat the main host, so the test stops instead.
    ASSERT_NE(Studio::apps().at(2).url.host(), mainHost);
    struct Case {
        QString address;
        std::optional<QString> from;
        QString expected;
    };
    const Case cases[] = {
        {own + "/", "quillet", own + "/?ref=quillet-about"},
        {own, "quillet", own + "?ref=quillet-about"},
        {own + "/#work", "quillet", own + "/?ref=quillet-about#work"},
        {appSite + "/", "quillet", appSite + "/?ref=quillet-about"},
        // Any subdomain of an own host.
        {"https://blog." + mainHost + "/a", "quillet", "https://blog." + mainHost + "/a?ref=quillet-about"},
        {"https://www." + Studio::apps().at(2).url.host() + "/", "kettle",
         "https://www." + Studio::apps().at(2).url.host() + "/?ref=kettle-about"},
        // Host names are case-insensitive: written in capitals it is still the maker's host.
        {"https://" + mainHost.toUpper() + "/Page", "quillet", own + "/Page?ref=quillet-about"},
        // Existing items stay in their order, an earlier ref included; the new one comes last.
        {own + "/p?a=1&ref=x", "quillet", own + "/p?a=1&ref=x&ref=quillet-about"},
        {own + "/p?q=a%26b%3Dc&s=x+y", "quillet", own + "/p?q=a%26b%3Dc&s=x+y&ref=quillet-about"},
        // Not the maker's.
        {"https://not" + mainHost + "/", "quillet", "https://not" + mainHost + "/"},
        {"https://example.net/?a=1", "quillet", "https://example.net/?a=1"},
        {"https://" + mainHost + ".example.net/", "quillet", "https://" + mainHost + ".example.net/"},
        {"mailto:" + Studio::emailAddress(), "quillet", "mailto:" + Studio::emailAddress()},
        {"file:///", "quillet", "file:///"},
        // No app to name.
        {own + "/", std::nullopt, own + "/"},
        {own + "/", "", own + "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString() + " from " + c.from.value_or("(none)").toStdString());
        // The encoded form is compared because decoding could hide damage to the query. In
        // q=a%26b%3Dc the value is a&b=c; if it were written back decoded, the one item would
        // become two, q=a and b=c.
        EXPECT_EQ(Studio::link(url(c.address), c.from).toString(QUrl::FullyEncoded), c.expected);
    }
}

TEST(StudioTest, TheNewsletterLinkCarriesOnlyFrom)
{
    const QUrl linked = Studio::newsletter(QStringLiteral("quillet"));
    // With the query taken off, the address must equal the plain newsletter link, so naming the
    // app changes no other part.
    EXPECT_EQ(linked.adjusted(QUrl::RemoveQuery), Studio::newsletter());
    const QUrlQuery query(linked);
    ASSERT_EQ(query.queryItems().size(), 1);
    // The app id gets the ending "-app" under the key "from" here, while the links above use
    // "-about" under "ref".
    EXPECT_EQ(query.queryItems().first(), qMakePair(QStringLiteral("from"), QStringLiteral("quillet-app")));

    // The second value is an optional that does hold a string, but a null one. It must count as no
    // app, or the link would end in a "from" item that names nobody.
    for (const std::optional<QString>& none : {std::optional<QString>(), std::optional<QString>(QString())}) {
        EXPECT_EQ(Studio::newsletter(none), Studio::newsletter());
        EXPECT_FALSE(Studio::newsletter(none).hasQuery());
    }
}
