#pragma once

#include "widget/widget_kit.h"

#include <QString>

#include <memory>

class QPluginLoader;

namespace quillet {

// Loads the widget extension. The host takes it from one place only, the plug-in installed
// beside it (found relative to the host's own folder), and refuses a file or folder that belongs
// to another user or that anyone may change.
class ExtensionLoader {
public:
    ExtensionLoader();
    ~ExtensionLoader();

    // Where the installed extension is.
    static QString installedPath();

    // Loads the plug-in at the path; the bundle, or nothing with the reason in error().
    WidgetKit::WidgetBundle* load(const QString& path);
    QString error() const { return error_; }

private:
    std::unique_ptr<QPluginLoader> loader_;
    QString error_;
};

} // namespace quillet
