/*
 * Checks a wrapping layout at two levels. Its static functions first run on plain sizes, without
 * widgets, for the split into rows, the reported size and the corners. Then a real layout filled
 * with chips must agree with those same functions, so the last test shows that widgets follow the
 * computed numbers, not that the numbers are right. Every test uses a spacing of 6.
 */
#include "ui/chip.h"
#include "ui/flow_layout.h"

#include "support/printers.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

using namespace quillet;
using Row = FlowLayout::Row;

namespace {

QList<QSizeF> sizes(std::initializer_list<std::pair<double, double>> list)
{
    QList<QSizeF> result;
    for (const auto& [w, h] : list)
        result.append(QSizeF(w, h));
    return result;
}

} // namespace

TEST(FlowLayoutTest, RowsWrapWhenTheNextChildWouldPassTheWidth)
{
    struct Case {
        const char* what;
        // Without a value there is no limit, and the children stay in one row.
        std::optional<double> width;
        QList<QSizeF> children;
        // A row is the indices of its children, its width with the gaps between them, and its
        // tallest child's height. In the first case 40 + 6 + 40 gives 86; the third child would
        // need 86 + 6 + 30 = 122, past 100, so it starts a row.
        QList<Row> rows;
    } cases[] = {
        {"third child starts a row", 100, sizes({{40, 20}, {40, 24}, {30, 18}}), {{{0, 1}, 86, 24}, {{2}, 30, 18}}},
        {"exactly the remaining room still fits", 100, sizes({{40, 20}, {54, 20}}), {{{0, 1}, 100, 20}}},
        {"one point more does not", 100, sizes({{40, 20}, {55, 20}}), {{{0}, 40, 20}, {{1}, 55, 20}}},
        {"a child wider than the width sits alone",
         100,
         sizes({{30, 20}, {150, 22}, {30, 20}}),
         {{{0}, 30, 20}, {{1}, 150, 22}, {{2}, 30, 20}}},
        {"a too-wide first child does not leave an empty row", 100, sizes({{150, 22}}), {{{0}, 150, 22}}},
        {"no width: one row", std::nullopt, sizes({{40, 20}, {400, 20}, {30, 26}}), {{{0, 1, 2}, 482, 26}}},
        {"no children", 100, {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FlowLayout::rows(c.width, c.children, 6), c.rows) << c.what;
}

TEST(FlowLayoutTest, ReportsTheProposedWidthOrTheWidestRowAndTheStackedRowHeights)
{
    const QList<QSizeF> chips = sizes({{40, 20}, {40, 24}, {30, 18}});
    struct Case {
        const char* what;
        std::optional<double> width;
        QList<QSizeF> children;
        // A proposed width is reported as it is, even when a child overflows it or there are none.
        // With no proposal the widest row counts: 40 + 6 + 40 + 6 + 30 = 122.
        QSizeF size;
    } cases[] = {
        {"two rows", 100, chips, {100, 24 + 6 + 18}},
        {"no proposal", std::nullopt, chips, {122, 24}},
        {"an overflowing child keeps the proposed width", 100, sizes({{150, 22}}), {100, 22}},
        {"no children, nothing proposed", std::nullopt, {}, {0, 0}},
        {"no children, a width proposed", 100, {}, {100, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FlowLayout::sizeThatFits(c.width, c.children, 6), c.size) << c.what;
}

TEST(FlowLayoutTest, PlacesRowsTopAlignedFromTheLeadingEdgeOfTheBounds)
{
    const QList<QSizeF> chips = sizes({{40, 20}, {40, 24}, {30, 18}});
    const QList<QPointF> corners = FlowLayout::placements(QRectF(10, 5, 100, 80), chips, 6);
    // The second corner is at 10 + 40 + 6 = 56. The third drops below the tallest chip of the
    // first row, not below the first chip.
    EXPECT_EQ(corners, (QList<QPointF>{{10, 5}, {56, 5}, {10, 5 + 24 + 6}}));
}

TEST(FlowLayoutTest, ArrangesWidgetsAtTheirSizeHintsWithinTheGrantedWidth)
{
    QWidget holder;
    auto* flow = new FlowLayout(6, &holder);
    QList<QWidget*> chips;
    for (const char* text : {"Proverb", "Focus", "A rather longer theme", "Calm", "Wit"}) {
        auto* chip = new Chip(QString::fromUtf8(text));
        flow->addWidget(chip);
        chips.append(chip);
    }
    // Left out of the list of chips, so the expected sizes below hold only if the layout gives a
    // hidden widget neither room nor a gap.
    auto* hidden = new Chip(QStringLiteral("hidden"));
    flow->addWidget(hidden);
    hidden->hide();

    QList<QSizeF> wanted;
    for (QWidget* chip : chips)
        wanted.append(QSizeF(chip->sizeHint()));
    // One less than the first three chips need side by side, which forces a wrap whatever the font
    // makes of their sizes. Size hints are whole numbers, so the casts to int below lose nothing.
    const double width = wanted[0].width() + 6 + wanted[1].width() + 6 + wanted[2].width() - 1;
    EXPECT_GE(FlowLayout::rows(width, wanted, 6).size(), 2);

    EXPECT_TRUE(flow->hasHeightForWidth());
    EXPECT_EQ(flow->heightForWidth(int(width)), int(FlowLayout::sizeThatFits(width, wanted, 6).height()));
    EXPECT_EQ(flow->sizeHint(), FlowLayout::sizeThatFits(std::nullopt, wanted, 6).toSize());

    holder.resize(int(width), flow->heightForWidth(int(width)));
    holder.show();
    // Lays the chips out at once, without waiting for the event loop.
    flow->activate();
    // Rows stack from the top, so a height other than the holder's does not move the corners.
    const QList<QPointF> corners = FlowLayout::placements(QRectF(0, 0, width, 400), wanted, 6);
    for (qsizetype i = 0; i < chips.size(); ++i)
        EXPECT_EQ(chips[i]->geometry(), QRect(corners[i].toPoint(), wanted[i].toSize())) << i;
}
