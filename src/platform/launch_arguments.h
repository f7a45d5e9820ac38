#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillet {

// The command line, read once for everyone who needs it: the launch keys ("-key value",
// "--key=value") that the user defaults see as a read-only domain, and the requests that the
// program acts on (files to open, --add TEXT, --add-selection, --help, --version). Every word is one thing only: the
// text after --add is never a key, and after "--" every word is a file.
struct LaunchArguments {
    QHash<QString, QString> keys; // a later pair wins
    QStringList files;            // as given, relative or absolute
    std::optional<QString> add;   // --add TEXT, --add=TEXT
    bool addSelection = false;    // --add-selection
    bool help = false;            // --help, -h
    bool version = false;         // --version
    QString error;                // a usage problem; the words after it are not read

    // `arguments` is the whole command line, the program first (as QCoreApplication gives it).
    static LaunchArguments parse(const QStringList& arguments);
};

} // namespace quillet
