// The "Sync server…" dialog: its fields, the check against a real WebDAV server, and what
// saving keeps where (the password in the keyring only).

#include "settings_fixture.h"

#include "library/sync_account_store.h"
#include "library/main_window_view.h"
#include "library/sync_server_dialog.h"
#include "support/local_dav_server.h"
#include "support/log_capture.h"
#include "support/memory_secret_store.h"
#include "scripted_dav_server.h"
#include "sync/cloud_sync.h"
#include "ui/wrapping_text.h"

#include <QAccessible>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>

using namespace quillet;
using namespace quillet::testing;

namespace {

// Meets the dialog's HTTPS rule. Tests keep it, cancel it or have it refused over another field,
// so none of them waits for an answer from it.
const QString https = QStringLiteral("https://cloud.example.org/dav/");

// Sets up one account store over an in-memory keyring and the fixture's defaults, so a test can
// look at both places after a save. Tests work through the dialog's named controls and then read
// `secrets` and `defaults` directly.
class SyncServerDialogTest : public SettingsFixture {
protected:
    // Its `secrets` hash is what the keyring holds, a non-empty `failure` makes it answer with
    // that error, and `calls` counts how often it was asked. Members are destroyed in reverse
    // order, so it outlives the store that is given a reference to it.
    MemorySecretStore secrets;
    // A WebDAV folder on this computer that takes only ann's "app password" (any password while
    // `anyPassword` holds).
    ScriptedDavServer server;
    // The server's script reads this at every request, so a test may switch it off after SetUp and
    // before its first check.
    bool anyPassword = true;
    std::unique_ptr<SyncAccountStore> accounts;
    // Parent of the dialogs. A test's own dialog is a local and goes before the fixture's members,
    // and so has left this parent's list of children by the time the window deletes them.
    QWidget window;

    void SetUp() override
    {
        // Has to come first: the store on the next line takes `*defaults`, which belongs to the
        // base fixture.
        SettingsFixture::SetUp();
        accounts = std::make_unique<SyncAccountStore>(*defaults, secrets);
        // Returning nothing means the script has no answer of its own and leaves the request to
        // the server; returning an Answer replaces the server's.
        server.script = [this](const ScriptedDavServer::Request& request) -> std::optional<ScriptedDavServer::Answer> {
            // Basic authentication sends user and password as one base64 string, so this one
            // comparison covers both. `toBase64()` binds tighter than `+`: just the pair "ann:app
            // password" is encoded, not the word "Basic ".
            if (anyPassword || request.headers.value("authorization") == "Basic " + QByteArray("ann:app password").toBase64())
                return std::nullopt;
            // HTTP requires a 401 to carry a challenge that names the scheme, which tells the
            // client to use Basic.
            return ScriptedDavServer::Answer{401, {}, {{"WWW-Authenticate", "Basic realm=\"dav\""}}};
        };
    }
    // The scripted folder's address as the user types it, without its last slash.
    QString local() const { return server.address().toString().chopped(1); }

    // Returns once the dialog is on screen and waiting events have run, so a kept account already
    // stands in the fields. A test about the time before that has to build its dialog itself.
    std::unique_ptr<SyncServerDialog> openDialog()
    {
        auto dialog = std::make_unique<SyncServerDialog>(*accounts, &window);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        settle();
        return dialog;
    }

    // `setText` replaces the whole text and emits `textChanged` but not `textEdited`, so the
    // dialog has to count this kind of change as typing too.
    static void type(const QWidget& dialog, const char* field, const QString& text)
    {
        control<QLineEdit>(dialog, field)->setText(text);
    }

    // Sets all three fields, so that a case in a loop inherits nothing from the one before.
    static void fill(const QWidget& dialog, const QString& address, const QString& user, const QString& password)
    {
        type(dialog, "syncAddress", address);
        type(dialog, "syncUser", user);
        type(dialog, "syncPassword", password);
    }

    // Waits, within a limit, for the dialog to say something other than `before`.
    static QString nextMessage(const SyncServerDialog& dialog, const QString& before)
    {
        // A null QString equals an empty one, so passing `QString()` as `before` waits for the
        // first message of any kind. The condition is tried at once, so a message that is already
        // there costs no time. On a timeout this expectation fails and the old message is
        // returned.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.message() != before; }, 30000));
        return dialog.message();
    }

    // Puts an account where a save would have put it, without going through the dialog. The
    // secret's key is made from address and user together, so a password is found again just for
    // that same pair.
    void keep(const QString& address, const QString& user, const QString& password)
    {
        defaults->setString(QString(SyncServer::addressKey), address);
        defaults->setString(QString(SyncServer::userKey), user);
        secrets.secrets.insert(SyncServer::secretKey(QUrl(address), user), password);
    }
};

} // namespace

// Goes from ann's kept account to bob's, then changes bob's password alone. `anyPassword` stays
// true, so the check lets bob through.
TEST_F(SyncServerDialogTest, SavingKeepsThePasswordInTheKeyringAndTheRestInTheDefaults)
{
    keep(https, QStringLiteral("ann"), QStringLiteral("old password"));
    const auto dialog = openDialog();
    EXPECT_EQ(control<QLineEdit>(*dialog, "syncAddress")->text(), https);
    EXPECT_EQ(control<QLineEdit>(*dialog, "syncUser")->text(), QLatin1String("ann"));
    EXPECT_EQ(control<QLineEdit>(*dialog, "syncPassword")->text(), QLatin1String("old password"));
    EXPECT_EQ(control<QLineEdit>(*dialog, "syncPassword")->echoMode(), QLineEdit::Password);

    // A spy records from its creation on, so it has to exist before the click.
    QSignalSpy saved(accounts.get(), &SyncAccountStore::accountSaved);
    // The blanks around the address and its missing last slash are part of the test: what is saved
    // has to equal `server.address()`, trimmed and with the slash. It is also plain http, which is
    // accepted here for a server on this computer.
    fill(*dialog, QLatin1Char(' ') + local() + QLatin1Char(' '), QStringLiteral("bob"), QStringLiteral("new password"));
    click(*dialog, "syncSave");
    // `wait` counts signals that arrive while it runs. That works because the save first needs the
    // server's answer and so ends after the click has returned.
    ASSERT_TRUE(saved.wait(5000));
    const auto account = saved.first().first().value<WebDavAccount>();
    EXPECT_EQ(account.address, server.address());
    EXPECT_EQ(account.userName, QLatin1String("bob"));
    EXPECT_EQ(account.password, QLatin1String("new password"));
    settle();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);

    EXPECT_EQ(defaults->string(QString(SyncServer::addressKey)), account.address.toString());
    EXPECT_EQ(defaults->string(QString(SyncServer::userKey)), QLatin1String("bob"));
    // Comparing the whole hash checks two things at once: bob's entry is there, and ann's is not.
    EXPECT_EQ(secrets.secrets, (QHash<QString, QString>{
                                   {SyncServer::secretKey(account.address, "bob"), QStringLiteral("new password")}}))
        << "the former account's password is removed";
    // Both the old and the new password contain this word, so either one would be found if it
    // reached the defaults.
    EXPECT_FALSE(defaultsBytes().contains("password")) << defaultsBytes().toStdString();

    // The set-up reads the same account back.
    std::optional<WebDavAccount> loaded;
    // The account comes through a callback, possibly later, so the test waits on `loaded`. The
    // callback writes to this local by reference, which is why the wait has to follow in the same
    // scope.
    accounts->load([&](std::optional<WebDavAccount> a) { loaded = a; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.has_value(); }, 5000));
    EXPECT_EQ(loaded->password, QLatin1String("new password"));

    // The same server again with another password: the keyring keeps the new one.
    const auto again = openDialog();
    // Address and user stay as loaded, so old and new password share one keyring key. Removing the
    // "former" entry after writing the new one would delete the new one, and the second load below
    // would then find no account.
    type(*again, "syncPassword", QStringLiteral("newer password"));
    click(*again, "syncSave");
    ASSERT_TRUE(saved.wait(5000));
    settle();
    // Without this the next wait would end at once on the account from the first load.
    loaded.reset();
    accounts->load([&](std::optional<WebDavAccount> a) { loaded = a; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.has_value(); }, 5000)) << "the password is gone";
    EXPECT_EQ(loaded->address, account.address);
    EXPECT_EQ(loaded->password, QLatin1String("newer password"));
}

TEST_F(SyncServerDialogTest, WhatIsTypedBeforeTheKeyringAnswersIsNotReplaced)
{
    keep(https, QStringLiteral("ann"), QStringLiteral("kept password"));
    struct Case {
        const char* field;
        QString typed;
        // What the password field has to hold in the end. A typed password stays; after a change
        // of address or user the field stays empty, because the kept password belongs to the kept
        // pair.
        const char* password;
    };
    const Case cases[] = {
        {"syncPassword", QStringLiteral("typed password"), "typed password"},
        {"syncAddress", QStringLiteral("https://other.example.org/dav/"), ""},
        {"syncUser", QStringLiteral("bob"), ""},
    };
    for (const Case& c : cases) {
        // Typed at once, while the keyring's answer is still on its way.
        SyncServerDialog dialog(*accounts, &window);
        // `openDialog()` would let the keyring's answer in before returning, so the dialog is
        // built directly and typed into before any event runs.
        type(dialog, c.field, c.typed);
        // Now the answer arrives and meets a field that has already changed.
        settle();
        EXPECT_EQ(control<QLineEdit>(dialog, "syncPassword")->text(), QString::fromUtf8(c.password)) << c.field;
    }
}

TEST_F(SyncServerDialogTest, NothingIsSavedUntilEveryFieldIsRightOrWhenTheKeyringFails)
{
    struct Case {
        const char* name;
        QString address;
        QString user;
        QString password;
        // The keyring's error for this case; empty when it works.
        QString failure;
        const char* says;
    };
    // Each case has one thing wrong. The first three are refused because of a field; the last has
    // good fields and passes the server's check, so it gets as far as the keyring.
    const Case cases[] = {
        {"plain http", QStringLiteral("http://cloud.example.org/dav/"), "ann", "pw", {}, "HTTPS"},
        {"no user", https, "", "pw", {}, "user name"},
        {"no password", https, "ann", "", {}, "app password"},
        {"the keyring fails", local(), "ann", "pw", QStringLiteral("The keyring is locked."), "The keyring is locked."},
    };
    for (const Case& c : cases) {
        secrets.failure = c.failure;
        const auto dialog = openDialog();
        QSignalSpy saved(accounts.get(), &SyncAccountStore::accountSaved);
        fill(*dialog, c.address, c.user, c.password);
        click(*dialog, "syncSave");
        QString message = nextMessage(*dialog, QString());
        // "Checking…" is a stage on the way, not an outcome. A case that goes to the server shows
        // it first, and one refused because of a field may never show it.
        if (message == QStringLiteral("Checking…"))
            message = nextMessage(*dialog, message);
        EXPECT_TRUE(message.contains(QLatin1String(c.says))) << c.name << ": " << message.toStdString();
        // The dialog stays open so the user can correct the entry and try again.
        EXPECT_TRUE(dialog->isVisible()) << c.name;
        EXPECT_EQ(saved.count(), 0) << c.name;
        // An address kept without its password would be half an account, so a keyring failure must
        // leave no address behind either.
        EXPECT_FALSE(defaults->string(QString(SyncServer::addressKey))) << c.name;
        EXPECT_TRUE(secrets.secrets.isEmpty()) << c.name;
    }

    // With a working keyring again, finding nothing saved below is down to Cancel and not to the
    // error.
    secrets.failure.clear();
    const auto dialog = openDialog();
    fill(*dialog, https, QStringLiteral("ann"), QStringLiteral("pw"));
    click(*dialog, "syncCancel");
    settle();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(defaults->string(QString(SyncServer::addressKey)));
    EXPECT_TRUE(secrets.secrets.isEmpty());
}

TEST_F(SyncServerDialogTest, SaveChecksTheAccountFirstAndKeepsOnlyOneThatPasses)
{
    // From here on the server accepts ann with "app password" and answers 401 to everything else.
    anyPassword = false;
    // One dialog serves all the cases and the final success, so each refusal has to leave it
    // usable.
    const auto dialog = openDialog();
    QSignalSpy saved(accounts.get(), &SyncAccountStore::accountSaved);
    struct Case {
        const char* name;
        QString address;
        const char* password;
        const char* says;
    };
    // The second address is port 1 on this computer, where nothing is expected to listen. Being
    // local it passes the rule on plain http, so the failure comes from the connection.
    const Case cases[] = {
        {"a wrong password", local(), "wrong", "did not accept"},
        {"no server there", QStringLiteral("http://127.0.0.1:1/dav/"), "app password", "could not be reached"},
    };
    for (const Case& c : cases) {
        fill(*dialog, c.address, QStringLiteral("ann"), QString::fromUtf8(c.password));
        click(*dialog, "syncSave");
        // No events run between the click and this line, so the message and the disabled button
        // have to be set within the click itself.
        EXPECT_EQ(dialog->message(), QStringLiteral("Checking…")) << c.name;
        EXPECT_FALSE(control(*dialog, "syncSave")->isEnabled()) << c.name << ": no second save meanwhile";
        const QString message = nextMessage(*dialog, QStringLiteral("Checking…"));
        EXPECT_TRUE(message.contains(QLatin1String(c.says))) << c.name << ": " << message.toStdString();
        // Gives a dialog that wrongly closes itself the time to do so before its visibility is
        // checked.
        settle();
        EXPECT_TRUE(dialog->isVisible()) << c.name;
        // An open QDialog reports Rejected, its initial result, so this says that it has not been
        // accepted.
        EXPECT_EQ(dialog->result(), QDialog::Rejected) << c.name;
        EXPECT_TRUE(control(*dialog, "syncSave")->isEnabled()) << c.name;
        EXPECT_TRUE(control(*dialog, "syncCheck")->isEnabled()) << c.name;
        EXPECT_EQ(saved.count(), 0) << c.name;
        EXPECT_FALSE(defaults->string(QString(SyncServer::addressKey))) << c.name;
        EXPECT_TRUE(secrets.secrets.isEmpty()) << c.name << ": the keyring is not even asked";
    }

    // The right password passes the check and is kept.
    type(*dialog, "syncAddress", local());
    // The user field still holds "ann" from the cases, so address and password are enough to
    // complete the account.
    type(*dialog, "syncPassword", QStringLiteral("app password"));
    click(*dialog, "syncSave");
    ASSERT_TRUE(saved.wait(5000)) << dialog->message().toStdString();
    settle();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The address was typed without its last slash, yet the key is made from the address with it,
    // as saving puts the slash back first.
    EXPECT_EQ(secrets.secrets.value(SyncServer::secretKey(server.address(), QStringLiteral("ann"))),
              QLatin1String("app password"));
}

// Return in the password field saves; the check's sentence appears beside the field, which keeps
// the focus. It is an alert, which a screen reader reads out as it shows: the refusal that
// replaces "Checking…" shows anew.
TEST_F(SyncServerDialogTest, WhatTheCheckSaysShowsAsAnAlertWhileTheFocusStaysInTheField)
{
    anyPassword = false;
    const auto dialog = openDialog();
    dialog->activateWindow();
    // A widget has the focus just while its window is the active one, so without this the
    // `hasFocus()` check below could not hold.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    fill(*dialog, local(), QStringLiteral("ann"), QStringLiteral("wrong"));
    auto* password = control<QLineEdit>(*dialog, "syncPassword");
    password->setFocus();
    auto* message = dialog->findChild<WrappingText*>("syncMessage");
    ASSERT_TRUE(message);
    // Qt owns this interface and caches it for the widget, so it is not deleted here.
    const QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(message);
    ASSERT_TRUE(reader);
    int shown = 0;
    // Counts Show events into the test's own `shown`. It needs no Q_OBJECT, which a local class
    // could not have anyway, because it overrides a virtual function and adds no signals or slots.
    struct Shows : QObject {
        int& count;
        explicit Shows(int& count) : count(count) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            // The event is counted and passed on: returning false below lets the label handle it
            // as usual.
            if (event->type() == QEvent::Show)
                ++count;
            return false;
        }
    } shows(shown);
    message->installEventFilter(&shows);

    QTest::keyClick(password, Qt::Key_Return);
    ASSERT_EQ(dialog->message(), QStringLiteral("Checking…"));
    EXPECT_EQ(reader->role(), QAccessible::AlertMessage);
    // The message was hidden until now, so "Checking…" gives the first Show event.
    EXPECT_EQ(shown, 1);
    const QString refused = nextMessage(*dialog, QStringLiteral("Checking…"));
    EXPECT_TRUE(refused.contains(QLatin1String("did not accept"))) << refused.toStdString();
    EXPECT_TRUE(password->hasFocus());
    EXPECT_EQ(reader->role(), QAccessible::AlertMessage);
    EXPECT_EQ(reader->text(QAccessible::Name), refused);
    // One for "Checking…" and one for the refusal. Changing the text of a label that stays visible
    // sends no Show event, and the count would remain 1.
    EXPECT_EQ(shown, 2);
}

TEST_F(SyncServerDialogTest, AnUnreadableKeyringGivesNoAccountAndLogsNoPassword)
{
    keep(https, QStringLiteral("ann"), QStringLiteral("hunter2"));
    secrets.failure = QStringLiteral("No Secret Service.");
    LogCapture log;
    // The outer optional says whether the callback has run, the inner one whether it brought an
    // account. "Answered with none" can so be told apart from "not answered yet".
    std::optional<std::optional<WebDavAccount>> loaded;
    accounts->load([&](std::optional<WebDavAccount> a) { loaded = a; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.has_value(); }, 5000));
    EXPECT_FALSE(*loaded);
    EXPECT_TRUE(log.text().contains(QLatin1String("No Secret Service."))) << log.text().toStdString();
    // The password is in the keyring's hash all along, so a log line that wrote out the secrets
    // would show it.
    EXPECT_FALSE(log.text().contains(QLatin1String("hunter2")));

    // Without a kept address the keyring is not even asked.
    defaults->remove(QString(SyncServer::addressKey));
    // The load above has already asked the keyring, so the count starts afresh.
    secrets.calls = 0;
    loaded.reset();
    accounts->load([&](std::optional<WebDavAccount> a) { loaded = a; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.has_value(); }, 5000));
    EXPECT_FALSE(*loaded);
    EXPECT_EQ(secrets.calls, 0);
}

TEST_F(SyncServerDialogTest, CheckTriesTheAccountOnTheServer)
{
    // This test needs an installed server program, so a computer without one skips it rather than
    // fails.
    if (!LocalDavServer::isInstalled())
        GTEST_SKIP() << "Apache is not installed";
    LocalDavServer apache(QStringLiteral("ann"), QStringLiteral("app password"));
    QString error;
    ASSERT_TRUE(apache.start(&error)) << error.toStdString();
    const auto dialog = openDialog();

    struct Case {
        QString address;
        const char* password;
        const char* says;
    };
    // The /plain/ case uses the right password, which leaves the folder itself as the thing that
    // is wrong. The last case is refused for its plain http address.
    const Case cases[] = {
        {apache.url(QStringLiteral("/dav/")).toString(), "app password", "Quillet can reach this folder."},
        {apache.url(QStringLiteral("/dav/")).toString(), "wrong", "did not accept"},
        {apache.url(QStringLiteral("/plain/")).toString(), "app password", "not a WebDAV folder"},
        {QStringLiteral("http://cloud.example.org/dav/"), "app password", "HTTPS"},
    };
    for (const Case& c : cases) {
        fill(*dialog, c.address, QStringLiteral("ann"), QString::fromUtf8(c.password));
        click(*dialog, "syncCheck");
        // The dialog still shows the previous case's sentence until the click, so the message is
        // read right after it: either "Checking…", which is waited out, or a final refusal.
        QString message = dialog->message();
        if (message == QStringLiteral("Checking…"))
            message = nextMessage(*dialog, message);
        EXPECT_TRUE(message.contains(QLatin1String(c.says))) << c.says << ": " << message.toStdString();
        EXPECT_TRUE(control(*dialog, "syncCheck")->isEnabled());
    }
    EXPECT_TRUE(secrets.secrets.isEmpty()) << "checking saves nothing";
}

TEST_F(SyncServerDialogTest, TheSyncRowOpensTheDialogOnlyWithAnAccountStore)
{
    CloudSync sync(*model, dir.path(), *defaults);
    // The sentence as sync reports it, written for places outside Settings. The pane with an
    // account store has to reword its ending.
    const QString refused = QString::fromUtf8("Your sync server didn't accept the user name or password. Your list "
                                              "is safe here; check them under \u201cSync server\u2026\u201d in "
                                              "Settings.");
    sync.setHasAccount(false);
    {
        // This pane has no account store, so it has no button to point at and shows the words
        // unchanged. The block ends its life before the second pane is built.
        const auto pane = makePane(&sync);
        EXPECT_EQ(pane->findChild<QPushButton*>("syncServer"), nullptr);
        EXPECT_EQ(pane->findChild<WrappingText*>("syncWords")->text(),
                  QLatin1String("Set up a sync server in Settings and your list will follow you."));
        sync.setStatus(CloudSync::Status::problem(refused));
        EXPECT_EQ(pane->findChild<WrappingText*>("syncWords")->text(), refused);
        // Puts the status back, so the second pane also starts out with no server set up.
        sync.setStatus(CloudSync::Status::noAccount());
    }
    SettingsActions withAccounts = actions();
    // The account store is what makes the button appear.
    withAccounts.syncAccounts = accounts.get();
    SettingsView pane(*model, withAccounts, &sync);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    // In Settings, with no server set up, the caption points at the button beside it.
    EXPECT_EQ(pane.findChild<WrappingText*>("syncWords")->text(),
              QString::fromUtf8("Set up your server with the \u201cSync server\u2026\u201d button, and your list will "
                                "follow you."));
    // So does the sentence of a refused password.
    sync.setStatus(CloudSync::Status::problem(refused));
    // The ending "check them under … in Settings" has become "check them with the … button"; the
    // rest of the sentence is the same.
    EXPECT_EQ(pane.findChild<WrappingText*>("syncWords")->text(),
              QString::fromUtf8("Your sync server didn't accept the user name or password. Your list is safe here; "
                                "check them with the \u201cSync server\u2026\u201d button."));
    // A status that doesn't mention Settings comes through as it is.
    sync.setStatus(CloudSync::Status::working());
    EXPECT_EQ(pane.findChild<WrappingText*>("syncWords")->text(),
              QLatin1String("Catching up with your other devices."));
    click(pane, "syncServer");
    settle();
    auto* dialog = pane.findChild<SyncServerDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    click(*dialog, "syncCancel");
    // A widget given to `deleteLater` stays a child until its DeferredDelete event is handled.
    // Sending those events now lets the next line see whether the closed dialog is really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(pane.findChild<SyncServerDialog*>(), nullptr);
}

// Pictures of the sync row and the dialog for people to look at, in build/screenshots.
TEST_F(SyncServerDialogTest, Screenshots)
{
    const QString folder = QStringLiteral(QUILLET_SCREENSHOTS_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    CloudSync sync(*model, dir.path(), *defaults);
    sync.setOn(true);
    SettingsActions withAccounts = actions();
    withAccounts.syncAccounts = accounts.get();
    SettingsView pane(*model, withAccounts, &sync);
    QWidget* content = pane.findChild<QScrollArea*>()->widget();
    // Makes the pane as tall as its whole content, with a little to spare, so that the picture
    // shows all of it without scrolling.
    pane.resize(600, content->sizeHint().height() + 4);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    settle();
    EXPECT_TRUE(pane.grab().save(folder + QStringLiteral("/settings-sync-server.png")));

    const auto dialog = openDialog();
    // The plain http address is refused by the HTTPS rule, which gives the picture a message to
    // show without waiting for a server.
    fill(*dialog, QStringLiteral("http://cloud.example.org/remote.php/dav/files/ann/"), QStringLiteral("ann"),
         QStringLiteral("app password"));
    click(*dialog, "syncCheck");
    settle();
    // The message has changed the size the dialog asks for, so it is fitted again before the
    // picture is taken.
    dialog->adjustSize();
    settle();
    EXPECT_TRUE(dialog->grab().save(folder + QStringLiteral("/sync-server-dialog.png")));
}

TEST_F(SyncServerDialogTest, AMessageMakesTheDialogTallerAndNeverWiderThanTheLibraryWindow)
{
    const auto dialog = openDialog();
    auto* address = control<QLineEdit>(*dialog, "syncAddress");
    // Both heights are taken while there is no message yet, to compare with below.
    const int fieldHeight = address->height();
    const int shortHeight = dialog->height();
    EXPECT_LE(dialog->width(), MainWindowView::minimumWidth);

    // The HTTPS sentence takes two lines: the dialog grows by them, the fields keep their height.
    fill(*dialog, QStringLiteral("http://cloud.example.org/dav/"), QStringLiteral("ann"), QStringLiteral("pw"));
    // A plain http address is refused without asking a server, so settling is enough and there is
    // no "Checking…" to wait out.
    click(*dialog, "syncCheck");
    settle();
    auto* message = control<WrappingText>(*dialog, "syncMessage");
    ASSERT_TRUE(message->isVisible());
    // The checks that follow are about wrapped text, so a sentence that fits on one line would
    // make them pointless.
    ASSERT_GE(message->shownLines(message->width()).size(), 2) << dialog->message().toStdString();
    EXPECT_EQ(message->height(), message->heightForWidth(message->width())) << "every line shows";
    EXPECT_EQ(address->height(), fieldHeight);
    // At least by the message's height: spacing around it may add more. A smaller growth would
    // mean that the fields or the message had been squeezed.
    EXPECT_GE(dialog->height(), shortHeight + message->height());
    EXPECT_LE(dialog->width(), MainWindowView::minimumWidth);
}
