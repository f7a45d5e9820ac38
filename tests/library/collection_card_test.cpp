#include "library/collection_card.h"

#include "colophon/studio.h"
#include "core/shared_collection.h"
#include "ui/saying_picture_card.h"

#include "support/printers.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>

#include <gtest/gtest.h>

using namespace quillet;

namespace {

SharedCollection collection(const QString& name, const QString& from, QList<SharedCollection::Line> lines)
{
    SharedCollection c;
    c.name = name;
    c.from = from;
    c.sayings = std::move(lines);
    return c;
}

SharedCollection::Line line(const QString& text, const QString& credit = {})
{
    return {text, credit, QString(), QString(), std::nullopt};
}

bool near(const QColor& a, const QColor& b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The rows that hold bright text (nearly white: the name and the quotation), right of the white
// flame in the footer's badge (the footer's texts are cream).
QList<int> brightRows(const QImage& image)
{
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = (48 + 26) * 2 + 2; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 225 && c.green() > 225 && c.blue() > 225) {
                rows.append(y);
                break;
            }
        }
    }
    return rows;
}

void keep(const QImage& image, const char* name)
{
    QDir().mkpath(QStringLiteral(QUILLET_SCREENSHOT_DIR));
    image.save(QStringLiteral(QUILLET_SCREENSHOT_DIR "/%1.png").arg(QLatin1String(name)));
}

// The footer's badge and texts take the bottom of the column: 48 points of padding and the two
// lines of text (at least the 26-point badge).
constexpr int footerTop = (540 - 48 - 36) * 2;

} // namespace

TEST(CollectionCardTest, SummaryCountsTheLinesAndNamesTheSender)
{
    const QList<SharedCollection::Line> three = {line("a"), line("b"), line("c")};
    EXPECT_EQ(CollectionCard(collection("Gran", "", three)).summary(), "3 sayings");
    EXPECT_EQ(CollectionCard(collection("Gran", "Ruth %1", three)).summary(), "3 sayings, collected by Ruth %1");
    EXPECT_EQ(CollectionCard(collection("Gran", "", {})).summary(), "0 sayings");
}

TEST(CollectionCardTest, FooterPointsToTheProductPageWithoutAScheme)
{
    const QString address = CollectionCard::footerAddress();
    EXPECT_TRUE(address.endsWith(QStringLiteral("/quillet"))) << address.toStdString();
    EXPECT_FALSE(address.contains(QStringLiteral("://")));
    EXPECT_GT(address.indexOf(QLatin1Char('.')), 0); // a host with a dot before the path
}

// One product page, named alike on the collection's card, in its file's readme, on a saying's
// picture card and in the about window: all come from the maker's one host setting.
TEST(CollectionCardTest, TheCardsTheFileAndTheAboutWindowNameOneProductPage)
{
    const QString page = CollectionCard::footerAddress();
    const QString readMe = QJsonDocument::fromJson(SharedCollection(QStringLiteral("Gran"), {}, {}, {}).data())
                               .object()
                               .value(QStringLiteral("_readme"))
                               .toString();
    EXPECT_TRUE(readMe.endsWith(QStringLiteral(" https://") + page)) << readMe.toStdString();
    EXPECT_EQ(SayingPictureCard::footerAddress(), page);
    EXPECT_EQ(Studio::site().host() + QStringLiteral("/quillet"), page);
    const QList<StudioApp>& apps = Studio::apps();
    const auto quillet =
        std::find_if(apps.cbegin(), apps.cend(), [](const StudioApp& app) { return app.id == "quillet"; });
    ASSERT_NE(quillet, apps.cend());
    EXPECT_EQ(quillet->url, QUrl(QStringLiteral("https://") + page + QStringLiteral("/")));
}

TEST(CollectionCardTest, RendersA1080PixelSquareOnTheSharedGround)
{
    const QImage image =
        CollectionCard(collection("Gran's sayings", "Ruth", {line("Waste not, want not.", "Gran"), line("Second")}))
            .render();
    keep(image, "collection-card-short-name");
    ASSERT_EQ(image.size(), QSize(1080, 1080));
    // The corners lie outside the glow: the ground's top and bottom colours, the same as the
    // saying card's.
    EXPECT_TRUE(near(image.pixelColor(0, 0), CardStyle::top())) << image.pixelColor(0, 0).name().toStdString();
    EXPECT_TRUE(near(image.pixelColor(0, 1079), CardStyle::bottom())) << image.pixelColor(0, 1079).name().toStdString();
    EXPECT_TRUE(near(CardStyle::top(), QColor::fromRgbF(0.145f, 0.208f, 0.282f), 0));
    EXPECT_TRUE(near(CardStyle::glow(), QColor::fromRgbF(0.87f, 0.45f, 0.2f), 0));
    EXPECT_TRUE(near(CardStyle::cream(), QColor::fromRgbF(1.0f, 0.914f, 0.812f), 0));
    // The glow warms the top right; the flame badge sits at the bottom left in the glow colour.
    const QColor warm = image.pixelColor(int(0.8 * 1080), int(0.15 * 1080));
    EXPECT_GT(warm.red(), warm.blue());
    EXPECT_TRUE(near(image.pixelColor(96 + 4, 1080 - 96 - 36 + 4), CardStyle::glow(), 6))
        << image.pixelColor(96 + 4, 1080 - 96 - 36 + 4).name().toStdString();

    // The name near the top and the quotation below it; nothing bright in the padding or footer.
    const QList<int> rows = brightRows(image);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_GE(rows.first(), 96);
    EXPECT_LT(rows.last(), footerTop);
}

TEST(CollectionCardTest, ALongNameShrinksAndIsCutAboveTheQuotation)
{
    const QString longName =
        QStringLiteral("The sayings my grandmother wrote on the backs of envelopes, on recipe cards and "
                       "in the margins of her hymn book, gathered over forty years of Sundays");
    const SharedCollection::Line quote = line(
        QStringLiteral("Never put off till tomorrow what you can put off till the day after. ").repeated(6), "Gran");
    const QImage image = CollectionCard(collection(longName, "Ruth", {quote})).render();
    keep(image, "collection-card-long-name");
    ASSERT_EQ(image.size(), QSize(1080, 1080));
    const QList<int> rows = brightRows(image);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_GE(rows.first(), 96);
    EXPECT_LT(rows.last(), footerTop);

    // Without lines there is no quotation: only the name is bright, and it stays in the top half.
    const QImage bare = CollectionCard(collection(longName, "", {})).render();
    const QList<int> nameRows = brightRows(bare);
    ASSERT_FALSE(nameRows.isEmpty());
    EXPECT_LT(nameRows.last(), 540);
}
