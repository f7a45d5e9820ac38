#pragma once

// The drawn controls of the saying fields editor: its framed boxes, the "More about it"
// disclosure, and the theme chips.

#include <QAbstractButton>
#include <QWidget>

#include <functional>

namespace quillet::SayingFormParts {

// The accent (tint) colour.
QColor accent(const QPalette& palette);

// A rounded rectangle of radius 10 in the window background with a 1 wide border in the
// separator colour drawn inside it.
class Panel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Padding of 10 and a rounded frame of radius 9 around a field: 2 wide in the accent colour while
// the field has the focus, 1 wide in the separator colour otherwise. Whoever watches the field's
// focus calls update().
class FieldBox : public QWidget {
public:
    explicit FieldBox(QWidget* field, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* field_;
};

// A chevron that turns down while the panel is open, "More about it" and "(all optional)"; the
// whole row is clickable. For assistive technology its value is "Open" or "Closed".
class DisclosureButton : public QAbstractButton {
public:
    DisclosureButton(std::function<bool()> isOpen, QWidget* parent = nullptr);

    bool isOpen() const { return isOpen_(); }
    static QString title();
    static QString aside();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;

    std::function<bool()> isOpen_;
};

// A theme the user switches on or off: a capsule, outlined while off and filled while on. The
// theme is drawn as it stands, never as markup; an on chip is checked for assistive technology.
class ThemeChip : public QAbstractButton {
public:
    ThemeChip(const QString& theme, bool on, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// "New theme" in a capsule outlined by a dashed line.
class NewThemeButton : public QAbstractButton {
public:
    explicit NewThemeButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quillet::SayingFormParts
