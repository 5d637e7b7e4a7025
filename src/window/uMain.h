#pragma once

#include "base/HolidaysFile.h"
#include "base/WindowDrag.h"
#include "calendar/RestDays.h"
#include "notes/MemoSession.h"
#include "notes/NotesBackup.h"
#include "process/Commands.h"

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QTimer;
class QTextBrowser;
class QTextDocument;
class QUrl;
class QWindow;

namespace tevuna {

class AlmanacPanel;
class Autostart;
class DesktopWallpaper;
class ImageLabel;
class MemoSearchWindow;
class NotesTasks;
class WindowHolidaySubscription;
class WindowReminders;
class WindowSync;
class MemoBox;
class TChnCalendar;
class TDM;
class TDeskBGSetFrm;
class TInforFrm;
class TPicSelFrm;
class YearlyDayDialog;
class YearlyDayList;
class OtherEventList;
class YearlyDaysWindow;

// Size, position and memo scheme index of the main window, as kept in Data/FormSize.ini: in
// logical pixels, Qt's window coordinates, both when read and when written (the window's
// layout is designed in them, so 750 x 500 is its design size at any scale; a file of a 100 %
// session, where logical and device pixels are one, reads the same).
struct WindowSettings {
    int memoSchemeIndex = 1;
    int width = 750;
    int height = 500;
    int left = 0;
    int top = 0;

    bool operator==(const WindowSettings &) const = default;
};

// First start: 750 x 500, centred across, (screen height - 530) / 2 from the top, scheme A.
WindowSettings defaultWindowSettings(QSize screen);
// All five lines are parsed before any is used; raises AppError for a short file or a line
// that is not a decimal integer.
WindowSettings parseWindowSettings(const QStringList &lines);
QStringList windowSettingsLines(const WindowSettings &settings);
// The window comes back wholly within the screen that shows most of it (onto the first,
// centred, when none shows any): a size larger than that screen (a hand-edited file, another
// machine's, a session at a larger scale) is cut to it, and a window partly off it moves in
// just as far as it takes. Bounds of a session at another scale or with other monitors
// cannot leave the window where the user cannot reach it.
WindowSettings fitToScreens(WindowSettings settings, const QList<QRect> &screens, QSize minimum);

// "今天是 2013年1月5日(六)"
QString dateLabelText(const QDate &today);

// The memo box background of a memo scheme index; invalid for the design colour.
QColor memoSchemeColor(int memoSchemeIndex);

class TMainFrm : public QWidget
{
    Q_OBJECT

public:
    explicit TMainFrm(TDM &dm, QWidget *parent = nullptr);
    ~TMainFrm() override;

    // Handlers of the controls, public so the chrome and the tests reach them by name.
    void img_close_highlightClick();
    // The chrome's state table: each handler shows exactly its row's close and minimise images.
    void imgBGMouseMove();
    void img_close_normalMouseMove();
    void img_close_highlightMouseDown();
    void img_mini_normalMouseMove();
    void img_mini_highlightMouseDown();
    void img_mini_highlightClick();
    void lblSetClick();
    void N_helpClick();
    void N_SubmitClick();
    // The rest days (休/班) of the calendar: a holiday calendar (.ics) imported into the user's
    // schedule file, and that file opened for editing.
    void N_ImportHolidaysClick();
    void N_EditHolidaysClick();
    // Reads Data/Holidays.ini again when it changed and shows its days in the calendar; the
    // lines it cannot read are told once for each change.
    void refreshHolidays();
    // Marks the days of the shown month that hold a memo.
    void refreshMemoMarks();
    // Says under the calendar when the shown year's rest days are not known yet.
    void refreshRestNote();
    // Shows the clock's day again, so a window left open past midnight never shows yesterday.
    void tmrDateTimer();
    // The memos beyond the window: search, export and import, the daily copies, and the
    // wallpaper that follows the day.
    void N_SearchMemoClick();
    void N_ExportMemoFileClick();
    void N_ExportMemoFolderClick();
    void N_ImportMemoFileClick();
    void N_ImportMemoFolderClick();
    void N_RestoreBackupClick();
    void N_DailyApplyClick();
    // Shows that day in the calendar, with the window in front (a notification's action,
    // `tevuna --day`).
    void showDay(const QDate &day);
    // A task a later start of the program handed over (`tevuna --apply`, `--export`,
    // `--import`): run here, where the notes are open, and told back instead of shown.
    TaskOutcome runRequest(const Command &command);
    // Today's copy of the notes, once a day.
    void makeDailyCopy();
    // 退出程序: what was typed is saved first, as on every way out.
    void N_ExitPrjClick();
    // A way out from outside the window (a termination signal): the same as 退出程序.
    void leave();
    // The session ends (logout, shutdown): what was typed is saved. When it cannot be and the
    // user may be asked (mayAsk is asked only then: it waits for the session manager), true
    // only when the user still wants to leave.
    bool commitSession(const std::function<bool()> &mayAsk);
    void tmrAutoSaveTimer();

    void LoadMemo();
    void SaveMemo();
    void btnGouClick();
    void btnXClick();
    void imgDateClick();
    void imgRedColorClick();

    // The notes on the desktop: the card over the next background picture, as the wallpaper.
    void imgAppToDeskClick();
    // The picture selection window; the list is read again when it closes.
    void imgAddToDeskClick();
    void LoadList(bool reselect);

    // The windows and the desktop the notes on the desktop work with (not owned). The two
    // windows are asked for when first needed: the first frame does not show them.
    void setCompositionParts(TDeskBGSetFrm *deskBGSet, std::function<TPicSelFrm *()> picSelFrm,
                             std::function<TInforFrm *()> inforFrm, DesktopWallpaper *desktop,
                             NotesTasks *tasks);

    QString currentPicName() const { return m_currentPicName; }
    int picIndex() const { return m_picIndex; }

    int memoSchemeIndex() const { return m_memoSchemeIndex; }
    bool contentLoaded() const { return m_memo.contentLoaded(); }
    // The program is ending: a way out was taken and not called off.
    bool isEnding() const { return m_terminating; }

    QLabel *lblDateTime = nullptr;
    TChnCalendar *ChnCalendar1 = nullptr;
    MemoBox *rdtAbc = nullptr;
    QPushButton *btnGou = nullptr;
    QPushButton *btnX = nullptr;
    ImageLabel *imgDate = nullptr;
    ImageLabel *imgRedColor = nullptr;
    // Asks for a text colour, starting from the given one; invalid when cancelled.
    std::function<QColor(const QColor &)> chooseColor;
    QWidget *pngRight = nullptr;
    QWidget *pnlABC = nullptr;
    QLabel *imgBG = nullptr;
    QLabel *imgLogo = nullptr;
    ImageLabel *img_close_normal = nullptr;
    ImageLabel *img_close_highlight = nullptr;
    ImageLabel *img_close_down = nullptr;
    ImageLabel *img_mini_normal = nullptr;
    ImageLabel *img_mini_highlight = nullptr;
    ImageLabel *img_mini_down = nullptr;
    QLabel *lblSet = nullptr;
    ImageLabel *imgAppToDesk = nullptr;
    QWidget *pnlLeft = nullptr;
    QWidget *pnlWeb = nullptr;
    // Made just after the first frame (buildWebPage).
    QTextBrowser *webLink = nullptr;
    ImageLabel *imgAddToDesk = nullptr;
    // Hands the window to the desktop to move (no edges) or to resize by the given edges, for
    // a press of the left button (or any button where the window cannot place itself);
    // tests put a recorder in its place.
    std::function<void(Qt::Edges)> moveOrResize;
    // Opens a page in the user's browser or a file in its program; false when none took it.
    // Tests put a recorder in its place.
    std::function<bool(const QUrl &)> openUrl;
    QMenu *popSysset = nullptr;
    QAction *N_help = nullptr;
    QAction *N_Submit = nullptr;
    // 节假日 ▸ and 设置 ▸: the rest days' entries, and those of what runs beside the window.
    QMenu *N_HolidayMenu = nullptr;
    QMenu *N_SettingsMenu = nullptr;
    QAction *N_ImportHolidays = nullptr;
    QAction *N_EditHolidays = nullptr;
    // Asks for the holiday calendar file to import; empty when cancelled. Tests put a
    // recorder in its place.
    std::function<QString()> chooseHolidayCalendar;
    // A holiday calendar subscribed to by its address, under the user's own schedule file.
    WindowHolidaySubscription *holidaySubscription = nullptr;
    QAction *N_SearchMemo = nullptr;
    QMenu *N_MemoExchange = nullptr;
    QAction *N_ExportMemoFile = nullptr;
    QAction *N_ExportMemoFolder = nullptr;
    QAction *N_ImportMemoFile = nullptr;
    QAction *N_ImportMemoFolder = nullptr;
    QAction *N_RestoreBackup = nullptr;
    QAction *N_DailyApply = nullptr;
    // Asks for the file or folder to export to or import from; empty when cancelled. Tests
    // put a recorder in its place.
    enum class NotesPath { ExportFile, ExportFolder, ImportFile, ImportFolder };
    std::function<QString(NotesPath)> chooseNotesPath;
    // Asks which copy to restore (the copies, the most recently made first, and how the list
    // names them); the chosen copy's path, empty when cancelled.
    std::function<QString(const QList<backup::Copy> &, const QStringList &)> chooseBackup;
    // Asks the user to confirm a step that replaces data; tests answer themselves.
    std::function<bool(const QString &)> confirm;
    // Where the login start of `tevuna --apply` is set; tests put their own.
    std::unique_ptr<Autostart> autostart;
    // The reminders of the yearly days while the window runs (from its first frame on), and
    // the option of their login start.
    WindowReminders *yearlyReminders = nullptr;
    // The sync with a calendar server: 同步…, the rounds and their quiet state line.
    WindowSync *windowSync = nullptr;
    MemoSearchWindow *memoSearch = nullptr;
    // The yearly days of the notes, read at start and again whenever the notes are replaced
    // (an import, a restore); every view of them listens to its `changed`.
    YearlyDayList *yearlyDays = nullptr;
    // Days that come back every year: the dialog for a new one on a day (from the day's menu
    // in the calendar and from the memo box's menu) or for a stored one, the list of them
    // all, and their hearts in the calendar. The dialogs delete themselves when closed.
    YearlyDayDialog *addYearlyDay(const QDate &day);
    YearlyDayDialog *editYearlyDay(qint64 id);
    void N_YearlyDaysClick();
    void refreshYearlyMarks();
    // Today's and the chosen day's yearly days for the line under the calendar
    // (YearlyDayList::noteText); empty when neither has one.
    QString yearlyNote() const;
    QAction *N_YearlyDays = nullptr;
    QMenu *pmCalendarDay = nullptr;
    QAction *N_MemoYearlyDay = nullptr;
    QAction *N_MemoYearlyDays = nullptr;
    YearlyDaysWindow *yearlyDaysWindow = nullptr;
    // The events another client keeps in the synced calendar, shown read-only where the user
    // looks: their leaves in the month, the tooltip, the line under the calendar, search, the
    // card (unless 卡片上显示其他日历的日程 is off) and 复制到记事 in the day's menu. Read after
    // the first frame and again after each sync round.
    OtherEventList *otherEvents = nullptr;
    void buildOtherEvents();
    void refreshOtherEventMarks();
    // The chosen day's events for the line under the calendar; empty when it has none.
    QString otherEventsNote() const;
    // The day's event lines for its card, or none when the card is not to show them.
    QStringList cardEventLines(const QDate &day) const;
    // 复制到记事 for each of the day's events, added to its menu.
    void addCopyToMemoEntries(QMenu *menu, const QDate &day);
    // The text into the day's memo: the shown memo through the box and its session, another
    // day's in the notes; true when it is there.
    bool copyToMemo(const QDate &day, const QString &text);
    void addOtherEventSettings(QMenu *menu);
    QAction *N_CardEvents = nullptr;
    // 每周从星期一开始 and 显示周数 (uMainWeek.cpp): the grid's and the card's week layout,
    // kept in a file `tevuna --apply` reads too.
    void addWeekSettings(QMenu *menu);
    void applyWeekLayout();
    QAction *N_MondayFirst = nullptr;
    QAction *N_WeekNumbers = nullptr;
    // The chosen day's almanac (uMainAlmanac.cpp): its brief panel under the picture button
    // and the full one its 详细 opens over the welcome text, hidden with everything else of it
    // when 显示黄历 is off, and the two settings.
    AlmanacPanel *almanacPanel = nullptr;
    AlmanacPanel *almanacFull = nullptr;
    void buildAlmanac();
    void refreshAlmanac();
    void addAlmanacSettings(QMenu *menu);
    QAction *N_ShowAlmanac = nullptr;
    QAction *N_CardAlmanac = nullptr;
    QAction *N_ExitPrj = nullptr;
    QTimer *tmrAutoSave = nullptr;
    QTimer *tmrDate = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void FormCreate();
    void FormShow();
    // The web panel's start page and the window's icon, once the first frame has been painted.
    void afterFirstFrame();
    void LoadWindowSettings();
    void SaveWindowSettings();
    void ChnCalendar1Change();
    void rdtAbcExit();
    // Saves the memo box if the user changed it; only leaving the box, a date change and the
    // close put what the input method is still composing into the text first.
    void saveShownMemo(bool commitComposition);
    // Saves the memo box before the program ends. True when nothing is left unsaved, or the
    // user, told that it could not be saved, chose to leave anyway (asked only when mayAsk
    // says the user may be asked).
    bool saveBeforeLeaving(const std::function<bool()> &mayAsk);
    void showMemoDocument(std::unique_ptr<QTextDocument> document);
    // Where the user is in the memo box: the selection (anchor and caret) and the scroll
    // position, kept across a reload of the same memo; the text they are in, to find them in
    // a text merged with another one.
    struct MemoPlace {
        int anchor = 0;
        int position = 0;
        int horizontal = 0;
        int vertical = 0;
        // The caret's top in the whole document's layout.
        int caretTop = 0;
        QString text;
    };
    MemoPlace memoPlace() const;
    // Puts the user back where they were, within the text the box shows now. Not an edit.
    void restoreMemoPlace(const MemoPlace &place);
    enum class Look { Normal, Highlight, Down };
    void setChrome(Look close, Look mini);
    // A press on the background or the sizing frame.
    void imgBGMouseDown(QMouseEvent *event);
    // The window's mouse events before any control sees them: the sizing frame lies over the
    // controls at the edges, and a drag by another button than the left is followed here.
    // True for the events no control may receive.
    bool chromeMouseEvent(QMouseEvent *event);
    void showSizingCursor(Qt::Edges edges, QPoint pos);
    // Sees the web panel's events first; true for those the browser must never receive.
    bool AppEvent1Message(QObject *watched, QEvent *event);
    void layoutControls();
    void openBundledPage(const QString &name);
    Qt::Edges sizingEdges(QPoint pos) const;
    void requestTermination();
    // The window's parts, built in order by buildControls (uMainControls.cpp, uMainMenu.cpp).
    void buildChrome();
    void buildOptionsMenu();
    void buildLeftPanel();
    // The web panel's browser with its start page, once the first frame is up: that frame
    // shows the panel white, and the browser costs as much to make as the memo box.
    void buildWebPage();
    void buildMemoArea();
    void buildMemoTools();
    void buildTimers();
    void buildYearlyDays();
    // Names, buttons and the tab order for the keyboard and a screen reader (uMainAccess.cpp).
    void buildAccess();
    // The memo box is named for its day.
    void nameMemoBox();
    // The options menu's groups: the notes beyond the window, the rest days, and what runs
    // beside the window.
    void addNotesEntries(QMenu *menu);
    void addHolidayEntries(QMenu *menu);
    void addSettingsEntries(QMenu *menu);
    void showDayMenu(const QDate &day, QPoint globalPos);
    // The day changed while the window was open: the day's copy, and the wallpaper of the
    // new day when the user had put the card of the day before onto the desktop.
    void dayChanged(const QDate &previous);
    // Beside the window, clear of the calendar and the memo box.
    void placeSearchWindow();
    void exportMemos(NotesPath kind);
    void importMemos(NotesPath kind);
    // What the window shows of the notes after they changed underneath it.
    void notesReplaced();
    // A sync round changed memos here: the box shows the new text unless the user is editing
    // it (the next save keeps both), and the user hears of days where both texts were kept.
    void notesSynced();
    // Says in the quiet line under the calendar, with a busy pointer, what the notes are
    // going through; an empty text ends it. While the notes change the memo box takes no
    // typing: the import may be writing into the very memo it shows.
    void showNotesWork(const QString &doing, bool changesNotes);
    // The calendar's rest days: the subscribed calendar's, then the user's own file's.
    void applyRestDays();

    TDeskBGSetFrm *m_deskBGSet = nullptr;
    std::function<TPicSelFrm *()> m_picSelFrm;
    std::function<TInforFrm *()> m_inforFrm;
    DesktopWallpaper *m_desktop = nullptr;
    NotesTasks *m_tasks = nullptr;
    // The search window is placed once more when the window manager has mapped it.
    bool m_placeSearchWhenMapped = false;
    // The day the date timer last saw: its change is midnight.
    QDate m_day;
    QDate m_copiedDay;
    QString m_currentPicName;
    int m_picIndex = 0;
    int m_memoSchemeIndex = 0;
    WindowSettings m_savedBounds;
    bool m_shown = false;
    bool m_painted = false;
    // What the memo box was loaded for and what is still to be saved.
    MemoSession m_memo;
    QColor m_lastColor = Qt::black;
    // Set once the application is ending: nothing may be saved by a focus change after it.
    bool m_terminating = false;
    // The question whether to leave without saving is open: another request to end ends.
    bool m_askingToLeave = false;
    // The user chose to leave without the memos that cannot be saved: the window's close that
    // follows (at the session's end) does not ask again.
    bool m_leavingUnsaved = false;
    // The platform window whose mouse events the chrome sees first.
    QPointer<QWindow> m_chromeWindow;
    // The button of a press the chrome took: its release is the chrome's too.
    Qt::MouseButton m_chromePress = Qt::NoButton;
    // A drag by another button than the left, which the window follows itself.
    WindowDrag m_drag;
    // The sizing frame's cursor is shown in place of the control's under the pointer.
    bool m_sizingCursorShown = false;
    // The user's rest-day schedule as last read, and the schedule the calendar shows.
    holidays::Watch m_holidays;
    calendar::RestSchedule m_restSchedule;
};

} // namespace tevuna
