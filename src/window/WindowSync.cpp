/*
 * Runs account sync for the window and keeps a short state line up to date. start() reads the
 * settings and, for a configured account, fetches the password asynchronously. passwordRead()
 * checks that the account is unchanged and falls back to asking the user at most once per run.
 * begin() then gives the scheduler a closure that holds its own copies of the path, settings,
 * password and round function. The scheduler's stateChanged and roundFinished signals update the
 * line and emit notesChanged and roundEnded. runRequest() serves forwarded command-line requests
 * by waiting in a nested event loop for the requested round.
 */
#include "window/WindowSync.h"

#include "base/DateText.h"
#include "base/Log.h"
#include "base/Reporter.h"
#include "notes/uDM.h"
#include "sync/SyncScheduler.h"
#include "window/SyncAccountDialog.h"

#include <QAction>
#include <QDate>
#include <QEventLoop>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

namespace tevuna {

namespace {

// The state line: a click on it opens 同步….
class StateLabel : public QLabel
{
public:
    using QLabel::QLabel;
    // When this is empty, clicks are ignored.
    std::function<void()> clicked;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QLabel::mouseReleaseEvent(event);
        // A click counts only when the left button is released inside the label, so dragging off
        // the label cancels it.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            clicked)
            clicked();
    }
};

// The words the line has room for; the whole state is in its tooltip.
QString shortState(const QString &state)
{
    // Any error state shows as 同步出错; for example, "出错：没有同步帐户的密码" is shortened, and the full text
    // stays in the tooltip.
    if (state.startsWith(QStringLiteral("出错")))
        return QStringLiteral("同步出错");
    return state;
}

} // namespace

WindowSync::WindowSync(TDM &dm, QMenu *options, QWidget *window, QObject *parent)
    : WindowSync(dm, options, window, sync::SchedulerTimes{}, parent)
{}

WindowSync::WindowSync(TDM &dm, QMenu *options, QWidget *window, const sync::SchedulerTimes &times,
                       QObject *parent)
    : QObject(parent), scheduler(new sync::SyncScheduler(times, this)), m_dm(dm), m_window(window)
{
    build(options, window);
}

WindowSync::~WindowSync()
{
    // The scheduler is stopped before it is destroyed with this object.
    stop();
}

void WindowSync::build(QMenu *options, QWidget *window)
{
    N_Sync = options->addAction(QStringLiteral("同步…"));
    N_Sync->setObjectName(QStringLiteral("N_Sync"));
    N_Sync->setToolTip(QStringLiteral("与 CalDAV 日历服务器同步记事"));
    connect(N_Sync, &QAction::triggered, this, [this] { N_SyncClick(); });

    auto *line = new StateLabel(window);
    line->clicked = [this] { N_SyncClick(); };
    line->setCursor(Qt::PointingHandCursor);
    lblSyncState = line;
    lblSyncState->setObjectName(QStringLiteral("lblSyncState"));
    lblSyncState->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette pal = lblSyncState->palette();
    pal.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    lblSyncState->setPalette(pal);
    lblSyncState->hide();

    // This returns an empty string when the user cancels, and passwordRead treats that as having
    // no password.
    askPassword = [window](const sync::Settings &settings, const QString &why) {
        bool ok = false;
        const QString typed = QInputDialog::getText(
            window, QStringLiteral("同步"),
            QStringLiteral("%1\n请输入 %2 上的帐户 %3 的密码（只在这次运行中记住）：")
                .arg(why, settings.server.host(), settings.user),
            QLineEdit::Password, QString(), &ok);
        return ok ? typed : QString();
    };
    readPassword = [this](const sync::Settings &settings,
                          std::function<void(const sync::PasswordResult &, const QString &)> done) {
        sync::readPasswordLater(settings.server, settings.user, this, std::move(done));
    };
    // begin copies this function at the time it starts the scheduler, so replacing it later does
    // not affect rounds already handed over.
    round = [](const QString &path, const sync::Settings &settings, const QString &password,
               const std::atomic<bool> &stop) {
        return runSyncRound(path, settings, password, stop);
    };
    connect(scheduler, &sync::SyncScheduler::stateChanged, this, &WindowSync::showState);
    connect(scheduler, &sync::SyncScheduler::roundFinished, this, &WindowSync::roundFinished);
}

void WindowSync::start()
{
    if (scheduler->active())
        return;
    QString error;
    sync::Settings settings;
    // An unreadable settings file is only logged, and the line stays hidden.
    if (!sync::readSettings(m_dm, &settings, &error)) {
        qCWarning(lcNotes) << "cannot read the sync settings" << error;
        return;
    }
    if (!settings.configured())
        return;
    // The account is recorded before the asynchronous read, so passwordRead can tell whether it
    // changed in the meantime.
    m_settings = settings;
    showState(QStringLiteral("同步中"));
    // The settings are captured by value, so the callback carries the exact account it asked
    // about.
    readPassword(settings,
                 [this, settings](const sync::PasswordResult &result, const QString &password) {
                     passwordRead(settings, result, password);
                 });
}

void WindowSync::passwordRead(const sync::Settings &settings, const sync::PasswordResult &result,
                              const QString &password)
{
    // The account may have been changed or forgotten meanwhile.
    if (m_settings.server != settings.server || m_settings.user != settings.user ||
        scheduler->active())
        return;
    if (result.ok()) {
        begin(settings, password);
        return;
    }
    // A Failed result, or any result after the user was already asked, ends in an error state;
    // other non-ok kinds go on to ask the user.
    if (result.kind == sync::PasswordResult::Kind::Failed || m_asked) {
        showState(QStringLiteral("出错：%1").arg(result.message));
        return;
    }
    // Asked once a run: a store that does not answer now will not later either.
    m_asked = true;
    // The store's message is shown as the reason, above the prompt.
    const QString typed = askPassword(settings, result.message);
    if (typed.isEmpty()) {
        showState(QStringLiteral("出错：没有同步帐户的密码"));
        return;
    }
    // A typed password is written to the store only when the store had none; in other cases it is
    // used for this run only.
    if (result.kind == sync::PasswordResult::Kind::NotFound)
        sync::writePassword(settings.server, settings.user, typed);
    begin(settings, typed);
}

void WindowSync::begin(const sync::Settings &settings, const QString &password)
{
    // m_password is kept for the account dialog and for the setup fallback in runRequest.
    m_settings = settings;
    m_password = password;
    lblSyncState->show();
    const QString path = m_dm.path();
    auto work = round;
    // The closure reads no member of this object; everything it needs was copied in.
    scheduler->start([work, path, settings, password](const std::atomic<bool> &stop) {
        return work(path, settings, password, stop);
    });
}

void WindowSync::stop()
{
    scheduler->stop();
}

void WindowSync::changedHere()
{
    // Without an active scheduler, for example when no account is set up, a save changes nothing
    // here.
    if (!scheduler->active())
        return;
    scheduler->changedHere();
    showPending();
}

void WindowSync::showPending()
{
    // Once a save (never a keystroke): what waits shows from the moment it waits, not when
    // the next round ends. An error stays in sight.
    int pending = 0;
    // A failed count, zero pending, or a shown error leaves the line as it is.
    if (!m_dm.syncPendingCount(&pending) || pending == 0 ||
        m_state.startsWith(QStringLiteral("出错")))
        return;
    // An offline state keeps its prefix: with 3 pending, the line shows "离线，3 条待同步", otherwise "3
    // 条待同步".
    showState(m_state.startsWith(QStringLiteral("离线"))
                  ? QStringLiteral("离线，%1 条待同步").arg(pending)
                  : QStringLiteral("%1 条待同步").arg(pending));
}

void WindowSync::showState(const QString &text)
{
    qCInfo(lcNotes).noquote() << "sync state:" << text;
    // m_state keeps the full text that showPending and runRequest read.
    m_state = text;
    lblSyncState->setText(shortState(text));
    lblSyncState->setToolTip(text.isEmpty() ? QString()
                                            : QStringLiteral("%1\n点击打开“同步…”").arg(text));
    // Empty text hides the line, and forgetting the account relies on this.
    lblSyncState->setVisible(!text.isEmpty());
}

void WindowSync::roundFinished(const sync::RoundResult &result)
{
    // This is emitted for every round, whether it succeeded or not.
    emit roundEnded();
    // A change saved while the round ran may still wait.
    if (result.ok)
        showPending();
    // notesChanged fires only when the round received, removed or double-kept something.
    if (result.received > 0 || result.removed > 0 || !result.bothKept.isEmpty())
        emit notesChanged(result.bothKept);
    // Each double-kept key gets its own notice, named by the date that shownDateOfKey gives.
    for (const QString &key : result.bothKept)
        Reporter::current().notice(
            QStringLiteral("%1的记事在这里和日历服务器上都被修改了，两份内容都已保留在这一天的"
                           "记事中，请查看并整理。")
                .arg(shownDateOfKey(key)));
}

SyncAccountDialog *WindowSync::N_SyncClick()
{
    // Only one dialog exists at a time; the QPointer becomes null after the dialog deletes itself
    // on close.
    if (accountDialog) {
        accountDialog->raise();
        accountDialog->activateWindow();
        return accountDialog;
    }
    sync::Settings settings;
    QString error;
    if (!sync::readSettings(m_dm, &settings, &error)) {
        reportError(QStringLiteral("读不出同步设置：%1").arg(error));
        return nullptr;
    }
    accountDialog = new SyncAccountDialog(m_dm, settings, m_password, m_window);
    accountDialog->setAttribute(Qt::WA_DeleteOnClose);
    accountDialog->server = server;
    // Only acceptance is handled; a rejected dialog leaves the sync as it was.
    connect(accountDialog, &QDialog::accepted, this, &WindowSync::accountDialogDone);
    accountDialog->open();
    return accountDialog;
}

void WindowSync::accountDialogDone()
{
    if (!accountDialog)
        return;
    // The running round is stopped first, whether the account is forgotten or replaced.
    scheduler->stop();
    if (accountDialog->forgotten()) {
        m_settings = {};
        m_password.clear();
        showState(QString());
        // Listeners refresh as they would after a round, since the other calendar's data no longer
        // syncs.
        emit roundEnded();
        return;
    }
    begin(accountDialog->settings(), accountDialog->password());
}

TaskOutcome WindowSync::runRequest(const Command &command)
{
    // After setup, sync restarts whenever configured settings can be read; a failed setup restarts
    // with the password already known to this run.
    if (command.kind == Command::Kind::SyncSetup) {
        scheduler->stop();
        const TaskOutcome outcome =
            setUpSync(m_dm, server, QUrl(command.path), command.user, command.password);
        sync::Settings settings;
        if (sync::readSettings(m_dm, &settings) && settings.configured())
            begin(settings, outcome.ok ? command.password : m_password);
        return outcome;
    }
    // With no active scheduler, the answer says why: no account at all, or the last state text.
    if (!scheduler->active()) {
        const QString state = m_state;
        if (!m_settings.configured())
            return {false, QStringLiteral("还没有设置同步帐户：请在“选项→同步…”中设置，"
                                          "或运行 tevuna --sync-setup 地址 用户名。")};
        return {false, QStringLiteral("没有同步：%1").arg(state)};
    }
    // The round asked for starts after the one under way, whose result is not this one's.
    int toSkip = scheduler->roundRunning() ? 1 : 0;
    sync::RoundResult result;
    QEventLoop loop;
    const auto heard = connect(scheduler, &sync::SyncScheduler::roundFinished, &loop,
                               [&](const sync::RoundResult &finished) {
                                   if (toSkip-- > 0)
                                       return;
                                   result = finished;
                                   loop.quit();
                               });
    // This message is what is returned when the loop ends on stopped instead of on a finished
    // round.
    result.message = QStringLiteral("同步已停止。");
    const auto ended = connect(scheduler, &sync::SyncScheduler::stopped, &loop, &QEventLoop::quit);
    // Both connections exist before syncNow, so a round that finishes quickly is not missed.
    scheduler->syncNow();
    // The nested loop keeps the window's events flowing while the request waits.
    loop.exec();
    // Disconnecting both keeps later rounds from reaching the loop and the locals after this
    // function returns.
    disconnect(heard);
    disconnect(ended);
    return {result.ok, result.message};
}

} // namespace tevuna
