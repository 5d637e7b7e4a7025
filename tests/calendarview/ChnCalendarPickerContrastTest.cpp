// Every text the calendar paints, in the colours it starts with, is legible against whatever it
// is drawn on: the white layer with its large year and month, today's fill, the selection
// gradient, the 休/班 badges. Placed as the main window places it, over a white panel.
#include "base/Clock.h"
#include "base/Contrast.h"
#include "calendarview/ChnCalendarPicker.h"
#include "calendarview/ChnCalendarPickerPaint.h"
#include "calendarview/ChnCalendarPicker_p.h"
#include "support/TestSupport.h"

#include <QHash>
#include <QLabel>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tevuna {
namespace {

// The main window's calendar: on its white memo panel, without a frame, 255 pixels high.
struct Placed {
    Placed()
    {
        panel.setAutoFillBackground(true);
        QPalette pal = panel.palette();
        pal.setColor(QPalette::Window, Qt::white);
        panel.setPalette(pal);
        panel.resize(423, 381);
        w = new TChnCalendar(&panel);
        w->setShowFrame(false);
        w->setStretch(true);
        w->setTransparent(true);
        w->setGeometry(2, 2, panel.width() - 4, 255);
        w->setNote(QStringLiteral("国庆节 放假"));
        // A month whose first lunar day carries no festival, so its month name shows.
        w->setDateTime(QDateTime(QDate(2026, 3, 10), QTime(0, 0)));
        panel.show();
    }
    QWidget panel;
    TChnCalendar *w = nullptr;
};

// The distinct colours of a part of an image.
std::vector<QColor> coloursIn(const QImage &image, const QRect &r)
{
    QSet<QRgb> seen;
    const QImage part = image.copy(r).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
            seen.insert(part.pixel(x, y) & RGB_MASK);
    std::vector<QColor> colours;
    for (QRgb c : seen)
        colours.emplace_back(c);
    return colours;
}

enum class Ground {
    Grid,      // the layer under the grid (the large year and month), or today's fill
    Day,       // the same, for the texts of a day cell
    Selection, // the selection gradient, for the chosen day's texts
    Label,     // the layer under the title label of that name
    RestBadge, // the badges' fills
    WorkBadge,
};

struct TextCase {
    const char *name;
    QColor (*ink)(const TChnCalendar &);
    QFont (*font)(const TChnCalendar &);
    Ground ground;
    const char *label = nullptr;
};

void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.name;
}

const QLabel &label(const TChnCalendar &w, const char *name)
{
    return *w.findChild<QLabel *>(QString::fromLatin1(name));
}

std::vector<QColor> groundsOf(const TChnCalendar &w, const TextCase &c)
{
    const CalendarLook &look = w.look();
    std::vector<QColor> grounds;
    switch (c.ground) {
    case Ground::Selection:
        for (const GradientBand &band : gradientBands(
                 look.colorSelectedStart, look.colorSelectedEnd, w.dayGrid()->rowHeight(1)))
            grounds.push_back(band.color);
        break;
    case Ground::Day:
    case Ground::Grid:
        for (const QColor &colour : coloursIn(w.backgroundLayer(), w.dayGrid()->geometry()))
            grounds.push_back(colour);
        grounds.push_back(look.colorTodayFill);
        break;
    case Ground::Label:
        grounds = coloursIn(w.backgroundLayer(), label(w, c.label).geometry());
        break;
    case Ground::RestBadge:
        grounds.push_back(look.colorRestBadge);
        break;
    case Ground::WorkBadge:
        grounds.push_back(look.colorWorkBadge);
        break;
    }
    return grounds;
}

// A weekend day number's colour, as the month gives it (column 1 is Sunday).
QColor weekendDate(const TChnCalendar &w)
{
    return w.model().cell(1).DateColor;
}

// The colour of a lunar month's name on its first day.
QColor newMoon(const TChnCalendar &w)
{
    for (int i = 1; i <= ChnCalendarPickerModel::kLastDayCell; ++i) {
        const TDayCell &c = w.model().cell(i);
        if (c.HasDate && c.CnText == c.CnMonth)
            return c.CnColor;
    }
    ADD_FAILURE() << "no first day of a lunar month shown";
    return {};
}

QFont badgeFont(const TChnCalendar &w)
{
    QFont f;
    f.setPixelSize(std::max(6, restBadgeRect(w.dayGrid()->cellRect(1, 1).size()).height() - 2));
    f.setBold(true);
    return f;
}

// The size the text is drawn at, in CSS pixels (96 to the inch).
double pixelsOf(const QFont &f)
{
    return f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF() * 96 / 72;
}

class TextContrast : public ::testing::TestWithParam<TextCase>
{
protected:
    void SetUp() override { Clock::install(&clock); }
    void TearDown() override { Clock::install(nullptr); }
    // Today lies outside the shown month: no cell keeps today's frame.
    FixedClock clock{QDateTime(QDate(2026, 1, 5), QTime(9, 0))};
};

TEST_P(TextContrast, MeetsTheAaRatioAgainstEveryColourUnderIt)
{
    const TextCase &c = GetParam();
    Placed placed;
    const TChnCalendar &w = *placed.w;
    const QColor ink = c.ink(w);
    const QFont font = c.font(w);
    const bool large = contrast::isLargeText(pixelsOf(font), font.weight() >= QFont::Bold);
    const std::vector<QColor> grounds = groundsOf(w, c);
    ASSERT_FALSE(grounds.empty());
    const auto worst =
        std::min_element(grounds.begin(), grounds.end(), [&](const QColor &a, const QColor &b) {
            return contrast::contrastRatio(ink, a) < contrast::contrastRatio(ink, b);
        });
    EXPECT_GE(contrast::contrastRatio(ink, *worst), contrast::minimumTextRatio(large))
        << ink.name().toStdString() << " on " << worst->name().toStdString() << " at "
        << pixelsOf(font) << " px" << (large ? " (large)" : "");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Texts, TextContrast,
    ::testing::Values(
        TextCase{"WeekdayHeader", [](const TChnCalendar &w) { return w.ColorTitleWeek(); },
                 [](const TChnCalendar &w) { return w.font(); }, Ground::Grid},
        TextCase{"WeekendHeader", [](const TChnCalendar &w) { return w.ColorTitleWeekEnd(); },
                 [](const TChnCalendar &w) { return w.font(); }, Ground::Grid},
        TextCase{"WeekNumbers", [](const TChnCalendar &w) { return w.ColorWeekNum(); },
                 [](const TChnCalendar &w) { return w.look().fontSmall; }, Ground::Grid},
        TextCase{"DayNumber", [](const TChnCalendar &w) { return w.ColorDate(); },
                 [](const TChnCalendar &w) { return w.FontDate(); }, Ground::Day},
        TextCase{"WeekendDayNumber", weekendDate,
                 [](const TChnCalendar &w) { return w.FontDate(); }, Ground::Day},
        TextCase{"LunarDay", [](const TChnCalendar &w) { return w.ColorCnDate(); },
                 [](const TChnCalendar &w) { return w.FontCnDate(); }, Ground::Day},
        TextCase{"LunarMonthOnItsFirstDay", newMoon,
                 [](const TChnCalendar &w) { return w.FontCnDate(); }, Ground::Day},
        TextCase{"Festival", [](const TChnCalendar &w) { return w.ColorHoliday(); },
                 [](const TChnCalendar &w) { return w.FontCnDate(); }, Ground::Day},
        TextCase{"SolarTerm", [](const TChnCalendar &w) { return w.ColorLunarHolDay(); },
                 [](const TChnCalendar &w) { return w.FontCnDate(); }, Ground::Day},
        TextCase{"LunarFestival", [](const TChnCalendar &w) { return w.ColorCnHolDay(); },
                 [](const TChnCalendar &w) { return w.FontCnDate(); }, Ground::Day},
        TextCase{"ChosenDayTexts", [](const TChnCalendar &w) { return w.look().colorSelectedText; },
                 [](const TChnCalendar &w) { return w.FontCnDate(); }, Ground::Selection},
        TextCase{"Constellation", [](const TChnCalendar &w) { return w.ColorTitleConstellation(); },
                 [](const TChnCalendar &w) { return w.look().fontSmall; }, Ground::Grid},
        TextCase{"YearAndAnimal", [](const TChnCalendar &w) { return w.ColorTitleAnimalsYear(); },
                 [](const TChnCalendar &w) { return w.look().fontSmall; }, Ground::Grid},
        TextCase{"RestBadge", [](const TChnCalendar &) { return QColor(Qt::white); }, badgeFont,
                 Ground::RestBadge},
        TextCase{"WorkBadge", [](const TChnCalendar &) { return QColor(Qt::white); }, badgeFont,
                 Ground::WorkBadge},
        TextCase{"TitleMonth", [](const TChnCalendar &w) { return w.ColorTitleMonth(); },
                 [](const TChnCalendar &w) { return label(w, "lblMonth").font(); }, Ground::Label,
                 "lblMonth"},
        TextCase{"TitleMonthSign",
                 [](const TChnCalendar &w) { return label(w, "lblMonthSign").palette().color(QPalette::WindowText); },
                 [](const TChnCalendar &w) { return label(w, "lblMonthSign").font(); },
                 Ground::Label, "lblMonthSign"},
        TextCase{"TitleYear", [](const TChnCalendar &w) { return w.ColorTitleYear(); },
                 [](const TChnCalendar &w) { return label(w, "lblYear").font(); }, Ground::Label,
                 "lblYear"},
        TextCase{"TitleYearSign",
                 [](const TChnCalendar &w) { return label(w, "lblYearSign").palette().color(QPalette::WindowText); },
                 [](const TChnCalendar &w) { return label(w, "lblYearSign").font(); },
                 Ground::Label, "lblYearSign"},
        TextCase{"TodayLink", [](const TChnCalendar &w) { return w.ColorTitleToday(); },
                 [](const TChnCalendar &w) { return label(w, "lblToday").font(); }, Ground::Label,
                 "lblToday"},
        TextCase{"ChosenDateLine", [](const TChnCalendar &w) { return w.ColorTitleSelected(); },
                 [](const TChnCalendar &w) { return label(w, "lblSelected").font(); },
                 Ground::Label, "lblSelected"},
        TextCase{"NoteLine",
                 [](const TChnCalendar &w) { return label(w, "lblNote").palette().color(QPalette::WindowText); },
                 [](const TChnCalendar &w) { return label(w, "lblNote").font(); }, Ground::Label,
                 "lblNote"}),
    [](const ::testing::TestParamInfo<TextCase> &p) { return std::string(p.param.name); });
// clang-format on

// The ink of greatest contrast in a part of a picture, each row measured against its most
// common colour (the cell's ground: white, the large numbers or a band of the gradient).
struct Ink {
    QColor ink;
    QColor ground;
    double ratio = 0;
};

Ink strongestInk(const QImage &image, const QRect &r)
{
    Ink best;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        QHash<QRgb, int> count;
        for (int x = r.left(); x <= r.right(); ++x)
            ++count[image.pixel(x, y) & RGB_MASK];
        const QRgb ground =
            std::max_element(count.keyValueBegin(), count.keyValueEnd(),
                             [](const auto &a, const auto &b) { return a.second < b.second; })
                ->first;
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor pixel(image.pixel(x, y));
            const double ratio = contrast::contrastRatio(pixel, QColor(ground));
            if (ratio > best.ratio)
                best = {pixel, QColor(ground), ratio};
        }
    }
    return best;
}

struct DrawnCase {
    const char *name;
    bool chosen; // the chosen day's cell, on the selection gradient; else a Sunday's
    bool lunar;  // the lunar text (lower half); else the day number
};

class DrawnContrast : public ::testing::TestWithParam<DrawnCase>
{
protected:
    void SetUp() override { Clock::install(&clock); }
    void TearDown() override { Clock::install(nullptr); }
    FixedClock clock{QDateTime(QDate(2026, 1, 5), QTime(9, 0))};
};

// What the screen shows agrees with the colours above: the strongest ink of the text is drawn
// in the text's colour, and stands out from the ground it is drawn on.
TEST_P(DrawnContrast, TheDrawnTextStandsOutFromItsGround)
{
    const DrawnCase &c = GetParam();
    Placed placed;
    const TChnCalendar &w = *placed.w;
    const QImage image = w.dayGrid()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int chosen = w.model().chosenCell();
    ASSERT_GT(chosen, 0);
    // 10 March 2026 is a Tuesday; the Sunday of its week is not chosen.
    const int cell = c.chosen ? chosen : chosen - 2;
    const TDayCell &day = w.model().cell(cell);
    ASSERT_TRUE(day.HasDate);
    const QRect r = w.dayGrid()->cellRect((cell - 1) % 7 + 1, (cell - 1) / 7 + 1);
    // Inside the selection's frame, in the half that holds the text.
    const QRect inner = r.adjusted(2, 2, -2, -2);
    const QRect half = c.lunar ? inner.adjusted(0, r.height() / 2 - 2, 0, 0)
                               : inner.adjusted(0, 0, 0, -(r.height() - r.height() / 2 - 2));
    const Ink ink = strongestInk(image, half);
    const QColor expected =
        c.chosen ? w.look().colorSelectedText : (c.lunar ? day.CnColor : day.DateColor);
    EXPECT_GE(ink.ratio, 4.5) << ink.ink.name().toStdString() << " on "
                              << ink.ground.name().toStdString();
    // Antialiasing may leave the strongest pixel a shade off the pen.
    EXPECT_LT(contrast::contrastRatio(ink.ink, expected), 1.15)
        << ink.ink.name().toStdString() << " drawn for " << expected.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cells, DrawnContrast,
                         ::testing::Values(DrawnCase{"ChosenDayNumber", true, false},
                                           DrawnCase{"ChosenLunarText", true, true},
                                           DrawnCase{"SundayNumber", false, false},
                                           DrawnCase{"SundayLunarText", false, true}),
                         [](const ::testing::TestParamInfo<DrawnCase> &p) {
                             return std::string(p.param.name);
                         });

} // namespace
} // namespace tevuna
