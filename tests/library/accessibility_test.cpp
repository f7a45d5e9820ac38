// What assistive technology and the keyboard find in the library window: names, values, and the
// order in which Tab reaches the controls.

#include "library/library_view.h"
#include "library/make_collection_view.h"
#include "library/saying_list_model.h"
#include "library/saying_list_view.h"
#include "library/segmented_control.h"
#include "ui/star_rating.h"

#include "library_fixture.h"
#include "settings_fixture.h"
#include "support/printers.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QTimeEdit>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

QString accessibleText(QObject* object, QAccessible::Text text)
{
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(object);
    return element ? element->text(text) : QStringLiteral("(no element)");
}

class LibraryAccessibilityTest : public LibraryFixture {
protected:
    LibraryView* library() const { return qobject_cast<LibraryView*>(window->sectionView()); }

    // The widgets Tab stops at, in order, starting after the window itself.
    QList<QWidget*> tabStops() const
    {
        QList<QWidget*> stops;
        for (QWidget* at = window->nextInFocusChain(); at != window.get(); at = at->nextInFocusChain()) {
            if ((at->focusPolicy() & Qt::TabFocus) && at->isVisibleTo(window.get()) && at->isEnabled())
                stops.append(at);
        }
        return stops;
    }
};

class TimeFieldAccessibilityTest : public SettingsFixture {};

} // namespace

TEST_F(LibraryAccessibilityTest, TheShareSheetsFieldsAndBothListsOfSayingsAreNamed)
{
    build();
    seed({own(1, "Waste not, want not.")});
    settle();
    EXPECT_EQ(accessibleText(library()->listView(), QAccessible::Name), "Your sayings");

    library()->makeCollection();
    MakeCollectionView* sheet = library()->collectionMaker();
    ASSERT_NE(sheet, nullptr);
    const struct {
        const char* object;
        QString name;
    } cases[] = {
        {"name", "Its name, such as Gran's sayings"},
        {"from", "Who it is from"},
        {"about", "A line about it, if you like"},
        {"sayings", "Sayings in the collection"},
    };
    for (const auto& c : cases) {
        QWidget* widget = sheet->findChild<QWidget*>(QLatin1String(c.object));
        ASSERT_NE(widget, nullptr) << c.object;
        // A field keeps its name once it holds text and its prompt has gone.
        if (auto* field = qobject_cast<QLineEdit*>(widget))
            field->setText(QStringLiteral("Gran"));
        EXPECT_EQ(accessibleText(widget, QAccessible::Name), c.name) << c.object;
    }
    sheet->reject();
}

TEST_F(LibraryAccessibilityTest, TheSectionSwitchComesBeforeTheSectionInTabOrder)
{
    build();
    seed({own(1, "Waste not, want not.")});
    settle();
    for (const WindowRouter::Section section : WindowRouter::allSections()) {
        SCOPED_TRACE(WindowRouter::rawValue(section).toStdString());
        router->setSection(section);
        settle();
        const QList<QWidget*> stops = tabStops();
        QStringList names;
        for (QWidget* stop : stops)
            names.append(stop->parentWidget() == window->sectionSwitch() ? QStringLiteral("section segment")
                         : stop->objectName().isEmpty() ? QString::fromLatin1(stop->metaObject()->className())
                                                        : stop->objectName());
        SCOPED_TRACE(names.join(", ").toStdString());
        ASSERT_GE(stops.size(), 2);
        // The switch is one stop, its chosen segment (the arrow keys move between segments), and
        // it comes first; the section's own controls follow.
        const SegmentedControl* sections = window->sectionSwitch();
        EXPECT_EQ(stops.first(), sections->segment(sections->currentIndex()));
        for (int i = 1; i < stops.size(); ++i)
            EXPECT_TRUE(window->sectionView()->isAncestorOf(stops.at(i))) << names.at(i).toStdString();
    }
}

TEST_F(LibraryAccessibilityTest, TabReachesTheStarsOfARowAndTheKeysRateIt)
{
    build();
    seed({own(1, "Rate me"), own(2, "Rated", 3)});
    settle();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    SayingListView* list = library()->listView();
    list->setFocus();
    list->setCurrentIndex(library()->listModel().index(1)); // "Rate me", unrated, comes second
    settle();
    ASSERT_NE(list->activeControls(), nullptr);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle();
    auto* stars = qobject_cast<StarRating*>(QApplication::focusWidget());
    ASSERT_NE(stars, nullptr) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                                              : "nothing");
    const QUuid id = own(1, "").id;
    EXPECT_EQ(stars->parentWidget(), list->activeControls());

    // Up a star at a time, or straight to a number; the row moves up the list and keeps the focus.
    const struct {
        Qt::Key key;
        int rating;
    } keys[] = {{Qt::Key_Right, 1}, {Qt::Key_Up, 2}, {Qt::Key_5, 5}, {Qt::Key_Left, 4}, {Qt::Key_Down, 3}};
    for (const auto& k : keys) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(qobject_cast<StarRating*>(focused), nullptr) << "before the key for " << k.rating;
        QTest::keyClick(focused, k.key);
        settle();
        EXPECT_EQ(model->saying(id)->rating, k.rating);
    }
    auto* after = qobject_cast<StarRating*>(QApplication::focusWidget());
    ASSERT_NE(after, nullptr);
    ASSERT_NE(list->activeControls(), nullptr);
    EXPECT_EQ(list->activeControls()->row().saying.id, id);
    EXPECT_EQ(after->rating(), 3);
}

TEST_F(TimeFieldAccessibilityTest, TheTimeFieldIsNamedByItsLabelAndItsValueIsTheTimeItShows)
{
    const auto pane = makePane();
    click(*pane, "arrival.setTimes");
    auto* time = control<QTimeEdit>(*pane, "time");
    ASSERT_NE(time, nullptr);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(time);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::SpinBox);
    EXPECT_EQ(element->text(QAccessible::Name), "At");
    EXPECT_EQ(element->text(QAccessible::Value), time->text());
    EXPECT_FALSE(time->text().isEmpty());
    // A number range the field cannot fill is not offered; a value it has would lie within.
    if (QAccessibleValueInterface* value = element->valueInterface()) {
        EXPECT_LT(value->minimumValue().toDouble(), value->maximumValue().toDouble());
        EXPECT_GE(value->currentValue().toDouble(), value->minimumValue().toDouble());
        EXPECT_LE(value->currentValue().toDouble(), value->maximumValue().toDouble());
    }

    click(*pane, "frequency.twiceADay");
    EXPECT_EQ(element->text(QAccessible::Name), "Starting at");
}
