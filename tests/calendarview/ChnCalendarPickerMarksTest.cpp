// What the month shows beyond the day texts: 休/班 badges from the rest-day schedule, the days
// that hold a memo, the yearly days, and today's cell while another day is chosen.
#include "base/Clock.h"
#include "calendarview/ChnCalendarPicker.h"
#include "calendarview/ChnCalendarPickerModel.h"
#include "calendarview/ChnCalendarPicker_p.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QHelpEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

namespace tevuna {
namespace {

namespace cal = calendar;

QDateTime at(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// "休" / "班" / "-" for every day of the shown month, in day order.
std::string restRow(const ChnCalendarPickerModel &model)
{
    std::string row;
    for (int i = 1; i <= ChnCalendarPickerModel::kLastDayCell; ++i) {
        const TDayCell &c = model.cell(i);
        if (!c.HasDate)
            continue;
        const std::string_view text = cal::RestKindText(c.Rest);
        row += text.empty() ? "-" : std::string(text);
    }
    return row;
}

struct MonthCase {
    const char *name;
    QDateTime shown;
    std::vector<cal::RestDay> added; // the user's lines
    const char *row;                 // one mark a day, from the 1st
};

class RestBadges : public ::testing::TestWithParam<MonthCase>
{};

TEST_P(RestBadges, MarkEveryDayOfTheMonth)
{
    const MonthCase &c = GetParam();
    cal::RestSchedule schedule;
    schedule.setAddedDays(c.added);
    ChnCalendarPickerModel model;
    model.setRestSchedule(&schedule);
    model.setDateTime(c.shown);
    EXPECT_EQ(restRow(model), c.row);
}

INSTANTIATE_TEST_SUITE_P(
    Months, RestBadges,
    ::testing::Values(
        // 春节 2026: 15 to 23 February off (two weekends inside), 14 and 28 February worked.
        MonthCase{"February2026", at(2026, 2, 10), {}, "-------------班休休休休休休休休休----班"},
        // 国庆节 with 中秋 2025: 1 to 8 October off, Saturday 11 October worked.
        MonthCase{"October2025", at(2025, 10, 20), {}, "休休休休休休休休--班--------------------"},
        // A make-up Sunday: 28 September 2025.
        MonthCase{"September2025", at(2025, 9, 1), {}, "---------------------------班--"},
        // The user's line overrides a shipped day and adds a year the table does not know.
        MonthCase{
            "FebruaryWithAnOverride",
            at(2026, 2, 1),
            {{20260224, cal::RestKind::Rest, "多休一天"}, {20260214, cal::RestKind::Rest, ""}},
            "-------------休休休休休休休休休休休---班"},
        MonthCase{
            "AYearOnlyTheUserKnows",
            at(2027, 2, 1),
            {{20270206, cal::RestKind::Work, "春节"}, {20270211, cal::RestKind::Rest, "春节"}},
            "-----班----休-----------------"}),
    [](const ::testing::TestParamInfo<MonthCase> &param) { return std::string(param.param.name); });

TEST(RestBadges, NoScheduleNoBadgesAndANewScheduleRebuildsTheMonth)
{
    ChnCalendarPickerModel model;
    model.setDateTime(at(2026, 2, 16));
    EXPECT_EQ(restRow(model), std::string(28, '-'));
    const cal::RestSchedule schedule;
    model.setRestSchedule(&schedule);
    EXPECT_EQ(model.cell(model.chosenCell()).Rest, cal::RestKind::Rest);
    EXPECT_EQ(model.cell(model.chosenCell()).RestName, QStringLiteral("春节"));
    model.setRestSchedule(nullptr);
    EXPECT_EQ(model.cell(model.chosenCell()).Rest, cal::RestKind::None);
}

TEST(MemoMarks, OnlyTheShownMonthsDaysAreMarkedAndMarksFollowTheMonth)
{
    ChnCalendarPickerModel model;
    model.setDateTime(at(2026, 2, 10));
    EXPECT_EQ(model.firstShownDay(), QDate(2026, 2, 1));
    EXPECT_EQ(model.lastShownDay(), QDate(2026, 2, 28));
    model.setMemoDates({QDate(2026, 2, 3), QDate(2026, 3, 1), QDate(2026, 1, 31)});
    const auto marked = [&model] {
        QList<int> days;
        for (int i = 1; i <= ChnCalendarPickerModel::kCellCount; ++i) {
            if (model.cell(i).HasMemo)
                days << model.cell(i).Day;
        }
        return days;
    };
    EXPECT_EQ(marked(), QList<int>{3});
    model.setDateTime(at(2026, 3, 5));
    EXPECT_EQ(marked(), QList<int>{1}) << "the set stays; the new month takes its days";
    model.setMemoDates({});
    EXPECT_TRUE(marked().isEmpty()) << "an emptied memo loses its mark";
}

TEST(TodayMark, TodaysCellIsKnownWhileAnotherDayIsChosen)
{
    ChnCalendarPickerModel model;
    model.setToday(QDate(2026, 12, 12));
    EXPECT_EQ(model.todayCell(), 0) << "no month yet";
    model.setDateTime(at(2026, 12, 25));
    // December 2026 starts on a Tuesday: the 1st is cell 3.
    EXPECT_EQ(model.todayCell(), 14);
    EXPECT_EQ(model.cell(14).Day, 12);
    EXPECT_NE(model.chosenCell(), model.todayCell());
    model.setDateTime(at(2027, 1, 12));
    EXPECT_EQ(model.todayCell(), 0) << "today is not in January";
    model.setToday(QDate(2027, 1, 1));
    EXPECT_EQ(model.cell(model.todayCell()).Day, 1);
}

// --- the control as drawn -------------------------------------------------------------------

// The control at the main window's size, drawn at a scale, as a user with that display sees it.
QImage drawn(TChnCalendar &w, qreal scale)
{
    QImage image((QSizeF(w.size()) * scale).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    w.render(&image);
    return image;
}

// How many pixels of a rectangle (in the control's own pixels) are near a colour.
int pixelsNear(const QImage &image, QRect r, const QColor &color, qreal scale)
{
    const QRect device(QPointF(r.topLeft()).toPoint() * scale, r.size() * scale);
    int n = 0;
    for (int y = device.top(); y <= device.bottom(); ++y) {
        for (int x = device.left(); x <= device.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                    std::abs(c.blue() - color.blue()) <
                40)
                ++n;
        }
    }
    return n;
}

struct DrawnCase {
    const char *name;
    QDate chosen;
    qreal scale;
};

class DrawnMarks : public ::testing::TestWithParam<DrawnCase>
{
protected:
    void SetUp() override { Clock::install(&clock); }
    void TearDown() override { Clock::install(nullptr); }
    // A day cell's rectangle in the control's pixels.
    QRect cellOf(const TChnCalendar &w, int day) const
    {
        for (int i = 1; i <= ChnCalendarPickerModel::kLastDayCell; ++i) {
            if (w.model().cell(i).HasDate && w.model().cell(i).Day == day) {
                const QRect r = w.dayGrid()->cellRect((i - 1) % 7 + 1, (i - 1) / 7 + 1);
                return r.translated(w.dayGrid()->pos());
            }
        }
        return {};
    }
    // The main window's own calendar would see 10 February 2026 as today.
    FixedClock clock{QDateTime(QDate(2026, 2, 10), QTime(9, 0))};
};

TEST_P(DrawnMarks, BadgesMemoCornersAndTodayShowWhereTheyBelong)
{
    const DrawnCase &c = GetParam();
    const calendar::RestSchedule schedule;
    auto w = std::make_unique<TChnCalendar>();
    w->resize(419, 255);
    w->setShowFrame(false);
    w->setRestSchedule(&schedule);
    w->setDateTime(QDateTime(c.chosen, QTime(0, 0)));
    w->setMemoDates({QDate(c.chosen.year(), c.chosen.month(), 3),
                     QDate(c.chosen.year(), c.chosen.month(), 17)});
    const QImage image = drawn(*w, c.scale);
    QDir().mkpath(QStringLiteral(TEVUNA_SNAPSHOT_DIR));
    EXPECT_TRUE(image.save(QStringLiteral(TEVUNA_SNAPSHOT_DIR "/marks_%1.png").arg(c.name)));

    const CalendarLook &look = w->look();
    const auto badge = [&](int day) {
        const QRect cell = cellOf(*w, day);
        return restBadgeRect(cell.size()).translated(cell.topLeft());
    };
    const int badgeArea =
        restBadgeRect(cellOf(*w, 1).size()).width() * restBadgeRect(cellOf(*w, 1).size()).height();
    ASSERT_GE(badgeArea, 121) << "a badge of at least 11 x 11";
    const int area = int(badgeArea * c.scale * c.scale);
    // The first day off and the first make-up workday of the month, and an ordinary day.
    int rest = 0, work = 0, plain = 0;
    for (int i = 1; i <= ChnCalendarPickerModel::kLastDayCell; ++i) {
        const TDayCell &cell = w->model().cell(i);
        if (!cell.HasDate)
            continue;
        if (cell.Rest == calendar::RestKind::Rest && !rest)
            rest = cell.Day;
        else if (cell.Rest == calendar::RestKind::Work && !work)
            work = cell.Day;
        else if (cell.Rest == calendar::RestKind::None && !cell.HasMemo && !plain &&
                 i != w->model().chosenCell() && i != w->model().todayCell())
            plain = cell.Day;
    }
    ASSERT_TRUE(rest && work && plain);
    // Much of the badge is its colour; the glyph, in white, takes the rest.
    EXPECT_GT(pixelsNear(image, badge(rest), look.colorRestBadge, c.scale), area / 3);
    EXPECT_GT(pixelsNear(image, badge(work), look.colorWorkBadge, c.scale), area / 3);
    EXPECT_GT(pixelsNear(image, badge(rest), Qt::white, c.scale), area / 20) << "the 休 glyph";
    EXPECT_EQ(pixelsNear(image, badge(plain), look.colorRestBadge, c.scale), 0);

    // The badge leaves the day number and the lunar text whole: their ink lies outside it.
    const QRect restCell = cellOf(*w, rest);
    const QRect text(restCell.left() + 2, restCell.top(), restCell.width() - 4, restCell.height());
    int inkBesideBadge = 0;
    for (int y = text.top(); y <= text.bottom(); ++y) {
        for (int x = text.left(); x < badge(rest).left() - 1; ++x) {
            const QColor px = image.pixelColor(int(x * c.scale), int(y * c.scale));
            inkBesideBadge += px.lightness() < 160;
        }
    }
    EXPECT_GT(inkBesideBadge, 20) << "the day number and lunar text are drawn";

    // The memo dot before the number of the 3rd (in the left half of the day-number half of
    // its cell), none on the 4th.
    const auto numberHalf = [&](int day) {
        const QRect r = cellOf(*w, day);
        return QRect(r.left(), r.top(), r.width() / 2, r.height() / 2);
    };
    EXPECT_GT(pixelsNear(image, numberHalf(3), look.colorMemoMark, c.scale), int(6 * c.scale));
    EXPECT_EQ(pixelsNear(image, numberHalf(4), look.colorMemoMark, c.scale), 0);

    // Today (10 February 2026) keeps its frame while another day is chosen.
    const int todayCell = w->model().todayCell();
    if (todayCell) {
        const QRect today = cellOf(*w, 10);
        EXPECT_GT(pixelsNear(image, QRect(today.left(), today.center().y(), 1, 1), look.colorToday,
                             c.scale),
                  0);
    }
}

INSTANTIATE_TEST_SUITE_P(Months, DrawnMarks,
                         ::testing::Values(DrawnCase{"feb2026_100", QDate(2026, 2, 16), 1.0},
                                           DrawnCase{"feb2026_200", QDate(2026, 2, 16), 2.0},
                                           DrawnCase{"oct2025_100", QDate(2025, 10, 20), 1.0},
                                           DrawnCase{"oct2025_200", QDate(2025, 10, 20), 2.0}),
                         [](const ::testing::TestParamInfo<DrawnCase> &param) {
                             return std::string(param.param.name);
                         });

TEST_F(DrawnMarks, ATooltipSaysWhatADaysMarksMean)
{
    const calendar::RestSchedule schedule;
    auto w = std::make_unique<TChnCalendar>();
    w->resize(419, 255);
    w->setRestSchedule(&schedule);
    w->setDateTime(QDateTime(QDate(2026, 2, 20), QTime(0, 0)));
    w->setMemoDates({QDate(2026, 2, 16), QDate(2026, 2, 10)});
    w->show();
    const ChnCalendarPickerModel &m = w->model();
    const auto noteOf = [&](int day) {
        for (int i = 1; i <= ChnCalendarPickerModel::kLastDayCell; ++i) {
            if (m.cell(i).HasDate && m.cell(i).Day == day)
                return m.dayNote(i);
        }
        return QStringLiteral("<no cell>");
    };
    EXPECT_EQ(noteOf(16), QStringLiteral("春节 放假（休）\n有记事"));
    EXPECT_EQ(noteOf(14), QStringLiteral("春节 调休上班（班）"));
    EXPECT_EQ(noteOf(10), QStringLiteral("有记事\n今天"));
    EXPECT_EQ(noteOf(25), QString());

    // Over the grid, the pointer on the 16th.
    const QRect cell = cellOf(*w, 16).translated(-w->dayGrid()->pos());
    QHelpEvent help(QEvent::ToolTip, cell.center(), w->dayGrid()->mapToGlobal(cell.center()));
    QApplication::sendEvent(w->dayGrid(), &help);
    EXPECT_EQ(QToolTip::text(), noteOf(16));
}

TEST_F(DrawnMarks, TheTodayMarkMovesAtMidnight)
{
    auto w = std::make_unique<TChnCalendar>();
    w->setDateTime(QDateTime(QDate(2026, 2, 20), QTime(0, 0)));
    EXPECT_EQ(w->model().cell(w->model().todayCell()).Day, 10);
    clock.set(QDateTime(QDate(2026, 2, 11), QTime(0, 0, 5)));
    w->refreshToday();
    EXPECT_EQ(w->model().cell(w->model().todayCell()).Day, 11);
}

TEST(YearlyMarks, OnlyTheShownMonthsDaysCarryThemAndTheTooltipNamesThemFirst)
{
    ChnCalendarPickerModel model;
    model.setToday(QDate(2026, 2, 10));
    model.setDateTime(at(2026, 2, 20));
    model.setMemoDates({QDate(2026, 2, 10)});
    const QStringList tenth{QStringLiteral("妈妈生日（农历腊月廿三，第 60 年）"),
                            QStringLiteral("结婚纪念日（2月10日，第 5 年）")};
    model.setYearlyDays(
        {{QDate(2026, 2, 10), tenth}, {QDate(2026, 3, 1), {QStringLiteral("爷爷忌日")}}});
    const auto carrying = [&model] {
        QList<int> days;
        for (int i = 1; i <= ChnCalendarPickerModel::kCellCount; ++i) {
            if (!model.cell(i).YearlyDays.isEmpty())
                days << model.cell(i).Day;
        }
        return days;
    };
    EXPECT_EQ(carrying(), QList<int>{10});
    EXPECT_EQ(model.dayNote(model.todayCell()),
              tenth.join(QLatin1Char('\n')) + QStringLiteral("\n有记事\n今天"));
    model.setDateTime(at(2026, 3, 5));
    EXPECT_EQ(carrying(), QList<int>{1}) << "the set stays; the new month takes its days";
    model.setYearlyDays({});
    EXPECT_TRUE(carrying().isEmpty()) << "a deleted day loses its mark";
}

// The bounding box, in device pixels, of the pixels of a rectangle (the control's pixels) near
// a colour; empty when there are none.
QRect inkNear(const QImage &image, QRect r, const QColor &color, qreal scale)
{
    const QRect device(QPointF(r.topLeft()).toPoint() * scale, r.size() * scale);
    QRect box;
    for (int y = device.top(); y <= device.bottom(); ++y) {
        for (int x = device.left(); x <= device.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                    std::abs(c.blue() - color.blue()) <
                40)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

class YearlyHeart : public DrawnMarks
{};

// 16 February 2026 is today, a day off (休), holds a memo and a yearly day: the heart keeps
// clear of the badge, the memo dot, today's frame and the lunar text. The chosen day (the 3rd)
// carries one on the selection's gradient.
TEST_P(YearlyHeart, StaysClearOfEveryOtherMarkOfTheDay)
{
    const qreal scale = GetParam().scale;
    clock.set(QDateTime(QDate(2026, 2, 16), QTime(9, 0)));
    const calendar::RestSchedule schedule;
    auto w = std::make_unique<TChnCalendar>();
    w->resize(419, 255);
    w->setShowFrame(false);
    w->setRestSchedule(&schedule);
    w->setDateTime(QDateTime(GetParam().chosen, QTime(0, 0)));
    w->setMemoDates({QDate(2026, 2, 16)});
    w->setYearlyDays({{QDate(2026, 2, 16), {QStringLiteral("妈妈生日")}},
                      {QDate(2026, 2, 3), {QStringLiteral("结婚纪念日")}}});
    const QImage image = drawn(*w, scale);
    EXPECT_TRUE(
        image.save(QStringLiteral(TEVUNA_SNAPSHOT_DIR "/yearly_%1.png").arg(GetParam().name)));
    const CalendarLook &look = w->look();

    const QRect cell = cellOf(*w, 16);
    ASSERT_EQ(w->model().cell(w->model().todayCell()).Day, 16);
    const QRect heart = inkNear(image, cell, look.colorYearlyMark, scale);
    ASSERT_FALSE(heart.isEmpty()) << "no heart on the 16th";
    EXPECT_GE(heart.width() * heart.height(), int(20 * scale * scale)) << "a heart, not a speck";
    const auto device = [scale](QRect r) {
        return QRect(QPointF(r.topLeft()).toPoint() * scale, r.size() * scale);
    };
    const QRect badge = device(restBadgeRect(cell.size()).translated(cell.topLeft()));
    EXPECT_FALSE(heart.intersects(badge));
    const QRect memo = inkNear(image, cell, look.colorMemoMark, scale);
    ASSERT_FALSE(memo.isEmpty());
    EXPECT_FALSE(heart.intersects(memo.adjusted(-1, -1, 1, 1)));
    // Today's frame: the cell's two outer pixels all round, and a pixel of white beside.
    const QRect insideFrame = device(cell.adjusted(2, 2, -2, -2)).adjusted(1, 1, -1, -1);
    EXPECT_TRUE(insideFrame.contains(heart)) << "heart " << heart.x() << "," << heart.y();
    EXPECT_FALSE(
        inkNear(image, QRect(cell.left(), cell.top(), cell.width(), 1), look.colorToday, scale)
            .isEmpty())
        << "today's frame is drawn";
    // In the lunar half, before the lunar text.
    EXPECT_GE(heart.top(), device(cell).center().y());
    // (Inside today's frame, whose orange is near the festival's.)
    const QRect lunar = inkNear(image, cell.adjusted(3, cell.height() / 2, -3, -3),
                                w->model().cell(w->model().todayCell()).CnColor, scale);
    ASSERT_FALSE(lunar.isEmpty());
    EXPECT_LT(heart.right(), lunar.left());

    // The chosen day's heart shows on the gradient; a plain day has none.
    EXPECT_FALSE(inkNear(image, cellOf(*w, 3), look.colorYearlyMark, scale).isEmpty());
    EXPECT_TRUE(inkNear(image, cellOf(*w, 4), look.colorYearlyMark, scale).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Scales, YearlyHeart,
                         ::testing::Values(DrawnCase{"feb2026_100", QDate(2026, 2, 3), 1.0},
                                           DrawnCase{"feb2026_200", QDate(2026, 2, 3), 2.0}),
                         [](const ::testing::TestParamInfo<DrawnCase> &param) {
                             return std::string(param.param.name);
                         });

class OtherEventLeaf : public DrawnMarks
{};

// The same full day (today, 休, a memo, a yearly day) with another calendar's event too: its
// leaf keeps clear of every other mark and of the lunar text; the tooltip lists the events.
TEST_P(OtherEventLeaf, StaysClearOfEveryOtherMarkOfTheDay)
{
    const qreal scale = GetParam().scale;
    clock.set(QDateTime(QDate(2026, 2, 16), QTime(9, 0)));
    const calendar::RestSchedule schedule;
    auto w = std::make_unique<TChnCalendar>();
    w->resize(419, 255);
    w->setShowFrame(false);
    w->setRestSchedule(&schedule);
    w->setDateTime(QDateTime(GetParam().chosen, QTime(0, 0)));
    w->setMemoDates({QDate(2026, 2, 16)});
    w->setYearlyDays({{QDate(2026, 2, 16), {QStringLiteral("妈妈生日")}}});
    const QStringList lines{QStringLiteral("10:00 看牙医（人民医院口腔科）"),
                            QStringLiteral("14:00 例会")};
    w->setOtherEvents({{QDate(2026, 2, 16), lines}, {QDate(2026, 2, 3), {lines[1]}}});
    const QImage image = drawn(*w, scale);
    EXPECT_TRUE(
        image.save(QStringLiteral(TEVUNA_SNAPSHOT_DIR "/events_%1.png").arg(GetParam().name)));
    const CalendarLook &look = w->look();
    const auto device = [scale](QRect r) {
        return QRect(QPointF(r.topLeft()).toPoint() * scale, r.size() * scale);
    };

    const QRect cell = cellOf(*w, 16);
    const QRect leaf = inkNear(image, cell, look.colorOtherEventMark, scale);
    ASSERT_FALSE(leaf.isEmpty()) << "no leaf on the 16th";
    EXPECT_GE(leaf.width() * leaf.height(), int(20 * scale * scale)) << "a mark, not a speck";
    EXPECT_FALSE(leaf.intersects(device(restBadgeRect(cell.size()).translated(cell.topLeft()))));
    for (const QColor &other : {look.colorMemoMark, look.colorYearlyMark}) {
        const QRect mark = inkNear(image, cell, other, scale);
        ASSERT_FALSE(mark.isEmpty());
        EXPECT_FALSE(leaf.intersects(mark.adjusted(-1, -1, 1, 1)));
    }
    const QRect insideFrame = device(cell.adjusted(2, 2, -2, -2)).adjusted(1, 1, -1, -1);
    EXPECT_TRUE(insideFrame.contains(leaf)) << "leaf " << leaf.x() << "," << leaf.y();
    EXPECT_GE(leaf.top(), device(cell).center().y());
    const QRect lunar = inkNear(image, cell.adjusted(3, cell.height() / 2, -3, -3),
                                w->model().cell(w->model().todayCell()).CnColor, scale);
    ASSERT_FALSE(lunar.isEmpty());
    EXPECT_GT(leaf.left(), lunar.right());

    // On the chosen day's gradient too; a day without events has none.
    EXPECT_FALSE(inkNear(image, cellOf(*w, 3), look.colorOtherEventMark, scale).isEmpty());
    EXPECT_TRUE(inkNear(image, cellOf(*w, 4), look.colorOtherEventMark, scale).isEmpty());

    const ChnCalendarPickerModel &m = w->model();
    EXPECT_EQ(m.dayNote(m.todayCell()),
              QStringLiteral("妈妈生日\n10:00 看牙医（人民医院口腔科）\n14:00 例会\n"
                             "春节 放假（休）\n有记事\n今天"));
}

INSTANTIATE_TEST_SUITE_P(Scales, OtherEventLeaf,
                         ::testing::Values(DrawnCase{"feb2026_100", QDate(2026, 2, 3), 1.0},
                                           DrawnCase{"feb2026_200", QDate(2026, 2, 3), 2.0}),
                         [](const ::testing::TestParamInfo<DrawnCase> &param) {
                             return std::string(param.param.name);
                         });

TEST(DayContextMenu, ARightClickOnADayAsksForItsMenuAndLeavesTheChosenDate)
{
    TChnCalendar w;
    w.resize(419, 255);
    w.setDateTime(at(2026, 2, 20));
    w.show();
    QSignalSpy asked(&w, &TChnCalendar::dayContextMenu);
    TChnDayGrid *grid = w.dayGrid();
    const auto menuAt = [grid](QPoint cell, QContextMenuEvent::Reason reason) {
        const QPoint pos = grid->cellRect(cell.x(), cell.y()).center();
        QContextMenuEvent event(reason, pos, grid->mapToGlobal(pos));
        QApplication::sendEvent(grid, &event);
    };
    // February 2026 starts on a Sunday: the 12th is row 2, column 5.
    menuAt({5, 2}, QContextMenuEvent::Mouse);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0][0].toDate(), QDate(2026, 2, 12));
    EXPECT_EQ(w.DateTime().date(), QDate(2026, 2, 20));
    menuAt({0, 2}, QContextMenuEvent::Mouse); // a week number
    menuAt({7, 6}, QContextMenuEvent::Mouse); // an empty cell after the month
    EXPECT_EQ(asked.size(), 1);
    // From the keyboard, the current day's.
    menuAt({1, 1}, QContextMenuEvent::Keyboard);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1][0].toDate(), QDate(2026, 2, 20));
    // Shift+F10 is the menu key too; F10 alone or with another modifier is not.
    QTest::keyClick(grid, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[2][0].toDate(), QDate(2026, 2, 20));
    EXPECT_EQ(asked[2][1].toPoint(), grid->mapToGlobal(grid->cellRect(6, 3).center()))
        << "at the chosen day (the 20th: row 3, column 6)";
    QTest::keyClick(grid, Qt::Key_F10);
    QTest::keyClick(grid, Qt::Key_F10, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(asked.size(), 3);
    // Without the title bar the grid's menu is the year menu, as before.
    w.setShowTitle(false);
    menuAt({5, 2}, QContextMenuEvent::Mouse);
    EXPECT_EQ(asked.size(), 3);
}

} // namespace
} // namespace tevuna
