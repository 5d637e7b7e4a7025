#include "sync/LocalHost.h"

#ifdef TEVUNA_WITH_QT_NETWORK
#include <QHostAddress>
#else
#include "sync/NetworkModule.h"

#include <QStringList>

#include <algorithm>
#endif

namespace tevuna::sync {

// Built twice on Linux: into the network module, which reads an address literal with Qt
// Network, and into the program, which hands a literal to the module and tells names itself,
// so checking a typed address loads nothing. Where Qt Network is built in, once.
bool isLocalHost(const QString &host)
{
    QString name = host.toLower();
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    if (name == QLatin1String("localhost") || name.endsWith(QLatin1String(".localhost")))
        return true;
#ifdef TEVUNA_WITH_QT_NETWORK
    QHostAddress address;
    return address.setAddress(name) && address.isLoopback();
#else
    // The plain loopback literals are told here: typing one loads nothing, and a program
    // without its network module still gets as far as saying that the module is missing.
    if (name == QLatin1String("::1"))
        return true;
    const QStringList parts = name.split(QLatin1Char('.'));
    if (parts.size() == 4 && parts.front() == QLatin1String("127") &&
        std::all_of(parts.begin(), parts.end(), [](const QString &part) {
            bool number = false;
            const int value = part.toInt(&number, 10);
            return number && part.size() <= 3 && value >= 0 && value <= 255 &&
                   std::all_of(part.begin(), part.end(), [](QChar c) { return c.isDigit(); });
        }))
        return true;
    // Any other address literal: IPv6 has colons, IPv4 digits, dots and hexadecimal.
    const auto inLiteral = [](QChar c) {
        return c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('x') ||
               (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    };
    if (!name.contains(QLatin1Char(':')) && !std::all_of(name.begin(), name.end(), inLiteral))
        return false;
    const net::Functions *network = net::functions();
    return network && network->isLocalHost(name);
#endif
}

} // namespace tevuna::sync
