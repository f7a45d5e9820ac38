/*
 * Gives provider tests a real folder to read: write() serialises a snapshot into widget.json, and
 * locator() or noFolder() tells the provider where to look.
 */
#pragma once

// A shared folder of the widget's own for one test, and snapshots to put in it.

#include "core/widget_snapshot.h"
#include "widget/saying_provider.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace quillet::testing {

struct SnapshotFolder {
    QTemporaryDir dir;

    QString path() const { return dir.path(); }
    QString file() const { return QDir(dir.path()).filePath(QStringLiteral("widget.json")); }
    FolderLocator locator() const
    {
        // The locator keeps its own copy of the path, but the folder is deleted with this struct,
        // which must therefore outlive any reading.
        const QString folder = path();
        return [folder] { return std::optional<QString>(folder); };
    }

    void write(const WidgetSnapshot& snapshot) const { writeBytes(*snapshot.data()); }
    void writeBytes(const QByteArray& bytes) const
    {
        QFile out(file());
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(bytes);
    }
};

inline FolderLocator noFolder()
{
    return [] { return std::optional<QString>(); };
}

inline WidgetSnapshot::Line line(const QString& text, const QString& credit = QString())
{
    return WidgetSnapshot::Line{text, credit};
}

} // namespace quillet::testing
