#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace quillet {

// A row of five stars with which the user rates a saying. The row keeps no rating of its own
// making: a click reports the chosen number through onChange, and the caller shows the stored
// rating again with setRating. There is no way back to unrated through the stars.
//
// For assistive technology the row is one adjustable element "Rating" with a value of 1 to 5 (0
// while unrated, when the range starts at 0) whose increase and decrease actions report the next
// rating up or down (never below 1 or above 5). From the keyboard the row is one Tab stop: the
// arrow keys (right or up for more) and the keys 1 to 5 report a rating the same way.
class StarRating : public QWidget {
    Q_OBJECT

public:
    // The colour of filled stars.
    static const QColor& starColor();

    // rating: 0 = unrated, 1 to 5 = stars; size: the size of each star in points.
    StarRating(int rating, double size, std::function<void(int)> onChange, QWidget* parent = nullptr);

    int rating() const { return rating_; }
    // Shows another rating; reports nothing.
    void setRating(int rating);
    double starSize() const { return size_; }
    void setOnChange(std::function<void(int)> onChange) { onChange_ = std::move(onChange); }

    // The stars, 1 to 5 in order.
    QList<QAbstractButton*> stars() const { return stars_; }

    // "3 out of 5 stars", or "Not rated" for 0.
    QString accessibilityValue() const;
    // The adjustable element's actions: one star more (at most 5) or one fewer (at least 1).
    void increment();
    void decrement();
    // Reports the rating as the user's choice (a click, or assistive technology setting it).
    void choose(int rating);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int rating_;
    double size_;
    std::function<void(int)> onChange_;
    QList<QAbstractButton*> stars_;
};

} // namespace quillet
