/*
 * Builds three computers over one in-memory server and carries out what befalls them: quits,
 * kills, starts, settings changes, unsaveable files and files put back from copies. Each such step
 * on a running program names its computer through `current_` first, because the one process-wide
 * clock reads that computer's time. Beside the real files it keeps account of which user acts each
 * computer knows or has forgotten, fed by the server's callbacks and by the file steps. The
 * simulated dispatcher must be installed before a world is made.
 */
#include "sim_world.h"

#include "sim_time.h"

#include <QDir>
#include <QFile>

namespace quillet::testing {

namespace {

// 2026 by every clock, at the simulation's start.
constexpr double startSeconds = 820000000;

} // namespace

WebDavSyncEngine::Timing simulatedTiming()
{
    using namespace std::chrono_literals;
    WebDavSyncEngine::Timing timing;
    timing.sendDelay = 0ms;
    timing.conflictDelay = 1500ms;
    timing.fetchInterval = 20s;
    // Half of it is measured on the wall clock between two 404s: nothing, here.
    timing.firstRetry = 1ms;
    timing.lastRetry = 2s;
    timing.leftRetry = 60s;
    timing.requestTimeout = 30s;
    return timing;
}

WebDavSyncEngine* SimComputer::engine() const
{
    // Null while the computer is stopped, since stop() takes the sync away, and while no engine is
    // attached.
    return device && device->sync ? qobject_cast<WebDavSyncEngine*>(device->sync->engine()) : nullptr;
}

// A kill freezes exactly these, so a file the program saves but that is not listed here could
// still be written after the kill.
const QStringList& SimWorld::fileNames()
{
    static const QStringList names{
        QStringLiteral("sayings.json"),       QStringLiteral("added-collections.json"),
        QStringLiteral("collections.json"),   QStringLiteral("sync-records.plist"),
        QStringLiteral("sync-state.json"),    QStringLiteral("sync-place.data"),
    };
    return names;
}

SimWorld::SimWorld(quint32 seed, std::optional<WebDavSyncEngine::Timing> timing)
    : server(seed), timing_(timing.value_or(simulatedTiming()))
{
    SimulatedTime::instance()->restart();
    // The function looks up `current_` at each reading, so it has to be in place before the
    // devices are built, and actFor() has to come before each of them.
    clock_ = std::make_unique<clock::Override>([this] { return now(current_); });
    for (int i = 0; i < computerCount; ++i) {
        computers[i].index = i;
        actFor(i);
        computers[i].device = std::make_unique<SyncDevice>();
        attach(i);
    }
    server.learned = [this](int computer, const QString& name, const QSet<int>& known) {
        // Acts just read again are no longer forgotten, even if a state file put back had lost
        // them.
        computers[computer].known[name].unite(known);
        computers[computer].forgotten[name].subtract(known);
        current_ = computer;
    };
    server.answering = [this](int computer) {
        current_ = computer;
        if (observing && computers[computer].running)
            observing(computer);
    };
    server.knownBy = [this](int computer, const QString& name, const QByteArray&) {
        current_ = computer;
        return computers[computer].known.value(name);
    };
}

SimWorld::~SimWorld()
{
    for (SimComputer& computer : computers) {
        // thaw() finds the files through the device, so it must come before the device goes.
        thaw(computer.index);
        computer.device.reset();
    }
    // The answers still on their way reach no one, but the server must outlive them.
    pass(10);
}

Date SimWorld::now(int computer) const
{
    // With 5000 ms simulated and an offset of -2000, the clock reads three seconds after the
    // start.
    return Date(startSeconds + double(SimulatedTime::instance()->now() + computers[computer].skewMs) / 1000.0);
}

void SimWorld::attach(int computer)
{
    SimComputer& c = computers[computer];
    if (c.userName != c.attachedName) {
        // Set before the handler is called: the handler's `attach` comes back into this method,
        // finds the names equal and goes on to make the engine. Set later, the two would call each
        // other without end. The comparison minds letter case, so "Ann" after "ann" is a switch.
        c.attachedName = c.userName;
        if (switchingAccount) {
            switchingAccount(computer, [this, computer] {
                attach(computer);
                SimulatedTime::instance()->runNow();
            });
            return;
        }
    }
    SyncDevice& device = *c.device;
    device.sync->setHasAccount(true);
    auto engine = std::make_unique<WebDavSyncEngine>(WebDavAccount{server.address(), computers[computer].userName,
                                                                   QStringLiteral("secret")},
                                                     device.sync->engineState(), nullptr,
                                                     &server.transport(computer));
    engine->setTiming(timing_);
    device.sync->attach(std::move(engine));
}

void SimWorld::stop(int computer, bool killed)
{
    SimComputer& c = computers[computer];
    if (!c.running)
        return;
    actFor(computer);
    if (observing)
        observing(computer);
    // The files are frozen before time passes and thawed only after the sync and model are gone,
    // so that neither the last milliseconds nor the teardown can save anything. A plain quit skips
    // the freezing, and its last saves land, except in files already frozen.
    if (killed) {
        for (const QString& name : fileNames())
            freeze(computer, name);
        pass(2);
    }
    c.device->engine = nullptr;
    // The sync works on the model, so it goes first.
    c.device->sync.reset();
    c.device->model.reset();
    SimulatedTime::instance()->runNow();
    thaw(computer);
    c.running = false;
}

void SimWorld::start(int computer)
{
    SimComputer& c = computers[computer];
    if (c.running)
        return;
    actFor(computer);
    // A file may also have been frozen while the computer was stopped, and the program must read
    // the real one.
    thaw(computer);
    c.device->restart();
    if (!c.syncOff && !c.signedOut) {
        // Switched on again while it was stopped.
        if (!c.device->sync->isOn())
            c.device->sync->setOn(true);
        attach(computer);
    }
    c.running = true;
    c.seen.clear();
    if (observing)
        observing(computer);
}

void SimWorld::switchSync(int computer, bool on)
{
    SimComputer& c = computers[computer];
    // Noted even while the program is stopped; start() then decides by it whether to attach an
    // engine.
    c.syncOff = !on;
    if (!c.running)
        return;
    actFor(computer);
    c.device->sync->setOn(on);
    if (on && !c.signedOut)
        attach(computer);
}

void SimWorld::signOut(int computer)
{
    SimComputer& c = computers[computer];
    c.signedOut = true;
    if (!c.running)
        return;
    actFor(computer);
    // As the program does when the account is removed: the engine goes, the data stays.
    c.device->sync->detach();
    c.device->sync->setHasAccount(false);
}

void SimWorld::signIn(int computer, const QString& userName)
{
    SimComputer& c = computers[computer];
    c.signedOut = false;
    c.userName = userName;
    if (!c.running)
        return;
    actFor(computer);
    // With sync off no engine is attached and `attachedName` keeps the old name, so a change of
    // account is met only at the next attach, when sync is switched on.
    if (!c.syncOff)
        attach(computer);
    else
        c.device->sync->setHasAccount(true);
}

void SimWorld::freeze(int computer, const QString& name)
{
    SimComputer& c = computers[computer];
    if (c.frozen.contains(name))
        return;
    const QString path = c.filePath(name);
    if (QFile::exists(path) && !QFile::rename(path, path + QStringLiteral(".kept")))
        return;
    // A folder in the file's place makes opening it for writing fail. Where there was no file,
    // nothing is set aside, and thaw() leaves the place empty again.
    QDir().mkpath(path);
    c.frozen.append(name);
    c.knownAtFreeze.insert(name, c.known);
}

void SimWorld::thaw(int computer)
{
    SimComputer& c = computers[computer];
    for (const QString& name : std::as_const(c.frozen)) {
        const QString path = c.filePath(name);
        QDir(path).removeRecursively();
        // Bytes from an earlier spell must not be taken for those of this one.
        c.thawedContent.remove(name);
        QFile file(path);
        if (QFile::exists(path + QStringLiteral(".kept")) && QFile::rename(path + QStringLiteral(".kept"), path) &&
            file.open(QIODevice::ReadOnly))
            c.thawedContent.insert(name, file.readAll());
    }
    c.frozen.clear();
}

void SimWorld::keepCopy(int computer, const QString& name)
{
    SimComputer& c = computers[computer];
    QFile file(c.filePath(name));
    if (!c.frozen.contains(name) && file.open(QIODevice::ReadOnly)) {
        const QByteArray content = file.readAll();
        c.copies.insert(name, content);
        // Unchanged bytes are as old as the freeze, so the copy must not claim later acts. With
        // acts 1 and 2 known at the freeze and 3 learned since, such a copy counts as knowing 1
        // and 2; once the file is rewritten, all three.
        const bool unwrittenSinceThaw = c.thawedContent.contains(name) && c.thawedContent.value(name) == content;
        c.knownAtCopy.insert(name, unwrittenSinceThaw ? c.knownAtFreeze.value(name) : c.known);
    }
}

bool SimWorld::putBack(int computer, const QString& name)
{
    SimComputer& c = computers[computer];
    if (c.running || !c.copies.contains(name))
        return false;
    // Only this file takes acts out of the sync state. With 1, 2 and 3 known now and 1 and 2 at
    // the copy, 3 becomes forgotten, though it stays in `known`.
    if (name == QLatin1String("sync-state.json")) {
        const QHash<QString, QSet<int>> copyKnown = c.knownAtCopy.value(name);
        for (auto it = c.known.cbegin(); it != c.known.cend(); ++it)
            c.forgotten[it.key()].unite(QSet<int>(*it).subtract(copyKnown.value(it.key())));
    }
    QFile file(c.filePath(name));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(c.copies.value(name)) >= 0;
}

void SimWorld::pass(qint64 milliseconds)
{
    SimulatedTime::instance()->runUntil(SimulatedTime::instance()->now() + milliseconds);
}

bool SimWorld::isSettled() const
{
    if (!server.isQuiet())
        return false;
    for (const SimComputer& c : computers) {
        if (!c.running)
            continue;
        const WebDavSyncEngine* engine = c.engine();
        // A running computer without an engine, signed out or with sync off, counts as unsettled,
        // so settle() then runs to its limit and gives false.
        if (!engine || !engine->isIdle() || !c.device->pending().isEmpty() ||
            !engine->state().pendingDatabaseChanges().isEmpty() || c.device->sync->isCatchingUp())
            return false;
    }
    return true;
}

bool SimWorld::settle(qint64 limit)
{
    return SimulatedTime::instance()->runUntil([this] { return isSettled(); }, limit);
}

} // namespace quillet::testing
