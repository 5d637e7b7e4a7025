#include "app/Application.h"
#include "base/Clock.h"
#include "calendarview/ChnCalendarPicker.h"
#include "notes/MemoBox.h"
#include "notes/MemoDocument.h"
#include "notes/uDM.h"
#include "support/TestSupport.h"
#include "window/uMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

using namespace tevuna;

namespace {

class Memo : public ::testing::Test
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
    void TearDown() override { Clock::install(nullptr); }

    // The text stored for a date, as the memo box would show it; "<none>" without a row.
    QString stored(const char *key)
    {
        QByteArray bytes;
        if (!app->dataModule()->loadMemoData(QString::fromLatin1(key), &bytes))
            return QStringLiteral("<error>");
        QTextDocument doc;
        memodoc::decode(bytes, &doc);
        return bytes.isNull() ? QStringLiteral("<none>") : doc.toPlainText();
    }
    // Runs SQL on the notes file from outside, as another program or a damaged disk would.
    void sql(const char *statement)
    {
        sqlite3 *db = nullptr;
        sqlite3_open(TDM::databasePath().toUtf8().constData(), &db);
        ASSERT_EQ(sqlite3_exec(db, statement, nullptr, nullptr, nullptr), SQLITE_OK) << statement;
        sqlite3_close(db);
    }
    void type(const QString &text)
    {
        w->rdtAbc->setFocus();
        QTextCursor c = w->rdtAbc->textCursor();
        c.movePosition(QTextCursor::End);
        w->rdtAbc->setTextCursor(c);
        w->rdtAbc->insertAtCaret(text);
    }
    void moveTo(QDate date) { w->ChnCalendar1->setDateTime(QDateTime(date, QTime(10, 0))); }

    test::TempHome home;
    FixedClock clock{QDateTime(QDate(2010, 6, 1), QTime(9, 0))};
    std::unique_ptr<Application> app;
    TMainFrm *w = nullptr;
};

TEST_F(Memo, ADateChangeThatLeavesTheFocusInTheBoxKeepsWhatWasTyped)
{
    type(QStringLiteral("六一 带孩子去公园"));
    ASSERT_TRUE(w->rdtAbc->hasFocus());
    moveTo(QDate(2010, 6, 2)); // the keyboard, a menu or the today link: the focus stays
    EXPECT_EQ(stored("20100601"), QStringLiteral("六一 带孩子去公园"));
    EXPECT_EQ(w->rdtAbc->toPlainText(), QString());
    moveTo(QDate(2010, 6, 1));
    EXPECT_EQ(w->rdtAbc->toPlainText(), QStringLiteral("六一 带孩子去公园"));
    // Visiting a day without typing writes nothing for it.
    EXPECT_EQ(stored("20100602"), QStringLiteral("<none>"));
}

TEST_F(Memo, TextStillBeingComposedIsSavedToo)
{
    w->rdtAbc->setFocus();
    QInputMethodEvent composing(QStringLiteral("会议"), {});
    QApplication::sendEvent(w->rdtAbc, &composing);
    w->SaveMemo();
    EXPECT_EQ(stored("20100601"), QStringLiteral("会议"));
}

// The input method's own commit of the composition the save already took in (fcitx5 sends it
// after a key the window also acts on, such as Ctrl+F) arrives late, also after an empty
// update and on another day: the word is in once. Its next words go in as usual.
TEST_F(Memo, ALateCommitOfACompositionTheSaveTookIsNotTypedTwice)
{
    w->rdtAbc->setFocus();
    QInputMethodEvent composing(QStringLiteral("ni hao"), {});
    QApplication::sendEvent(w->rdtAbc, &composing);
    w->SaveMemo();
    QInputMethodEvent cleared;
    QApplication::sendEvent(w->rdtAbc, &cleared);
    QInputMethodEvent late;
    late.setCommitString(QStringLiteral("ni hao"));
    QApplication::sendEvent(w->rdtAbc, &late);
    moveTo(QDate(2010, 6, 2));
    EXPECT_EQ(stored("20100601"), QStringLiteral("ni hao"));
    EXPECT_EQ(w->rdtAbc->toPlainText(), QString()) << "nothing of it on the 2nd";

    QInputMethodEvent next(QStringLiteral("ni hao"), {});
    QApplication::sendEvent(w->rdtAbc, &next);
    QInputMethodEvent chosen;
    chosen.setCommitString(QStringLiteral("ni hao"));
    QApplication::sendEvent(w->rdtAbc, &chosen);
    EXPECT_EQ(w->rdtAbc->toPlainText(), QStringLiteral("ni hao"));
}

// The timer saves what is committed and leaves the composition to the input method.
TEST_F(Memo, TheTimerLeavesACompositionInProgressAlone)
{
    ASSERT_NE(w->memoSchemeIndex(), 0);
    type(QStringLiteral("开会"));
    QInputMethodEvent composing(QStringLiteral("zhong"), {});
    QApplication::sendEvent(w->rdtAbc, &composing);
    w->tmrAutoSaveTimer();
    EXPECT_EQ(stored("20100601"), QStringLiteral("开会"));
    EXPECT_TRUE(w->rdtAbc->isComposing());
    QInputMethodEvent chosen;
    chosen.setCommitString(QStringLiteral("中"));
    QApplication::sendEvent(w->rdtAbc, &chosen);
    moveTo(QDate(2010, 6, 2));
    EXPECT_EQ(stored("20100601"), QStringLiteral("开会中"));
}

TEST_F(Memo, AMemoThatFailedToLoadIsNeitherShownFromAnotherDayNorOverwritten)
{
    ASSERT_TRUE(app->dataModule()->saveMemoData(
        QStringLiteral("20100603"), memodoc::encode(QTextDocument(QStringLiteral("原来的")))));
    type(QStringLiteral("today"));
    w->SaveMemo();
    sql("ALTER TABLE UserCon RENAME TO Away");
    moveTo(QDate(2010, 6, 3));
    EXPECT_EQ(test::reporter().messages, QStringList{QStringLiteral("加载记事内容失败！")});
    EXPECT_FALSE(w->contentLoaded());
    EXPECT_EQ(w->rdtAbc->toPlainText(), QString()) << "not the 1st's memo under the 3rd";
    sql("ALTER TABLE Away RENAME TO UserCon");

    // Leaving the box and the timer write nothing over the memo that did not load.
    w->SaveMemo();
    w->tmrAutoSaveTimer();
    EXPECT_EQ(stored("20100603"), QStringLiteral("原来的"));
    EXPECT_EQ(stored("20100601"), QStringLiteral("today"));

    // What the user types then is kept beside the stored memo, never in its place.
    type(QStringLiteral("改过"));
    w->SaveMemo();
    const QString both = stored("20100603");
    EXPECT_TRUE(both.startsWith(QStringLiteral("原来的\n"))) << both.toStdString();
    EXPECT_TRUE(both.endsWith(QStringLiteral("\n改过"))) << both.toStdString();
    EXPECT_EQ(w->rdtAbc->toPlainText(), both);
    EXPECT_EQ(test::reporter().notices.size(), 1);
}

TEST_F(Memo, AFailedSaveKeepsTheTextRetriesAndSaysSoOnce)
{
    sql("ALTER TABLE UserCon RENAME TO Away");
    type(QStringLiteral("别忘了"));
    w->SaveMemo();
    w->tmrAutoSaveTimer();
    EXPECT_EQ(test::reporter().notices.size(), 1);
    EXPECT_TRUE(test::reporter().messages.isEmpty()) << "no modal box for a failed save";
    EXPECT_EQ(w->rdtAbc->toPlainText(), QStringLiteral("别忘了"));

    // Another day is visited meanwhile: the unsaved memo comes back with its date.
    moveTo(QDate(2010, 6, 4));
    test::reporter().clear();
    sql("ALTER TABLE Away RENAME TO UserCon");
    moveTo(QDate(2010, 6, 1));
    EXPECT_EQ(w->rdtAbc->toPlainText(), QStringLiteral("别忘了"));
    w->tmrAutoSaveTimer();
    EXPECT_EQ(stored("20100601"), QStringLiteral("别忘了"));
    EXPECT_TRUE(test::reporter().notices.isEmpty());
}

// Every way out saves what was typed first. When it cannot be saved the user is asked, and
// "不退出" keeps the window, the text and the window settings as they were.
struct WayOut {
    const char *name;
    std::function<void(TMainFrm *)> leave;
};

class WaysOut : public Memo, public ::testing::WithParamInterface<WayOut>
{};

TEST_P(WaysOut, SaveWhatWasTypedFirst)
{
    type(QStringLiteral("买菜"));
    GetParam().leave(w);
    EXPECT_EQ(stored("20100601"), QStringLiteral("买菜"));
    EXPECT_TRUE(test::reporter().questions.isEmpty());
    EXPECT_TRUE(w->isEnding());
}

TEST_P(WaysOut, AskWhenTheMemoCannotBeSavedAndStayOnNo)
{
    sql("ALTER TABLE UserCon RENAME TO Away");
    type(QStringLiteral("重要"));
    GetParam().leave(w);
    EXPECT_EQ(test::reporter().questions.size(), 1);
    EXPECT_FALSE(w->isEnding());
    EXPECT_EQ(w->rdtAbc->toPlainText(), QStringLiteral("重要"));
    EXPECT_EQ(home.readFile(QStringLiteral("Data/FormSize.ini")),
              QByteArray("1\r\n750\r\n500\r\n0\r\n0\r\n"));

    // Once the notes can be written again, the next try saves and ends without a question.
    sql("ALTER TABLE Away RENAME TO UserCon");
    test::reporter().clear();
    GetParam().leave(w);
    EXPECT_EQ(stored("20100601"), QStringLiteral("重要"));
    EXPECT_TRUE(test::reporter().questions.isEmpty());
    EXPECT_TRUE(w->isEnding());
}

TEST_P(WaysOut, LeaveAnywayWhenTheUserSaysSo)
{
    sql("ALTER TABLE UserCon RENAME TO Away");
    type(QStringLiteral("不要了"));
    test::reporter().answer = true;
    GetParam().leave(w);
    EXPECT_EQ(test::reporter().questions.size(), 1);
    EXPECT_TRUE(w->isEnding());
}

INSTANTIATE_TEST_SUITE_P(
    Memo, WaysOut,
    ::testing::Values(WayOut{"close_image", [](TMainFrm *w) { w->img_close_highlightClick(); }},
                      WayOut{"exit_menu", [](TMainFrm *w) { w->N_ExitPrj->trigger(); }},
                      WayOut{"window_manager_close", [](TMainFrm *w) { w->close(); }},
                      WayOut{"termination_signal", [](TMainFrm *w) { w->leave(); }},
                      WayOut{"session_end",
                             [](TMainFrm *w) {
                                 // The session manager ends the program once every client agreed.
                                 if (w->commitSession([] { return true; }))
                                     w->close();
                             }}),
    [](const auto &p) { return std::string(p.param.name); });

TEST_F(Memo, ASessionEndWithoutTheUserSavesAndNeverAsks)
{
    sql("ALTER TABLE UserCon RENAME TO Away");
    type(QStringLiteral("重要"));
    bool asked = false;
    EXPECT_TRUE(w->commitSession([&] {
        asked = true;
        return false;
    }));
    EXPECT_TRUE(asked) << "the session manager is asked whether the user may be asked";
    EXPECT_TRUE(test::reporter().questions.isEmpty());
    sql("ALTER TABLE Away RENAME TO UserCon");
    EXPECT_TRUE(w->commitSession([] { return true; }));
    EXPECT_EQ(stored("20100601"), QStringLiteral("重要"));
}

// The text colour of every character of a document; invalid where none is given.
QList<QColor> coloursOf(const QTextDocument &doc)
{
    QList<QColor> colours;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            const QColor colour = format.hasProperty(QTextFormat::ForegroundBrush)
                                      ? format.foreground().color()
                                      : QColor();
            for (int i = 0; i < it.fragment().length(); ++i)
                colours << colour;
        }
    return colours;
}

TEST_F(Memo, AColourStaysWithTheTextItWasGiven)
{
    w->chooseColor = [](const QColor &) { return QColor(255, 0, 0); };
    type(QStringLiteral("红字"));
    w->rdtAbc->selectAll();
    w->imgRedColorClick();
    type(QStringLiteral("也红"));
    // An empty day starts from the box's own format, also after the notes were put back.
    moveTo(QDate(2010, 6, 2));
    type(QStringLiteral("黑字"));
    moveTo(QDate(2010, 6, 1));
    moveTo(QDate(2010, 6, 3));
    type(QStringLiteral("也是黑字"));
    moveTo(QDate(2010, 6, 4));

    const auto coloursStored = [this](const char *key) {
        QByteArray bytes;
        QTextDocument doc;
        EXPECT_TRUE(app->dataModule()->loadMemoData(QString::fromLatin1(key), &bytes));
        memodoc::decode(bytes, &doc);
        return coloursOf(doc);
    };
    EXPECT_EQ(stored("20100601"), QStringLiteral("红字也红"));
    EXPECT_EQ(coloursStored("20100601"), QList<QColor>(4, QColor(255, 0, 0)));
    for (const char *key : {"20100602", "20100603"})
        EXPECT_FALSE(coloursStored(key).contains(QColor(255, 0, 0))) << key;
}

TEST_F(Memo, InsertionAidsWriteAtTheCaretWithOrWithoutTheFocus)
{
    w->rdtAbc->setPlainText(QStringLiteral("ab"));
    QTextCursor c = w->rdtAbc->textCursor();
    c.setPosition(1);
    w->rdtAbc->setTextCursor(c);
    w->ChnCalendar1->setFocus();
    w->btnGou->click();
    w->rdtAbc->V1->trigger();
    w->btnX->click();
    w->rdtAbc->X1->trigger();
    w->imgDateClick();
    EXPECT_EQ(w->rdtAbc->toPlainText(), QStringLiteral("a√√×× 2010.06.01 (二)b"));
    EXPECT_EQ(MemoBox::dateStamp(QDate(2013, 1, 6)), QStringLiteral(" 2013.01.06 (日)"));
}

TEST_F(Memo, TheColourAidActsOnlyWithTheFocusAndStartsFromTheLastColour)
{
    QList<QColor> offered;
    QColor answer = QColor(255, 0, 0);
    w->chooseColor = [&](const QColor &initial) {
        offered << initial;
        return answer;
    };
    w->rdtAbc->setPlainText(QStringLiteral("红色"));
    w->rdtAbc->selectAll();
    w->ChnCalendar1->setFocus();
    w->imgRedColorClick();
    EXPECT_TRUE(offered.isEmpty()) << "the memo box had no focus";
    w->rdtAbc->setFocus();
    w->imgRedColorClick();
    answer = QColor();
    w->imgRedColorClick(); // cancelled
    EXPECT_EQ(offered, (QList<QColor>{Qt::black, QColor(255, 0, 0)}));
    QTextCursor c = w->rdtAbc->textCursor();
    c.setPosition(1);
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(255, 0, 0));
}

// Qt lays a paragraph out whole: a very long one wraps anywhere (linear), and typing or
// pasting never grows one past the limit; a stored one is shown whole all the same.
TEST_F(Memo, VeryLongParagraphsAreShownWholeAndGrowNoFurther)
{
    const QString longRun(MemoBox::kMaxParagraphChars + 50000, QLatin1Char('a'));
    QTextDocument stored;
    stored.setPlainText(longRun);
    ASSERT_TRUE(
        app->dataModule()->saveMemoData(QStringLiteral("20100603"), memodoc::encode(stored)));
    moveTo(QDate(2010, 6, 3));
    MemoBox *box = w->rdtAbc;
    EXPECT_EQ(box->toPlainText(), longRun);
    EXPECT_EQ(box->wordWrapMode(), QTextOption::WrapAnywhere);

    box->setFocus();
    box->moveCursor(QTextCursor::End);
    QTest::keyClick(box, Qt::Key_B);
    EXPECT_EQ(box->toPlainText(), longRun);
    EXPECT_FALSE(box->document()->isModified());
    ASSERT_EQ(test::reporter().notices.size(), 1);
    EXPECT_TRUE(test::reporter().notices[0].contains(QStringLiteral("十万字")));
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClick(box, Qt::Key_B);
    EXPECT_EQ(box->toPlainText(), longRun + QStringLiteral("\nb"));

    moveTo(QDate(2010, 6, 4));
    EXPECT_EQ(box->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    test::reporter().clear();
    box->setFocus();
    QApplication::clipboard()->setText(longRun);
    box->paste();
    EXPECT_TRUE(box->toPlainText().isEmpty());
    EXPECT_EQ(test::reporter().notices.size(), 1);
    QApplication::clipboard()->setText(QString(50000, QLatin1Char('c')) + QStringLiteral("\nd"));
    box->paste();
    EXPECT_EQ(box->toPlainText().size(), 50002);
    EXPECT_EQ(box->wordWrapMode(), QTextOption::WrapAnywhere);
}

TEST_F(Memo, EditMenuItemsInOrder)
{
    QStringList items;
    for (QAction *a : w->rdtAbc->pmDeskTopMonCal->actions())
        items << (a->isSeparator() ? a->objectName() + QStringLiteral(":-")
                                   : a->objectName() + QLatin1Char(':') + a->text());
    EXPECT_EQ(items,
              (QStringList{"N1:复制", "N2:粘贴", "N9:删除", "N3:剪切", "N6:-", "V1:打V", "X1:打X",
                           "N5:-", "CtrlZ1:撤销(Ctrl+Z)", "N_MemoYearly_:-",
                           "N_MemoYearlyDay:每年的这一天…", "N_MemoYearlyDays:每年的日子…"}));
    w->rdtAbc->setPlainText(QStringLiteral("删掉我"));
    w->rdtAbc->selectAll();
    w->rdtAbc->N9->trigger();
    EXPECT_EQ(w->rdtAbc->toPlainText(), QString());
    w->rdtAbc->CtrlZ1->trigger();
    EXPECT_EQ(w->rdtAbc->toPlainText(), QStringLiteral("删掉我"));
}

} // namespace
