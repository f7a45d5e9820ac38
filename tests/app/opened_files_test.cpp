// Collection files handed to the program: the first usable one is offered in the library window;
// when none is usable, a window says which could not be opened and why.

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

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMessageBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

// The bytes of a valid collection with that many sayings. The fixed first saying is always there,
// so a count of 1 or less still gives one.
QByteArray collectionFile(const QString& name, qsizetype lines = 1)
{
    SharedCollection collection;
    collection.name = name;
    collection.sayings = {
        SharedCollection::Line{QStringLiteral("Know thyself."), QStringLiteral("Delphi"), {}, {}, {}}};
    // Starts at 1 because the first saying is already in: a count of 2001 adds Saying 1 to Saying
    // 2000, which makes 2001 in all.
    for (qsizetype i = 1; i < lines; ++i)
        collection.sayings.append(
            SharedCollection::Line{QStringLiteral("Saying %1").arg(i), QString(), {}, {}, {}});
    return collection.data();
}

// The windows that say files could not be opened, as the user sees them.
QList<QMessageBox*> unopenedWindows()
{
    QList<QMessageBox*> shown;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(window);
        // The name picks out this kind of message box, and the visibility check drops one that is
        // hidden but not yet deleted.
        if (box && box->objectName() == QLatin1String("unopenedFiles") && box->isVisible())
            shown.append(box);
    }
    return shown;
}

// The files the cases draw on, in a temporary folder that goes away with this object. A case also
// names missing.quillet, which is not written here and so does not exist.
struct Files {
    QTemporaryDir dir;

    Files()
    {
        // Cut off after the second key, so it is not complete JSON and cannot be parsed.
        write("damaged.quillet", "{\"quillet\": 1, \"name\": ");
        write("first.quillet", collectionFile(QStringLiteral("First")));
        write("second.quillet", collectionFile(QStringLiteral("Second")));
        QDir(dir.path()).mkdir(QStringLiteral("folder.quillet"));
        ::mkfifo(QFile::encodeName(path("pipe.quillet")).constData(), 0600);
        // A valid collection, padded past the size limit with white space JSON allows.
        QByteArray large = collectionFile(QStringLiteral("Large"));
        // Brings the file to exactly one byte over the limit: the padding is the limit plus one,
        // less what the collection already takes. The JSON stays valid, so size is the only ground
        // for refusing it.
        large.append(QByteArray(SafeFile::defaultReadLimit + 1 - large.size(), ' '));
        write("large.quillet", large);
        write("crowded.quillet", collectionFile(QStringLiteral("Crowded"), SharedCollection::limit + 1));
        write("<i>slanted<i>.quillet", "not json");
    }

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Returns nothing because ASSERT_TRUE can only be used in a void function.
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
    // The window is expected to write the number as the locale does, for example 2,000 in American
    // English, while the log has a plain 2000.
    const QString tooMany = QStringLiteral("It holds more than %1 sayings").arg(QLocale().toString(2000));
    struct Case {
        const char* name;
        QList<const char*> files;
        std::optional<QString> offered;
        int passedOver; // each is logged with the reason
        QStringList says; // when none is offered, the window says these, one after the other
        const char* logged = nullptr; // the reason the log gives for the last file
    };
    const Case cases[] = {
        {"a damaged file is passed over", {"damaged.quillet", "second.quillet"}, QStringLiteral("Second"), 1, {}},
        {"only the first of two is offered", {"first.quillet", "second.quillet"}, QStringLiteral("First"), 0, {}},
        {"a pipe is not read (it would block)", {"pipe.quillet", "first.quillet"}, QStringLiteral("First"), 1, {}},
        {"no regular file of at most 16 MiB",
         {"folder.quillet", "large.quillet", "missing.quillet", "pipe.quillet"},
         std::nullopt,
         4,
         {"“folder.quillet”: It is a folder or a device, not a file.",
          "“large.quillet”: It is far too large to be a Quillet collection.",
          "“missing.quillet”: There is no such file.", "“pipe.quillet”: It is a folder or a device, not a file."}},
        {"not a collection",
         {"damaged.quillet"},
         std::nullopt,
         1,
         {"“damaged.quillet” could not be opened.", "It is not a Quillet collection."},
         "it is not a Quillet collection."},
        {"more sayings than a collection holds",
         {"crowded.quillet"},
         std::nullopt,
         1,
         {"“crowded.quillet” could not be opened.", tooMany},
         "it holds more than 2000 sayings."},
        {"a name is shown as it is", {"<i>slanted<i>.quillet"}, std::nullopt, 1, {"“<i>slanted<i>.quillet”"}},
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
        // Made after the application, so lines logged while it was being set up are not counted.
        LogCapture log;
        app.delegate->open(paths, QString());
        EXPECT_EQ(log.count(QtWarningMsg, QLatin1StringView("studio.velmora.quillet.app")), c.passedOver)
            << log.text().toStdString();
        for (int i = 0; i < c.passedOver; ++i) // the files passed over come first in each case
            EXPECT_TRUE(log.text().contains(files.path(c.files[i]))) << c.files[i];
        if (c.logged) {
            // Ends up as the last line of the application's own category; lines that other
            // categories log after it do not replace it.
            QString last;
            for (const LogCapture::Line& line : log.lines)
                last = line.category == QLatin1String("studio.velmora.quillet.app") ? line.text : last;
            EXPECT_TRUE(last.endsWith(QLatin1StringView(c.logged))) << log.text().toStdString();
        }
        // The user asked for these files: when none could be opened, say so with a beep.
        EXPECT_EQ(beeps, c.offered ? 0 : 1);

        // Compares optionals, so an empty offer matches only a case that expects none.
        const std::optional<SharedCollection>& waiting = CollectionOffer::shared().waiting();
        EXPECT_EQ(waiting ? std::optional<QString>(waiting->name) : std::nullopt, c.offered);
        DismissableWindow* library = app.delegate->windows().window(QStringLiteral("main"));
        // With nothing to offer, the library window must not exist at all, rather than merely be
        // hidden.
        EXPECT_EQ(library != nullptr, c.offered.has_value());
        if (c.offered) {
            EXPECT_TRUE(library->isVisible());
            EXPECT_EQ(app.delegate->windowRouter().section(), WindowRouter::Section::collections);
        }

        // ... and in a window, by the files' names, with the reason for each.
        const QList<QMessageBox*> windows = unopenedWindows();
        // Fatal on a mismatch, since front() below needs a window in the list.
        ASSERT_EQ(windows.size(), c.offered ? 0 : 1);
        if (!c.offered) {
            const QString text = windows.front()->text();
            // Each search begins where the last match ended, so the parts must appear in the order
            // listed. For the damaged file, the reason counts only if it comes after the sentence
            // with the file's name.
            qsizetype from = 0;
            for (const QString& part : c.says) {
                const qsizetype at = text.indexOf(part, from);
                EXPECT_GE(at, from) << part.toStdString() << " in: " << text.toStdString();
                // A part that is not found leaves the position alone, so the parts after it are
                // still looked for and reported.
                from = at < 0 ? from : at + part.size();
            }
            // Plain text keeps a file name with angle brackets from being taken as markup.
            EXPECT_EQ(windows.front()->textFormat(), Qt::PlainText);
            EXPECT_FALSE(windows.front()->isModal());
        }
        // The offer is shared by the whole process and outlives this case's application, so it is
        // emptied before the next case looks at it.
        CollectionOffer::shared().setWaiting(std::nullopt);
    }
}

TEST(OpenedFilesTest, TheWindowForTheLatestFilesReplacesAnEarlierOne)
{
    const Files files;
    Running app({{"demo", QString("1")}});
    BeepOverride quiet([] {});
    app.delegate->open({files.path("damaged.quillet")}, QString());
    app.delegate->open({files.path("crowded.quillet")}, QString());
    // No event loop runs between the two calls and the count, so deletions put off with
    // deleteLater are carried out here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<QMessageBox*> windows = unopenedWindows();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_TRUE(windows.front()->text().contains(QStringLiteral("crowded.quillet")));
}
