#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace tevuna {

namespace {

constexpr const char *kActivate = "activate";
constexpr const char *kRequest = "request\t";
// How long a second start keeps knocking: the first may still be starting up.
constexpr int kAnswerTimeoutMs = 3000;

QString canonical(const QString &folder)
{
    const QString path = QFileInfo(folder).canonicalFilePath();
    return path.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : path;
}

} // namespace

SingleInstance::SingleInstance(const QString &dataFolder, QObject *parent)
    : QObject(parent), m_folder(dataFolder),
      m_lock(QDir(dataFolder).filePath(QStringLiteral("tevuna.lock")))
{
    // Never stale by age: only a lock whose process is gone is taken over.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    m_channel.close();
    m_lock.unlock();
}

bool SingleInstance::acquire()
{
    QDir().mkpath(m_folder);
    // The channel's name is the folder's, short enough for every platform's limit.
    m_serverName = QStringLiteral("tevuna-") +
                   QString::fromLatin1(QCryptographicHash::hash(canonical(m_folder).toUtf8(),
                                                                QCryptographicHash::Sha1)
                                           .toHex()
                                           .left(16));
    if (!m_lock.tryLock(0))
        return false;
    // Without the channel a second start cannot reach us, but the lock still keeps it out.
    m_channel.listen(m_serverName, m_folder);
    return true;
}

QByteArray SingleInstance::answer(const QByteArray &line)
{
    if (line == kActivate) {
        emit activationRequested();
        return {};
    }
    if (!line.startsWith(kRequest) || !m_handler)
        return {};
    QString text = m_handler(QString::fromUtf8(line.mid(qsizetype(qstrlen(kRequest)))));
    // The answer is one line: its line breaks must not end it early.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.toUtf8();
}

bool SingleInstance::activateRunning()
{
    return sendToLocalChannel(m_serverName, m_folder, QByteArray(kActivate) + '\n',
                              kAnswerTimeoutMs) == Delivery::Done;
}

bool SingleInstance::askRunning(const QString &request, QString *answer, int answerTimeoutMs)
{
    QString line = request;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QByteArray reply;
    if (sendToLocalChannel(m_serverName, m_folder, kRequest + line.toUtf8() + '\n',
                           kAnswerTimeoutMs, &reply, answerTimeoutMs) != Delivery::Done)
        return false;
    if (answer)
        *answer = QString::fromUtf8(reply);
    return true;
}

void SingleInstance::setRequestHandler(std::function<QString(const QString &)> handler)
{
    m_handler = std::move(handler);
}

} // namespace tevuna
