/*
 * Hands a link to the desktop only after one of two checks has accepted its form, so an address of
 * another kind never reaches QDesktopServices. A refusal and a failed hand-over both give false,
 * each with its own log line.
 */
#include "link_opener.h"

#include "colophon_log.h"

#include <QDesktopServices>
#include <QRegularExpression>

namespace quillet {

namespace {

bool isWebPage(const QUrl& url)
{
    const QString scheme = url.scheme();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           url.host().contains(QLatin1Char('.'));
}

bool isMailAddress(const QUrl& url)
{
    // One address, no query: the mail program gets a fresh message to it and nothing more.
    static const QRegularExpression address(QStringLiteral("^[^@\\s,;<>]+@[^@\\s,;<>]+\\.[^@\\s,;<>]+$"));
    return url.scheme() == QLatin1String("mailto") && !url.hasQuery() && address.match(url.path()).hasMatch();
}

} // namespace

bool openLink(const QUrl& url)
{
    if (!isWebPage(url) && !isMailAddress(url)) {
        qCWarning(lcColophon, "The link %s was not opened: it is neither a web page nor an e-mail address.",
                  qUtf8Printable(url.toDisplayString()));
        return false;
    }
    if (!QDesktopServices::openUrl(url)) {
        qCWarning(lcColophon, "Opening the link %s failed.", qUtf8Printable(url.toDisplayString()));
        return false;
    }
    return true;
}

} // namespace quillet
