// The chosen day's almanac in the main window: what the brief and the full panel say, the
// day's tooltip, the 干支 after the chosen date, the card's lines behind 卡片上显示宜忌, and
// 显示黄历 taking all of it away.
#include "app/Application.h"
#include "base/AlmanacText.h"
#include "base/Clock.h"
#include "calendarview/ChnCalendarPicker.h"
#include "process/Commands.h"
#include "support/TestSupport.h"
#include "window/AlmanacPanel.h"
#include "window/uMain.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>

#include <gtest/gtest.h>

using namespace tevuna;

namespace {

class AlmanacInWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::reporter().clear();
        Clock::install(&clock);
        home.writeFile(QStringLiteral("Data/FormSize.ini"), "1\r\n750\r\n500\r\n0\r\n0\r\n");
        app = std::make_unique<Application>();
        ASSERT_TRUE(app->start());
        w = app->mainForm();
        w->show();
        QApplication::setActiveWindow(w);
    }
    void TearDown() override
    {
        app.reset();
        Clock::install(nullptr);
    }
    QString labelText(QWidget *panel, const char *name) const
    {
        const auto *label = panel->findChild<QLabel *>(QString::fromLatin1(name));
        return label && label->isVisibleTo(panel) ? label->accessibleName() : QString();
    }
    QString selectedLine() const
    {
        return w->ChnCalendar1->findChild<QLabel *>(QStringLiteral("lblSelected"))->text();
    }
    // The card's pixels of the 宜 green and the 忌 red in the memo's rectangle, after an apply.
    std::pair<int, int> almanacOnCard()
    {
        w->runRequest(commandOfRequest(QStringLiteral("apply")));
        const QImage card(home.path(QStringLiteral("source/DeskTopBG/Content.bmp")));
        EXPECT_FALSE(card.isNull());
        int green = 0, red = 0;
        for (int y = 180; y < 260; ++y) {
            for (int x = 10; x < 220; ++x) {
                const QRgb px = card.pixel(x, y);
                green += qGreen(px) - qRed(px) > 40 && qGreen(px) - qBlue(px) > 20;
                red += qRed(px) - qGreen(px) > 60 && qRed(px) - qBlue(px) > 60;
            }
        }
        return {green, red};
    }

    test::TempHome home;
    FixedClock clock{QDateTime(QDate(2026, 2, 13), QTime(9, 0))};
    std::unique_ptr<Application> app;
    TMainFrm *w = nullptr;
};

TEST_F(AlmanacInWindow, ShowsTheChosenDayAndHidesWithItsSetting)
{
    const QDate day(2026, 2, 12);
    w->ChnCalendar1->setDateTime(QDateTime(day, QTime(0, 0)));
    AlmanacPanel *brief = w->almanacPanel;
    AlmanacPanel *full = w->almanacFull;
    ASSERT_TRUE(brief && full);
    EXPECT_TRUE(brief->isVisible());
    EXPECT_FALSE(full->isVisible()) << "the full panel waits for 详细";
    EXPECT_EQ(labelText(brief, "almanacYi"), QStringLiteral("宜：修饰垣墙 平治道涂 祭祀 馀事勿取"));
    EXPECT_EQ(labelText(brief, "almanacJi"), QStringLiteral("忌：诸事不宜"));
    EXPECT_EQ(labelText(brief, "almanacChongSha"),
              QStringLiteral("冲猪（辛亥） 煞东  值神：天德（黄道）"));

    // 详细 opens the whole almanac over the welcome text; 收起 closes it.
    emit brief->toggled();
    EXPECT_TRUE(full->isVisible());
    EXPECT_EQ(full->texts(),
              (QStringList{QStringLiteral("黄历  丙午年 庚寅月 丁巳日"),
                           QStringLiteral("宜：修饰垣墙 平治道涂 祭祀 馀事勿取"),
                           QStringLiteral("忌：诸事不宜"), QStringLiteral("冲猪（辛亥） 煞东"),
                           QStringLiteral("值神：天德（黄道）  建除：平  星宿：斗（吉）"),
                           QStringLiteral("彭祖百忌：丁不剃头头必生疮 巳不远行财物伏藏"),
                           QStringLiteral("喜神：正南  福神：东南  财神：西南")}));
    // Another day follows in both.
    w->ChnCalendar1->setDateTime(QDateTime(day.addDays(1), QTime(0, 0)));
    EXPECT_EQ(full->texts().value(0), QStringLiteral("黄历  丙午年 庚寅月 戊午日"));
    EXPECT_TRUE(labelText(brief, "almanacYi").startsWith(QStringLiteral("宜：造车器 纳采")));
    emit full->toggled();
    EXPECT_FALSE(full->isVisible());

    // The day's tooltip adds its 宜 and 忌; the line under the grid names the 干支.
    EXPECT_EQ(w->ChnCalendar1->extraDayNote(day),
              (QStringList{QStringLiteral("宜：修饰垣墙 平治道涂 祭祀 馀事勿取"),
                           QStringLiteral("忌：诸事不宜")}));
    EXPECT_TRUE(selectedLine().endsWith(QStringLiteral("  丙午年 庚寅月 戊午日")))
        << selectedLine().toStdString();
    // A note under the grid keeps its room: the 干支 gives way to it.
    const QString note = w->ChnCalendar1->note();
    w->ChnCalendar1->setNote(QStringLiteral("10:00 看牙医（人民医院口腔科）"));
    EXPECT_FALSE(selectedLine().contains(QStringLiteral("戊午日"))) << selectedLine().toStdString();
    w->ChnCalendar1->setNote(note);
    EXPECT_TRUE(selectedLine().contains(QStringLiteral("戊午日")));

    // Off: no panel, no tooltip lines, and the menu says so the next time it opens.
    emit w->N_SettingsMenu->aboutToShow();
    ASSERT_TRUE(w->N_ShowAlmanac && w->N_CardAlmanac);
    EXPECT_TRUE(w->N_ShowAlmanac->isChecked());
    EXPECT_FALSE(w->N_CardAlmanac->isChecked()) << "the card lists no 宜忌 until asked";
    emit brief->toggled();
    w->N_ShowAlmanac->trigger();
    EXPECT_FALSE(almanac::shown());
    EXPECT_FALSE(brief->isVisible());
    EXPECT_FALSE(full->isVisible());
    EXPECT_TRUE(w->ChnCalendar1->extraDayNote(day).isEmpty());
    emit w->N_SettingsMenu->aboutToShow();
    EXPECT_FALSE(w->N_ShowAlmanac->isChecked());
    EXPECT_FALSE(w->N_CardAlmanac->isEnabled());
    // The choice is kept in its file across starts.
    app.reset();
    app = std::make_unique<Application>();
    ASSERT_TRUE(app->start());
    w = app->mainForm();
    w->show();
    EXPECT_FALSE(w->almanacPanel->isVisible());
    w->N_ShowAlmanac->trigger();
    EXPECT_TRUE(w->almanacPanel->isVisible());
    EXPECT_EQ(test::reporter().errors, QStringList());
}

TEST_F(AlmanacInWindow, TheCardListsTheDaysYiAndJiOnlyWhenAsked)
{
    // 2026-02-13 (today): 宜 and 忌 both hold activities.
    const auto [greenBefore, redBefore] = almanacOnCard();
    EXPECT_EQ(greenBefore, 0);
    EXPECT_EQ(redBefore, 0);
    emit w->N_SettingsMenu->aboutToShow();
    w->N_CardAlmanac->trigger();
    EXPECT_TRUE(almanac::onCard());
    const auto [green, red] = almanacOnCard();
    EXPECT_GT(green, 50);
    EXPECT_GT(red, 30);
    // 显示黄历 off takes them off the card too, whatever the card's own setting says.
    w->N_ShowAlmanac->trigger();
    EXPECT_EQ(almanacOnCard(), (std::pair{0, 0}));
}

// The panel's long lines: cut between words, never inside one, the last ending in "…".
TEST(AlmanacPanelText, FitsToLines)
{
    QFont font;
    font.setPixelSize(12);
    const QFontMetrics m(font);
    const QString words =
        QStringLiteral("祭祀 祈福 求嗣 开光 拆卸 修造 动土 上梁 安床 置产 栽种 破土");
    const int width = m.horizontalAdvance(QStringLiteral("祭祀 祈福 求嗣 开光"));
    struct Case {
        int lines;
        QString expected;
    };
    for (const Case &c :
         {Case{1, m.elidedText(words, Qt::ElideRight, width)},
          Case{2, QStringLiteral("祭祀 祈福 求嗣 开光\n") +
                      m.elidedText(words.mid(12), Qt::ElideRight, width)},
          Case{3,
               QStringLiteral("祭祀 祈福 求嗣 开光\n拆卸 修造 动土 上梁\n安床 置产 栽种 破土")}}) {
        const QString got = fitToLines(words, font, width, c.lines);
        EXPECT_EQ(got, c.expected) << c.lines;
        for (const QString &line : got.split('\n'))
            EXPECT_LE(m.horizontalAdvance(line), width);
    }
    EXPECT_EQ(fitToLines(QStringLiteral("祭祀"), font, width, 2), QStringLiteral("祭祀"));
}

} // namespace
