#include "sync/SyncEngine.h"

#include "base/DateText.h"
#include "base/ICalendar.h"
#include "base/Log.h"
#include "notes/MemoDocument.h"
#include "notes/MemoExchange.h"
#include "notes/YearlyCalendar.h"
#include "notes/uDM.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QTextDocument>

#include <map>
#include <optional>

namespace tevuna::sync {

namespace {

// Names of the settings in the notes database.
const QString kServer = QStringLiteral("server");
const QString kUser = QStringLiteral("user");
const QString kCalendar = QStringLiteral("calendar");
const QString kCalendarName = QStringLiteral("calendarName");
const QString kTrusted = QStringLiteral("trusted");
const QString kToken = QStringLiteral("token");
// Set when the server answered a sync-collection report with a refusal: it lists ETags instead.
const QString kNoSyncReport = QStringLiteral("noSyncReport");
// The calendar scales the calendar understands in rules, asked once ("-": none): lunar rules
// go only to one that names CHINESE, every other gets the days themselves.
const QString kScales = QStringLiteral("scales");

const QString kYearlyPrefix = QStringLiteral("yearly:");
// The formatted memo beside its plain text, so that two installations exchange it exactly.
const QByteArray kRtfProperty = "X-TEVUNA-RTF";
// How many resources one multiget asks for.
constexpr int kBatch = 100;
// The calendar shows the years 1 to 2500: a memo elsewhere could never be opened.
const QDate kFirstDate(1, 1, 1);
const QDate kLastDate(2500, 12, 31);
// A yearly day written out as dates goes up to here: far enough for every client, and the
// same list a server already holds (a longer one would only weigh on every phone).
const QDate kLastListedDate(2100, 12, 31);

bool isYearlyKey(const QString &key)
{
    return key.startsWith(kYearlyPrefix);
}

// The date key of one of our memos' UIDs ("memo-20261220@tevuna"), else empty.
QString memoKeyOfUid(const QString &uid)
{
    if (!uid.startsWith(QStringLiteral("memo-")) || !uid.endsWith(QStringLiteral("@tevuna")))
        return {};
    const QString key = uid.mid(5, uid.size() - 5 - 7);
    const QDate date = QDate::fromString(key, QStringLiteral("yyyyMMdd"));
    return date.isValid() && date >= kFirstDate && date <= kLastDate ? key : QString();
}

// Hrefs compared as the paths they name, whatever percent-encoding the server chose.
QString pathKey(const QString &href)
{
    return QUrl::fromPercentEncoding(href.toUtf8());
}

// A UID as a safe file name on any server.
QString fileNameOfUid(const QString &uid)
{
    QString name;
    for (const QChar c : uid) {
        const bool safe = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                          (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c.isDigit() ||
                          c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.');
        name += safe ? c : QLatin1Char('-');
    }
    return name + QStringLiteral(".ics");
}

QString comparable(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

QString memoText(const QByteArray &document)
{
    return memodoc::holdsContent(document) ? memodoc::plainText(document) : QString();
}

QByteArray memoCalendar(const QString &key, const QByteArray &document)
{
    exchange::DatedText memo{QDate::fromString(key, QStringLiteral("yyyyMMdd")),
                             memodoc::plainText(document)};
    ical::Event event = exchange::memoEvent(memo);
    event.extra.append({kRtfProperty, QString::fromLatin1(document.toBase64())});
    ical::Writer writer(QStringLiteral("Tevuna记事"));
    writer.add(event, QDateTime::currentDateTimeUtc());
    return writer.finish();
}

// For a server that refuses the rule (one without RFC 7529 refuses RSCALE=CHINESE), the days
// themselves, up to the calendar's last year, with the rule beside them for us to read back.
const QByteArray kRuleProperty = "X-TEVUNA-RRULE";

// Reminders seen by their user travel with the day as the alarm's ACKNOWLEDGED (RFC 9074): the
// moment the last reminder seen was due. Another place takes every reminder due by then as
// seen; a time zone between the two places moves that moment by at most this much.
constexpr qint64 kZoneSlackSeconds = 14 * 60 * 60;

QDateTime acknowledgedOf(const yearly::YearlyDay &day, const QDate &lastShown)
{
    return lastShown.isValid() ? yearly::reminderTime(day, {lastShown, 0}).toUTC() : QDateTime();
}

// The latest occurrence whose reminder was due by the moment another place acknowledged.
QDate acknowledgedOccurrence(const yearly::YearlyDay &day, const QDateTime &acknowledged)
{
    if (!acknowledged.isValid() || !day.hasReminder())
        return {};
    const QDateTime by = acknowledged.addSecs(kZoneSlackSeconds);
    const QDate around = acknowledged.toLocalTime().date();
    QDate found;
    for (const yearly::Occurrence &occurrence : yearly::occurrencesBetween(
             day, around.addDays(-366), around.addDays(day.remindDaysBefore + 2))) {
        if (yearly::reminderTime(day, occurrence) <= by)
            found = occurrence.date;
    }
    return found;
}

QByteArray yearlyCalendar(const yearly::YearlyDay &day, bool ruleAsDates, const QDate &lastShown)
{
    ical::Writer writer(QStringLiteral("Tevuna记事"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    ical::Event event = yearly::eventOf(day, now.toLocalTime().date().year());
    if (event.alarm)
        event.alarm->acknowledged = acknowledgedOf(day, lastShown);
    if (ruleAsDates && event.rule && event.start.isValid()) {
        event.extra.append({kRuleProperty, ical::ruleTextOf(*event.rule)});
        event.rule.reset();
        for (const yearly::Occurrence &occurrence :
             yearly::occurrencesBetween(day, event.start.addDays(1), kLastListedDate))
            event.moreDates.append(occurrence.date);
    }
    writer.add(event, now);
    return writer.finish();
}

// The memo an event of ours or another client's brings: our formatted memo when its text is
// still the event's, else the event's text (another client changed it).
QByteArray documentOf(const ical::Event &event)
{
    const QString text = exchange::textOfEvent(event);
    const QString rtf = event.extraValue(kRtfProperty);
    if (!rtf.isEmpty()) {
        const QByteArray stored = QByteArray::fromBase64(rtf.toLatin1());
        if (comparable(memoText(stored)) == comparable(text))
            return stored;
    }
    return comparable(text).isEmpty() ? QByteArray() : exchange::memoOfText(text);
}

QString failureLine(const Failure &failure)
{
    return QStringLiteral("出错：%1").arg(failure.message);
}

} // namespace

bool readSettings(TDM &dm, Settings *settings, QString *error)
{
    *settings = {};
    QString server, user, calendar, name, trusted;
    if (!dm.syncSetting(kServer, &server, error) || !dm.syncSetting(kUser, &user, error) ||
        !dm.syncSetting(kCalendar, &calendar, error) ||
        !dm.syncSetting(kCalendarName, &name, error) || !dm.syncSetting(kTrusted, &trusted, error))
        return false;
    settings->server = QUrl(server);
    settings->user = user;
    settings->calendar = QUrl(calendar);
    settings->calendarName = name;
    settings->trustedCertificates = trusted.split(QLatin1Char(','), Qt::SkipEmptyParts);
    return true;
}

bool writeSettings(TDM &dm, const Settings &settings, QString *error)
{
    Settings before;
    if (!readSettings(dm, &before, error))
        return false;
    bool tracking = false;
    if (!dm.syncTracking(&tracking, error))
        return false;
    // Another calendar knows nothing of what was sent to the last one: everything goes again.
    if (tracking && before.calendar != settings.calendar) {
        if (!dm.setSyncTracking(false, error) || !dm.setSyncSetting(kToken, QString(), error) ||
            !dm.setSyncSetting(kScales, QString(), error))
            return false;
        tracking = false;
    }
    const bool ok =
        dm.setSyncSetting(kServer, settings.server.toString(), error) &&
        dm.setSyncSetting(kUser, settings.user, error) &&
        dm.setSyncSetting(kCalendar, settings.calendar.toString(), error) &&
        dm.setSyncSetting(kCalendarName, settings.calendarName, error) &&
        dm.setSyncSetting(kTrusted, settings.trustedCertificates.join(QLatin1Char(',')), error);
    return ok && (tracking || dm.setSyncTracking(true, error));
}

bool forgetSettings(TDM &dm, QString *error)
{
    if (!dm.setSyncTracking(false, error))
        return false;
    for (const QString &name :
         {kServer, kUser, kCalendar, kCalendarName, kTrusted, kToken, kNoSyncReport, kScales}) {
        if (!dm.setSyncSetting(name, QString(), error))
            return false;
    }
    return true;
}

SyncEngine::SyncEngine(TDM &dm, CalDavClient &client, Settings settings)
    : m_dm(dm), m_client(client), m_settings(std::move(settings)),
      m_computerName(QSysInfo::machineHostName())
{}

namespace {

// One round's work, with what it knows of both sides.
class Round
{
public:
    Round(TDM &dm, CalDavClient &client, const Settings &settings, const QString &computerName,
          const std::function<void(const QString &)> &progress)
        : m_dm(dm), m_client(client), m_calendar(settings.calendar),
          m_keptLine(memodoc::keptLocalLine(computerName)), m_progress(progress)
    {}

    bool run(RoundResult *result);

private:
    bool load();
    bool pull();
    bool push();
    bool applyFromServer(const Resource &resource);
    bool applyMemo(const QString &key, const Resource &resource, const QByteArray &document);
    bool applyYearly(const ical::Event &event, const Resource &resource);
    // Whose a resource is: one of our memos or yearly days, else another client's, which is
    // kept as it came and never written or removed on the server.
    bool isOurYearly(const ical::Event &event, const QByteArray &data) const;
    bool keepOther(const Resource &resource);
    bool dropOther(const QString &path);
    bool removedOnServer(const QString &key);
    // A change that still waits after its attempts: the round does not count as synced.
    void leftBehind();
    bool pushMemo(const TDM::OutboxEntry &entry);
    bool pushYearly(const TDM::OutboxEntry &entry);
    bool learnScales();
    // One write of a resource of ours. Sent: its state is kept and its outbox entry cleared.
    // Again: it was deleted there while changed here, so *etag is cleared and it goes up again
    // as a new resource. Refused: the client's failure says why. Failed: the notes could not
    // record it.
    enum class Put { Sent, Again, Refused, Failed };
    Put put(const QString &key, const QString &href, const QByteArray &calendar, QByteArray *etag,
            const TDM::OutboxEntry &sent);
    bool fetchOne(const QString &href, Resource *resource, bool *gone);
    // Reads back the memos this round wrote: a server may keep something else than it was
    // given, with or without an ETag. Where it did, both texts are kept, as for any conflict.
    bool verifyWritten();
    bool dbFailed(const QString &error);
    bool serverFailed();
    void forgetState(const QString &key);
    void tell(const QString &text) const
    {
        if (m_progress)
            m_progress(text);
    }

    TDM &m_dm;
    CalDavClient &m_client;
    QUrl m_calendar;
    QString m_keptLine;
    const std::function<void(const QString &)> &m_progress;
    RoundResult *m_result = nullptr;
    // What was last synced, by key and by the path of the resource.
    QHash<QString, TDM::SyncState> m_states;
    QHash<QString, QString> m_keyOfPath;
    QSet<QString> m_pending;
    std::vector<yearly::YearlyDay> m_days;
    // Another client's resources as last kept, by path: the href and the ETag.
    QHash<QString, std::pair<QString, QByteArray>> m_others;
    // Why the server last refused a write or a removal.
    Failure m_refused;
    // The memos written this round: key, href and the memo as it was sent.
    struct Written {
        QString key;
        QString href;
        QByteArray document;
    };
    std::vector<Written> m_written;
    std::optional<bool> m_lunarRules; // whether the calendar understands RSCALE=CHINESE
};

bool Round::learnScales()
{
    QString scales;
    QString error;
    if (!m_dm.syncSetting(kScales, &scales, &error))
        return dbFailed(error);
    if (scales.isEmpty()) {
        QStringList listed;
        // A server that does not know the property names no scale.
        if (!m_client.scales(m_calendar, &listed) &&
            m_client.failure().kind != Failure::Kind::Protocol &&
            m_client.failure().kind != Failure::Kind::NotFound)
            return serverFailed();
        scales = listed.isEmpty() ? QStringLiteral("-") : listed.join(QLatin1Char(','));
        if (!m_dm.setSyncSetting(kScales, scales, &error))
            return dbFailed(error);
    }
    m_lunarRules = scales.split(QLatin1Char(',')).contains(QLatin1StringView("CHINESE"));
    return true;
}

void Round::leftBehind()
{
    ++m_result->unsent;
    m_result->failure = m_refused;
}

bool Round::dbFailed(const QString &error)
{
    qCWarning(lcNotes) << "sync: database" << error;
    m_result->failure.kind = Failure::Kind::Protocol;
    m_result->failure.message = QStringLiteral("记事数据库暂时无法读写（%1）").arg(error);
    return false;
}

bool Round::serverFailed()
{
    m_result->failure = m_client.failure();
    return false;
}

void Round::forgetState(const QString &key)
{
    const auto it = m_states.find(key);
    if (it == m_states.end())
        return;
    m_keyOfPath.remove(pathKey(it->href));
    m_states.erase(it);
}

bool Round::load()
{
    QString error;
    std::vector<TDM::SyncState> states;
    std::vector<TDM::OutboxEntry> outbox;
    std::vector<TDM::OtherEvent> others;
    if (!m_dm.syncStates(&states, &error) || !m_dm.syncOutbox(&outbox, &error) ||
        !m_dm.loadYearlyDays(&m_days, &error) || !m_dm.otherEvents(&others, &error))
        return dbFailed(error);
    m_others.clear();
    for (const TDM::OtherEvent &other : others)
        m_others.insert(pathKey(other.href), {other.href, other.etag});
    m_states.clear();
    m_keyOfPath.clear();
    for (TDM::SyncState &state : states) {
        m_keyOfPath.insert(pathKey(state.href), state.key);
        m_states.insert(state.key, std::move(state));
    }
    m_pending.clear();
    for (const TDM::OutboxEntry &entry : outbox)
        m_pending.insert(entry.key);
    return true;
}

bool Round::fetchOne(const QString &href, Resource *resource, bool *gone)
{
    std::vector<Resource> got;
    if (!m_client.multiget(m_calendar, {href}, &got))
        return serverFailed();
    *gone = got.empty();
    if (!got.empty())
        *resource = got.front();
    return true;
}

bool Round::applyMemo(const QString &key, const Resource &resource, const QByteArray &document)
{
    QByteArray stored;
    QString error;
    if (!m_dm.loadMemoData(key, &stored, &error))
        return dbFailed(error);
    const TDM::SyncState state{key, resource.href, resource.etag};
    const bool pending = m_pending.contains(key);
    const auto remember = [&] {
        m_states.insert(key, state);
        m_keyOfPath.insert(pathKey(state.href), key);
    };
    if (stored == document ||
        (pending && comparable(memoText(stored)) == comparable(memoText(document)))) {
        // The server holds what is here already (our own write, or the same text).
        if (!m_dm.setSyncState(state, &error))
            return dbFailed(error);
        remember();
        return true;
    }
    TDM::SaveOutcome outcome;
    if (pending && memodoc::holdsContent(stored)) {
        // Changed on both sides: both texts stay in the memo, which then goes up as the new
        // version of the server's.
        std::unique_ptr<QTextDocument> both = memodoc::keptBoth(document, stored, m_keptLine);
        outcome = m_dm.saveMemoDataIf(key, both ? memodoc::encode(*both) : stored, stored);
        if (outcome.result == TDM::SaveResult::Saved) {
            if (!m_dm.setSyncState(state, &error))
                return dbFailed(error);
            m_result->bothKept.append(key);
        }
    } else {
        // Not changed here, or emptied here while edited there: the edit is kept.
        outcome = m_dm.saveSyncedMemo(key, document, stored, state);
        if (outcome.result == TDM::SaveResult::Saved) {
            m_pending.remove(key);
            ++m_result->received;
        }
    }
    // Typed into meanwhile: the next round sees both sides again.
    if (outcome.result == TDM::SaveResult::Conflict)
        return true;
    if (outcome.result != TDM::SaveResult::Saved)
        return dbFailed(outcome.error);
    remember();
    return true;
}

bool Round::applyYearly(const ical::Event &event, const Resource &resource)
{
    std::optional<yearly::YearlyDay> incoming = yearly::dayOf(event);
    if (!incoming)
        return true;
    QString error;
    yearly::YearlyDay *local = nullptr;
    for (yearly::YearlyDay &day : m_days) {
        if (yearly::uidOf(day) == event.uid)
            local = &day;
    }
    const QDate seen =
        event.alarm ? acknowledgedOccurrence(*incoming, event.alarm->acknowledged) : QDate();
    if (local) {
        const QString key = kYearlyPrefix + QString::number(local->id);
        if (seen.isValid() && !m_dm.markReminderShown(local->id, seen, &error))
            return dbFailed(error);
        // Changed here too: this side's version goes up over it (with what was seen there).
        if (m_pending.contains(key))
            return true;
        incoming->id = local->id;
        incoming->uid = local->uid;
        if (!(yearly::eventOf(*incoming, 2000).description ==
                  yearly::eventOf(*local, 2000).description &&
              incoming->name == local->name && incoming->firstYear == local->firstYear &&
              incoming->remindDaysBefore == local->remindDaysBefore &&
              incoming->remindMinutes == local->remindMinutes)) {
            if (!m_dm.saveYearlyDay(&*incoming, &error))
                return dbFailed(error);
            *local = *incoming;
            ++m_result->received;
        }
    } else {
        incoming->id = 0;
        incoming->uid = event.uid;
        if (!m_dm.saveYearlyDay(&*incoming, &error) ||
            (seen.isValid() && !m_dm.markReminderShown(incoming->id, seen, &error)))
            return dbFailed(error);
        m_days.push_back(*incoming);
        ++m_result->received;
    }
    const QString key = kYearlyPrefix + QString::number(incoming->id);
    // Written here because it came from there: it does not go back.
    std::vector<TDM::OutboxEntry> outbox;
    if (!m_dm.syncOutbox(&outbox, &error))
        return dbFailed(error);
    for (const TDM::OutboxEntry &entry : outbox) {
        if (entry.key == key && !m_dm.clearOutboxEntry(entry, &error))
            return dbFailed(error);
    }
    const TDM::SyncState state{key, resource.href, resource.etag};
    if (!m_dm.setSyncState(state, &error))
        return dbFailed(error);
    m_states.insert(key, state);
    m_keyOfPath.insert(pathKey(state.href), key);
    return true;
}

bool Round::isOurYearly(const ical::Event &event, const QByteArray &data) const
{
    static const QRegularExpression made(QStringLiteral("^yearly-\\d+@tevuna$"));
    if (made.match(event.uid).hasMatch())
        return true;
    for (const yearly::YearlyDay &day : m_days) {
        if (yearly::uidOf(day) == event.uid)
            return true;
    }
    // A day of ours imported with a UID of its own, sent up by another installation.
    return data.contains("\nPRODID:-//Tevuna//") &&
           (event.rule || !event.extraValue(kRuleProperty).isEmpty());
}

bool Round::keepOther(const Resource &resource)
{
    const QString path = pathKey(resource.href);
    // Ours was here: it is gone from the server, another client's stands in its place.
    const QString ours = m_keyOfPath.value(path);
    if (!ours.isEmpty() && !removedOnServer(ours))
        return false;
    const auto known = m_others.constFind(path);
    if (known != m_others.cend() && !resource.etag.isEmpty() && known->second == resource.etag)
        return true;
    QString error;
    if (!m_dm.saveOtherEvent({resource.href, resource.etag, resource.data}, &error))
        return dbFailed(error);
    m_others.insert(path, {resource.href, resource.etag});
    ++m_result->others;
    return true;
}

bool Round::dropOther(const QString &path)
{
    const auto known = m_others.constFind(path);
    if (known == m_others.cend())
        return true;
    QString error;
    if (!m_dm.removeOtherEvent(known->first, &error))
        return dbFailed(error);
    m_others.erase(known);
    ++m_result->others;
    return true;
}

bool Round::applyFromServer(const Resource &resource)
{
    const ical::Calendar calendar = ical::parse(resource.data);
    if (calendar.ok && !calendar.events.empty()) {
        ical::Event event = calendar.events.front();
        // Ours: the UID names the date, whichever date another client moved the event to.
        const QString key = memoKeyOfUid(event.uid);
        if (!key.isEmpty())
            return dropOther(pathKey(resource.href)) && applyMemo(key, resource, documentOf(event));
        if (!event.rule)
            event.rule = ical::recurrenceFromText(event.extraValue(kRuleProperty));
        if (event.rule && isOurYearly(event, resource.data))
            return dropOther(pathKey(resource.href)) && applyYearly(event, resource);
    }
    return keepOther(resource);
}

bool Round::removedOnServer(const QString &key)
{
    QString error;
    const bool pending = m_pending.contains(key);
    if (isYearlyKey(key)) {
        const qint64 id = key.mid(kYearlyPrefix.size()).toLongLong();
        // Deleted there, changed here: the change stays and goes up again.
        if (!pending) {
            if (!m_dm.deleteYearlyDay(id, &error))
                return dbFailed(error);
            std::erase_if(m_days, [id](const yearly::YearlyDay &day) { return day.id == id; });
            ++m_result->removed;
        }
    } else if (!pending) {
        QByteArray stored;
        if (!m_dm.loadMemoData(key, &stored, &error))
            return dbFailed(error);
        if (!stored.isEmpty()) {
            const TDM::SaveOutcome outcome =
                m_dm.saveSyncedMemo(key, QByteArray(), stored, TDM::SyncState{key, {}, {}});
            if (outcome.result == TDM::SaveResult::Saved)
                ++m_result->removed;
            else if (outcome.result != TDM::SaveResult::Conflict)
                return dbFailed(outcome.error);
        }
    }
    if (!m_dm.removeSyncState(key, &error))
        return dbFailed(error);
    forgetState(key);
    return true;
}

bool Round::pull()
{
    QString token;
    QString noReport;
    QString error;
    if (!m_dm.syncSetting(kToken, &token, &error) ||
        !m_dm.syncSetting(kNoSyncReport, &noReport, &error))
        return dbFailed(error);
    CalDavClient::Changes changes;
    bool listed = false;
    if (noReport.isEmpty()) {
        listed = m_client.syncCollection(m_calendar, token.toUtf8(), &changes);
        if (!listed && m_client.failure().kind == Failure::Kind::InvalidToken) {
            token.clear();
            listed = m_client.syncCollection(m_calendar, QByteArray(), &changes);
        }
        if (!listed && m_client.failure().kind == Failure::Kind::Protocol) {
            // A server without the report: every round compares the ETags instead.
            if (!m_dm.setSyncSetting(kNoSyncReport, QStringLiteral("1"), &error))
                return dbFailed(error);
        } else if (!listed) {
            return serverFailed();
        }
    }
    bool complete = token.isEmpty();
    if (!listed) {
        changes = {};
        if (!m_client.listEtags(m_calendar, &changes.changed))
            return serverFailed();
        complete = true;
    }
    tell(QStringLiteral("正在下载"));
    QStringList wanted;
    QSet<QString> listedPaths;
    for (const Resource &resource : changes.changed) {
        const QString path = pathKey(resource.href);
        listedPaths.insert(path);
        const auto known = m_keyOfPath.constFind(path);
        if (known != m_keyOfPath.cend() && !resource.etag.isEmpty() &&
            m_states.value(*known).etag == resource.etag)
            continue;
        const auto other = m_others.constFind(path);
        if (other != m_others.cend() && !resource.etag.isEmpty() && other->second == resource.etag)
            continue;
        wanted.append(resource.href);
    }
    for (qsizetype first = 0; first < wanted.size(); first += kBatch) {
        std::vector<Resource> resources;
        if (!m_client.multiget(m_calendar, wanted.mid(first, kBatch), &resources))
            return serverFailed();
        for (const Resource &resource : resources) {
            if (!applyFromServer(resource))
                return false;
        }
    }
    QStringList gone;
    QStringList othersGone;
    for (const QString &href : changes.removed) {
        const auto known = m_keyOfPath.constFind(pathKey(href));
        if (known != m_keyOfPath.cend())
            gone.append(*known);
        else
            othersGone.append(pathKey(href));
    }
    if (complete) {
        // A complete listing: what it does not name is gone from the server.
        for (auto it = m_states.cbegin(); it != m_states.cend(); ++it) {
            if (!listedPaths.contains(pathKey(it->href)))
                gone.append(it.key());
        }
        for (auto it = m_others.cbegin(); it != m_others.cend(); ++it) {
            if (!listedPaths.contains(it.key()))
                othersGone.append(it.key());
        }
    }
    gone.removeDuplicates();
    for (const QString &key : std::as_const(gone)) {
        if (!removedOnServer(key))
            return false;
    }
    othersGone.removeDuplicates();
    for (const QString &path : std::as_const(othersGone)) {
        if (!dropOther(path))
            return false;
    }
    if (!changes.token.isEmpty() &&
        !m_dm.recordSynced({}, {}, QString::fromUtf8(changes.token), &error))
        return dbFailed(error);
    return true;
}

Round::Put Round::put(const QString &key, const QString &href, const QByteArray &calendar,
                      QByteArray *etag, const TDM::OutboxEntry &sent)
{
    QByteArray newEtag;
    if (m_client.put(m_calendar, href, calendar, *etag, &newEtag)) {
        QString error;
        const TDM::SyncState state{key, href, newEtag};
        if (!m_dm.setSyncState(state, &error) || !m_dm.clearOutboxEntry(sent, &error)) {
            dbFailed(error);
            return Put::Failed;
        }
        m_states.insert(key, state);
        m_keyOfPath.insert(pathKey(href), key);
        ++m_result->sent;
        return Put::Sent;
    }
    m_refused = m_client.failure();
    if (m_client.failure().kind == Failure::Kind::NotFound) {
        // Deleted there while changed here: the change is kept, as a new resource.
        etag->clear();
        return Put::Again;
    }
    return Put::Refused;
}

bool Round::pushMemo(const TDM::OutboxEntry &entry)
{
    const QString &key = entry.key;
    QString error;
    QByteArray stored;
    if (!m_dm.loadMemoData(key, &stored, &error))
        return dbFailed(error);
    const auto known = m_states.constFind(key);
    const bool hasState = known != m_states.cend();
    // Copied: the state may be forgotten on the way.
    const TDM::SyncState last = hasState ? *known : TDM::SyncState{};
    const auto isOurs = [&key](const Resource &resource) {
        const ical::Calendar calendar = ical::parse(resource.data);
        return calendar.ok && !calendar.events.empty() &&
               memoKeyOfUid(calendar.events.front().uid) == key;
    };
    if (!memodoc::holdsContent(stored)) {
        QByteArray etag = last.etag;
        bool done = !hasState;
        for (int attempt = 0; !done && attempt < 3; ++attempt) {
            // Without an ETag a removal would take whatever is there: it is looked at first.
            if (!etag.isEmpty()) {
                if (m_client.remove(m_calendar, last.href, etag)) {
                    ++m_result->removed;
                    done = true;
                    break;
                }
                if (m_client.failure().kind != Failure::Kind::Precondition)
                    return serverFailed();
                m_refused = m_client.failure();
            }
            Resource resource;
            bool gone = false;
            if (!fetchOne(last.href, &resource, &gone))
                return false;
            if (gone) {
                done = true;
            } else if (!isOurs(resource)) {
                // Another client's now: ours is no longer there to remove.
                if (!keepOther(resource))
                    return false;
                done = true;
            } else if (!etag.isEmpty() && resource.etag != etag) {
                // Edited there after it was emptied here: the edit is kept.
                return applyFromServer(resource);
            }
            // (The same ETag: the server had changed nothing, so the removal is tried again.)
            etag = resource.etag;
        }
        if (!done) {
            leftBehind();
            return true;
        }
        if (!m_dm.removeSyncState(key, &error) || !m_dm.clearOutboxEntry(entry, &error))
            return dbFailed(error);
        forgetState(key);
        return true;
    }
    QString href = hasState
                       ? last.href
                       : resourceHref(m_calendar, fileNameOfUid(QStringLiteral("memo-") + key));
    QByteArray etag = last.etag;
    QByteArray document = stored;
    qint64 change = entry.change;
    int place = 1;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Put step = put(key, href, memoCalendar(key, document), &etag, {key, change});
        if (step == Put::Sent)
            m_written.push_back({key, href, document});
        if (step == Put::Sent || step == Put::Failed)
            return step == Put::Sent;
        if (step == Put::Again)
            continue;
        if (m_client.failure().kind != Failure::Kind::Precondition)
            return serverFailed();
        // Changed there since we last saw it, or made there for the same day.
        Resource resource;
        bool gone = false;
        if (!fetchOne(href, &resource, &gone))
            return false;
        if (gone) {
            etag.clear();
            continue;
        }
        if (!isOurs(resource)) {
            // Another client's event where ours was or would go: it stays, ours goes to a
            // place of its own (the same for every installation, so two still meet there).
            if (!keepOther(resource))
                return false;
            href = resourceHref(m_calendar,
                                QStringLiteral("memo-%1-tevuna-%2.ics").arg(key).arg(++place));
            etag.clear();
            if (place <= 3)
                --attempt; // not the server's refusal: the next place gets its attempts
            continue;
        }
        // The same ETag: the server had changed nothing, so the write is tried again.
        if (resource.etag == etag && !etag.isEmpty())
            continue;
        const ical::Calendar calendar = ical::parse(resource.data);
        const QByteArray theirs = documentOf(calendar.events.front());
        etag = resource.etag;
        if (comparable(memoText(theirs)) == comparable(memoText(document)))
            continue;
        std::unique_ptr<QTextDocument> both = memodoc::keptBoth(theirs, document, m_keptLine);
        const QByteArray merged = both ? memodoc::encode(*both) : document;
        const TDM::SaveOutcome outcome = m_dm.saveMemoDataIf(key, merged, document);
        if (outcome.result == TDM::SaveResult::Conflict)
            return true; // typed into meanwhile: the next round
        if (outcome.result != TDM::SaveResult::Saved)
            return dbFailed(outcome.error);
        m_result->bothKept.append(key);
        document = merged;
        ++change;
    }
    leftBehind();
    return true;
}

bool Round::pushYearly(const TDM::OutboxEntry &entry)
{
    QString error;
    const qint64 id = entry.key.mid(kYearlyPrefix.size()).toLongLong();
    const auto day = std::find_if(m_days.cbegin(), m_days.cend(),
                                  [id](const yearly::YearlyDay &d) { return d.id == id; });
    const auto known = m_states.constFind(entry.key);
    const bool hasState = known != m_states.cend();
    // Copied: the state may be forgotten on the way.
    const TDM::SyncState last = hasState ? *known : TDM::SyncState{};
    const auto isOurs = [this, id](const Resource &resource) {
        const ical::Calendar calendar = ical::parse(resource.data);
        return calendar.ok && !calendar.events.empty() &&
               std::any_of(m_days.cbegin(), m_days.cend(), [&](const yearly::YearlyDay &d) {
                   return d.id == id && yearly::uidOf(d) == calendar.events.front().uid;
               });
    };
    if (day == m_days.cend()) {
        QByteArray etag = last.etag;
        bool ours = hasState;
        if (hasState && etag.isEmpty()) {
            // Without an ETag a removal would take whatever is there: it is looked at first.
            Resource resource;
            bool gone = false;
            if (!fetchOne(last.href, &resource, &gone))
                return false;
            const ical::Calendar calendar = ical::parse(resource.data);
            ours = !gone && calendar.ok && !calendar.events.empty() &&
                   isOurYearly(calendar.events.front(), resource.data);
            if (!gone && !ours && !keepOther(resource))
                return false;
            etag = resource.etag;
        }
        if (ours && !m_client.remove(m_calendar, last.href, etag) &&
            m_client.failure().kind != Failure::Kind::Precondition)
            return serverFailed();
        if (ours)
            ++m_result->removed;
        if (!m_dm.removeSyncState(entry.key, &error) || !m_dm.clearOutboxEntry(entry, &error))
            return dbFailed(error);
        forgetState(entry.key);
        return true;
    }
    const yearly::YearlyDay current = *day;
    QString href =
        hasState ? last.href : resourceHref(m_calendar, fileNameOfUid(yearly::uidOf(current)));
    QByteArray etag = last.etag;
    QDate lastShown;
    if (!m_dm.lastReminderShown(id, &lastShown, &error))
        return dbFailed(error);
    if (!m_lunarRules && !learnScales())
        return false;
    bool ruleAsDates = !*m_lunarRules;
    int place = 1;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Put step =
            put(entry.key, href, yearlyCalendar(current, ruleAsDates, lastShown), &etag, entry);
        if (step == Put::Sent || step == Put::Failed)
            return step == Put::Sent;
        if (step == Put::Again)
            continue;
        const Failure::Kind kind = m_client.failure().kind;
        // Refused, or a server that breaks down on the rule (Xandikos answers 500).
        if ((kind == Failure::Kind::Protocol || kind == Failure::Kind::Server) && !ruleAsDates) {
            ruleAsDates = true;
            continue;
        }
        if (kind != Failure::Kind::Precondition)
            return serverFailed();
        // Changed in both places: a yearly day is one record, and this side's change wins.
        Resource resource;
        bool gone = false;
        if (!fetchOne(href, &resource, &gone))
            return false;
        if (!gone && !isOurs(resource)) {
            // Another client's event where ours was or would go: it stays, ours moves.
            if (!keepOther(resource))
                return false;
            href = resourceHref(m_calendar, fileNameOfUid(yearly::uidOf(current)).chopped(4) +
                                                QStringLiteral("-%1.ics").arg(++place));
            etag.clear();
            if (place <= 3)
                --attempt;
            continue;
        }
        etag = gone ? QByteArray() : resource.etag;
    }
    leftBehind();
    return true;
}

bool Round::push()
{
    QString error;
    std::vector<TDM::OutboxEntry> outbox;
    if (!m_dm.syncOutbox(&outbox, &error))
        return dbFailed(error);
    const int total = int(outbox.size());
    int done = 0;
    for (const TDM::OutboxEntry &entry : outbox) {
        if (++done % 50 == 0)
            tell(QStringLiteral("正在上传 %1/%2 条").arg(done).arg(total));
        const bool ok = isYearlyKey(entry.key) ? pushYearly(entry) : pushMemo(entry);
        if (!ok)
            return false;
    }
    return true;
}

bool Round::verifyWritten()
{
    if (m_written.empty())
        return true;
    QStringList hrefs;
    QHash<QString, size_t> at;
    for (size_t i = 0; i < m_written.size(); ++i) {
        hrefs << m_written[i].href;
        at.insert(pathKey(m_written[i].href), i);
    }
    // One request per hundred writes.
    std::vector<Resource> held;
    if (!m_client.multiget(m_calendar, hrefs, &held))
        return serverFailed();
    QString error;
    for (const Resource &resource : held) {
        const auto found = at.constFind(pathKey(resource.href));
        if (found == at.cend())
            continue;
        const Written &written = m_written[*found];
        const ical::Calendar calendar = ical::parse(resource.data);
        const QByteArray theirs =
            calendar.ok && !calendar.events.empty() ? documentOf(calendar.events.front()) : "";
        const TDM::SyncState state{written.key, written.href, resource.etag};
        if (comparable(memoText(theirs)) != comparable(memoText(written.document))) {
            qCWarning(lcNotes) << "sync: the server keeps another text than was written to"
                               << written.href;
            QByteArray stored;
            if (!m_dm.loadMemoData(written.key, &stored, &error))
                return dbFailed(error);
            // Kept here already (a server that changes every write): kept once is enough.
            const QString theirText = comparable(memoText(theirs));
            if (!theirText.isEmpty() && memoText(stored).contains(theirText)) {
                if (!m_dm.setSyncState(state, &error))
                    return dbFailed(error);
                continue;
            }
            std::unique_ptr<QTextDocument> both = memodoc::keptBoth(theirs, stored, m_keptLine);
            const TDM::SaveOutcome outcome =
                m_dm.saveMemoDataIf(written.key, both ? memodoc::encode(*both) : stored, stored);
            if (outcome.result == TDM::SaveResult::Conflict)
                continue; // typed into meanwhile: the next round sees both sides again
            if (outcome.result != TDM::SaveResult::Saved)
                return dbFailed(outcome.error);
            m_result->bothKept.append(written.key);
        }
        // What the server holds is known now, under the ETag it has now.
        if (!m_dm.setSyncState(state, &error))
            return dbFailed(error);
    }
    m_written.clear();
    return true;
}

bool Round::run(RoundResult *result)
{
    m_result = result;
    tell(QStringLiteral("同步中"));
    if (!load() || !pull() || !load() || !push() || !verifyWritten())
        return false;
    // The token must come after our own writes: a server may leave out of its next answer
    // a resource made and removed since the token (Xandikos does), and a removal by another
    // client of what we made would never be seen.
    const int wrote = m_result->sent + m_result->removed;
    return wrote == 0 || (load() && pull());
}

} // namespace

RoundResult SyncEngine::run(const std::function<void(const QString &)> &progress)
{
    RoundResult result;
    if (!m_settings.configured()) {
        result.failure.kind = Failure::Kind::Protocol;
        result.failure.message = QStringLiteral("还没有设置同步的服务器。");
    } else {
        Round round(m_dm, m_client, m_settings, m_computerName, progress);
        result.ok = round.run(&result);
    }
    if (!m_dm.syncPendingCount(&result.pending))
        result.pending = 0;
    if (result.ok && result.unsent > 0) {
        // Every request answered, but the server kept refusing some writes.
        result.ok = false;
        result.failure.message =
            QStringLiteral("还有 %1 条没能上传：%2").arg(result.unsent).arg(result.failure.message);
    }
    if (result.ok) {
        result.failure = {};
        result.message = QStringLiteral("已同步");
        if (result.sent || result.received || result.removed)
            result.message += QStringLiteral("：上传 %1 条，下载 %2 条，删除 %3 条")
                                  .arg(result.sent)
                                  .arg(result.received)
                                  .arg(result.removed);
        if (result.others)
            result.message +=
                QStringLiteral("%1其他日程更新 %2 条")
                    .arg(result.sent || result.received || result.removed ? QStringLiteral("，")
                                                                          : QStringLiteral("："))
                    .arg(result.others);
        if (!result.bothKept.isEmpty())
            result.message += QStringLiteral("；%1 天的记事在两处都有修改，两份内容都已保留")
                                  .arg(result.bothKept.size());
    } else if (result.failure.kind == Failure::Kind::Offline ||
               result.failure.kind == Failure::Kind::Timeout) {
        result.message =
            QStringLiteral("离线，%1 条待同步。%2").arg(result.pending).arg(result.failure.message);
    } else {
        result.message = failureLine(result.failure);
    }
    return result;
}

} // namespace tevuna::sync
