/*
 * Checks the picture made from a saying as it is copied, saved to a file or shared from the
 * popover. Each test calls SayingPicture directly and then inspects the clipboard, the files
 * written, the open menus, the app's log lines and the number of beeps. Success and cancelling
 * must leave the log and the beep count untouched, while a failure gives one line and one beep.
 * The fixture moves the cache into a temporary folder. The picker tests also need a visible window
 * that passes for the popover.
 */
#include "platform/beep.h"
#include "app/saying_picture.h"
#include "ui/saying_picture_card.h"
#include "platform/share_folder.h"

#include "support/log_capture.h"
#include "support/printers.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quillet;
using quillet::testing::LogCapture;

// A window that passes for the popover: its class name holds "Popover".
class TestPopover : public QWidget {
    Q_OBJECT
};

namespace {

Saying sample()
{
    Saying saying;
    saying.text = QStringLiteral("Well begun is half done");
    saying.credit = QStringLiteral("Aristotle");
    return saying;
}

// In 8-bit channels this is about 37, 53, 72, the colour expected in the picture's top left
// corner.
QColor topOfGround()
{
    return QColor::fromRgbF(0.145f, 0.208f, 0.282f);
}

// Compares channel by channel with the limit included: against a red of 37, values from 34 to 40
// pass. Alpha is not compared.
bool near(const QColor& a, const QColor& b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The mask keeps the permission bits and drops the file type, so a folder with mode 0700 gives
// exactly 0700. stat() follows links, so for a link this is the mode of its target.
int mode(const QString& path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return int(info.st_mode & 07777);
}

QList<QMenu*> openMenus()
{
    QList<QMenu*> menus;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* menu = qobject_cast<QMenu*>(window); menu && menu->isVisible())
            menus.append(menu);
    }
    return menus;
}

// Qt and other parts may log under their own categories, so only lines from the app's category
// count when a test expects silence or a single line.
QStringList appLogLines(const LogCapture& log)
{
    QStringList lines;
    for (const auto& line : log.lines) {
        if (line.category == QLatin1String("studio.velmora.quillet.app"))
            lines.append(line.text);
    }
    return lines;
}

// Private cache and home folders, a counted beep, and the previous environment afterwards.
class SayingPictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        savedCache_ = qgetenv("XDG_CACHE_HOME");
        // This folder is named but not created, so a test can tell whether sharing made it.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(folder.filePath(QStringLiteral("cache"))));
    }
    void TearDown() override
    {
        for (QMenu* menu : openMenus())
            menu->close();
        qputenv("XDG_CACHE_HOME", savedCache_);
    }

    // Builds the expected path from the PNG name: "Well begun is half done.png" loses its last
    // three letters, keeps the dot and gains "jpg".
    QString sharedFile(const Saying& saying) const
    {
        return folder.filePath(QStringLiteral("cache/quillet/Shared pictures/")) +
               SayingPictureCard::fileName(saying).chopped(3) + QStringLiteral("jpg");
    }

    QTemporaryDir folder;
    int beeps = 0;
    BeepOverride countBeeps{[this] { ++beeps; }};

private:
    QByteArray savedCache_;
};

} // namespace

TEST_F(SayingPictureTest, CopyPutsThePngAloneOnTheClipboard)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    SayingPicture::copy(sample());

    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->formats(), QStringList{QStringLiteral("image/png")});
    const QImage picture = QImage::fromData(data->data(QStringLiteral("image/png")), "PNG");
    EXPECT_EQ(picture.size(), QSize(1080, 1080));
}

TEST_F(SayingPictureTest, SaveWritesThePngWhereThePanelSays)
{
    QString proposed;
    const QString path = folder.filePath(QStringLiteral("chosen.png"));
    LogCapture log;
    // The callback stands in for the save dialog. It receives the proposed name and returns the
    // path to write, or an empty optional for a cancel.
    SayingPicture::save(sample(), [&](const QString& name) -> std::optional<QString> {
        proposed = name;
        return path;
    });

    EXPECT_EQ(proposed, QStringLiteral("Well begun is half done.png"));
    const QImage saved(path, "PNG");
    ASSERT_EQ(saved.size(), QSize(1080, 1080));
    // The tolerance leaves room for rounding when the background is painted; the colour name is
    // printed if the check fails.
    EXPECT_TRUE(near(saved.pixelColor(0, 0), topOfGround())) << saved.pixelColor(0, 0).name().toStdString();
    EXPECT_TRUE(appLogLines(log).isEmpty());
    EXPECT_EQ(beeps, 0);
}

TEST_F(SayingPictureTest, ACancelledSaveWritesNothingLogsNothingAndDoesNotBeep)
{
    LogCapture log;
    SayingPicture::save(sample(), [](const QString&) { return std::optional<QString>(); });
    EXPECT_TRUE(appLogLines(log).isEmpty());
    EXPECT_EQ(beeps, 0);
    // Lists plain files only, so a folder made along the way would not count.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList());
}

TEST_F(SayingPictureTest, AFailedSaveIsLoggedAndAnsweredWithABeep)
{
    // A regular file is put where the target path needs a folder. Opening the picture then fails
    // even for a user whom permissions would not stop, such as root.
    QFile blocker(folder.filePath(QStringLiteral("a file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LogCapture log;
    SayingPicture::save(sample(), [&](const QString&) -> std::optional<QString> {
        return folder.filePath(QStringLiteral("a file/picture.png"));
    });
    const QStringList lines = appLogLines(log);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Saving the picture failed: "))) << lines[0].toStdString();
    // The line has to be longer than its prefix, which means that a reason follows the colon.
    EXPECT_GT(lines[0].size(), QStringLiteral("Saving the picture failed: ").size());
    EXPECT_EQ(log.lines.first().type, QtCriticalMsg);
    EXPECT_EQ(beeps, 1);
}

TEST_F(SayingPictureTest, TheSaveDialogIsTitledProposesTheNameAndAllowsOnlyPng)
{
    // The dialog runs modally; answer it from the event loop, once as a cancel, once as a save.
    const QString chosen = folder.filePath(QStringLiteral("from the dialog.png"));
    QString proposed;
    QString title;
    QStringList filters;
    bool saveNextTime = false;
    // save() does not return until the dialog closes, so this runs from a timer started beforehand
    // and starts itself again every 10 ms until the dialog is there. It notes what the dialog
    // offers, then cancels or accepts depending on saveNextTime.
    std::function<void()> answer = [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, answer);
            return;
        }
        proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        if (saveNextTime) {
            dialog->selectFile(chosen);
            // accept() is protected in QFileDialog, but it is a slot, so it can be called by name.
            QMetaObject::invokeMethod(dialog, "accept");
        } else {
            dialog->reject();
        }
    };

    LogCapture log;
    QTimer::singleShot(0, answer);
    SayingPicture::save(sample());
    EXPECT_EQ(proposed, QStringLiteral("Well begun is half done.png"));
    EXPECT_EQ(title, "Save Picture");
    ASSERT_EQ(filters.size(), 1);
    EXPECT_TRUE(filters[0].contains(QStringLiteral("*.png"))) << filters[0].toStdString();
    // The first round was a cancel. The path must still be free, or the picture found after the
    // second round would prove nothing.
    EXPECT_FALSE(QFile::exists(chosen));
    EXPECT_EQ(beeps, 0);

    saveNextTime = true;
    QTimer::singleShot(0, answer);
    SayingPicture::save(sample());
    EXPECT_EQ(QImage(chosen, "PNG").size(), QSize(1080, 1080));
    EXPECT_TRUE(appLogLines(log).isEmpty());
}

TEST_F(SayingPictureTest, SharingWithNoVisibleWindowDoesNothing)
{
    LogCapture log;
    SayingPicture::share(sample());
    // Without a window to hang the picker from, nothing is prepared either: not even the folder is
    // made.
    EXPECT_FALSE(QFileInfo::exists(privateShareFolderPath()));
    EXPECT_TRUE(openMenus().isEmpty());
    EXPECT_TRUE(appLogLines(log).isEmpty());
    EXPECT_EQ(beeps, 0);
}

TEST_F(SayingPictureTest, SharingWritesAJpegIntoThePrivateFolderAndOffersThePicker)
{
    // The Q_OBJECT macro on this class is what makes its own name visible at run time; without it,
    // the widget would report itself as QWidget.
    TestPopover popover;
    popover.resize(380, 300);
    popover.show();
    ASSERT_EQ(SayingPicture::popoverView(), &popover);

    LogCapture log;
    SayingPicture::share(sample());

    const QString file = sharedFile(sample());
    EXPECT_TRUE(file.endsWith(QStringLiteral("/quillet/Shared pictures/Well begun is half done.jpg")));
    QFile jpeg(file);
    ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
    const QByteArray bytes = jpeg.readAll();
    EXPECT_TRUE(bytes.startsWith("\xFF\xD8")); // a JPEG
    // Decoded as a JPEG and checked for size as well, since the first two bytes alone would not
    // show a whole picture.
    EXPECT_EQ(QImage::fromData(bytes, "JPG").size(), QSize(1080, 1080));
    EXPECT_EQ(mode(privateShareFolderPath()), 0700);
    EXPECT_EQ(mode(QFileInfo(file).absolutePath()), 0700);
    EXPECT_TRUE(appLogLines(log).isEmpty());

    // The picker hangs under the menu button near the popover's top right.
    const QList<QMenu*> menus = openMenus();
    ASSERT_EQ(menus.size(), 1);
    QMenu* picker = menus.first();
    // In the popover's own coordinates this is 380 - 110 = 270 across and 14 + 26 = 40 down, so
    // the window's width of 380 set above is part of the expectation.
    EXPECT_EQ(picker->pos(), popover.mapToGlobal(QPoint(380 - 110, 14 + 26)));
    QStringList titles;
    for (QAction* action : picker->actions())
        titles.append(action->text());
    EXPECT_EQ(titles, (QStringList{"Show in Folder", "Copy"}));

    // trigger() runs the action without closing the menu, so the picker stays usable for its other
    // item further down.
    picker->actions().at(1)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->urls(), QList<QUrl>{QUrl::fromLocalFile(file)});
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("text/uri-list")));
    // A brief sign where the picker was says it was copied.
    const QPointer<QLabel> copied = popover.findChild<QLabel*>(QStringLiteral("copiedSign"));
    ASSERT_TRUE(copied);
    EXPECT_TRUE(copied->isVisible());
    EXPECT_EQ(copied->text(), "Copied");
    EXPECT_EQ(copied->pos(), popover.mapToGlobal(QPoint(380 - 110, 14 + 26)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return copied.isNull(); }, 5000)) << "the sign goes by itself";

    // "Show in Folder" hands the file's folder to the desktop's opener.
    QTemporaryDir tools;
    ASSERT_TRUE(tools.isValid());
    QFile opener(tools.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    // The script saves its first argument next to itself. It writes to another name and then
    // renames the file, so the wait below cannot find "opened" half written.
    opener.write("#!/bin/sh\nprintf '%s' \"$1\" > \"${0%/*}/opened.new\" && mv \"${0%/*}/opened.new\" \"${0%/*}/opened\"\n");
    // Closed before it is used, because Linux refuses to run a file that is still open for
    // writing.
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // The temporary folder goes first, so this script is found before a real xdg-open, while the
    // rest of the path still serves the shell commands.
    qputenv("PATH", tools.path().toUtf8() + ":" + path);
    picker->actions().at(0)->trigger();
    const bool opened = QTest::qWaitFor([&] { return QFile::exists(tools.filePath(QStringLiteral("opened"))); }, 10000);
    // Put back before the ASSERT, which would otherwise return with the changed path still in
    // place for later tests.
    qputenv("PATH", path);
    ASSERT_TRUE(opened);
    // From here on this local name hides the fixture's temporary folder.
    QFile folder(tools.filePath(QStringLiteral("opened")));
    ASSERT_TRUE(folder.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(folder.readAll()), QFileInfo(file).absolutePath());

    // Sharing again replaces the picture and narrows a folder someone opened up.
    ASSERT_EQ(::chmod(QFile::encodeName(privateShareFolderPath()).constData(), 0755), 0);
    picker->close();
    SayingPicture::share(sample());
    EXPECT_EQ(mode(privateShareFolderPath()), 0700);
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(appLogLines(log).isEmpty());
    EXPECT_EQ(beeps, 0);
}

TEST_F(SayingPictureTest, AShareFolderThatCannotBeMadeIsLoggedAndAnsweredWithABeep)
{
    TestPopover popover;
    popover.show();
    struct Case {
        const char* what;
        // Receives the cache path for its round and makes it unusable. The path does not exist
        // yet, so a row can put a file there or create the folder itself.
        std::function<void(const QString& cache)> spoil;
    } cases[] = {
        {"a file where the cache folder goes",
         [](const QString& cache) {
             QFile file(cache);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         }},
        {"a link where the private folder goes",
         [this](const QString& cache) {
             ASSERT_TRUE(QDir().mkpath(cache));
             ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("elsewhere"))));
             // The link leads to a real folder that could be written to. Sharing has to refuse the
             // link itself, and the check after the loop confirms that nothing was put behind it.
             ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("elsewhere")), cache + QStringLiteral("/quillet")));
         }},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter gives each round a path of its own, "spoilt1" and then "spoilt2", so the
        // file left by the first does not get in the way of the second.
        const QString cache = folder.filePath(QStringLiteral("spoilt%1").arg(++round));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
        c.spoil(cache);
        // The beeps and the log start afresh in each round, so exactly one of each is expected
        // every time.
        beeps = 0;
        LogCapture log;
        SayingPicture::share(sample());
        const QStringList lines = appLogLines(log);
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Making the picture to share failed: ")))
            << lines[0].toStdString();
        EXPECT_EQ(beeps, 1);
        EXPECT_TRUE(openMenus().isEmpty());
    }
    EXPECT_TRUE(QDir(folder.filePath(QStringLiteral("elsewhere"))).isEmpty());
}

#include "saying_picture_test.moc"
