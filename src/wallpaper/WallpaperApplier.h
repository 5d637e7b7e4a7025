#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "wallpaper/desktop/Monitors.h"

namespace tevuna {

class DesktopWallpaper;
class TDeskBGSetFrm;

// What one apply did: whether the desktop took the new wallpaper, the list index the next
// apply starts from, and a message for the user when there is something to say (empty when
// the apply succeeded or a missing picture was stepped past).
struct WallpaperApplyResult {
    bool applied = false;
    int nextPicIndex = 0;
    QString message;
    // The message reports a failure to write a file (shown as an error), not a refusal.
    bool messageIsError = false;
};

// "添加到桌面" without a window: the card of a day over the picture at the list index, blended,
// written as Mix.bmp and handed to the desktop; the index rotates through the list.
class WallpaperApplier
{
public:
    // desktop may be null (no desktop in this session): Mix.bmp is still written.
    WallpaperApplier(TDeskBGSetFrm &composition, DesktopWallpaper *desktop);
    // yearlyDays: the texts of the day's yearly days, listed on the card above the memo;
    // otherEvents: the lines of another calendar's events that day, listed after them.
    WallpaperApplyResult apply(const QString &memoText, const QDateTime &day, int picIndex,
                               const QStringList &yearlyDays = {},
                               const QStringList &otherEvents = {});

    // The monitors to compose for instead of the session's (tests, benchmarks).
    void setMonitors(const QList<MonitorInfo> &monitors) { m_monitors = monitors; }

private:
    TDeskBGSetFrm &m_composition;
    QList<MonitorInfo> m_monitors;
    DesktopWallpaper *m_desktop;
};

} // namespace tevuna
