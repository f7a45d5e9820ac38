/*
 * Holds the rules for which sync server addresses are allowed and builds accounts from them.
 * checkedAddress() is the one gate: kept() and complete() pass their address through it again, so
 * a value changed in the defaults by hand meets the same rules as one typed in the dialog. What
 * comes out is the folder form of the address, and that form should go into secretKey().
 */
#include "sync_server.h"

#include "core/user_defaults.h"

#include <QCoreApplication>
#include <QHostAddress>

namespace quillet::SyncServer {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("SyncServer", text);
}

} // namespace

bool isOnThisComputer(const QUrl& address)
{
    const QString host = address.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // Parses literal addresses only and looks up no names. A host name gives a null address and
    // counts as remote, even if it would resolve to this computer.
    const QHostAddress ip(host);
    return !ip.isNull() && ip.isLoopback();
}

std::variant<QUrl, QString> checkedAddress(const QString& typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return tr("Enter the address of your sync server.");
    // Strict mode refuses malformed text, where the tolerant default would quietly repair it into
    // an address the user did not type.
    const QUrl address(text, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    // Text without a scheme, such as a bare host name, is refused here, since no https is put in
    // front for the user.
    if (!address.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")) ||
        address.host().isEmpty())
        return tr("This is not a web address. Enter one that starts with https://.");
    // Kept in the defaults as it stands: a password in it would sit in a file in the clear.
    if (!address.userInfo().isEmpty())
        return tr("Leave your user name and password out of the address and enter them below.");
    if (address.hasQuery() || address.hasFragment())
        return tr("The address of a folder has nothing after its path. Remove what follows \"?\" or \"#\".");
    // Comes after the scheme test, so only plain http remains to be judged: it passes for loopback
    // hosts alone.
    if (scheme == QLatin1String("http") && !isOnThisComputer(address))
        return tr("Quillet talks to a sync server only over HTTPS, so that your password and your list stay "
                  "private on the way. Use an address that starts with https://.");
    // A folder: what lies in it is found relative to the address.
    QUrl folder = address;
    // Resolving a relative name replaces whatever follows the last slash: "a.txt" against /dav
    // gives /a.txt, but against /dav/ it gives /dav/a.txt. An empty path becomes "/".
    if (!folder.path().endsWith(QLatin1Char('/')))
        folder.setPath(folder.path() + QLatin1Char('/'));
    return folder;
}

// The key depends on the exact text of the address: /dav and /dav/ give different keys, so saving
// and looking up must both use the checked form. Both values go into one arg() call, so a "%2"
// inside a user name is not taken for a placeholder.
QString secretKey(const QUrl& address, const QString& userName)
{
    return QStringLiteral("%1 on %2").arg(userName, address.toString());
}

std::optional<Kept> kept(const UserDefaults& defaults)
{
    const std::optional<QString> address = defaults.string(QString(addressKey));
    const std::optional<QString> user = defaults.string(QString(userKey));
    if (!address || !user || user->isEmpty())
        return std::nullopt;
    const auto checked = checkedAddress(*address);
    if (const QUrl* url = std::get_if<QUrl>(&checked))
        return Kept{*url, *user};
    // A kept address that no longer passes reads as no server at all; the sentence saying why is
    // dropped.
    return std::nullopt;
}

// Unlike kept(), this also needs the password, and gives nothing when any part is empty or the
// address is refused.
std::optional<WebDavAccount> complete(const QUrl& address, const QString& userName, const QString& password)
{
    if (userName.isEmpty() || password.isEmpty())
        return std::nullopt;
    const auto checked = checkedAddress(address.toString());
    const QUrl* url = std::get_if<QUrl>(&checked);
    if (!url)
        return std::nullopt;
    return WebDavAccount{*url, userName, password};
}

} // namespace quillet::SyncServer
