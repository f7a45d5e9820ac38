// The keyboard focus ring of the switch and the stars: an unbroken band in the accent colour
// around the control, drawn only while it has the focus.

#include "ui/star_rating.h"
#include "ui/styles.h"
#include "ui/toggle_switch.h"

#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace quillet;

namespace {

int distance(const QColor& a, const QColor& b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// The ring colour over the ground: the accent at the ring's opacity.
QColor ringOver(const QColor& ground)
{
    const QColor accent = Styles::accent(QPalette());
    const auto mix = [](int a, int b) { return int(std::lround(0.6 * a + 0.4 * b)); };
    return QColor(mix(accent.red(), ground.red()), mix(accent.green(), ground.green()),
                  mix(accent.blue(), ground.blue()));
}

// For every column of the straight part of the band above and below the control's shape (the
// margin rows), the pixel that the ring covers most: it must be there in every column.
void expectUnbrokenRing(const QImage& picture, const QRect& shape, int radius, const QColor& ground)
{
    const QColor ring = ringOver(ground);
    for (int x = shape.left() + radius; x < shape.right() - radius; ++x) {
        for (const auto& rows : {std::pair{0, shape.top()}, std::pair{shape.bottom() + 1, picture.height()}}) {
            QColor strongest = ground;
            for (int y = rows.first; y < rows.second; ++y) {
                const QColor pixel = picture.pixelColor(x, y);
                if (distance(pixel, ground) > distance(strongest, ground))
                    strongest = pixel;
            }
            EXPECT_LE(distance(strongest, ring), 16)
                << "column " << x << (rows.first == 0 ? " above" : " below") << ": " << strongest.name().toStdString()
                << " where the ring is " << ring.name().toStdString();
        }
    }
}

} // namespace

TEST(FocusRingTest, SwitchesAndStarsShowAnUnbrokenRingWhileFocused)
{
    QWidget window;
    window.setAutoFillBackground(true);
    auto* row = new QHBoxLayout(&window);
    auto* off = new ToggleSwitch;
    auto* on = new ToggleSwitch;
    on->setChecked(true);
    auto* stars = new StarRating(2, 13, {});
    for (QWidget* control : {static_cast<QWidget*>(off), static_cast<QWidget*>(on), static_cast<QWidget*>(stars)})
        row->addWidget(control);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const QColor ground = window.palette().color(QPalette::Window);

    const struct {
        const char* name;
        QWidget* control;
        std::function<QRect(const QWidget&)> shape; // what the ring goes round
        int radius;
    } cases[] = {
        {"switch off", off, [](const QWidget& w) { return QRect(3, (w.height() - 18) / 2, 32, 18); }, 9},
        {"switch on", on, [](const QWidget& w) { return QRect(3, (w.height() - 18) / 2, 32, 18); }, 9},
        {"stars", stars, [](const QWidget& w) { return w.rect().adjusted(3, 3, -3, -3); }, 4},
    };
    QDir().mkpath(QStringLiteral(QUILLET_TEST_OUTPUT_DIR));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.control->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_TRUE(c.control->hasFocus());
        const QImage focused = c.control->grab().toImage().convertToFormat(QImage::Format_RGB32);
        focused.save(QStringLiteral(QUILLET_TEST_OUTPUT_DIR "/focus-ring-%1.png")
                         .arg(QLatin1String(c.name).toString().replace(QLatin1Char(' '), QLatin1Char('-'))));
        ASSERT_EQ(focused.devicePixelRatio(), 1);
        expectUnbrokenRing(focused, c.shape(*c.control), c.radius, ground);

        // Without the focus no ring: the margin keeps the ground.
        c.control->clearFocus();
        QCoreApplication::processEvents();
        const QImage plain = c.control->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect shape = c.shape(*c.control);
        EXPECT_LE(distance(plain.pixelColor(shape.center().x(), 0), ground), 2);
    }
}
