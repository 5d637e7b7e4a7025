/*
 * Turns a typed server address into the URL the sync account keeps: the scheme is normalised or
 * added, plain http is allowed only to this machine, and an empty path becomes "/". Every refusal
 * returns an empty URL and fills *error if given; success clears it.
 */
#include "sync/ServerAddress.h"

#include "sync/LocalHost.h"

#include <QRegularExpression>

namespace tevuna::sync {

QUrl serverUrlFromTyped(const QString &typed, QString *error)
{
    const auto refuse = [error](const QString &why) {
        if (error != nullptr)
            *error = why;
        return QUrl();
    };
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return refuse(QStringLiteral("没有填写服务器地址。"));
    // Only "scheme://" names a scheme: "localhost:5232" is a host and a port.
    static const QRegularExpression schemeAhead(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*)://"));
    const QRegularExpressionMatch scheme = schemeAhead.match(text);
    QUrl url;
    if (scheme.hasMatch()) {
        const QString name = scheme.captured(1).toLower();
        if (name != QLatin1String("https") && name != QLatin1String("http"))
            return refuse(QStringLiteral("地址要以 https:// 开头。"));
        url = QUrl(text, QUrl::TolerantMode);
        url.setScheme(name);
    } else {
        url = QUrl(QStringLiteral("https://") + text, QUrl::TolerantMode);
        if (isLocalHost(url.host()))
            url.setScheme(QStringLiteral("http"));
    }
    if (!url.isValid() || url.host().isEmpty())
        return refuse(QStringLiteral("“%1”不是服务器地址。").arg(text));
    // The password goes only over https to another machine.
    if (url.scheme() == QLatin1String("http") && !isLocalHost(url.host()))
        return refuse(QStringLiteral("地址要以 https:// 开头。"));
    if (url.path().isEmpty())
        url.setPath(QStringLiteral("/"));
    if (error != nullptr)
        error->clear();
    return url;
}

} // namespace tevuna::sync
