// The reminders of the yearly days: shown once each, missed ones at the next start, the
// alarm set again when the clock jumps, the window's own notice where no notification service
// answers, the login start, and the command line of `--remind` and `--day`.
#include "reminders/Reminders.h"
#include "app/Application.h"
#include "base/Clock.h"
#include "calendarview/ChnCalendarPicker.h"
#include "notes/YearlyDayList.h"
#include "notes/uDM.h"
#include "process/Autostart.h"
#include "process/Commands.h"
#include "reminders/Notifier.h"
#include "reminders/ReminderAlarm.h"
#include "support/TestSupport.h"
#include "window/WindowReminders.h"
#include "window/uMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#ifdef Q_OS_LINUX
#include <ctime>
#endif

using namespace tevuna;

namespace {

// Takes every notification, or none (no notification service), answering when told.
class FakeNotifier : public Notifier
{
public:
    struct Shown {
        QString key, summary, body;
        QDate day;
    };
    void show(const QString &key, const QString &summary, const QString &body,
              const QDate &day) override
    {
        calls.push_back({key, summary, body, day});
    }
    // The service's answers to every call not answered yet.
    void answerAll(bool ok)
    {
        for (; answered < calls.size(); ++answered) {
            if (ok)
                emit shown(calls[answered].key);
            else
                emit failed(calls[answered].key);
        }
    }
    std::vector<Shown> calls;
    size_t answered = 0;
};

class FakeAlarm : public ReminderAlarm
{
public:
    void arm(const QDateTime &when) override { armed.push_back(when); }
    std::vector<QDateTime> armed;
};

QDateTime at(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

yearly::YearlyDay mothersBirthday(int daysBefore)
{
    yearly::YearlyDay day;
    day.name = QStringLiteral("妈妈生日");
    day.lunar = true;
    day.month = 3;
    day.day = 8; // 2024-04-16, 2025-04-05
    day.firstYear = 1964;
    day.remindDaysBefore = daysBefore;
    return day;
}

class RemindersOverNotes : public testing::Test
{
protected:
    void SetUp() override
    {
        Clock::install(&clock);
        QDir().mkpath(home.path(QStringLiteral("Data")));
        QString message;
        ASSERT_TRUE(TDM::CreateDatabase(TDM::databasePath(), &message)) << message.toStdString();
        ASSERT_TRUE(dm.OpenDatabase(&message)) << message.toStdString();
    }
    void TearDown() override { Clock::install(nullptr); }

    // A start of the reminders (the window's or the resident one's) on the stored days.
    struct Start {
        FakeNotifier *notifier;
        FakeAlarm *alarm;
        std::unique_ptr<Reminders> reminders;
    };
    Start start()
    {
        auto notifier = std::make_unique<FakeNotifier>();
        auto alarm = std::make_unique<FakeAlarm>();
        Start s{notifier.get(), alarm.get(), nullptr};
        s.reminders = std::make_unique<Reminders>(dm, std::move(alarm), std::move(notifier));
        std::vector<yearly::YearlyDay> days;
        EXPECT_TRUE(dm.loadYearlyDays(&days));
        s.reminders->setDays(days);
        return s;
    }

    test::TempHome home;
    FixedClock clock{at("2024-04-14T18:00:00")};
    TDM dm;
};

TEST_F(RemindersOverNotes, AMissedReminderIsShownAtTheNextStartAndNeverTwice)
{
    yearly::YearlyDay day = mothersBirthday(3); // was due 2024-04-13 09:00
    ASSERT_TRUE(dm.saveYearlyDay(&day));
    {
        Start first = start();
        ASSERT_EQ(first.notifier->calls.size(), 1u);
        EXPECT_EQ(first.notifier->calls[0].summary,
                  QStringLiteral("2 天后：妈妈生日（农历三月初八）"));
        EXPECT_EQ(first.notifier->calls[0].day, QDate(2024, 4, 16));
        // Asked again before the service answered: not handed twice.
        first.reminders->check();
        EXPECT_EQ(first.notifier->calls.size(), 1u);
        first.notifier->answerAll(true);
        EXPECT_EQ(first.alarm->armed.back(), at("2025-04-02T09:00:00"));
    }
    bool shown = false;
    ASSERT_TRUE(dm.reminderShown(day.id, QDate(2024, 4, 16), &shown));
    EXPECT_TRUE(shown);
    clock.set(at("2024-04-16T08:00:00"));
    Start restart = start();
    EXPECT_TRUE(restart.notifier->calls.empty());
}

TEST_F(RemindersOverNotes, WithoutAServiceTheFallbackShowsItAndItCountsOnceAcknowledged)
{
    yearly::YearlyDay day = mothersBirthday(3);
    ASSERT_TRUE(dm.saveYearlyDay(&day));
    const auto shownNow = [&] {
        bool shown = true;
        EXPECT_TRUE(dm.reminderShown(day.id, QDate(2024, 4, 16), &shown));
        return shown;
    };
    {
        // The resident one has no window to show it: it stays due.
        Start resident = start();
        resident.notifier->answerAll(false);
        EXPECT_FALSE(shownNow());
    }
    {
        // Shown by the window, never acknowledged (the window ended): due at the next start.
        Start window = start();
        QStringList told;
        window.reminders->setFallback(
            [&told](const QString &, const QString &text, const QDate &) { told << text; });
        window.notifier->answerAll(false);
        EXPECT_EQ(told, QStringList{QStringLiteral("2 天后：妈妈生日（农历三月初八）")});
        window.reminders->check();
        EXPECT_EQ(told.size(), 1) << "shown again while it waits for the user";
        EXPECT_FALSE(shownNow());
    }
    Start window = start();
    QString key;
    window.reminders->setFallback(
        [&key](const QString &shownKey, const QString &, const QDate &) { key = shownKey; });
    window.notifier->answerAll(false);
    ASSERT_FALSE(key.isEmpty());
    window.reminders->acknowledged(key);
    EXPECT_TRUE(shownNow());
}

// The wall clock jumps (set by hand, a resume from suspend): what became due is shown and the
// alarm is set for the next reminder after the new time, forwards and back.
TEST_F(RemindersOverNotes, AClockJumpShowsWhatBecameDueAndSetsTheAlarmAgain)
{
    clock.set(at("2024-03-01T12:00:00"));
    yearly::YearlyDay day = mothersBirthday(1);
    ASSERT_TRUE(dm.saveYearlyDay(&day));
    Start s = start();
    EXPECT_TRUE(s.notifier->calls.empty());
    EXPECT_EQ(s.alarm->armed.back(), at("2024-04-15T09:00:00"));

    clock.set(at("2024-04-15T21:00:00"));
    emit s.alarm->clockChanged();
    ASSERT_EQ(s.notifier->calls.size(), 1u);
    EXPECT_EQ(s.notifier->calls[0].summary, QStringLiteral("明天：妈妈生日（农历三月初八）"));
    s.notifier->answerAll(true);
    EXPECT_EQ(s.alarm->armed.back(), at("2025-04-04T09:00:00"));

    clock.set(at("2024-01-01T00:00:00"));
    emit s.alarm->clockChanged();
    EXPECT_EQ(s.notifier->calls.size(), 1u);
    EXPECT_EQ(s.alarm->armed.back(), at("2024-04-15T09:00:00"));

    // No day with a reminder left: the alarm is put off.
    s.reminders->setDays({});
    EXPECT_FALSE(s.alarm->armed.back().isValid());
}

// The process without a window hears of no change: a day stored meanwhile (an import from
// the command line) is read at its next look.
TEST_F(RemindersOverNotes, TheResidentOneReadsTheDaysAgainAtEachLook)
{
    Start s = start();
    s.reminders->setReadDaysEachLook(true);
    EXPECT_FALSE(s.alarm->armed.back().isValid());
    yearly::YearlyDay day = mothersBirthday(3);
    ASSERT_TRUE(dm.saveYearlyDay(&day));
    emit s.alarm->rang();
    ASSERT_EQ(s.notifier->calls.size(), 1u);
    EXPECT_EQ(s.notifier->calls[0].day, QDate(2024, 4, 16));
    EXPECT_EQ(s.alarm->armed.back(), at("2025-04-02T09:00:00"));
}

TEST_F(RemindersOverNotes, TheNotificationsActionAsksForItsDay)
{
    Start s = start();
    QSignalSpy asked(s.reminders.get(), &Reminders::dayRequested);
    emit s.notifier->dayRequested(QDate(2024, 4, 16));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0][0].toDate(), QDate(2024, 4, 16));
}

// The kernel's alarm on the wall clock, for real: a time passed rings at once, a time to come
// rings then and not before, and put off it stays silent.
TEST(ReminderAlarm, RingsAtItsMomentOfTheWallClock)
{
    const std::unique_ptr<ReminderAlarm> alarm = createReminderAlarm();
    QSignalSpy rang(alarm.get(), &ReminderAlarm::rang);
    alarm->arm(QDateTime::currentDateTime().addSecs(-3600));
    EXPECT_TRUE(rang.wait(2000));

    rang.clear();
    const QDateTime when = QDateTime::currentDateTime().addMSecs(400);
    alarm->arm(when);
    ASSERT_TRUE(rang.wait(5000));
    EXPECT_GE(QDateTime::currentDateTime(), when);

    rang.clear();
    alarm->arm(QDateTime::currentDateTime().addMSecs(300));
    alarm->arm(QDateTime());
    EXPECT_FALSE(rang.wait(800));
}

#ifdef Q_OS_LINUX
// The kernel ends the wait when the wall clock is set (by hand, by the time service, at a
// change of time zone source): the owner hears it and works the next moment out again.
// Setting the clock needs the right to (root here; a container may lack it). It is set to its
// own time, carried forward by the monotonic clock over the moment in between, so nothing
// else on the machine sees it move.
TEST(ReminderAlarm, HearsTheWallClockBeingSet)
{
    const std::unique_ptr<ReminderAlarm> alarm = createReminderAlarm();
    QSignalSpy changed(alarm.get(), &ReminderAlarm::clockChanged);
    QSignalSpy rang(alarm.get(), &ReminderAlarm::rang);
    alarm->arm(QDateTime::currentDateTime().addDays(1));
    timespec real{}, before{}, after{};
    clock_gettime(CLOCK_MONOTONIC, &before);
    clock_gettime(CLOCK_REALTIME, &real);
    clock_gettime(CLOCK_MONOTONIC, &after);
    constexpr long kBillion = 1000000000L;
    long nanos = real.tv_nsec + (after.tv_nsec - before.tv_nsec) +
                 long(after.tv_sec - before.tv_sec) * kBillion;
    real.tv_sec += nanos / kBillion;
    real.tv_nsec = nanos % kBillion;
    if (clock_settime(CLOCK_REALTIME, &real) != 0)
        GTEST_SKIP() << "no right to set the clock here";
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_TRUE(rang.isEmpty());
    // Set again, it rings as before.
    alarm->arm(QDateTime::currentDateTime().addSecs(-1));
    EXPECT_TRUE(rang.wait(2000));
}
#endif

class RemindersInTheWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        test::reporter().clear();
        Clock::install(&clock);
        home.writeFile(QStringLiteral("Data/FormSize.ini"), "1\r\n750\r\n500\r\n0\r\n0\r\n");
        home.writeFile(QStringLiteral("Data/configSetBg.ini"), "0\r\n");
        app = std::make_unique<Application>();
        ASSERT_TRUE(app->start());
        w = app->mainForm();
        r = w->yearlyReminders;
        r->remindAutostart =
            std::make_unique<XdgAutostart>(autostartDir.path(), QStringLiteral("/usr/bin/tevuna"),
                                           QStringList{}, LoginTask::Reminders);
        r->makeNotifier = [this] {
            auto notifier = std::make_unique<FakeNotifier>();
            notifier_ = notifier.get();
            return notifier;
        };
    }
    void TearDown() override { Clock::install(nullptr); }

    test::TempHome home;
    QTemporaryDir autostartDir;
    FixedClock clock{at("2024-04-14T18:00:00")};
    std::unique_ptr<Application> app;
    TMainFrm *w = nullptr;
    WindowReminders *r = nullptr;
    FakeNotifier *notifier_ = nullptr;
};

// No notification service: the window's own box lists every reminder due, stays until 确定,
// and only then are they recorded as shown. A notification's action opens its day.
TEST_F(RemindersInTheWindow, NoServiceOneBoxListsThemAllAndStaysUntilAcknowledged)
{
    yearly::YearlyDay mother = mothersBirthday(3);
    ASSERT_TRUE(w->yearlyDays->save(&mother));
    yearly::YearlyDay wedding;
    wedding.name = QStringLiteral("结婚纪念日");
    wedding.lunar = false;
    wedding.month = 4;
    wedding.day = 14;
    wedding.firstYear = 2010;
    wedding.remindDaysBefore = 0;
    ASSERT_TRUE(w->yearlyDays->save(&wedding));
    const auto shown = [&](const yearly::YearlyDay &day, const QDate &occurrence) {
        bool was = false;
        EXPECT_TRUE(app->dataModule()->reminderShown(day.id, occurrence, &was));
        return was;
    };
    w->show();
    QTRY_VERIFY(r->reminders() != nullptr);
    ASSERT_NE(notifier_, nullptr);
    ASSERT_EQ(notifier_->calls.size(), 2u);
    notifier_->answerAll(false);
    QPointer<QMessageBox> box = r->reminderBox;
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(box->icon(), QMessageBox::Information);
    EXPECT_TRUE(box->text().contains(QStringLiteral("2 天后：妈妈生日（农历三月初八）")));
    EXPECT_TRUE(box->text().contains(QStringLiteral("结婚纪念日")));
    EXPECT_TRUE(test::reporter().notices.isEmpty());
    EXPECT_FALSE(shown(mother, QDate(2024, 4, 16)));

    // One more falls due meanwhile: the same box lists it too.
    yearly::YearlyDay friendDay = wedding;
    friendDay.id = 0;
    friendDay.name = QStringLiteral("小王生日");
    friendDay.day = 15;
    friendDay.remindDaysBefore = 1;
    ASSERT_TRUE(w->yearlyDays->save(&friendDay));
    notifier_->answerAll(false);
    ASSERT_EQ(r->reminderBox, box);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->text().contains(QStringLiteral("小王生日")));
    EXPECT_TRUE(box->text().contains(QStringLiteral("妈妈生日")));

    QAbstractButton *ok = box->button(QMessageBox::Ok);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("确定"));
    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_VERIFY(!box);
    EXPECT_TRUE(shown(mother, QDate(2024, 4, 16)));
    EXPECT_TRUE(shown(wedding, QDate(2024, 4, 14)));
    EXPECT_TRUE(shown(friendDay, QDate(2024, 4, 15)));
    r->reminders()->check();
    EXPECT_EQ(notifier_->calls.size(), 3u);

    emit notifier_->dayRequested(QDate(2024, 4, 16));
    EXPECT_EQ(w->ChnCalendar1->DateTime().date(), QDate(2024, 4, 16));
}

// The first reminder turns the login start on; once the user turned it off, it stays off.
TEST_F(RemindersInTheWindow, TheFirstReminderTurnsTheLoginStartOnUntilTheUserSaysNo)
{
    w->show();
    QTRY_VERIFY(r->reminders() != nullptr);
    yearly::YearlyDay quiet = mothersBirthday(yearly::kNoReminder);
    ASSERT_TRUE(w->yearlyDays->save(&quiet));
    EXPECT_FALSE(r->remindAutostart->isEnabled());
    EXPECT_FALSE(r->remindsAfterLeaving());

    yearly::YearlyDay day = mothersBirthday(7);
    ASSERT_TRUE(w->yearlyDays->save(&day));
    EXPECT_TRUE(r->remindAutostart->isEnabled());
    EXPECT_TRUE(r->remindsAfterLeaving());
    w->N_SettingsMenu->aboutToShow();
    EXPECT_TRUE(r->N_RemindAtLogin->isChecked());
    r->N_RemindAtLogin->trigger(); // off
    EXPECT_FALSE(r->remindAutostart->isEnabled());
    EXPECT_TRUE(r->remindAutostart->wasTurnedOff());
    EXPECT_FALSE(r->remindsAfterLeaving());
    yearly::YearlyDay another = mothersBirthday(1);
    ASSERT_TRUE(w->yearlyDays->save(&another));
    EXPECT_FALSE(r->remindAutostart->isEnabled());
}

TEST(RemindAutostart, TheEntryRunsRemindAndTurnedOffStaysAsAHiddenEntry)
{
    QTemporaryDir dir;
    XdgAutostart autostart(dir.path(), QStringLiteral("/opt/t v/tevuna"), {}, LoginTask::Reminders);
    EXPECT_FALSE(autostart.isEnabled());
    EXPECT_FALSE(autostart.wasTurnedOff());
    ASSERT_TRUE(autostart.setEnabled(true, nullptr));
    EXPECT_TRUE(autostart.entryPath().endsWith(QLatin1String("/tevuna-remind.desktop")));
    EXPECT_TRUE(autostart.entry().contains("Exec=\"/opt/t v/tevuna\" --remind\n"));
    EXPECT_TRUE(autostart.isEnabled());
    ASSERT_TRUE(autostart.setEnabled(false, nullptr));
    EXPECT_FALSE(autostart.isEnabled());
    EXPECT_TRUE(autostart.wasTurnedOff());
    // The wallpaper's entry is another file, untouched.
    XdgAutostart apply(dir.path(), QStringLiteral("/usr/bin/tevuna"), {});
    EXPECT_FALSE(apply.isEnabled());
}

struct CommandCase {
    const char *name;
    QStringList arguments;
    Command::Kind kind;
    QDate day;
};

class RemindCommandLine : public testing::TestWithParam<CommandCase>
{};

TEST_P(RemindCommandLine, IsReadAndHandedOverAsWritten)
{
    const CommandCase &c = GetParam();
    const Command command = parseCommand(c.arguments, QStringLiteral("/tmp"));
    EXPECT_EQ(command.kind, c.kind) << command.text.toStdString();
    EXPECT_EQ(command.day, c.day);
    if (c.kind == Command::Kind::Window) {
        const Command handed = commandOfRequest(requestLine(command));
        EXPECT_EQ(handed.kind, Command::Kind::Window);
        EXPECT_EQ(handed.day, c.day);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Reminders, RemindCommandLine,
    testing::Values(
        CommandCase{"RemindAlone", {QStringLiteral("--remind")}, Command::Kind::Remind, {}},
        CommandCase{"RemindWithMoreIsWrong",
                    {QStringLiteral("--remind"), QStringLiteral("x")},
                    Command::Kind::Invalid,
                    {}},
        CommandCase{"StopReminders",
                    {QStringLiteral("--stop-reminders")},
                    Command::Kind::StopReminders,
                    {}},
        CommandCase{"StopRemindersWithMoreIsWrong",
                    {QStringLiteral("--stop-reminders"), QStringLiteral("x")},
                    Command::Kind::Invalid,
                    {}},
        CommandCase{"DayOpensTheWindowOnIt",
                    {QStringLiteral("--day"), QStringLiteral("2024-04-16")},
                    Command::Kind::Window,
                    QDate(2024, 4, 16)},
        CommandCase{"DayThatIsNoDateIsWrong",
                    {QStringLiteral("--day"), QStringLiteral("2024-02-30")},
                    Command::Kind::Invalid,
                    {}},
        CommandCase{
            "DayWithoutADateIsWrong", {QStringLiteral("--day")}, Command::Kind::Invalid, {}},
        CommandCase{"NoArgumentIsTheWindowOnToday", {}, Command::Kind::Window, {}}),
    [](const testing::TestParamInfo<CommandCase> &param) { return param.param.name; });

} // namespace
