/*
 * Declares the program's logging categories, each showing only warnings until rules enable more.
 * Also provides helpers for log lines: the text of a caught exception, memory use as the system
 * reports it, and timed start-up steps.
 */
#include "base/Log.h"

Q_LOGGING_CATEGORY(lcCalendarView, "tevuna.calendarview", QtWarningMsg)
Q_LOGGING_CATEGORY(lcNotes, "tevuna.notes", QtWarningMsg)
Q_LOGGING_CATEGORY(lcWallpaper, "tevuna.wallpaper", QtWarningMsg)
Q_LOGGING_CATEGORY(lcStartup, "tevuna.startup", QtWarningMsg)

#include "base/AppError.h"

#include <QElapsedTimer>

#include <cstdio>
#include <exception>

namespace tevuna {

QString caughtText()
{
    try {
        // Rethrows the exception being handled so its type can be tested; called outside a catch
        // block, this ends in std::terminate.
        throw;
    } catch (const AppError &e) {
        return e.text();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("an exception of unknown type");
    }
}

MemoryFigures memoryFigures()
{
    MemoryFigures figures;
#ifdef Q_OS_LINUX
    // Only Linux fills the figures; elsewhere, or when the file cannot be opened, every field
    // stays zero.
    if (std::FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            long long kib = 0;
            if (std::sscanf(line, "VmHWM: %lld", &kib) == 1)
                figures.peak = kib;
            else if (std::sscanf(line, "VmRSS: %lld", &kib) == 1)
                figures.resident = kib;
            else if (std::sscanf(line, "RssAnon: %lld", &kib) == 1)
                figures.anonymous = kib;
            else if (std::sscanf(line, "RssFile: %lld", &kib) == 1)
                figures.files = kib;
        }
        std::fclose(status);
    }
#endif
    return figures;
}

void startupStep(const char *step)
{
    static QElapsedTimer sinceStart;
    // The timer starts before the category check, so the first call fixes time zero even while
    // start-up lines are off.
    if (!sinceStart.isValid())
        sinceStart.start();
    if (!lcStartup().isInfoEnabled())
        return;
    // Resident KiB divided by 1024 gives MiB.
    qCInfo(lcStartup, "%6.1f ms %6.1f MiB  %s", double(sinceStart.nsecsElapsed()) / 1e6,
           double(memoryFigures().resident) / 1024.0, step);
}

} // namespace tevuna
