/*
 * These tests build a view from an entry, a family and whether there is a shared folder, then
 * check it at three levels. The first ones read its text, credit, notice, label and sizes; the
 * next measures the layout; the last ones draw into an image and read pixels back. Nearly all run
 * for both the small and the medium family. The pixel tests use layout() to find where draw() put
 * things, so the two must agree for the same bounds.
 */
#include "widget/saying_widget_view.h"

#include "core/accent_colour.h"
#include "support/printers.h"
#include "widget/saying_provider.h"
#include "widget/widget_style.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace quillet;

namespace {

using Family = WidgetKit::Family;
const Date now(800000000);

// Long enough to need shrinking in both families, yet short enough to fit without being cut;
// repeated six times it no longer fits even at the smallest size.
const QString tyger = QStringLiteral(
    "Tyger Tyger, burning bright,\nIn the forests of the night;\nWhat immortal hand or eye,\n"
    "Could frame thy fearful symmetry?\n\nIn what distant deeps or skies.\nBurnt the fire of thine eyes?");

// The entry has a line in every case, even for empty text. An entry without a saying is built
// directly with std::nullopt instead.
SayingEntry saying(const QString& text, const QString& credit = QString(), bool daily = true)
{
    return SayingEntry(now, WidgetSnapshot::Line{text, credit}, daily);
}

// The rectangle starts at the origin and is in logical units; the drawing tests double it to get
// pixels.
QRectF bounds(Family family)
{
    return QRectF(QPointF(0, 0), QSizeF(WidgetKit::size(family)));
}

} // namespace

TEST(SayingWidgetViewTest, NoticesComeFirstAndNeverShowACredit)
{
    const QString noFolder =
        QStringLiteral("Your saying shows here in Quillet from your software center or the website.");
    const QString noSaying = QStringLiteral("Add a saying in Quillet and it will be here.");
    // A missing folder outranks everything else: the first row has a saying and a credit, and both
    // must give way to the notice. An empty credit must come back as no credit at all, not as an
    // empty string.
    const struct {
        const char* name;
        SayingEntry entry;
        bool hasFolder;
        QString text;
        std::optional<QString> credit;
    } cases[] = {
        {"no folder, even with a saying", saying("Haste makes waste.", "Proverb"), false, noFolder, std::nullopt},
        {"no folder, no saying", SayingEntry(now, std::nullopt, true), false, noFolder, std::nullopt},
        {"no saying", SayingEntry(now, std::nullopt, true), true, noSaying, std::nullopt},
        {"a saying with a credit", saying("Haste makes waste.", "Proverb"), true, "Haste makes waste.",
         QString("Proverb")},
        {"an empty credit", saying("Haste makes waste."), true, "Haste makes waste.", std::nullopt},
    };
    for (const auto& c : cases) {
        for (const Family family : {Family::systemSmall, Family::systemMedium}) {
            const SayingWidgetView view(c.entry, family, c.hasFolder);
            EXPECT_EQ(view.text(), c.text) << c.name;
            EXPECT_EQ(view.credit(), c.credit) << c.name;
            // Rows whose text is not the saying are the notices, so the expected text also tells
            // whether notice() must have a value.
            EXPECT_EQ(view.notice().has_value(), c.text != QStringLiteral("Haste makes waste.")) << c.name;
            // The layout has to agree with credit(), so that no room is kept for a credit that is
            // not shown.
            EXPECT_EQ(view.layout(bounds(family)).credit.has_value(), c.credit.has_value()) << c.name;
        }
    }
}

TEST(SayingWidgetViewTest, EveryKindOfLineBreakShowsAsOneBlank)
{
    // A carriage return followed by a line feed is one break, but breaks are not merged with each
    // other. In the sixth row two line feeds give two blanks, two CR LF pairs give two more and
    // the final line feed leaves a blank at the end. In the seventh, a lone CR and then a CR LF
    // give two.
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {"one\ntwo", "one two"},
        {"one\r\ntwo", "one two"},
        {"one\rtwo", "one two"},
        {QString("one") + QChar(0x2028) + "two", "one two"},
        {QString("one") + QChar(0x2029) + "two", "one two"},
        {"one\n\ntwo\r\n\r\nthree\n", "one  two  three "},
        {"one\r\r\ntwo", "one  two"},
        {"no break", "no break"},
    };
    for (const auto& c : cases) {
        for (const Family family : {Family::systemSmall, Family::systemMedium})
            EXPECT_EQ(SayingWidgetView(saying(c.text), family, true).text(), c.shown) << c.text.toStdString();
    }
}

TEST(SayingWidgetViewTest, TheMediumLabelFollowsTheRhythmAndSizesFollowTheFamily)
{
    // The label depends on the entry's daily flag alone here, as the text and family are the same
    // in both lines.
    EXPECT_EQ(SayingWidgetView(saying("x", "", true), Family::systemMedium, true).label(), "Today's saying");
    EXPECT_EQ(SayingWidgetView(saying("x", "", false), Family::systemMedium, true).label(), "Your saying");

    // An entry without a line makes the view show a notice, which starts from a smaller size than
    // a saying: 14 instead of 19 in the small family, 15 instead of 22 in the medium one.
    const SayingEntry none(now, std::nullopt, true);
    EXPECT_EQ(SayingWidgetView(saying("x"), Family::systemSmall, true).textSize(), 19);
    EXPECT_EQ(SayingWidgetView(none, Family::systemSmall, true).textSize(), 14);
    EXPECT_EQ(SayingWidgetView(saying("x"), Family::systemMedium, true).textSize(), 22);
    EXPECT_EQ(SayingWidgetView(none, Family::systemMedium, true).textSize(), 15);
}

TEST(SayingWidgetViewTest, LongTextShrinksToSixtyPercentAtMostThenIsCut)
{
    for (const Family family : {Family::systemSmall, Family::systemMedium}) {
        // The content keeps a margin of 16 on each side, and the positions below are checked
        // against this inner rectangle.
        const QRectF area = bounds(family).adjusted(16, 16, -16, -16);

        // A short saying keeps its size and sits at the bottom, above its credit.
        const SayingWidgetView shortView(saying("Well done is better than well said.", "Benjamin Franklin"), family,
                                         true);
        const SayingWidgetView::Layout brief = shortView.layout(bounds(family));
        EXPECT_EQ(brief.text.font.pixelSize(), shortView.textSize());
        EXPECT_FALSE(brief.text.cut);
        ASSERT_TRUE(brief.credit);
        // The layout is stacked from the bottom: the credit ends at the lower margin, and the text
        // ends one spacing above the credit. If the text were placed from the top, a short saying
        // would leave a gap here.
        EXPECT_DOUBLE_EQ(brief.textAt.y() + brief.text.height() + shortView.spacing(), brief.credit->top());
        EXPECT_DOUBLE_EQ(brief.credit->bottom(), area.bottom());
        EXPECT_EQ(brief.top.topLeft(), area.topLeft());

        // A verse shrinks to fit between the top item and the credit.
        const SayingWidgetView verseView(saying(tyger, "William Blake"), family, true);
        const SayingWidgetView::Layout verse = verseView.layout(bounds(family));
        EXPECT_LT(verse.text.font.pixelSize(), verseView.textSize());
        EXPECT_GE(verse.text.font.pixelSize(), 0.6 * verseView.textSize());
        // At least two spacings must stay free under the top item, so a verse has to shrink before
        // it may come closer.
        EXPECT_GE(verse.textAt.y(), verse.top.bottom() + 2 * verseView.spacing());

        // Far too much text stops at 60 % and ends in an ellipsis, still inside its room.
        const SayingWidgetView longView(saying(QString(tyger + " ").repeated(6)), family, true);
        const SayingWidgetView::Layout cut = longView.layout(bounds(family));
        EXPECT_TRUE(cut.text.cut);
        // The size is a whole number of pixels, rounded up so that it never drops under 60 %. For
        // the small family 0.6 * 19 is 11.4, which gives 12; for the medium one 0.6 * 22 is 13.2,
        // which gives 14.
        EXPECT_EQ(cut.text.font.pixelSize(), int(std::ceil(0.6 * longView.textSize())));
        EXPECT_TRUE(cut.text.lines.last().endsWith(QChar(0x2026)));
        EXPECT_GE(cut.textAt.y(), cut.top.bottom() + 2 * longView.spacing());
        // This saying has no credit, so its text may run down to the margin itself. The 0.01
        // allows for rounding in the floating-point sums.
        EXPECT_LE(cut.textAt.y() + cut.text.height(), area.bottom() + 0.01);
    }
}

// Pictures of both families for people to look at, in build/screenshots.
TEST(SayingWidgetViewTest, PicturesOfEveryState)
{
    const QString folder = QStringLiteral(QUILLET_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    const struct {
        const char* name;
        SayingEntry entry;
        bool hasFolder;
    } cases[] = {
        {"short-quote", saying("Well done is better than well said.", "Benjamin Franklin"), true},
        {"long-verse", saying(tyger, "William Blake, The Tyger", false), true},
        {"notice-no-saying", SayingEntry(now, std::nullopt, true), true},
        {"notice-no-folder", SayingEntry(now, std::nullopt, true), false},
        {"gallery-preview", SayingProvider::sample(), true},
    };
    for (const auto& c : cases) {
        for (const Family family : {Family::systemSmall, Family::systemMedium}) {
            const QRectF area = bounds(family);
            // The image has twice as many pixels each way, and the device pixel ratio of 2 lets
            // the view go on drawing in logical units. A point at (16, 16) therefore lands on
            // pixel (32, 32), which is why positions from the layout are doubled before pixels are
            // read.
            QImage picture(area.size().toSize() * 2, QImage::Format_ARGB32_Premultiplied);
            picture.setDevicePixelRatio(2);
            QPainter painter(&picture);
            const SayingWidgetView view(c.entry, family, c.hasFolder);
            view.draw(painter, area, QGuiApplication::palette());
            // The painter is still in scope when the image is saved and read, so it has to be
            // ended first.
            painter.end();
            const QString name = QStringLiteral("%1/widget-%2-%3.png")
                                     .arg(folder, family == Family::systemSmall ? "small" : "medium", c.name);
            EXPECT_TRUE(picture.save(name)) << name.toStdString();

            // Something was drawn where the text goes, on the background colour.
            const SayingWidgetView::Layout at = view.layout(area);
            // The strip is 200 pixels wide, which is 100 logical units, and as high as the
            // laid-out text. Notices are text too, so every case must leave ink in it.
            const QRect text = QRectF(at.textAt * 2, QSizeF(200, at.text.height() * 2)).toRect();
            const QColor background = WidgetStyle::background(QGuiApplication::palette());
            bool inked = false;
            // Both loops stop at the first pixel that differs from the background; one is enough.
            for (int y = text.top(); y < text.bottom() && !inked; ++y) {
                for (int x = text.left(); x < text.right() && !inked; ++x)
                    inked = picture.pixelColor(x, y) != background;
            }
            EXPECT_TRUE(inked) << c.name;
        }
    }
}

// The flame of the small widget is in the program's accent colour and the medium widget's label
// (its flame with it) in the secondary colour, in the light and the dark palette alike.
TEST(SayingWidgetViewTest, TheSmallFlameTakesTheAccentAndTheMediumLabelTheSecondaryColour)
{
    // Only the window and its text colour are replaced; the other roles stay as in the default
    // palette.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2e));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    const QColor accent = QColor(QRgb(accentRgb));
    // The distance is the largest difference in one channel. Between the two dark colours above it
    // is 195, from red or green, as blue differs by only 192.
    const auto distance = [](const QColor& a, const QColor& b) {
        return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
    };
    for (const QPalette& palette : {QGuiApplication::palette(), dark}) {
        for (const Family family : {Family::systemSmall, Family::systemMedium}) {
            SCOPED_TRACE(std::string(family == Family::systemSmall ? "small" : "medium") + " on " +
                         palette.color(QPalette::Window).name().toStdString());
            const QRectF area = bounds(family);
            QImage picture(area.size().toSize() * 2, QImage::Format_ARGB32_Premultiplied);
            picture.setDevicePixelRatio(2);
            QPainter painter(&picture);
            const SayingWidgetView view(saying("Haste makes waste."), family, true);
            view.draw(painter, area, palette);
            painter.end();

            // The flame's most strongly drawn point: where its line covers the pixel whole.
            const QRect flame = QRectF(view.layout(area).top.topLeft() * 2, QSizeF(12, 12) * 2).toRect();
            const QColor background = WidgetStyle::background(palette);
            // Starting from the background means that if nothing is drawn the distance stays 0,
            // and the medium check for more than 40 fails.
            QColor strongest = background;
            // QRect's bottom() and right() are the last row and column inside it, so these loops
            // include them.
            for (int y = flame.top(); y <= flame.bottom(); ++y) {
                for (int x = flame.left(); x <= flame.right(); ++x) {
                    const QColor pixel = picture.pixelColor(x, y);
                    if (distance(pixel, background) > distance(strongest, background))
                        strongest = pixel;
                }
            }
            if (family == Family::systemSmall) {
                EXPECT_LE(distance(strongest, accent), 12) << strongest.name().toStdString();
            } else {
                // The secondary colour is the text colour at part opacity: a grey without hue.
                EXPECT_GT(distance(strongest, background), 40) << strongest.name().toStdString();
                // The gap between the highest and lowest channel is 0 for a pure grey. The dark
                // window colour already has a gap of 3 (0x2e against 0x2b), part of which shows
                // through the text colour, so a small gap is allowed.
                EXPECT_LE(std::max({strongest.red(), strongest.green(), strongest.blue()}) -
                              std::min({strongest.red(), strongest.green(), strongest.blue()}),
                          6)
                    << strongest.name().toStdString();
            }
        }
    }
}
