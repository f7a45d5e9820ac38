#pragma once

#include <QList>
#include <QWidget>

namespace quillet {

// Shows the first of its arrangements whose ideal width (its size hint) fits the width it is
// given, and the last one when none fits. The others stay hidden. Its own ideal size is the
// first arrangement's.
class FirstThatFits : public QWidget {
    Q_OBJECT

public:
    // Takes ownership of the arrangements.
    explicit FirstThatFits(const QList<QWidget*>& arrangements, QWidget* parent = nullptr);

    const QList<QWidget*>& arrangements() const { return arrangements_; }
    // The arrangement for the width.
    QWidget* choice(int width) const;
    // The arrangement shown now.
    QWidget* shown() const { return choice(width()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();

    QList<QWidget*> arrangements_;
};

} // namespace quillet
