#pragma once

#include <QUrl>

namespace quillet {

// Opens an about-screen link with the desktop's handler: a web page (http or https on a host with
// a dot) in the browser, a "mailto:" address in the mail program. Anything else, such as the file
// address that stands for an address that did not parse, opens nothing and is logged. Returns
// whether the link was handed on.
bool openLink(const QUrl& url);

} // namespace quillet
