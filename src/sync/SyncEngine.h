#pragma once

// One sync round between the notes database and a CalDAV calendar: what changed here (the
// outbox the database keeps) goes up, what changed there comes down, and where both sides
// changed the same day both texts are kept, as two windows on one folder keep them.
#include "sync/CalDavClient.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace tevuna {
class TDM;
}

namespace tevuna::sync {

// What the account needs besides the password, kept in the notes database.
struct Settings {
    QUrl server;
    QString user;
    QUrl calendar;
    QString calendarName;
    QStringList trustedCertificates;
    // A server without users (one on this machine) needs no user name.
    bool configured() const { return server.isValid() && calendar.isValid(); }
};
bool readSettings(TDM &dm, Settings *settings, QString *error = nullptr);
// Stores the account and starts keeping the outbox; a different calendar than before starts
// over (every memo and yearly day is sent again, nothing on either side is removed).
bool writeSettings(TDM &dm, const Settings &settings, QString *error = nullptr);
// Forgets the account and the outbox; the memos stay as they are on both sides.
bool forgetSettings(TDM &dm, QString *error = nullptr);

struct RoundResult {
    bool ok = false;
    // One Chinese line for the user: "已同步" with what moved, or "出错：" and why.
    QString message;
    Failure failure;  // when not ok
    int sent = 0;     // memos and yearly days written to the server
    int received = 0; // memos and yearly days changed here by the server
    int removed = 0;  // resources removed on the server, or memos emptied here
    // Another client's events newly kept, changed or gone (never written to the server).
    int others = 0;
    // Changes the server kept refusing after every attempt: the round is not ok.
    int unsent = 0;
    // Dates (yyyyMMdd) changed on both sides: both texts are now in the memo of the day.
    QStringList bothKept;
    int pending = 0; // changes still waiting to go up
};

class SyncEngine
{
public:
    SyncEngine(TDM &dm, CalDavClient &client, Settings settings);

    // The name the conflict line gives this computer's text (the machine's host name).
    void setComputerName(const QString &name) { m_computerName = name; }

    // One round. `progress` hears a short Chinese line now and then ("正在上传 120/10000 条").
    RoundResult run(const std::function<void(const QString &)> &progress = {});

private:
    TDM &m_dm;
    CalDavClient &m_client;
    Settings m_settings;
    QString m_computerName;
};

} // namespace tevuna::sync
