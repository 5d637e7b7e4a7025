// Where the user meets the yearly days: the dialog that adds one on a day or changes a stored
// one, the list of them all, and the search that finds them by name.
#include "NotesFixture.h"
#include "base/Clock.h"
#include "base/Gbk.h"
#include "notes/MemoSearchWindow.h"
#include "notes/YearlyDayDialog.h"
#include "notes/YearlyDayList.h"
#include "notes/YearlyDaysWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace tevuna {
namespace {

using yearly::YearlyDay;

// Fixture for the dialog, list and search window tests. `dm` comes from `NotesFixture`; as a
// base-class member it is built before `list`, so `list` can be bound to it here. The fixed clock
// gives every window the same "today".
class YearlyDayWindows : public test::NotesFixture
{
protected:
    // The base setup runs first, so the notes database exists before the fixed clock is installed
    // and before any window reads days through `list`.
    void SetUp() override
    {
        NotesFixture::SetUp();
        Clock::install(&clock);
    }
    // Removes the fixed clock so that no later test reads its frozen time.
    void TearDown() override { Clock::install(nullptr); }

    // Saves through `list` rather than `dm`, so the list's own copy and the database both hold the
    // day. `save` fills in `d.id`, so the returned copy can be compared with what is read back.
    // `EXPECT` rather than `ASSERT` lets the test go on after a failed save.
    YearlyDay stored(const QString &name, bool lunar, int month, int day, int firstYear)
    {
        YearlyDay d;
        d.name = name;
        d.lunar = lunar;
        d.month = month;
        d.day = day;
        d.firstYear = firstYear;
        EXPECT_TRUE(list.save(&d));
        return d;
    }
    // The days as a second reader of the database sees them.
    std::vector<YearlyDay> inDatabase()
    {
        // Reads through `dm` and not through `list`. Comparing the two shows that the list wrote
        // through to the database instead of only changing its own copy.
        std::vector<YearlyDay> days;
        EXPECT_TRUE(dm.loadYearlyDays(&days));
        return days;
    }

    // With today fixed at 2026-04-20, 1 May is 10 + 1 = 11 days away. 25 December is 10 + 31 + 30
    // + 31 + 31 + 30 + 31 + 30 + 25 = 249 days away. The list test's column texts expect exactly
    // these counts.
    FixedClock clock{QDateTime(QDate(2026, 4, 20), QTime(10, 0))};
    YearlyDayList list{dm};
};

// 28 January 2025 is 除夕, 腊月廿九 of the lunar year 2024: the first year follows the calendar
// chosen until the user sets it.
TEST_F(YearlyDayWindows, ADaysDialogOffersItsLunarDateAndStoresWhatWasTyped)
{
    // A dialog opened for a date starts on the lunar calendar. Its first year is the lunar year
    // 2024, not the Gregorian 2025 of the date.
    YearlyDayDialog dialog(list, QDate(2025, 1, 28));
    EXPECT_TRUE(dialog.rbLunar->isChecked());
    EXPECT_EQ(dialog.lblDate->text(), QStringLiteral("农历腊月廿九"));
    EXPECT_EQ(dialog.spnFirstYear->value(), 2024);
    dialog.rbGregorian->click();
    EXPECT_EQ(dialog.lblDate->text(), QStringLiteral("1月28日"));
    EXPECT_EQ(dialog.spnFirstYear->value(), 2025);
    // 28 January 2026 is already past on 2026-04-20, so the next time is 2027. The count is 2027 −
    // 2025 = 2.
    EXPECT_EQ(dialog.lblNext->text(), QStringLiteral("下一次：2027年1月28日，第 2 年"));
    dialog.rbLunar->click();
    EXPECT_EQ(dialog.spnFirstYear->value(), 2024);

    // OK stays disabled until a name is typed.
    EXPECT_FALSE(dialog.btnOK->isEnabled()) << "no name yet";
    EXPECT_EQ(dialog.edtName->placeholderText(), QStringLiteral("例如：妈妈生日"));
    EXPECT_EQ(dialog.cmbRemind->currentText(), QStringLiteral("不提醒"));
    EXPECT_FALSE(dialog.tmRemind->isEnabled());
    // The surrounding spaces are not stored: the saved name below is the trimmed text.
    dialog.edtName->setText(QStringLiteral("  外婆生日 "));
    EXPECT_TRUE(dialog.btnOK->isEnabled());
    // Choosing a reminder enables the time field, which starts at 09:00.
    dialog.cmbRemind->setCurrentText(QStringLiteral("提前 3 天"));
    EXPECT_TRUE(dialog.tmRemind->isEnabled());
    EXPECT_EQ(dialog.tmRemind->time(), QTime(9, 0));
    dialog.tmRemind->setTime(QTime(8, 30));
    dialog.btnOK->click();

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(inDatabase().size(), 1u);
    const YearlyDay day = inDatabase().front();
    EXPECT_EQ(day.name, QStringLiteral("外婆生日"));
    EXPECT_TRUE(day.lunar);
    EXPECT_EQ(day.month, 12);
    EXPECT_EQ(day.day, 29);
    EXPECT_FALSE(day.leap);
    EXPECT_EQ(day.firstYear, 2024);
    EXPECT_EQ(day.remindDaysBefore, 3);
    // Reminder times are stored as minutes after midnight: 8 × 60 + 30 = 510.
    EXPECT_EQ(day.remindMinutes, 8 * 60 + 30);
    // After saving, the list's copy and the database agree.
    EXPECT_EQ(list.days(), inDatabase());
}

// A 腊月三十 opened in a year whose 腊月 has 29 days stays a 三十; the first year the user
// gave stays when the calendar is switched and back.
TEST_F(YearlyDayWindows, AStoredDayIsChangedInPlaceAndKeepsItsDate)
{
    // `stored` gives the day its id. The dialog opened for it must update that same row rather
    // than add a new one.
    const YearlyDay eve = stored(QStringLiteral("爷爷忌日"), true, 12, 30, 1990);
    YearlyDayDialog dialog(list, eve);
    EXPECT_EQ(dialog.edtName->text(), eve.name);
    EXPECT_EQ(dialog.lblDate->text(), QStringLiteral("农历腊月三十"));
    // Switching calendars twice must not recompute the first year the user gave: 1990 survives.
    dialog.rbGregorian->click();
    dialog.rbLunar->click();
    EXPECT_EQ(dialog.spnFirstYear->value(), 1990);
    dialog.edtName->setText(QStringLiteral("爷爷的忌日"));
    dialog.btnOK->click();
    ASSERT_EQ(inDatabase().size(), 1u);
    // Only the name differs from the stored day. Id, date, first year and reminder stay unchanged,
    // in the single row that remains.
    YearlyDay expected = eve;
    expected.name = QStringLiteral("爷爷的忌日");
    EXPECT_EQ(inDatabase().front(), expected);
}

// In December, 妈妈生日 on 农历三月初八 is picked in the dialog, not by paging back to April;
// a leap month by 闰; a Gregorian day among the days its month has.
TEST_F(YearlyDayWindows, TheDateIsPickedInEitherCalendar)
{
    // The combo boxes hold lunar months and days: 12 months and 30 days, with index 0 as 正月.
    YearlyDayDialog dialog(list, QDate(2026, 12, 14));
    EXPECT_TRUE(dialog.rbLunar->isChecked());
    EXPECT_EQ(dialog.cmbMonth->count(), 12);
    EXPECT_EQ(dialog.cmbMonth->itemText(0), QStringLiteral("正月"));
    EXPECT_EQ(dialog.cmbMonth->itemText(11), QStringLiteral("腊月"));
    EXPECT_EQ(dialog.cmbDay->count(), 30);
    EXPECT_EQ(dialog.cmbDay->itemText(29), QStringLiteral("三十"));
    EXPECT_EQ(dialog.lblDate->text(), QStringLiteral("农历") + dialog.cmbMonth->currentText() +
                                          dialog.cmbDay->currentText())
        << "the day it was opened for";
    dialog.edtName->setText(QStringLiteral("妈妈生日"));
    // The indexes are zero-based: index 2 is 三月 and index 7 is 初八.
    dialog.cmbMonth->setCurrentIndex(2);
    dialog.cmbDay->setCurrentIndex(7);
    EXPECT_EQ(dialog.lblDate->text(), QStringLiteral("农历三月初八"));
    // The clock says 2026-04-20, so this year's 三月初八 on 24 April is still ahead.
    EXPECT_EQ(dialog.lblNext->text(), QStringLiteral("下一次：2026年4月24日")) << "on 2026-04-20";
    // With leap checked, index 5 is 六月 and index 9 is 初十, giving 闰六月初十.
    dialog.chkLeap->setChecked(true);
    dialog.cmbMonth->setCurrentIndex(5);
    dialog.cmbDay->setCurrentIndex(9);
    EXPECT_EQ(dialog.lblDate->text(), QStringLiteral("农历闰六月初十"));
    // `yearlyDay()` reads the day from the dialog's fields without saving anything.
    const YearlyDay leap = dialog.yearlyDay();
    EXPECT_TRUE(leap.lunar && leap.leap && leap.month == 6 && leap.day == 10);

    // To the Gregorian calendar: the date where that day falls; no 闰 there.
    dialog.rbGregorian->click();
    // The leap check box is hidden on the Gregorian calendar, and the day the dialog builds
    // carries no leap flag.
    EXPECT_FALSE(dialog.chkLeap->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.yearlyDay().leap);
    EXPECT_EQ(dialog.cmbMonth->itemText(0), QStringLiteral("1月"));
    EXPECT_EQ(dialog.cmbMonth->currentText(), QStringLiteral("7月"))
        << "六月初十 of 2026, a year without 闰六月";
    dialog.cmbMonth->setCurrentIndex(0);
    // Index 30 is the 31st, which January has.
    dialog.cmbDay->setCurrentIndex(30);
    EXPECT_EQ(dialog.lblDate->text(), QStringLiteral("1月31日"));
    // February always offers 29 days, so 29 February can be kept whatever the year. The 31st
    // chosen before lands on 2月29日.
    dialog.cmbMonth->setCurrentIndex(1);
    EXPECT_EQ(dialog.cmbDay->count(), 29) << "29 February is a day to keep";
    EXPECT_EQ(dialog.lblDate->text(), QStringLiteral("2月29日"));
    // April offers 30 days; index 23 is the 24th.
    dialog.cmbMonth->setCurrentIndex(3);
    EXPECT_EQ(dialog.cmbDay->count(), 30);
    dialog.cmbDay->setCurrentIndex(23);
    EXPECT_EQ(dialog.lblDate->text(), QStringLiteral("4月24日"));
    // Back to the lunar calendar: 24 April 2026 is 三月初八.
    dialog.rbLunar->click();
    EXPECT_EQ(dialog.lblDate->text(), QStringLiteral("农历三月初八"));
    dialog.btnOK->click();
    ASSERT_EQ(inDatabase().size(), 1u);
    const YearlyDay day = inDatabase().front();
    EXPECT_TRUE(day.lunar);
    EXPECT_EQ(day.month, 3);
    EXPECT_EQ(day.day, 8);
    EXPECT_FALSE(day.leap);
}

TEST_F(YearlyDayWindows, ADayThatCannotBeStoredKeepsTheDialogOpenAndSaysWhy)
{
    // A second connection drops the YearlyDay table behind the fixture's back, so the dialog's
    // save must fail.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(TDM::databasePath().toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE YearlyDay", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    YearlyDayDialog dialog(list, QDate(2026, 5, 1));
    // The failure is reported through `saveFailed`, whose message begins with the quoted name.
    QSignalSpy failed(&dialog, &YearlyDayDialog::saveFailed);
    dialog.edtName->setText(QStringLiteral("劳动纪念"));
    dialog.btnOK->click();
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0][0].toString().startsWith(QStringLiteral("没能保存“劳动纪念”：")))
        << failed[0][0].toString().toStdString();
    // The dialog is not accepted and keeps what was typed. The list gains nothing.
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.edtName->text(), QStringLiteral("劳动纪念")) << "what was typed stays";
    EXPECT_TRUE(list.days().empty());
}

TEST_F(YearlyDayWindows, TheListShowsTheNextFirstAndFollowsEditsAndDeletions)
{
    // The days are stored in the order December, May, April. The list below shows them by next
    // date instead: today first, then 11 and 249 days ahead. A first year of 0 gives no year
    // count, as in the December row.
    const YearlyDay christmas = stored(QStringLiteral("圣诞聚会"), false, 12, 25, 0);
    const YearlyDay may = stored(QStringLiteral("劳动纪念"), false, 5, 1, 2000);
    const YearlyDay today = stored(QStringLiteral("入职纪念"), false, 4, 20, 2020);
    YearlyDaysWindow window(list);
    QStringList asked;
    bool answer = false;
    // `confirm` replaces the question box. It records each question and returns `answer`, so the
    // test decides whether a deletion goes ahead.
    window.confirm = [&](const QString &question) {
        asked << question;
        return answer;
    };
    // Collects one column's text from every top-level row, in display order.
    const auto column = [&window](int c) {
        QStringList texts;
        for (int i = 0; i < window.lstDays->topLevelItemCount(); ++i)
            texts << window.lstDays->topLevelItem(i)->text(c);
        return texts;
    };
    EXPECT_EQ(window.windowTitle(), QStringLiteral("每年的日子"));
    EXPECT_FALSE(window.lblEmpty->isVisibleTo(&window));
    EXPECT_EQ(column(0), (QStringList{today.name, may.name, christmas.name}));
    EXPECT_EQ(column(1), (QStringList{QStringLiteral("4月20日"), QStringLiteral("5月1日"),
                                      QStringLiteral("12月25日")}));
    // Year counts come from the occurrence year minus the first year: 2026 − 2020 = 6 and 2026 −
    // 2000 = 26.
    EXPECT_EQ(column(2), (QStringList{QStringLiteral("2026年4月20日（今天），第 6 年"),
                                      QStringLiteral("2026年5月1日（还有 11 天），第 26 年"),
                                      QStringLiteral("2026年12月25日（还有 249 天）")}));
    EXPECT_EQ(column(3), (QStringList(3, QStringLiteral("不提醒"))));
    EXPECT_FALSE(window.btnDelete->isEnabled()) << "nothing selected";

    window.lstDays->setCurrentItem(window.lstDays->topLevelItem(1));
    EXPECT_EQ(window.selectedId(), may.id);
    // The first deletion is refused, so all three rows remain.
    window.btnDelete->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("“劳动纪念”")));
    EXPECT_EQ(inDatabase().size(), 3u) << "the user said no";
    answer = true;
    window.btnDelete->click();
    EXPECT_EQ(inDatabase().size(), 2u);
    EXPECT_EQ(column(0), (QStringList{today.name, christmas.name}));

    window.lstDays->setCurrentItem(window.lstDays->topLevelItem(1));
    // `editSelected` returns the dialog it opened for the current row. The test drives that dialog
    // and then checks the list.
    YearlyDayDialog *dialog = window.editSelected();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->edtName->text(), christmas.name);
    dialog->edtName->setText(QStringLiteral("平安夜聚会"));
    dialog->cmbRemind->setCurrentText(QStringLiteral("提前 7 天"));
    dialog->btnOK->click();
    EXPECT_EQ(column(0), (QStringList{today.name, QStringLiteral("平安夜聚会")}));
    // The reminder column shows the chosen days together with the default 09:00.
    EXPECT_EQ(column(3).last(), QStringLiteral("提前 7 天 09:00"));
    EXPECT_EQ(window.selectedId(), christmas.id) << "the changed row stays selected";

    answer = true;
    // Each pass selects the current first row and deletes it without the delete button; `answer`
    // is already true. Two passes empty the list, and the empty label appears.
    for (int i = 0; i < 2; ++i) {
        window.lstDays->setCurrentItem(window.lstDays->topLevelItem(0));
        window.deleteSelected();
    }
    EXPECT_TRUE(inDatabase().empty());
    EXPECT_TRUE(window.lblEmpty->isVisibleTo(&window));
}

TEST_F(YearlyDayWindows, SearchFindsADayByItsNameAtItsNextOccurrence)
{
    // Two yearly days and a memo are stored. The memo text is GBK-encoded bytes under the key
    // 20260102.
    stored(QStringLiteral("劳动纪念"), false, 5, 1, 2000);
    stored(QStringLiteral("圣诞聚会"), false, 12, 25, 0);
    // Plain GBK text is a memo too.
    ASSERT_TRUE(
        dm.saveMemoData(QStringLiteral("20260102"), gbk::encode(QStringLiteral("年终聚会"))));
    MemoSearchWindow search(dm);
    // Without this call, the search window would look only at memos.
    search.setYearlyDays(&list);
    // Waits, processing events, until the count label loses its "正在" prefix, that is, until the
    // search has finished. The wait is limited to 60 seconds.
    const auto settle = [&search] {
        EXPECT_TRUE(QTest::qWaitFor(
            [&search] { return !search.lblCount->text().startsWith(QStringLiteral("正在")); },
            60000));
    };
    // Only 劳动纪念 contains 纪念. Its hit shows the next occurrence, 2026-05-01, with its weekday and
    // the count 2026 − 2000 = 26.
    search.edtSearch->setText(QStringLiteral("纪念"));
    settle();
    ASSERT_EQ(search.lstHits->count(), 1);
    EXPECT_EQ(search.lstHits->item(0)->text(),
              QStringLiteral("2026年5月1日（五）  每年：劳动纪念（5月1日，第 26 年）"));
    EXPECT_EQ(search.lblCount->text(), QStringLiteral("1 个每年的日子含有“纪念”："));
    QSignalSpy chosen(&search, &MemoSearchWindow::dateChosen);
    // Clicking a yearly-day hit emits `dateChosen` with that occurrence's date.
    search.lstHits->itemClicked(search.lstHits->item(0));
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].toDate(), QDate(2026, 5, 1));

    // A memo and a yearly day: the day comes first.
    search.edtSearch->setText(QStringLiteral("聚会"));
    // The yearly day is listed before the memo, even though the memo's date of 2 January is
    // earlier. The label counts each kind separately.
    settle();
    ASSERT_EQ(search.lstHits->count(), 2);
    EXPECT_TRUE(search.lstHits->item(0)->text().contains(QStringLiteral("每年：圣诞聚会")));
    EXPECT_TRUE(search.lstHits->item(1)->text().startsWith(QStringLiteral("2026年1月2日")));
    EXPECT_EQ(search.lblCount->text(), QStringLiteral("1 个每年的日子和 1 天的记事含有“聚会”："));
}

} // namespace
} // namespace tevuna
