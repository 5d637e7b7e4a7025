// The notes on the desktop: the card of the chosen day over the next background picture of the
// list, saved as Mix.bmp and made the wallpaper.
#include "window/uMain.h"

#include "base/Clock.h"
#include "base/Reporter.h"
#include "calendarview/ChnCalendarPicker.h"
#include "notes/MemoBox.h"
#include "notes/MemoDocument.h"
#include "notes/YearlyDayList.h"
#include "tasks/NotesTasks.h"
#include "wallpaper/WallpaperApplier.h"
#include "wallpaper/uDeskBGSet.h"
#include "wallpaper/uGlobal.h"
#include "wallpaper/uInfoFrm.h"
#include "wallpaper/uPicSel.h"

namespace tevuna {

// Stores the parts the desktop buttons use; the two form factories are called anew on each click,
// and a null deskBGSet leaves imgAppToDeskClick doing nothing.
void TMainFrm::setCompositionParts(TDeskBGSetFrm *deskBGSet,
                                   std::function<TPicSelFrm *()> picSelFrm,
                                   std::function<TInforFrm *()> inforFrm, DesktopWallpaper *desktop,
                                   NotesTasks *tasks)
{
    m_tasks = tasks;
    // With no tasks object, nothing routes background notes work to showNotesWork.
    if (m_tasks)
        m_tasks->workInBackground([this](const QString &doing, bool changesNotes) {
            showNotesWork(doing, changesNotes);
        });
    m_deskBGSet = deskBGSet;
    m_picSelFrm = std::move(picSelFrm);
    m_inforFrm = std::move(inforFrm);
    m_desktop = desktop;
}

void TMainFrm::LoadList(bool reselect)
{
    // The shared loader updates m_currentPicName and m_picIndex in place; a non-empty string is an
    // error to report.
    const QString error = tevuna::LoadList(reselect, m_currentPicName, m_picIndex);
    if (!error.isEmpty())
        reportError(error);
}

void TMainFrm::imgAddToDeskClick()
{
    // A missing factory, or one that returns null, makes the click do nothing.
    TPicSelFrm *picSel = m_picSelFrm ? m_picSelFrm() : nullptr;
    if (!picSel)
        return;
    picSel->selectedPicName = m_currentPicName;
    // The preview shows the card the apply would make now.
    const QDate day = ChnCalendar1->DateTime().date();
    picSel->setPreviewContent(memodoc::plainText(*rdtAbc->document()), day,
                              yearlyDays->textsOn(day), cardEventLines(day));
    // Only a form with a parent widget is centred over this window.
    if (picSel->parentWidget())
        picSel->move(geometry().center() - picSel->rect().center());
    picSel->exec();
    // An unchanged picture name reloads the list without reselecting; a new name is stored first,
    // so LoadList(true) works from it.
    if (picSel->selectedPicName == m_currentPicName) {
        LoadList(false);
    } else {
        m_currentPicName = picSel->selectedPicName;
        LoadList(true);
    }
}

void TMainFrm::imgAppToDeskClick()
{
    if (!m_deskBGSet)
        return;
    WallpaperGlobals &g = wallpaperGlobals();
    // The question is asked only when askFlag is set and a factory exists; any answer other than 1
    // cancels the apply.
    TInforFrm *infor = g.askFlag && m_inforFrm ? m_inforFrm() : nullptr;
    if (infor) {
        infor->Ask();
        if (g.answer != 1)
            return;
    }
    const WallpaperApplyResult result =
        WallpaperApplier(*m_deskBGSet, m_desktop)
            .apply(memodoc::plainText(*rdtAbc->document()), ChnCalendar1->DateTime(), m_picIndex,
                   yearlyDays->textsOn(ChnCalendar1->DateTime().date()),
                   cardEventLines(ChnCalendar1->DateTime().date()));
    // The next index is kept whether or not the apply succeeded.
    m_picIndex = result.nextPicIndex;
    // The card follows the day from now on: at midnight, and by the login start.
    QString recordError;
    // The daily record is written only after a successful apply; if it fails, the error is
    // reported and the result message below still shows.
    if (result.applied && !writeDailyApplyRecord({Clock::current().now().date(), m_picIndex,
                                                  int(wallpaperGlobals().picList.size())},
                                                 &recordError))
        reportError(QStringLiteral("壁纸已经换好，") + recordNotKeptMessage(recordError));
    if (result.message.isEmpty())
        return;
    if (result.messageIsError)
        reportError(result.message);
    else
        Reporter::current().message(result.message);
}

} // namespace tevuna
