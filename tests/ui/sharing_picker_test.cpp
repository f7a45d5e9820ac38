#include "ui/sharing_picker.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The message box on show, if any.
QMessageBox* shownMessage()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// "Show in Folder" hands the folder to the desktop's opener; when that fails (no file manager
// answers, or there is no opener at all) a message says so and where the file lies.
TEST(SharingPickerTest, ShowInFolderSaysWhereTheFileIsWhenTheFolderCannotBeOpened)
{
    const struct {
        const char* name;
        const char* opener; // the opener's script, or nullptr for none on the path
        bool told;
    } cases[] = {
        {"the folder opens", "#!/bin/sh\nprintf '%s' \"$1\" > \"${0%/*}/opened\"\n", false},
        {"no file manager answers", "#!/bin/sh\necho 'no method available for opening' >&2\nexit 3\n", true},
        {"there is no opener", nullptr, true},
    };
    const QByteArray path = qgetenv("PATH");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tools;
        QTemporaryDir pictures;
        ASSERT_TRUE(tools.isValid() && pictures.isValid());
        const QString folder = pictures.filePath(QStringLiteral("A <b>folder</b> & more"));
        ASSERT_TRUE(QDir().mkpath(folder));
        if (c.opener) {
            QFile opener(tools.filePath(QStringLiteral("xdg-open")));
            ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
            opener.write(c.opener);
            opener.close();
            opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", tools.path().toUtf8());

        QWidget anchor;
        anchor.show();
        QMenu* menu = quillet::SharingPicker::menu(folder + QStringLiteral("/Saying.png"), &anchor);
        ASSERT_EQ(menu->actions().value(0)->text(), "Show in Folder");
        menu->actions().value(0)->trigger();
        QMessageBox* box = nullptr;
        const bool answered =
            QTest::qWaitFor([&] { return (box = shownMessage()) || QFile::exists(tools.filePath("opened")); }, 10000);
        qputenv("PATH", path);
        ASSERT_TRUE(answered);
        if (!c.told) {
            EXPECT_FALSE(box);
            QFile opened(tools.filePath(QStringLiteral("opened")));
            ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
            EXPECT_EQ(QString::fromUtf8(opened.readAll()), folder);
            continue;
        }
        ASSERT_TRUE(box);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_TRUE(box->text().contains("could not be opened")) << box->text().toStdString();
        EXPECT_TRUE(box->informativeText().contains(folder)) << box->informativeText().toStdString();
        box->close();
        delete box;
    }
}

} // namespace
