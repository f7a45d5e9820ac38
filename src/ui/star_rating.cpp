/*
 * Draws five star buttons in a row and turns clicks, keys and accessibility actions into a number
 * for the caller's callback. These inputs all end in choose, which leaves rating_ alone; the stars
 * change once setRating is called. The buttons read the rating and the size from the row when they
 * paint. A factory registered with Qt gives the row a single accessible element in place of five
 * buttons.
 */
#include "ui/star_rating.h"

#include "ui/styles.h"
#include "ui/symbols.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace quillet {

namespace {

// One star: a chrome-less button whose whole square is clickable.
class StarButton : public QAbstractButton {
public:
    StarButton(int number, const StarRating* row, QWidget* parent) : QAbstractButton(parent), number_(number), row_(row)
    {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        // Four points of room on each side of the star, rounded up to whole pixels: a size of 13.5
        // makes 21.5, so 22. The row has its size before it creates the stars, so it can be asked
        // here.
        const int side = int(std::ceil(row->starSize() + 8));
        setFixedSize(side, side);
    }

    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // With a rating of 3, stars 1 to 3 are filled and 4 and 5 are not; with 0 none is.
        const bool filled = number_ <= row_->rating();
        const double size = row_->starSize();
        const QColor color = filled ? StarRating::starColor() : Styles::secondary(palette());
        const QImage star = Symbols::image(filled ? QStringLiteral("star.fill") : QStringLiteral("star"),
                                           QSizeF(size, size), color, devicePixelRatioF());
        QPainter painter(this);
        painter.drawImage(QPointF((width() - size) / 2, (height() - size) / 2), star);
    }

private:
    int number_;
    const StarRating* row_;
};

// The whole row as one adjustable element; the stars themselves are hidden from assistive
// technology.
class StarRatingAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit StarRatingAccessible(StarRating* row) : QAccessibleWidget(row, QAccessible::Slider) {}

    // Qt reaches the value methods through this cast. With two base classes the pointer must be
    // that of the value part, hence the static_cast before it becomes void*.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return row()->rating(); }
    // Clamped before it is reported: 0 becomes 1 and 9 becomes 5. A value that is no number
    // converts to 0 and so also reports 1.
    void setCurrentValue(const QVariant& value) override { row()->choose(std::clamp(value.toInt(), 1, 5)); }
    QVariant maximumValue() const override { return 5; }
    // Unrated is 0, below what a choice can set: the range takes it in while it holds.
    QVariant minimumValue() const override { return row()->rating() == 0 ? 0 : 1; }
    QVariant minimumStepSize() const override { return 1; }

    // The star buttons are child widgets, which the base class would list; these three answers
    // must agree that there are none.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return StarRating::tr("Rating");
        case QAccessible::Value:
            return row()->accessibilityValue();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QStringList actionNames() const override
    {
        return {QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()};
    }

    void doAction(const QString& name) override
    {
        if (name == QAccessibleActionInterface::increaseAction())
            row()->increment();
        else if (name == QAccessibleActionInterface::decreaseAction())
            row()->decrement();
    }

private:
    StarRating* row() const { return static_cast<StarRating*>(widget()); }
};

// The class name is checked before the cast to StarRating. A null result leaves the object to Qt's
// other factories.
QAccessibleInterface* accessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(StarRating::staticMetaObject.className()) && object && object->isWidgetType())
        return new StarRatingAccessible(static_cast<StarRating*>(object));
    return nullptr;
}

} // namespace

const QColor& StarRating::starColor()
{
    static const QColor star = QColor::fromRgbF(0.91f, 0.54f, 0.05f, 1.0f);
    return star;
}

StarRating::StarRating(int rating, double size, std::function<void(int)> onChange, QWidget* parent)
    : QWidget(parent), rating_(rating), size_(size), onChange_(std::move(onChange))
{
    // The factory list belongs to the whole program, so the first row created installs the factory
    // for all later ones.
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(accessibleFactory); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int n = 1; n <= 5; ++n) {
        auto* star = new StarButton(n, this, this);
        connect(star, &QAbstractButton::clicked, this, [this, n] { choose(n); });
        row->addWidget(star, 0, Qt::AlignVCenter);
        stars_.append(star);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Reached with Tab; a click on a star leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
}

void StarRating::setRating(int rating)
{
    if (rating == rating_)
        return;
    // Stored before the repaints and the event below, because the stars and the accessible element
    // read it back from the row.
    rating_ = rating;
    update();
    for (QAbstractButton* star : std::as_const(stars_))
        star->update();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, rating_);
        QAccessible::updateAccessibility(&event);
    }
}

void StarRating::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Keys on the number pad carry KeypadModifier and still count; with another modifier, such as
    // Ctrl, the key goes to the base class.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
    } else if (key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Plus) {
        increment();
    } else if (key == Qt::Key_Left || key == Qt::Key_Down || key == Qt::Key_Minus) {
        decrement();
    } else if (key >= Qt::Key_1 && key <= Qt::Key_5) {
        // The digit key codes are consecutive, so Key_4 less Key_0 is 4.
        choose(key - Qt::Key_0);
    } else {
        QWidget::keyPressEvent(event);
    }
}

void StarRating::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The ring shows only while the row has the focus, so gaining or losing it needs a repaint.
    update();
}

void StarRating::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void StarRating::paintEvent(QPaintEvent*)
{
    if (!hasFocus())
        return;
    // The stars sit four points inside their squares, so the ring fits around them.
    QPainter painter(this);
    // drawFocusRing paints outside the shape it is given, up to focusRingMargin away. Moving the
    // rectangle in by that much, 3 on each side, puts the ring's outer edge on the row's own edge,
    // where it is not clipped.
    const QRectF around = QRectF(rect()).adjusted(Styles::focusRingMargin, Styles::focusRingMargin,
                                                  -Styles::focusRingMargin, -Styles::focusRingMargin);
    Styles::drawFocusRing(painter, around, 4, palette());
}

QString StarRating::accessibilityValue() const
{
    if (rating_ == 0)
        return tr("Not rated");
    // The count is passed separately so that a translation can choose its plural form.
    return tr("%n out of 5 stars", nullptr, rating_);
}

void StarRating::increment()
{
    // From unrated this reports 1; at 5 it reports 5 again.
    choose(std::min(rating_ + 1, 5));
}

void StarRating::decrement()
{
    // From unrated, the larger of -1 and 1 is 1, so even a decrease gives one star.
    choose(std::max(rating_ - 1, 1));
}

void StarRating::choose(int rating)
{
    // Without a callback the choice is dropped. The number is passed on unchecked: the callers
    // here keep it within 1 to 5.
    if (onChange_)
        onChange_(rating);
}

} // namespace quillet
