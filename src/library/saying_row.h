#pragma once

#include "core/saying.h"

#include <QString>
#include <QWidget>

#include <functional>

class QMenu;
class QToolButton;

namespace quillet {

class StarRating;

// One row of the library list as the user acts on it: the saying it shows (a copy) and what
// each action reports. The row changes nothing itself; the library decides.
struct SayingRow {
    Saying saying;
    std::function<void(int)> onRate; // star n clicked, 1 to 5
    std::function<void()> onToggleRest;
    std::function<void()> onEdit;
    std::function<void()> onDelete;

    // The details line: credit and work, the themes, and when it was last seen, joined by " · ".
    static QString meta(const Saying& saying);

    // The rest or wake button's title, symbol and help.
    static QString restTitle(const Saying& saying);
    static QString restSymbol(const Saying& saying);
    static QString restHelp(const Saying& saying);

    // "Edit…", "Rest" or "Wake", a divider, "Delete…": the "More" menu and the context menu.
    void addMenuItems(QMenu& menu) const;
};

// The controls of the row under the pointer: the stars, the rest or wake button and the "More"
// menu, laid out where the list draws them on every other row.
class SayingRowControls : public QWidget {
    Q_OBJECT
public:
    static constexpr double starSize = 13;
    static constexpr int buttonSide = 24;
    static constexpr double buttonSymbolSide = 17;
    static constexpr int spacing = 10;

    explicit SayingRowControls(QWidget* parent = nullptr);

    // Shows the row; its callbacks run on the user's clicks.
    void setRow(SayingRow row);
    const SayingRow& row() const { return row_; }

    StarRating* stars() const { return stars_; }
    QToolButton* restButton() const { return rest_; }
    QToolButton* moreButton() const { return more_; }

    // The width the three controls take.
    static int width();

private:
    SayingRow row_;
    StarRating* stars_ = nullptr;
    QToolButton* rest_ = nullptr;
    QToolButton* more_ = nullptr;
    QMenu* menu_ = nullptr;
};

} // namespace quillet
