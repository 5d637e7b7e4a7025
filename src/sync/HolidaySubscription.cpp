/*
 * Keeps one holiday calendar subscription: its address, HTTP validators, fetch times and last
 * failure in a six-line state file, and the last good calendar as a copy file in the data folder.
 * load reads both at construction; subscribe and update start a fetch whose answer arrives in
 * done, which either stores the new copy and state or hands a message to fail. m_state, m_days and
 * m_download are the shared state, busy meaning a download is held, and every path through done or
 * fail emits finished and then changed. due tells a caller when a refresh or a retry is owed.
 */
#include "sync/HolidaySubscription.h"

#include "base/Clock.h"
#include "base/FileAccess.h"
#include "base/HolidaysFile.h"
#include "base/ICalendar.h"
#include "base/LineFile.h"
#include "base/Privacy.h"
#include "sync/NetworkModule.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>

Q_LOGGING_CATEGORY(lcSubscription, "tevuna.subscription", QtWarningMsg)

namespace tevuna::sync {

namespace {

const QString kStateFile = QStringLiteral("HolidaySubscription.ini");
const QString kCopyFile = QStringLiteral("HolidaySubscription.ics");
// The state is six short lines; anything far larger is not the program's.
constexpr qint64 kMaxStateBytes = 64 * 1024;
constexpr int kMaxRedirects = 5;

QString hostOf(const QUrl &url)
{
    // Falls back to the whole address when it has no host.
    return url.host().isEmpty() ? url.toDisplayString() : url.host();
}

// What may be fetched or followed to: https anywhere, plain http only on this machine.
bool allowedUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // A URL without a host is refused whatever its scheme.
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("https") ||
            (scheme == QLatin1String("http") && isLocalHost(url.host())));
}

QString dateTimeText(const QDateTime &utc)
{
    // Times are stored in UTC and shown in local time.
    return utc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Connection-level errors are named first; only then does the HTTP status speak, and a status of 0
// means no HTTP answer came, so Qt's own error text is shown.
QString networkFailure(const net::DownloadAnswer &answer, const QString &host)
{
    using Error = net::DownloadAnswer::Error;
    switch (answer.error) {
    case Error::Unreachable:
        return QStringLiteral("无法连接 %1").arg(host);
    case Error::Timeout:
        return QStringLiteral("%1 长时间没有回答").arg(host);
    case Error::Certificate:
        return QStringLiteral("%1 的证书无法验证，没有连接").arg(host);
    case Error::None:
    case Error::Other:
        break;
    }
    const int status = answer.status;
    if (status == 404 || status == 410)
        return QStringLiteral("%1 上没有这个日历（%2）").arg(host).arg(status);
    if (status != 0)
        return QStringLiteral("%1 回答了错误 %2").arg(host).arg(status);
    return QStringLiteral("无法从 %1 下载（%2）").arg(host, answer.errorString);
}

} // namespace

// On failure returns an invalid QUrl and fills *why, so why must not be null.
QUrl subscriptionUrl(const QString &typed, QString *why)
{
    QString text = typed.trimmed();
    if (text.isEmpty()) {
        *why = QStringLiteral("请填入节假日日历的网址。");
        return {};
    }
    if (!text.contains(QLatin1String("://")))
        text.prepend(QStringLiteral("https://"));
    QUrl url(text, QUrl::StrictMode);
    // webcal:// is how calendar pages link a subscription: the same address over https.
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("webcal") || scheme == QLatin1String("webcals"))
        url.setScheme(QStringLiteral("https"));
    if (!url.isValid() || url.host().isEmpty()) {
        *why = QStringLiteral("“%1”不是有效的网址。").arg(typed.trimmed());
        return {};
    }
    // Lower-cased so the http test below and the stored address do not depend on how it was typed.
    url.setScheme(url.scheme().toLower());
    if (url.scheme() == QLatin1String("http") && !isLocalHost(url.host())) {
        *why = QStringLiteral("“%1”不加密（http），只有本机的地址可以这样订阅。"
                              "请改用 https:// 或 webcal:// 开头的地址。")
                   .arg(url.host());
        return {};
    }
    // Catches every other scheme, such as ftp.
    if (!allowedUrl(url)) {
        *why = QStringLiteral("只能订阅 https:// 或 webcal:// 开头的网址。");
        return {};
    }
    return url;
}

QStringList stateLines(const SubscriptionState &state)
{
    // The order of these six lines is the order parseStateLines reads; a time that is not valid is
    // written as an empty line.
    return {state.address,
            QString::fromLatin1(state.etag),
            QString::fromLatin1(state.lastModified),
            state.fetched.isValid() ? state.fetched.toUTC().toString(Qt::ISODate) : QString(),
            state.tried.isValid() ? state.tried.toUTC().toString(Qt::ISODate) : QString(),
            state.failure};
}

SubscriptionState parseStateLines(const QStringList &lines)
{
    // Missing lines read as empty, so a short or empty file gives empty fields and times that are
    // not valid.
    const auto line = [&lines](int i) { return i < lines.size() ? lines[i] : QString(); };
    SubscriptionState state;
    state.address = line(0).trimmed();
    state.etag = line(1).toLatin1();
    state.lastModified = line(2).toLatin1();
    state.fetched = QDateTime::fromString(line(3), Qt::ISODate);
    state.tried = QDateTime::fromString(line(4), Qt::ISODate);
    state.failure = line(5);
    return state;
}

HolidaySubscription::HolidaySubscription(const QString &dataFolder, QObject *parent)
    : QObject(parent), m_folder(dataFolder)
{
    load();
}

HolidaySubscription::~HolidaySubscription() = default;

QString HolidaySubscription::statePath() const
{
    return QDir(m_folder).filePath(kStateFile);
}

QString HolidaySubscription::copyPath() const
{
    return QDir(m_folder).filePath(kCopyFile);
}

void HolidaySubscription::load()
{
    // Cleared first so that every early return leaves the object unsubscribed rather than half
    // loaded.
    m_state = {};
    m_days.clear();
    const fileio::ReadResult state = fileio::readRegular(statePath(), kMaxStateBytes);
    if (!state.ok()) {
        // A missing state file just means nothing is subscribed; other read failures are logged.
        if (state.status != fileio::ReadStatus::Missing)
            qCInfo(lcSubscription) << "state not read:" << fileio::reason(state);
        return;
    }
    m_state = parseStateLines(linefile::split(state.bytes));
    // A stored address that would not be accepted today drops the whole state.
    if (!allowedUrl(QUrl(m_state.address))) {
        m_state = {};
        return;
    }
    const fileio::ReadResult copy = fileio::readRegular(copyPath(), kMaxHolidayCalendarBytes);
    if (!copy.ok()) {
        // Without the copy its validators mean nothing: the next fetch asks for all of it.
        qCInfo(lcSubscription) << "copy not read:" << fileio::reason(copy);
        m_state.etag.clear();
        m_state.lastModified.clear();
        m_state.fetched = {};
        return;
    }
    m_days = holidays::fromCalendar(ical::parse(copy.bytes)).days;
}

int HolidaySubscription::restDays() const
{
    return int(std::count_if(m_days.begin(), m_days.end(), [](const calendar::RestDay &d) {
        return d.kind == calendar::RestKind::Rest;
    }));
}

int HolidaySubscription::workDays() const
{
    return int(std::count_if(m_days.begin(), m_days.end(), [](const calendar::RestDay &d) {
        return d.kind == calendar::RestKind::Work;
    }));
}

bool HolidaySubscription::busy() const
{
    return m_download != nullptr;
}

bool HolidaySubscription::due(const QDateTime &now) const
{
    // Never due while nothing is subscribed or a download runs.
    if (!subscribed() || busy())
        return false;
    const auto since = [&now](const QDateTime &when) { return when.secsTo(now); };
    // After a failure the retry waits out kHolidayRetrySeconds, but a tried time ahead of now does
    // not hold it back.
    if (!m_state.failure.isEmpty() && m_state.tried.isValid() && since(m_state.tried) >= 0 &&
        since(m_state.tried) < kHolidayRetrySeconds)
        return false;
    // A copy from the future (the clock was set back) is as good as an old one.
    return !m_state.fetched.isValid() || since(m_state.fetched) >= kHolidayRefreshSeconds ||
           since(m_state.fetched) < 0;
}

bool HolidaySubscription::subscribe(const QString &typed, QString *why)
{
    const QUrl url = subscriptionUrl(typed, why);
    if (!url.isValid())
        return false;
    // Conditional only when the typed address is the one already held, so a new address is always
    // fetched whole; true means the fetch began, and its result comes through finished.
    fetch(url, url.toString() == m_state.address);
    return true;
}

void HolidaySubscription::update()
{
    if (subscribed())
        fetch(QUrl(m_state.address), true);
}

bool HolidaySubscription::unsubscribe(QString *why)
{
    // Any download is dropped first so that no answer arrives after the files are gone.
    m_download.reset();
    for (const QString &path : {statePath(), copyPath()}) {
        QFile file(path);
        if (file.exists() && !file.remove()) {
            *why = QStringLiteral("无法删除 %1（%2）")
                       .arg(QDir::toNativeSeparators(path), file.errorString());
            // If a file cannot be removed, reloading makes memory match what is left on disk; with
            // the state file already gone that reads as unsubscribed.
            load();
            emit changed();
            return false;
        }
    }
    m_state = {};
    m_days.clear();
    emit changed();
    return true;
}

void HolidaySubscription::fetch(const QUrl &url, bool conditional)
{
    // A new address typed while the old one is still loading: only the new one counts.
    m_download.reset();
    m_fetching = url;
    // Cleared here because the redirect check sets it only for this fetch.
    m_dropped.clear();

    net::DownloadRequest request;
    request.url = url;
    // Every redirect is checked as the address was: https may not lead to plain http.
    request.allowRedirect = [this](const QUrl &from, const QUrl &to) {
        if (allowedUrl(to) &&
            !(to.scheme() == QLatin1String("http") && from.scheme() == QLatin1String("https")))
            return true;
        m_dropped = QStringLiteral("%1 把订阅转到了不加密的地址 %2，没有跟随")
                        .arg(hostOf(from), to.toDisplayString());
        return false;
    };
    request.maxRedirects = kMaxRedirects;
    request.timeoutMs = kHolidayTimeoutMs;
    request.maxBytes = kMaxHolidayCalendarBytes;
    request.headers = {{"Accept", "text/calendar, */*;q=0.5"}, {"User-Agent", "Tevuna"}};
    // Validators are sent only while the copy exists, since a 304 is of use only with a copy to
    // keep.
    if (conditional && QFile::exists(copyPath())) {
        if (!m_state.etag.isEmpty())
            request.headers.append({"If-None-Match", m_state.etag});
        if (!m_state.lastModified.isEmpty())
            request.headers.append({"If-Modified-Since", m_state.lastModified});
    }
    QString why;
    const net::Functions *network = net::functions(&why);
    if (!network) {
        // Told as a fetch's end is, from the event loop.
        QTimer::singleShot(0, this, [this, url, why] { fail(url, why); });
        return;
    }
    m_download =
        network->download(request, [this](const net::DownloadAnswer &answer) { done(answer); });
    // Tells the view that a download is under way.
    emit changed();
}

void HolidaySubscription::done(const net::DownloadAnswer &answer)
{
    // Ended once this answer is read (it is the download telling it).
    const std::unique_ptr<net::Download> ended = std::move(m_download);
    const QUrl url = m_fetching;
    const QString host = hostOf(url);
    // Checked before the HTTP error, since these aborts would otherwise read as a network failure.
    if (!m_dropped.isEmpty() || answer.tooLarge)
        return fail(url, m_dropped.isEmpty()
                             ? QStringLiteral("%1 送来的文件太大，不像是节假日日历").arg(host)
                             : m_dropped);
    const int status = answer.status;
    const QDateTime now = Clock::current().now().toUTC();
    const bool same = url.toString() == m_state.address;

    // A 304 counts only for the address already held; the validators stay and only the times and
    // failure change.
    if (status == 304 && same) {
        SubscriptionState state = m_state;
        state.fetched = state.tried = now;
        state.failure.clear();
        QString error;
        if (!saveState(state, &error))
            qCInfo(lcSubscription) << "state not written:" << error;
        m_state = state;
        emit finished(Outcome::Unchanged, {});
        emit changed();
        return;
    }
    if (answer.error != net::DownloadAnswer::Error::None)
        return fail(url, networkFailure(answer, host));
    if (status != 200)
        return fail(url, QStringLiteral("%1 回答了 %2，没有送来日历").arg(host).arg(status));

    const ical::Calendar calendar = ical::parse(answer.body);
    if (!calendar.ok)
        return fail(url, QStringLiteral("%1 送来的不是 iCalendar 日历文件（.ics）").arg(host));
    holidays::Imported imported = holidays::fromCalendar(calendar);
    if (imported.days.empty())
        return fail(url, QStringLiteral("%1 送来的日历里没有标明“休”或“班”的日子").arg(host));
    QString error;
    // The copy is written before the state, so the state never names validators without their
    // copy.
    if (!makeFolder(&error) || !fileio::writeWhole(copyPath(), answer.body, &error))
        return fail(url, QStringLiteral("无法写入 Data/%1（%2）").arg(kCopyFile, error));
    SubscriptionState state;
    state.address = url.toString();
    state.etag = answer.etag;
    state.lastModified = answer.lastModified;
    state.fetched = state.tried = now;
    if (!saveState(state, &error)) {
        // The copy is new but the state is not: the next fetch asks for all of it again.
        load();
        return fail(url, QStringLiteral("无法写入 Data/%1（%2）").arg(kStateFile, error));
    }
    m_state = state;
    m_days = std::move(imported.days);
    emit finished(Outcome::Updated, {});
    emit changed();
}

void HolidaySubscription::fail(const QUrl &url, const QString &message)
{
    qCInfo(lcSubscription) << "fetch failed:" << message;
    // A new address that failed leaves the subscription there was untouched.
    if (url.toString() == m_state.address) {
        SubscriptionState state = m_state;
        state.tried = Clock::current().now().toUTC();
        state.failure = message;
        QString error;
        if (!saveState(state, &error))
            qCInfo(lcSubscription) << "state not written:" << error;
        m_state = state;
    }
    emit finished(Outcome::Failed, message);
    emit changed();
}

bool HolidaySubscription::makeFolder(QString *error) const
{
    // keepPrivate is applied only to a folder made here, not to one that already existed.
    if (QDir(m_folder).exists())
        return true;
    if (!QDir().mkpath(m_folder)) {
        *error = QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(m_folder));
        return false;
    }
    privacy::keepPrivate(m_folder);
    return true;
}

bool HolidaySubscription::saveState(const SubscriptionState &state, QString *error)
{
    // All six lines are written in one go.
    return makeFolder(error) &&
           fileio::writeWhole(statePath(), linefile::join(stateLines(state)), error);
}

QString HolidaySubscription::stateText() const
{
    // Downloading and not subscribed are told before any stored failure or update time.
    if (busy())
        return QStringLiteral("正在下载 %1 …").arg(hostOf(m_fetching));
    if (!subscribed())
        return QStringLiteral("还没有订阅节假日日历。");
    const QString held = QStringLiteral("休 %1 天，班 %2 天").arg(restDays()).arg(workDays());
    if (!m_state.failure.isEmpty())
        return m_days.empty() ? QStringLiteral("更新失败：%1。").arg(m_state.failure)
                              : QStringLiteral("更新失败：%1。仍使用 %2 下载的副本（%3）。")
                                    .arg(m_state.failure, dateTimeText(m_state.fetched), held);
    // Subscribed but without a fetch time, as after a missing copy cleared it in load.
    if (!m_state.fetched.isValid())
        return QStringLiteral("尚未下载。");
    return QStringLiteral("上次更新：%1（%2）。").arg(dateTimeText(m_state.fetched), held);
}

} // namespace tevuna::sync
