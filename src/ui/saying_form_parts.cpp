/*
 * Draws the frames, disclosure row and theme capsules of a form by hand with QPainter. The paint
 * handlers read open, checked and focus state afresh and keep no copy, so a change shows with the
 * next repaint. Frames share paintBox(); the two capsule buttons share chipFace() and
 * paintFocus(), which make room for the focus ring inside the widget. Sizes come from sizeHint(),
 * whose sums must agree with what paintEvent() draws. The first disclosure button also installs
 * the factory through which assistive technology reads and presses such buttons.
 */
#include "ui/saying_form_parts.h"

#include "ui/styles.h"
#include "ui/symbols.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <mutex>

namespace quillet::SayingFormParts {

namespace {

constexpr int disclosureGap = 6;
constexpr int chipHeight = 24;
constexpr int chipPadding = 10;

// A rounded rectangle filled with the ground and a border drawn inside it.
void paintBox(QPainter& painter, const QRectF& rect, double radius, const QColor& ground, const QColor& border,
              double borderWidth)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    painter.fillPath(shape, ground);
    // A pen paints half its width on either side of the path, so the path moves in by half a
    // border. With a border 2 wide and a radius of 9, the path lies 1 inside with radius 8, and
    // the outer edge of the stroke falls on the rectangle itself instead of being clipped by the
    // widget.
    const double inset = borderWidth / 2;
    QPainterPath edge;
    edge.addRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    painter.setPen(QPen(border, borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(edge);
}

// A chip's face: its whole capsule, or while it has the focus the capsule less the room for the
// ring that then goes round it.
QRectF chipFace(const QWidget& chip)
{
    // The widget keeps its size when the focus comes or goes; just the drawn face shrinks, so the
    // neighbouring chips stay where they are.
    const QRectF capsule = QRectF(chip.rect());
    return chip.hasFocus() ? capsule.adjusted(Styles::focusRingMargin, Styles::focusRingMargin,
                                              -Styles::focusRingMargin, -Styles::focusRingMargin)
                           : capsule;
}

// Expects the face from chipFace() while the chip has the focus, since that one leaves room for
// the ring. Half the face's height as the radius gives the ring the same round ends.
void paintFocus(QPainter& painter, const QPalette& palette, const QRectF& face)
{
    Styles::drawFocusRing(painter, face, face.height() / 2, palette);
}

// The chevron at the caption size.
int chevronSide()
{
    // Cut to a whole number here, so that sizeHint() and paintEvent() reckon with the same side.
    return int(Styles::pointSize(Styles::TextStyle::caption));
}

// Speaks for a disclosure button to assistive technology. The value is asked of the button at each
// query, so it follows the panel without being told.
class DisclosureAccessible : public QAccessibleWidget {
public:
    explicit DisclosureAccessible(DisclosureButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        // The cast is unchecked: it holds because disclosureFactory() makes this object for a
        // DisclosureButton and nothing else.
        const auto* button = static_cast<const DisclosureButton*>(widget());
        switch (t) {
        case QAccessible::Name:
            return DisclosureButton::title();
        case QAccessible::Value:
            return button->isOpen() ? QCoreApplication::translate("SayingFields", "Open")
                                    : QCoreApplication::translate("SayingFields", "Closed");
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QStringList actionNames() const override { return {QAccessibleActionInterface::pressAction()}; }

    void doAction(const QString& name) override
    {
        // Goes through click(), so a press from assistive technology emits the same signals as one
        // with the mouse. Other action names do nothing.
        if (name == QAccessibleActionInterface::pressAction())
            static_cast<DisclosureButton*>(widget())->click();
    }
};

// Qt offers objects of other kinds here too; null leaves them to the other factories. The class
// has no Q_OBJECT, so its meta-object carries the base class's name and the type is found by the
// cast, not by the key.
QAccessibleInterface* disclosureFactory(const QString&, QObject* object)
{
    if (auto* button = dynamic_cast<DisclosureButton*>(object))
        return new DisclosureAccessible(button);
    return nullptr;
}

} // namespace

QColor accent(const QPalette& palette)
{
    return Styles::accent(palette);
}

void Panel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintBox(painter, QRectF(rect()), 10, Styles::windowBackground(palette()), Styles::separator(palette()), 1);
}

// Adding the field to the layout makes it a child of the box, which then owns it. The field must
// not be null. The padding of 10 leaves the frame clear of the field even at its focused width of
// 2.
FieldBox::FieldBox(QWidget* field, QWidget* parent) : QWidget(parent), field_(field)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(field);
}

void FieldBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool focused = field_->hasFocus();
    paintBox(painter, QRectF(rect()), 9, Styles::windowBackground(palette()),
             focused ? Styles::focusRing(palette()) : Styles::separator(palette()), focused ? 2 : 1);
}

// The button holds no open state and a click does not change any: the owner flips its own state,
// and isOpen tells it back. The function must not be empty, as painting calls it.
DisclosureButton::DisclosureButton(std::function<bool()> isOpen, QWidget* parent)
    : QAbstractButton(parent), isOpen_(std::move(isOpen))
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(disclosureFactory); });
    setFont(Styles::font(Styles::TextStyle::callout));
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab but not focused by a click, so the mouse leaves the focus where the user was
    // typing.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title());
}

QString DisclosureButton::title()
{
    return QCoreApplication::translate("SayingFields", "More about it");
}

QString DisclosureButton::aside()
{
    return QCoreApplication::translate("SayingFields", "(all optional)");
}

QFont DisclosureButton::titleFont() const
{
    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    return bold;
}

QSize DisclosureButton::sizeHint() const
{
    const QFontMetrics plain(font());
    const QFontMetrics bold(titleFont());
    // The same run of widths that paintEvent() steps through; change both together. A chevron of
    // 10, a title of 80 and an aside of 70 give 10 + 6 + 80 + 6 + 70 = 172.
    const int width = chevronSide() + disclosureGap + bold.horizontalAdvance(title()) + disclosureGap +
                      plain.horizontalAdvance(aside());
    return {width, std::max(plain.height(), bold.height()) + 4};
}

void DisclosureButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = chevronSide();
    const QImage chevron = Symbols::image(QStringLiteral("chevron.right"), QSizeF(side, side),
                                          palette().color(QPalette::WindowText), devicePixelRatioF());
    painter.save();
    // The origin moves to the chevron's centre so that the quarter turn pivots there. With y
    // running downwards a positive angle turns clockwise, and the right-pointing chevron ends up
    // pointing down. The restore below keeps the turn from the text.
    painter.translate(side / 2, height() / 2.0);
    if (isOpen())
        painter.rotate(90);
    painter.drawImage(QPointF(-side / 2, -side / 2), chevron);
    painter.restore();

    double x = side + disclosureGap;
    const QFontMetrics bold(titleFont());
    // Both texts stand on this one baseline, taken from the bold font. In a row 24 high, a bold
    // height of 20 with an ascent of 15 puts it at 2 + 15 = 17.
    const int baseline = (height() - bold.height()) / 2 + bold.ascent();
    painter.setFont(titleFont());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QPointF(x, baseline), title());
    x += bold.horizontalAdvance(title()) + disclosureGap;
    painter.setFont(font());
    painter.setPen(Styles::secondary(palette()));
    painter.drawText(QPointF(x, baseline), aside());
    if (hasFocus()) {
        const double room = Styles::focusRingMargin;
        Styles::drawFocusRing(painter, QRectF(rect()).adjusted(room, room, -room, -room), 2, palette());
    }
}

// A later setText() would bring the mnemonic back, so the shortcut has to be cleared after the
// text is set.
ThemeChip::ThemeChip(const QString& theme, bool on, QWidget* parent) : QAbstractButton(parent)
{
    setText(theme);
    // setText makes "R&D" answer Alt+D; a user's theme never makes a keyboard mnemonic.
    setShortcut(QKeySequence());
    setCheckable(true);
    setChecked(on);
    setFont(Styles::font(Styles::TextStyle::caption, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(theme);
}

QSize ThemeChip::sizeHint() const
{
    // The same for an on, off or focused chip, so switching one does not shift the row. A theme 50
    // wide gives a chip of 70 by 24.
    return {QFontMetrics(font()).horizontalAdvance(text()) + 2 * chipPadding, chipHeight};
}

void ThemeChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = chipFace(*this);
    const double radius = capsule.height() / 2;
    QPainterPath shape;
    if (isChecked()) {
        shape.addRoundedRect(capsule, radius, radius);
        painter.fillPath(shape, Styles::primary(palette()));
        painter.setPen(Styles::windowBackground(palette()));
    } else {
        // Half the pen's width on each side, so the outline stays within the capsule. An unfocused
        // chip 24 high gets a path 23 high with radius 11.5, still exactly half its height.
        shape.addRoundedRect(capsule.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
        painter.setPen(QPen(Styles::separator(palette()), 1));
        painter.drawPath(shape);
        painter.setPen(Styles::primary(palette()));
    }
    painter.setFont(font());
    // Centred in the whole widget, not in the shrunken face, so the text stands still when the
    // focus arrives. Without the mnemonic flag an ampersand is drawn as a character.
    painter.drawText(QRectF(rect()).adjusted(chipPadding, 0, -chipPadding, 0), Qt::AlignCenter | Qt::TextSingleLine,
                     text());
    if (hasFocus())
        paintFocus(painter, palette(), capsule);
}

NewThemeButton::NewThemeButton(QWidget* parent) : QAbstractButton(parent)
{
    setText(QCoreApplication::translate("SayingFields", "New theme"));
    setFont(Styles::font(Styles::TextStyle::caption));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize NewThemeButton::sizeHint() const
{
    // Height and padding are those of ThemeChip, so the button lines up with the chips.
    return {QFontMetrics(font()).horizontalAdvance(text()) + 2 * chipPadding, chipHeight};
}

void NewThemeButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF face = chipFace(*this);
    const QRectF capsule = face.adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = capsule.height() / 2;
    QPen dashed(Styles::separator(palette()), 1);
    // Dash lengths count in pen widths: at width 1, 3 drawn and 3 left out.
    dashed.setDashPattern({3, 3});
    painter.setPen(dashed);
    painter.drawRoundedRect(capsule, radius, radius);
    painter.setPen(Styles::secondary(palette()));
    painter.setFont(font());
    painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, text());
    // The ring goes round the face, not round the path already moved in for the pen.
    if (hasFocus())
        paintFocus(painter, palette(), face);
}

} // namespace quillet::SayingFormParts
