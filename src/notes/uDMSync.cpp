#include "notes/uDM.h"

namespace tevuna {

bool TDM::syncTracking(bool *on, QString *)
{
    *on = false;
    return true;
}
bool TDM::setSyncTracking(bool, QString *)
{
    return false;
}
bool TDM::syncSetting(const QString &, QString *, QString *)
{
    return false;
}
bool TDM::setSyncSetting(const QString &, const QString &, QString *)
{
    return false;
}
bool TDM::syncOutbox(std::vector<OutboxEntry> *, QString *)
{
    return false;
}
bool TDM::syncPendingCount(int *count, QString *)
{
    *count = 0;
    return true;
}
bool TDM::clearOutboxEntry(const OutboxEntry &, QString *)
{
    return false;
}
bool TDM::syncStates(std::vector<SyncState> *, QString *)
{
    return false;
}
bool TDM::setSyncState(const SyncState &, QString *)
{
    return false;
}
bool TDM::removeSyncState(const QString &, QString *)
{
    return false;
}
bool TDM::recordSynced(const std::vector<SyncState> &, const QStringList &, const QString &,
                       QString *)
{
    return false;
}
TDM::SaveOutcome TDM::saveSyncedMemo(const QString &, const QByteArray &,
                                     const std::optional<QByteArray> &, const SyncState &)
{
    return {};
}

} // namespace tevuna
