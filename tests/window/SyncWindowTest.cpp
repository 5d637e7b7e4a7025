// The sync's side of the window and the command line: when rounds run and what the window
// says of them, the account window over a server of the test's own, and the requests a
// later start hands over.
#include "app/Application.h"
#include "base/Clock.h"
#include "calendarview/ChnCalendarPicker.h"
#include "notes/MemoBox.h"
#include "notes/MemoDocument.h"
#include "notes/uDM.h"
#include "process/Commands.h"
#include "support/TestSupport.h"
#include "sync/SyncScheduler.h"
#include "window/SyncAccountDialog.h"
#include "window/WindowSync.h"
#include "window/uMain.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <deque>
#include <mutex>

using namespace tevuna;
using sync::Failure;
using sync::RoundResult;

namespace {

// Generous: a loaded machine is slow, and every wait ends on the event, not the time.
constexpr int kWaitMs = 20000;

// Builds a successful round result. Only ok, message, received and bothKept are set, and the rest
// keep RoundResult's defaults. The message is the same text the state line is expected to show
// after a good round.
RoundResult synced(int received = 0, QStringList bothKept = {})
{
    RoundResult r;
    r.ok = true;
    r.message = QStringLiteral("已同步");
    r.received = received;
    r.bothKept = std::move(bothKept);
    return r;
}

// Builds a failed round without setting ok. The message is the failure's own text behind the
// prefix the state-line cases expect, so failed(Unauthorized, "x") has the message "出错：x". pending
// is the count the offline state line reports, as in "离线，4 条待同步" for 4.
RoundResult failed(Failure::Kind kind, const QString &message, int pending = 0)
{
    RoundResult r;
    r.failure.kind = kind;
    r.failure.message = message;
    r.message = QStringLiteral("出错：") + message;
    r.pending = pending;
    return r;
}

// Rounds that give the results a test lined up, in order (the last one again when they run
// out), counting how often they ran.
class ScriptedRounds
{
public:
    // Takes the results in the order rounds should return them. The deque must not be empty, since
    // the round reads front() before any check.
    explicit ScriptedRounds(std::deque<RoundResult> results) : m_results(std::move(results)) {}
    // Hands out a round bound to this object, so a ScriptedRounds must outlive the scheduler's use
    // of it. The round ignores the stop flag and returns at once. With {a, b}, runs return a, b,
    // b, b… because the front is popped only while more than one result is left.
    sync::SyncScheduler::Round round()
    {
        return [this](const std::atomic<bool> &) {
            // The lock is needed because rounds run away from the test's thread, while ran() reads
            // the count from the test. The stop test below shows this: its round spins while the
            // test goes on.
            std::lock_guard lock(m_mutex);
            ++m_ran;
            RoundResult r = m_results.front();
            if (m_results.size() > 1)
                m_results.pop_front();
            return r;
        };
    }
    int ran()
    {
        // Read under the same lock as the round's increment, so the test never sees a count
        // halfway through an update.
        std::lock_guard lock(m_mutex);
        return m_ran;
    }

private:
    std::mutex m_mutex;
    std::deque<RoundResult> m_results;
    int m_ran = 0;
};

// Long enough that no timer fires while a test looks; the armed waits are what is checked.
sync::SchedulerTimes longTimes()
{
    // The tests below expect these numbers back as armed waits. They are 300 000 after a good
    // round, 60 000 after a local change, 30 000 after a first failure, and 1 800 000 as the cap
    // on backing off.
    return {60'000, 300'000, 30'000, 1'800'000};
}

// One backoff case: the number of failures in a row and the wait retryDelayMs should give for it.
// name becomes the generated test's suffix.
struct RetryCase {
    const char *name;
    int failures;
    int delayMs;
};

class SyncRetry : public testing::TestWithParam<RetryCase>
{};

TEST_P(SyncRetry, WaitsLongerAfterEachFailureUpToHalfAnHour)
{
    // The expected waits fit 30 000 doubled for each further failure, capped at 1 800 000. Four
    // failures give 30 000 × 2³ = 240 000, while seven would give 1 920 000, so the cap applies.
    EXPECT_EQ(sync::retryDelayMs(longTimes(), GetParam().failures), GetParam().delayMs);
}

// The name lambda turns each case's name into the test name, so names must be valid identifiers
// with no spaces.
INSTANTIATE_TEST_SUITE_P(Scheduler, SyncRetry,
                         testing::Values(RetryCase{"FirstFailureWaitsHalfAMinute", 1, 30'000},
                                         RetryCase{"SecondWaitsAMinute", 2, 60'000},
                                         RetryCase{"FourthWaitsFourMinutes", 4, 240'000},
                                         RetryCase{"SeventhIsCappedAtHalfAnHour", 7, 1'800'000},
                                         RetryCase{"AHundredthStaysAtHalfAnHour", 100, 1'800'000}),
                         [](const auto &p) { return std::string(p.param.name); });

// A finished round and the exact state-line text stateText should give for it. text is UTF-8 and
// converted in the test.
struct StateCase {
    const char *name;
    RoundResult result;
    const char *text;
};

class SyncStateLine : public testing::TestWithParam<StateCase>
{};

TEST_P(SyncStateLine, SaysHowTheLastRoundEnded)
{
    EXPECT_EQ(sync::stateText(GetParam().result), QString::fromUtf8(GetParam().text));
}

// Offline and Timeout failures are expected to read alike, naming the pending count. An
// Unauthorized failure shows its message in full after the error prefix.
INSTANTIATE_TEST_SUITE_P(
    Scheduler, SyncStateLine,
    testing::Values(StateCase{"SyncedSaysSo", synced(3), "已同步"},
                    StateCase{"UnreachableIsOfflineWithWhatWaits",
                              failed(Failure::Kind::Offline, QStringLiteral("连不上"), 4),
                              "离线，4 条待同步"},
                    StateCase{"NoAnswerInTimeIsOfflineToo",
                              failed(Failure::Kind::Timeout, QStringLiteral("没有回应"), 1),
                              "离线，1 条待同步"},
                    StateCase{"AWrongPasswordIsAnErrorWithItsReason",
                              failed(Failure::Kind::Unauthorized,
                                     QStringLiteral("服务器 dav.example 拒绝了用户名或密码")),
                              "出错：服务器 dav.example 拒绝了用户名或密码"}),
    [](const auto &p) { return std::string(p.param.name); });

// Each test gets a fresh scheduler with the long times, so no timer fires on its own during a
// test. Only start and syncNow produce results.
class Scheduler : public testing::Test
{
protected:
    // Runs until the next round's result is in.
    RoundResult nextResult()
    {
        // The spy exists before waiting, so a result that arrives during wait() is caught. A
        // result emitted before this call is not.
        QSignalSpy spy(&scheduler, &sync::SyncScheduler::roundFinished);
        EXPECT_TRUE(spy.wait(kWaitMs));
        // On a timeout the failed expectation is recorded and an empty RoundResult comes back, so
        // the test goes on instead of reading from an empty spy.
        return spy.isEmpty() ? RoundResult{} : spy.takeFirst().at(0).value<RoundResult>();
    }
    sync::SyncScheduler scheduler{longTimes()};
};

TEST_F(Scheduler, RunsAtOnceThenEveryFiveMinutesAndSoonAfterAChange)
{
    ScriptedRounds rounds({synced()});
    scheduler.start(rounds.round());
    // start is expected to run a round at once, so the state already reads as syncing before any
    // result is in.
    EXPECT_EQ(scheduler.stateText(), QStringLiteral("同步中"));
    nextResult();
    EXPECT_EQ(rounds.ran(), 1);
    EXPECT_EQ(scheduler.stateText(), QStringLiteral("已同步"));
    // After a good round the regular 300 000 wait is armed. A local change then shortens it to 60
    // 000.
    EXPECT_EQ(scheduler.armedDelayMs(), 300'000);
    scheduler.changedHere();
    EXPECT_EQ(scheduler.armedDelayMs(), 60'000);
    // A request runs now, however long the timer still has.
    scheduler.syncNow();
    nextResult();
    // The second run comes from syncNow, not from the 60 000 timer, which cannot fire within the
    // wait.
    EXPECT_EQ(rounds.ran(), 2);
}

TEST_F(Scheduler, AfterFailuresBacksOffAndASaveDoesNotHurryIt)
{
    // The script is offline with 2 pending, then a server error, then success repeated from then
    // on.
    ScriptedRounds rounds({failed(Failure::Kind::Offline, {}, 2),
                           failed(Failure::Kind::Server, QStringLiteral("500")), synced()});
    scheduler.start(rounds.round());
    nextResult();
    EXPECT_EQ(scheduler.stateText(), QStringLiteral("离线，2 条待同步"));
    // The first failure arms 30 000. changedHere leaves a backoff wait as it is instead of arming
    // its usual 60 000.
    EXPECT_EQ(scheduler.armedDelayMs(), 30'000);
    scheduler.changedHere();
    EXPECT_EQ(scheduler.armedDelayMs(), 30'000);
    scheduler.syncNow();
    nextResult();
    // Two failures in a row double the wait to 60 000. The good round resets the count to 0 and
    // returns to the regular 300 000.
    EXPECT_EQ(scheduler.failuresInARow(), 2);
    EXPECT_EQ(scheduler.armedDelayMs(), 60'000);
    scheduler.syncNow();
    nextResult();
    EXPECT_EQ(scheduler.failuresInARow(), 0);
    EXPECT_EQ(scheduler.armedDelayMs(), 300'000);
}

TEST_F(Scheduler, StopEndsTheRoundUnderWayWithoutAResult)
{
    // Set from the round's thread once it runs, so stop() is called only while a round is under
    // way.
    std::atomic<bool> entered{false};
    scheduler.start([&](const std::atomic<bool> &stop) {
        entered = true;
        // Only the stop flag ends this round. Without stop() it would spin for good.
        while (!stop)
            std::this_thread::yield();
        return failed(Failure::Kind::Stopped, {});
    });
    QSignalSpy finished(&scheduler, &sync::SyncScheduler::roundFinished);
    QTRY_VERIFY_WITH_TIMEOUT(entered.load(), kWaitMs);
    // Once stop returns, no round runs and no wait is armed (-1). Processing events afterwards
    // shows the Stopped result is never delivered as roundFinished.
    scheduler.stop();
    EXPECT_FALSE(scheduler.roundRunning());
    EXPECT_EQ(scheduler.armedDelayMs(), -1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(finished.isEmpty());
}

TEST_F(Scheduler, AChangeDuringARoundBringsAnotherSoonAfter)
{
    // release lets the test end the round when it chooses. The loop also watches stop, so a stop
    // still ends it if the test fails before release is set.
    std::atomic<bool> release{false};
    std::atomic<bool> entered{false};
    scheduler.start([&](const std::atomic<bool> &stop) {
        entered = true;
        while (!release && !stop)
            std::this_thread::yield();
        return synced();
    });
    QTRY_VERIFY_WITH_TIMEOUT(entered.load(), kWaitMs);
    // The change arrives while the round is held. Once the round finishes, the scheduler must arm
    // the 60 000 wait rather than the regular 300 000.
    scheduler.changedHere();
    release = true;
    nextResult();
    EXPECT_EQ(scheduler.armedDelayMs(), 60'000);
}

// A server of the test's own for the account window: its calendars, the certificate it
// shows, and what it was asked.
struct FakeServer {
    // Returned only by a discovery that gets past every check.
    std::vector<sync::CalendarInfo> calendars;
    // When not empty, discovery fails with Certificate and this fingerprint until the account
    // lists it among trustedCertificates.
    QString untrustedFingerprint;
    // Names passed to makeCalendar, in call order.
    QStringList made;
    int discovered = 0;
    // The server address of each discover call, so a test can see how a typed address was
    // completed. discovered counts the same calls.
    QList<QUrl> asked;
    // Both hooks capture this, so the FakeServer must outlive the window that holds them; the
    // fixture declares it before app for that reason.
    SyncServer server()
    {
        SyncServer s;
        s.discover = [this](const sync::Account &account, const std::atomic<bool> &,
                            std::vector<sync::CalendarInfo> *found, Failure *failure) {
            ++discovered;
            asked << account.server;
            // Checks run in this order: port 5444 is treated as unreachable, then the certificate,
            // then the password. So an untrusted certificate is reported even when the password is
            // right.
            if (account.server.port() == 5444) {
                failure->kind = Failure::Kind::Offline;
                failure->message = QStringLiteral("连不上服务器 %1。").arg(account.server.host());
                return false;
            }
            if (!untrustedFingerprint.isEmpty() &&
                !account.trustedCertificates.contains(untrustedFingerprint)) {
                failure->kind = Failure::Kind::Certificate;
                failure->message =
                    QStringLiteral("服务器 %1 的证书无法验证。").arg(account.server.host());
                failure->fingerprint = untrustedFingerprint;
                return false;
            }
            // Only "secret" is accepted, which is what the fixture's stored password and
            // connectedDialog's default hold.
            if (account.password != QLatin1String("secret")) {
                failure->kind = Failure::Kind::Unauthorized;
                failure->message =
                    QStringLiteral("服务器 %1 拒绝了用户名或密码。").arg(account.server.host());
                return false;
            }
            *found = calendars;
            return true;
        };
        // Always succeeds and returns the same address whatever the name. The name is recorded so
        // a test can see whether a calendar was made.
        s.makeCalendar = [this](const sync::Account &, const std::atomic<bool> &,
                                const QString &name, sync::CalendarInfo *created, Failure *) {
            made << name;
            created->url = QUrl(QStringLiteral("https://dav.example/cal/tevuna/"));
            created->name = name;
            return true;
        };
        return s;
    }
};

class SyncInTheWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        // The reporter is shared across tests, so it is cleared first. The two data files are
        // written before the Application is made, so they are in place when start() runs.
        test::reporter().clear();
        home.writeFile(QStringLiteral("Data/FormSize.ini"), "1\r\n750\r\n500\r\n0\r\n0\r\n");
        home.writeFile(QStringLiteral("Data/configSetBg.ini"), "0\r\n");
        app = std::make_unique<Application>();
        ASSERT_TRUE(app->start());
        w = app->mainForm();
        s = w->windowSync;
        // From here, discovery, the password store, the prompt and every round answer from the
        // fixture's fields.
        s->server = server.server();
        s->readPassword =
            [this](const sync::Settings &,
                   std::function<void(const sync::PasswordResult &, const QString &)> done) {
                // Answers at once with whatever storeAnswer and storedPassword hold at the time,
                // so a test can change them between starts.
                done(storeAnswer, storedPassword);
            };
        s->askPassword = [this](const sync::Settings &, const QString &) {
            // Counts prompts, so a test can check the user is asked only once.
            ++asked;
            return typedPassword;
        };
        s->round = [this](const QString &, const sync::Settings &, const QString &password,
                          const std::atomic<bool> &) {
            // Rounds may run off the test's thread, so each password they were given is recorded
            // under roundMutex. nextRound is what every round returns until a test changes it.
            std::lock_guard lock(roundMutex);
            roundPasswords << password;
            return nextRound;
        };
    }

    // Fills the account window and connects, as the user does.
    SyncAccountDialog *connectedDialog(const QString &password = QStringLiteral("secret"))
    {
        SyncAccountDialog *d = s->N_SyncClick();
        // The keep and forget hooks belong to this dialog only, so a dialog opened again needs
        // them set again.
        d->keepPassword = [this](const QUrl &, const QString &, const QString &secret,
                                 bool *noStore, QString *message) {
            // The secret is recorded either way. With storeAnswers false, noStore is set, the
            // message explains why, and false is returned.
            kept << secret;
            *noStore = !storeAnswers;
            *message = QStringLiteral("没有找到系统的密码保管服务。");
            return storeAnswers;
        };
        d->forgetPassword = [this](const QUrl &, const QString &) { ++forgot; };
        d->edtSyncServer->setText(QStringLiteral("dav.example"));
        d->edtSyncUser->setText(QStringLiteral("mei"));
        d->edtSyncPassword->setText(password);
        // The spy exists before the click, so an answer that comes at once is not missed.
        QSignalSpy answered(d, &SyncAccountDialog::serverAnswered);
        d->btnSyncConnect->click();
        QDeadlineTimer deadline(kWaitMs);
        // Ends only when an answer has come and the dialog is idle, never on one of the two alone.
        // kWaitMs bounds the wait, and qWait keeps events flowing meanwhile.
        while ((d->busy() || answered.isEmpty()) && !deadline.hasExpired())
            QTest::qWait(10);
        // Also reached on the deadline, where this records the failure.
        EXPECT_FALSE(d->busy());
        return d;
    }

    sync::Settings storedSettings()
    {
        sync::Settings settings;
        // Reads back what was saved through the same data module the window uses.
        EXPECT_TRUE(sync::readSettings(*app->dataModule(), &settings));
        return settings;
    }

    // Declared before app, so the Application is destroyed while the home and its files still
    // exist.
    test::TempHome home;
    FakeServer server;
    std::unique_ptr<Application> app;
    TMainFrm *w = nullptr;
    WindowSync *s = nullptr;
    // The store answers Ok with storedPassword unless a test assigns another answer.
    sync::PasswordResult storeAnswer{sync::PasswordResult::Kind::Ok, {}};
    QString storedPassword = QStringLiteral("secret");
    QString typedPassword;
    int asked = 0;
    // What keepPassword reports: true keeps the password, false says there is no store.
    bool storeAnswers = true;
    QStringList kept;
    int forgot = 0;
    // Guards roundPasswords only.
    std::mutex roundMutex;
    QStringList roundPasswords;
    // Every round ends with this result until a test assigns another.
    RoundResult nextRound = synced();
};

TEST_F(SyncInTheWindow, WithoutAnAccountNothingRunsAndNothingShows)
{
    w->show();
    // A fresh home has no account, so start is expected to leave the scheduler inactive and the
    // state line hidden. The sync entry still stays in the settings menu.
    s->start();
    EXPECT_FALSE(s->scheduler->active());
    EXPECT_TRUE(s->lblSyncState->isHidden());
    EXPECT_EQ(s->N_Sync->text(), QStringLiteral("同步…"));
    EXPECT_TRUE(w->N_SettingsMenu->actions().contains(s->N_Sync));
}

TEST_F(SyncInTheWindow, ConnectListsTheCalendarsAndOffersItsOwnWhenThereIsNone)
{
    // One calendar that is not the program's own, so the window is expected to also offer a new
    // one and pick it.
    server.calendars = {
        {QUrl(QStringLiteral("https://dav.example/cal/work/")), QStringLiteral("工作"), true}};
    // QPointer because saving may delete the dialog; the wait below accepts it being deleted or
    // only hidden.
    QPointer<SyncAccountDialog> d = connectedDialog();
    ASSERT_EQ(d->cmbSyncCalendar->count(), 2);
    EXPECT_EQ(d->cmbSyncCalendar->itemText(0), QStringLiteral("工作"));
    EXPECT_EQ(d->cmbSyncCalendar->currentText(), QStringLiteral("新建日历“Tevuna记事”"));

    d->btnSyncSave->click();
    QTRY_VERIFY_WITH_TIMEOUT(!d || !d->isVisible(), kWaitMs);
    EXPECT_EQ(server.made, QStringList{QStringLiteral("Tevuna记事")});
    EXPECT_EQ(kept, QStringList{QStringLiteral("secret")});
    const sync::Settings stored = storedSettings();
    // The bare host typed is expected to be stored as an https address ending in a slash.
    EXPECT_EQ(stored.server, QUrl(QStringLiteral("https://dav.example/")));
    EXPECT_EQ(stored.user, QStringLiteral("mei"));
    EXPECT_EQ(stored.calendar, QUrl(QStringLiteral("https://dav.example/cal/tevuna/")));
    // Saved, it syncs at once with the password typed.
    QTRY_COMPARE_WITH_TIMEOUT(s->lblSyncState->text(), QStringLiteral("已同步"), kWaitMs);
    EXPECT_FALSE(s->lblSyncState->isHidden());
    std::lock_guard lock(roundMutex);
    // value(0) rather than [0], so an empty list fails the comparison instead of crashing.
    EXPECT_EQ(roundPasswords.value(0), QStringLiteral("secret"));
}

TEST_F(SyncInTheWindow, AnUnverifiedCertificateIsTrustedOnlyWhenTheUserSaysSo)
{
    // A 64-hex-digit fingerprint. The question is expected to show it in upper case with colons,
    // as "AB:01:00:00…".
    server.untrustedFingerprint = QStringLiteral("ab01") + QString(60, QLatin1Char('0'));
    server.calendars = {{QUrl(QStringLiteral("https://dav.example/cal/tevuna/")),
                         QStringLiteral("Tevuna记事"), true}};
    SyncAccountDialog *d = connectedDialog();
    // The first connect meets the untrusted certificate: one question is expected and no calendars
    // are listed.
    ASSERT_EQ(test::reporter().questions.size(), 1);
    EXPECT_TRUE(test::reporter().questions[0].contains(QStringLiteral("AB:01:00:00")));
    EXPECT_TRUE(test::reporter().questions[0].contains(QStringLiteral("dav.example")));
    EXPECT_EQ(d->cmbSyncCalendar->count(), 0);

    // From here the reporter answers yes, so the next connect is expected to trust the fingerprint
    // and get through discovery.
    test::reporter().answer = true;
    QSignalSpy answered(d, &SyncAccountDialog::serverAnswered);
    d->btnSyncConnect->click();
    QTRY_VERIFY_WITH_TIMEOUT(!d->busy() && d->cmbSyncCalendar->count() > 0, kWaitMs);
    // The program's own calendar is there: it is the one chosen, and no other is offered.
    EXPECT_EQ(d->cmbSyncCalendar->count(), 1);
    EXPECT_EQ(d->cmbSyncCalendar->currentText(), QStringLiteral("Tevuna记事"));
    d->btnSyncSave->click();
    // Because the program's calendar already exists on the server, saving makes none. The accepted
    // fingerprint is stored with the account.
    EXPECT_TRUE(server.made.isEmpty());
    EXPECT_EQ(storedSettings().trustedCertificates, QStringList{server.untrustedFingerprint});
}

TEST_F(SyncInTheWindow, AWrongPasswordIsReportedAndNothingIsStored)
{
    SyncAccountDialog *d = connectedDialog(QStringLiteral("wrong"));
    EXPECT_EQ(test::reporter().errors,
              QStringList{QStringLiteral("服务器 dav.example 拒绝了用户名或密码。")});
    EXPECT_EQ(d->cmbSyncCalendar->count(), 0);
    // Saving after a failed connect must not close the window, store settings or hand a password
    // to keepPassword.
    d->btnSyncSave->click();
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(storedSettings().configured());
    EXPECT_TRUE(kept.isEmpty());
}

TEST_F(SyncInTheWindow, WithoutASecretStoreThePasswordIsAskedOnceAndKeptInMemory)
{
    server.calendars = {{QUrl(QStringLiteral("https://dav.example/cal/tevuna/")),
                         QStringLiteral("Tevuna记事"), true}};
    // The password store will report itself missing when the dialog tries to keep the password.
    storeAnswers = false;
    SyncAccountDialog *d = connectedDialog();
    d->btnSyncSave->click();
    EXPECT_TRUE(d->passwordOnlyInMemory());
    EXPECT_TRUE(storedSettings().configured());
    // One notice is expected, telling the user the password is held only in memory.
    EXPECT_EQ(test::reporter().notices.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(s->lblSyncState->text(), QStringLiteral("已同步"), kWaitMs);

    // The next run: the store still does not answer; the user is asked once.
    s->stop();
    // A second WindowSync over the same data module is the next run. Its hooks are copied from the
    // first, and the store now answers NoStore, so the password must be typed.
    auto again = std::make_unique<WindowSync>(*app->dataModule(), w->popSysset, w, w);
    again->readPassword = s->readPassword;
    again->round = s->round;
    storeAnswer = {sync::PasswordResult::Kind::NoStore, QStringLiteral("没有密码保管服务。")};
    typedPassword = QStringLiteral("typed");
    again->askPassword = s->askPassword;
    again->start();
    EXPECT_EQ(asked, 1);
    QTRY_COMPARE_WITH_TIMEOUT(again->lblSyncState->text(), QStringLiteral("已同步"), kWaitMs);
    // A second start is expected to reuse the password kept in memory, so asked stays at 1.
    again->start();
    EXPECT_EQ(asked, 1);
    std::lock_guard lock(roundMutex);
    EXPECT_EQ(roundPasswords.last(), QStringLiteral("typed"));
}

TEST_F(SyncInTheWindow, StopForgetsTheAccountAndItsPassword)
{
    server.calendars = {{QUrl(QStringLiteral("https://dav.example/cal/tevuna/")),
                         QStringLiteral("Tevuna记事"), true}};
    SyncAccountDialog *d = connectedDialog();
    d->btnSyncSave->click();
    QTRY_COMPARE_WITH_TIMEOUT(s->lblSyncState->text(), QStringLiteral("已同步"), kWaitMs);

    // The reopened dialog is expected to show the stored server as saved. The forget hook is set
    // again because it belongs to this new dialog.
    d = s->N_SyncClick();
    d->forgetPassword = [this](const QUrl &, const QString &) { ++forgot; };
    EXPECT_EQ(d->edtSyncServer->text(), QStringLiteral("https://dav.example/"));
    // Any question the forget button asks is answered yes.
    test::reporter().answer = true;
    d->btnSyncForget->click();
    EXPECT_EQ(forgot, 1);
    EXPECT_FALSE(storedSettings().configured());
    EXPECT_FALSE(s->scheduler->active());
    EXPECT_TRUE(s->lblSyncState->isHidden());
}

// 保存 keeps only what 连接 verified: after a failed 连接, or with a field changed since, the
// account stored stays as it was.
TEST_F(SyncInTheWindow, OnlyAnAccountThatConnectedCanBeSaved)
{
    server.calendars = {{QUrl(QStringLiteral("https://dav.example/cal/tevuna/")),
                         QStringLiteral("Tevuna记事"), true}};
    SyncAccountDialog *d = connectedDialog();
    d->btnSyncSave->click();
    const sync::Settings before = storedSettings();
    ASSERT_TRUE(before.configured());
    // After a good save the dialog is expected to go away. Waiting for that lets N_SyncClick open
    // a fresh one below.
    QTRY_VERIFY_WITH_TIMEOUT(!s->accountDialog, kWaitMs);

    d = s->N_SyncClick();
    EXPECT_FALSE(d->btnSyncSave->isEnabled()) << "nothing verified yet";
    // Port 5444 is the fake server's unreachable case.
    d->edtSyncServer->setText(QStringLiteral("http://127.0.0.1:5444/"));
    QSignalSpy answered(d, &SyncAccountDialog::serverAnswered);
    d->btnSyncConnect->click();
    QTRY_VERIFY_WITH_TIMEOUT(!d->busy() && !answered.isEmpty(), kWaitMs);
    // A failed connect leaves save disabled, and clicking it anyway keeps the window open and the
    // stored server unchanged.
    EXPECT_FALSE(d->btnSyncSave->isEnabled());
    d->btnSyncSave->click();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(storedSettings().server, before.server);

    // Connected, then a field changed: 连接 again before 保存.
    d->edtSyncServer->setText(QStringLiteral("dav.example"));
    d->btnSyncConnect->click();
    QTRY_VERIFY_WITH_TIMEOUT(!d->busy() && d->btnSyncSave->isEnabled(), kWaitMs);
    d->edtSyncPassword->setText(QStringLiteral("other"));
    // Editing a field disables save, and typing the verified value back enables it again. So save
    // follows whether the fields match what connected, not whether they were touched.
    EXPECT_FALSE(d->btnSyncSave->isEnabled());
    d->edtSyncPassword->setText(QStringLiteral("secret"));
    EXPECT_TRUE(d->btnSyncSave->isEnabled());
}

// An address as typed and the address discovery is expected to receive.
struct AddressCase {
    const char *name;
    const char *typed;
    const char *asked; // empty: not asked, the user told what to type
};

class TypedAddress : public SyncInTheWindow, public testing::WithParamInterface<AddressCase>
{};

TEST_P(TypedAddress, IsAskedOverHttpsOrHttpForThisMachine)
{
    SyncAccountDialog *d = s->N_SyncClick();
    d->edtSyncServer->setText(QString::fromUtf8(GetParam().typed));
    d->edtSyncUser->setText(QStringLiteral("mei"));
    d->edtSyncPassword->setText(QStringLiteral("secret"));
    d->btnSyncConnect->click();
    QTRY_VERIFY_WITH_TIMEOUT(!d->busy(), kWaitMs);
    const QString expected = QString::fromUtf8(GetParam().asked);
    // An empty expectation means the dialog refuses the address before discovery and shows exactly
    // one message.
    if (expected.isEmpty()) {
        EXPECT_TRUE(server.asked.isEmpty());
        EXPECT_EQ(test::reporter().messages,
                  QStringList{QStringLiteral("地址要以 https:// 开头。")});
    } else {
        ASSERT_EQ(server.asked.size(), 1);
        EXPECT_EQ(server.asked[0].toString(), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sync, TypedAddress,
    testing::Values(
        AddressCase{"ThisMachineWithPortIsHttp", "127.0.0.1:5232", "http://127.0.0.1:5232/"},
        AddressCase{"LocalhostWithPathIsHttp", "localhost:5232/dav/", "http://localhost:5232/dav/"},
        AddressCase{"AHostNameIsHttps", "dav.example.com", "https://dav.example.com/"},
        AddressCase{"AHostWithPortAndPathIsHttps", " dav.example.com:8443/cal/ ",
                    "https://dav.example.com:8443/cal/"},
        AddressCase{"HttpsStaysAsTyped", "https://dav.example.com/", "https://dav.example.com/"},
        AddressCase{"PlainHttpToAnotherMachineIsTold", "http://dav.example.com/", ""},
        AddressCase{"AnotherSchemeIsTold", "webcal://dav.example.com/", ""}),
    [](const auto &p) { return std::string(p.param.name); });

// The state line: whole within its room however long the reason, the whole reason in its
// tooltip, a click on it opens 同步…, and what waits to be sent shows from the moment it waits.
TEST_F(SyncInTheWindow, TheStateLineShowsItAllAndOpensTheAccountWindow)
{
    server.calendars = {{QUrl(QStringLiteral("https://dav.example/cal/tevuna/")),
                         QStringLiteral("Tevuna记事"), true}};
    w->show();
    // A long reason, so the shortened state line is checked against the label's width.
    nextRound = failed(Failure::Kind::Unauthorized,
                       QStringLiteral("服务器 dav.example.example.com 拒绝了用户名或密码。"));
    connectedDialog()->btnSyncSave->click();
    QLabel *line = s->lblSyncState;
    QTRY_VERIFY_WITH_TIMEOUT(line->toolTip().contains(QStringLiteral("拒绝了用户名或密码")),
                             kWaitMs);
    // The text must fit the label's contents rect, measured with the label's own font. The message
    // prints the text when it does not fit.
    EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->contentsRect().width())
        << line->text().toStdString();
    // Clicking the line is expected to open the account window. reject closes it so the test ends
    // with no dialog open.
    QTest::mouseClick(line, Qt::LeftButton);
    ASSERT_TRUE(s->accountDialog);
    EXPECT_TRUE(s->accountDialog->isVisible());
    s->accountDialog->reject();
}

TEST_F(SyncInTheWindow, AnEditWaitingToBeSentShowsAtOnce)
{
    server.calendars = {{QUrl(QStringLiteral("https://dav.example/cal/tevuna/")),
                         QStringLiteral("Tevuna记事"), true}};
    w->show();
    connectedDialog()->btnSyncSave->click();
    QTRY_COMPARE_WITH_TIMEOUT(s->lblSyncState->text(), QStringLiteral("已同步"), kWaitMs);
    // The server is down now; the next round is a minute away.
    nextRound = failed(Failure::Kind::Offline, QStringLiteral("连不上"), 1);
    w->rdtAbc->setFocus();
    w->rdtAbc->textCursor().insertText(QStringLiteral("离线时写的"));
    // SaveMemo stores the typed text. The data module is expected to count one pending change, and
    // the state line to show it without waiting for a round.
    w->SaveMemo();
    int pending = 0;
    ASSERT_TRUE(app->dataModule()->syncPendingCount(&pending));
    ASSERT_EQ(pending, 1);
    EXPECT_EQ(s->lblSyncState->text(), QStringLiteral("1 条待同步"));
}

// A round that brought the shown day's memo from the server: the box shows it when the user
// is not editing it, and the user hears of a day where both texts were kept.
TEST_F(SyncInTheWindow, ARoundsChangesShowInTheBoxUnlessItIsBeingEdited)
{
    w->show();
    // Memos are keyed by the shown day as yyyyMMdd, e.g. 20240415.
    const QString today = w->ChnCalendar1->DateTime().date().toString(QStringLiteral("yyyyMMdd"));
    QTextDocument phone;
    phone.setPlainText(QStringLiteral("手机上写的"));
    // Writes the day straight to the data module as a round would. notesChanged naming today then
    // makes the box reload it.
    ASSERT_TRUE(app->dataModule()->saveMemoData(today, memodoc::encode(phone)));
    emit s->notesChanged({today});
    EXPECT_EQ(w->rdtAbc->toPlainText(), QStringLiteral("手机上写的"));

    // Typing puts the box under edit, so a later notesChanged with no days named must leave the
    // typed text in place.
    w->rdtAbc->setFocus();
    w->rdtAbc->textCursor().insertText(QStringLiteral("正在写"));
    phone.setPlainText(QStringLiteral("又改了"));
    ASSERT_TRUE(app->dataModule()->saveMemoData(today, memodoc::encode(phone)));
    emit s->notesChanged({});
    EXPECT_TRUE(w->rdtAbc->toPlainText().contains(QStringLiteral("正在写")));
}

// A round merges the day the user is typing in, both texts kept with ours last: the caret, the
// selection and the view stay on the user's own text, and what is typed next lands there, not
// in the other text or the line between them. Merged by the window's save while the box is
// being edited, or by the round itself while it is not.
class TypingThroughAMerge : public SyncInTheWindow, public testing::WithParamInterface<bool>
{};

TEST_P(TypingThroughAMerge, StaysOnTheUsersOwnText)
{
    // true marks the box modified and lets the window's save merge. false builds the merge here as
    // a round would write it.
    const bool editing = GetParam();
    w->show();
    const QString today = w->ChnCalendar1->DateTime().date().toString(QStringLiteral("yyyyMMdd"));
    QStringList lines;
    for (int i = 1; i <= 40; ++i)
        lines << QStringLiteral("我的第%1行").arg(i);
    QTextDocument mine;
    mine.setPlainText(lines.join(QLatin1Char('\n')));
    ASSERT_TRUE(app->dataModule()->saveMemoData(today, memodoc::encode(mine)));
    emit s->notesChanged({});
    ASSERT_EQ(w->rdtAbc->toPlainText(), mine.toPlainText());

    // The caret in line 30, "行" of "我的第30行" selected, and the view where it shows.
    w->rdtAbc->setFocus();
    QTextCursor cursor(w->rdtAbc->document()->findBlockByNumber(29));
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, 5);
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    w->rdtAbc->setTextCursor(cursor);
    w->rdtAbc->ensureCursorVisible();
    // The view must actually have scrolled for the caret-position check below to mean anything.
    ASSERT_GT(w->rdtAbc->verticalScrollBar()->value(), 0);
    const int caretTop = w->rdtAbc->cursorRect().top();

    QTextDocument phone;
    phone.setPlainText(QStringLiteral("手机上写的\n第二行\n第三行"));
    if (editing) {
        // The box is marked modified and the server's text is saved behind it before SaveMemo, so
        // the save meets both texts.
        w->rdtAbc->document()->setModified(true);
        ASSERT_TRUE(app->dataModule()->saveMemoData(today, memodoc::encode(phone)));
        w->SaveMemo();
    } else {
        // The server's text comes first and ours last, joined by the line keptLocalLine makes.
        const auto both = memodoc::keptBoth(memodoc::encode(phone), memodoc::encode(mine),
                                            memodoc::keptLocalLine(QStringLiteral("另一台电脑")));
        ASSERT_TRUE(app->dataModule()->saveMemoData(today, memodoc::encode(*both)));
        emit s->notesChanged({today});
    }
    ASSERT_TRUE(w->rdtAbc->toPlainText().startsWith(QStringLiteral("手机上写的")));
    EXPECT_EQ(w->rdtAbc->textCursor().selectedText(), QStringLiteral("行"));
    EXPECT_EQ(w->rdtAbc->textCursor().block().text(), QStringLiteral("我的第30行"));
    // An unchanged caret top means the view did not jump, though three lines and a separator were
    // added above.
    EXPECT_EQ(w->rdtAbc->cursorRect().top(), caretTop);

    // Typing replaces the selected "行", which gives "我的第30XYZ".
    QTest::keyClicks(w->rdtAbc, QStringLiteral("XYZ"));
    const QStringList shown = w->rdtAbc->toPlainText().split(QLatin1Char('\n'));
    const qsizetype line = shown.indexOf(QStringLiteral("我的第30XYZ"));
    ASSERT_GE(line, 0) << w->rdtAbc->toPlainText().toStdString();
    // Counting back from the edited line, 29 up is our first line and the one above it is the
    // separator, which starts and ends with "——". value() yields an empty string for an index out
    // of range.
    EXPECT_EQ(shown.value(line - 29), QStringLiteral("我的第1行"));
    EXPECT_TRUE(shown.value(line - 30).startsWith(QStringLiteral("——")));
    EXPECT_TRUE(shown.value(line - 30).endsWith(QStringLiteral("——")));
}

INSTANTIATE_TEST_SUITE_P(Sync, TypingThroughAMerge, testing::Values(true, false),
                         [](const auto &p) {
                             return std::string(p.param ? "MergedByTheSave" : "MergedByTheRound");
                         });

TEST_F(SyncInTheWindow, ADayKeptTwiceIsToldAsAConflictIs)
{
    // The round reports one day, 20240415, as kept twice. The expected notice writes it as a full
    // date.
    nextRound = synced(1, {QStringLiteral("20240415")});
    QSignalSpy changed(s, &WindowSync::notesChanged);
    server.calendars = {{QUrl(QStringLiteral("https://dav.example/cal/tevuna/")),
                         QStringLiteral("Tevuna记事"), true}};
    connectedDialog()->btnSyncSave->click();
    // notesChanged comes with the round's result, so the notice has been given by then.
    QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), kWaitMs);
    EXPECT_TRUE(test::reporter().notices.contains(
        QStringLiteral("2024年4月15日的记事在这里和日历服务器上都被修改了，两份内容都已保留在这"
                       "一天的记事中，请查看并整理。")));
}

TEST_F(SyncInTheWindow, ASyncHandedOverRunsARoundAndAnswersWithItsLine)
{
    // Before any account exists, a handed-over sync fails with a message pointing at --sync-setup.
    const TaskOutcome none = s->runRequest(commandOfRequest(QStringLiteral("sync")));
    EXPECT_FALSE(none.ok);
    EXPECT_TRUE(none.message.contains(QStringLiteral("--sync-setup")));

    server.calendars = {{QUrl(QStringLiteral("https://dav.example/cal/tevuna/")),
                         QStringLiteral("Tevuna记事"), true}};
    connectedDialog()->btnSyncSave->click();
    nextRound = failed(Failure::Kind::Server, QStringLiteral("服务器 dav.example 出错（500）"));
    // The outcome already holds this round's message when runRequest returns. The state line shows
    // a short text instead, with the full message at the start of its tooltip.
    const TaskOutcome outcome = s->runRequest(commandOfRequest(QStringLiteral("sync")));
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, QStringLiteral("出错：服务器 dav.example 出错（500）"));
    EXPECT_EQ(s->lblSyncState->text(), QStringLiteral("同步出错"));
    EXPECT_TRUE(s->lblSyncState->toolTip().startsWith(
        QStringLiteral("出错：服务器 dav.example 出错（500）")));
}

struct SyncCommandCase {
    const char *name;
    QStringList arguments;
    Command::Kind kind;
};

class SyncCommandLine : public testing::TestWithParam<SyncCommandCase>
{};

TEST_P(SyncCommandLine, IsReadAsWritten)
{
    const Command command = parseCommand(GetParam().arguments, QStringLiteral("/tmp"));
    // Only the kind is checked. The parsed text is printed when it differs.
    EXPECT_EQ(command.kind, GetParam().kind) << command.text.toStdString();
}

// --sync takes nothing after it, and --sync-setup takes exactly an address and a user. A password
// among the arguments is refused.
INSTANTIATE_TEST_SUITE_P(
    Sync, SyncCommandLine,
    testing::Values(SyncCommandCase{"SyncAlone", {QStringLiteral("--sync")}, Command::Kind::Sync},
                    SyncCommandCase{"SyncWithMoreIsWrong",
                                    {QStringLiteral("--sync"), QStringLiteral("now")},
                                    Command::Kind::Invalid},
                    SyncCommandCase{"SetupWithAddressAndUser",
                                    {QStringLiteral("--sync-setup"), QStringLiteral("https://d/"),
                                     QStringLiteral("mei")},
                                    Command::Kind::SyncSetup},
                    SyncCommandCase{"SetupWithoutUserIsWrong",
                                    {QStringLiteral("--sync-setup"), QStringLiteral("https://d/")},
                                    Command::Kind::Invalid},
                    SyncCommandCase{"SetupWithThePasswordAsArgumentIsWrong",
                                    {QStringLiteral("--sync-setup"), QStringLiteral("https://d/"),
                                     QStringLiteral("mei"), QStringLiteral("pw")},
                                    Command::Kind::Invalid}),
    [](const auto &p) { return std::string(p.param.name); });

TEST(SyncRequest, ASetupIsHandedOverWithEveryCharacterOfThePassword)
{
    Command setup = parseCommand({QStringLiteral("--sync-setup"),
                                  QStringLiteral("https://d/dav?x=1"), QStringLiteral("梅 li")},
                                 QStringLiteral("/tmp"));
    // Set on the command rather than parsed. The tab, literal %20, newline and non-ASCII character
    // check that the request line carries each one unchanged.
    setup.password = QStringLiteral("p\tw%20\n密");
    const QString line = requestLine(setup);
    // The request must stay one line, so the password's newline has to be encoded.
    EXPECT_FALSE(line.contains(QLatin1Char('\n')));
    const Command handed = commandOfRequest(line);
    EXPECT_EQ(handed.kind, Command::Kind::SyncSetup);
    EXPECT_EQ(handed.path, setup.path);
    EXPECT_EQ(handed.user, setup.user);
    EXPECT_EQ(handed.password, setup.password);
    // A bare sync survives the same round trip.
    EXPECT_EQ(commandOfRequest(requestLine(parseCommand({QStringLiteral("--sync")}, {}))).kind,
              Command::Kind::Sync);
}

} // namespace
