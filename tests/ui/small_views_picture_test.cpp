// Renders the small shared views together for people to look at (small-views.png in the build
// folder), and checks the chips wrap inside the popover's width.

#include "ui/chip.h"
#include "ui/flow_layout.h"
#include "ui/star_rating.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quillet;

TEST(SmallViewsPictureTest, StarsAndChipsInThePopoversWidth)
{
    QWidget page;
    page.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto* chips = new QWidget;
    auto* flow = new FlowLayout(6, chips);
    QList<Chip*> all;
    for (const char* text : {"Proverb", "Focus", "Motivation", "Wit", "Calm", "Courage in small things", "Friendship",
                             "Work", "Evening", "<b>not bold</b>"}) {
        auto* chip = new Chip(QString::fromUtf8(text));
        flow->addWidget(chip);
        all.append(chip);
    }
    column->addWidget(chips);
    column->addWidget(new StarRating(3, 20, {}));
    column->addWidget(new StarRating(0, 20, {}));
    column->addStretch();

    page.setFixedWidth(348 + 32);
    page.adjustSize();
    page.show();
    page.grab().save(QStringLiteral(QUILLET_TEST_OUTPUT_DIR "/small-views.png"));

    // Every chip lies within the width and no two overlap.
    for (qsizetype i = 0; i < all.size(); ++i) {
        EXPECT_LE(all[i]->geometry().right(), chips->width() - 1) << i;
        for (qsizetype j = i + 1; j < all.size(); ++j)
            EXPECT_FALSE(all[i]->geometry().intersects(all[j]->geometry())) << i << ", " << j;
    }
    EXPECT_GT(all.last()->geometry().top(), all.first()->geometry().top()); // more than one row
    EXPECT_EQ(all.last()->text(), QStringLiteral("<b>not bold</b>"));
    EXPECT_EQ(all.last()->textFormat(), Qt::PlainText);
}
