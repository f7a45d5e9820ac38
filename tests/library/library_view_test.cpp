#include "library/library_view.h"
#include "library/add_collection_view.h"
#include "library/collection_offer.h"
#include "library/import_sheet.h"
#include "library/make_collection_view.h"
#include "library/offer_sheet.h"
#include "library/share_files_button.h"
#include "library/saying_editor.h"
#include "library/saying_list_model.h"
#include "library/saying_list_view.h"
#include "library/saying_row_delegate.h"
#include "library/segmented_control.h"
#include "ui/buttons.h"
#include "ui/focus_in_view.h"
#include "ui/saying_fields.h"
#include "ui/star_rating.h"
#include "ui/styles.h"
#include "ui/words.h"

#include "library_fixture.h"
#include "support/collection_fixture.h"
#include "support/focus_ring.h"
#include "support/printers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using namespace quillet;
using namespace quillet::testing;

namespace {

class LibraryViewTest : public LibraryFixture {
protected:
    LibraryView* library() const { return qobject_cast<LibraryView*>(window->sectionView()); }
    SayingListModel& list() const { return library()->listModel(); }
    SayingListView* view() const { return library()->listView(); }

    // A list whose first saying is far taller than the list, with two short ones after it.
    void showTallSaying()
    {
        build();
        window->resize(640, 480);
        const QString tall = QStringList(60, QStringLiteral("A line of a long verse")).join(QLatin1Char('\n'));
        seed({own(1, tall, 5), own(2, "Short and after it", 3), own(3, "Last of all", 1)});
        settle();
    }

    QStringList listed() const
    {
        QStringList texts;
        for (const Saying& saying : list().sayings())
            texts.append(saying.text);
        return texts;
    }
    QStringList filterTitles() const
    {
        QStringList titles;
        for (int i = 0; i < 3; ++i)
            titles.append(library()->filterSwitch()->segment(i)->text());
        return titles;
    }
    void choose(int filter)
    {
        QTest::mouseClick(library()->filterSwitch()->segment(filter), Qt::LeftButton);
        settle();
    }
    void type(const QString& search)
    {
        library()->searchField()->setText(search);
        settle();
    }
    bool showsPlaceholder() const { return library()->placeholder()->isVisible(); }

    // The window shown and active, listing a five that was added first among 29 fours: rated down
    // to a four it goes last, far below the list's end. Returns the five's id.
    QUuid lovedOneAmongThirtyFours()
    {
        build();
        QList<Saying> sayings{own(1, "Loved once", 5, Date(100))};
        for (int n = 2; n <= 30; ++n)
            sayings.append(own(n, QStringLiteral("Saying %1").arg(n), 4, Date(1000 + n)));
        seed(sayings);
        settle();
        window->activateWindow();
        return own(1, "").id;
    }

    // The live controls on the row of the saying.
    SayingRowControls* controlsOf(const QUuid& id)
    {
        const std::optional<int> row = list().rowOf(id);
        if (!row)
            return nullptr;
        view()->setActiveRow(list().index(*row));
        settle();
        return view()->activeControls();
    }
};

TEST_F(LibraryViewTest, ListsMostLovedFirstAndCountsEverySaying)
{
    build();
    Saying restingFive = own(1, "Resting five", 5, Date(100));
    restingFive.isResting = true;
    seed({own(2, "Unrated", 0, Date(500)), own(3, "Three older", 3, Date(100)), restingFive,
          own(4, "Three newer", 3, Date(200)), own(5, "Four", 4, Date(50))});
    settle();
    EXPECT_FALSE(showsPlaceholder());
    EXPECT_EQ(listed(), QStringList({"Resting five", "Four", "Three newer", "Three older", "Unrated"}));
    EXPECT_EQ(filterTitles(), QStringList({"All 5", "Favourites", "Resting 1"}));

    choose(1);
    EXPECT_EQ(listed(), QStringList({"Four"}));
    choose(2);
    EXPECT_EQ(listed(), QStringList({"Resting five"}));

    // The counts and the list follow the store.
    model->setResting(true, own(5, "").id, now);
    settle();
    EXPECT_EQ(filterTitles(), QStringList({"All 5", "Favourites", "Resting 2"}));
    EXPECT_EQ(listed(), QStringList({"Resting five", "Four"}));
}

TEST_F(LibraryViewTest, ThePlaceholderTakesTheListsPlace)
{
    build();
    EXPECT_TRUE(showsPlaceholder());
    EXPECT_EQ(library()->placeholderSymbol(), "flame");
    EXPECT_EQ(find<QLabel>("emptyTitle")->text(), "No sayings yet");
    EXPECT_EQ(find<QLabel>("emptyMessage")->text(), "Add the first one and it will be here tomorrow morning.");
    EXPECT_EQ(filterTitles(), QStringList({"All 0", "Favourites", "Resting 0"}));

    seed({own(1, "Well done is better than well said.", 2)});
    settle();
    EXPECT_FALSE(showsPlaceholder());

    type("zebra");
    EXPECT_TRUE(showsPlaceholder());
    EXPECT_EQ(library()->placeholderSymbol(), "magnifyingglass");
    EXPECT_EQ(find<QLabel>("emptyTitle")->text(), "Nothing matches");
    EXPECT_EQ(find<QLabel>("emptyMessage")->text(), "Try fewer words.");

    choose(1);
    EXPECT_EQ(find<QLabel>("emptyTitle")->text(), "No favourites yet");
    EXPECT_EQ(find<QLabel>("emptyMessage")->text(), "Try fewer words, or look under All.");
    type("");
    EXPECT_EQ(find<QLabel>("emptyMessage")->text(), "Give a saying four or five stars and you'll find it here.");

    choose(2);
    EXPECT_EQ(find<QLabel>("emptyTitle")->text(), "Nothing is resting");
    EXPECT_EQ(find<QLabel>("emptyMessage")->text(), "A saying you rest stays here until you wake it.");

    // The last saying gone: back to the first placeholder.
    choose(0);
    model->remove(own(1, "").id, now);
    settle();
    EXPECT_TRUE(showsPlaceholder());
    EXPECT_EQ(find<QLabel>("emptyTitle")->text(), "No sayings yet");
}

// The search field's rounded box shows the focus ring while the field has the keyboard, at 3:1 or
// more over the box without it, in both appearances; the field's own faint frame is off.
TEST_F(LibraryViewTest, TheSearchBoxShowsTheFocusRingWhileTheFieldHasTheKeyboard)
{
    build();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QLineEdit* search = library()->searchField();
    QWidget* box = search->parentWidget();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        window->setPalette(dark ? Styles::darkPalette() : QApplication::style()->standardPalette());
        const QRect area(box->mapTo(window.get(), QPoint(0, 0)), box->size());
        const auto picture = [&] { return window->grab(area).toImage().convertToFormat(QImage::Format_RGB32); };
        search->setFocus(Qt::TabFocusReason);
        settle();
        ASSERT_TRUE(search->hasFocus());
        FocusPictures pictures;
        pictures.focused = picture();
        search->clearFocus();
        settle();
        pictures.plain = picture();
        EXPECT_GE(weakestRingSide(pictures), 3.0);
    }
}

TEST_F(LibraryViewTest, TheListModelMovesRowsRatherThanStartingAgain)
{
    build();
    seed({own(1, "One", 1), own(2, "Two", 2), own(3, "Three", 3)});
    settle();
    QSignalSpy resets(&list(), &QAbstractItemModel::modelReset);
    QSignalSpy moves(&list(), &QAbstractItemModel::layoutChanged);
    QSignalSpy changes(&list(), &QAbstractItemModel::dataChanged);
    QSignalSpy inserts(&list(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(&list(), &QAbstractItemModel::rowsRemoved);

    model->setRating(5, own(1, "").id); // moves to the top
    EXPECT_EQ(listed(), QStringList({"One", "Three", "Two"}));
    EXPECT_EQ(moves.count(), 1);

    changes.clear();
    SayingDraft draft(*model->saying(own(2, "").id));
    draft.text = "Two, changed";
    model->edit(own(2, "").id, draft, now); // in place: only its row
    ASSERT_FALSE(changes.isEmpty());
    for (const QList<QVariant>& change : std::as_const(changes)) {
        EXPECT_EQ(change.at(0).value<QModelIndex>().row(), 2);
        EXPECT_EQ(change.at(1).value<QModelIndex>().row(), 2);
    }
    EXPECT_EQ(moves.count(), 1);

    model->add(SayingDraft(own(9, "Nine", 3)), now); // one row in
    EXPECT_EQ(inserts.count(), 1);
    model->remove(own(3, "").id, now); // one row out
    EXPECT_EQ(removals.count(), 1);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(listed(), QStringList({"One", "Nine", "Two, changed"}));
}

TEST_F(LibraryViewTest, RowsAreMeasuredAgainWhenTheFilterTakesTheScrollBarAway)
{
    build();
    QList<Saying> fillers;
    for (int i = 0; i < 40; ++i)
        fillers.append(own(100 + i, QStringLiteral("Filler %1").arg(i)));
    seed(fillers);
    settle();
    ASSERT_TRUE(view()->verticalScrollBar()->isVisible());
    // Words that wrap beside the scroll bar and fit on one line without it.
    const int narrow = view()->viewport()->width();
    const int wide = narrow + view()->verticalScrollBar()->width();
    const int spare = SayingRowDelegate::leading + SayingRowDelegate::trailing + SayingRowControls::width() +
                      SayingRowDelegate::textGap;
    const QFontMetricsF metrics(SayingRowDelegate::textFont());
    QString words = QStringLiteral("Loved words");
    while (metrics.horizontalAdvance(words) < narrow - spare + 3)
        words += QLatin1Char('i');
    ASSERT_LT(metrics.horizontalAdvance(words), wide - spare - 3);
    seed({own(1, words, 5)});
    settle();
    const auto rowHeight = [this](int row) { return view()->visualRect(list().index(row)).height(); };
    const int wrapped = rowHeight(0);
    ASSERT_EQ(listed().first(), words);
    ASSERT_GT(wrapped, rowHeight(1));

    choose(1);
    ASSERT_EQ(listed(), QStringList{words});
    ASSERT_FALSE(view()->verticalScrollBar()->isVisible());
    EXPECT_EQ(view()->viewport()->width(), wide);
    EXPECT_LT(rowHeight(0), wrapped);
    QStyleOptionViewItem option;
    EXPECT_EQ(rowHeight(0), view()->itemDelegate()->sizeHint(option, list().index(0)).height());

    // Back under All, the scroll bar and the second line return.
    choose(0);
    EXPECT_EQ(view()->viewport()->width(), narrow);
    EXPECT_EQ(rowHeight(0), wrapped);
}

TEST_F(LibraryViewTest, TheMetaLineJoinsWhatTheSayingHas)
{
    build();
    const Calendar calendar = Calendar::current();
    struct Case {
        QString credit, work;
        QStringList themes;
        bool resting;
        std::optional<Date> lastShown;
        QString meta;
    };
    const Case cases[] = {
        {"", "", {}, false, std::nullopt, "Not seen yet"},
        {"", "Walden", {}, false, std::nullopt, "Walden \u00B7 Not seen yet"},
        {"Thoreau", "Walden", {}, false, now, "Thoreau, Walden \u00B7 Seen today"},
        {"Thoreau", "", {"Calm", "Woods"}, false, std::nullopt, "Thoreau \u00B7 Calm, Woods \u00B7 Not seen yet"},
        {" ", "", {}, true, now, "  \u00B7 Resting until you wake it"},
        {"",
         "",
         {},
         false,
         now.adding(-86400 * 3),
         "Seen " + Words::relativeDate(now.adding(-86400 * 3), now, calendar)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meta.toStdString());
        Saying saying = own(1, "Words");
        saying.credit = c.credit;
        saying.work = c.work;
        saying.themes = c.themes;
        saying.isResting = c.resting;
        saying.lastShownAt = c.lastShown;
        EXPECT_EQ(SayingRow::meta(saying), c.meta);
    }
}

TEST_F(LibraryViewTest, TheRowUnderThePointerRatesRestsAndWakes)
{
    build();
    seed({own(1, "Rate me", 2), own(2, "Another", 1)});
    settle();
    const QUuid id = own(1, "").id;

    // The pointer over a row brings its controls.
    const QRect first = view()->visualRect(list().index(0));
    QTest::mouseMove(view()->viewport(), first.center());
    settle();
    ASSERT_TRUE(view()->activeControls());
    EXPECT_EQ(view()->activeControls()->row().saying.id, id);

    SayingRowControls* controls = view()->activeControls();
    EXPECT_EQ(controls->stars()->rating(), 2);
    QTest::mouseClick(controls->stars()->stars().at(3), Qt::LeftButton);
    settle();
    EXPECT_EQ(model->saying(id)->rating, 4);

    controls = controlsOf(id);
    ASSERT_TRUE(controls);
    EXPECT_EQ(controls->stars()->rating(), 4);
    EXPECT_EQ(controls->restButton()->toolTip(), "Rest it, so you stop seeing it for now");
    EXPECT_EQ(controls->restButton()->text(), "Rest this saying");
    QTest::mouseClick(controls->restButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(model->saying(id)->isResting);
    // The clock stands still here: the rest is dated a second after the rating.
    EXPECT_EQ(model->saying(id)->modifiedAt, now.adding(1));

    controls = controlsOf(id);
    ASSERT_TRUE(controls);
    EXPECT_EQ(controls->restButton()->toolTip(), "Wake it, so you see it again");
    EXPECT_EQ(controls->restButton()->text(), "Wake this saying");
    QMenu menu;
    controls->row().addMenuItems(menu);
    QStringList items;
    for (QAction* action : menu.actions())
        items.append(action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(items, QStringList({"Edit\u2026", "Wake", "-", "Delete\u2026"}));
    menu.actions().at(1)->trigger();
    settle();
    EXPECT_FALSE(model->saying(id)->isResting);
}

TEST_F(LibraryViewTest, DeletingAsksFirstAndCancellingKeepsTheSaying)
{
    build();
    seed({own(1, "<b>Keep</b> & go"), own(2, "Other")});
    model->ensureCurrent(now);
    settle();
    const QUuid id = own(1, "").id;
    ASSERT_EQ(model->currentID(), id);

    // The row's context menu offers "Delete…".
    const QRect row = view()->visualRect(list().index(*list().rowOf(id)));
    QContextMenuEvent event(QContextMenuEvent::Mouse, row.center(), view()->viewport()->mapToGlobal(row.center()));
    QCoreApplication::sendEvent(view()->viewport(), &event);
    settle();
    auto* menu = view()->findChild<QMenu*>("rowMenu");
    ASSERT_TRUE(menu);
    menu->findChild<QAction*>("delete")->trigger();
    menu->close();
    settle();

    QMessageBox* box = library()->deleteConfirmation();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text(), "Delete this saying?");
    EXPECT_EQ(box->informativeText(),
              "\u201C<b>Keep</b> & go\u201D will be gone for good. To keep it but stop seeing it, rest it instead.");
    EXPECT_EQ(box->findChild<QLabel*>("qt_msgbox_informativelabel")->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->buttonRole(box->findChild<QPushButton*>("delete")), QMessageBox::DestructiveRole);
    EXPECT_EQ(library()->deleting()->id, id);
    // "Delete" reads as a destructive choice: filled with red, and not what Return presses unless
    // it has the focus.
    QPushButton* remove = box->findChild<QPushButton*>("delete");
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Cancel));
    EXPECT_FALSE(remove->isDefault());
    const QImage face = remove->grab().toImage();
    EXPECT_EQ(face.pixelColor(QPoint(8, remove->height() / 2) * face.devicePixelRatio()), Buttons::destructiveColor());
    // The box is wide enough for a desktop to show its whole title (bold, a quarter larger than
    // the text) beside a frame's three buttons, and it lies on the screen.
    QFont titleFont = box->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    EXPECT_GE(box->width(), QFontMetrics(titleFont).horizontalAdvance(box->windowTitle()) + 3 * 28 + 40);
    EXPECT_TRUE(box->screen()->availableGeometry().contains(box->frameGeometry()));

    QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton);
    settle();
    EXPECT_FALSE(library()->deleting());
    EXPECT_TRUE(model->saying(id));

    // Confirmed: gone, and another saying is current.
    library()->confirmDelete(*model->saying(id));
    settle();
    QTest::mouseClick(library()->deleteConfirmation()->findChild<QPushButton*>("delete"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(library()->deleting());
    EXPECT_FALSE(model->saying(id));
    EXPECT_EQ(model->currentID(), own(2, "").id);
}

// A desktop whose dialog buttons carry icons (a tick, a red cross), as many Linux desktops' do,
// for as long as it lives.
class ButtonIconsStyle : public QProxyStyle {
public:
    ButtonIconsStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override
    {
        return hint == SH_DialogButtonBox_ButtonsHaveIcons ? 1 : QProxyStyle::styleHint(hint, option, widget, data);
    }
};
struct ButtonIcons {
    const QString before = QApplication::style()->name();
    ButtonIcons() { QApplication::setStyle(new ButtonIconsStyle); }
    ~ButtonIcons() { QApplication::setStyle(QStyleFactory::create(before)); }
};

TEST_F(LibraryViewTest, OnlyDeleteLooksDestructiveWhereDialogButtonsCarryIcons)
{
    ButtonIcons icons;
    build();
    seed({own(1, "Still waters run deep.")});
    library()->confirmDelete(*model->saying(own(1, "").id));
    settle();
    QMessageBox* box = library()->deleteConfirmation();
    ASSERT_TRUE(box);
    ASSERT_TRUE(box->button(QMessageBox::Cancel));
    EXPECT_TRUE(box->button(QMessageBox::Cancel)->icon().isNull()) << "a red cross beside the red Delete";
    EXPECT_TRUE(box->findChild<QPushButton*>("delete")->icon().isNull());
    box->reject();
    settle();
    window.reset();
}

TEST_F(LibraryViewTest, TheDeleteConfirmationShortensALongSayingAndKeepsItsButtonsOnTheScreen)
{
    const QString sentence = QStringLiteral(" will be gone for good. To keep it but stop seeing it, rest it instead.");
    struct Case {
        const char* name;
        QString text;
        bool shortened;
    };
    const Case cases[] = {
        {"a short saying", QStringLiteral("Still waters run deep."), false},
        {"a long saying of about 2,900 characters",
         QStringList(100, QStringLiteral("A long saying goes on and on")).join(QLatin1Char(' ')), true},
        {"a verse of many short lines", QStringList(60, QStringLiteral("A short line")).join(QLatin1Char('\n')), true},
    };
    build();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seed({own(++n, c.text)});
        settle();
        library()->confirmDelete(*model->saying(own(n, "").id));
        settle();
        QMessageBox* box = library()->deleteConfirmation();
        ASSERT_TRUE(box);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        settle();
        const QString message = box->informativeText();
        ASSERT_TRUE(message.startsWith(QChar(0x201C))) << message.toStdString();
        ASSERT_TRUE(message.endsWith(QChar(0x201D) + sentence)) << message.toStdString();
        const QString shown = message.mid(1, message.size() - sentence.size() - 2);
        if (c.shortened) {
            // The start of the saying, a few lines of it, and "…".
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(c.text.startsWith(shown.chopped(1).trimmed())) << shown.toStdString();
            EXPECT_LT(shown.size(), 400);
            EXPECT_LE(shown.count(QLatin1Char('\n')), 4);
        } else {
            EXPECT_EQ(shown, c.text);
        }
        // "Delete" and "Cancel" on the screen, alike in size.
        const QRect screen = box->screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(box->frameGeometry())) << box->height() << " pixels high";
        QPushButton* remove = box->findChild<QPushButton*>("delete");
        QAbstractButton* cancel = box->button(QMessageBox::Cancel);
        for (QAbstractButton* button : {static_cast<QAbstractButton*>(remove), cancel}) {
            const QRect place(button->mapToGlobal(QPoint(0, 0)), button->size());
            EXPECT_TRUE(screen.contains(place)) << button->text().toStdString();
        }
        // The red fill is as large as "Cancel"; the room for its focus ring comes around it.
        const int room = 2 * Buttons::filledRingRoom;
        EXPECT_EQ(remove->size() - QSize(room, room), cancel->size());
        QTest::mouseClick(cancel, Qt::LeftButton);
        settle();
    }
}

TEST_F(LibraryViewTest, EscapeInTheSearchFieldClearsTheSearchBeforeItGoesOn)
{
    build();
    seed({own(1, "Still waters run deep."), own(2, "Fall seven times, stand up eight.")});
    settle();
    // What reaches the window around the library.
    int escapes = 0;
    struct Counter : QObject {
        int* count;
        explicit Counter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                ++*count;
            return false;
        }
    } counter(&escapes);
    window->installEventFilter(&counter);

    QLineEdit* search = library()->searchField();
    search->setFocus();
    QTest::keyClicks(search, "seven");
    settle();
    ASSERT_EQ(listed(), QStringList{"Fall seven times, stand up eight."});
    QTest::keyClick(search, Qt::Key_Escape);
    settle();
    EXPECT_EQ(search->text(), "");
    EXPECT_EQ(listed().size(), 2);
    EXPECT_EQ(escapes, 0) << "the window heard the Escape that cleared the search";

    // An empty search passes Escape on.
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);
    window->removeEventFilter(&counter);
}

TEST_F(LibraryViewTest, ASayingTallerThanTheListScrollsIntoViewToItsEndAndItsControls)
{
    showTallSaying();
    const QModelIndex first = list().index(0);
    const int height = view()->viewport()->height();
    ASSERT_GT(view()->visualRect(first).height(), height + 100);

    const auto wheel = [this](int notches) {
        const QPointF at(view()->viewport()->rect().center());
        QWheelEvent event(at, view()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view()->viewport(), &event);
        settle();
    };
    // One notch moves the list by as many lines of a saying as the desktop asks, not by the whole
    // tall row.
    wheel(1);
    QRect row = view()->visualRect(first);
    EXPECT_EQ(row.top(),
              -QApplication::wheelScrollLines() * QFontMetrics(SayingRowDelegate::textFont()).lineSpacing());
    EXPECT_LT(row.top(), 0);
    EXPECT_GT(row.bottom(), height);
    EXPECT_GT(row.top(), -height);

    // Further down come its controls, in the middle of the row, then the end of the saying.
    bool controlsSeen = false;
    bool endSeen = false;
    for (int i = 0; i < 60 && !endSeen; ++i) {
        wheel(1);
        row = view()->visualRect(first);
        if (!controlsSeen && row.center().y() > 20 && row.center().y() < height - 20) {
            QTest::mouseMove(view()->viewport(), QPoint(row.right() - 40, row.center().y()));
            settle();
            ASSERT_TRUE(view()->activeControls());
            EXPECT_EQ(view()->activeRow(), first);
            const QRect controls = view()->activeControls()->geometry();
            EXPECT_TRUE(view()->viewport()->rect().contains(controls)) << controls.y() << " in " << height;
            EXPECT_EQ(view()->indexAt(controls.center()), first);
            controlsSeen = true;
        }
        endSeen = row.bottom() >= 0 && row.bottom() < height;
    }
    EXPECT_TRUE(controlsSeen) << "the tall row never showed its controls";
    EXPECT_TRUE(endSeen) << "the tall row never showed its end";

    // The wheel brings the rows after it, then back up to the top.
    wheel(10);
    EXPECT_GE(view()->visualRect(list().index(2)).bottom(), 0);
    EXPECT_LE(view()->visualRect(list().index(2)).bottom(), height);
    wheel(-100);
    EXPECT_EQ(view()->visualRect(first).top(), 0);
}

TEST_F(LibraryViewTest, TheKeysReadASayingTallerThanTheListToItsEndBeforeTheyMoveOn)
{
    showTallSaying();
    const QModelIndex first = list().index(0);
    const int height = view()->viewport()->height();
    ASSERT_GT(view()->visualRect(first).height(), height + 100);

    const struct {
        const char* name;
        Qt::Key down;
        Qt::Key up;
    } keys[] = {{"arrows", Qt::Key_Down, Qt::Key_Up}, {"pages", Qt::Key_PageDown, Qt::Key_PageUp}};
    for (const auto& key : keys) {
        SCOPED_TRACE(key.name);
        view()->setFocus();
        view()->setCurrentIndex(first);
        view()->scrollToTop();
        settle();
        ASSERT_EQ(view()->visualRect(first).top(), 0);

        // Down through the tall row, skipping none of it, past its controls to its end.
        int top = 0;
        bool controlsSeen = false;
        bool endSeen = false;
        for (int i = 0; i < 200 && !endSeen; ++i) {
            QTest::keyClick(view(), key.down);
            settle();
            ASSERT_EQ(view()->currentIndex(), first) << "left the tall row at " << top;
            const QRect row = view()->visualRect(first);
            ASSERT_LT(row.top(), top);
            ASSERT_GT(row.top(), top - height);
            top = row.top();
            // The row's controls, in its middle, for the keys to Tab to.
            if (view()->viewport()->rect().contains(row.center())) {
                ASSERT_TRUE(view()->activeControls());
                EXPECT_EQ(view()->activeRow(), first);
                EXPECT_TRUE(view()->viewport()->rect().intersects(view()->activeControls()->geometry()));
                controlsSeen = true;
            }
            endSeen = row.bottom() < height;
        }
        EXPECT_TRUE(controlsSeen) << "the tall row never showed its controls";
        ASSERT_TRUE(endSeen) << "the tall row never showed its end";

        // Then on to the next row, in view, and back up through the tall one to its top.
        QTest::keyClick(view(), key.down);
        settle();
        EXPECT_EQ(view()->currentIndex(), list().index(1));
        EXPECT_TRUE(view()->viewport()->rect().contains(view()->visualRect(list().index(1))));
        for (int i = 0; i < 200 && view()->visualRect(first).top() < 0; ++i) {
            QTest::keyClick(view(), key.up);
            settle();
        }
        EXPECT_EQ(view()->currentIndex(), first);
        EXPECT_EQ(view()->visualRect(first).top(), 0);
    }

    // Tab from the tall row at its top goes on to its controls, in its middle: they come into view.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    view()->setFocus();
    settle();
    ASSERT_FALSE(view()->viewport()->rect().contains(view()->visualRect(first).center()));
    QTest::keyClick(view(), Qt::Key_Tab);
    settle();
    ASSERT_TRUE(view()->activeControls());
    ASSERT_TRUE(view()->activeControls()->isAncestorOf(QApplication::focusWidget()));
    EXPECT_TRUE(view()->viewport()->rect().contains(view()->activeControls()->geometry()));
}

TEST_F(LibraryViewTest, ASayingDeletedElsewhereOrAViewGoneMeanwhileRemovesNothingMore)
{
    build();
    seed({own(1, "First"), own(2, "Second")});
    settle();
    library()->confirmDelete(*model->saying(own(1, "").id));
    settle();
    model->remove(own(1, "").id, now);
    settle();
    QTest::mouseClick(library()->deleteConfirmation()->findChild<QPushButton*>("delete"), Qt::LeftButton);
    settle();
    EXPECT_EQ(model->store().sayings().size(), 1);

    // The section changes under an open confirmation: it goes with the view, unanswered.
    library()->confirmDelete(*model->saying(own(2, "").id));
    settle();
    QPointer<QMessageBox> box = library()->deleteConfirmation();
    router->setSection(WindowRouter::Section::settings);
    settle();
    EXPECT_TRUE(box.isNull());
    EXPECT_TRUE(model->saying(own(2, "").id));
}

TEST_F(LibraryViewTest, AddingOpensAnEmptyEditorThatKeepsOnlyWords)
{
    build();
    QTest::mouseClick(library()->addButton(), Qt::LeftButton);
    settle();
    SayingEditor* editor = library()->editor();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->windowModality(), Qt::WindowModal);
    EXPECT_EQ(editor->draft(), SayingDraft());
    EXPECT_FALSE(editor->keepButton()->isEnabled());

    auto* text = editor->fields()->findChild<QTextEdit*>();
    ASSERT_TRUE(text);
    QTest::keyClicks(text, "   ");
    EXPECT_FALSE(editor->keepButton()->isEnabled());
    QTest::keyClick(text, Qt::Key_Return);
    settle();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(model->store().sayings().isEmpty());

    text->clear();
    QTest::keyClicks(text, "Well begun is half done.");
    EXPECT_TRUE(editor->keepButton()->isEnabled());
    QTest::mouseClick(editor->keepButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(library()->editor());
    ASSERT_EQ(model->store().sayings().size(), 1);
    const Saying added = model->store().sayings().last();
    EXPECT_EQ(added.text, "Well begun is half done.");
    EXPECT_EQ(added.addedAt, now);
    EXPECT_EQ(added.modifiedAt, now);
    EXPECT_EQ(model->currentID(), added.id); // the first saying becomes current
    EXPECT_EQ(listed(), QStringList{"Well begun is half done."});
}

TEST_F(LibraryViewTest, EditingChangesTheSayingAndEscapeWritesNothing)
{
    build();
    seed({own(1, "Current"), own(2, "Edit me", 3)});
    model->ensureCurrent(now);
    settle();
    const QUuid id = own(2, "").id;

    library()->rowFor(*model->saying(id)).onEdit();
    settle();
    SayingEditor* editor = library()->editor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->draft(), SayingDraft(*model->saying(id)));
    auto* text = editor->fields()->findChild<QTextEdit*>();
    text->selectAll();
    QTest::keyClicks(text, "Edited");
    QTest::keyClick(editor, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(library()->editor());
    EXPECT_EQ(model->saying(id)->text, "Edit me");

    library()->rowFor(*model->saying(id)).onEdit();
    settle();
    text = library()->editor()->fields()->findChild<QTextEdit*>();
    text->selectAll();
    QTest::keyClicks(text, "Edited");
    QTest::keyClick(text, Qt::Key_Return);
    settle();
    EXPECT_FALSE(library()->editor());
    EXPECT_EQ(model->saying(id)->text, "Edited");
    EXPECT_EQ(model->saying(id)->rating, 3);
    EXPECT_EQ(model->saying(id)->modifiedAt, now);
    EXPECT_EQ(model->currentID(), own(1, "").id);
}

// Clicked, then moved on with the keys while the pointer rests on the row clicked: Tab and the
// arrows work on the row the keys moved to, as does Tab after the pointer wandered off to another.
TEST_F(LibraryViewTest, TheKeysWorkOnTheRowTheyMovedToWhereverThePointerRests)
{
    build();
    seed({own(1, "Five", 5), own(2, "Four", 4), own(3, "Two", 2), own(4, "One", 1)});
    settle();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    const struct {
        const char* name;
        int pointerRow; // where the pointer goes once the keys moved, -1 where it stays
    } cases[] = {{"the pointer stays on the row clicked", -1}, {"the pointer moves to another row", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint clicked = view()->visualRect(list().index(0)).center() - QPoint(100, 0);
        QTest::mouseMove(view()->viewport(), clicked);
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, clicked);
        settle();
        ASSERT_TRUE(view()->hasFocus());
        ASSERT_EQ(view()->currentIndex().row(), 0);
        QTest::keyClick(view(), Qt::Key_Down);
        QTest::keyClick(view(), Qt::Key_Down);
        settle();
        ASSERT_EQ(view()->currentIndex().row(), 2);
        // The row the keys are on has the controls, for the keys to go on to.
        ASSERT_TRUE(view()->activeControls());
        EXPECT_EQ(view()->activeRow().row(), 2);
        if (c.pointerRow >= 0) {
            QTest::mouseMove(view()->viewport(), view()->visualRect(list().index(c.pointerRow)).center());
            settle();
        }
        const int before = model->saying(own(3, "").id)->rating;
        QTest::keyClick(view(), Qt::Key_Tab);
        settle();
        ASSERT_TRUE(view()->activeControls());
        ASSERT_TRUE(view()->activeControls()->stars()->hasFocus());
        EXPECT_EQ(view()->activeControls()->row().saying.id, own(3, "").id);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        settle();
        EXPECT_EQ(model->saying(own(3, "").id)->rating, before + 1);
        EXPECT_EQ(model->saying(own(1, "").id)->rating, 5);
        EXPECT_EQ(model->saying(own(2, "").id)->rating, 4);
        // Back to two stars for the next case.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        settle();
        ASSERT_EQ(model->saying(own(3, "").id)->rating, before);
    }
}

// Rated with the keys, a row sorts far down the list while its stars keep the focus: it comes
// into view there with its controls, and the next key rates it where it is seen.
TEST_F(LibraryViewTest, ARowRatedWithTheKeysStaysInViewWithItsControlsWhereverItSorts)
{
    const QUuid id = lovedOneAmongThirtyFours();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    view()->setFocus();
    view()->setCurrentIndex(list().index(0));
    settle();
    QTest::keyClick(view(), Qt::Key_Tab);
    settle();
    ASSERT_TRUE(view()->activeControls());
    ASSERT_TRUE(view()->activeControls()->stars()->hasFocus());

    for (int rating : {4, 3, 2}) {
        SCOPED_TRACE(rating);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        settle();
        ASSERT_EQ(model->saying(id)->rating, rating);
        const std::optional<int> row = list().rowOf(id);
        ASSERT_TRUE(row);
        EXPECT_EQ(*row, 29);
        // The row and its controls, holding the focus, are in view.
        const QRect area = view()->viewport()->rect();
        EXPECT_TRUE(area.contains(view()->visualRect(list().index(*row))))
            << "the row lies at " << view()->visualRect(list().index(*row)).top();
        ASSERT_TRUE(view()->activeControls());
        EXPECT_EQ(view()->activeControls()->row().saying.id, id);
        EXPECT_TRUE(view()->activeControls()->stars()->hasFocus());
        EXPECT_TRUE(area.contains(view()->activeControls()->geometry()));
        EXPECT_EQ(view()->activeControls()->stars()->rating(), rating);
    }
}

// Once the keys were used in the list, the pointer moving onto a row gives that row the controls
// again, as often as the two take turns.
TEST_F(LibraryViewTest, ThePointerMovingOntoARowGivesItTheControlsAfterTheKeys)
{
    build();
    seed({own(1, "Five", 5), own(2, "Four", 4), own(3, "Two", 2), own(4, "One", 1)});
    settle();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const QPoint clicked = view()->visualRect(list().index(0)).center() - QPoint(100, 0);
    QTest::mouseMove(view()->viewport(), clicked);
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, clicked);
    settle();
    ASSERT_TRUE(view()->hasFocus());

    const struct {
        int keysRow;    // where the keys take the current row
        int pointerRow; // the row the pointer then moves onto
    } turns[] = {{2, 1}, {3, 0}};
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.pointerRow);
        while (view()->currentIndex().row() < turn.keysRow)
            QTest::keyClick(view(), Qt::Key_Down);
        settle();
        ASSERT_EQ(view()->currentIndex().row(), turn.keysRow);
        ASSERT_EQ(view()->activeRow().row(), turn.keysRow);
        QTest::mouseMove(view()->viewport(), view()->visualRect(list().index(turn.pointerRow)).center());
        settle();
        EXPECT_EQ(view()->activeRow().row(), turn.pointerRow);
        ASSERT_TRUE(view()->activeControls());
        EXPECT_EQ(view()->activeControls()->row().saying.text, list().sayings().at(turn.pointerRow).text);
    }
}

// The list itself holds the focus, its keys on a row that is rated elsewhere and sorts far down:
// the row comes into view there with its controls.
TEST_F(LibraryViewTest, TheKeysRowComesIntoViewWhereItSortsWhileTheListHasTheFocus)
{
    const QUuid id = lovedOneAmongThirtyFours();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    view()->setFocus();
    view()->setCurrentIndex(list().index(1));
    QTest::keyClick(view(), Qt::Key_Up);
    settle();
    ASSERT_EQ(view()->currentIndex().row(), 0);
    ASSERT_TRUE(view()->hasFocus());

    model->setRating(2, id);
    settle();
    const std::optional<int> row = list().rowOf(id);
    ASSERT_TRUE(row);
    ASSERT_EQ(*row, 29);
    EXPECT_EQ(view()->currentIndex().row(), 29);
    EXPECT_TRUE(view()->viewport()->rect().contains(view()->visualRect(list().index(29))))
        << "the row lies at " << view()->visualRect(list().index(29)).top();
    EXPECT_EQ(view()->activeRow().row(), 29);
    EXPECT_TRUE(view()->hasFocus());
}

// The library's "⋯" and a row's "⋯" opened with a key start on their first item; with the pointer,
// on nothing. Each menu runs while its button is pressed: what it shows is read meanwhile.
TEST_F(LibraryViewTest, MenusOpenedWithAKeyStartOnTheirFirstItem)
{
    build();
    seed({own(1, "Five", 5), own(2, "Four", 4)});
    settle();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The row's controls come with the keys; the pointer's moves may take them to another row.
    const auto rowMore = [this]() -> QToolButton* {
        view()->setFocus();
        view()->setCurrentIndex(list().index(0));
        QTest::keyClick(view(), Qt::Key_Tab);
        settle();
        return view()->activeControls() ? view()->activeControls()->findChild<QToolButton*>("more") : nullptr;
    };
    const struct {
        const char* name;
        std::function<QToolButton*()> button;
    } buttons[] = {{"the library's", [this] { return library()->transferButton(); }}, {"a row's", rowMore}};
    for (const auto& b : buttons) {
        for (const bool key : {true, false}) {
            SCOPED_TRACE(std::string(b.name) + (key ? " with a key" : " with the pointer"));
            QPointer<QToolButton> button = b.button();
            ASSERT_TRUE(button);
            std::optional<QString> active; // the active item's title once the menu shows, empty for none
            int looks = 0;
            QTimer look;
            QObject::connect(&look, &QTimer::timeout, [&] {
                QMenu* menu = button ? button->menu() : nullptr;
                if (!menu || !menu->isVisible() || active)
                    return;
                if (menu->activeAction() || ++looks > 10) {
                    active = menu->activeAction() ? menu->activeAction()->text() : QString();
                    menu->close();
                }
            });
            look.start(20);
            if (key) {
                button->setFocus();
                QTest::keyClick(button, Qt::Key_Space);
            } else {
                QTest::mouseClick(button, Qt::LeftButton);
            }
            ASSERT_TRUE(QTest::qWaitFor([&] { return active.has_value(); }, 5000));
            ASSERT_TRUE(button);
            const QAction* first = button->menu()->actions().value(0);
            ASSERT_TRUE(first);
            EXPECT_EQ(*active, key ? first->text() : QString());
            settle();
        }
    }
}

} // namespace

// A list, or a page that keeps the focus in view, taken apart while it holds the keyboard focus
// hands the focus on while QWidget's destructor runs: nothing of the list or the page is asked
// then (under the sanitizers, that was a call on an object no longer of its type).
TEST_F(LibraryViewTest, AListOrAPageThatHoldsTheFocusIsTakenApartCleanly)
{
    build();
    auto frame = std::make_unique<QWidget>();
    frame->resize(400, 300);
    auto* listView = new SayingListView(list(), [](const Saying&) { return SayingRow{}; }, frame.get());
    auto* area = new QScrollArea(frame.get());
    area->setWidget(new QLineEdit);
    keepFocusInView(area);
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    for (QWidget* going : {static_cast<QWidget*>(listView), static_cast<QWidget*>(area)}) {
        QWidget* holder = going == area ? area->widget() : going;
        holder->setFocus();
        ASSERT_TRUE(holder->hasFocus());
        delete going;
        EXPECT_NE(QApplication::focusWidget(), holder);
    }
}

// Deleted from its row's controls with the keys, a saying hands the focus on to the row after it,
// or at the end of the list to the one before; Return on the focused red "Delete" deletes.
TEST_F(LibraryViewTest, AfterADeleteTheKeysGoOnFromTheNextRowOrThePreviousAtTheEnd)
{
    build();
    const struct {
        const char* name;
        int deleted;   // the row deleted
        QString after; // the saying then current, with the focus in the list
    } cases[] = {{"in the middle", 1, "Three"}, {"at the end", 2, "Four"}, {"at the top", 0, "Four"}};
    int first = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Saying& left : model->store().sayings())
            model->remove(left.id, now);
        seed({own(first, "Five", 5), own(first + 1, "Four", 4), own(first + 2, "Three", 3)});
        first += 3;
        settle();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        view()->setFocus(Qt::TabFocusReason);
        view()->setCurrentIndex(list().index(c.deleted));
        settle();
        QTest::keyClick(view(), Qt::Key_Tab);
        settle();
        ASSERT_TRUE(view()->activeControls());
        const QString deleted = view()->activeControls()->row().saying.text;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), view()->activeControls()->moreButton());
        view()->activeControls()->row().onDelete();
        settle();
        QMessageBox* box = library()->deleteConfirmation();
        ASSERT_TRUE(box);
        auto* remove = box->findChild<QPushButton*>("delete");
        remove->setFocus(Qt::TabFocusReason);
        QTest::keyClick(remove, Qt::Key_Return);
        settle();
        EXPECT_FALSE(library()->deleteConfirmation());
        EXPECT_EQ(listed().size(), 2);
        EXPECT_FALSE(listed().contains(deleted));
        EXPECT_EQ(window->focusWidget(), view());
        EXPECT_EQ(view()->currentIndex().data(Qt::DisplayRole).toString(), c.after);
    }
}

// Escape closes the library from a row's live controls as it does from the list: the controls
// hand it on to the window.
TEST_F(LibraryViewTest, EscapeGoesOnFromARowsControlsToTheWindow)
{
    build();
    seed({own(1, "Five", 5), own(2, "Four", 4)});
    settle();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    struct EscapeSeen : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                ++count;
            return false;
        }
    } seen;
    window->installEventFilter(&seen);
    const struct {
        const char* name;
        std::function<QWidget*(SayingRowControls&)> control; // the list itself where none
    } cases[] = {{"list", {}},
                 {"stars", [](SayingRowControls& c) { return c.stars(); }},
                 {"rest", [](SayingRowControls& c) { return c.restButton(); }},
                 {"more", [](SayingRowControls& c) { return c.moreButton(); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SayingRowControls* controls = controlsOf(own(2, "").id);
        ASSERT_TRUE(controls);
        QWidget* control = c.control ? c.control(*controls) : view();
        control->setFocus(Qt::TabFocusReason);
        settle();
        ASSERT_EQ(QApplication::focusWidget(), control);
        const int before = seen.count;
        QTest::keyClick(control, Qt::Key_Escape);
        EXPECT_EQ(seen.count, before + 1);
    }
}

// Return on a focused button of a sheet is that button's, as Space is; with the focus in a field it
// still presses the sheet's default button.
TEST_F(LibraryViewTest, ReturnOnAFocusedButtonOfASheetPressesThatButton)
{
    build();
    seed({own(1, "Measure twice")});
    settle();
    int shared = 0;
    int askedWhere = 0;
    const auto openEditor = [&]() -> QDialog* {
        standard.setBool(SayingFields::showsMoreKey, true);
        QTest::mouseClick(library()->addButton(), Qt::LeftButton);
        settle();
        QTest::keyClicks(library()->editor()->fields()->findChild<QTextEdit*>(), "Half a thought");
        return library()->editor();
    };
    const auto openMaker = [&]() -> QDialog* {
        auto* maker = MakeCollectionView::open(*model, standard, library());
        maker->shareButton()->setPicker([&](const QStringList&, QWidget*) { ++shared; });
        maker->setSavePanel([&](QWidget*, const QString&) -> std::optional<QString> {
            ++askedWhere;
            return std::nullopt;
        });
        QTest::keyClicks(maker->findChild<QLineEdit*>("name"), "Mine");
        return maker;
    };
    const auto openImport = [&]() -> QDialog* {
        ImportRequest request;
        request.text = QStringLiteral("One\n\nTwo");
        library()->showImport(request);
        settle();
        return library()->importSheet();
    };
    const auto openOffer = [&]() -> QDialog* {
        CollectionOffer::shared().setWaiting(stoics());
        settle();
        return window->offerSheet();
    };
    const auto nothingAdded = [&] {
        EXPECT_EQ(model->store().sayings().size(), 1);
        EXPECT_TRUE(model->collections().added().isEmpty());
        EXPECT_EQ(shared, 0);
    };

    struct Case {
        const char* name;
        std::function<QDialog*()> open;
        const char* focused; // the button given the focus, or the field
        bool staysOpen;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"the editor's Cancel", openEditor, "cancel", false, nothingAdded},
        {"the editor's New theme", openEditor, "newThemeButton", true,
         [&] {
             nothingAdded();
             const SayingEditor* editor = library()->editor();
             EXPECT_TRUE(editor && editor->findChild<QLineEdit*>("newTheme")->isVisible());
         }},
        {"the editor's credit field", openEditor, "credit", false,
         [&] { EXPECT_EQ(model->store().sayings().size(), 2); }},
        {"the import sheet's Cancel", openImport, "cancel", false, nothingAdded},
        {"the collection maker's Cancel", openMaker, "cancel", false, nothingAdded},
        {"the collection maker's Save as a File", openMaker, "save", true,
         [&] {
             nothingAdded();
             EXPECT_EQ(askedWhere, 1);
         }},
        {"the collection maker's name field", openMaker, "name", true, [&] { EXPECT_EQ(shared, 1); }},
        {"the offer's Not Now", openOffer, "notNow", false, nothingAdded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shared = 0;
        askedWhere = 0;
        QPointer<QDialog> sheet = c.open();
        ASSERT_TRUE(sheet);
        auto* focused = sheet->findChild<QWidget*>(QString::fromLatin1(c.focused));
        ASSERT_TRUE(focused);
        sheet->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        focused->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(focused->hasFocus());
        QTest::keyClick(focused, Qt::Key_Return);
        settle();
        EXPECT_EQ(sheet && sheet->isVisible(), c.staysOpen);
        c.check();
        if (sheet)
            sheet->close();
        CollectionOffer::shared().setWaiting(std::nullopt);
        settle();
        const QList<Saying> sayings = model->store().sayings();
        for (const Saying& saying : sayings)
            if (saying.text != "Measure twice")
                model->remove(saying.id, now);
        settle();
    }
}
