#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace quillet {

// Follows which connection owns a well-known bus name, so that signals claiming to come from a
// service can be checked against the one that really holds its name. Never blocks: the owner is
// learnt from an asynchronous GetNameOwner and kept current through NameOwnerChanged.
class BusNameOwner : public QObject {
    Q_OBJECT
public:
    BusNameOwner(const QDBusConnection& connection, const QString& name, QObject* parent = nullptr);

    const QString& name() const { return name_; }
    // The owner's unique name; empty while the name has no owner or it is not known yet.
    const QString& owner() const { return owner_; }
    // Whether a message's sender (a unique name) is the name's current owner.
    bool isOwner(const QString& sender) const { return !owner_.isEmpty() && sender == owner_; }
    // Whether the bus has answered or reported a change yet.
    bool isKnown() const { return known_; }

signals:
    void ownerChanged(const QString& owner);

private:
    void setOwner(const QString& owner);

    QString name_;
    QString owner_;
    bool heardChange_ = false;
    bool known_ = false;
};

} // namespace quillet
