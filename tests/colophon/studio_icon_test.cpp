// The module's images load from the linked resources; a missing one shows as a placeholder.

#include "colophon/studio_icon.h"

#include "colophon/studio.h"
#include "colophon/studio_settings.h"

#include <QDirIterator>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace quillet;

TEST(StudioIconTest, EveryImageOfTheModuleLoads)
{
    QStringList names;
    QDirIterator it(QStringLiteral(":/colophon"));
    while (it.hasNext())
        names.append(QFileInfo(it.next()).completeBaseName());
    // Every app of the catalogue has its icon, and the logo and symbols are there.
    for (const StudioApp& app : Studio::apps())
        EXPECT_TRUE(names.contains(app.icon)) << app.icon.toStdString();
    for (const char* name : {StudioSettings::logo, "pencil.line", "envelope"})
        EXPECT_TRUE(names.contains(QString::fromUtf8(name))) << name;

    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const std::optional<QImage> image = StudioIcon::load(name, QSize(44, 44));
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->size(), QSize(44, 44));
        // Something was drawn.
        bool painted = false;
        for (int y = 0; y < image->height() && !painted; ++y)
            for (int x = 0; x < image->width() && !painted; ++x)
                painted = image->pixelColor(x, y).alpha() > 0;
        EXPECT_TRUE(painted);
    }
}

TEST(StudioIconTest, AMissingImageShowsTheSecondaryColourAtTwentyPercent)
{
    EXPECT_FALSE(StudioIcon::load(QStringLiteral("no-such-icon"), QSize(44, 44)).has_value());

    QWidget host;
    host.setAutoFillBackground(true);
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    host.setPalette(palette);
    auto* missing = new StudioIcon(QStringLiteral("no-such-icon"), 44, 0, &host);
    host.resize(60, 60);
    EXPECT_EQ(missing->size(), QSize(44, 44));
    const QImage picture = host.grab().toImage();
    // Black at 55 percent, then at 20 percent of that, over white.
    const int expected = qRound(255 * (1 - 0.55 * 0.2));
    EXPECT_NEAR(picture.pixelColor(22, 22).red(), expected, 2);
    EXPECT_EQ(picture.pixelColor(50, 50), QColor(Qt::white));
}
