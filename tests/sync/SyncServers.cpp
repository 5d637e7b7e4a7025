/*
 * Runs local calendar servers as child processes for tests, each with its own temporary folder and
 * a port taken from freePort(), and runs the second client script against them. start() calls
 * launch(), which builds a command line for each kind, first creates a self-signed certificate
 * with openssl when TLS is on, sends the merged output to server.log and polls the port until it
 * accepts connections. stop() and kill() end the process but keep the folder, so a later start()
 * reuses the storage and the port. url() and account() build client settings from the port, the
 * TLS flag and the credentials.
 */
#include "sync/SyncServers.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace tevuna::test {

namespace {

// Debian's interpreter, with the servers' and the second client's modules.
const QString kPython = QStringLiteral("/usr/bin/python3");

QString supportFile(const QString &name)
{
    // This works only if TEVUNA_SYNC_SUPPORT_DIR expands to a string literal, because it is joined
    // to "/" at compile time.
    return QStringLiteral(TEVUNA_SYNC_SUPPORT_DIR "/") + name;
}

bool listens(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    // This is the readiness probe: it is true once something accepts a connection on the port
    // within 200 ms.
    return socket.waitForConnected(200);
}

} // namespace

int freePort()
{
    QTcpServer server;
    // Port 0 lets the system pick any free port, and 0 is returned if even that fails.
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    // The server closes when it goes out of scope, so the port is free only at this moment and
    // another process may take it. start() handles that case.
    return server.serverPort();
}

DavServer::DavServer(Kind kind) : m_kind(kind), m_port(freePort())
{
    // Xandikos and Fake get no user or password, so account() hands out empty credentials for
    // them.
    if (kind != Kind::Xandikos && kind != Kind::Fake) {
        m_user = QStringLiteral("anna");
        m_password = QStringLiteral("geheim密码");
    }
}

DavServer::~DavServer()
{
    stop();
}

bool DavServer::makeCertificate(QString *error)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                   m_dir.filePath(QStringLiteral("key.pem")), QStringLiteral("-out"),
                   m_dir.filePath(QStringLiteral("cert.pem")), QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")});
    // The wait is at most 60 s; a timeout or a nonzero exit returns openssl's standard error as
    // the reason.
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        *error = QString::fromLocal8Bit(openssl.readAllStandardError());
        return false;
    }
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-fingerprint"),
                   QStringLiteral("-sha256"), QStringLiteral("-in"),
                   m_dir.filePath(QStringLiteral("cert.pem"))});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        *error = QString::fromLocal8Bit(openssl.readAllStandardError());
        return false;
    }
    // "sha256 Fingerprint=AB:CD:..."
    const QString line = QString::fromLatin1(openssl.readAllStandardOutput()).trimmed();
    // The fingerprint is the text after '=', with colons removed and lower-cased; for example
    // "x=0A:FF" becomes "0aff".
    m_fingerprint = line.section(QLatin1Char('='), 1).remove(QLatin1Char(':')).toLower();
    return true;
}

bool DavServer::start(QString *error)
{
    QString ignored;
    if (error == nullptr)
        error = &ignored;
    // Another test may take the port between its choice and the server's start: the first
    // start tries others; a restart keeps the address its clients know.
    for (int attempt = 0;; ++attempt) {
        // There are at most three launches (attempts 0, 1 and 2), each on a new port. Once any
        // start has succeeded, m_started makes a failed restart return false at once, so the port
        // its clients know stays the same.
        if (launch(error)) {
            m_started = true;
            return true;
        }
        if (m_started || attempt == 2)
            return false;
        m_port = freePort();
    }
}

bool DavServer::launch(QString *error)
{
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    // The certificate is made only once: later restarts find m_fingerprint set and reuse key.pem
    // and cert.pem.
    if (m_tls && m_fingerprint.isEmpty() && !makeCertificate(error))
        return false;

    QString program = kPython;
    QStringList arguments;
    const QString port = QString::number(m_port);
    switch (m_kind) {
    case Kind::Radicale: {
        QFile users(m_dir.filePath(QStringLiteral("users")));
        // The file holds the password in plain text, to match --auth-htpasswd-encryption=plain;
        // write() returning -1 marks failure.
        if (!users.open(QIODevice::WriteOnly) ||
            users.write((m_user + QLatin1Char(':') + m_password + QLatin1Char('\n')).toUtf8()) <
                0) {
            *error = QStringLiteral("cannot write the users file");
            return false;
        }
        users.close();
        // No system configuration: Debian's points at its own storage and users.
        arguments = {QStringLiteral("-m"),
                     QStringLiteral("radicale"),
                     QStringLiteral("--config="),
                     QStringLiteral("--storage-filesystem-folder=") +
                         m_dir.filePath(QStringLiteral("storage")),
                     QStringLiteral("--auth-type=htpasswd"),
                     QStringLiteral("--auth-htpasswd-filename=") + users.fileName(),
                     QStringLiteral("--auth-htpasswd-encryption=plain"),
                     QStringLiteral("--rights-type=owner_only"),
                     QStringLiteral("--logging-level=warning"),
                     QStringLiteral("--server-hosts=127.0.0.1:") + port};
        if (m_tls)
            arguments << QStringLiteral("--ssl")
                      << QStringLiteral("--certificate=") +
                             m_dir.filePath(QStringLiteral("cert.pem"))
                      << QStringLiteral("--key=") + m_dir.filePath(QStringLiteral("key.pem"));
        else
            arguments << QStringLiteral("--no-ssl");
        break;
    }
    case Kind::Xandikos:
        program = QStringLiteral("/usr/bin/xandikos");
        arguments = {QStringLiteral("-d"),
                     m_dir.filePath(QStringLiteral("storage")),
                     QStringLiteral("--defaults"),
                     QStringLiteral("-l"),
                     QStringLiteral("127.0.0.1"),
                     QStringLiteral("-p"),
                     port};
        break;
    case Kind::SabreBasic:
    case Kind::SabreDigest:
        // It keeps its tables in the folder it runs in.
        program = QStringLiteral("php");
        // PHP's built-in server runs the given script as its router for every request on that
        // address.
        arguments = {QStringLiteral("-S"), QStringLiteral("127.0.0.1:") + port,
                     supportFile(QStringLiteral("sabre_server.php"))};
        break;
    case Kind::Fake:
        arguments = {supportFile(QStringLiteral("fake_server.py")), port,
                     m_dir.filePath(QStringLiteral("requests.log"))};
        break;
    }

    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // The log is opened in append mode, so it keeps the output of earlier runs. The error path
    // reads the whole file, so older lines can appear in the reported reason.
    m_process->setStandardOutputFile(m_dir.filePath(QStringLiteral("server.log")),
                                     QIODevice::Append);
    // Only the sabre kinds get credentials, auth mode and scales through the environment, and run
    // in the temporary folder.
    if (m_kind == Kind::SabreBasic || m_kind == Kind::SabreDigest) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SABRE_AUTH"), m_kind == Kind::SabreBasic
                                                             ? QStringLiteral("basic")
                                                             : QStringLiteral("digest"));
        environment.insert(QStringLiteral("SABRE_USER"), m_user);
        environment.insert(QStringLiteral("SABRE_PASSWORD"), m_password);
        environment.insert(QStringLiteral("SABRE_RSCALE"), m_scales);
        environment.insert(QStringLiteral("SABRE_SQL"),
                           QStringLiteral("/usr/share/doc/php-sabre-dav/examples/sql"));
        m_process->setProcessEnvironment(environment);
        m_process->setWorkingDirectory(m_dir.path());
    }
    m_process->start(program, arguments);
    // waitForStarted only confirms that the process was launched, not that it listens; the loop
    // below checks that.
    if (!m_process->waitForStarted(10000)) {
        *error = m_process->errorString();
        return false;
    }
    // The port is polled every 50 ms for up to 30 s. If the process exits first, the wait ends
    // early and the log becomes the error.
    QDeadlineTimer deadline(30000);
    while (!listens(m_port)) {
        if (m_process->state() != QProcess::Running || deadline.hasExpired()) {
            QFile log(m_dir.filePath(QStringLiteral("server.log")));
            *error = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll())
                                                   : QStringLiteral("the server never listened");
            // The failed process is released here, so a retry on another port starts from nothing.
            stop();
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

void DavServer::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        // The process is first asked to terminate; kill() is used only if it has not ended within
        // 10 s.
        m_process->terminate();
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(10000);
        }
    }
    // Resetting the pointer makes running() false and lets launch() create a new process.
    m_process.reset();
}

void DavServer::kill()
{
    if (!m_process)
        return;
    m_process->kill();
    m_process->waitForFinished(10000);
    m_process.reset();
}

bool DavServer::running() const
{
    return m_process && m_process->state() == QProcess::Running;
}

QUrl DavServer::url() const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/")
                    .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(m_port));
}

sync::Account DavServer::account() const
{
    sync::Account account;
    account.server = url();
    account.user = m_user;
    account.password = m_password;
    return account;
}

std::vector<DavServer::Kind> realServers()
{
    return {DavServer::Kind::Radicale, DavServer::Kind::Xandikos, DavServer::Kind::SabreBasic,
            DavServer::Kind::SabreDigest};
}

std::string kindName(DavServer::Kind kind)
{
    switch (kind) {
    case DavServer::Kind::Radicale:
        return "Radicale";
    case DavServer::Kind::Xandikos:
        return "Xandikos";
    case DavServer::Kind::SabreBasic:
        return "SabreBasic";
    case DavServer::Kind::SabreDigest:
        return "SabreDigest";
    case DavServer::Kind::Fake:
        return "Fake";
    }
    // This is reached only for a value outside the listed kinds, and returns an empty name.
    return {};
}

QString phone(const QUrl &calendar, const QString &user, const QString &password,
              const QStringList &command, bool *ok)
{
    QProcess process;
    // The script's arguments are, in order: the script path, the calendar URL, the user, the
    // password, then the command words.
    process.start(kPython, QStringList{supportFile(QStringLiteral("phone.py")), calendar.toString(),
                                       user, password} +
                               command);
    *ok = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
          process.exitCode() == 0;
    // On failure the caller gets standard error; otherwise it gets standard output.
    if (!*ok)
        return QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace tevuna::test
