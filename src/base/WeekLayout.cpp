/*
 * Stores the week layout as two lines, mondayFirst then weekNumbers, in the same order for reading
 * and writing.
 */
#include "base/WeekLayout.h"

#include "base/AppError.h"
#include "base/AppFolder.h"
#include "base/LineFile.h"

#include <QStringList>

namespace tevuna {

namespace {

QString weekLayoutPath()
{
    return appfolder::path(QStringLiteral("Data/WeekLayout.ini"));
}

bool yes(const QStringList &lines, qsizetype i)
{
    // Only a line that is exactly "1" after trimming counts; a missing line reads as false.
    return i < lines.size() && lines[i].trimmed() == QLatin1String("1");
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

WeekLayout readWeekLayout()
{
    try {
        const QStringList lines = linefile::read(weekLayoutPath());
        return {yes(lines, 0), yes(lines, 1)};
    } catch (const AppError &) {
        // Any read failure, a missing file included, falls back to the defaults.
        return {};
    }
}

bool writeWeekLayout(const WeekLayout &layout, QString *error)
{
    try {
        linefile::write(weekLayoutPath(), {flag(layout.mondayFirst), flag(layout.weekNumbers)});
    } catch (const AppError &e) {
        *error = e.text();
        return false;
    }
    return true;
}

} // namespace tevuna
