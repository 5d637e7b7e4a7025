/*
 * Checks the base helpers: integer parsing and list indexing that throw AppError with fixed texts,
 * the full stop that error reports gain, date keys and weekday characters, the installable clock,
 * how the application folder is chosen, the GBK encoder against a reference table, and where
 * message boxes open and how their questions answer. Tests that change process-wide state (the
 * installed clock, TEVUNA_HOME, a Data folder beside the program) undo the change before they
 * return, so later tests see the defaults.
 */
#include "base/AppError.h"
#include "base/AppFolder.h"
#include "base/Clock.h"
#include "base/DateText.h"
#include "base/Gbk.h"
#include "base/Reporter.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tevuna;

namespace {

// One parse case; value is read only when valid is true.
struct IntCase {
    const char *text;
    bool valid;
    int value;
};

class StrToInt : public ::testing::TestWithParam<IntCase>
{};

TEST_P(StrToInt, ParsesDecimalIntegersOrRaisesTheConversionText)
{
    const IntCase c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    if (c.valid) {
        EXPECT_EQ(strToInt(text), c.value);
        return;
    }
    // An invalid text must throw, so getting past the call means it was accepted; the message
    // quotes the text as given, trailing space and all.
    try {
        strToInt(text);
        ADD_FAILURE() << "accepted " << c.text;
    } catch (const AppError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
}

// A sign and leading spaces are accepted, a trailing space is not. Both ends of int parse exactly
// and one past them fails instead of wrapping; the lowest is written -2147483647 - 1 because the
// literal 2147483648 is not an int, so neither would its negation be. Full-width digits are
// refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrToInt,
    ::testing::Values(IntCase{"0", true, 0}, IntCase{"-1", true, -1}, IntCase{"750", true, 750},
                      IntCase{"+5", true, 5}, IntCase{"  7", true, 7},
                      IntCase{"2147483647", true, 2147483647},
                      IntCase{"-2147483648", true, -2147483647 - 1}, IntCase{"", false, 0},
                      IntCase{"abc", false, 0}, IntCase{"-", false, 0}, IntCase{"1.5", false, 0},
                      IntCase{"5 ", false, 0}, IntCase{"2147483648", false, 0},
                      IntCase{"99999999999999999999", false, 0}, IntCase{"１２", false, 0}));

TEST(LineAt, RaisesListIndexOutOfBoundsWithTheIndex)
{
    const QStringList lines{QStringLiteral("a"), QStringLiteral("b")};
    EXPECT_EQ(lineAt(lines, 1), QStringLiteral("b"));
    // Index 2 is one past the two lines; the message carries that index.
    try {
        lineAt(lines, 2);
        ADD_FAILURE();
    } catch (const AppError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("List index out of bounds (2)"));
    }
}

// The last character is compared with '.': 'e' (U+0065) and '！' (U+FF01) sort after it and gain a
// full stop, while ')' (U+0029) sorts before it and '.' equals it, so those texts stay as they
// are.
TEST(ErrorReport, AppendsAFullStopOnlyAfterCharactersSortingAfterIt)
{
    EXPECT_EQ(errorReportText(QStringLiteral("'abc' is not a valid integer value")),
              QStringLiteral("'abc' is not a valid integer value."));
    EXPECT_EQ(errorReportText(QStringLiteral("List index out of bounds (3)")),
              QStringLiteral("List index out of bounds (3)"));
    EXPECT_EQ(errorReportText(QStringLiteral("done.")), QStringLiteral("done."));
    EXPECT_EQ(errorReportText(QStringLiteral("加载失败！")), QStringLiteral("加载失败！."));
    EXPECT_EQ(errorReportText(QString()), QString());

    // Cleared first so errors from earlier tests do not count; reportError passes its text through
    // the same rule, so "x" becomes "x.".
    test::reporter().clear();
    reportError(QStringLiteral("x"));
    EXPECT_EQ(test::reporter().errors, QStringList{QStringLiteral("x.")});
}

TEST(DateText, KeysAndWeekdays)
{
    // Keys are yyyyMMdd with zero padding, so year 1 still gives four digits.
    EXPECT_EQ(dateKey(QDate(2024, 3, 9)), QStringLiteral("20240309"));
    EXPECT_EQ(dateKey(QDate(1999, 12, 31)), QStringLiteral("19991231"));
    EXPECT_EQ(dateKey(QDate(1, 1, 1)), QStringLiteral("00010101"));
    EXPECT_EQ(weekdayChar(QDate(2013, 1, 5)), QStringLiteral("六"));
    EXPECT_EQ(weekdayChar(QDate(2010, 6, 1)), QStringLiteral("二"));
    EXPECT_EQ(weekdayChar(QDate(2024, 3, 10)), QStringLiteral("日"));
}

TEST(ClockTest, AnInstalledClockIsTheCurrentOne)
{
    FixedClock fixed(QDateTime(QDate(2013, 1, 5), QTime(9, 30)));
    Clock::install(&fixed);
    EXPECT_EQ(Clock::current().now(), QDateTime(QDate(2013, 1, 5), QTime(9, 30)));
    // Putting nullptr back returns to the system clock; without it later tests would see the fixed
    // time.
    Clock::install(nullptr);
    EXPECT_LE(qAbs(Clock::current().now().secsTo(QDateTime::currentDateTime())), 5);
}

TEST(AppFolder, HomeVariableThenPortableFolderThenUserFolder)
{
    {
        test::TempHome home;
        EXPECT_EQ(appfolder::root(), QDir(home.path()).absolutePath());
        EXPECT_EQ(appfolder::path(QStringLiteral("Data/FormSize.ini")),
                  home.path(QStringLiteral("Data/FormSize.ini")));
    }
    const QByteArray saved = qgetenv("TEVUNA_HOME");
    qunsetenv("TEVUNA_HOME");
    const QDir programDir(QCoreApplication::applicationDirPath());
    // rmdir removes only an empty folder, so a leftover Data holding files would stay and break
    // the next check.
    programDir.rmdir(QStringLiteral("Data")); // left behind by an interrupted run
    // With TEVUNA_HOME unset and no Data folder beside the program, the per-user application data
    // folder is the root; once Data exists there, the program's own folder is.
    EXPECT_EQ(appfolder::root(),
              QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    ASSERT_TRUE(programDir.mkdir(QStringLiteral("Data")));
    EXPECT_EQ(appfolder::root(), programDir.absolutePath());
    programDir.rmdir(QStringLiteral("Data"));
    // Restored only when it had a value.
    if (!saved.isEmpty())
        qputenv("TEVUNA_HOME", saved);
}

// The bytes written for a character are the ones code page 936 itself has, checked against
// ICU's windows-936 table for every character of the BMP.
TEST(Gbk, TwoBytesOnlyWhereCodePage936HasTheCharacter)
{
    if (!QStringEncoder("windows-936").isValid())
        GTEST_SKIP() << "no windows-936 table to compare with";
    gbk::Encoder encoder;
    int written = 0;
    // Every BMP code point from 0x80 up; surrogates are skipped since a lone one is no character.
    for (char32_t u = 0x80; u < 0x10000; ++u) {
        if (u >= 0xD800 && u < 0xE000)
            continue;
        const QString one{QChar(char16_t(u))};
        QStringEncoder reference("windows-936");
        QByteArray expected = reference.encode(one);
        // The reference counts only for a clean two-byte answer that is not private-use; anything
        // else means the encoder must give nothing.
        if (reference.hasError() || expected.size() != 2 ||
            QChar(char16_t(u)).category() == QChar::Other_PrivateUse)
            expected.clear();
        // ASSERT stops at the first mismatch, printed in hex, instead of reporting thousands.
        ASSERT_EQ(encoder.cp936(one), expected) << std::hex << uint(u);
        written += !expected.isEmpty();
    }
    EXPECT_GT(written, 21000);
    EXPECT_TRUE(encoder.cp936(QStringLiteral("😀")).isEmpty());
}

} // namespace

namespace {

QMessageBox *shownBox()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(top); box && box->isVisible())
            return box;
    return nullptr;
}

// A box opens centred on the user's window, wide enough that a title bar shows the whole
// application title even for a short text.
TEST(MessageBoxes, OpenOnTheUsersWindowAndFitTheirTitle)
{
    QWidget main;
    main.setGeometry(300, 200, 750, 500);
    main.show();
    MessageBoxReporter boxes;
    boxes.notice(QStringLiteral("好"));
    QMessageBox *box = shownBox();
    ASSERT_NE(box, nullptr);
    // The shown top-level window becomes the box's parent without being passed in.
    EXPECT_EQ(box->parentWidget(), &main);
    EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(applicationTitle()) + 160);
    EXPECT_TRUE(main.geometry().contains(box->geometry().center()));
    box->close();

    // A question: the safe answer is the default, Esc gives it, the other button says yes.
    QString buttons;
    // ask waits in the box's own event loop, so the answer is queued by a zero timer before the
    // call and runs inside that loop: it notes each button's text, starred if default, then clicks
    // the first button or presses Esc.
    const auto answer = [&buttons](bool yes) {
        QTimer::singleShot(0, [&buttons, yes] {
            QMessageBox *asked = shownBox();
            ASSERT_NE(asked, nullptr);
            for (QAbstractButton *b : asked->buttons())
                buttons += b->text() + QLatin1Char(b == asked->defaultButton() ? '*' : ' ');
            if (yes)
                asked->buttons().value(0)->click(); // laid out first: the yes button
            else
                QTest::keyClick(asked, Qt::Key_Escape);
        });
    };
    answer(false);
    EXPECT_FALSE(boxes.ask(QStringLiteral("仍要退出吗？"), QStringLiteral("退出"),
                           QStringLiteral("不退出")));
    // The no button is the default, and Esc gave false.
    EXPECT_EQ(buttons, QStringLiteral("退出 不退出*"));
    answer(true);
    const bool left =
        boxes.ask(QStringLiteral("仍要退出吗？"), QStringLiteral("退出"), QStringLiteral("不退出"));
    EXPECT_TRUE(left);
}

} // namespace
