// The dated memo of the main window: load on a date change, save on leaving the memo box,
// on the timer and on the close image; the memo box's insertion aids.
#include "window/uMain.h"

#include "base/AppError.h"
#include "base/Clock.h"
#include "base/DateText.h"
#include "base/Reporter.h"
#include "calendarview/ChnCalendarPicker.h"
#include "notes/MemoBox.h"
#include "notes/MemoDocument.h"
#include "window/WindowSync.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace tevuna {

void TMainFrm::LoadMemo()
{
    MemoSession::Loaded loaded = m_memo.load(dateKey(ChnCalendar1->DateTime().date()));
    showMemoDocument(std::move(loaded.document));
    nameMemoBox();
    if (!loaded.ok)
        Reporter::current().message(QStringLiteral("加载记事内容失败！"));
}

void TMainFrm::showMemoDocument(std::unique_ptr<QTextDocument> document)
{
    // The box deletes only the document it made itself; the ones handed to it are ours.
    std::unique_ptr<QTextDocument> old(rdtAbc->document()->parent() == rdtAbc ? rdtAbc->document()
                                                                              : nullptr);
    document->setDefaultFont(rdtAbc->font());
    document->setParent(rdtAbc);
    rdtAbc->setMemoDocument(document.release());
}

void TMainFrm::SaveMemo()
{
    saveShownMemo(true);
}

void TMainFrm::saveShownMemo(bool commitComposition)
{
    // The last characters typed through an input method are part of the memo too.
    if (commitComposition)
        rdtAbc->commitPreedit();
    const bool wasModified = rdtAbc->document()->isModified();
    std::unique_ptr<QTextDocument> merged = m_memo.save(*rdtAbc->document());
    // A memo written, emptied or merged shows at once in the calendar.
    if (wasModified || merged) {
        refreshMemoMarks();
        windowSync->changedHere();
    }
    if (merged) {
        // The memo had changed elsewhere: the box shows both texts, as they were stored.
        const MemoPlace place = memoPlace();
        showMemoDocument(std::move(merged));
        restoreMemoPlace(place);
    }
}

TMainFrm::MemoPlace TMainFrm::memoPlace() const
{
    const QTextCursor cursor = rdtAbc->textCursor();
    const int vertical = rdtAbc->verticalScrollBar()->value();
    return {cursor.anchor(),
            cursor.position(),
            rdtAbc->horizontalScrollBar()->value(),
            vertical,
            rdtAbc->cursorRect().top() + vertical,
            rdtAbc->document()->toPlainText()};
}

void TMainFrm::restoreMemoPlace(const MemoPlace &place)
{
    QTextDocument *document = rdtAbc->document();
    // The user's text may now stand after another one (a merge): the place follows it, and
    // what is typed next goes where it went before.
    const QString text = document->toPlainText();
    const int last = document->characterCount() - 1;
    QTextCursor cursor(document);
    cursor.setPosition(
        std::clamp(memodoc::followedPosition(place.text, text, place.anchor), 0, last));
    cursor.setPosition(
        std::clamp(memodoc::followedPosition(place.text, text, place.position), 0, last),
        QTextCursor::KeepAnchor);
    rdtAbc->setTextCursor(cursor);
    // A long document is laid out lazily: what is not laid out yet would cut the scroll short.
    document->documentLayout()->documentSize();
    rdtAbc->horizontalScrollBar()->setValue(place.horizontal);
    // The view moves by as much as the text above the caret grew.
    QScrollBar *vertical = rdtAbc->verticalScrollBar();
    vertical->setValue(place.vertical);
    vertical->setValue(place.vertical + rdtAbc->cursorRect().top() + vertical->value() -
                       place.caretTop);
}

void TMainFrm::ChnCalendar1Change()
{
    // Whatever moved the date, what was typed belongs to the date it was typed for. Nothing
    // may be thrown back through the control's signal: a failure is told here.
    try {
        if (rdtAbc->document()->isModified() || rdtAbc->isComposing())
            SaveMemo();
        LoadMemo();
        refreshMemoMarks();
        refreshYearlyMarks();
        refreshOtherEventMarks();
        refreshRestNote();
    } catch (const AppError &e) {
        ChnCalendar1->handlerFailed(e.text());
        reportError(e.text());
    }
}

void TMainFrm::refreshMemoMarks()
{
    const auto [first, last] = ChnCalendar1->shownDays();
    QSet<QDate> dates;
    if (first.isValid()) {
        for (const QString &key : m_memo.keysWithMemo(dateKey(first), dateKey(last)))
            dates.insert(QDate::fromString(key, QStringLiteral("yyyyMMdd")));
    }
    ChnCalendar1->setMemoDates(dates);
}

void TMainFrm::rdtAbcExit()
{
    if (!m_terminating)
        SaveMemo();
}

void TMainFrm::tmrAutoSaveTimer()
{
    if (m_terminating)
        return;
    // Still running: a session end the user had agreed to lose the memos for was called off.
    m_leavingUnsaved = false;
    // A word still being composed stays the input method's: the committed text is saved.
    if (m_memoSchemeIndex != 0 && m_memo.contentLoaded())
        saveShownMemo(false);
    else
        m_memo.retryPending();
}

void TMainFrm::btnGouClick()
{
    rdtAbc->insertAtCaret(QStringLiteral("√"));
}

void TMainFrm::btnXClick()
{
    rdtAbc->insertAtCaret(QStringLiteral("×"));
}

void TMainFrm::imgDateClick()
{
    rdtAbc->insertAtCaret(MemoBox::dateStamp(Clock::current().now().date()));
}

void TMainFrm::imgRedColorClick()
{
    if (!rdtAbc->hasFocus() || !chooseColor)
        return;
    const QColor color = chooseColor(m_lastColor);
    if (!color.isValid())
        return;
    m_lastColor = color;
    rdtAbc->colourSelection(color);
}

} // namespace tevuna
