#pragma once

#include "date.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace quillet {

// A folder of shared pieces of text waiting to become sayings, one small file each, named
// "<UUID>.json" and holding {"text", "credit", "link", "sharedAt": seconds since 2001}. The
// folder is whatever the caller names.
class ShareInbox {
public:
    struct Item {
        QString text;   // as received: may hold several lines, a credit line, quotes
        QString credit; // empty when unknown
        QString link;   // empty when none
        Date sharedAt;  // orders the items when draining

        friend bool operator==(const Item&, const Item&) = default;

        // Compact JSON; nothing when the date is not one a reader accepts.
        std::optional<QByteArray> data() const;
        // All four keys required with their types (unknown keys ignored); the date finite and
        // within range.
        static std::optional<Item> fromData(const QByteArray& data);
    };

    // Nothing is touched on disk.
    explicit ShareInbox(QString folder) : folder_(std::move(folder)) {}

    const QString& folder() const { return folder_; }

    // Writes the item atomically into a new file, creating the folder. False, with nothing
    // written, for text that is blank after trimming (the stored text is the untrimmed one) and
    // for any failure.
    bool add(const Item& item) const;

    // Reads every "*.json" file of the folder that holds an item, oldest share first (equal
    // times in file name order), and hands the items to takeIn. Their files are deleted only
    // when takeIn answers true, meaning the sayings they hold are safely saved; otherwise they
    // stay and come again at the next drain. Files that cannot be read or decoded always stay.
    // Gives the items read. A missing folder gives nothing (takeIn still runs, with no items).
    QList<Item> drain(const std::function<bool(const QList<Item>& items)>& takeIn) const;

private:
    QString folder_;
};

} // namespace quillet
