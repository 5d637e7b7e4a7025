/*
 * Drives the main window's apply-to-desktop click through a started Application whose desktop back
 * end is swapped for FakeDesktop, so nothing on the machine changes. Each start writes one
 * single-colour BMP per name in kColors into a temporary home, an optional picture list and the
 * prompt setting, then starts the application. After a click, applyOnce reads the composed Mix.bmp
 * and maps its corner colour back to a file name, which lets the tests follow the rotation,
 * skipped or unreadable pictures, the card's rectangle and the per-monitor output. The monitor
 * layout comes from TEVUNA_MONITORS, which is set before each start and cleared in TearDown.
 */
#include "app/Application.h"
#include "base/Clock.h"
#include "base/LineFile.h"
#include "notes/MemoBox.h"
#include "support/TestSupport.h"
#include "wallpaper/MonitorComposite.h"
#include "wallpaper/Picture.h"
#include "wallpaper/desktop/DesktopWallpaper.h"
#include "wallpaper/uGlobal.h"
#include "wallpaper/uInfoFrm.h"
#include "window/uMain.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tevuna;

namespace {

// Records the pictures it is asked to show instead of changing this machine's desktop.
class FakeDesktop : public DesktopWallpaper
{
public:
    // shown is the fixture's list and is appended to on every accepted picture; works set to false
    // turns the fake into a desktop that refuses every request.
    explicit FakeDesktop(QStringList *shown, bool works = true) : m_shown(shown), m_works(works) {}
    bool set(const QString &path, QString *error) override
    {
        // A refusing desktop records nothing and supplies the error text that the failure test
        // later expects to find inside the user's message.
        if (!m_works) {
            *error = QStringLiteral("桌面拒绝了");
            return false;
        }
        *m_shown << path;
        return true;
    }
    // Keeps the whole request for inspection, then goes through set with the first entry, so shown
    // and the refusal behave exactly as for a single picture; first() needs at least one entry.
    bool setPerMonitor(const QList<MonitorPicture> &pictures, QString *error) override
    {
        perMonitor = pictures;
        return set(pictures.first().path, error);
    }
    bool needsFreshPath() const override { return false; }
    // The last per-monitor request; it stays empty when the window only called set.
    QList<MonitorPicture> perMonitor;

private:
    QStringList *m_shown;
    bool m_works;
};

// Each background is one plain colour, so the composite tells which one was used.
const QHash<QString, QColor> kColors{{"A1.bmp", QColor(10, 10, 10)},
                                     {"P1.bmp", QColor(200, 0, 0)},
                                     {"P2.bmp", QColor(0, 200, 0)},
                                     {"P3.bmp", QColor(0, 0, 200)}};

class ApplyToDesktop : public ::testing::Test
{
protected:
    // Starts with the wallpaper prompt off unless asked, and the given list file.
    void start(const QStringList &list, bool ask = false, QSize pictureSize = QSize(1024, 768),
               const QByteArray &monitors = "default:1024x768+0+0")
    {
        test::reporter().clear();
        // Set before the Application starts so the monitor lookup sees this layout: entries are
        // NAME:WxH+X+Y separated by commas, and, as the per-monitor test uses it, @2 gives a
        // device pixel ratio of 2 and a trailing * marks the primary.
        qputenv("TEVUNA_MONITORS", monitors);
        home.writeFile(QStringLiteral("Data/configSetBg.ini"), ask ? "1\r\n" : "0\r\n");
        // Every start rewrites all the backgrounds, so a picture removed or damaged earlier in a
        // test is whole again after a restart.
        for (auto it = kColors.begin(); it != kColors.end(); ++it) {
            QImage image(pictureSize, QImage::Format_RGB888);
            image.fill(it.value());
            QDir().mkpath(home.path(QStringLiteral("source/DeskTopBG")));
            writeBmp(image, home.path(QStringLiteral("source/DeskTopBG/") + it.key()));
        }
        // With an empty list no file is written, and the application is left to create its default
        // list.
        if (!list.isEmpty())
            linefile::write(home.path(QStringLiteral("Data/BGPicList.ini")), list);
        app = std::make_unique<Application>();
        ASSERT_TRUE(app->start());
        // The fixture keeps a raw pointer while the Application owns the fake; it is installed
        // after start, before any click.
        auto desktop = std::make_unique<FakeDesktop>(&shown);
        fakeDesktop = desktop.get();
        app->setDesktop(std::move(desktop));
        w = app->mainForm();
        w->show();
    }
    // Only pixel (0,0) is read: the card sits away from the top-left corner, so that pixel always
    // carries the plain background colour.
    QColor usedBackground()
    {
        return QColor(
            readPicture(home.path(QStringLiteral("source/DeskTopBG/Mix.bmp"))).pixel(0, 0));
    }
    // Applies once and names the background that ended up in Mix.bmp.
    QString applyOnce()
    {
        // Removing Mix.bmp first means a file found afterwards was written by this click; no file
        // gives "-", and a colour outside kColors gives "?".
        QFile::remove(home.path(QStringLiteral("source/DeskTopBG/Mix.bmp")));
        w->imgAppToDeskClick();
        if (!QFile::exists(home.path(QStringLiteral("source/DeskTopBG/Mix.bmp"))))
            return QStringLiteral("-");
        return kColors.key(usedBackground(), QStringLiteral("?"));
    }

    // The variable is process-wide, so it is cleared to keep the layout from leaking into other
    // tests.
    void TearDown() override { qunsetenv("TEVUNA_MONITORS"); }

    test::TempHome home;
    FakeDesktop *fakeDesktop = nullptr;
    FixedClock clock{QDateTime(QDate(2020, 8, 3), QTime(9, 0))};
    std::unique_ptr<Application> app;
    TMainFrm *w = nullptr;
    QStringList shown;
};

TEST_F(ApplyToDesktop, TheDefaultListAlwaysUsesA1AndReturnsToIndexOne)
{
    start({});
    EXPECT_EQ(w->picIndex(), 0) << "the list file was just created";
    EXPECT_EQ(applyOnce(), QStringLiteral("A1.bmp"));
    EXPECT_EQ(w->picIndex(), 1);
    EXPECT_EQ(applyOnce(), QStringLiteral("A1.bmp"));
    EXPECT_EQ(w->picIndex(), 1);
    EXPECT_EQ(shown.size(), 2);
    EXPECT_TRUE(test::reporter().messages.isEmpty());
}

TEST_F(ApplyToDesktop, RotatesDownwardsThroughTheList)
{
    start({"A1.bmp", "P1.bmp", "P2.bmp", "P3.bmp"});
    QStringList used;
    for (int k = 0; k < 5; ++k)
        used << applyOnce();
    // The index starts at the last entry and moves down on each apply, wrapping from 1 back to the
    // last entry, so the indices go 3, 2, 1, 3, 2 and A1 at index 0 is never used.
    EXPECT_EQ(used, (QStringList{"P3.bmp", "P2.bmp", "P1.bmp", "P3.bmp", "P2.bmp"}));
}

TEST_F(ApplyToDesktop, AMissingPictureMovesTheIndexUpAndConsumesTheClick)
{
    start({"A1.bmp", "P1.bmp", "P2.bmp", "P3.bmp"});
    QFile::remove(home.path(QStringLiteral("source/DeskTopBG/P3.bmp")));
    ASSERT_EQ(w->picIndex(), 3);
    EXPECT_EQ(applyOnce(), QStringLiteral("-"));
    // The click that finds P3 missing composes nothing and shows nothing, yet leaves the index at
    // 1, so the next click uses P1 and wraps to 3.
    EXPECT_EQ(w->picIndex(), 1);
    EXPECT_TRUE(shown.isEmpty());
    // The card's own image, Content.bmp, is still written even though no background was found.
    EXPECT_TRUE(QFile::exists(home.path(QStringLiteral("source/DeskTopBG/Content.bmp"))));
    EXPECT_EQ(applyOnce(), QStringLiteral("P1.bmp"));
    EXPECT_EQ(w->picIndex(), 3);
    EXPECT_TRUE(test::reporter().messages.isEmpty());
}

// One picture that cannot be read costs one click, named in the message; the rotation goes
// on past it, and comes back to it (it may have been mended meanwhile).
TEST_F(ApplyToDesktop, AnUnreadablePictureIsSteppedPast)
{
    start({"A1.bmp", "P1.bmp", "P2.bmp", "P3.bmp"});
    home.writeFile(QStringLiteral("source/DeskTopBG/P3.bmp"), "not a picture");
    EXPECT_EQ(applyOnce(), QStringLiteral("-"));
    ASSERT_EQ(test::reporter().messages.size(), 1);
    EXPECT_TRUE(test::reporter().messages[0].contains(QStringLiteral("P3.bmp")));
    QStringList used;
    for (int k = 0; k < 3; ++k)
        used << applyOnce();
    // After the failing P3 the rotation goes on with P2 and P1, then wraps back to P3 and fails
    // again, so only two pictures reach the desktop.
    EXPECT_EQ(used, (QStringList{"P2.bmp", "P1.bmp", "-"}));
    EXPECT_EQ(shown.size(), 2);
}

TEST_F(ApplyToDesktop, TheCardCoversItsBlockAndNothingElse)
{
    // Both entries are P1, so whichever index the rotation uses, the background is red.
    start({"P1.bmp", "P1.bmp"});
    w->rdtAbc->setPlainText(QStringLiteral("开会"));
    ASSERT_EQ(applyOnce(), QStringLiteral("P1.bmp"));
    const QImage mix = readPicture(home.path(QStringLiteral("source/DeskTopBG/Mix.bmp")));
    ASSERT_EQ(mix.size(), QSize(1024, 768));
    // White card over red: 60 % white, 40 % red, rounded down.
    EXPECT_EQ(QColor(mix.pixel(742 + 5, 30 + 170)), QColor(233, 153, 153));
    EXPECT_EQ(QColor(mix.pixel(971, 449)), QColor(233, 153, 130)) << "the card's border";
    // One pixel outside each edge of the card the background stays pure red.
    for (const QPoint p : {QPoint(741, 100), QPoint(972, 100), QPoint(800, 29), QPoint(800, 450)})
        EXPECT_EQ(QColor(mix.pixel(p)), QColor(200, 0, 0)) << p.x() << "," << p.y();
    ASSERT_EQ(shown.size(), 1);
}

TEST_F(ApplyToDesktop, CancellingTheConfirmationChangesNothing)
{
    start({"A1.bmp", "P1.bmp", "P2.bmp"}, true);
    const int index = w->picIndex();
    bool asked = false;
    // The zero-delay timer fires inside the modal dialog's own event loop, so it can find the
    // dialog as the active modal widget and press cancel.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TInforFrm *>(QApplication::activeModalWidget());
        asked = dialog != nullptr;
        if (dialog)
            dialog->btncancel->click();
    });
    w->imgAppToDeskClick();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(QFile::exists(home.path(QStringLiteral("source/DeskTopBG/Content.bmp"))));
    EXPECT_FALSE(QFile::exists(home.path(QStringLiteral("source/DeskTopBG/Mix.bmp"))));
    // Cancelling happens before anything is written, so neither image exists and the index is
    // unchanged.
    EXPECT_EQ(w->picIndex(), index);
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(ApplyToDesktop, FailuresEndWithAMessageAndNoBrokenWallpaper)
{
    // A damaged background that never loaded before: nothing to compose.
    start({"A1.bmp", "A1.bmp"});
    home.writeFile(QStringLiteral("source/DeskTopBG/A1.bmp"), "not a picture");
    EXPECT_EQ(applyOnce(), QStringLiteral("-"));
    ASSERT_EQ(test::reporter().messages.size(), 1);
    EXPECT_TRUE(test::reporter().messages[0].startsWith(QStringLiteral("加载失败！")));
    EXPECT_TRUE(test::reporter().messages[0].contains(QStringLiteral("A1.bmp")));
    EXPECT_TRUE(shown.isEmpty());

    // An empty list file: the list is empty.
    app.reset();
    // picList lives in wallpaperGlobals() rather than in the Application, so it is cleared here to
    // keep the previous start's list from carrying over.
    wallpaperGlobals().picList.clear();
    // Written before start({}), which writes no list of its own, so the application reads this
    // empty file.
    home.writeFile(QStringLiteral("Data/BGPicList.ini"), QByteArray());
    start({});
    EXPECT_EQ(applyOnce(), QStringLiteral("-"));
    ASSERT_EQ(test::reporter().messages.size(), 1);
    EXPECT_TRUE(test::reporter().messages[0].contains(QStringLiteral("选择壁纸")));

    // A desktop that refuses: Mix.bmp is still written, and the user learns where it is.
    app.reset();
    start({"P2.bmp", "P2.bmp"});
    // Replacing the desktop after start leaves the composition untouched, so Mix.bmp is still
    // written and applyOnce still reports P2.
    app->setDesktop(std::make_unique<FakeDesktop>(&shown, false));
    EXPECT_EQ(applyOnce(), QStringLiteral("P2.bmp"));
    ASSERT_EQ(test::reporter().messages.size(), 1);
    EXPECT_TRUE(test::reporter().messages[0].contains(QStringLiteral("Mix.bmp")));
    EXPECT_TRUE(test::reporter().messages[0].contains(QStringLiteral("桌面拒绝了")));
}

TEST_F(ApplyToDesktop, SmallPicturesAreScaledToTheMonitor)
{
    start({"P3.bmp", "P3.bmp"}, false, QSize(200, 150));
    EXPECT_EQ(applyOnce(), QStringLiteral("P3.bmp"));
    EXPECT_EQ(readPicture(home.path(QStringLiteral("source/DeskTopBG/Mix.bmp"))).size(),
              QSize(1024, 768));
}

// Full HD beside a 4K monitor at 200 %, the 4K one primary: each gets a picture of its own real
// pixels, the card on the primary at twice the pixels, and then on the one the user chose.
TEST_F(ApplyToDesktop, EachMonitorGetsItsOwnPictureAndOneOfThemTheCard)
{
    // DP-1 is 1920×1080 at ratio 1; HDMI-1 is 1920×1080 logical at ratio 2 and primary, so its
    // picture is 3840×2160 pixels; the primary's picture comes first as Mix.bmp and the other is
    // Mix.2.bmp.
    start({"P1.bmp", "P1.bmp"}, false, QSize(1024, 768),
          "DP-1:1920x1080+0+0,HDMI-1:1920x1080+1920+0@2*");
    w->rdtAbc->setPlainText(QStringLiteral("开会"));
    ASSERT_EQ(applyOnce(), QStringLiteral("P1.bmp"));
    const QString folder = home.path(QStringLiteral("source/DeskTopBG/"));
    ASSERT_EQ(fakeDesktop->perMonitor.size(), 2);
    EXPECT_EQ(fakeDesktop->perMonitor[0].monitor.name, QStringLiteral("HDMI-1"));
    EXPECT_EQ(fakeDesktop->perMonitor[0].path, folder + QStringLiteral("Mix.bmp"));
    EXPECT_EQ(fakeDesktop->perMonitor[1].monitor.name, QStringLiteral("DP-1"));
    EXPECT_EQ(fakeDesktop->perMonitor[1].path, folder + QStringLiteral("Mix.2.bmp"));

    const QColor red(200, 0, 0);
    // Probes 5 pixels inside the card's top-right corner, with the 52 and 30 margins scaled by the
    // ratio: at ratio 2 on a 3840-wide picture that is x = 3840 − 104 − 5 = 3731, y = 65.
    const auto hasCard = [](const QImage &mix, double dpr) {
        const QPoint inCard(mix.width() - int(52 * dpr) - 5, int(30 * dpr) + 5);
        return QColor(mix.pixel(inCard)) != QColor(200, 0, 0);
    };
    QImage primary = readPicture(folder + QStringLiteral("Mix.bmp"));
    QImage second = readPicture(folder + QStringLiteral("Mix.2.bmp"));
    ASSERT_EQ(primary.size(), QSize(3840, 2160));
    ASSERT_EQ(second.size(), QSize(1920, 1080));
    EXPECT_TRUE(hasCard(primary, 2));
    // The 230-wide card doubles to 460 pixels at ratio 2, so column 3275 lies just left of the
    // card and is red while 3277 lies inside it.
    EXPECT_EQ(QColor(primary.pixel(3840 - 104 - 460 - 1, 100)), red) << "the card is 460 wide";
    EXPECT_NE(QColor(primary.pixel(3840 - 104 - 460 + 1, 100)), red);
    EXPECT_FALSE(hasCard(second, 1));

    // Choosing DP-1 in the saved layout moves the card onto the second picture, where at ratio 1
    // the column just left of the card is 1920 − 52 − 230 − 1 = 1637.
    writeWallpaperLayout({PictureFit::Cover, QStringLiteral("DP-1")});
    ASSERT_EQ(applyOnce(), QStringLiteral("P1.bmp"));
    primary = readPicture(folder + QStringLiteral("Mix.bmp"));
    second = readPicture(folder + QStringLiteral("Mix.2.bmp"));
    EXPECT_FALSE(hasCard(primary, 2));
    EXPECT_TRUE(hasCard(second, 1));
    EXPECT_EQ(QColor(second.pixel(1920 - 52 - 230 - 1, 100)), red);
}

} // namespace
