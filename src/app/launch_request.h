#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quillet {

// What the command line asks of the program, apart from the launch keys (`-key value`,
// `--key=value`), which the user defaults read.
struct LaunchRequest {
    QStringList files;          // collection files to open, as absolute paths
    std::optional<QString> add; // --add TEXT
    bool addSelection = false;  // --add-selection: the selected text
    bool help = false;          // --help or -h: show the usage and end
    bool version = false;       // --version: show the version and end
    QString error;              // a usage problem, shown before exiting

    friend bool operator==(const LaunchRequest&, const LaunchRequest&) = default;

    // `arguments` is the whole command line, the program name first.
    static LaunchRequest parse(const QStringList& arguments, const QString& workingFolder);
};

} // namespace quillet
