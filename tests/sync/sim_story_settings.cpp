// What the user does in the settings while the program runs: switches sync off and on again a
// few steps later, signs out of the server and in again (the same account, or the same server
// with the user name typed in another letter case, which the program takes for another
// account), and changes the collection choices on two computers whose clocks read the same
// second. The user goes on acting meanwhile. These steps are drawn from a random source of their
// own, so that the other steps of a story are drawn as they were before these came.

#include "sim_story.h"

#include "sim_losses.h"
#include "sim_time.h"

#include <utility>

namespace quillet::testing {

namespace {

// Draws from `from` in place of `into` while it lives, `into` left as it was.
class Borrowed {
public:
    Borrowed(std::mt19937& into, std::mt19937& from) : into_(into), from_(from) { std::swap(into_, from_); }
    ~Borrowed() { std::swap(into_, from_); }
    Borrowed(const Borrowed&) = delete;
    Borrowed& operator=(const Borrowed&) = delete;

private:
    std::mt19937& into_;
    std::mt19937& from_;
};

} // namespace

void SimStory::maybeSettingsStep()
{
    if (settings_on_ && std::uniform_int_distribution<int>(0, 99)(settings_) < 6)
        settingsStep();
}

void SimStory::settingsStep()
{
    const auto below = [this](int bound) { return int(std::uniform_int_distribution<int>(0, bound - 1)(settings_)); };
    QList<int> running;
    for (const SimComputer& computer : world_.computers) {
        if (computer.running)
            running.append(computer.index);
    }
    if (running.isEmpty())
        return;
    const int computer = running.at(below(int(running.size())));
    const SimComputer& c = world_.computers[computer];
    switch (below(3)) {
    case 0:
        if (!c.syncOff)
            switchOffStep(computer);
        break;
    case 1:
        if (!c.signedOut)
            signOutStep(computer);
        break;
    default:
        sameSecondChoices();
        break;
    }
}

void SimStory::switchOffStep(int computer)
{
    const int steps = 1 + int(std::uniform_int_distribution<int>(0, 4)(settings_));
    world_.switchSync(computer, false);
    note(QStringLiteral("c%1's user switches sync off").arg(computer));
    lastFor(steps, QStringLiteral("c%1's sync is off").arg(computer), [this, computer] {
        world_.switchSync(computer, true);
        note(QStringLiteral("c%1's user switches sync on").arg(computer));
    });
}

void SimStory::signOutStep(int computer)
{
    const int steps = int(std::uniform_int_distribution<int>(0, 4)(settings_));
    const QString& was = world_.computers[computer].userName;
    // The same server and folder; a user name in another letter case is another account here.
    const QString userName = std::uniform_int_distribution<int>(0, 1)(settings_) == 0
                                 ? was
                                 : (was == QLatin1String("ann") ? QStringLiteral("Ann") : QStringLiteral("ann"));
    world_.signOut(computer);
    note(QStringLiteral("c%1's user signs out").arg(computer));
    const auto signIn = [this, computer, userName] { signInStep(computer, userName); };
    if (steps == 0)
        signIn();
    else
        lastFor(steps, QStringLiteral("c%1 is signed out").arg(computer), signIn);
}

void SimStory::signInStep(int computer, const QString& userName)
{
    world_.signIn(computer, userName);
    note(QStringLiteral("c%1's user signs in again as %2").arg(computer).arg(userName));
}

void SimStory::switchAccount(int computer, const std::function<void()>& attach)
{
    // For all the program knows, another account, over the same folder: what it still had to
    // send, but for its deletions, goes with the old one. What is lost only so is marked here;
    // anything else the final checks judge.
    const auto before = holdingsOf(world_);
    attach();
    markLost(*before, *holdingsOf(world_), record_, SimExcuses{false, false, true, false});
    // What this computer holds it brings to the new account as the user's, knowing nothing of
    // what the account holds: it supersedes no act, and either it or what the account holds
    // may stand.
    for (const SharedCollection& added : world_.computers[computer].device->collections().added()) {
        const int act = ++act_;
        record_.collections[added.id()].append({act, true, {}});
        world_.computers[computer].known[added.id()].insert(act);
    }
    note(QStringLiteral("c%1's engine takes the account as another one").arg(computer));
}

void SimStory::sameSecondChoices()
{
    QList<int> running;
    for (const SimComputer& computer : world_.computers) {
        if (computer.running)
            running.append(computer.index);
    }
    if (running.size() < 2)
        return;
    Borrowed borrowed(random_, settings_);
    const int first = running.takeAt(below(int(running.size())));
    const int second = running.at(below(int(running.size())));
    // The clocks read the same second: the simulated time is the same for both, and the offsets
    // are whole seconds.
    qint64& skew = world_.computers[second].skewMs;
    if (skew != world_.computers[first].skewMs) {
        skew = world_.computers[first].skewMs;
        note(QStringLiteral("c%1's clock is set like c%2's").arg(second).arg(first));
    }
    for (const int computer : {first, second}) {
        SyncDevice& device = *world_.computers[computer].device;
        world_.actFor(computer);
        observe(computer);
        const auto choicesBefore = choicesValue(device);
        const auto statesBefore = stateValues(device);
        choicesStep(computer);
        recordChoices(computer, choicesBefore, statesBefore);
    }
}

} // namespace quillet::testing
