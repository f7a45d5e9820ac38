// What assistive technology and the keyboard find in the library window: names, values, and the
// order in which Tab reaches the controls.

#include "library/add_collection_view.h"
#include "library/collection_offer.h"
#include "library/import_preview.h"
#include "library/import_sheet.h"
#include "library/library_view.h"
#include "library/make_collection_view.h"
#include "library/offer_sheet.h"
#include "library/saying_editor.h"
#include "library/saying_list_model.h"
#include "library/saying_list_view.h"
#include "library/segmented_control.h"
#include "ui/saying_fields.h"
#include "ui/saying_form_parts.h"
#include "ui/star_rating.h"

#include "library_fixture.h"
#include "settings_fixture.h"
#include "support/collection_fixture.h"
#include "support/printers.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QScrollArea>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

QString accessibleText(QObject* object, QAccessible::Text text)
{
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(object);
    return element ? element->text(text) : QStringLiteral("(no element)");
}

// The widgets Tab stops at in a window, in order, starting after the window itself.
QList<QWidget*> tabStopsOf(QWidget* top)
{
    QList<QWidget*> stops;
    for (QWidget* at = top->nextInFocusChain(); at != top; at = at->nextInFocusChain()) {
        if ((at->focusPolicy() & Qt::TabFocus) && at->isVisibleTo(top) && at->isEnabled())
            stops.append(at);
    }
    return stops;
}

// A stop as a test names it: a theme chip by its theme, others by their object or class name.
QString stopName(const QWidget* stop)
{
    if (const auto* chip = dynamic_cast<const SayingFormParts::ThemeChip*>(stop))
        return QStringLiteral("chip ") + chip->accessibleName();
    return stop->objectName().isEmpty() ? QString::fromLatin1(stop->metaObject()->className()) : stop->objectName();
}

// Where a widget lies on the page it is on: in the content of the scroll area it is in, or else
// in its window.
QRect onPage(const QWidget* widget)
{
    const QWidget* page = widget->window();
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (const auto* area = qobject_cast<const QScrollArea*>(up); area && area->widget()) {
            page = area->widget();
            break;
        }
    }
    return QRect(widget->mapTo(page, QPoint(0, 0)), widget->size());
}

// Whether the widget lies wholly in view in every scroll area it is inside.
bool inView(const QWidget* widget)
{
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(up);
        if (!area || !area->viewport()->isAncestorOf(widget))
            continue;
        const QRect at(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
        if (!area->viewport()->rect().contains(at))
            return false;
    }
    return true;
}

// The element and every element under it, depth first.
void collectElements(QAccessibleInterface* element, QList<QAccessibleInterface*>& into)
{
    into.append(element);
    for (int i = 0; i < element->childCount(); ++i) {
        if (QAccessibleInterface* child = element->child(i))
            collectElements(child, into);
    }
}

class LibraryAccessibilityTest : public LibraryFixture {
protected:
    void TearDown() override { CollectionOffer::shared().setWaiting(std::nullopt); }

    LibraryView* library() const { return qobject_cast<LibraryView*>(window->sectionView()); }

    // The sayings the list draws, top to bottom.
    QStringList drawnRows() const
    {
        QStringList rows;
        const SayingListModel& list = library()->listModel();
        for (int row = 0; row < list.rowCount(); ++row)
            rows.append(list.index(row).data(Qt::DisplayRole).toString());
        return rows;
    }

    // The items of the list as assistive technology reads them, top to bottom.
    static QStringList readRows(QAccessibleInterface* list)
    {
        QStringList rows;
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface* child = list->child(i);
            if (child && child->role() == QAccessible::ListItem)
                rows.append(child->text(QAccessible::Name));
        }
        return rows;
    }

    QList<QWidget*> tabStops() const { return tabStopsOf(window.get()); }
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
    // A screen reader reads the time as the field's text.
    QAccessibleTextInterface* text = element->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(0, text->characterCount()), time->text());
    // A number range the field cannot fill is not offered; a value it has would lie within.
    if (QAccessibleValueInterface* value = element->valueInterface()) {
        EXPECT_LT(value->minimumValue().toDouble(), value->maximumValue().toDouble());
        EXPECT_GE(value->currentValue().toDouble(), value->minimumValue().toDouble());
        EXPECT_LE(value->currentValue().toDouble(), value->maximumValue().toDouble());
    }

    click(*pane, "frequency.twiceADay");
    EXPECT_EQ(element->text(QAccessible::Name), "Starting at");
}

TEST_F(LibraryAccessibilityTest, ARowsLiveControlsAreInTheTreeUnderTheirRow)
{
    build();
    seed({own(1, "Rate me"), own(2, "Rated", 3)});
    settle();
    SayingListView* list = library()->listView();
    list->setActiveRow(library()->listModel().index(1)); // "Rate me", unrated, comes second
    settle();
    SayingRowControls* controls = list->activeControls();
    ASSERT_NE(controls, nullptr);

    QAccessibleInterface* listElement = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(listElement, nullptr);
    EXPECT_EQ(listElement->role(), QAccessible::List);
    EXPECT_EQ(listElement->text(QAccessible::Name), "Your sayings");
    QAccessibleInterface* row = nullptr;
    for (int i = 0; i < listElement->childCount(); ++i) {
        QAccessibleInterface* child = listElement->child(i);
        if (child && child->role() == QAccessible::ListItem && child->text(QAccessible::Name).startsWith("Rate me"))
            row = child;
    }
    ASSERT_NE(row, nullptr);

    QList<QAccessibleInterface*> underRow;
    collectElements(row, underRow);
    const struct {
        QWidget* control;
        QAccessible::Role role;
        QString name;
        QString description; // what a screen reader says after the name
    } cases[] = {
        {controls->stars(), QAccessible::Slider, "Rating", ""},
        {controls->restButton(), QAccessible::Button, "Rest this saying", "Rest it, so you stop seeing it for now"},
        {controls->moreButton(), QAccessible::ButtonMenu, "More", "Rate me"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(c.control);
        ASSERT_NE(element, nullptr);
        EXPECT_TRUE(underRow.contains(element));
        EXPECT_EQ(element->role(), c.role);
        EXPECT_EQ(element->text(QAccessible::Name), c.name);
        EXPECT_EQ(element->text(QAccessible::Description), c.description);
        // Up from the control is the way down to it.
        QAccessibleInterface* up = element;
        while (up && up != row && up != listElement)
            up = up->parent();
        EXPECT_EQ(up, row);
    }
}

TEST_F(LibraryAccessibilityTest, ThePreviewsOfAnImportAndOfACollectionAreNamedListsOfTheirSayings)
{
    build(shipped());
    const struct {
        const char* sheet;
        std::function<QWidget*()> open;
        QString name;
        QStringList sayings;
    } cases[] = {
        {"import",
         [this]() -> QWidget* {
             library()->showImport(
                 {QUuid::createUuid(), "Still waters run deep.\n\nFall seven times, stand up eight.", std::nullopt});
             settle();
             return library()->importSheet() ? library()->importSheet()->preview()->list() : nullptr;
         },
         "Sayings to add",
         {"Still waters run deep.", "Fall seven times, stand up eight."}},
        {"offer",
         [this]() -> QWidget* {
             CollectionOffer::shared().setWaiting(sharedCollection(
                 QStringLiteral("Numbers"), QString(), {QStringLiteral("Line one"), QStringLiteral("Line two")}));
             settle();
             return window->offerSheet() ? window->offerSheet()->view()->findChild<QWidget*>("previewLines") : nullptr;
         },
         "Sayings in the collection",
         {"Line one", "Line two"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        QWidget* list = c.open();
        ASSERT_NE(list, nullptr);
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(list);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->role(), QAccessible::List);
        EXPECT_EQ(element->text(QAccessible::Name), c.name);
        QStringList items;
        for (int i = 0; i < element->childCount(); ++i) {
            QAccessibleInterface* child = element->child(i);
            if (child && child->role() == QAccessible::ListItem)
                items.append(child->text(QAccessible::Name));
        }
        EXPECT_EQ(items, c.sayings);
        qobject_cast<QDialog*>(list->window())->reject();
        settle();
    }
}

TEST_F(LibraryAccessibilityTest, TabVisitsEveryControlOnceInReadingOrderAndNothingUnseen)
{
    build();
    standard.setBool(QLatin1String(SayingFields::showsMoreKey), true);
    Saying themed = own(2, "Themed");
    themed.themes = {QStringLiteral("Calm")};
    seed({own(1, "Waste not, want not."), themed});
    settle();

    // The collections pane: the section switch, then straight to the first collection's switch.
    router->setSection(WindowRouter::Section::collections);
    settle();
    for (QWidget* stop : tabStops()) {
        SCOPED_TRACE(stopName(stop).toStdString());
        EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(stop), nullptr);
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(stop)->text(QAccessible::Name).isEmpty());
    }

    // The editor, top to bottom: the theme chips come before the way to a new theme and the note.
    router->setSection(WindowRouter::Section::sayings);
    settle();
    library()->edit(std::nullopt);
    settle();
    SayingEditor* editor = library()->editor();
    ASSERT_NE(editor, nullptr);
    QStringList names;
    for (QWidget* stop : tabStopsOf(editor)) {
        names.append(stopName(stop));
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(stop)->text(QAccessible::Name).isEmpty())
            << stopName(stop).toStdString();
    }
    // "Keep it" waits for a text.
    EXPECT_EQ(names.join(", ").toStdString(),
              "text, credit, quillet::StarRating, disclosure, kind, work, link, chip Focus, chip Motivation, chip Wit, "
              "chip Calm, newThemeButton, note, cancel");
    editor->reject();
}

TEST_F(LibraryAccessibilityTest, TheListsItemsFollowItsRowsThroughEveryChangeWithEachRowsControlsUnderIt)
{
    build();
    Saying franklin = own(1, "Well done is better than well said.", 2);
    franklin.credit = QStringLiteral("Benjamin Franklin");
    franklin.work = QStringLiteral("Poor Richard's Almanack");
    franklin.themes = {QStringLiteral("Calm")};
    seed({franklin, own(2, "Fall seven times, stand up eight.", 1)});
    settle();
    SayingListView* list = library()->listView();
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(element, nullptr);
    // Read once, so that the elements of the rows as they stand are made before the changes.
    ASSERT_EQ(readRows(element), drawnRows());
    // A row is named by its saying and described by its details line.
    QAccessibleInterface* first = element->child(1 + int(drawnRows().indexOf(franklin.text)));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(QAccessible::Name), franklin.text);
    EXPECT_EQ(first->text(QAccessible::Description), "Benjamin Franklin, Poor Richard's Almanack · Calm · Not seen yet");

    const QString tall = QStringLiteral("A long saying goes on and on ").repeated(40).trimmed();
    const struct {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        {"two added",
         [&] {
             model->add(QStringLiteral("Still waters run deep."), QString(), 3, now);
             model->add(QStringLiteral("Whatever you are, be a good one."), QString(), 0, now);
         }},
        {"one deleted", [&] { model->remove(own(2, QString()).id, now); }},
        {"an import",
         [&] {
             SayingDraft first;
             first.text = tall;
             first.rating = 5;
             SayingDraft second;
             second.text = QStringLiteral("Nothing will work unless you do.");
             model->importSayings({first, second}, now);
         }},
        {"a rating that moves a row", [&] { model->setRating(4, own(1, QString()).id); }},
        {"a search", [&] { library()->searchField()->setText(QStringLiteral("st")); }},
        {"the search cleared", [&] { library()->searchField()->clear(); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        c.make();
        settle();
        const QStringList drawn = drawnRows();
        ASSERT_FALSE(drawn.isEmpty());
        ASSERT_EQ(readRows(element), drawn);
        for (int row = 0; row < int(drawn.size()); ++row) {
            SCOPED_TRACE(drawn.at(row).toStdString());
            QAccessibleInterface* item = element->child(row + 1);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(element->indexOfChild(item), row + 1);
            EXPECT_EQ(item->parent(), element);
            // The live controls of the row are read under that row, and up from them is that row.
            list->setActiveRow(library()->listModel().index(row));
            settle();
            ASSERT_NE(list->activeControls(), nullptr);
            QAccessibleInterface* controls = QAccessible::queryAccessibleInterface(list->activeControls());
            ASSERT_EQ(item->childCount(), 1);
            EXPECT_EQ(item->child(0), controls);
            ASSERT_NE(controls->parent(), nullptr);
            EXPECT_EQ(controls->parent()->text(QAccessible::Name), drawn.at(row));
            QAccessibleInterface* stars = QAccessible::queryAccessibleInterface(list->activeControls()->stars());
            QAccessibleInterface* up = stars;
            while (up && up != item && up != element)
                up = up->parent();
            EXPECT_EQ(up, item);
        }
    }
}

TEST_F(LibraryAccessibilityTest, TabGoesDownEachSectionFromTopToBottomAndEachControlItReachesComesIntoView)
{
    build(shipped());
    seed({own(1, "Waste not, want not.")});
    model->neverShow(shippedSaying(1, "Snow").id, now); // the line that brings them back shows
    for (const QString& name : {QStringLiteral("East"), QStringLiteral("West")})
        model->addCollection(sharedCollection(name, QStringLiteral("Ann"), {name + QStringLiteral(" wind")}), now);
    settle();
    // A low window: the lower part of each section lies below its bottom edge.
    window->resize(MainWindowView::minimumWidth, MainWindowView::minimumHeight);
    settle();
    const struct {
        WindowRouter::Section section;
        std::function<void()> change;
    } cases[] = {
        {WindowRouter::Section::collections, [] {}},
        // A collection added while the section shows makes its list afresh.
        {WindowRouter::Section::collections, [this] { model->addCollection(stoics(), now); }},
        {WindowRouter::Section::settings, [] {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WindowRouter::rawValue(c.section).toStdString());
        router->setSection(c.section);
        settle();
        c.change();
        settle();
        const SegmentedControl* sections = window->sectionSwitch();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QWidget* segment = sections->segment(sections->currentIndex());
        // Back from the section switch: the section's last control, brought into view.
        segment->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(segment, Qt::Key_Backtab);
        settle();
        QWidget* last = QApplication::focusWidget();
        ASSERT_TRUE(last && window->sectionView()->isAncestorOf(last));
        EXPECT_TRUE(inView(last)) << stopName(last).toStdString();

        // On from the section switch, Tab goes through the section, each control coming into view.
        segment->setFocus(Qt::OtherFocusReason);
        QList<QWidget*> stops;
        for (int i = 0; i < 100; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            settle();
            QWidget* now = QApplication::focusWidget();
            if (!now || !window->sectionView()->isAncestorOf(now))
                break;
            stops.append(now);
            EXPECT_TRUE(inView(now)) << stopName(now).toStdString();
        }
        ASSERT_GE(stops.size(), 3);
        EXPECT_EQ(stops.last(), last);
        // Down the section: each stop lies below the one before, or beside it on its right.
        for (qsizetype i = 1; i < stops.size(); ++i) {
            const QRect before = onPage(stops.at(i - 1));
            const QRect after = onPage(stops.at(i));
            const bool sameLine = after.top() < before.bottom() && before.top() < after.bottom();
            EXPECT_TRUE(sameLine ? after.left() >= before.right() : after.top() > before.top())
                << stopName(stops.at(i)).toStdString() << " at " << after.x() << "," << after.y() << " after "
                << stopName(stops.at(i - 1)).toStdString() << " at " << before.x() << "," << before.y();
        }
    }
}

TEST_F(LibraryAccessibilityTest, DropDownListsAreNamedByTheirLabelsAndAListOfSayingsHoldsOnlyItsItems)
{
    build(shipped());
    seed({own(1, "Waste not, want not.")});
    settle();

    // The editor's kind and the share sheet's choice of sayings: named as their labels read, the
    // choice they show their value.
    library()->edit(std::nullopt);
    settle();
    ASSERT_NE(library()->editor(), nullptr);
    QAccessibleInterface* kind = QAccessible::queryAccessibleInterface(library()->editor()->findChild<QWidget*>("kind"));
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->role(), QAccessible::ComboBox);
    EXPECT_EQ(kind->text(QAccessible::Name), "Kind");
    EXPECT_EQ(kind->text(QAccessible::Value), "Not set");
    library()->editor()->reject();
    settle();
    library()->makeCollection();
    settle();
    ASSERT_NE(library()->collectionMaker(), nullptr);
    QAccessibleInterface* theme =
        QAccessible::queryAccessibleInterface(library()->collectionMaker()->findChild<QWidget*>("theme"));
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(theme->text(QAccessible::Name), "Which sayings");
    library()->collectionMaker()->reject();
    settle();

    // The offer's list of sayings: its items and nothing between them (the lines drawn between
    // the items are no unnamed parts of it).
    CollectionOffer::shared().setWaiting(sharedCollection(
        QStringLiteral("Numbers"), QString(), {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")}));
    settle();
    ASSERT_NE(window->offerSheet(), nullptr);
    QAccessibleInterface* list =
        QAccessible::queryAccessibleInterface(window->offerSheet()->view()->findChild<QWidget*>("previewLines"));
    ASSERT_NE(list, nullptr);
    QStringList children;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* child = list->child(i);
        ASSERT_NE(child, nullptr);
        children.append(QString::number(child->role()) + QStringLiteral(" ") + child->text(QAccessible::Name));
        EXPECT_EQ(list->indexOfChild(child), i);
    }
    const QString item = QString::number(QAccessible::ListItem) + QStringLiteral(" ");
    EXPECT_EQ(children, (QStringList{item + "One", item + "Two", item + "Three"}));
    // Elsewhere, a line drawn between parts reads as a separator.
    QList<QAccessibleInterface*> elements;
    collectElements(QAccessible::queryAccessibleInterface(window->offerSheet()), elements);
    for (QAccessibleInterface* element : std::as_const(elements))
        EXPECT_FALSE(element->role() == QAccessible::Border && element->text(QAccessible::Name).isEmpty());
    window->offerSheet()->reject();
    settle();
}
