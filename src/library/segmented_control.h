#pragma once

#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;

namespace quillet {

// A row of joined segments of which exactly one is chosen, at its natural size: the chosen one
// filled with the accent colour. Titles are shown as they stand (an ampersand is no mnemonic).
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    // `accessibleName` names the whole switch for assistive technology ("Section", "Show").
    SegmentedControl(const QString& accessibleName, const QStringList& titles, QWidget* parent = nullptr);

    int currentIndex() const;
    // Chooses a segment without reporting it.
    void setCurrentIndex(int index);
    // Renames a segment (a count in its title changed).
    void setTitle(int index, const QString& title);
    QAbstractButton* segment(int index) const;
    int count() const;

protected:
    void paintEvent(QPaintEvent* event) override;

signals:
    // The user chose a segment, also the one already chosen.
    void activated(int index);

private:
    QButtonGroup* group_ = nullptr;
};

} // namespace quillet
