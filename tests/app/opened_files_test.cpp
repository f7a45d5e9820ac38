// Collection files handed to the program: the first usable one is offered in the library window.

#include "app/app_delegate.h"

#include "app/window_manager.h"
#include "core/safe_file.h"
#include "core/shared_collection.h"
#include "library/collection_offer.h"
#include "library/window_router.h"

#include "support/printers.h"
#include "support/running_app.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

QByteArray collectionFile(const QString& name)
{
    SharedCollection collection;
    collection.name = name;
    collection.sayings = {SharedCollection::Line{QStringLiteral("Know thyself."), QStringLiteral("Delphi"), {}, {}, {}}};
    return collection.data();
}

struct Files {
    QTemporaryDir dir;

    Files()
    {
        write("damaged.quillet", "{\"quillet\": 1, \"name\": ");
        write("first.quillet", collectionFile(QStringLiteral("First")));
        write("second.quillet", collectionFile(QStringLiteral("Second")));
        QDir(dir.path()).mkdir(QStringLiteral("folder.quillet"));
        ::mkfifo(QFile::encodeName(path("pipe.quillet")).constData(), 0600);
        // A valid collection, padded past the size limit with white space JSON allows.
        QByteArray large = collectionFile(QStringLiteral("Large"));
        large.append(QByteArray(SafeFile::defaultReadLimit + 1 - large.size(), ' '));
        write("large.quillet", large);
    }

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    void write(const char* name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

} // namespace

TEST(OpenedFilesTest, TheFirstUsableCollectionIsOffered)
{
    struct Case {
        const char* name;
        QList<const char*> files;
        std::optional<QString> offered;
    };
    const Case cases[] = {
        {"a damaged file is passed over", {"damaged.quillet", "second.quillet"}, QStringLiteral("Second")},
        {"only the first of two is offered", {"first.quillet", "second.quillet"}, QStringLiteral("First")},
        {"a pipe is not read (it would block)", {"pipe.quillet", "first.quillet"}, QStringLiteral("First")},
        {"no regular file of at most 16 MiB", {"folder.quillet", "large.quillet", "missing.quillet", "pipe.quillet"}, std::nullopt},
    };
    const Files files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Running app({{"demo", QString("1")}});
        QStringList paths;
        for (const char* name : c.files)
            paths << files.path(name);

        app.delegate->open(paths, QString());

        const std::optional<SharedCollection>& waiting = CollectionOffer::shared().waiting();
        EXPECT_EQ(waiting ? std::optional<QString>(waiting->name) : std::nullopt, c.offered);
        DismissableWindow* library = app.delegate->windows().window(QStringLiteral("main"));
        EXPECT_EQ(library != nullptr, c.offered.has_value());
        if (c.offered) {
            EXPECT_TRUE(library->isVisible());
            EXPECT_EQ(app.delegate->windowRouter().section(), WindowRouter::Section::collections);
        }
        CollectionOffer::shared().setWaiting(std::nullopt);
    }
}
