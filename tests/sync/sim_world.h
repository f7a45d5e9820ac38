#pragma once

// The simulation's three computers over one server. Each computer is a SyncDevice (its own
// folder and defaults) with the project's WebDAV engine reaching the server through a transport
// in memory, and a clock of its own: the simulated time plus an offset (a day fast, a day slow,
// stepped back). The process-wide clock reads the clock of the computer the simulation is acting
// for, or whose answer is being handled. A computer can quit, be killed between two writes (what
// it would write after that is lost), run while a file cannot be saved, stop for a while and
// start again, and have a file of its folder put back from an older copy while it is stopped.

#include "sim_server.h"
#include "sync_device.h"

#include "sync/webdav_sync_engine.h"

#include <QHash>
#include <QSet>

#include <memory>
#include <optional>

namespace quillet::testing {

struct SimComputer {
    int index = 0;
    std::unique_ptr<SyncDevice> device;
    // Added to the simulated time on this computer's clock.
    qint64 skewMs = 0;
    bool running = true;
    // Files that cannot be saved now: a folder stands where each was (it is moved aside).
    QStringList frozen;
    // Older copies of files of its folder, by name, and the user acts known when each was taken.
    QHash<QString, QByteArray> copies;
    QHash<QString, QHash<QString, QSet<int>>> knownAtCopy;
    // A file put in place again after a spell it could not be saved holds what it held before
    // that spell, until the program writes it again: its bytes then, and the acts known then.
    QHash<QString, QByteArray> thawedContent;
    QHash<QString, QHash<QString, QSet<int>>> knownAtFreeze;
    // The user acts this computer knows of, by record name (from its own acts and its reads).
    QHash<QString, QSet<int>> known;
    // Of those, the acts its sync state no longer holds since one was put back from an older copy,
    // until it reads them again.
    QHash<QString, QSet<int>> forgotten;
    // The acts that set a value this computer's data has shown since it last started, by what
    // they set (see SimRecord).
    QHash<QString, QSet<int>> seen;
    // The user switched sync off, or signed out: no engine attaches, at a start either, until
    // the user switches it on or signs in again.
    bool syncOff = false;
    bool signedOut = false;
    // The user name the computer signs in with: the same account may be typed otherwise.
    QString userName = QStringLiteral("ann");
    // The user name of the engine attached last.
    QString attachedName = QStringLiteral("ann");

    WebDavSyncEngine* engine() const;
    QString filePath(const QString& name) const { return device->dir.filePath(name); }
};

class SimWorld {
public:
    static constexpr int computerCount = 3;
    // The files of a computer's folder a fault may hit.
    static const QStringList& fileNames();

    // The computers' engines pause as `timing` says, else as simulatedTiming() does.
    explicit SimWorld(quint32 seed, std::optional<WebDavSyncEngine::Timing> timing = std::nullopt);
    ~SimWorld();

    SimServer server;
    SimComputer computers[computerCount];
    // Called with a running computer whose data may have changed: before it handles an answer,
    // before it stops and once it has started.
    std::function<void(int computer)> observing;
    // Called when an engine is to attach under a user name other than the last engine's: the
    // program takes it for another account. `attach` attaches it and lets it start.
    std::function<void(int computer, const std::function<void()>& attach)> switchingAccount;

    // The moment on the computer's clock, and the one the simulation acts for.
    Date now(int computer) const;
    void actFor(int computer) { current_ = computer; }

    // Quits (the engine hands its state over, as at a quit) or is killed: nothing it would write
    // from now on lands, while it runs a few more milliseconds. Then it is stopped.
    void stop(int computer, bool killed);
    // Starts again from its files and attaches an engine from the saved state.
    void start(int computer);
    // Switches sync off (the engine is let go) or on (an engine attaches from the saved state),
    // as the user does in the settings, the program running.
    void switchSync(int computer, bool on);
    // Signs out of the server (the engine is let go), or signs in again with this user name, as
    // the user does in the "Sync server…" dialog, the program running.
    void signOut(int computer);
    void signIn(int computer, const QString& userName);
    // A save of this file fails from now on, until thawed.
    void freeze(int computer, const QString& name);
    void thaw(int computer);
    // Keeps the file's bytes as an older copy, and puts such a copy back (the computer stopped).
    void keepCopy(int computer, const QString& name);
    bool putBack(int computer, const QString& name);

    // Lets simulated time pass, timers and answers going on meanwhile.
    void pass(qint64 milliseconds);
    // Runs until every running computer's engine is idle with nothing pending and no answer is
    // on its way, or the limit passes; gives whether it settled.
    bool settle(qint64 limit);
    bool isSettled() const;

private:
    void attach(int computer);

    WebDavSyncEngine::Timing timing_;
    int current_ = 0;
    std::unique_ptr<clock::Override> clock_;
};

// The engine's pauses in the simulation: short ones where the engine measures on the wall clock
// (the two 404s a pause apart), the others as the program has them, on the simulated clock.
WebDavSyncEngine::Timing simulatedTiming();

} // namespace quillet::testing
