#include "sync/LocalHost.h"

#include <QHostAddress>

namespace tevuna::sync {

bool isLocalHost(const QString &host)
{
    QString name = host.toLower();
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    if (name == QLatin1String("localhost") || name.endsWith(QLatin1String(".localhost")))
        return true;
    QHostAddress address;
    return address.setAddress(name) && address.isLoopback();
}

} // namespace tevuna::sync
