#pragma once

// Whether a server holds the conditional writes the WebDAV engine rests on (deletion markers,
// yielding to them, sending lost files again): a PUT whose If-None-Match: * or If-Match does not
// hold must be refused (412), and a listing must give each file's entity tag. Tried with a small
// file of its own in a folder, removed afterwards; nothing else is written.

#include "webdav_client.h"

#include <QLatin1StringView>
#include <QUrl>

#include <functional>
#include <optional>

namespace quillet::webdav {

struct WriteProbe {
    // The answer that ended the probe early: no answer, a refused password or write, a server
    // error. Nothing is known then of the conditions.
    std::optional<Response> failure;
    bool ignoresIfNoneMatch = false;
    bool ignoresIfMatch = false;
    bool listsNoTag = false;

    bool passed() const { return !failure && !ignoresIfNoneMatch && !ignoresIfMatch && !listsNoTag; }
    // The headers the server takes no heed of, as "If-None-Match, If-Match", or nothing.
    QString ignoredHeaders() const;
};

// Tries the server with a file in `folder` (an address ending in a slash) through `client`;
// `done` is called once, later, unless the client is cancelled first.
void probeWrites(Client& client, const QUrl& folder, std::function<void(const WriteProbe&)> done);

// Removes `folder` (an address ending in a slash), made for a trial that refused the server, when
// its listing shows nothing in it, so that a refused server keeps no empty folder of ours; a
// folder that holds anything stays. `done` is called once, later, unless the client is cancelled
// first.
void removeEmptyFolder(Client& client, const QUrl& folder, std::function<void()> done);

} // namespace quillet::webdav
