#pragma once

// Stands in for the browser and the mail program: takes every address the desktop would open.

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

namespace quillet::testing {

class OpenedLinks : public QObject {
    Q_OBJECT
public:
    OpenedLinks()
    {
        for (const QString& scheme : schemes())
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~OpenedLinks() override
    {
        for (const QString& scheme : schemes())
            QDesktopServices::unsetUrlHandler(scheme);
    }

    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }

private:
    static QStringList schemes()
    {
        return {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"), QStringLiteral("file"),
                QStringLiteral("ftp")};
    }
};

} // namespace quillet::testing
