// Only web pages and mail addresses reach the desktop's handlers.

#include "colophon/link_opener.h"

#include "opened_links.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

TEST(LinkOpenerTest, OpensWebPagesAndMailAddressesAndNothingElse)
{
    struct Case {
        const char* address;
        bool opens;
    };
    const Case cases[] = {
        {"https://velmora.example.com/?ref=quillet-about", true},
        {"http://example.org/page", true},
        {"mailto:hello@velmora.example.com", true},
        // What an address that did not parse stands as.
        {"file:///", false},
        {"file:///etc/passwd", false},
        {"https://localhost/", false},
        {"ftp://example.org/file", false},
        {"mailto:nobody", false},
        {"mailto:a@example.com?body=hi", false},
        {"mailto:a@example.com,b@example.com", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // The recorder takes over its schemes before openLink runs, so an opened address lands in
        // its list instead of a browser. A fresh recorder and log per address mean that both start
        // empty, and the handlers are given back at the end of the round.
        OpenedLinks opened;
        LogCapture log;
        const QUrl url(QString::fromUtf8(c.address));
        EXPECT_EQ(openLink(url), c.opens);
        EXPECT_EQ(opened.urls, c.opens ? QList<QUrl>{url} : QList<QUrl>{});
        // A refusal must not be silent: it leaves exactly one warning in this category, while an
        // address that opens leaves none.
        EXPECT_EQ(log.count(QtWarningMsg, QLatin1StringView("studio.velmora.quillet.app")), c.opens ? 0 : 1)
            << log.text().toStdString();
    }
}
