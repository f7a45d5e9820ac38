#pragma once

// The pieces the about screen is made of: texts, links, cards, app tiles and their grid.

#include "colophon_style.h"

#include <QAbstractButton>
#include <QDate>
#include <QLayout>
#include <QLocale>
#include <QUrl>
#include <QWidget>

namespace quillet {

// A text shown as it stands (never as markup), in one font and tone. A wrapping text takes the
// width it is given and grows downwards, with optional extra space between lines.
class Text : public QWidget {
    Q_OBJECT
public:
    Text(const QString& text, const QFont& font, ColophonStyle::Tone tone, QWidget* parent = nullptr);

    QString text() const { return text_; }
    ColophonStyle::Tone tone() const { return tone_; }
    // The colour the text is drawn in, opacity included.
    QColor color() const;

    void setWraps(bool wraps);
    void setLineSpacing(double extra);
    void setOpacity(double opacity);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wraps_; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QPair<QString, double>> lay(double width) const; // each line and its top
    double lineHeight() const;

    QString text_;
    ColophonStyle::Tone tone_;
    bool wraps_ = false;
    double lineSpacing_ = 0;
    double opacity_ = 1;
};

// A caption in capitals, semibold, slightly spaced, in the secondary colour.
Text* sectionLabel(const QString& text);

// A link: a click (or Space while focused) opens `url` through openLink().
class Link : public QAbstractButton {
    Q_OBJECT
public:
    explicit Link(const QUrl& url, QWidget* parent = nullptr);
    QUrl url() const { return url_; }

private:
    QUrl url_;
};

// A link drawn as a text in the link colour, underlined under the pointer; with the keyboard's
// focus, a ring in the room around it as well.
class TextLink : public Link {
    Q_OBJECT
public:
    TextLink(const QString& text, const QFont& font, const QUrl& url, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    // The room on every side of the text for the focus ring.
    static constexpr int ringRoom = 3;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// "Book a …": ink on the maker's orange, in both appearances.
class BookButton : public Link {
    Q_OBJECT
public:
    BookButton(const QString& text, const QUrl& url, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One app of the grid: its icon, name and line on a bordered rounded rectangle that is all one
// link. Its tooltip is the address's host, or the name when the address has none.
class AppTile : public Link {
    Q_OBJECT
public:
    AppTile(const QString& name, const QString& line, const QUrl& url, QWidget* icon, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Content inset on all sides in a rounded rectangle filled with the window's colour (or the
// colour given) and bordered by the separator colour.
class Card : public QWidget {
    Q_OBJECT
public:
    Card(QLayout* content, int inset, double radius, const QColor& fill = QColor(), QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double radius_;
    QColor fill_;
};

// The service card's ground: white at 8 percent in the dark appearance, ink otherwise; no border.
class ServiceCard : public QWidget {
    Q_OBJECT
public:
    explicit ServiceCard(QLayout* content, QWidget* parent = nullptr);
    // The colour of its ground in the palette.
    static QColor ground(const QPalette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Items in as many columns of at least `minimumColumn` as fit, rows as high as their highest item,
// each item at the top of its cell.
class AdaptiveGrid : public QLayout {
public:
    AdaptiveGrid(int minimumColumn, int spacing, QWidget* parent = nullptr);
    ~AdaptiveGrid() override;

    int columns(int width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    int arrange(const QRect& rect, bool apply) const; // the height used

    QList<QLayoutItem*> items_;
    int minimumColumn_;
    int spacing_;
};

// The year as the locale writes a number, without grouping ("2026", never "2,026").
QString yearText(const QDate& date, const QLocale& locale);

} // namespace quillet
