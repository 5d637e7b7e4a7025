/*
 * Runs the sync-account dialog. The fields describe an account, 连接 finds its calendars on a worker
 * thread, and 保存 either stores a listed calendar or first makes the program's own calendar. Every
 * server request goes through ask(), which disables the inputs, starts m_worker with the m_stop
 * flag, and queues answered() back onto the dialog's thread. answered() joins the worker, then
 * runs the done callback, offers to trust an unknown certificate and retry, or reports the
 * failure. m_verified records the account that a 连接 succeeded with, and verified() compares it
 * with the fields on every edit. store() writes the password first, then the settings, and
 * accepts.
 */
#include "window/SyncAccountDialog.h"

#include "base/Reporter.h"
#include "notes/uDM.h"
#include "sync/PasswordStore.h"
#include "sync/ServerAddress.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace tevuna {

namespace {

// "ab12…" as "AB:12:…", the way browsers show a certificate's fingerprint.
QString readableFingerprint(const QString &hex)
{
    QStringList pairs;
    // Each pair of hex digits becomes one upper-cased group: "ab12cd" gives "AB:12:CD". With an
    // odd length, the last digit forms a group of its own.
    for (qsizetype i = 0; i < hex.size(); i += 2)
        pairs << hex.mid(i, 2).toUpper();
    return pairs.join(QLatin1Char(':'));
}

} // namespace

// m_trusted starts from the stored fingerprints, so a certificate accepted earlier is not asked
// about again; fingerprints trusted here reach the settings only through store().
SyncAccountDialog::SyncAccountDialog(TDM &dm, const sync::Settings &current,
                                     const QString &password, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_settings(current), m_trusted(current.trustedCertificates)
{
    setObjectName(QStringLiteral("SyncAccountDialog"));
    setWindowTitle(QStringLiteral("同步"));
    // The default maps the secret store's result onto the out-parameters; noStore marks the case
    // where no store answered, which store() treats as keeping the password in memory, not as an
    // error.
    keepPassword = [](const QUrl &host, const QString &user, const QString &secret, bool *noStore,
                      QString *message) {
        const sync::PasswordResult kept = sync::writePassword(host, user, secret);
        *noStore = kept.kind == sync::PasswordResult::Kind::NoStore;
        *message = kept.message;
        return kept.ok();
    };
    forgetPassword = [](const QUrl &host, const QString &user) {
        sync::removePassword(host, user);
    };

    auto *about = new QLabel(
        QStringLiteral("把记事同步到 CalDAV 日历服务器（Nextcloud、Radicale、邮箱服务商的日历等），"
                       "在手机和其他电脑上也能看到。记事仍保存在这台电脑上。"),
        this);
    about->setWordWrap(true);
    edtSyncServer = new QLineEdit(current.server.toString(), this);
    edtSyncServer->setObjectName(QStringLiteral("edtSyncServer"));
    edtSyncServer->setPlaceholderText(QStringLiteral("https://example.com/"));
    edtSyncUser = new QLineEdit(current.user, this);
    edtSyncUser->setObjectName(QStringLiteral("edtSyncUser"));
    edtSyncPassword = new QLineEdit(password, this);
    edtSyncPassword->setObjectName(QStringLiteral("edtSyncPassword"));
    edtSyncPassword->setEchoMode(QLineEdit::Password);
    btnSyncConnect = new QPushButton(QStringLiteral("连接"), this);
    btnSyncConnect->setObjectName(QStringLiteral("btnSyncConnect"));
    btnSyncConnect->setAutoDefault(false);
    cmbSyncCalendar = new QComboBox(this);
    cmbSyncCalendar->setObjectName(QStringLiteral("cmbSyncCalendar"));
    cmbSyncCalendar->setMinimumContentsLength(16);
    // Before any 连接, the combo holds only the stored calendar; verified() still fails until
    // m_verified is set.
    if (current.configured())
        cmbSyncCalendar->addItem(current.calendarName, current.calendar);
    lblSyncAccountState = new QLabel(this);
    lblSyncAccountState->setObjectName(QStringLiteral("lblSyncAccountState"));
    lblSyncAccountState->setWordWrap(true);
    btnSyncSave = new QPushButton(QStringLiteral("保存"), this);
    btnSyncSave->setObjectName(QStringLiteral("btnSyncSave"));
    btnSyncForget = new QPushButton(QStringLiteral("停止同步"), this);
    btnSyncForget->setObjectName(QStringLiteral("btnSyncForget"));
    btnSyncForget->setEnabled(current.configured());
    btnSyncForget->setAutoDefault(false);
    btnSyncCancel = new QPushButton(QStringLiteral("取消"), this);
    btnSyncCancel->setObjectName(QStringLiteral("btnSyncCancel"));
    btnSyncCancel->setAutoDefault(false);

    auto *calendarRow = new QHBoxLayout;
    calendarRow->addWidget(cmbSyncCalendar, 1);
    calendarRow->addWidget(btnSyncConnect);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnSyncForget);
    buttons->addStretch(1);
    buttons->addWidget(btnSyncSave);
    buttons->addWidget(btnSyncCancel);
    auto *form = new QFormLayout(this);
    form->addRow(about);
    form->addRow(QStringLiteral("服务器地址："), edtSyncServer);
    form->addRow(QStringLiteral("用户名："), edtSyncUser);
    form->addRow(QStringLiteral("密码："), edtSyncPassword);
    form->addRow(QStringLiteral("日历："), calendarRow);
    form->addRow(lblSyncAccountState);
    form->addRow(buttons);
    // Nothing in it grows: a fixed size, so no window manager offers to resize it (openbox draws
    // a resize handle under the buttons otherwise). It follows its texts as they change.
    form->setSizeConstraint(QLayout::SetFixedSize);
    edtSyncServer->setMinimumWidth(320);

    connect(btnSyncConnect, &QPushButton::clicked, this, &SyncAccountDialog::btnSyncConnectClick);
    connect(btnSyncSave, &QPushButton::clicked, this, &SyncAccountDialog::btnSyncSaveClick);
    connect(btnSyncForget, &QPushButton::clicked, this, &SyncAccountDialog::btnSyncForgetClick);
    connect(btnSyncCancel, &QPushButton::clicked, this, &SyncAccountDialog::reject);
    // Enter in a field connects: the calendars are what the user wants next. Only what 连接
    // verified, exactly as typed now, can be saved.
    for (QLineEdit *edit : {edtSyncServer, edtSyncUser, edtSyncPassword}) {
        connect(edit, &QLineEdit::returnPressed, this, &SyncAccountDialog::btnSyncConnectClick);
        connect(edit, &QLineEdit::textChanged, this, &SyncAccountDialog::fieldEdited);
    }
    // 保存 starts disabled even for a stored account, because nothing counts as verified until 连接
    // succeeds in this dialog.
    btnSyncSave->setEnabled(false);
}

SyncAccountDialog::~SyncAccountDialog()
{
    // Setting m_stop lets a request that checks the flag end early, so the join need not wait for
    // the whole exchange.
    if (m_worker.joinable()) {
        m_stop = true;
        m_worker.join();
    }
}

QString SyncAccountDialog::password() const
{
    return edtSyncPassword->text();
}

sync::Account SyncAccountDialog::account() const
{
    // The server goes through the same typed-address parsing as 连接, the user name is trimmed, and
    // the password is taken exactly as typed; these are the values that verified() compares.
    return {sync::serverUrlFromTyped(edtSyncServer->text()), edtSyncUser->text().trimmed(),
            edtSyncPassword->text(), m_trusted};
}

void SyncAccountDialog::setBusy(bool busy, const QString &doing)
{
    for (QWidget *w : std::initializer_list<QWidget *>{edtSyncServer, edtSyncUser, edtSyncPassword,
                                                       btnSyncConnect, cmbSyncCalendar})
        w->setEnabled(!busy);
    // 保存 comes back only when no request runs and the fields still match the verified account.
    btnSyncSave->setEnabled(!busy && verified());
    lblSyncAccountState->setText(doing);
}

bool SyncAccountDialog::verified() const
{
    // With no successful 连接 or an empty combo, this fails at once; otherwise the fields are parsed
    // again and compared, so a changed host or password undoes the verification, while spaces
    // around the user name do not.
    if (!m_verified || cmbSyncCalendar->currentIndex() < 0)
        return false;
    const sync::Account typed = account();
    return typed.server == m_verified->server && typed.user == m_verified->user &&
           typed.password == m_verified->password;
}

void SyncAccountDialog::fieldEdited()
{
    // While a request runs, the fields are disabled and the state line shows progress, so edits
    // are ignored here.
    if (busy())
        return;
    btnSyncSave->setEnabled(verified());
    if (m_verified && !verified())
        lblSyncAccountState->setText(QStringLiteral("地址、用户名或密码已改动，请再点击“连接”。"));
}

void SyncAccountDialog::ask(
    std::function<bool(const sync::Account &, const std::atomic<bool> &, sync::Failure *)> request,
    std::function<void()> done)
{
    if (busy())
        return;
    // The account is copied now, on the dialog's thread; the worker sees only this copy, never the
    // widgets.
    const sync::Account asked = account();
    setBusy(true, QStringLiteral("正在连接 %1……").arg(asked.server.host()));
    // It is cleared for each request, because only the destructor sets it.
    m_stop = false;
    // retry runs the same request and callback again; answered() calls it after joining, when
    // busy() is false, so the guard above lets it through.
    auto retry = [this, request, done] { ask(request, done); };
    m_worker = std::thread([this, asked, request, done, retry] {
        sync::Failure failure;
        const bool ok = request(asked, m_stop, &failure);
        // The queued call makes answered(), and with it done, run on the dialog's thread instead
        // of the worker's.
        QMetaObject::invokeMethod(
            this, [this, ok, failure, done, retry] { answered(ok, failure, done, retry); },
            Qt::QueuedConnection);
    });
}

void SyncAccountDialog::answered(bool ok, const sync::Failure &failure,
                                 const std::function<void()> &done,
                                 const std::function<void()> &retry)
{
    // The worker has already posted this call; joining waits only for its last steps and makes
    // busy() false before setBusy() and done run.
    if (m_worker.joinable())
        m_worker.join();
    setBusy(false);
    if (ok) {
        done();
    } else if (failure.kind == sync::Failure::Kind::Certificate && !failure.fingerprint.isEmpty() &&
               !m_trusted.contains(failure.fingerprint)) {
        // Trusting is for the user's own server with a certificate of its own making: the
        // fingerprint is what they can compare with the one the server shows.
        const QString question =
            QStringLiteral("%1\n\n只有确认这是你自己的服务器时才信任这个证书。"
                           "证书的 SHA-256 指纹是：\n%2\n\n信任这个证书吗？")
                .arg(failure.message, readableFingerprint(failure.fingerprint));
        if (Reporter::current().ask(question, QStringLiteral("信任这个证书"),
                                    QStringLiteral("不信任"))) {
            // The fingerprint joins m_trusted, which the next account() carries, so the retried
            // request runs with it; serverAnswered is emitted for the failed attempt before the
            // retry starts.
            m_trusted << failure.fingerprint;
            emit serverAnswered();
            retry();
            return;
        }
        // A declined certificate ends with the state line only, since its message was already
        // shown in the question.
        lblSyncAccountState->setText(failure.message);
    } else {
        lblSyncAccountState->setText(failure.message);
        Reporter::current().error(failure.message);
    }
    emit serverAnswered();
}

void SyncAccountDialog::btnSyncConnectClick()
{
    // An address without a scheme is https://, or http:// for this machine.
    QString problem;
    const QUrl address = sync::serverUrlFromTyped(edtSyncServer->text(), &problem);
    // An empty field gets a prompt with an example instead of the parser's message.
    if (!address.isValid()) {
        Reporter::current().message(
            edtSyncServer->text().trimmed().isEmpty()
                ? QStringLiteral("请填写服务器地址，如 https://example.com/。")
                : problem);
        edtSyncServer->setFocus();
        return;
    }
    const sync::Account typed = account();
    if (typed.user.isEmpty()) {
        Reporter::current().message(QStringLiteral("请填写用户名。"));
        edtSyncUser->setFocus();
        return;
    }
    // The request fills found on the worker, and done copies it into m_calendars on the dialog's
    // thread; the shared pointer keeps it alive for both.
    auto found = std::make_shared<std::vector<sync::CalendarInfo>>();
    // The worker uses this copy of the server member, not the dialog's field.
    const SyncServer asked = server;
    ask([asked, found](
            const sync::Account &account, const std::atomic<bool> &stop,
            sync::Failure *failure) { return asked.discover(account, stop, found.get(), failure); },
        [this, found] {
            // The fields were disabled while the request ran, so reading them now gives the
            // account that the request used.
            m_verified = account();
            m_calendars = *found;
            fillCalendars();
        });
}

void SyncAccountDialog::fillCalendars()
{
    // The stored calendar's URL wins the preselection, then the first calendar with the program's
    // own name, then the 新建 entry. For example, with calendars [A, own, B] and B stored, the own
    // name sets chosen to 1, then B's URL sets it to 2.
    cmbSyncCalendar->clear();
    int chosen = -1;
    bool ownFound = false;
    for (const sync::CalendarInfo &calendar : m_calendars) {
        if (calendar.url == m_settings.calendar)
            chosen = cmbSyncCalendar->count();
        if (calendar.name == syncCalendarName()) {
            ownFound = true;
            if (chosen < 0)
                chosen = cmbSyncCalendar->count();
        }
        cmbSyncCalendar->addItem(calendar.name, calendar.url);
    }
    if (!ownFound) {
        if (chosen < 0)
            chosen = cmbSyncCalendar->count();
        // The 新建 entry carries no item data, so its URL is invalid, which btnSyncSaveClick() reads
        // as a calendar still to be made.
        cmbSyncCalendar->addItem(QStringLiteral("新建日历“%1”").arg(syncCalendarName()));
    }
    cmbSyncCalendar->setCurrentIndex(chosen);
    btnSyncSave->setEnabled(verified());
    setWindowTitle(QStringLiteral("同步 - 已连接 %1").arg(account().server.host()));
    // Saving is what comes next: Enter does it.
    btnSyncSave->setDefault(true);
    btnSyncSave->setFocus();
    lblSyncAccountState->setText(QStringLiteral("已连接 %1，找到 %2 个日历。选好日历后点击“保存”。")
                                     .arg(account().server.host())
                                     .arg(m_calendars.size()));
}

void SyncAccountDialog::btnSyncSaveClick()
{
    const int index = cmbSyncCalendar->currentIndex();
    if (index < 0 || !verified()) {
        Reporter::current().message(QStringLiteral("请先点击“连接”，再选择要同步的日历。"));
        return;
    }
    // A valid URL is a listed calendar and is stored without asking the server.
    const QUrl picked = cmbSyncCalendar->itemData(index).toUrl();
    if (picked.isValid()) {
        store({picked, cmbSyncCalendar->itemText(index), false});
        return;
    }
    // makeCalendar fills made on the worker; store() reads it on the dialog's thread once
    // answered() runs done.
    auto made = std::make_shared<sync::CalendarInfo>();
    const SyncServer asked = server;
    ask(
        [asked, made](const sync::Account &account, const std::atomic<bool> &stop,
                      sync::Failure *failure) {
            return asked.makeCalendar(account, stop, syncCalendarName(), made.get(), failure);
        },
        [this, made] { store(*made); });
}

void SyncAccountDialog::store(const sync::CalendarInfo &calendar)
{
    const sync::Account typed = account();
    sync::Settings settings;
    settings.server = typed.server;
    settings.user = typed.user;
    settings.calendar = calendar.url;
    // An empty name falls back to the program's own calendar name.
    settings.calendarName = calendar.name.isEmpty() ? syncCalendarName() : calendar.name;
    settings.trustedCertificates = m_trusted;
    bool noStore = false;
    QString message;
    // It is reset first, so the value left by an earlier failed save does not carry over.
    m_onlyInMemory = false;
    // The password is kept before the settings are written. Any store error other than no-store
    // aborts with nothing written; with no store, saving goes on and the password lives only in
    // this run.
    if (!keepPassword(typed.server, typed.user, typed.password, &noStore, &message)) {
        if (!noStore) {
            Reporter::current().error(message);
            return;
        }
        m_onlyInMemory = true;
    }
    QString error;
    if (!sync::writeSettings(m_dm, settings, &error)) {
        Reporter::current().error(QStringLiteral("同步设置没有保存：%1").arg(error));
        return;
    }
    if (m_onlyInMemory)
        Reporter::current().notice(
            QStringLiteral("%1密码只在这次运行中记住，下次启动时会再询问。").arg(message));
    // m_settings changes only after both writes succeeded, so on any failure settings() still
    // returns the previous account.
    m_settings = settings;
    accept();
}

void SyncAccountDialog::btnSyncForgetClick()
{
    if (!Reporter::current().ask(
            QStringLiteral("停止同步后，记事只保存在这台电脑上，以后的修改不再同步；"
                           "这台电脑和服务器上已有的记事都不会删除。"),
            QStringLiteral("停止同步"), QStringLiteral("取消")))
        return;
    QString error;
    // If forgetting the settings fails, the password and m_settings stay as they were.
    if (!sync::forgetSettings(m_dm, &error)) {
        Reporter::current().error(QStringLiteral("没能停止同步：%1").arg(error));
        return;
    }
    // The password is removed for the account that was stored, m_settings, not for whatever the
    // fields now hold.
    if (m_settings.configured())
        forgetPassword(m_settings.server, m_settings.user);
    m_forgotten = true;
    m_settings = {};
    accept();
}

} // namespace tevuna
