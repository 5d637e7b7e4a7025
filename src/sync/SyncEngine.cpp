#include "sync/SyncEngine.h"

#include "notes/uDM.h"

namespace tevuna::sync {

bool readSettings(TDM &, Settings *, QString *)
{
    return false;
}
bool writeSettings(TDM &, const Settings &, QString *)
{
    return false;
}
bool forgetSettings(TDM &, QString *)
{
    return false;
}

SyncEngine::SyncEngine(TDM &dm, CalDavClient &client, Settings settings)
    : m_dm(dm), m_client(client), m_settings(std::move(settings))
{}

RoundResult SyncEngine::run(const std::function<void(const QString &)> &)
{
    RoundResult result;
    result.message = QStringLiteral("出错：同步尚未完成。");
    return result;
}

} // namespace tevuna::sync
