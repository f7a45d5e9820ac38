#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace quillet {

// One app of the maker's catalogue.
struct StudioApp {
    QString id;   // unique within the catalogue
    QString name; // shown as it stands
    QString line; // one sentence about the app, translated when the catalogue is first read
    QUrl url;
    QString icon; // the app's image among the module's images (the same as `id`)

    friend bool operator==(const StudioApp&, const StudioApp&) = default;
};

// The maker's fixed data and the rules that turn its web addresses into links naming the app the
// visitor comes from. Each value is made once, on first use, and never changes afterwards; an
// address text that does not parse stands as the root folder's file address "file:///".
namespace Studio {

const QString& name();
const QUrl& site();    // the main host's home page
const QUrl& allApps(); // the list of the maker's apps on the home page
const QUrl& writing();
const QUrl& privacy();
const QUrl& email(); // "mailto:" and the address
const QString& emailAddress();
const QUrl& reviewServicePage();
const QString& reviewServicePrice();
const QUrl& newsletter();
// The catalogue, the host application first.
const QList<StudioApp>& apps();

// The catalogue without the app of the given id (an absent id or one no app has removes nothing).
QList<StudioApp> apps(const std::optional<QString>& excluding);

// The address, with "ref=<id>-about" appended to its query when it is on one of the maker's own
// hosts or a subdomain of one; any other address, or an absent or empty id, leaves it unchanged.
QUrl link(const QUrl& url, const std::optional<QString>& from);

// The newsletter page with exactly one query item, "from=<id>-app"; the plain page for an absent
// or empty id.
QUrl newsletter(const std::optional<QString>& from);

// The address a fixed text stands for: an absolute address when the text parses strictly as
// one, else the root folder's file address.
QUrl address(const QString& text);

} // namespace Studio

} // namespace quillet
