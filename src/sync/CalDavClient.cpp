#include "sync/CalDavClient.h"

namespace tevuna::sync {

struct CalDavClient::Private {
    Account account;
    Failure failure;
    const std::atomic<bool> *stop = nullptr;
};

CalDavClient::CalDavClient(Account account) : d(std::make_unique<Private>())
{
    d->account = std::move(account);
}

CalDavClient::~CalDavClient() = default;

void CalDavClient::setStop(const std::atomic<bool> *stop)
{
    d->stop = stop;
}

const Failure &CalDavClient::failure() const
{
    return d->failure;
}

namespace {
bool notYet(Failure &failure)
{
    failure.kind = Failure::Kind::Protocol;
    failure.message = QStringLiteral("同步尚未完成。");
    return false;
}
} // namespace

bool CalDavClient::discover(std::vector<CalendarInfo> *)
{
    return notYet(d->failure);
}
bool CalDavClient::makeCalendar(const QString &, CalendarInfo *)
{
    return notYet(d->failure);
}
bool CalDavClient::syncCollection(const QUrl &, const QByteArray &, Changes *)
{
    return notYet(d->failure);
}
bool CalDavClient::listEtags(const QUrl &, std::vector<Resource> *)
{
    return notYet(d->failure);
}
bool CalDavClient::multiget(const QUrl &, const QStringList &, std::vector<Resource> *)
{
    return notYet(d->failure);
}
bool CalDavClient::put(const QUrl &, const QString &, const QByteArray &, const QByteArray &,
                       QByteArray *)
{
    return notYet(d->failure);
}
bool CalDavClient::remove(const QUrl &, const QString &, const QByteArray &)
{
    return notYet(d->failure);
}

} // namespace tevuna::sync
