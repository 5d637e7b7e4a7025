// The main window as laid out and its self-drawn chrome: control rectangles, the close and
// minimise pictures' states, the options menu and the web panel.
#include "app/Application.h"
#include "base/Clock.h"
#include "base/ImageLabel.h"
#include "calendarview/ChnCalendarPicker.h"
#include "notes/MemoBox.h"
#include "notes/YearlyDayDialog.h"
#include "support/TestSupport.h"
#include "window/HolidaySubscriptionDialog.h"
#include "window/SyncAccountDialog.h"
#include "window/WindowHolidaySubscription.h"
#include "window/WindowSync.h"
#include "window/uMain.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTextBrowser>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

using namespace tevuna;

namespace {

// Tests the main window's layout and self-drawn chrome. They cover control rectangles at several
// sizes, which close and minimise pictures show after mouse actions, and how presses on the
// background and frame are handed to moveOrResize or dragged by other buttons. They also cover the
// frame's cursors, the options menu, fixed-size dialogs, help pages and the web panel. Every test
// builds a Window, which clears the reporter, installs a fixed clock, starts the Application and
// replaces openUrl with a recorder. Parameterized suites pair a case struct with a table, and each
// name lambda turns the case's name into the test name.
class Window
{
public:
    // The clock is installed before start, so everything start builds reads the fixed time.
    Window()
    {
        // This keeps messages from an earlier test out of the reporter checks in the Pages tests.
        test::reporter().clear();
        Clock::install(&clock);
        EXPECT_TRUE(app.start());
        w = app.mainForm();
        // Every URL asked for is recorded, and the answer is the browser flag, so a test clears
        // that flag to make opening fail.
        w->openUrl = [this](const QUrl &url) {
            opened << url;
            return browser;
        };
        w->show();
        // The web panel's browser comes just after the first frame.
        EXPECT_TRUE(QTest::qWaitFor([this] { return w->webLink != nullptr; }));
    }
    // The destructor body runs before the members are destroyed, so the clock is uninstalled while
    // app still exists.
    ~Window() { Clock::install(nullptr); }

    // Members are built in declaration order, so home exists before app starts and is destroyed
    // after it.
    test::TempHome home;
    // It is a minute before midnight, so a test can step the clock into the next day with a small
    // change.
    FixedClock clock{QDateTime(QDate(2013, 1, 5), QTime(23, 59))};
    Application app;
    // This is taken from app in the constructor and stays null until then.
    TMainFrm *w = nullptr;
    // Each URL handed to openUrl is kept here, in order.
    QList<QUrl> opened;
    // Whether a browser takes the pages.
    bool browser = true;
};

// How a control follows the window when it grows by dx across and dy down.
enum class Anchor { Fixed, Right, Across, All };

// Names a control by objectName and gives its rectangle in the designed 742 x 466 window and its
// anchor.
struct LayoutCase {
    const char *name;
    QRect design;
    Anchor anchor;
};

// A growth added to a base size: Layout adds it to 742 x 466, Screenshot to 750 x 500.
struct WindowSize {
    const char *name;
    int dx, dy;
};

class Layout : public ::testing::TestWithParam<std::tuple<LayoutCase, WindowSize>>
{};

TEST_P(Layout, ControlSitsAtItsDesignedPlaceAndFollowsItsAnchors)
{
    const auto &[control, size] = GetParam();
    Window win;
    // Starting from the designed size makes dx and dy exactly the growth each anchor takes up.
    win.w->resize(742 + size.dx, 466 + size.dy);
    QRect expected = control.design;
    // For example, img_close_normal at 702,1 39x20 with Right and wider_by_100 is expected at
    // 802,1 39x20. Across keeps the left edge and widens by dx. All also grows the height by dy.
    switch (control.anchor) {
    case Anchor::Fixed:
        break;
    case Anchor::Right:
        expected.translate(size.dx, 0);
        break;
    case Anchor::Across:
        expected.adjust(0, 0, size.dx, 0);
        break;
    case Anchor::All:
        expected.adjust(0, 0, size.dx, size.dy);
        break;
    }
    // The search covers all descendants, and geometry() is relative to the parent, so a nested
    // control's designed rectangle is in its parent's coordinates.
    const auto *widget = win.w->findChild<QWidget *>(QString::fromLatin1(control.name));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(), expected);
}

// Each of the 22 controls is checked at each of the three sizes, 66 tests in all.
INSTANTIATE_TEST_SUITE_P(
    MainWindow, Layout,
    ::testing::Combine(
        ::testing::Values(LayoutCase{"imgBG", {0, 0, 742, 466}, Anchor::All},
                          LayoutCase{"imgLogo", {52, 13, 210, 56}, Anchor::Fixed},
                          LayoutCase{"img_close_normal", {702, 1, 39, 20}, Anchor::Right},
                          LayoutCase{"img_close_highlight", {702, 1, 39, 20}, Anchor::Right},
                          LayoutCase{"img_close_down", {702, 1, 39, 20}, Anchor::Right},
                          LayoutCase{"img_mini_normal", {673, 1, 28, 20}, Anchor::Right},
                          LayoutCase{"img_mini_highlight", {672, 1, 28, 20}, Anchor::Right},
                          LayoutCase{"img_mini_down", {672, 1, 28, 20}, Anchor::Right},
                          LayoutCase{"btnGou", {341, 55, 23, 22}, Anchor::Fixed},
                          LayoutCase{"btnX", {365, 55, 23, 22}, Anchor::Fixed},
                          LayoutCase{"imgDate", {395, 58, 44, 15}, Anchor::Fixed},
                          LayoutCase{"imgRedColor", {441, 61, 20, 11}, Anchor::Fixed},
                          LayoutCase{"lblSet", {595, 56, 42, 12}, Anchor::Right},
                          LayoutCase{"imgAppToDesk", {654, 45, 84, 29}, Anchor::Right},
                          LayoutCase{"pnlLeft", {4, 80, 302, 441}, Anchor::Fixed},
                          LayoutCase{"pnlWeb", {1, 1, 300, 250}, Anchor::Fixed},
                          LayoutCase{"webLink", {-11, -16, 2000, 841}, Anchor::Fixed},
                          LayoutCase{"imgAddToDesk", {54, 264, 200, 93}, Anchor::Fixed},
                          LayoutCase{"pngRight", {315, 80, 423, 381}, Anchor::All},
                          LayoutCase{"pnlABC", {0, 0, 423, 381}, Anchor::All},
                          LayoutCase{"ChnCalendar1", {2, 2, 419, 255}, Anchor::Across},
                          LayoutCase{"rdtAbc", {2, 257, 419, 122}, Anchor::All}),
        ::testing::Values(WindowSize{"as_designed", 0, 0}, WindowSize{"wider_by_100", 100, 0},
                          WindowSize{"larger_by_100", 100, 100})),
    [](const auto &p) {
        // This gives names such as img_close_normal_wider_by_100.
        return std::string(std::get<0>(p.param).name) + "_" + std::get<1>(p.param).name;
    });

class Screenshot : public ::testing::TestWithParam<WindowSize>
{};

TEST_P(Screenshot, NoTwoControlsOverlap)
{
    Window win;
    // The base here is 750 x 500, not the designed 742 x 466.
    win.w->resize(750 + GetParam().dx, 500 + GetParam().dy);
    QList<QWidget *> shown;
    // Only direct children are taken, since nested controls lie inside their parents and overlap
    // them by design.
    for (QWidget *child : win.w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // imgBG spans the whole window behind the rest, so it would overlap everything.
        if (child->isVisible() && child != win.w->imgBG)
            shown << child;
    }
    // A floor on the count, so a nearly empty window can't pass the overlap check with nothing to
    // compare.
    ASSERT_GE(shown.size(), 12);
    // j starts after i, so each pair is checked once.
    for (qsizetype i = 0; i < shown.size(); ++i) {
        for (qsizetype j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                << shown[i]->objectName().toStdString() << " and "
                << shown[j]->objectName().toStdString();
    }
    // The 1-pixel border is seen all around, over the background picture too.
    const QImage shot = win.w->grab().toImage();
    const QColor border(216, 227, 243);
    // The points are the left and right edges at mid-height, the top at mid-width and the bottom a
    // third across.
    for (const QPoint p :
         {QPoint(0, shot.height() / 2), QPoint(shot.width() - 1, shot.height() / 2),
          QPoint(shot.width() / 2, 0), QPoint(shot.width() / 3, shot.height() - 1)})
        EXPECT_EQ(shot.pixelColor(p), border) << p.x() << ',' << p.y();
    // Kept with the test output, to be looked at.
    const QString folder = qEnvironmentVariable("TEVUNA_SCREENSHOT_DIR");
    // Saving is skipped when the variable is unset or the folder can't be made; files are named
    // per case, e.g. main_enlarged.png.
    if (!folder.isEmpty() && QDir().mkpath(folder)) {
        EXPECT_TRUE(win.w->grab().save(
            QDir(folder).filePath(QStringLiteral("main_%1.png").arg(GetParam().name)), "PNG"));
    }
}

INSTANTIATE_TEST_SUITE_P(MainWindow, Screenshot,
                         ::testing::Values(WindowSize{"default", 0, 0},
                                           WindowSize{"enlarged", 350, 250}),
                         [](const auto &p) { return std::string(p.param.name); });

TEST(MainWindowLayout, DateLabelStaysPutAndShowsItsWholeText)
{
    Window win;
    win.w->resize(742, 466);
    const QRect before = win.w->lblDateTime->geometry();
    // The label isn't anchored to the right, so widening by 100 must leave its rectangle
    // unchanged.
    win.w->resize(842, 466);
    EXPECT_EQ(win.w->lblDateTime->geometry(), before);
    EXPECT_EQ(before.topLeft(), QPoint(343, 19));
    // A width at least the size hint means no part of the text is cut.
    EXPECT_GE(before.width(), win.w->lblDateTime->sizeHint().width());
}

TEST(MainWindowLayout, DateLabelFollowsTheClockPastMidnight)
{
    Window win;
    EXPECT_EQ(win.w->lblDateTime->text(), QStringLiteral("今天是 2013年1月5日(六)"));
    EXPECT_TRUE(win.w->tmrDate->isActive());
    // Half a minute into the next day; the handler is called directly instead of waiting for
    // tmrDate to fire.
    win.clock.set(QDateTime(QDate(2013, 1, 6), QTime(0, 0, 30)));
    win.w->tmrDateTimer();
    EXPECT_EQ(win.w->lblDateTime->text(), QStringLiteral("今天是 2013年1月6日(日)"));
    // The label must still be wide enough for the new text.
    EXPECT_GE(win.w->lblDateTime->width(), win.w->lblDateTime->sizeHint().width());
}

// One synthetic mouse action on the chrome.
enum class Act {
    // Moves target the normal pictures, and presses and clicks target the highlight ones, which
    // the state table shows after a move over that button.
    MoveOverBackground,
    MoveOverClose,
    PressCloseHighlight,
    MoveOverMini,
    PressMiniHighlight,
    ClickMiniHighlight
};

// Applies one Act to w, so the state table can replay a sequence of them.
void perform(TMainFrm *w, Act act)
{
    const auto move = [](QWidget *target) {
        // A plain move with no button, at 5,5 inside the target, sent straight to that picture so
        // it arrives even where the picture is covered or hidden.
        QMouseEvent e(QEvent::MouseMove, QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    };
    switch (act) {
    case Act::MoveOverBackground:
        move(w->imgBG);
        break;
    case Act::MoveOverClose:
        move(w->img_close_normal);
        break;
    case Act::PressCloseHighlight:
        QTest::mousePress(w->img_close_highlight, Qt::LeftButton);
        break;
    case Act::MoveOverMini:
        move(w->img_mini_normal);
        break;
    case Act::PressMiniHighlight:
        QTest::mousePress(w->img_mini_highlight, Qt::LeftButton);
        break;
    case Act::ClickMiniHighlight:
        // A full press and release, so the click completes, unlike the Press acts.
        QTest::mouseClick(w->img_mini_highlight, Qt::LeftButton);
        break;
    }
}

// before sets up the state, act is the step under test, and shown is the expected visibility of
// the six pictures.
struct ChromeCase {
    const char *name;
    std::vector<Act> before;
    Act act;
    // close down, highlight, normal; minimise down, highlight, normal
    std::array<bool, 6> shown;
};

class Chrome : public ::testing::TestWithParam<ChromeCase>
{};

TEST_P(Chrome, EventShowsExactlyItsRowsImages)
{
    Window win;
    TMainFrm *w = win.w;
    // For example, press_close first moves over close, then presses the close highlight.
    for (Act act : GetParam().before)
        perform(w, act);
    perform(w, GetParam().act);
    // Built in the same order as ChromeCase::shown, so the two arrays compare element by element.
    const std::array<bool, 6> shown{
        w->img_close_down->isVisible(),     w->img_close_highlight->isVisible(),
        w->img_close_normal->isVisible(),   w->img_mini_down->isVisible(),
        w->img_mini_highlight->isVisible(), w->img_mini_normal->isVisible()};
    EXPECT_EQ(shown, GetParam().shown);
    // What shows carries its picture, drawn at its size (the hidden looks are drawn when they
    // first show).
    for (const ImageLabel *look : {w->img_close_down, w->img_close_highlight, w->img_close_normal,
                                   w->img_mini_down, w->img_mini_highlight, w->img_mini_normal}) {
        if (!look->isVisible())
            continue;
        // deviceIndependentSize divides out the device pixel ratio, so high-DPI pictures compare
        // against the widget's logical size.
        EXPECT_EQ(look->pixmap().deviceIndependentSize().toSize(), look->size())
            << look->objectName().toStdString();
    }
    // A press hands the grab to the pressed picture; let go without completing the click.
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
}

// For example, over_close moves over minimise, then over close, and expects only the close
// highlight and the minimise normal picture, {0,1,0,0,0,1}. click_mini ends on the minimise normal
// picture because the release completes the click.
INSTANTIATE_TEST_SUITE_P(
    StateTable, Chrome,
    ::testing::Values(
        ChromeCase{"at_first", {}, Act::MoveOverBackground, {0, 0, 1, 0, 0, 1}},
        ChromeCase{"background_after_close",
                   {Act::MoveOverClose},
                   Act::MoveOverBackground,
                   {0, 0, 1, 0, 0, 1}},
        ChromeCase{"background_after_mini",
                   {Act::MoveOverMini},
                   Act::MoveOverBackground,
                   {0, 0, 1, 0, 0, 1}},
        ChromeCase{"over_close", {Act::MoveOverMini}, Act::MoveOverClose, {0, 1, 0, 0, 0, 1}},
        ChromeCase{
            "press_close", {Act::MoveOverClose}, Act::PressCloseHighlight, {1, 0, 0, 0, 0, 1}},
        ChromeCase{"over_mini", {Act::MoveOverClose}, Act::MoveOverMini, {0, 0, 1, 0, 1, 0}},
        ChromeCase{"press_mini", {Act::MoveOverMini}, Act::PressMiniHighlight, {0, 0, 1, 1, 0, 0}},
        ChromeCase{"click_mini", {Act::MoveOverMini}, Act::ClickMiniHighlight, {0, 0, 1, 0, 0, 1}}),
    [](const auto &p) { return std::string(p.param.name); });

// The control a mouse press was delivered to first (not those it went on to); the background
// is none.
class PressRecorder : public QObject
{
public:
    // Installed on the application, so it sees each event before the widget it is sent to; it is
    // removed on destruction so later tests aren't filtered.
    explicit PressRecorder(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
    ~PressRecorder() override { qApp->removeEventFilter(this); }

    QStringList pressed;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        // Only the first press is kept, only from widgets in m_window, and a press on imgBG counts
        // as no control.
        if (event->type() == QEvent::MouseButtonPress && pressed.isEmpty() && widget &&
            widget->window() == m_window && widget->objectName() != QLatin1String("imgBG"))
            pressed << widget->objectName();
        // Returning false passes every event on to its target unchanged.
        return false;
    }

private:
    QWidget *m_window;
};

// Presses and releases through the window, as the platform delivers them: the window's chrome
// sees them before any control.
struct PressCase {
    const char *name;
    Qt::MouseButton button;
    QPoint at;       // in a window of 742 x 466
    bool handedOver; // to the desktop, with these edges (none: a move)
    Qt::Edges edges;
    const char *control; // the control that gets the press instead, if any
};

class PressOnTheWindow : public ::testing::TestWithParam<PressCase>
{};

TEST_P(PressOnTheWindow, MovesOrResizesFromTheBackgroundAndTheWholeFrame)
{
    Window win;
    TMainFrm *w = win.w;
    // The table's points are given in a 742 x 466 window, so this size puts them on the intended
    // edges.
    w->resize(742, 466);
    QList<Qt::Edges> handed;
    // A recorder stands in for the hand-over to the desktop, so no real move or resize starts.
    w->moveOrResize = [&handed](Qt::Edges edges) { handed << edges; };
    QWindow *window = w->windowHandle();
    ASSERT_NE(window, nullptr);
    PressRecorder recorder(w);
    QTest::mousePress(window, GetParam().button, {}, GetParam().at);
    QTest::mouseRelease(window, GetParam().button, {}, GetParam().at);
    // A move is handed over with empty edges; a case not handed over expects an empty list.
    const QList<Qt::Edges> expected =
        GetParam().handedOver ? QList<Qt::Edges>{GetParam().edges} : QList<Qt::Edges>{};
    EXPECT_EQ(handed, expected);
    // An empty control string means no control should see the press.
    const QStringList reached =
        *GetParam().control ? QStringList{QString::fromLatin1(GetParam().control)} : QStringList{};
    EXPECT_EQ(recorder.pressed, reached);
    // After the release nothing may hold the grab, or later mouse input would go only to that
    // widget.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_TRUE(w->isVisible());
}

// The frame is a strip a few pixels wide: y 2 is still the top edge over the minimise picture, but
// 720,4 lies inside and reaches the close highlight. Right and middle presses are never handed
// over.
INSTANTIATE_TEST_SUITE_P(
    Chrome, PressOnTheWindow,
    ::testing::Values(
        PressCase{"background_moves", Qt::LeftButton, {200, 75}, true, {}, ""},
        PressCase{
            "left_edge_beside_the_left_panel", Qt::LeftButton, {1, 300}, true, Qt::LeftEdge, ""},
        PressCase{"right_edge", Qt::LeftButton, {741, 300}, true, Qt::RightEdge, ""},
        PressCase{"top_edge", Qt::LeftButton, {400, 0}, true, Qt::TopEdge, ""},
        PressCase{
            "top_edge_over_the_minimise_picture", Qt::LeftButton, {685, 2}, true, Qt::TopEdge, ""},
        PressCase{"bottom_edge_over_the_left_panel",
                  Qt::LeftButton,
                  {150, 464},
                  true,
                  Qt::BottomEdge,
                  ""},
        PressCase{"top_left_corner", Qt::LeftButton, {1, 2}, true, Qt::LeftEdge | Qt::TopEdge, ""},
        PressCase{"top_right_corner_over_the_close_picture",
                  Qt::LeftButton,
                  {740, 1},
                  true,
                  Qt::RightEdge | Qt::TopEdge,
                  ""},
        PressCase{"bottom_left_corner",
                  Qt::LeftButton,
                  {2, 465},
                  true,
                  Qt::LeftEdge | Qt::BottomEdge,
                  ""},
        PressCase{"bottom_right_corner",
                  Qt::LeftButton,
                  {740, 464},
                  true,
                  Qt::RightEdge | Qt::BottomEdge,
                  ""},
        // Other buttons drag the window themselves, from the frame too.
        PressCase{"right_button_on_the_background", Qt::RightButton, {200, 75}, false, {}, ""},
        PressCase{"middle_button_on_an_edge", Qt::MiddleButton, {150, 464}, false, {}, ""},
        PressCase{"logo_is_no_background", Qt::LeftButton, {100, 40}, false, {}, "imgLogo"},
        PressCase{
            "date_label_is_no_background", Qt::LeftButton, {350, 25}, false, {}, "lblDateTime"},
        PressCase{"left_panel_inside_the_frame", Qt::LeftButton, {30, 400}, false, {}, "pnlLeft"},
        PressCase{"almanac_is_no_background", Qt::LeftButton, {150, 450}, false, {}, "almanacYi"},
        PressCase{"close_picture_below_the_frame",
                  Qt::LeftButton,
                  {720, 4},
                  false,
                  {},
                  "img_close_highlight"}),
    [](const auto &p) { return std::string(p.param.name); });

struct DragCase {
    const char *name;
    Qt::MouseButton button;
    QPoint from; // in the window
};

class DragByAnotherButton : public ::testing::TestWithParam<DragCase>
{};

TEST_P(DragByAnotherButton, MovesTheWindowUntilReleased)
{
    Window win;
    TMainFrm *w = win.w;
    // processEvents lets the new geometry take effect before pos is read as the start.
    w->setGeometry(100, 100, 742, 466);
    QCoreApplication::processEvents();
    QList<Qt::Edges> handed;
    w->moveOrResize = [&handed](Qt::Edges edges) { handed << edges; };
    QWindow *window = w->windowHandle();
    ASSERT_NE(window, nullptr);
    const QPoint from = GetParam().from;
    const QPoint start = w->pos();
    QTest::mousePress(window, GetParam().button, {}, from);
    // While the button is held, the window moves by the pointer's offset, here 60 right and 40 up.
    QTest::mouseMove(window, from + QPoint(60, -40));
    EXPECT_EQ(w->pos(), start + QPoint(60, -40));
    // The window went with the pointer: the pointer is over the pressed point again.
    QTest::mouseRelease(window, GetParam().button, {}, from);
    // Released: the pointer goes on alone, and a left click is an ordinary click again.
    QTest::mouseMove(window, from + QPoint(100, -60));
    EXPECT_EQ(w->pos(), start + QPoint(60, -40));
    // After the release, a left click on the background goes out as a plain move, with empty
    // edges. The window stays put because moveOrResize only records.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(200, 75));
    EXPECT_EQ(handed, QList<Qt::Edges>{Qt::Edges()});
    EXPECT_EQ(w->pos(), start + QPoint(60, -40));
}

INSTANTIATE_TEST_SUITE_P(
    Chrome, DragByAnotherButton,
    ::testing::Values(
        DragCase{"right_on_the_background", Qt::RightButton, {200, 75}},
        DragCase{"middle_on_the_background", Qt::MiddleButton, {500, 60}},
        DragCase{"right_on_the_bottom_edge_over_the_left_panel", Qt::RightButton, {150, 464}}),
    [](const auto &p) { return std::string(p.param.name); });

TEST(MainWindowChrome, TheFrameShowsSizingCursorsOverTheControlsAndGivesThemTheirsBack)
{
    Window win;
    TMainFrm *w = win.w;
    w->resize(742, 466);
    QWindow *window = w->windowHandle();
    ASSERT_NE(window, nullptr);
    const struct {
        QPoint at;
        Qt::CursorShape shape;
    } steps[] = {
        // Into the frame over the left panel and back into the panel.
        {{150, 300}, Qt::ArrowCursor},
        {{150, 464}, Qt::SizeVerCursor},
        {{150, 455}, Qt::ArrowCursor},
        // Out of a control with its own cursor into the frame, and straight back into it.
        {{736, 60}, Qt::PointingHandCursor},
        {{739, 60}, Qt::SizeHorCursor},
        {{736, 60}, Qt::PointingHandCursor},
        // The corners and the strip over the pictures.
        {{740, 1}, Qt::SizeBDiagCursor},
        {{685, 2}, Qt::SizeVerCursor},
        {{1, 2}, Qt::SizeFDiagCursor},
        {{2, 465}, Qt::SizeBDiagCursor},
        {{740, 464}, Qt::SizeFDiagCursor},
        {{1, 300}, Qt::SizeHorCursor},
        {{200, 75}, Qt::ArrowCursor},
    };
    // Moves go to the QWindow one after another, so each step checks the cursor after leaving the
    // previous point, including going back into a control from the frame.
    for (const auto &step : steps) {
        QTest::mouseMove(window, step.at);
        EXPECT_EQ(window->cursor().shape(), step.shape) << step.at.x() << "," << step.at.y();
    }
}

TEST(MainWindowChrome, PressingTheCloseImageAloneClosesNothing)
{
    Window win;
    // This is read first, so any write of the window's bounds during the test would show as a
    // difference.
    const QByteArray bounds = win.home.readFile(QStringLiteral("Data/FormSize.ini"));
    // Changing the size means a save of the bounds would change the file.
    win.w->resize(800, 520);
    perform(win.w, Act::MoveOverClose);
    perform(win.w, Act::PressCloseHighlight);
    // The grab is released directly, not by a mouse release, so no click completes.
    win.w->img_close_down->releaseMouse();
    EXPECT_TRUE(win.w->isVisible());
    EXPECT_EQ(win.home.readFile(QStringLiteral("Data/FormSize.ini")), bounds);
}

TEST(MainWindowChrome, MinimiseImageMinimisesTheWindowWithoutHidingIt)
{
    Window win;
    perform(win.w, Act::MoveOverMini);
    perform(win.w, Act::ClickMiniHighlight);
    EXPECT_TRUE(win.w->isMinimized());
    EXPECT_TRUE(win.w->isVisible());
    // The autosave timer keeps running while the window is minimised.
    EXPECT_TRUE(win.w->tmrAutoSave->isActive());
    win.w->showNormal();
    EXPECT_FALSE(win.w->isMinimized());
}

TEST(OptionsMenu, HoldsItsItemsInOrderWithTheAddedFeaturesInGroups)
{
    Window win;
    // Each action becomes objectName=text, with - for a separator, so order, names and labels are
    // compared in one list.
    const auto itemsOf = [](const QMenu *menu) {
        QStringList items;
        for (QAction *a : menu->actions())
            items << a->objectName() + QLatin1Char('=') + (a->isSeparator() ? "-" : a->text());
        return items;
    };
    // The seed's entries where they always were; 退出程序 last, so Up from the closed menu
    // reaches it.
    EXPECT_EQ(
        itemsOf(win.w->popSysset),
        (QStringList{"N_help=帮助说明", "N_Submit=意见反馈", "N_Notes_=-", "N_SearchMemo=查找记事…",
                     "N_YearlyDays=每年的日子…", "N_MemoExchange=导出和导入记事",
                     "N_RestoreBackup=从备份恢复记事…", "N_Settings_=-", "N_HolidayMenu=节假日",
                     "N_SettingsMenu=设置", "N4=-", "N_ExitPrj=退出程序"}));
    EXPECT_EQ(itemsOf(win.w->N_HolidayMenu), (QStringList{"N_ImportHolidays=导入节假日日历(.ics)…",
                                                          "N_SubscribeHolidays=订阅节假日日历…",
                                                          "N_EditHolidays=编辑节假日安排…"}));
    EXPECT_EQ(itemsOf(win.w->N_SettingsMenu),
              (QStringList{"N_DailyApply=每天自动更新桌面", "N_CardEvents=卡片上显示其他日历的日程",
                           "N_MondayFirst=每周从星期一开始", "N_WeekNumbers=显示周数",
                           "N_ShowAlmanac=显示黄历", "N_CardAlmanac=卡片上显示宜忌",
                           "N_RemindAtLogin=登录时提醒每年的日子", "N_Sync_=-", "N_Sync=同步…"}));
}

TEST(Dialogs, WithNothingToGrowHaveAFixedSizeThatHoldsTheirTexts)
{
    // A dialog the desktop may resize gets a resize handle from some window managers (openbox
    // draws it as a strip under the buttons), though nothing in it would grow.
    Window win;
    // Each handler returns the dialog it opened, or null.
    const std::pair<const char *, QDialog *> dialogs[] = {
        {"subscription", win.w->holidaySubscription->N_SubscribeHolidaysClick()},
        {"sync", win.w->windowSync->N_SyncClick()},
        {"yearly day", win.w->addYearlyDay(QDate(2013, 1, 5))},
    };
    for (const auto &[name, dialog] : dialogs) {
        ASSERT_NE(dialog, nullptr) << name;
        // QTRY_VERIFY polls, since the dialog may show only after the call returns.
        QTRY_VERIFY(dialog->isVisible());
        // Equal minimum and maximum sizes mean the dialog has a fixed size.
        EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()) << name;
        EXPECT_EQ(dialog->size(), dialog->sizeHint()) << name;
        // Every line of its texts shows whole.
        for (const QLabel *label : dialog->findChildren<QLabel *>()) {
            // Hidden labels and labels without word wrap are skipped.
            if (!label->isVisible() || !label->wordWrap())
                continue;
            // heightForWidth is the height the wrapped text needs at the label's current width.
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << name << ": " << label->text().toStdString();
        }
        dialog->close();
    }
}

TEST(OptionsMenu, DropsFromTheLabelsLowerLeftCornerThenAlsoOpensOnARightClick)
{
    Window win;
    TMainFrm *w = win.w;
    // Room for the menu on the screen to the right of the label.
    w->setGeometry(0, 0, 742, 466);
    QTest::mouseClick(w->lblSet, Qt::LeftButton);
    ASSERT_TRUE(w->popSysset->isVisible());
    // The menu's top-left is the label's lower-left corner, in global coordinates.
    EXPECT_EQ(w->popSysset->pos(), w->lblSet->mapToGlobal(QPoint(0, w->lblSet->height())));
    w->popSysset->hide();

    // A right click opens the menu at the pointer instead, here 20,5 inside the label.
    const QPoint at(20, 5);
    QContextMenuEvent right(QContextMenuEvent::Mouse, at, w->lblSet->mapToGlobal(at));
    QApplication::sendEvent(w->lblSet, &right);
    ASSERT_TRUE(w->popSysset->isVisible());
    EXPECT_EQ(w->popSysset->pos(), w->lblSet->mapToGlobal(at));
    w->popSysset->hide();
}

struct PageCase {
    const char *name;
    const char *action; // a menu item, or a link of the start page
    const char *title;
};

class Pages : public ::testing::TestWithParam<PageCase>
{};

// The menu item or the start page's link of the case.
void openPage(Window &win, const char *name)
{
    // A name found as a QAction under popSysset is triggered. Any other name, such as tevuna:help,
    // is emitted as a link clicked on the start page.
    const QString action = QString::fromLatin1(name);
    if (auto *item = win.w->popSysset->findChild<QAction *>(action))
        item->trigger();
    else
        emit win.w->webLink->anchorClicked(QUrl(action));
}

TEST_P(Pages, OpenInTheBrowserAsBundledLocalPages)
{
    Window win;
    openPage(win, GetParam().action);
    // Exactly one URL is asked for per action.
    ASSERT_EQ(win.opened.size(), 1);
    const QUrl url = win.opened.front();
    ASSERT_TRUE(url.isLocalFile()) << url.toString().toStdString();
    QFile page(url.toLocalFile());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    // The title line shows which local page was opened.
    EXPECT_TRUE(QString::fromUtf8(page.readAll()).contains(QString::fromUtf8(GetParam().title)));
    // An open that succeeds reports nothing to the user.
    EXPECT_TRUE(test::reporter().messages.isEmpty());
}

TEST_P(Pages, WithoutABrowserTheUserIsToldWhereThePageIs)
{
    Window win;
    // openUrl now answers false, as though no browser took the page.
    win.browser = false;
    openPage(win, GetParam().action);
    ASSERT_EQ(win.opened.size(), 1);
    ASSERT_EQ(test::reporter().messages.size(), 1);
    // The message holds the page's local path, written with native separators.
    EXPECT_TRUE(test::reporter().messages[0].contains(
        QDir::toNativeSeparators(win.opened.front().toLocalFile())))
        << test::reporter().messages[0].toStdString();
}

// Each case runs in both Pages tests, once with a browser and once without.
INSTANTIATE_TEST_SUITE_P(
    HelpAndFeedback, Pages,
    ::testing::Values(
        PageCase{"help_item", "N_help", "<title>Tevuna桌面日历 帮助说明</title>"},
        PageCase{"feedback_item", "N_Submit", "<title>Tevuna桌面日历 意见反馈</title>"},
        PageCase{"help_link", "tevuna:help", "<title>Tevuna桌面日历 帮助说明</title>"},
        PageCase{"feedback_link", "tevuna:feedback", "<title>Tevuna桌面日历 意见反馈</title>"}),
    [](const auto &p) { return std::string(p.param.name); });

// Lays out AVTo on one line and returns its natural width; kerning of A-V and T-o makes a shaped
// layout narrower than an unshaped one.
double advance(QFont font, QFont::StyleStrategy strategy)
{
    // font is passed by value, so the caller's font keeps its strategy.
    font.setStyleStrategy(strategy);
    QTextLayout layout(QStringLiteral("AVTo"), font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return line.naturalTextWidth();
}

// The window's own texts draw the same unshaped, and cheaper; what the user writes and the
// page keep their kerning (and emoji sequences, other scripts).
TEST(Texts, TheWindowsOwnTextsAreUnshapedTheMemoAndThePageShaped)
{
    Window win;
    // The test is bitwise, because styleStrategy may hold PreferNoShaping together with other
    // flags.
    const QList<const QWidget *> own{win.w->ChnCalendar1, win.w->lblDateTime, win.w->lblSet};
    for (const QWidget *widget : own)
        EXPECT_TRUE(widget->font().styleStrategy() & QFont::PreferNoShaping)
            << widget->objectName().toStdString();
    const QList<const QWidget *> shaped{win.w->rdtAbc, win.w->webLink};
    for (const QWidget *widget : shaped) {
        const QFont font = widget->font();
        // The widget's strategy must lay out exactly as the default one does.
        EXPECT_EQ(advance(font, font.styleStrategy()), advance(font, QFont::PreferDefault));
        // More than a pixel narrower, so the difference comes from kerning and not from rounding.
        EXPECT_LT(advance(font, font.styleStrategy()), advance(font, QFont::PreferNoShaping) - 1)
            << widget->objectName().toStdString() << ": A-V and T-o are kerned";
    }
}

TEST(WebPanel, ShowsTheStartPageFromThePanelsCorner)
{
    Window win;
    // The page comes once the window's first frame has been painted.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !win.w->webLink->toPlainText().isEmpty(); }));
    const QString text = win.w->webLink->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("记事"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("壁纸")));
    // The page's region that shows starts at the panel's visible corner.
    EXPECT_EQ(win.w->webLink->viewport()->mapTo(win.w->pnlWeb, QPoint(0, 0)), QPoint(0, 0));
    // Its text fits the visible height, so no scrolling is needed to read it.
    EXPECT_LE(win.w->webLink->document()->size().height(), 250);
    // The window's icon for the taskbar is set in the same step.
    EXPECT_FALSE(win.w->windowIcon().isNull());
    // pixmap(32) checks that the icon yields an image at a taskbar size, not only that it is set.
    EXPECT_FALSE(win.w->windowIcon().pixmap(32).isNull());
}

TEST(WebPanel, RightClicksShowNoMenu)
{
    Window win;
    QWidget *viewport = win.w->webLink->viewport();
    bool menuShown = false;
    // Should a menu open, it is closed at once, so the test records it instead of waiting.
    QTimer::singleShot(0, [&menuShown] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            menuShown = true;
            popup->close();
        }
    });
    const QPoint at(40, 30);
    QTest::mouseClick(viewport, Qt::RightButton, {}, at);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    // sendEvent returns the handler's result, so true means the viewport handled the event rather
    // than ignoring it.
    const bool delivered = QApplication::sendEvent(viewport, &menu);
    // This runs the zero-time single shot if no menu's own event loop has already run it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(menuShown);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(delivered);
}

TEST(WebPanel, TheMemoBoxBesideItKeepsItsEditMenu)
{
    Window win;
    QWidget *viewport = win.w->rdtAbc->viewport();
    const QPoint at(40, 30);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &menu);
    QWidget *popup = QApplication::activePopupWidget();
    // Unlike webLink's viewport, rdtAbc's viewport opens its own menu, pmDeskTopMonCal.
    EXPECT_EQ(popup, win.w->rdtAbc->pmDeskTopMonCal);
    // It is closed only when open, so a failed expectation doesn't leave a popup for later tests.
    if (popup)
        popup->close();
}

} // namespace
