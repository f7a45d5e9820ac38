/*
 * Draws two segmented controls, one built here and one found in a settings pane, and judges them
 * by their pixels. With each segment chosen in turn, the control is grabbed as an image, ground()
 * finds the main colour of a segment, and distance() and contrast() compare it with the accent and
 * with the other segments. Each picture is saved before the checks, so it is there to look at when
 * one fails.
 */
#include "library/segmented_control.h"

#include "settings_fixture.h"
#include "support/printers.h"
#include "ui/styles.h"

#include <QAbstractButton>
#include <QDir>
#include <QHash>
#include <QImage>

using namespace quillet;
using namespace quillet::testing;

namespace {

// WCAG's contrast ratio of two opaque colours, 1 to 21.
double contrast(const QColor& a, const QColor& b)
{
    // Channels are made linear before weighting. The weights add up to 1, so white on black gives
    // 1.05 / 0.05 = 21 and equal colours give 1.
    const auto luminance = [](const QColor& c) {
        const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The largest difference in one channel: (10, 20, 30) and (12, 20, 27) are 3 apart.
int distance(const QColor& a, const QColor& b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// The ground of segment i as the control draws it: the commonest colour inside its frame, where
// its title takes only a few points.
QColor ground(const QImage& picture, const SegmentedControl& control, int i)
{
    // Geometry is in logical points and the image in device pixels: at a ratio of 2, point 10 is
    // read at pixel 20.
    const double ratio = picture.devicePixelRatio();
    const QRect segment = control.segment(i)->geometry().adjusted(4, 4, -4, -4);
    QHash<QRgb, int> counts;
    for (int y = int(segment.top() * ratio); y <= int(segment.bottom() * ratio); ++y) {
        for (int x = int(segment.left() * ratio); x <= int(segment.right() * ratio); ++x)
            ++counts[picture.pixel(x, y)];
    }
    // A colour that was not counted has the value 0, so the first one seen replaces this start
    // value.
    QRgb commonest = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > counts.value(commonest))
            commonest = it.key();
    }
    return QColor::fromRgb(commonest);
}

class SegmentedControlTest : public SettingsFixture {};

} // namespace

TEST_F(SegmentedControlTest, TheChosenSegmentIsFilledWithTheAccentAndStandsOutFromTheOthers)
{
    SegmentedControl sections(QStringLiteral("Section"), {"My sayings", "Collections", "Settings"});
    sections.show();
    const auto pane = makePane();
    // The frequency control shows only for set times, so choose them before grabbing it.
    click(*pane, "arrival.setTimes");
    auto* often = pane->findChild<SegmentedControl*>(QStringLiteral("frequency"));
    ASSERT_NE(often, nullptr);

    const QColor accent = Styles::accent(QPalette());
    for (SegmentedControl* control : {&sections, often}) {
        const std::string name = control->accessibleName().toStdString();
        for (int chosen = 0; chosen < control->count(); ++chosen) {
            SCOPED_TRACE(name + ", segment " + std::to_string(chosen));
            control->setCurrentIndex(chosen);
            const QImage picture = control->grab().toImage();
            QDir().mkpath(QStringLiteral(QUILLET_SCREENSHOTS_DIR));
            picture.save(QStringLiteral(QUILLET_SCREENSHOTS_DIR "/segments-%1-%2.png")
                             .arg(control == often ? "how-often" : "sections")
                             .arg(chosen));
            const QColor fill = ground(picture, *control, chosen);
            EXPECT_LE(distance(fill, accent), 4) << fill.name().toStdString();
            for (int other = 0; other < control->count(); ++other) {
                if (other != chosen) {
                    EXPECT_GE(contrast(fill, ground(picture, *control, other)), 3.0) << "against " << other;
                }
            }
        }
    }
}
