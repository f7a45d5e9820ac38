#pragma once

// The simulation's WebDAV server, held in memory: one user's folder "Quillet" that answers as an
// honest server does (MKCOL; PROPFIND of the folder at depth 1 and of a file at depth 0, with each
// file's tag and its time by the server's clock in whole seconds; GET; PUT that honours If-Match
// and If-None-Match: *; DELETE; a Date header on every answer), and the faults a story sets on it
// for a while. Each computer reaches it through a transport of its own, so that the server knows
// who asks; answers come back from the event loop a few simulated milliseconds later.
//
// Each file carries, besides its bytes, the user acts its writer knew of (`known`): the
// simulation's record of who could have seen what, which reads hand on to the reader.

#include "sync/webdav_client.h"

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <random>

namespace quillet::testing {

class SimServer {
public:
    struct File {
        QByteArray content;
        QByteArray tag;
        // By the server's clock, in seconds since 1970.
        qint64 modified = 0;
        QSet<int> known;
    };
    // What goes wrong, while a story asks for it.
    struct Faults {
        // Every request fails as though the server were away.
        bool away = false;
        // Requests for this file (its name) are answered with this status.
        QString failingFile;
        int failingStatus = 0;
        // A GET of this file gives 200 with an HTML page, or with nothing.
        QString junkFile;
        bool junkIsEmpty = false;
        // The next this many answers are cut off on their way.
        int cutOff = 0;
        // Only answers for this file (its name) are cut off, when set.
        QString cutOffFile;
        // Whether the server does what a request whose answer is cut off asked; at random when
        // unset.
        std::optional<bool> cutOffLands;
        // The next conditional PUT of this file that should meet a 412 because of the last write
        // to it goes through (two writes racing, both taken).
        QString racingFile;
        // The listing names this file twice, in lower case, or with every character
        // percent-encoded.
        QString listedTwice;
        QString listedLowerCase;
        QString listedEncoded;
        // The listing leaves these files out while the server still holds them (a listing cached
        // on its way, an index behind the files).
        QSet<QString> unlisted;
        // Reads (GET) of this file, the folder's mark among them, are answered with this status
        // while its writes go through; with 0, its answer is larger than the reader takes.
        QString refusedRead;
        int refusedReadStatus = 0;
        // The folder's listing answers 404 while the folder and its files are there (a proxy
        // routing it elsewhere, its storage away for a moment).
        bool listingMisrouted = false;
    };

    // The server's clock and the clock its Date header comes from, in milliseconds since 1970
    // (the simulated time plus an offset each).
    qint64 clockOffset = 0;
    qint64 dateOffset = 0;
    Faults faults;
    // Requests answered, each as "<computer> METHOD name status".
    QStringList requests;
    // Called with what a computer learns by reading a file (the acts its writer knew), with
    // nothing as the server reads the file for it and with those acts once the reader has taken
    // the answer in; and asked what a computer knows that it writes.
    std::function<void(int computer, const QString& name, const QSet<int>& known)> learned;
    std::function<QSet<int>(int computer, const QString& name, const QByteArray& content)> knownBy;
    // Called before a computer handles an answer.
    std::function<void(int computer)> answering;

    explicit SimServer(quint32 seed) : random_(seed) {}

    // The transport a computer reaches the server through.
    webdav::Transport& transport(int computer);
    // Whether an answer is still on its way.
    bool isQuiet() const { return onTheWay_ == 0; }
    // A file's content that the server gave a computer to read and the computer has not taken in
    // yet (the answer on its way, or come while other reads of its round still are), with the
    // acts its writer knew: the reader holds it as much as the server did.
    struct Carried {
        QString name;
        QByteArray content;
        QSet<int> known;
    };
    QList<Carried> carriedTo(int computer) const;

    QUrl address() const { return QUrl(QStringLiteral("http://127.0.0.1:8080/dav/")); }
    qint64 nowMs() const;
    qint64 nowSeconds() const { return nowMs() / 1000; }
    const QMap<QString, File>& files() const { return files_; }
    bool hasFolder() const { return zoneMade_; }

    // Faults on the folder itself.
    void emptyFolder();                // every file but the mark goes
    void loseFile(const QString& name) { files_.remove(name); }
    void loseFolder(bool madeAgain);   // the folder goes with its mark; perhaps made again empty
    void takeCopy();                   // a copy of the folder for later
    bool hasCopy() const { return copy_ != nullptr; }
    void putBackCopy(bool keepTimes);  // the folder as the copy held it, with new tags

    // A marker of the record (or no file of it) on the server: whether the deletion is known there.
    bool holdsMarker(const QString& name) const;

private:
    class Link;
    webdav::Response answer(int computer, const webdav::Request& request);
    webdav::Response folderAnswer(int computer, const webdav::Request& request, const QString& name);
    QByteArray listing(const QString& zonePath) const;
    QByteArray date() const;
    QByteArray newTag() { return '"' + QByteArray::number(++version_) + '"'; }
    // The file a request names: exactly, or in another letter case while the listing gives it so.
    QString resolve(const QString& name) const;

    std::mt19937 random_;
    QMap<int, std::shared_ptr<Link>> links_;
    QMap<QString, File> files_;
    bool zoneMade_ = false;
    std::unique_ptr<QMap<QString, File>> copy_;
    // The file the answer being made gives to read, and the acts its writer knew.
    using Read = std::pair<QString, QSet<int>>;
    std::optional<Read> read_;
    // The tag a file had before its last write, for racing writes.
    QMap<QString, QByteArray> previousTag_;
    int version_ = 0;
    int onTheWay_ = 0;
};

} // namespace quillet::testing
