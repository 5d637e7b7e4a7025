#pragma once

// A holiday calendar (.ics) the user subscribed to by its address, as the holiday-data projects
// publish them: fetched again once its copy is a week old (a conditional GET, so an unchanged
// calendar costs one short answer) and kept in Data/, so its 休 and 班 show offline and from
// the first frame. Its days lie under the user's own Data/Holidays.ini, which still wins.
// No widget: the window shows the state.
#include "calendar/RestDays.h"
#include "sync/LocalHost.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <vector>

namespace tevuna::sync {

namespace net {
class Download;
struct DownloadAnswer;
} // namespace net

// A holiday calendar of many years is a few hundred kilobytes; a larger answer is surely not
// one and is dropped as it arrives.
inline constexpr qint64 kMaxHolidayCalendarBytes = 4 * 1024 * 1024;
// How old the copy may grow before it is fetched again: schedules are published once a year.
inline constexpr qint64 kHolidayRefreshSeconds = 7 * 24 * 3600;
// After a failed fetch, how long until the next try: a window started again and again does not
// knock at a server that is down each time.
inline constexpr qint64 kHolidayRetrySeconds = 3600;
// How long the fetch may go without any data.
inline constexpr int kHolidayTimeoutMs = 30000;

// The address fetched for what the user typed: webcal:// is https://, an address without a
// scheme is https://, http:// only to this machine. Invalid, with *why in Chinese, otherwise.
QUrl subscriptionUrl(const QString &typed, QString *why);

// What is kept of a subscription in Data/HolidaySubscription.ini.
struct SubscriptionState {
    QString address;         // the URL fetched, as subscriptionUrl gives it
    QByteArray etag;         // of the copy, as the server sent it
    QByteArray lastModified; // of the copy, as the server sent it
    QDateTime fetched;       // when the copy last arrived or was found unchanged (UTC)
    QDateTime tried;         // the last attempt (UTC)
    QString failure;         // why the last attempt failed; empty when it did not
    friend bool operator==(const SubscriptionState &, const SubscriptionState &) = default;
};

QStringList stateLines(const SubscriptionState &state);
SubscriptionState parseStateLines(const QStringList &lines);

class HolidaySubscription : public QObject
{
    Q_OBJECT

public:
    enum class Outcome { Updated, Unchanged, Failed };
    Q_ENUM(Outcome)

    // The state and the copy are read from the folder (Data/ of the application folder).
    explicit HolidaySubscription(const QString &dataFolder, QObject *parent = nullptr);
    ~HolidaySubscription() override;

    QString statePath() const;
    QString copyPath() const;

    const SubscriptionState &state() const { return m_state; }
    bool subscribed() const { return !m_state.address.isEmpty(); }
    // The days of the copy in its order (a later one wins); none without a subscription.
    const std::vector<calendar::RestDay> &days() const { return m_days; }
    int restDays() const;
    int workDays() const;
    bool busy() const;
    // Whether the copy is old enough to be fetched again (and a failed try is not too recent).
    bool due(const QDateTime &now) const;

    // Fetches the calendar at the typed address. When it arrives it becomes the subscription,
    // replacing any other; when it fails the subscription there was stays as it was. False,
    // with *why, when the address is refused before anything is fetched.
    bool subscribe(const QString &typed, QString *why);
    // Fetches the subscribed calendar again, asking only for a changed copy.
    void update();
    // Forgets the subscription and removes its copy. False, with *why, when a file stays.
    bool unsubscribe(QString *why);

    // One line for the user about the subscription: what it holds and when it last arrived,
    // or why the last fetch failed.
    QString stateText() const;

signals:
    // A fetch ended; with Updated, days() holds the new copy's. With Failed, message says why
    // in one Chinese sentence naming the server.
    void finished(tevuna::sync::HolidaySubscription::Outcome outcome, const QString &message);
    // The state changed: a fetch started or ended, or the subscription was dropped.
    void changed();

private:
    void load();
    void fetch(const QUrl &url, bool conditional);
    void done(const net::DownloadAnswer &answer);
    void fail(const QUrl &url, const QString &message);
    bool makeFolder(QString *error) const;
    bool saveState(const SubscriptionState &state, QString *error);

    QString m_folder;
    SubscriptionState m_state;
    std::vector<calendar::RestDay> m_days;
    // The fetch under way (through the network module, loaded with the first one).
    std::unique_ptr<net::Download> m_download;
    QUrl m_fetching;
    // Why the answer under way was dropped (a redirect refused).
    QString m_dropped;
};

} // namespace tevuna::sync
