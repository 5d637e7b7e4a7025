#include "base/Log.h"

Q_LOGGING_CATEGORY(lcCalendarView, "tevuna.calendarview", QtWarningMsg)
Q_LOGGING_CATEGORY(lcNotes, "tevuna.notes", QtWarningMsg)
Q_LOGGING_CATEGORY(lcWallpaper, "tevuna.wallpaper", QtWarningMsg)

#include "base/AppError.h"

#include <exception>

namespace tevuna {

QString caughtText()
{
    try {
        throw;
    } catch (const AppError &e) {
        return e.text();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("an exception of unknown type");
    }
}

} // namespace tevuna
