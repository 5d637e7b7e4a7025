#include "process/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace tevuna {

namespace {

constexpr const char *kActivate = "activate";
constexpr const char *kRequest = "request\t";
// How often a later start looks again for the channel or the lock: the editor may still be
// starting up, or a task without a window be at work.
constexpr int kRetryPauseMs = 100;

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

SingleInstance::Start SingleInstance::begin(const QString &request, QString *answer, int waitMs,
                                            int answerTimeoutMs)
{
    QDir().mkpath(m_folder);
    // The channel's name is the folder's, short enough for every platform's limit.
    m_serverName = QStringLiteral("tevuna-") +
                   QString::fromLatin1(QCryptographicHash::hash(canonical(m_folder).toUtf8(),
                                                                QCryptographicHash::Sha1)
                                           .toHex()
                                           .left(16));
    QString text = request;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray line =
        (request.isEmpty() ? QByteArray(kActivate) : kRequest + text.toUtf8()) + '\n';
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        if (m_lock.tryLock(0))
            return Start::Editor;
        // Not held by another start: the file itself cannot be made (a full disk, a read-only
        // folder), and no start could tell this one anything.
        if (m_lock.error() != QLockFile::LockFailedError) {
            const QString folder = QDir::toNativeSeparators(m_folder);
            m_failure =
                m_lock.error() == QLockFile::PermissionError || !QFileInfo(m_folder).isDir()
                    ? QStringLiteral("无法在数据文件夹“%1”里写入文件：没有写入的权限，"
                                     "或者磁盘是只读的。")
                          .arg(folder)
                    : QStringLiteral("无法在数据文件夹“%1”里写入文件，磁盘可能已满。").arg(folder);
            return Start::Unwritable;
        }
        QByteArray reply;
        const Delivery delivery = sendToLocalChannel(
            m_serverName, m_folder, line, 0, request.isEmpty() ? nullptr : &reply, answerTimeoutMs);
        if (delivery == Delivery::Done) {
            if (answer)
                *answer = QString::fromUtf8(reply);
            return Start::HandedOver;
        }
        // A request that was taken is never sent again: it may have been done.
        if (delivery == Delivery::NoAnswer || deadline.hasExpired())
            return Start::NoAnswer;
        QThread::msleep(kRetryPauseMs);
    }
}

void SingleInstance::listen()
{
    // Without the channel a later start cannot reach us, but the lock still keeps it out.
    m_channel.listen(m_serverName, m_folder);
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

void SingleInstance::setRequestHandler(std::function<QString(const QString &)> handler)
{
    m_handler = std::move(handler);
}

} // namespace tevuna
