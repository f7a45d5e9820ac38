#pragma once

#include <QHash>
#include <QPoint>
#include <QString>

#include <optional>

namespace quillet {

// Where the user put each widget, kept in one small JSON file:
//   {"Saying/small": {"x": 24, "y": 24}, "Saying/medium": {"x": 24, "y": 210}}
// The file is read strictly and written atomically; a file that cannot be read is set aside
// before the first write replaces it.
class WidgetPlacements {
public:
    static constexpr qint64 readLimit = 64 * 1024;
    // Coordinates beyond this are refused as not a place on any screen.
    static constexpr int coordinateLimit = 1'000'000;

    // $XDG_CONFIG_HOME/quillet/widgets.json, or widgets.NAME.json for the profile NAME
    static QString defaultPath(const QString& profile = QString());

    explicit WidgetPlacements(QString path);

    std::optional<QPoint> position(const QString& key) const;
    // Stores the position; false when the file could not be written.
    bool setPosition(const QString& key, QPoint position);

    // Whether the file existed but could not be read.
    bool wasUnreadable() const { return unreadable_; }

private:
    void load();
    bool save();

    QString path_;
    QHash<QString, QPoint> positions_;
    bool unreadable_ = false;
};

} // namespace quillet
