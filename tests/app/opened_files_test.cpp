// Collection files handed to the program: the first usable one is offered in the library window.

#include "app/app_delegate.h"

#include "app/window_manager.h"
#include "core/safe_file.h"
#include "core/shared_collection.h"
#include "library/collection_offer.h"
#include "library/window_router.h"

#include "platform/beep.h"

#include "support/log_capture.h"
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
    collection.sayings = {
        SharedCollection::Line{QStringLiteral("Know thyself."), QStringLiteral("Delphi"), {}, {}, {}}};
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
        int passedOver; // each is logged with the reason
    };
    const Case cases[] = {
        {"a damaged file is passed over", {"damaged.quillet", "second.quillet"}, QStringLiteral("Second"), 1},
        {"only the first of two is offered", {"first.quillet", "second.quillet"}, QStringLiteral("First"), 0},
        {"a pipe is not read (it would block)", {"pipe.quillet", "first.quillet"}, QStringLiteral("First"), 1},
        {"no regular file of at most 16 MiB",
         {"folder.quillet", "large.quillet", "missing.quillet", "pipe.quillet"},
         std::nullopt,
         4},
        {"not a collection", {"damaged.quillet"}, std::nullopt, 1},
    };
    const Files files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Running app({{"demo", QString("1")}});
        QStringList paths;
        for (const char* name : c.files)
            paths << files.path(name);

        int beeps = 0;
        BeepOverride counting([&] { ++beeps; });
        LogCapture log;
        app.delegate->open(paths, QString());
        EXPECT_EQ(log.count(QtWarningMsg, QLatin1StringView("studio.velmora.quillet.app")), c.passedOver)
            << log.text().toStdString();
        for (int i = 0; i < c.passedOver; ++i) // the files passed over come first in each case
            EXPECT_TRUE(log.text().contains(files.path(c.files[i]))) << c.files[i];
        // The user asked for these files: when none could be opened, say so with a beep.
        EXPECT_EQ(beeps, c.offered ? 0 : 1);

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
