/*
 * Keeps the wallpaper composition state in one function-local static that every caller shares, and
 * reads and writes the two files behind it: the prompt setting and the background picture list.
 * ReadSetting forms settingPath before WriteSetting uses it, though WriteSetting forms the path
 * itself when it runs first. LoadList fills picList and picCount from the list file and reports
 * the current picture name and index through its reference parameters.
 */
#include "wallpaper/uGlobal.h"

#include "base/AppError.h"
#include "base/AppFolder.h"
#include "base/LineFile.h"

#include <QDir>
#include <QFileInfo>

namespace tevuna {

WallpaperGlobals &wallpaperGlobals()
{
    // Built on the first call; every later call returns the same object.
    static WallpaperGlobals globals;
    return globals;
}

void ReadSetting()
{
    WallpaperGlobals &g = wallpaperGlobals();
    g.settingPath = appfolder::path(QStringLiteral("Data/configSetBg.ini"));
    if (!QFileInfo::exists(g.settingPath)) {
        // A missing file is written with "1", and askFlag keeps its default of true.
        WriteSetting(true);
        return;
    }
    const QStringList lines = linefile::read(g.settingPath);
    // Only a first line of 0 or below changes anything; askFlag is never set back to true here.
    if (strToInt(lineAt(lines, 0)) <= 0)
        g.askFlag = false;
}

void WriteSetting(bool ask)
{
    WallpaperGlobals &g = wallpaperGlobals();
    // Empty when WriteSetting runs before ReadSetting has ever run.
    if (g.settingPath.isEmpty())
        g.settingPath = appfolder::path(QStringLiteral("Data/configSetBg.ini"));
    linefile::write(g.settingPath, {ask ? QStringLiteral("1") : QStringLiteral("0")});
}

QString pictureFolder()
{
    return appfolder::path(QString::fromLatin1(appfolder::kPictureDir));
}

QString picturePath(const QString &fileName)
{
    return QDir(pictureFolder()).filePath(fileName);
}

QString picListPath()
{
    return appfolder::path(QStringLiteral("Data/BGPicList.ini"));
}

QStringList defaultPicListLines()
{
    return {QStringLiteral("A1.bmp"), QStringLiteral("A1.bmp")};
}

QString LoadList(bool reselect, QString &currentPicName, int &picIndex)
{
    WallpaperGlobals &g = wallpaperGlobals();
    g.picCount = 0;
    const QString path = picListPath();
    if (!QFileInfo::exists(path)) {
        QString error;
        try {
            linefile::write(path, defaultPicListLines());
        } catch (const AppError &e) {
            // The list still works for this run; the file is written again next time.
            error = e.text();
        }
        currentPicName = QStringLiteral("A1.bmp");
        // Two entries at positions 0 and 1, both naming A1.bmp, as defaultPicListLines writes
        // them.
        g.picList = {{0, currentPicName}, {1, currentPicName}};
        g.picCount = 2;
        picIndex = 0;
        return error;
    }
    QStringList lines;
    try {
        lines = linefile::read(path);
    } catch (const AppError &) {
        return {}; // read errors of the list are not the user's concern at start-up
    }
    if (lines.isEmpty())
        return {};
    currentPicName = lines.first();
    g.picCount = int(lines.size());
    g.picList.resize(lines.size());
    for (int k = 0; k < g.picCount; ++k) {
        g.picList[k] = {k, lines[k]};
        // The first line always matches itself, so picIndex is always set, and the last matching
        // line wins. Example: for lines {B.bmp, A.bmp, B.bmp}, k = 0 and k = 2 match, so reselect
        // gives 2; without reselect it is picCount - 1, also 2.
        if (lines[k] == currentPicName)
            picIndex = reselect ? k : g.picCount - 1;
    }
    return {};
}

} // namespace tevuna
