#include "ui/star_rating.h"

#include "support/printers.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillet;

namespace {

// The colour at the middle of star n (1-5) as the row draws it, as #rrggbb.
std::string middleOfStar(StarRating& row, int n)
{
    const QImage picture = row.grab().toImage();
    const QAbstractButton* star = row.stars().at(n - 1);
    // A little below the geometric middle: the star's body sits there, the outline's hole too.
    const QPoint middle = star->geometry().center() + QPoint(0, 1);
    return picture.pixelColor(middle * picture.devicePixelRatio()).name().toStdString();
}

} // namespace

TEST(StarRatingTest, FillsTheStarsUpToTheRatingInTheStarColour)
{
    const std::string star = StarRating::starColor().name().toStdString();
    StarRating row(3, 20, {});
    row.resize(row.sizeHint());
    ASSERT_EQ(row.stars().size(), 5);
    EXPECT_EQ(row.sizeHint(), QSize(5 * 28, 28)); // each star in a square of size + 8

    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(middleOfStar(row, n), star) << "star " << n;
    for (int n = 4; n <= 5; ++n)
        EXPECT_NE(middleOfStar(row, n), star) << "star " << n;

    row.setRating(0);
    for (int n = 1; n <= 5; ++n)
        EXPECT_NE(middleOfStar(row, n), star) << "star " << n;
}

TEST(StarRatingTest, AClickReportsTheStarsNumberAndKeepsNothing)
{
    QList<int> reported;
    StarRating row(3, 20, [&](int rating) { reported.append(rating); });
    row.resize(row.sizeHint());

    QTest::mouseClick(row.stars().at(4), Qt::LeftButton);
    QTest::mouseClick(row.stars().at(2), Qt::LeftButton); // the current rating again
    // A click in the corner of a star's square still counts.
    QTest::mouseClick(row.stars().at(0), Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(reported, (QList<int>{5, 3, 1}));
    EXPECT_EQ(row.rating(), 3); // the caller stores and shows the choice

    reported.clear();
    row.setRating(4);
    EXPECT_TRUE(reported.isEmpty());
}

TEST(StarRatingTest, IsOneAdjustableElementForAssistiveTechnology)
{
    QList<int> reported;
    StarRating row(0, 20, [&](int rating) { reported.append(rating); });
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&row);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Rating"));
    EXPECT_EQ(element->text(QAccessible::Value), QStringLiteral("Not rated"));
    EXPECT_EQ(element->childCount(), 0); // the stars are hidden
    row.setRating(3);
    EXPECT_EQ(element->text(QAccessible::Value), QStringLiteral("3 out of 5 stars"));

    QAccessibleActionInterface* actions = element->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::increaseAction()));
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::decreaseAction()));

    struct Case {
        int rating;
        QString action;
        int reported;
    } cases[] = {
        {3, QAccessibleActionInterface::increaseAction(), 4}, {5, QAccessibleActionInterface::increaseAction(), 5},
        {0, QAccessibleActionInterface::increaseAction(), 1}, {3, QAccessibleActionInterface::decreaseAction(), 2},
        {1, QAccessibleActionInterface::decreaseAction(), 1}, {0, QAccessibleActionInterface::decreaseAction(), 1},
    };
    for (const Case& c : cases) {
        row.setRating(c.rating);
        reported.clear();
        actions->doAction(c.action);
        EXPECT_EQ(reported, QList<int>{c.reported}) << c.action.toStdString() << " at " << c.rating;
    }

    reported.clear();
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(reported.isEmpty());

    // Its value is the number of stars, set within 1 to 5.
    EXPECT_EQ(element->role(), QAccessible::Slider);
    QAccessibleValueInterface* value = element->valueInterface();
    ASSERT_NE(value, nullptr);
    row.setRating(2);
    EXPECT_EQ(value->currentValue(), QVariant(2));
    EXPECT_EQ(value->minimumValue(), QVariant(1));
    EXPECT_EQ(value->maximumValue(), QVariant(5));
    reported.clear();
    for (int wanted : {4, 9, -1})
        value->setCurrentValue(wanted);
    EXPECT_EQ(reported, (QList<int>{4, 5, 1}));

    // Unrated, the value still lies in the range reported with it.
    row.setRating(0);
    EXPECT_EQ(value->currentValue(), QVariant(0));
    EXPECT_LE(value->minimumValue().toInt(), 0);
    EXPECT_EQ(value->maximumValue(), QVariant(5));
}
