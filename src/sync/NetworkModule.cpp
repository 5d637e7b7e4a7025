// Finds and loads the network module the first time it is needed, and hands CalDavClient's
// calls and the password store's to it.
#include "sync/NetworkModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMetaObject>
#include <QObject>
#include <QStringList>

namespace tevuna::sync {

namespace net {

namespace {

// The outcome of the one load attempt: a null table means why holds the message for the user.
struct Loaded {
    const Functions *functions = nullptr;
    QString why;
};

// Tries each candidate folder in order and takes the first file that exists and exports the entry
// point. A file without the entry point records its loader error and the search goes on. If no
// folder yields one, the message carries the last error, or the not-found text when no file
// existed. Without the module build, the table is linked in.
Loaded load()
{
#ifdef TEVUNA_NETWORK_MODULE
    // Beside the program (as built), where it is installed, and, for a program of the build
    // tree itself (the tests, the benchmarks), in the build tree. An installed program never
    // looks there: whoever can write that path must not choose the code it runs.
    QStringList folders;
    // Without an application object no folder is listed, so the load fails, and since the result
    // is cached it stays failed.
    if (QCoreApplication::instance()) {
        const QString programs = QCoreApplication::applicationDirPath();
        folders << programs
                << QDir(programs).filePath(QStringLiteral(TEVUNA_NETWORK_MODULE_FROM_BIN));
        // Canonical paths make links irrelevant, and the trailing slash keeps a sibling such as
        // /x/build-old from matching a build tree at /x/build.
        const QString buildTree =
            QFileInfo(QStringLiteral(TEVUNA_BUILD_TREE)).canonicalFilePath() + QLatin1Char('/');
        if (QFileInfo(programs).canonicalFilePath().startsWith(buildTree))
            folders << QStringLiteral(TEVUNA_NETWORK_MODULE_BUILD_DIR);
    }
    const QString name = QStringLiteral(TEVUNA_NETWORK_MODULE_FILE);
    QString error = QStringLiteral("没有找到");
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(name);
        if (!QFileInfo::exists(path))
            continue;
        // A QLibrary going out of scope does not unload the file, so the table pointer stays
        // valid.
        QLibrary library(path);
        using Entry = const Functions *(*)();
        if (const auto entry = reinterpret_cast<Entry>(library.resolve("tevunaNetworkFunctions")))
            return {entry(), QString()};
        error = library.errorString();
    }
    return {nullptr, QStringLiteral("无法载入程序的网络部分 %1（%2），请重新安装 Tevuna桌面日历。")
                         .arg(name, error)};
#else
    return {&table(), QString()};
#endif
}

} // namespace

const Functions *functions(QString *why)
{
    // A function-local static is initialised once even with concurrent first calls; a failed load
    // is remembered and never retried.
    static const Loaded loaded = load();
    if (!loaded.functions && why)
        *why = loaded.why;
    return loaded.functions;
}

} // namespace net

struct CalDavClient::Private {
    std::unique_ptr<net::CalDav> calDav;
    // Every call fails with this when the module cannot be loaded.
    Failure unavailable;
};

// When the module is missing, calDav stays null: every request then returns false without sending,
// and failure() reports Offline with the loader's reason.
CalDavClient::CalDavClient(Account account) : d(std::make_unique<Private>())
{
    QString why;
    if (const net::Functions *network = net::functions(&why))
        d->calDav = network->calDav(std::move(account));
    else
        d->unavailable = Failure{Failure::Kind::Offline, 0, why, QString()};
}

CalDavClient::~CalDavClient() = default;

void CalDavClient::setStop(const std::atomic<bool> *stop)
{
    if (d->calDav)
        d->calDav->setStop(stop);
}

void CalDavClient::setTimeout(int milliseconds)
{
    if (d->calDav)
        d->calDav->setTimeout(milliseconds);
}

const Failure &CalDavClient::failure() const
{
    // Points at the module's failure while it exists, otherwise at the fixed unavailable failure.
    return d->calDav ? d->calDav->failure() : d->unavailable;
}

bool CalDavClient::discover(std::vector<CalendarInfo> *calendars)
{
    return d->calDav && d->calDav->discover(calendars);
}

bool CalDavClient::makeCalendar(const QString &name, CalendarInfo *created)
{
    return d->calDav && d->calDav->makeCalendar(name, created);
}

bool CalDavClient::syncCollection(const QUrl &calendar, const QByteArray &token, Changes *changes)
{
    return d->calDav && d->calDav->syncCollection(calendar, token, changes);
}

bool CalDavClient::listEtags(const QUrl &calendar, std::vector<Resource> *resources)
{
    return d->calDav && d->calDav->listEtags(calendar, resources);
}

bool CalDavClient::scales(const QUrl &calendar, QStringList *scales)
{
    return d->calDav && d->calDav->scales(calendar, scales);
}

bool CalDavClient::multiget(const QUrl &calendar, const QStringList &hrefs,
                            std::vector<Resource> *resources)
{
    return d->calDav && d->calDav->multiget(calendar, hrefs, resources);
}

bool CalDavClient::put(const QUrl &calendar, const QString &href, const QByteArray &ics,
                       const QByteArray &etag, QByteArray *newEtag)
{
    return d->calDav && d->calDav->put(calendar, href, ics, etag, newEtag);
}

bool CalDavClient::remove(const QUrl &calendar, const QString &href, const QByteArray &etag)
{
    return d->calDav && d->calDav->remove(calendar, href, etag);
}

QString resourceHref(const QUrl &calendar, const QString &name)
{
    const net::Functions *network = net::functions();
    // An empty href when the module cannot be loaded.
    return network ? network->resourceHref(calendar, name) : QString();
}

namespace {

// Every password call reports NoStore with the loader's reason when the module is missing, so
// callers ask for the password instead.
PasswordResult noStore(const QString &why)
{
    return {PasswordResult::Kind::NoStore, why};
}

} // namespace

PasswordResult readPassword(const QUrl &server, const QString &user, QString *password)
{
    QString why;
    const net::Functions *network = net::functions(&why);
    return network ? network->readPassword(server, user, password) : noStore(why);
}

PasswordResult writePassword(const QUrl &server, const QString &user, const QString &password)
{
    QString why;
    const net::Functions *network = net::functions(&why);
    return network ? network->writePassword(server, user, password) : noStore(why);
}

void readPasswordLater(const QUrl &server, const QString &user, QObject *context,
                       std::function<void(const PasswordResult &, const QString &)> done)
{
    QString why;
    if (const net::Functions *network = net::functions(&why)) {
        network->readPasswordLater(server, user, context, std::move(done));
        return;
    }
    // Queued so that done runs later from the context's event loop, as it would from the module,
    // and never from within this call; Qt drops the call if context is destroyed first.
    QMetaObject::invokeMethod(
        context, [done = std::move(done), why] { done(noStore(why), QString()); },
        Qt::QueuedConnection);
}

PasswordResult removePassword(const QUrl &server, const QString &user)
{
    QString why;
    const net::Functions *network = net::functions(&why);
    return network ? network->removePassword(server, user) : noStore(why);
}

} // namespace tevuna::sync
