#include "ui/sharing_picker.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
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
        {"the opener cannot start", "#!/nonexistent/interpreter\n", true},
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
        // What the opener was given, once it has written all of it.
        const auto opened = [&] {
            QFile file(tools.filePath(QStringLiteral("opened")));
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        QMessageBox* box = nullptr;
        const bool answered = QTest::qWaitFor([&] { return (box = shownMessage()) || opened() == folder; }, 10000);
        qputenv("PATH", path);
        ASSERT_TRUE(answered) << "the opener wrote " << opened().toStdString();
        if (!c.told) {
            EXPECT_FALSE(box);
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

// The picker that a key brought up starts on its first item, for the keys and a screen reader to
// go on from; one the pointer brought up starts on nothing.
TEST(SharingPickerTest, APickerAKeyBroughtUpStartsOnItsFirstItem)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QPushButton button(QStringLiteral("Share"));
    QObject::connect(&button, &QPushButton::clicked, &button, [&] {
        quillet::SharingPicker::show(folder.filePath(QStringLiteral("Saying.png")), &button, button.rect());
    });
    button.show();
    button.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&button));

    for (const bool key : {true, false}) {
        SCOPED_TRACE(key ? "a key" : "the pointer");
        if (key)
            QTest::keyClick(&button, Qt::Key_Space);
        else
            QTest::mouseClick(&button, Qt::LeftButton);
        QMenu* picker = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (QWidget* widget : QApplication::topLevelWidgets()) {
                    if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible())
                        picker = menu;
                }
                return picker != nullptr;
            },
            2000));
        if (key) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return picker->activeAction(); }, 2000));
            EXPECT_EQ(picker->activeAction()->text(), QStringLiteral("Show in Folder"));
        } else {
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            EXPECT_EQ(picker->activeAction(), nullptr);
        }
        picker->close();
        QCoreApplication::processEvents();
    }
}

} // namespace
