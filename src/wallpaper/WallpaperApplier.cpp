#include "wallpaper/WallpaperApplier.h"

#include "base/AlmanacText.h"
#include "base/AppError.h"
#include "wallpaper/MonitorComposite.h"
#include "wallpaper/Picture.h"
#include "wallpaper/desktop/ApplyDesktopWallpaper.h"
#include "wallpaper/uDeskBGSet.h"
#include "wallpaper/uGlobal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace tevuna {

namespace {

// The rotation runs down the list and wraps to its end, never to entry 0 (the default
// picture, which only a list of one uses).
int previousIndex(int i, int entries)
{
    --i;
    return i < 1 ? entries - 1 : i;
}

} // namespace

WallpaperApplier::WallpaperApplier(TDeskBGSetFrm &composition, DesktopWallpaper *desktop)
    : m_composition(composition), m_desktop(desktop)
{}

WallpaperApplyResult WallpaperApplier::apply(const QString &memoText, const QDateTime &day,
                                             int picIndex, const QStringList &yearlyDays,
                                             const QStringList &otherEvents)
{
    WallpaperApplyResult result;
    result.nextPicIndex = picIndex;
    TDeskBGSetFrm &set = m_composition;
    set.memoLines = {memoText};
    set.contentDate = day;
    set.yearlyDays = yearlyDays;
    set.otherEvents = otherEvents;
    // The day's 宜 and 忌 when the user asked for them on the card, for the window and
    // `tevuna --apply` alike.
    set.almanacLines = almanac::cardLines(day.date());
    const QList<MonitorInfo> monitors = m_monitors.isEmpty() ? currentMonitors() : m_monitors;
    const WallpaperLayout layout = readWallpaperLayout();
    const qsizetype cardOn = cardMonitorIndex(monitors, layout);
    set.contentRatio = monitors[cardOn].devicePixelRatio;
    try {
        set.RenderContentImage();
    } catch (const AppError &e) {
        result.message = e.text();
        result.messageIsError = true;
        return result;
    }

    const WallpaperGlobals &g = wallpaperGlobals();
    const int entries = int(g.picList.size());
    if (entries == 0) {
        result.message = QStringLiteral("壁纸图片列表是空的，请先点击“选择壁纸”添加图片。");
        return result;
    }
    int i = picIndex;
    // An index left over from a longer list never reads past the end of this one.
    if (i < 0 || i >= entries)
        i = entries - 1;
    set.backgroundPath = picturePath(g.picList[i].fileName);
    if (!QFileInfo::exists(set.backgroundPath)) {
        // A missing picture moves the index up and consumes the click.
        if (i != 0) {
            ++i;
            if (i >= entries)
                i = 1;
        }
        result.nextPicIndex = i;
        return result;
    }
    set.contentPath = picturePath(QStringLiteral("Content.bmp"));
    const auto sizeFor = [&](QSize own) { return decodeSizeFor(own, monitors, layout.fit); };
    if (!set.LoadBackground(set.backgroundPath, &result.message, sizeFor)) {
        // The loader named the picture; the rotation steps past it, so one damaged file
        // never blocks the apply for good.
        result.nextPicIndex = previousIndex(i, entries);
        return result;
    }
    // A broken Mix.bmp must never reach the desktop.
    if (!set.LoadContent(set.contentPath, &result.message))
        return result;

    // One picture per monitor at its own pixels, the card on one of them; Mix.bmp is the
    // primary's, the others' stand beside it. Each is written before the next is made, so
    // only one full-size picture is held beside the background.
    QList<MonitorPicture> pictures;
    try {
        for (qsizetype k = 0; k < monitors.size(); ++k) {
            const QString path = picturePath(k == 0 ? QStringLiteral("Mix.bmp")
                                                    : QStringLiteral("Mix.%1.bmp").arg(k + 1));
            writeBmp(composeMonitorPicture(set.imgPicBG, monitors[k], layout.fit,
                                           k == cardOn ? set.imgPicMix : QImage()),
                     path);
            pictures << MonitorPicture{monitors[k], path};
        }
    } catch (const AppError &e) {
        result.message = e.text();
        result.messageIsError = true;
        return result;
    }
    const QString mixPath = pictures.first().path;
    // A monitor unplugged since the last apply leaves no picture behind.
    static const QRegularExpression monitorPicture(QStringLiteral("^Mix\\.([0-9]+)\\.bmp$"));
    const QDir folder(pictureFolder());
    for (const QString &name : folder.entryList({QStringLiteral("Mix.*.bmp")}, QDir::Files)) {
        const QRegularExpressionMatch m = monitorPicture.match(name);
        if (m.hasMatch() && m.captured(1).toInt() > monitors.size())
            QFile::remove(folder.filePath(name));
    }
    // The picture was used whether or not the desktop took it: the next apply moves on.
    result.nextPicIndex = previousIndex(i, entries);
    QString error;
    if (!m_desktop || !applyDesktopWallpaper(*m_desktop, pictures, &error)) {
        if (error.isEmpty())
            error = QStringLiteral("没有可用的桌面。");
        result.message =
            QStringLiteral("无法把图片设为桌面壁纸：%1\n合成的壁纸已保存在 %2，可以手动设置。")
                .arg(error, QDir::toNativeSeparators(mixPath));
        return result;
    }
    result.applied = true;
    return result;
}

} // namespace tevuna
