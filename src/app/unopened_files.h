#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>

class QMessageBox;

namespace quillet {

// The files handed to the program (on its command line, or by another program) that could not
// be opened, and the window that tells the user which and why.
class UnopenedFiles {
    Q_DECLARE_TR_FUNCTIONS(UnopenedFiles)

public:
    enum class Reason { missing, notAFile, tooLarge, unreadable, notACollection, tooManySayings };
    struct File {
        QString path;
        Reason reason;
    };

    void add(const QString& path, Reason reason) { files_.append(File{path, reason}); }
    bool isEmpty() const { return files_.isEmpty(); }
    const QList<File>& files() const { return files_; }

    // What the window says: each file by its name (the last part of its path), with the reason.
    QString message() const;
    // The reason as a sentence for the user.
    static QString sentence(Reason reason);

    // A window of its own, not modal, that deletes itself when closed; the caller shows it.
    QMessageBox* makeWindow() const;

private:
    QList<File> files_;
};

} // namespace quillet
