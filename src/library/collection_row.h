#pragma once

#include "core/saying_collection.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>

namespace quillet {

class ToggleSwitch;
class WrappingText;

// One collection in the collections pane: what it is (its name; where an added one came from;
// its blurb; a sample from its first saying) beside its switch. An added collection offers
// "Remove This Collection" on a right click. The row only reports what the user does.
class CollectionRow : public QWidget {
    Q_OBJECT
public:
    CollectionRow(const SayingCollection& collection, bool isOn, QWidget* parent = nullptr);

    const SayingCollection& collection() const { return collection_; }
    bool isOn() const;
    // Moves the switch without reporting it (the store changed).
    void setOn(bool on);
    ToggleSwitch* switchButton() const { return switch_; }
    // The row's texts, top to bottom, as given to the views (before they are cut to fit).
    QStringList words() const { return words_; }
    // The context menu while it is up.
    QMenu* menu() const { return menu_; }

signals:
    void switched(bool on);
    void removeRequested();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void addText(const QString& text, const QFont& font, bool secondary, int maxLines, const QString& name);

    SayingCollection collection_;
    ToggleSwitch* switch_ = nullptr;
    QWidget* wordsBox_ = nullptr;
    QStringList words_;
    QPointer<QMenu> menu_;
};

} // namespace quillet
