#pragma once

// A random story for one seed: a user acting on three computers, the program quitting, being
// killed, failing to save and having files put back, clocks going wrong and a server misbehaving,
// one step after another with simulated time passing between them. Then the faults stop and every
// computer syncs until idle. The same seed tells the same story.

#include "sim_checks.h"
#include "sim_world.h"

#include <QStringList>

#include <functional>
#include <random>

namespace quillet::testing {

class SimStory {
public:
    SimStory(quint32 seed, SimWorld& world);
    ~SimStory();

    // Plays the steps, each one line in the log; now and then a server trouble between them
    // (troubleStep), unless the story is to be told as it was before those came.
    void play(int steps, bool troubles = true);
    // Plays a story of another kind, drawn from a generator of its own: adds and removals of
    // mostly one collection on several computers, often at once or while the server is away,
    // around folders lost, emptied and put back and computers stopped or with files put back;
    // it ends with a removal and a copy of the same generation meeting (collectionsScene); the
    // user's acts in the settings come between them unless the story is told as it was before.
    void playCollections(int steps, bool settings = true);
    // The faults stop, stopped computers start, and each syncs in turn until all are idle;
    // gives whether they settled.
    bool finish();
    // The requests of a while once quiet, a few fetch intervals after the finish.
    QStringList quietRequests();

    const QStringList& log() const { return log_; }
    const SimRecord& record() const { return record_; }
    // What went wrong while the story was told: what a computer lost by quitting cleanly.
    const QStringList& broken() const { return broken_; }

private:
    int below(int bound) { return int(std::uniform_int_distribution<int>(0, bound - 1)(random_)); }
    bool chance(int percent) { return below(100) < percent; }
    void note(const QString& line);
    // A running computer for the user, started first when none is.
    int userComputer();
    // The faults set for a number of steps, lifted when their time is up.
    void lastFor(int steps, const QString& what, std::function<void()> lift);
    void liftDue();

    void userStep();
    void programStep();
    // Quits or is killed. What only it held is marked lost where the kill or a failed save took
    // it, and told as broken where a clean quit did.
    void stop(int computer, bool killed);
    // While the computer is stopped: one of its files put back from its older copy, if it has one.
    void putBackCopy(int computer);
    void clockStep();
    void serverStep();
    // A trouble of the server drawn from troubles_ (sim_story_troubles.cpp).
    void troubleStep();
    // What a copy of the same words typed on another computer may hold besides: themes, a kind,
    // no note; drawn from troubles_ as well.
    void sameWordsExtras(SayingDraft& draft, int act);
    // Now and then, drawn from settings_ (sim_story_settings.cpp): the user switches sync off
    // and on again, signs out and in again (under the same account, or the user name typed in
    // another letter case), or changes the choices on two computers in the same second.
    void maybeSettingsStep();
    void settingsStep();
    void switchOffStep(int computer);
    void signOutStep(int computer);
    void signInStep(int computer, const QString& userName);
    // An engine attaching under another user name (SimWorld::switchingAccount).
    void switchAccount(int computer, const std::function<void()>& attach);
    void sameSecondChoices();
    // A computer the user is at fetches; simulated time passes.
    void fetchStep();
    void timePasses();
    // What the server does to its folder, each with what it takes away marked (markLost).
    void emptyFolder();
    void loseFolder();
    void takeCopy();
    void putBackFolder();
    // The steps of the collections' kind of story (sim_story_collections.cpp).
    void collectionsUserStep();
    void collectionsServerStep();
    void collectionsProgramStep();
    void collectionsScene();
    void toggleCollection(int computer, const SharedCollection& collection);
    // The collections the users add and remove.
    static const QList<SharedCollection>& sharedCollections();

    void addSaying(int computer);
    void editSaying(int computer);
    void deleteSaying(int computer);
    void sameWords();
    // Rests or wakes a saying of the same words, as a user of the computer does.
    void restWords(int computer, const Saying& saying);
    void collectionStep(int computer);
    void choicesStep(int computer);
    void timesStep(int computer);
    // After a user act on a computer: what it set, as the checks need it.
    void recordSaying(int computer, const QUuid& id, const std::optional<QString>& before);
    void recordChoices(int computer, const std::optional<QString>& choicesBefore,
                       const QMap<QString, QString>& statesBefore);
    void recordValue(int computer, const QString& key, QList<SimRecord::Value>& values,
                     const std::optional<QString>& before, const std::optional<QString>& after);
    void recordCollection(int computer, const QString& id, bool present);
    // What a running computer's data shows now: the acts it has seen.
    void observe(int computer);
    void observeAll();
    QString nameOf(const QUuid& id);

    SimWorld& world_;
    quint32 seed_;
    std::mt19937 random_;
    // The source of the server troubles, apart from random_ so that the steps it draws are drawn
    // as they were before those came.
    std::mt19937 troubles_;
    bool troubles_on_ = false;
    // The source of the user's steps in the settings, apart from random_ and troubles_ alike.
    std::mt19937 settings_;
    bool settings_on_ = false;
    SimRecord record_;
    QStringList log_;
    QStringList broken_;
    int step_ = 0;
    int act_ = 0;
    // The numbers of the acts that set a value, apart from act_ (the words the story types).
    int valueAct_ = 0;
    struct Lifting {
        int step;
        QString what;
        std::function<void()> lift;
    };
    QList<Lifting> lifting_;
};

} // namespace quillet::testing
