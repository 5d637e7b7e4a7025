#include "window/uMain.h"

#include "base/AppError.h"
#include "base/AppFolder.h"
#include "base/Clock.h"
#include "base/DateText.h"
#include "base/LineFile.h"
#include "base/Log.h"
#include "base/Reporter.h"
#include "base/WindowPlace.h"
#include "calendarview/ChnCalendarPicker.h"
#include "notes/MemoBox.h"
#include "notes/OtherEventList.h"
#include "notes/YearlyDayList.h"
#include "process/Autostart.h"
#include "wallpaper/uGlobal.h"
#include "window/WindowHolidaySubscription.h"
#include "window/WindowReminders.h"
#include "window/WindowSync.h"
#include "window/uMain_p.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <utility>

// Resources of a static library are registered by hand, outside any namespace.
static void initArtwork()
{
    Q_INIT_RESOURCE(tevuna);
}

namespace tevuna {

namespace {

// The day's copy of the notes waits until the window is up: the first frame does not need it.
constexpr int kDailyCopyDelayMs = 5000;

QString settingsPath()
{
    return appfolder::path(QStringLiteral("Data/FormSize.ini"));
}

} // namespace

WindowSettings defaultWindowSettings(QSize screen)
{
    WindowSettings s;
    s.memoSchemeIndex = 1;
    s.width = 750;
    s.height = 500;
    // C++ division truncates toward zero, as the saved positions always did.
    s.left = (screen.width() - 750) / 2;
    s.top = (screen.height() - 30 - 500) / 2;
    return s;
}

WindowSettings parseWindowSettings(const QStringList &lines)
{
    WindowSettings s;
    s.width = strToInt(lineAt(lines, 1));
    s.height = strToInt(lineAt(lines, 2));
    s.left = strToInt(lineAt(lines, 3));
    s.top = strToInt(lineAt(lines, 4));
    s.memoSchemeIndex = strToInt(lineAt(lines, 0));
    return s;
}

WindowSettings fitToScreens(WindowSettings s, const QList<QRect> &screens, QSize minimum)
{
    if (screens.isEmpty())
        return s;
    // The screen that shows most of the window; where none shows any, the first.
    const QRect window(s.left, s.top, std::max(1, s.width), std::max(1, s.height));
    const QRect *home = nullptr;
    qint64 most = 0;
    for (const QRect &screen : screens) {
        const QRect shown = screen.intersected(window);
        if (const qint64 area = qint64(shown.width()) * shown.height(); area > most) {
            most = area;
            home = &screen;
        }
    }
    const QRect room = home ? *home : screens.first();
    s.width = std::clamp(s.width, minimum.width(), std::max(minimum.width(), room.width()));
    s.height = std::clamp(s.height, minimum.height(), std::max(minimum.height(), room.height()));
    if (!home) {
        s.left = room.left() + std::max(0, (room.width() - s.width) / 2);
        s.top = room.top() + std::max(0, (room.height() - s.height) / 2);
        return s;
    }
    // Within that screen, moved no further than it takes: the same place where it fits.
    s.left = std::clamp(s.left, room.left(), std::max(room.left(), room.right() + 1 - s.width));
    s.top = std::clamp(s.top, room.top(), std::max(room.top(), room.bottom() + 1 - s.height));
    return s;
}

QStringList windowSettingsLines(const WindowSettings &s)
{
    return {QString::number(s.memoSchemeIndex), QString::number(s.width), QString::number(s.height),
            QString::number(s.left), QString::number(s.top)};
}

QString dateLabelText(const QDate &today)
{
    return QStringLiteral("今天是 %1年%2月%3日(%4)")
        .arg(today.year())
        .arg(today.month())
        .arg(today.day())
        .arg(weekdayChar(today));
}

QColor memoSchemeColor(int memoSchemeIndex)
{
    switch (memoSchemeIndex) {
    case 1:
        return QColor(250, 252, 225);
    case 2:
        return QColor(251, 240, 252);
    case 3:
        return QColor(224, 255, 227);
    default:
        return {};
    }
}

TMainFrm::TMainFrm(TDM &dm, QWidget *parent) : QWidget(parent), m_memo(dm)
{
    yearlyDays = new YearlyDayList(dm, this);
    otherEvents = new OtherEventList(dm, this);
    initArtwork();
    startupStep("artwork");
    // Controls, menus and panes (uMainControls.cpp, uMainMenu.cpp); the rest days, the month,
    // the settings and the picture list (FormCreate); then, when shown, the window's place and
    // the memo (FormShow); after the first frame what can wait: the yearly days, the reminders,
    // the sync, the subscription, the web panel's page (afterFirstFrame).
    buildControls();
    startupStep("controls");
    FormCreate();
}

TMainFrm::~TMainFrm()
{
    m_terminating = true;
    // The controls die after this object: a focus change while they are torn down must not
    // reach handlers of a window that is already gone.
    for (QObject *child : findChildren<QObject *>())
        disconnect(child, nullptr, this, nullptr);
}

void TMainFrm::FormCreate()
{
    try {
        WallpaperGlobals &g = wallpaperGlobals();
        m_currentPicName.clear();
        g.picList.clear();
        g.picCount = 0;
        m_memoSchemeIndex = 0;
        tmrAutoSave->start();
        // The rest days are known before the first month is built.
        refreshHolidays();
        startupStep("holidays");
        ChnCalendar1->setDateTime(Clock::current().now());
        startupStep("calendar month");
        tmrDateTimer();
        g.askFlag = true;
        g.answer = 0;
        ReadSetting();
        startupStep("settings");
        LoadList(false);
        startupStep("picture list");
    } catch (const AppError &e) {
        // The remaining creation steps are skipped; start-up goes on.
        reportError(e.text());
    }
}

void TMainFrm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The platform window exists once shown; a new one (after a change of flags) is watched too.
    if (QWindow *window = windowHandle(); window && window != m_chromeWindow) {
        m_chromeWindow = window;
        window->installEventFilter(this);
        // Menus and dialogs open from where the desktop really put the window.
        keepWindowPlaceTrue(this);
    }
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TMainFrm::FormShow()
{
    try {
        LoadWindowSettings();
        const QColor scheme = memoSchemeColor(m_memoSchemeIndex);
        if (scheme.isValid())
            rdtAbc->setSchemeColor(scheme);
        startupStep("window settings");
        LoadMemo();
        startupStep("memo");
        QTimer::singleShot(kDailyCopyDelayMs, this, &TMainFrm::makeDailyCopy);
    } catch (const AppError &e) {
        reportError(e.text());
    }
}

void TMainFrm::LoadWindowSettings()
{
    const QString path = settingsPath();
    WindowSettings s;
    const bool exists = QFileInfo::exists(path);
    if (exists) {
        QList<QRect> screens;
        for (const QScreen *screen : QGuiApplication::screens())
            screens.append(screen->availableGeometry());
        s = fitToScreens(parseWindowSettings(linefile::read(path)), screens, minimumSize());
    } else {
        const QScreen *screen = QGuiApplication::primaryScreen();
        s = defaultWindowSettings(screen ? screen->size() : mainlook::kDesignSize);
    }
    resize(s.width, height());
    resize(width(), s.height);
    move(s.left, y());
    move(x(), s.top);
    m_memoSchemeIndex = s.memoSchemeIndex;
    m_savedBounds = s;
    if (!exists)
        SaveWindowSettings();
}

void TMainFrm::SaveWindowSettings()
{
    WindowSettings s = m_savedBounds;
    s.memoSchemeIndex = m_memoSchemeIndex;
    linefile::write(settingsPath(), windowSettingsLines(s));
}

void TMainFrm::img_close_highlightClick()
{
    try {
        if (!saveBeforeLeaving([] { return true; }))
            return;
        m_savedBounds.width = width();
        m_savedBounds.height = height();
        m_savedBounds.left = x();
        m_savedBounds.top = y();
        try {
            SaveWindowSettings();
        } catch (const AppError &e) {
            // The memo is saved; only where the window was is lost, and that is no reason to
            // keep the user from closing it.
            reportError(e.text());
        }
        requestTermination();
    } catch (const AppError &e) {
        reportError(e.text());
    }
}

void TMainFrm::N_ExitPrjClick()
{
    leave();
}

void TMainFrm::leave()
{
    try {
        if (saveBeforeLeaving([] { return true; }))
            requestTermination();
    } catch (const AppError &e) {
        reportError(e.text());
    }
}

bool TMainFrm::saveBeforeLeaving(const std::function<bool()> &mayAsk)
{
    // A second request to end while the user is being asked: the user insists.
    if (m_terminating || m_askingToLeave)
        return true;
    saveShownMemo(true);
    if (!m_memo.hasUnsaved() || m_leavingUnsaved || !mayAsk())
        return true;
    m_askingToLeave = true;
    m_leavingUnsaved = Reporter::current().ask(
        QStringLiteral("记事未能保存到数据库，现在退出会丢失刚才写下的内容。\n"
                       "不退出时程序会稍后再试着保存。仍要退出吗？"),
        QStringLiteral("仍然退出"), QStringLiteral("不退出"));
    m_askingToLeave = false;
    return m_leavingUnsaved;
}

bool TMainFrm::commitSession(const std::function<bool()> &mayAsk)
{
    try {
        return saveBeforeLeaving(mayAsk);
    } catch (const AppError &e) {
        reportError(e.text());
        return true;
    }
}

void TMainFrm::requestTermination()
{
    m_terminating = true;
    tmrAutoSave->stop();
    QCoreApplication::quit();
}

void TMainFrm::closeEvent(QCloseEvent *event)
{
    // The window manager's close and the end of the session save what was typed; while the
    // session ends, its commit has already asked.
    if (!m_terminating) {
        bool leave = true;
        try {
            leave = saveBeforeLeaving([] { return !qApp->isSavingSession(); });
        } catch (const AppError &e) {
            reportError(e.text());
        }
        if (!leave) {
            event->ignore();
            return;
        }
    }
    m_terminating = true;
    tmrAutoSave->stop();
    QWidget::closeEvent(event);
}

void TMainFrm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutControls();
}

void TMainFrm::tmrDateTimer()
{
    // A window left open past midnight marks the new today.
    ChnCalendar1->refreshToday();
    const QDate today = Clock::current().now().date();
    if (m_day.isValid() && today != m_day) {
        const QDate previous = std::exchange(m_day, today);
        dayChanged(previous);
        // The line under the calendar names the new day's yearly days.
        refreshRestNote();
    }
    m_day = today;
    const QString text = dateLabelText(today);
    if (lblDateTime->text() != text) {
        lblDateTime->setText(text);
        // The label grows with its text, so no part of the date is ever cut off.
        lblDateTime->adjustSize();
    }
}

void TMainFrm::afterFirstFrame()
{
    // The yearly days' hearts join the month a moment after its first frame (the list's
    // `changed` marks it again); the reminders then read the same list.
    if (QString error; !yearlyDays->reload(&error))
        qCInfo(lcNotes) << "cannot read the yearly days" << error;
    startupStep("yearly days");
    if (QString error; !otherEvents->reload(&error))
        qCInfo(lcNotes) << "cannot read the other calendar's events" << error;
    yearlyReminders->start();
    windowSync->start();
    holidaySubscription->start();
    buildWebPage();
    // The window draws no title bar: only the taskbar shows the icon, and rendering it in the
    // sizes the desktop is offered (through the vector picture plug-in) can wait as well.
    if (windowIcon().isNull())
        setWindowIcon(QIcon(QStringLiteral(":/artwork/tevuna.svg")));
}

void TMainFrm::paintEvent(QPaintEvent *)
{
    if (!m_painted) {
        m_painted = true;
        startupStep("first frame painted");
        // The page lays out a good deal of Chinese text in two weights: the panel shows
        // white for the moment the first frame is on the screen, the taskbar no icon.
        QTimer::singleShot(0, this, &TMainFrm::afterFirstFrame);
    }
    // The frame under everything: white fill, light blue border.
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(mainlook::kBorderColor);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace tevuna
