#include "support/TestSupport.h"
#include "wallpaper/uDeskBGSet.h"
#include "wallpaper/uGlobal.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace tevuna;

namespace {

// Dark pixels in a rectangle of the card: where text was drawn.
int inkIn(const QImage &card, const QRect &r)
{
    int ink = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(card.pixel(x, y)) < 128)
                ++ink;
    return ink;
}

// The cell of a day number whose text starts at (x, y).
QRect dayCell(int x, int y)
{
    return QRect(x, y, 24, 16);
}

struct DayCase {
    QDate month;
    int day; // 0: the cell must be empty
    int x, y;
    bool mondayFirst = false;
};

class MonthGrid : public ::testing::TestWithParam<DayCase>
{};

TEST_P(MonthGrid, DayNumbersStandInTheirCells)
{
    const DayCase c = GetParam();
    const QImage card = drawContentImage({}, c.month, {}, 1, {}, c.mondayFirst);
    if (c.day > 0)
        EXPECT_GT(inkIn(card, dayCell(c.x, c.y)), 5) << "day " << c.day;
    else
        EXPECT_EQ(inkIn(card, dayCell(c.x, c.y)), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Months, MonthGrid,
    ::testing::Values(
        // August 2020 starts on a Saturday: six rows.
        DayCase{{2020, 8, 15}, 1, 193, 50}, DayCase{{2020, 8, 15}, 0, 163, 50},
        DayCase{{2020, 8, 15}, 2, 13, 70}, DayCase{{2020, 8, 15}, 30, 13, 150},
        DayCase{{2020, 8, 15}, 31, 43, 150}, DayCase{{2020, 8, 15}, 0, 73, 150},
        // February 2015 starts on a Sunday: exactly four rows.
        DayCase{{2015, 2, 1}, 1, 13, 50}, DayCase{{2015, 2, 1}, 2, 43, 50},
        DayCase{{2015, 2, 1}, 28, 193, 110}, DayCase{{2015, 2, 1}, 0, 13, 130},
        // Leap February 2024 ends on a Thursday; February 2023 has 28 days.
        DayCase{{2024, 2, 29}, 29, 133, 130}, DayCase{{2024, 2, 29}, 0, 163, 130},
        DayCase{{2023, 2, 1}, 28, 73, 130}, DayCase{{2023, 2, 1}, 0, 103, 130},
        // Weeks from Monday: August 2020's Saturday the 1st is the sixth column, Monday the
        // 31st opens row six alone.
        DayCase{{2020, 8, 15}, 1, 163, 50, true}, DayCase{{2020, 8, 15}, 0, 193 - 30 * 6, 50, true},
        DayCase{{2020, 8, 15}, 2, 193, 50, true}, DayCase{{2020, 8, 15}, 3, 13, 70, true},
        DayCase{{2020, 8, 15}, 31, 13, 150, true}, DayCase{{2020, 8, 15}, 0, 43, 150, true},
        // February 2015's Sunday the 1st ends the first row; Saturday the 28th is in row five.
        DayCase{{2015, 2, 1}, 1, 193, 50, true}, DayCase{{2015, 2, 1}, 0, 163, 50, true},
        DayCase{{2015, 2, 1}, 2, 13, 70, true}, DayCase{{2015, 2, 1}, 28, 163, 130, true},
        DayCase{{2015, 2, 1}, 0, 193, 130, true}));

// The header names the week's days from its first: Monday's 一 moves to the first column and
// Sunday's 日 to the last.
TEST(ContentImage, TheHeaderStartsOnTheWeeksFirstDay)
{
    const QImage sunday = drawContentImage({}, QDate(2024, 5, 9));
    const QImage monday = drawContentImage({}, QDate(2024, 5, 9), {}, 1, {}, true);
    const auto glyph = [](const QImage &card, int column) {
        return card.copy(QRect(10 + 30 * column, 30, 24, 16));
    };
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(glyph(monday, c), glyph(sunday, (c + 1) % 7)) << "column " << c;
    EXPECT_NE(glyph(monday, 0), glyph(sunday, 0));
}

// The rightmost column with ink in the title line.
int titleRight(const QImage &card)
{
    for (int x = 228; x > 0; --x)
        if (inkIn(card, QRect(x, 10, 1, 16)) > 0)
            return x;
    return 0;
}

TEST(ContentImage, FrameTitleHeaderAndTheTimeOfDayPlaysNoPart)
{
    const QImage card = drawContentImage({}, QDate(2024, 5, 9));
    EXPECT_EQ(card.size(), QSize(230, 420));
    EXPECT_EQ(QColor(card.pixel(0, 0)), QColor(255, 255, 218));
    EXPECT_EQ(QColor(card.pixel(229, 419)), QColor(255, 255, 218));
    EXPECT_EQ(QColor(card.pixel(1, 1)), QColor(Qt::white));
    // "May  09": the day always has two digits, as wide as "May  10".
    EXPECT_NEAR(titleRight(card), titleRight(drawContentImage({}, QDate(2024, 5, 10))), 1);
    EXPECT_GT(titleRight(drawContentImage({}, QDate(2024, 9, 9))) - titleRight(card), 20)
        << "September is longer than May";
    // The seven weekday characters of the header.
    for (int x : {10, 40, 70, 100, 130, 160, 190})
        EXPECT_GT(inkIn(card, QRect(x, 30, 14, 15)), 5) << x;
    EXPECT_EQ(inkIn(card, QRect(1, 166, 228, 14)), 0) << "nothing between grid and memo";
}

TEST(ContentImage, MemoTextWrapsAndIsCutAtTheRectangle)
{
    const QDate day(2024, 5, 9);
    EXPECT_EQ(inkIn(drawContentImage({QString()}, day), QRect(1, 180, 228, 239)), 0);

    // One line wider than 210 pixels wraps onto a second line.
    const QImage wrapped =
        drawContentImage({QStringLiteral("alpha beta gamma delta epsilon zeta eta theta")}, day);
    EXPECT_GT(inkIn(wrapped, QRect(10, 196, 210, 14)), 10);
    EXPECT_EQ(inkIn(wrapped, QRect(220, 180, 9, 40)), 0) << "nothing right of the rectangle";

    QStringList many;
    QString text;
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("第%1行 memo\r\n").arg(i);
    const QImage cut = drawContentImage({text}, day);
    EXPECT_GT(inkIn(cut, QRect(10, 396, 210, 14)), 10) << "text runs to the bottom";
    EXPECT_EQ(inkIn(cut, QRect(1, 410, 228, 9)), 0) << "and is cut at y = 410";

    // Chinese glyphs really render, not as empty boxes.
    const QRect memo(10, 180, 210, 20);
    EXPECT_NE(drawContentImage({QStringLiteral("春")}, day).copy(memo),
              drawContentImage({QStringLiteral("秋")}, day).copy(memo));
}

// The rows of a card's memo rectangle that hold any ink (dark or coloured), from the top.
QList<int> inkedRows(const QImage &card)
{
    QList<int> rows;
    for (int y = 180; y < 410; ++y) {
        for (int x = 10; x < 220; ++x) {
            if (qGray(card.pixel(x, y)) < 200) {
                rows << y;
                break;
            }
        }
    }
    return rows;
}

TEST(ContentImage, TheDaysYearlyDaysStandAboveTheMemoInAColourOfTheirOwn)
{
    const QDate day(2026, 4, 24);
    const QStringList memo{QStringLiteral("买蛋糕\r\n订餐厅")};
    const QStringList yearly{QStringLiteral("妈妈生日（农历三月初八，第 60 年）"),
                             QStringLiteral("结婚纪念日（4月24日，第 20 年）")};
    const QImage plain = drawContentImage(memo, day);
    const QImage card = drawContentImage(memo, day, yearly);
    QDir().mkpath(QStringLiteral(TEVUNA_SNAPSHOT_DIR));
    EXPECT_TRUE(card.save(QStringLiteral(TEVUNA_SNAPSHOT_DIR "/card_yearly.png")));
    EXPECT_EQ(card.copy(0, 0, 230, 180), plain.copy(0, 0, 230, 180)) << "the month is as before";

    // The yearly lines are coloured (red well above green and blue), the memo's are black.
    int coloured = 0;
    int lastColouredRow = 0;
    for (int y = 180; y < 410; ++y) {
        for (int x = 10; x < 220; ++x) {
            const QRgb px = card.pixel(x, y);
            if (qRed(px) - qGreen(px) > 60 && qRed(px) - qBlue(px) > 20) {
                ++coloured;
                lastColouredRow = y;
            }
        }
    }
    EXPECT_GT(coloured, 100);
    const QList<int> plainRows = inkedRows(plain);
    ASSERT_FALSE(plainRows.isEmpty());
    // The memo's two lines follow below the last yearly line, drawn as without them.
    QList<int> memoRows;
    for (const int y : inkedRows(card)) {
        if (y > lastColouredRow)
            memoRows << y;
    }
    ASSERT_EQ(memoRows.size(), plainRows.size());
    EXPECT_GT(memoRows.first(), plainRows.first() + 30) << "two yearly lines above the memo";
    const int height = plainRows.last() - plainRows.first() + 1;
    EXPECT_EQ(card.copy(10, memoRows.first(), 210, height),
              plain.copy(10, plainRows.first(), 210, height));
    EXPECT_EQ(drawContentImage(memo, day, {}), plain);
}

TEST(ContentImage, AnotherCalendarsEventsStandBetweenTheYearlyDaysAndTheMemo)
{
    const QDate day(2026, 12, 20);
    const QStringList memo{QStringLiteral("带医保卡")};
    const QStringList yearly{QStringLiteral("妈妈生日（农历十一月初二，第 60 年）")};
    const QStringList events{QStringLiteral("10:00 看牙医（人民医院口腔科）"),
                             QStringLiteral("14:00 例会")};
    const QImage plain = drawContentImage(memo, day, yearly);
    const QImage card = drawContentImage(memo, day, yearly, 1, events);
    QDir().mkpath(QStringLiteral(TEVUNA_SNAPSHOT_DIR));
    EXPECT_TRUE(card.save(QStringLiteral(TEVUNA_SNAPSHOT_DIR "/card_events.png")));
    EXPECT_TRUE(drawContentImage(memo, day, yearly, 2, events)
                    .save(QStringLiteral(TEVUNA_SNAPSHOT_DIR "/card_events_200.png")));
    EXPECT_EQ(card.copy(0, 0, 230, 180), plain.copy(0, 0, 230, 180)) << "the month is as before";

    // Rows holding the yearly days' red, the events' blue and the memo's black, in that order.
    struct Rows {
        QList<int> red, blue, black;
    };
    const auto rowsOf = [](const QImage &image) {
        Rows rows;
        for (int y = 180; y < 410; ++y) {
            bool r = false, b = false, k = false;
            for (int x = 10; x < 220; ++x) {
                const QRgb px = image.pixel(x, y);
                r |= qRed(px) - qGreen(px) > 60 && qRed(px) - qBlue(px) > 20;
                b |= qBlue(px) - qRed(px) > 60 && qBlue(px) - qGreen(px) > 20;
                k |= qGray(px) < 90 && std::abs(qRed(px) - qBlue(px)) < 30;
            }
            if (r)
                rows.red << y;
            if (b)
                rows.blue << y;
            if (k)
                rows.black << y;
        }
        return rows;
    };
    const Rows rows = rowsOf(card);
    ASSERT_FALSE(rows.red.isEmpty());
    ASSERT_FALSE(rows.blue.isEmpty());
    ASSERT_FALSE(rows.black.isEmpty());
    EXPECT_LT(rows.red.last(), rows.blue.first());
    EXPECT_LT(rows.blue.last(), rows.black.first());
    EXPECT_GT(rows.blue.last() - rows.blue.first(), 20) << "two event lines";
    // The memo is drawn as it is without them, further down.
    const Rows without = rowsOf(plain);
    ASSERT_FALSE(without.black.isEmpty());
    EXPECT_TRUE(without.blue.isEmpty());
    const int height = without.black.last() - without.black.first() + 1;
    EXPECT_EQ(card.copy(10, rows.black.first(), 210, height),
              plain.copy(10, without.black.first(), 210, height));
}

TEST(ContentImage, TheAlmanacsYiAndJiComeFirstTwoLinesAtMostEach)
{
    const QDate day(2026, 12, 14);
    const QStringList memo{QStringLiteral("带医保卡")};
    QStringList many;
    for (int i = 0; i < 12; ++i)
        many << QStringLiteral("祭祀 祈福 求嗣");
    const QStringList almanac{QStringLiteral("宜：") + many.join(' '),
                              QStringLiteral("忌：嫁娶 安葬")};
    const QImage plain = drawContentImage(memo, day);
    const QImage card = drawContentImage(memo, day, {}, 1, {}, false, almanac);
    QDir().mkpath(QStringLiteral(TEVUNA_SNAPSHOT_DIR));
    EXPECT_TRUE(card.save(QStringLiteral(TEVUNA_SNAPSHOT_DIR "/card_almanac.png")));
    EXPECT_EQ(card.copy(0, 0, 230, 180), plain.copy(0, 0, 230, 180)) << "the month is as before";
    QList<int> green, red, black;
    for (int y = 180; y < 410; ++y) {
        bool g = false, r = false, k = false;
        for (int x = 10; x < 220; ++x) {
            const QRgb px = card.pixel(x, y);
            g |= qGreen(px) - qRed(px) > 40 && qGreen(px) - qBlue(px) > 20;
            r |= qRed(px) - qGreen(px) > 60 && qRed(px) - qBlue(px) > 60;
            k |= qGray(px) < 90 && std::abs(qRed(px) - qBlue(px)) < 30;
        }
        if (g)
            green << y;
        if (r)
            red << y;
        if (k)
            black << y;
    }
    ASSERT_FALSE(green.isEmpty());
    ASSERT_FALSE(red.isEmpty());
    ASSERT_FALSE(black.isEmpty());
    EXPECT_LT(green.last(), red.first());
    EXPECT_LT(red.last(), black.first());
    // The long 宜 is cut at its second line; the short 忌 takes one.
    // (lines of 13-pixel text are 15 to 20 pixels apart)
    EXPECT_GT(green.last() - green.first(), 20);
    EXPECT_LT(green.last() - green.first(), 2 * 20);
    EXPECT_LT(red.last() - red.first(), 20);
}

TEST(ContentImage, RenderWritesTheSame24BitBmpForTheSameInputs)
{
    test::TempHome home;
    QDir().mkpath(home.path(QStringLiteral("source/DeskTopBG")));
    TDeskBGSetFrm set;
    set.memoLines = {QStringLiteral("周一 交报告\r\n买菜")};
    set.contentDate = QDateTime(QDate(2020, 8, 3), QTime(8, 0));
    set.RenderContentImage();
    const QByteArray first = home.readFile(QStringLiteral("source/DeskTopBG/Content.bmp"));
    set.contentDate = QDateTime(QDate(2020, 8, 3), QTime(22, 45));
    set.RenderContentImage();
    EXPECT_EQ(home.readFile(QStringLiteral("source/DeskTopBG/Content.bmp")), first);
    ASSERT_GT(first.size(), 54);
    EXPECT_EQ(first.left(2), QByteArray("BM"));
    EXPECT_EQ(int(first[28]), 24) << "bits per pixel";
    EXPECT_EQ(QDir(home.path(QStringLiteral("source/DeskTopBG"))).entryList(QDir::Files),
              QStringList{QStringLiteral("Content.bmp")});
}

} // namespace

// The note at the end of a long memo counts the lines the user typed that are not shown, not
// the screen lines they wrap into: a line cut by the bottom of the card counts among them.
TEST(ContentImage, TheNoteCountsTheTypedLinesNotShown)
{
    // Long enough to wrap onto a second line of the card, short enough for two.
    const QString longLine = QStringLiteral("今天下午三点和同事在会议室讨论下个月的计划安排");
    const int roomy = 10000;
    ASSERT_EQ(cardMemoLines(longLine, roomy).size(), 2);
    const auto typed = [](int count, const QString &line) {
        QStringList lines;
        for (int i = 1; i <= count; ++i)
            lines << QStringLiteral("%1 %2").arg(i).arg(line);
        return lines.join(QLatin1Char('\n'));
    };
    // The memo's own height on a card without yearly days: the lines it has room for.
    const int height = 230;
    const int room = int(cardMemoLines(typed(60, QStringLiteral("短")), height).size());
    ASSERT_GE(room, 9) << "the rectangle holds about a dozen lines";
    const struct {
        const char *name;
        QString memo;
        QString note;
    } cases[] = {
        {"short lines", typed(60, QStringLiteral("短")),
         QStringLiteral("……（还有 %1 行）").arg(60 - (room - 1))},
        // (room - 1) screen lines hold (room - 1) / 2 typed lines whole; an odd count shows the
        // next one's first half, which is not shown.
        {"wrapped lines", typed(60, longLine),
         QStringLiteral("……（还有 %1 行）").arg(60 - (room - 1) / 2)},
        {"empty lines count",
         typed(1, QStringLiteral("开头")) + QString(70, QLatin1Char('\n')) + QStringLiteral("末尾"),
         QStringLiteral("……（还有 %1 行）").arg(71 - (room - 1))},
        {"line breaks at the end do not",
         typed(60, QStringLiteral("短")) + QStringLiteral("\n\n\n"),
         QStringLiteral("……（还有 %1 行）").arg(60 - (room - 1))},
    };
    for (const auto &c : cases) {
        const QStringList shown = cardMemoLines(c.memo, height);
        ASSERT_EQ(shown.size(), room) << c.name;
        EXPECT_EQ(shown.last(), c.note) << c.name;
    }
    // A memo that fits is shown whole, without a note.
    EXPECT_EQ(cardMemoLines(typed(room, QStringLiteral("短")), height).size(), room);
    EXPECT_FALSE(cardMemoLines(typed(room, QStringLiteral("短")), height)
                     .last()
                     .startsWith(QStringLiteral("……")));

    // What the card shows: the wrapped memo of 60 lines ends as the same memo cut to what the
    // note leaves room for, with the note as its last line.
    const QDate day(2024, 6, 15);
    const QStringList onCard = cardMemoLines(typed(60, longLine), 230);
    EXPECT_EQ(drawContentImage({typed(60, longLine)}, day),
              drawContentImage({onCard.join(QLatin1Char('\n'))}, day));
    EXPECT_TRUE(onCard.last().startsWith(QStringLiteral("……（还有 5")))
        << onCard.last().toStdString();
}
