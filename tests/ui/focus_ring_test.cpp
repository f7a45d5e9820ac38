// The keyboard focus ring of the switch, the stars, the filled buttons and the style's own
// controls: an unbroken band in the ring colour around the control, drawn only while it has the
// focus, as clear in the dark appearance as in the light one.

#include "ui/buttons.h"
#include "ui/focus_ring_style.h"
#include "ui/named_combo_box.h"
#include "ui/star_rating.h"
#include "ui/styles.h"
#include "ui/toggle_switch.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QStyle>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>

#include "support/focus_ring.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quillet;
using namespace quillet::testing;

namespace {

int distance(const QColor& a, const QColor& b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// The ring colour over the ground: solid, whatever the ground.
QColor ringOver(const QColor&)
{
    return Styles::focusRing(QPalette());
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

// The control's focus ring stands out at 3:1 or more; the focused picture is kept for people to
// look at.
void expectClearRing(const char* name, QWidget* control, bool dark)
{
    SCOPED_TRACE(name);
    const FocusPictures pictures = focusPictures(control);
    pictures.focused.save(QStringLiteral(QUILLET_TEST_OUTPUT_DIR "/focus-ring-%1-%2.png")
                              .arg(QLatin1String(name), QLatin1String(dark ? "dark" : "light")));
    EXPECT_GE(weakestRingSide(pictures), 3.0);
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

// A filled button's ring lies on the ground around its fill, where it shows at 3:1 or more; a line
// in a darker shade of the fill, inside it, would not. So do the rings of the other controls.
TEST(FocusRingTest, FilledButtonsAndOtherControlsShowTheFocusAtThreeToOneInBothAppearances)
{
    const QPalette light = QApplication::style()->standardPalette();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QApplication::setPalette(dark ? Styles::darkPalette() : light);
        QWidget window;
        window.setAutoFillBackground(true);
        auto* row = new QHBoxLayout(&window);
        QPushButton* keep = Buttons::large(QStringLiteral("Keep it"));
        Buttons::makeProminent(keep);
        auto* remove = new QPushButton(QStringLiteral("Delete"));
        Buttons::makeDestructive(remove);
        QPushButton* cancel = Buttons::large(QStringLiteral("Cancel"));
        auto* toggle = new ToggleSwitch;
        auto* stars = new StarRating(2, 13, {});
        const struct {
            const char* name;
            QWidget* control;
        } cases[] = {{"prominent", keep}, {"destructive", remove}, {"switch", toggle}, {"stars", stars}};
        for (const auto& c : cases)
            row->addWidget(c.control);
        row->addWidget(cancel);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        for (const auto& c : cases)
            expectClearRing(c.name, c.control, dark);
        // The style's own buttons show the focus as a line of the highlight's shade round their
        // edge, one pixel wide, where it meets the window.
        const FocusPictures plain = focusPictures(cancel);
        EXPECT_GE(
            contrastRatio(plain.focused.pixelColor(0, cancel->height() / 2), window.palette().color(QPalette::Window)),
            3.0);
        // The fill keeps its size: the room for the ring comes on top.
        EXPECT_EQ(keep->minimumHeight(), cancel->minimumHeight() + 2 * Buttons::filledRingRoom);
    }
    QApplication::setPalette(light);
}

// The push buttons, fields, drop-down lists and lists that the style draws show the focus as a ring
// two pixels wide at 3:1 or more over what they look like without it, in both appearances: a faint
// line of the highlight's shade one pixel wide, or a tinted row, is not enough.
TEST(FocusRingTest, TheStylesOwnControlsShowARingAtThreeToOneInBothAppearances)
{
    const QString before = QApplication::style()->name();
    QApplication::setStyle(new FocusRingStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    const QPalette light = QApplication::style()->standardPalette();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QApplication::setPalette(dark ? Styles::darkPalette() : light);
        QWidget window;
        window.setAutoFillBackground(true);
        auto* row = new QHBoxLayout(&window);
        auto* combo = new NamedComboBox;
        combo->addItems({QStringLiteral("Daily"), QStringLiteral("Weekly")});
        auto* list = new QListWidget;
        list->addItems({QStringLiteral("Poems"), QStringLiteral("Proverbs")});
        list->setCurrentRow(0);
        auto* search = new QLineEdit;
        search->setClearButtonEnabled(true);
        const struct {
            const char* name;
            QWidget* control;
        } cases[] = {
            {"push-button", new QPushButton(QStringLiteral("Sync server…"))},
            {"line-edit", new QLineEdit(QStringLiteral("Seneca"))},
            {"search-field", search},
            {"combo-box", combo},
            {"list-view", list},
        };
        for (const auto& c : cases)
            row->addWidget(c.control);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        for (const auto& c : cases)
            expectClearRing(c.name, c.control, dark);
    }
    QApplication::setPalette(light);
    QApplication::setStyle(QStyleFactory::create(before));
}

// Return on the red button while it has the focus presses it; otherwise Return goes to the
// dialog's default, never to the red one.
TEST(FocusRingTest, ReturnPressesTheRedButtonOnlyWhileItHasTheFocus)
{
    QDialog dialog;
    auto* row = new QHBoxLayout(&dialog);
    auto* remove = new QPushButton(QStringLiteral("Delete"));
    Buttons::makeDestructive(remove);
    QPushButton* keep = Buttons::large(QStringLiteral("Keep it"));
    keep->setDefault(true);
    row->addWidget(remove);
    row->addWidget(keep);
    QString pressed;
    for (QPushButton* button : {remove, keep})
        QObject::connect(button, &QPushButton::clicked, [&pressed, button] { pressed = button->text(); });
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    remove->setFocus(Qt::TabFocusReason);
    QTest::keyClick(remove, Qt::Key_Return);
    EXPECT_EQ(pressed, "Delete");

    dialog.setFocus(Qt::TabFocusReason);
    pressed.clear();
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(pressed, "Keep it");
    EXPECT_FALSE(remove->isDefault());
}
