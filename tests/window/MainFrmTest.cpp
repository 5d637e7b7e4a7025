/*
 * Checks how the main window starts up, saves and restores itself: the default and screen-fitted
 * window bounds, how FormSize.ini (scheme index, width, height, left, top) and configSetBg.ini are
 * read and reported, the date label, saving the memo on exit and by timer, and preparing a new
 * user's folder. Window tests use the MainWindow fixture: it installs a fixed clock and a
 * temporary home. A test writes any settings file before calling start(), which builds the
 * Application and returns its main form, and then reads the files or the window back. A test calls
 * app.reset() before a second start() so the next Application reads the files again from the
 * start.
 */
#include "app/Application.h"
#include "app/WorkingFiles.h"
#include "base/AppError.h"
#include "base/Clock.h"
#include "base/ImageLabel.h"
#include "base/LineFile.h"
#include "calendarview/ChnCalendarPicker.h"
#include "notes/MemoBox.h"
#include "notes/MemoDocument.h"
#include "notes/uDM.h"
#include "support/TestSupport.h"
#include "wallpaper/uGlobal.h"
#include "window/uMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace tevuna;

namespace {

// One screen size with the left and top that the default window is expected to get on it.
struct ScreenCase {
    QSize screen;
    int left, top;
};

class DefaultBounds : public ::testing::TestWithParam<ScreenCase>
{};

TEST_P(DefaultBounds, CentreAcrossAndAboveTheTaskbar)
{
    const WindowSettings s = defaultWindowSettings(GetParam().screen);
    // The expected values follow left = (width − 750) / 2 and top = (height − 530) / 2. For 1024 x
    // 768 that gives 274 / 2 = 137 and 238 / 2 = 119.
    EXPECT_EQ(s, (WindowSettings{1, 750, 500, GetParam().left, GetParam().top}));
}

// The last case leaves only −1 in both terms: (749 − 750) / 2 and (529 − 530) / 2 are each −1 / 2,
// which truncates to 0.
INSTANTIATE_TEST_SUITE_P(Screens, DefaultBounds,
                         ::testing::Values(ScreenCase{{1024, 768}, 137, 119},
                                           ScreenCase{{1920, 1080}, 585, 275},
                                           // Division truncates toward zero on small screens.
                                           ScreenCase{{640, 480}, -55, -25},
                                           ScreenCase{{749, 529}, 0, 0}));

// The name becomes the test's suffix, the file holds the exact bytes written, and report is the
// exact error text expected.
struct MalformedCase {
    const char *name;
    QByteArray file;
    const char *report;
};

class MalformedWindowSettings : public ::testing::TestWithParam<MalformedCase>
{};

// Start-up with a fixed day and a fresh application folder, as a new user's machine.
class MainWindow : public ::testing::Test
{
protected:
    // Clearing the shared reporter means each test sees only its own errors and messages. The
    // fixed clock makes "today" 2013-01-05.
    void SetUp() override
    {
        test::reporter().clear();
        Clock::install(&clock);
    }
    // The installed clock is a member of this fixture, so it is removed before the fixture is
    // destroyed and no later test reaches it.
    void TearDown() override { Clock::install(nullptr); }

    // Opens the database and creates the main window, with the given settings files first.
    TMainFrm *start()
    {
        // The test uses EXPECT rather than ASSERT because ASSERT macros only work in functions
        // that return void.
        app = std::make_unique<Application>();
        EXPECT_TRUE(app->start());
        return app->mainForm();
    }
    // Used to check single lines of a settings file, such as the width on the second line of
    // FormSize.ini.
    QStringList lines(const QString &relative) { return linefile::split(home.readFile(relative)); }

    // Members are destroyed in reverse order, so app goes first, then clock, then the temporary
    // home it worked in.
    test::TempHome home;
    FixedClock clock{QDateTime(QDate(2013, 1, 5), QTime(9, 30))};
    std::unique_ptr<Application> app;
};

// With no settings files at all, start-up writes both files with their defaults and reports
// nothing.
TEST_F(MainWindow, FirstStartWritesBothSettingsFilesAndShowsSchemeA)
{
    TMainFrm *w = start();
    w->show();
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const WindowSettings expected = defaultWindowSettings(screen);
    EXPECT_EQ(home.readFile(QStringLiteral("Data/FormSize.ini")),
              linefile::join(windowSettingsLines(expected)));
    EXPECT_EQ(home.readFile(QStringLiteral("Data/configSetBg.ini")), QByteArray("1\r\n"));
    EXPECT_EQ(w->geometry(), QRect(expected.left, expected.top, 750, 500));
    EXPECT_EQ(w->memoSchemeIndex(), 1);
    // Sampling a pixel of the grabbed viewport checks the background that is actually painted, not
    // only the palette.
    EXPECT_EQ(w->rdtAbc->viewport()->grab().toImage().pixelColor(5, 5), QColor(250, 252, 225));
    EXPECT_TRUE(wallpaperGlobals().askFlag);
    EXPECT_TRUE(test::reporter().errors.isEmpty());
    EXPECT_TRUE(test::reporter().messages.isEmpty());
}

// A picture list that cannot be written is reported the default way, and the default list
// still works for this run.
TEST_F(MainWindow, APictureListThatCannotBeWrittenAtStartUpIsReported)
{
    // Data/BGPicList.ini becomes a link into a folder that does not exist, so writing the list
    // through it fails.
    QDir().mkpath(home.path(QStringLiteral("Data")));
    ASSERT_TRUE(QFile::link(home.path(QStringLiteral("no/such/folder/BGPicList.ini")),
                            home.path(QStringLiteral("Data/BGPicList.ini"))));
    start();
    ASSERT_EQ(test::reporter().errors.size(), 1);
    EXPECT_TRUE(test::reporter().errors[0].contains(QStringLiteral("BGPicList.ini")))
        << test::reporter().errors[0].toStdString();
    // The default list still gives two pictures even though the file could not be written.
    EXPECT_EQ(wallpaperGlobals().picCount, 2);
}

TEST_F(MainWindow, DateLabelReadsTheClocksDay)
{
    // 2013-01-05 is a Saturday (六) and 2010-06-01 a Tuesday (二).
    EXPECT_EQ(dateLabelText(QDate(2013, 1, 5)), QStringLiteral("今天是 2013年1月5日(六)"));
    EXPECT_EQ(dateLabelText(QDate(2010, 6, 1)), QStringLiteral("今天是 2010年6月1日(二)"));
    clock.set(QDateTime(QDate(2010, 6, 1), QTime(23, 59)));
    TMainFrm *w = start();
    EXPECT_EQ(w->lblDateTime->text(), QStringLiteral("今天是 2010年6月1日(二)"));
    // The calendar gets the clock's full date and time, 23:59 included, not just the day.
    EXPECT_EQ(w->ChnCalendar1->DateTime(), clock.now());
}

struct SchemeCase {
    const char *firstLine;
    QColor color;
};

class MemoScheme : public MainWindow, public ::testing::WithParamInterface<SchemeCase>
{};

TEST_P(MemoScheme, FirstLineChoosesTheMemoColour)
{
    // Lines in order: scheme index, width, height, left, top, as the geometry check below shows.
    home.writeFile(QStringLiteral("Data/FormSize.ini"),
                   QByteArray(GetParam().firstLine) + "\r\n700\r\n480\r\n10\r\n20\r\n");
    TMainFrm *w = start();
    w->show();
    EXPECT_EQ(w->rdtAbc->viewport()->grab().toImage().pixelColor(5, 5), GetParam().color);
    EXPECT_EQ(w->geometry(), QRect(10, 20, 700, 480));
    // The file is read, not rewritten.
    EXPECT_EQ(home.readFile(QStringLiteral("Data/FormSize.ini")),
              QByteArray(GetParam().firstLine) + "\r\n700\r\n480\r\n10\r\n20\r\n");
}

// Any index other than 1 to 3, including 0 and negative ones, falls back to this colour.
const QColor kDesign(192, 220, 192);
INSTANTIATE_TEST_SUITE_P(Indexes, MemoScheme,
                         ::testing::Values(SchemeCase{"1", QColor(250, 252, 225)},
                                           SchemeCase{"2", QColor(251, 240, 252)},
                                           SchemeCase{"3", QColor(224, 255, 227)},
                                           SchemeCase{"4", kDesign}, SchemeCase{"5", kDesign},
                                           SchemeCase{"0", kDesign}, SchemeCase{"-1", kDesign}));

// Worked cases: left 1700 + 750 passes 1920, so left becomes 1920 − 750 = 1170. A window wholly
// off the screen is centred at (1920 − 750) / 2 = 585 and (1040 − 500) / 2 = 270. "over the
// monitors' edge" covers 420 px of the first screen and 330 px of the second, so it stays on the
// first. At 200 %, 585 + 750 passes 960, giving 210 and 540 − 500 = 40.
TEST(WindowBounds, ComeBackWhollyWithinTheScreenThatShowsMostOfThem)
{
    const QList<QRect> one{QRect(0, 0, 1920, 1040)};
    const QList<QRect> two{QRect(0, 0, 1920, 1040), QRect(1920, 0, 2560, 1400)};
    // 1920 x 1080 at 200 %: Qt's logical pixels, the units of the file.
    const QList<QRect> doubled{QRect(0, 0, 960, 540)};
    // Sizes below this are raised to it, as in "tiny", where 5 x −3 becomes 400 x 300.
    const QSize minimum(400, 300);
    const struct {
        const char *name;
        QList<QRect> screens;
        WindowSettings file;
        QRect expected;
    } cases[] = {
        {"as closed", one, {1, 750, 500, 137, 119}, QRect(137, 119, 750, 500)},
        {"partly off to the right", one, {1, 750, 500, 1700, 600}, QRect(1170, 540, 750, 500)},
        {"partly off the top's left", one, {1, 750, 500, -600, 10}, QRect(0, 10, 750, 500)},
        {"huge", one, {1, 100000, 100000, 0, 0}, QRect(0, 0, 1920, 1040)},
        {"tiny", one, {1, 5, -3, 10, 10}, QRect(10, 10, 400, 300)},
        {"wholly off", one, {1, 750, 500, 5000, 4000}, QRect(585, 270, 750, 500)},
        {"above the screen", one, {1, 750, 500, 100, -480}, QRect(100, 0, 750, 500)},
        {"on the second monitor", two, {1, 750, 500, 3000, 900}, QRect(3000, 900, 750, 500)},
        {"over the monitors' edge", two, {1, 750, 500, 1500, 100}, QRect(1170, 100, 750, 500)},
        {"across both", two, {1, 100000, 100000, 0, 0}, QRect(1920, 0, 2560, 1400)},
        {"a 100 % session at 200 %", doubled, {1, 750, 500, 585, 275}, QRect(210, 40, 750, 500)},
        {"larger than the scaled screen", doubled, {1, 1500, 1000, 0, 0}, QRect(0, 0, 960, 540)},
    };
    for (const auto &c : cases) {
        const WindowSettings s = fitToScreens(c.file, c.screens, minimum);
        EXPECT_EQ(QRect(s.left, s.top, s.width, s.height), c.expected) << c.name;
        // Fitting changes only the bounds; the scheme index passes through unchanged.
        EXPECT_EQ(s.memoSchemeIndex, 1);
    }
}

TEST_F(MainWindow, AHugeSizeInTheFileOpensNoLargerThanTheScreen)
{
    home.writeFile(QStringLiteral("Data/FormSize.ini"), "1\r\n100000\r\n100000\r\n0\r\n0\r\n");
    TMainFrm *w = start();
    w->show();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Here the real primary screen's available area is the limit, so the test checks an upper
    // bound rather than exact values.
    EXPECT_LE(w->width(), screen.width());
    EXPECT_LE(w->height(), screen.height());
}

class BadWindowSettings : public MainWindow, public ::testing::WithParamInterface<MalformedCase>
{};

TEST_P(BadWindowSettings, AreReportedAndNothingIsApplied)
{
    home.writeFile(QStringLiteral("Data/FormSize.ini"), GetParam().file);
    TMainFrm *w = start();
    // The geometry is taken before show() so the test can prove that showing applies nothing from
    // the bad file.
    const QRect before = w->geometry();
    w->show();
    EXPECT_EQ(test::reporter().errors, QStringList{QString::fromUtf8(GetParam().report)});
    EXPECT_EQ(w->geometry(), before);
    EXPECT_EQ(w->memoSchemeIndex(), 0);
    EXPECT_EQ(w->rdtAbc->palette().color(QPalette::Base), kDesign);
    // A malformed file is reported but left as it was, not replaced with defaults.
    EXPECT_EQ(home.readFile(QStringLiteral("Data/FormSize.ini")), GetParam().file);
}

// The last argument names each instance after its name field, so those names may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, BadWindowSettings,
    ::testing::Values(MalformedCase{"empty", "", "List index out of bounds (1)"},
                      MalformedCase{"short", "1\r\n750\r\n500\r\n", "List index out of bounds (3)"},
                      MalformedCase{"word", "1\r\n750\r\nabc\r\n137\r\n119\r\n",
                                    "'abc' is not a valid integer value."},
                      MalformedCase{"blank_first_line", "\r\n750\r\n500\r\n137\r\n119\r\n",
                                    "'' is not a valid integer value."},
                      MalformedCase{"decimal", "1\r\n750.5\r\n500\r\n137\r\n119\r\n",
                                    "'750.5' is not a valid integer value."}),
    [](const auto &p) { return std::string(p.param.name); });

struct PromptCase {
    const char *name;
    QByteArray file;
    bool ask;
    const char *report; // empty: no report
};

class WallpaperPrompt : public MainWindow, public ::testing::WithParamInterface<PromptCase>
{};

TEST_P(WallpaperPrompt, FirstLineSetsTheAskFlag)
{
    home.writeFile(QStringLiteral("Data/configSetBg.ini"), GetParam().file);
    // The flag is preset to the opposite of the expected value, so only start() can bring it to
    // the expected one.
    wallpaperGlobals().askFlag = !GetParam().ask;
    start();
    EXPECT_EQ(wallpaperGlobals().askFlag, GetParam().ask);
    EXPECT_EQ(wallpaperGlobals().answer, 0);
    // An empty report string stands for no error at all.
    const QStringList reports =
        *GetParam().report ? QStringList{QString::fromUtf8(GetParam().report)} : QStringList{};
    EXPECT_EQ(test::reporter().errors, reports);
    EXPECT_EQ(home.readFile(QStringLiteral("Data/configSetBg.ini")), GetParam().file);
}

// As the cases show, 0 and −1 clear the flag and 5 sets it. Only the first line is read, and a
// line that cannot be read, or no line at all, leaves the flag set and is reported.
INSTANTIATE_TEST_SUITE_P(
    Files, WallpaperPrompt,
    ::testing::Values(PromptCase{"zero", "0\r\n", false, ""},
                      PromptCase{"minus_one", "-1\r\n", false, ""},
                      PromptCase{"five", "5\r\n", true, ""},
                      PromptCase{"only_first_line_counts", "0\r\n7\r\n", false, ""},
                      PromptCase{"word", "abc\r\n", true, "'abc' is not a valid integer value."},
                      PromptCase{"blank_line", "\r\n", true, "'' is not a valid integer value."},
                      PromptCase{"empty", "", true, "List index out of bounds (0)"}),
    [](const auto &p) { return std::string(p.param.name); });

TEST_F(MainWindow, ExitSavesTheMemoAndTheCloseImageTheBoundsToo)
{
    TMainFrm *w = start();
    w->show();
    w->rdtAbc->insertAtCaret(QStringLiteral("周六 爬山"));
    w->setGeometry(40, 50, 820, 560);
    // The exit menu saves the memo, but the width line stays 750 although the window was resized
    // to 820.
    w->N_ExitPrjClick();
    // Destroying the Application lets the next start() read everything from the files.
    app.reset();
    EXPECT_EQ(lines(QStringLiteral("Data/FormSize.ini"))[1], QStringLiteral("750"));

    w = start();
    w->show();
    EXPECT_EQ(w->rdtAbc->toPlainText(), QStringLiteral("周六 爬山"));
    QTextCursor end = w->rdtAbc->textCursor();
    end.movePosition(QTextCursor::End);
    w->rdtAbc->setTextCursor(end);
    w->rdtAbc->insertAtCaret(QStringLiteral("，带水"));
    // Partly off the screen: kept exactly in the file, and reopened wholly on the screen.
    w->setGeometry(-120, 50, 760, 540);
    // Through the chrome: hover shows the highlight, a click on it closes with saving.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5),
                     w->img_close_normal->mapToGlobal(QPointF(5, 5)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // A hover over the normal close image makes the highlight image visible, and only that image
    // takes the click.
    QApplication::sendEvent(w->img_close_normal, &move);
    ASSERT_TRUE(w->img_close_highlight->isVisible());
    QTest::mouseClick(w->img_close_highlight, Qt::LeftButton);
    // The file keeps the off-screen left of −120 exactly; only the reopened window is moved, to
    // left 0.
    EXPECT_EQ(lines(QStringLiteral("Data/FormSize.ini")),
              (QStringList{"1", "760", "540", "-120", "50"}));
    app.reset();

    w = start();
    w->show();
    EXPECT_EQ(w->rdtAbc->toPlainText(), QStringLiteral("周六 爬山，带水"));
    EXPECT_EQ(w->geometry(), QRect(0, 50, 760, 540));
}

TEST_F(MainWindow, TimerSavesOnlyWithASchemeIndexAndLoadedContent)
{
    // Scheme index 0: the timer saves nothing, and the clock's day, key 20130105, loads as empty.
    home.writeFile(QStringLiteral("Data/FormSize.ini"), "0\r\n750\r\n500\r\n0\r\n0\r\n");
    TMainFrm *w = start();
    w->show();
    w->rdtAbc->insertAtCaret(QStringLiteral("not yet"));
    w->tmrAutoSaveTimer();
    QByteArray stored;
    ASSERT_TRUE(app->dataModule()->loadMemoData(QStringLiteral("20130105"), &stored));
    EXPECT_TRUE(stored.isEmpty());
    app.reset();

    // Scheme index 2 with loaded content: the timer writes memodoc-encoded text, which decodes
    // back to "saved".
    home.writeFile(QStringLiteral("Data/FormSize.ini"), "2\r\n750\r\n500\r\n0\r\n0\r\n");
    w = start();
    w->show();
    EXPECT_TRUE(w->contentLoaded());
    w->rdtAbc->insertAtCaret(QStringLiteral("saved"));
    w->tmrAutoSaveTimer();
    ASSERT_TRUE(app->dataModule()->loadMemoData(QStringLiteral("20130105"), &stored));
    QTextDocument doc;
    ASSERT_TRUE(memodoc::decode(stored, &doc));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("saved"));
}

TEST_F(MainWindow, ADateChangeLoadsThatDatesMemo)
{
    TMainFrm *w = start();
    w->show();
    // The plain bytes "sunday" are stored without memodoc::encode and are still shown as that
    // text.
    ASSERT_TRUE(app->dataModule()->saveMemoData(QStringLiteral("20130106"), "sunday"));
    w->ChnCalendar1->setDateTime(QDateTime(QDate(2013, 1, 6), QTime(8, 0)));
    EXPECT_EQ(w->rdtAbc->toPlainText(), QStringLiteral("sunday"));
    EXPECT_TRUE(w->contentLoaded());
}

TEST(StartUp, ADamagedDatabaseEndsStartUpWithItsMessage)
{
    test::TempHome home;
    test::reporter().clear();
    // Garbage in place of the database makes start() fail with one message, create no main form,
    // and leave the file untouched.
    home.writeFile(QStringLiteral("Data/UserData.db"), "garbage");
    Application app;
    EXPECT_FALSE(app.start());
    EXPECT_EQ(app.mainForm(), nullptr);
    EXPECT_EQ(test::reporter().messages, QStringList{QStringLiteral("配置文件加载失败，请重试！")});
    EXPECT_EQ(home.readFile(QStringLiteral("Data/UserData.db")), QByteArray("garbage"));
}

// A first run creates the database and an A1.bmp of at least 1920 x 1080. A second run changes
// neither file, not even an A1.bmp that is no longer a bitmap.
TEST(StartUp, PreparesAWorkingFolderForANewUser)
{
    test::TempHome home;
    prepareWorkingFiles();
    EXPECT_TRUE(QFileInfo(home.path(QStringLiteral("Data/UserData.db"))).isFile());
    const QImage a1(home.path(QStringLiteral("source/DeskTopBG/A1.bmp")), "BMP");
    ASSERT_FALSE(a1.isNull());
    EXPECT_GE(a1.width(), 1920);
    EXPECT_GE(a1.height(), 1080);
    // A second run touches nothing.
    const QByteArray db = home.readFile(QStringLiteral("Data/UserData.db"));
    home.writeFile(QStringLiteral("source/DeskTopBG/A1.bmp"), "mine");
    prepareWorkingFiles();
    EXPECT_EQ(home.readFile(QStringLiteral("Data/UserData.db")), db);
    EXPECT_EQ(home.readFile(QStringLiteral("source/DeskTopBG/A1.bmp")), QByteArray("mine"));
}

} // namespace
