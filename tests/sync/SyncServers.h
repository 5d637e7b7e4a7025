#pragma once

// Real calendar servers from Debian for the sync's tests, each on 127.0.0.1 in a folder of its
// own: Radicale (with a user and a password), Xandikos (no users), sabre/dav under PHP's own
// web server (a user who logs in with Basic, or with Digest as the library's own example does),
// and a small fake for what real servers will not do on request (tests/sync/fake_server.py).
// Also the second client.
#include "sync/CalDavClient.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <string>
#include <vector>

namespace tevuna::test {

// A TCP port free on 127.0.0.1 just now.
int freePort();

class DavServer
{
public:
    enum class Kind { Radicale, Xandikos, SabreBasic, SabreDigest, Fake };
    explicit DavServer(Kind kind);
    ~DavServer();
    DavServer(const DavServer &) = delete;
    DavServer &operator=(const DavServer &) = delete;

    // Before start(): serve https with a fresh self-signed certificate (Radicale only).
    void useTls() { m_tls = true; }
    // Before start(): the calendar scales its calendars claim to understand in rules
    // ("GREGORIAN,CHINESE"; sabre/dav only, which understands none of them).
    void claimScales(const QString &scales) { m_scales = scales; }

    // Starts it and waits until it listens; false with the reason (its own output) otherwise.
    // Its address is known from the first start on.
    bool start(QString *error);
    // Ends it and waits; its storage stays, and start() takes it up again on the same port.
    void stop();
    // Ends it at once, as a crash or a pulled cable would.
    void kill();
    bool running() const;

    QUrl url() const; // the server's root: http(s)://127.0.0.1:PORT/
    QString user() const { return m_user; }
    QString password() const { return m_password; }
    // The account a client needs for this server (the typed address is the root).
    sync::Account account() const;
    // With TLS: the certificate's SHA-256 fingerprint as openssl prints it, lower-case hex.
    QString fingerprint() const { return m_fingerprint; }
    QString folder() const { return m_dir.path(); }
    // Whether its calendars tell changes since a token (sabre/dav 1.8's do not).
    bool tellsChanges() const { return !sabre(); }
    // Whether a calendar made for events only refuses another client's to-dos (sabre/dav's do).
    bool eventsOnly() const { return sabre(); }
    // Whether its date-window queries count an event's RDATEs (sabre/dav 1.8 and Xandikos look
    // at DTSTART and RRULE only).
    bool findsByDates() const { return m_kind == Kind::Radicale; }

private:
    bool sabre() const { return m_kind == Kind::SabreBasic || m_kind == Kind::SabreDigest; }
    bool launch(QString *error);
    bool makeCertificate(QString *error);

    Kind m_kind;
    int m_port;
    QTemporaryDir m_dir;
    bool m_tls = false;
    bool m_started = false;
    QString m_user;
    QString m_password;
    QString m_fingerprint;
    QString m_scales;
    std::unique_ptr<QProcess> m_process;
};

// The second client (python3-caldav) on a calendar: "list", "put UID YYYYMMDD TEXT",
// "delete UID" (see tests/sync/phone.py). Its standard output; with `ok` false, its errors.
// The real servers every parameterised sync test runs on, and a name for a test's.
std::vector<DavServer::Kind> realServers();
std::string kindName(DavServer::Kind kind);

QString phone(const QUrl &calendar, const QString &user, const QString &password,
              const QStringList &command, bool *ok);

} // namespace tevuna::test
