// The password store through QtKeychain, inside the network module (sync/NetworkModule.h).
#include "sync/PasswordStore.h"
#include "sync/NetworkModule.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace tevuna::sync::keychain {

namespace {

const QString kService = QStringLiteral("Tevuna桌面日历 CalDAV");

QString entryKey(const QUrl &server, const QString &user)
{
    return user + QLatin1Char('@') + server.adjusted(QUrl::StripTrailingSlash).toString();
}

PasswordResult resultOf(const QKeychain::Job &job)
{
    PasswordResult result;
    switch (job.error()) {
    case QKeychain::NoError:
        result.kind = PasswordResult::Kind::Ok;
        return result;
    case QKeychain::EntryNotFound:
        result.kind = PasswordResult::Kind::NotFound;
        result.message = QStringLiteral("密码保管处没有这个同步帐户的密码。");
        return result;
    case QKeychain::CouldNotDeleteEntry:
        result.kind = PasswordResult::Kind::Failed;
        result.message = QStringLiteral("密码保管服务没能删除密码：%1").arg(job.errorString());
        return result;
    default:
        // No service on the bus, a locked store the user would not open, no back end at all:
        // the store does not answer, and the password is asked for instead.
        result.kind = PasswordResult::Kind::NoStore;
        result.message =
            QStringLiteral(
                "系统的密码保管服务（如 GNOME 密钥环、KWallet）不可用（%1），密码无法保存。")
                .arg(job.errorString());
        return result;
    }
}

void prepare(QKeychain::Job &job, bool autoDelete)
{
    job.setAutoDelete(autoDelete);
    // A missing store must never turn into a plain file of QtKeychain's own.
    job.setInsecureFallback(false);
}

// Runs the job to its end on this thread.
PasswordResult finish(QKeychain::Job &job)
{
    prepare(job, false);
    QEventLoop loop;
    bool done = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    job.start();
    if (!done)
        loop.exec();
    return resultOf(job);
}

} // namespace

void readPasswordLater(const QUrl &server, const QString &user, QObject *context,
                       std::function<void(const PasswordResult &, const QString &)> done)
{
    auto *job = new QKeychain::ReadPasswordJob(kService);
    prepare(*job, true);
    job->setKey(entryKey(server, user));
    QObject::connect(job, &QKeychain::Job::finished, context,
                     [job, done = std::move(done)] { done(resultOf(*job), job->textData()); });
    job->start();
}

PasswordResult readPassword(const QUrl &server, const QString &user, QString *password)
{
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(entryKey(server, user));
    PasswordResult result = finish(job);
    if (result.ok())
        *password = job.textData();
    return result;
}

PasswordResult writePassword(const QUrl &server, const QString &user, const QString &password)
{
    QKeychain::WritePasswordJob job(kService);
    job.setKey(entryKey(server, user));
    job.setTextData(password);
    return finish(job);
}

PasswordResult removePassword(const QUrl &server, const QString &user)
{
    QKeychain::DeletePasswordJob job(kService);
    job.setKey(entryKey(server, user));
    PasswordResult result = finish(job);
    if (result.kind == PasswordResult::Kind::NotFound)
        result = {PasswordResult::Kind::Ok, QString()};
    return result;
}

} // namespace tevuna::sync::keychain
