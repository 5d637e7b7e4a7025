// The network module's table: what the program finds in tevuna-network once loaded.
#include "sync/LocalHost.h"
#include "sync/NetworkModule.h"

#include <QtGlobal>

namespace tevuna::sync::net {

const Functions &table()
{
    static const Functions functions{
        qtCalDav,
        hrefIn,
        isLocalHost,
        qtDownload,
        keychain::readPassword,
        keychain::writePassword,
        keychain::readPasswordLater,
        keychain::removePassword,
    };
    return functions;
}

} // namespace tevuna::sync::net

#ifdef TEVUNA_NETWORK_MODULE
extern "C" Q_DECL_EXPORT const tevuna::sync::net::Functions *tevunaNetworkFunctions()
{
    return &tevuna::sync::net::table();
}
#endif
