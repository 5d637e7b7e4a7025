#pragma once

#include <QDateTime>
#include <QImage>
#include <QStringList>

#include "wallpaper/Picture.h"

namespace tevuna {

// The notes card: the month of the content date and the memo text, 230 x 420 logical pixels
// drawn at the device pixel ratio dpr (460 x 840 real pixels at 2). The yearly days of the
// date ("妈妈生日（农历三月初八，第 60 年）") are listed above the memo text, then the lines of
// another calendar's events on it ("10:00 看牙医（人民医院口腔科）"). A memo too long for the
// card ends with "……（还有 N 行）". The day's almanac lines ("宜：…", "忌：…"), when given, come
// first, two lines at most each, the 宜 in green and the 忌 in red. The month's weeks start on
// Monday when mondayFirst is set, as the calendar's grid does, else on Sunday.
QImage drawContentImage(const QStringList &memoLines, const QDate &contentDate,
                        const QStringList &yearlyDays = {}, qreal dpr = 1,
                        const QStringList &otherEvents = {}, bool mondayFirst = false,
                        const QStringList &almanacLines = {});
// The memo (line breaks '\n') as the card shows it in that many logical pixels of height:
// its lines wrapped to the card's width, as many as fit. A memo that runs past gives the last
// line to "……（还有 N 行）", N counting the lines the user typed that are not wholly shown (a
// line cut by the bottom among them), not the lines they wrap into.
QStringList cardMemoLines(const QString &memo, int height);

// The composition state of the notes on the desktop, kept for the life of the application.
class TDeskBGSetFrm
{
public:
    TDeskBGSetFrm();

    // Draws the card and writes it as Content.bmp. Raises AppError when it cannot be written.
    void RenderContentImage();
    // Load a picture into its holder; on failure the holder keeps the picture it had and
    // *message says "加载失败！" (naming the background). False on failure.
    // sizeFor lets a large photo be decoded only as large as the monitors need.
    bool LoadBackground(const QString &path, QString *message, const PictureSizeFor &sizeFor = {});
    bool LoadContent(const QString &path, QString *message);

    QString backgroundPath;
    QString contentPath;
    QStringList memoLines;
    QDateTime contentDate;
    QStringList yearlyDays;
    QStringList otherEvents;
    QStringList almanacLines;
    // The device pixel ratio of the monitor the card goes on.
    qreal contentRatio = 1;
    QImage imgPicBG;
    QImage imgPicMix;
    // The transparency slider's position, which nothing changes: the mixing number is it + 2.
    int transparencyPosition = 2;
};

} // namespace tevuna
