/*
 * Follows a symbol's name to its resource path, through the SVG parser and on to a rendered image.
 * Single pixels of the image are then sampled to tell colour, filled shape and outline apart, and
 * an unknown name has to give a null image.
 */
#include "ui/symbols.h"

#include <QFile>
#include <QSvgRenderer>

#include <gtest/gtest.h>

using namespace quillet;

TEST(SymbolsTest, EveryBundledIconLoadsFromTheLinkedResources)
{
    for (const char* name : {"quillet", "star", "star.fill", "flame", "flame.fill", "plus", "gearshape", "ellipsis",
                             "clock", "exclamationmark.triangle", "arrow.up.right", "arrow.triangle.2.circlepath",
                             "circle", "checkmark.circle.fill", "square.and.arrow.up", "magnifyingglass",
                             "pause.circle", "play.circle.fill", "ellipsis.circle"}) {
        SCOPED_TRACE(name);
        const QString path = Symbols::path(QString::fromLatin1(name));
        ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
        QSvgRenderer renderer(path);
        EXPECT_TRUE(renderer.isValid());
        EXPECT_FALSE(Symbols::image(QString::fromLatin1(name), QSizeF(20, 20)).isNull());
    }
}

TEST(SymbolsTest, ATemplateSymbolTakesTheColourAndKeepsItsShape)
{
    const QColor orange(232, 138, 13);
    const QImage filled = Symbols::image(QStringLiteral("star.fill"), QSizeF(20, 20), orange, 2);
    // A 20 by 20 size at scale 2 gives 40 by 40 device pixels. The sample points below count in
    // those, so (20, 22) lies just below the middle.
    ASSERT_EQ(filled.size(), QSize(40, 40));
    EXPECT_EQ(filled.devicePixelRatio(), 2);
    EXPECT_EQ(filled.pixelColor(20, 22), orange);  // inside the star
    EXPECT_EQ(filled.pixelColor(1, 1).alpha(), 0); // outside it

    // The outline has nothing in its middle.
    const QImage outline = Symbols::image(QStringLiteral("star"), QSizeF(20, 20), orange, 2);
    // The same point that was orange in the filled star.
    EXPECT_EQ(outline.pixelColor(20, 22).alpha(), 0);

    EXPECT_TRUE(Symbols::image(QStringLiteral("no.such.symbol"), QSizeF(20, 20), orange).isNull());
}
