/*
 * Turns the constant settings and the catalogue into cached values, and marks outgoing links with
 * the app they come from. Each cached value is a function-local static, so it is built on first
 * call and may depend on another one, as the own-host list does on site() and apps(). Address
 * texts pass through address(), whose fallback has no host; link() therefore returns such a URL
 * untouched.
 */
#include "studio.h"

#include "colophon/studio_settings.h"

#include <QUrlQuery>

namespace quillet {

// The catalogue's rows (studio_catalogue.cpp).
QList<StudioApp> studioCatalogue();

namespace Studio {

namespace {

QString setting(const char* text)
{
    return QString::fromUtf8(text);
}

// The path is glued straight onto the host, so it must be empty or begin with "/" or "#";
// "writing/" would run into the host name.
QUrl onMainHost(const QString& path)
{
    return address(QStringLiteral("https://") + setting(StudioSettings::host) + path);
}

// The main host first, then the hosts of the apps with sites of their own, in catalogue order.
const QStringList& ownHosts()
{
    static const QStringList hosts = [] {
        QStringList list{site().host()};
        for (const StudioApp& app : apps()) {
            const QString host = app.url.host();
            if (!host.isEmpty() && !list.contains(host))
                list.append(host);
        }
        return list;
    }();
    return hosts;
}

bool isOwnHost(const QString& host)
{
    for (const QString& own : ownHosts()) {
        if (host == own || host.endsWith(QLatin1Char('.') + own))
            return true;
    }
    return false;
}

bool hasId(const std::optional<QString>& id)
{
    return id && !id->isEmpty();
}

} // namespace

QUrl address(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid() && !url.isRelative())
        return url;
    return QUrl(QStringLiteral("file:///"));
}

const QString& name()
{
    static const QString value = setting(StudioSettings::name);
    return value;
}

const QUrl& site()
{
    static const QUrl value = onMainHost(QString());
    return value;
}

const QUrl& allApps()
{
    static const QUrl value = onMainHost(QStringLiteral("#work"));
    return value;
}

const QUrl& writing()
{
    static const QUrl value = onMainHost(QStringLiteral("/writing/"));
    return value;
}

const QUrl& privacy()
{
    static const QUrl value = onMainHost(QStringLiteral("/privacy.html"));
    return value;
}

const QUrl& email()
{
    static const QUrl value = address(QStringLiteral("mailto:") + emailAddress());
    return value;
}

const QString& emailAddress()
{
    static const QString value = setting(StudioSettings::email);
    return value;
}

const QUrl& reviewServicePage()
{
    static const QUrl value = onMainHost(setting(StudioSettings::servicePath));
    return value;
}

const QString& reviewServicePrice()
{
    static const QString value = setting(StudioSettings::servicePrice);
    return value;
}

const QUrl& newsletter()
{
    static const QUrl value = onMainHost(QStringLiteral("/newsletter/"));
    return value;
}

const QList<StudioApp>& apps()
{
    // studioCatalogue() runs inside this initialisation, so it must not call apps() itself,
    // directly or through ownHosts().
    static const QList<StudioApp> value = studioCatalogue();
    return value;
}

QList<StudioApp> apps(const std::optional<QString>& excluding)
{
    QList<StudioApp> result;
    for (const StudioApp& app : apps()) {
        if (!excluding || app.id != *excluding)
            result.append(app);
    }
    return result;
}

QUrl link(const QUrl& url, const std::optional<QString>& from)
{
    // QUrl keeps host names in lower case, so an own host written in capitals is still ours.
    if (!hasId(from) || url.host().isEmpty() || !isOwnHost(url.host()))
        return url;
    QUrlQuery query(url);
    // The item is appended to whatever query is there, and a fragment stays behind it: with the id
    // "quillet", "/#work" becomes "/?ref=quillet-about#work".
    query.addQueryItem(QStringLiteral("ref"), *from + QStringLiteral("-about"));
    QUrl result = url;
    result.setQuery(query);
    return result.isValid() ? result : url;
}

QUrl newsletter(const std::optional<QString>& from)
{
    if (!hasId(from))
        return newsletter();
    // Starting from an empty query, unlike link(), replaces any query of the base page instead of
    // extending it.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("from"), *from + QStringLiteral("-app"));
    QUrl result = newsletter();
    result.setQuery(query);
    return result.isValid() ? result : newsletter();
}

} // namespace Studio

} // namespace quillet
