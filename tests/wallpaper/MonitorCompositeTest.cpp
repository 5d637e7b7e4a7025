#include "wallpaper/MonitorComposite.h"
#include "support/TestSupport.h"
#include "wallpaper/uDeskBGSet.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

using namespace tevuna;

namespace {

const QColor kGround(90, 120, 150);

// A picture of the ground colour with a black circle in its middle, `diameter` across.
QImage circlePicture(QSize size, int diameter)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(kGround);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(size.width() / 2.0, size.height() / 2.0), diameter / 2.0, diameter / 2.0);
    return image;
}

// The bounding box of the pixels that are darker than the ground.
QRect darkBox(const QImage &image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 50)
                box |= QRect(x, y, 1, 1);
    return box;
}

struct ScaleCase {
    const char *what;
    QSize picture;
    QSize monitor;
    PictureFit fit;
    // The circle's diameter on the monitor, as the fit makes it.
    double diameter;
};

class ScaleBackground : public ::testing::TestWithParam<ScaleCase>
{};

TEST_P(ScaleBackground, FillsTheMonitorExactlyAndKeepsACircleRound)
{
    const ScaleCase &c = GetParam();
    const int source = std::min(c.picture.width(), c.picture.height()) / 3;
    const QImage scaled = scaleBackground(circlePicture(c.picture, source), c.monitor, c.fit);
    ASSERT_EQ(scaled.size(), c.monitor);
    const QRect circle = darkBox(scaled);
    EXPECT_NEAR(circle.width(), circle.height(), 2) << "round, not squeezed";
    EXPECT_NEAR(circle.width(), c.diameter, 3);
    EXPECT_NEAR(circle.center().x(), c.monitor.width() / 2, 2) << "the crop is centred";
    EXPECT_NEAR(circle.center().y(), c.monitor.height() / 2, 2);
    if (c.fit == PictureFit::Fit) {
        // The bands beside the whole picture carry its colours, not black.
        EXPECT_NEAR(qGray(scaled.pixel(0, 0)), qGray(kGround.rgb()), 12);
    }
}

INSTANTIATE_TEST_SUITE_P(
    PhotosAndScreens, ScaleBackground,
    ::testing::Values(
        ScaleCase{"PhotoOnFullHd", {4000, 3000}, {1920, 1080}, PictureFit::Cover, 1000 * 0.48},
        ScaleCase{
            "WideOnSquarish", {1920, 1080}, {1280, 1024}, PictureFit::Cover, 360 * 1024.0 / 1080},
        ScaleCase{"WideOnSquarishWhole",
                  {1920, 1080},
                  {1280, 1024},
                  PictureFit::Fit,
                  360 * 1280.0 / 1920},
        ScaleCase{
            "PortraitOnWide", {1080, 1920}, {1920, 1080}, PictureFit::Cover, 360 * 1920.0 / 1080},
        ScaleCase{"SmallPictureOn4K", {800, 600}, {3840, 2160}, PictureFit::Cover, 200 * 4.8},
        ScaleCase{"ExactSize", {1920, 1080}, {1920, 1080}, PictureFit::Cover, 360}),
    [](const auto &test) { return std::string(test.param.what); });

// The card's region on a composite: the pixels that differ from the plain ground.
QRect cardBox(const QImage &composite)
{
    QRect box;
    for (int y = 0; y < composite.height(); ++y)
        for (int x = 0; x < composite.width(); ++x)
            if (composite.pixel(x, y) != kGround.rgb())
                box |= QRect(x, y, 1, 1);
    return box;
}

// The height of the title's glyphs (rows 8..28 of the logical card), in real pixels.
int titleHeight(const QImage &composite, QRect card, qreal dpr)
{
    int top = -1, bottom = -1;
    for (int y = card.top(); y < card.top() + int(28 * dpr); ++y) {
        for (int x = card.left(); x < card.right(); ++x) {
            if (qGray(composite.pixel(x, y)) < 100) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
        }
    }
    return top < 0 ? 0 : bottom - top + 1;
}

TEST(ComposeMonitorPicture, TheCardKeepsItsLogicalSizeAndPlaceAtEveryRatio)
{
    const QImage ground = [] {
        QImage image(QSize(3000, 2000), QImage::Format_RGB32);
        image.fill(kGround);
        return image;
    }();
    const QDate day(2024, 6, 15);
    int heightAtOne = 0;
    for (const qreal dpr : {1.0, 1.5, 2.0}) {
        const MonitorInfo monitor{QStringLiteral("M"), QRect(0, 0, 1600, 900), dpr, true, {}};
        const QImage card = drawContentImage({QStringLiteral("明天开会")}, day, {}, dpr);
        ASSERT_EQ(card.size(), QSize(int(230 * dpr), int(420 * dpr)));
        const QImage composite = composeMonitorPicture(ground, monitor, PictureFit::Cover, card);
        if (dpr == 2.0) {
            QDir().mkpath(QStringLiteral(TEVUNA_SNAPSHOT_DIR));
            EXPECT_TRUE(composite
                            .copy(cardPosition(composite.size(), card.size(), dpr).x() - 20, 0,
                                  int(300 * dpr), int(480 * dpr))
                            .save(QStringLiteral(TEVUNA_SNAPSHOT_DIR "/card_at_200.png")));
        }
        ASSERT_EQ(composite.size(), QSize(int(1600 * dpr), int(900 * dpr)));
        const QRect box = cardBox(composite);
        EXPECT_EQ(box, QRect(int(1600 * dpr) - int(230 * dpr) - int(52 * dpr), int(30 * dpr),
                             int(230 * dpr), int(420 * dpr)))
            << "at ratio " << dpr;
        const int height = titleHeight(composite, box, dpr);
        if (dpr == 1.0)
            heightAtOne = height;
        EXPECT_NEAR(height, heightAtOne * dpr, heightAtOne * dpr * 0.1)
            << "the text keeps its logical size at ratio " << dpr;
    }
    EXPECT_GE(heightAtOne, 9) << "a legible title";
    // Without a card the monitor gets the plain picture.
    const MonitorInfo other{QStringLiteral("N"), QRect(0, 0, 1280, 1024), 1, false, {}};
    EXPECT_TRUE(cardBox(composeMonitorPicture(ground, other, PictureFit::Cover)).isEmpty());
}

TEST(ContentImage, ALongMemoEndsWithTheNumberOfLinesNotShown)
{
    const QDate day(2024, 6, 15);
    QStringList lines;
    for (int i = 1; i <= 30; ++i)
        lines << QStringLiteral("第%1行").arg(i);
    const QImage card = drawContentImage({lines.join(QStringLiteral("\r\n"))}, day);
    QDir().mkpath(QStringLiteral(TEVUNA_SNAPSHOT_DIR));
    EXPECT_TRUE(card.save(QStringLiteral(TEVUNA_SNAPSHOT_DIR "/card_long_memo.png")));
    // The card equals exactly one shorter memo whose last line is the note.
    QList<int> matches;
    for (int shown = 1; shown < 30; ++shown) {
        const QString note = QStringLiteral("……（还有 %1 行）").arg(30 - shown);
        const QStringList head = lines.mid(0, shown) << note;
        if (drawContentImage({head.join(QStringLiteral("\r\n"))}, day) == card)
            matches << shown;
    }
    // The first such memo is the one that fits; longer ones are themselves cut the same way.
    ASSERT_FALSE(matches.isEmpty());
    EXPECT_GE(matches.first(), 9) << "the rectangle holds about a dozen lines";
    EXPECT_LE(matches.first(), 15);

    // Enter after the last line, as people type, is no line more: the same note.
    for (const QString &end : {QStringLiteral("\n"), QStringLiteral("\r\n\r\n")})
        EXPECT_EQ(drawContentImage({lines.join(QStringLiteral("\r\n")) + end}, day), card)
            << "a memo ending with " << end.size() << " characters of line breaks";

    // A memo that fits has no note.
    const QString fits = lines.mid(0, matches.first() + 1).join(QStringLiteral("\r\n"));
    const QStringList noted = lines.mid(0, matches.first()) << QStringLiteral("……（还有 1 行）");
    EXPECT_NE(drawContentImage({fits}, day),
              drawContentImage({noted.join(QStringLiteral("\r\n"))}, day));
}

TEST(WallpaperLayoutFile, RoundTripsAndFallsBackToThePrimary)
{
    test::TempHome home;
    QDir().mkpath(home.path(QStringLiteral("Data")));
    EXPECT_EQ(readWallpaperLayout().fit, PictureFit::Cover) << "no file: the defaults";
    writeWallpaperLayout({PictureFit::Fit, QStringLiteral("HDMI-1")});
    const WallpaperLayout layout = readWallpaperLayout();
    EXPECT_EQ(layout.fit, PictureFit::Fit);
    EXPECT_EQ(layout.cardMonitor, QStringLiteral("HDMI-1"));

    const QList<MonitorInfo> monitors =
        parseMonitors(QStringLiteral("DP-1:1920x1080+0+0,HDMI-1:3840x2160+1920+0@2*"));
    ASSERT_EQ(monitors.size(), 2);
    EXPECT_EQ(monitors[0].name, QStringLiteral("HDMI-1")) << "the primary first";
    EXPECT_EQ(monitors[0].pixelSize(), QSize(7680, 4320));
    EXPECT_EQ(cardMonitorIndex(monitors, {PictureFit::Cover, QStringLiteral("DP-1")}), 1);
    EXPECT_EQ(cardMonitorIndex(monitors, {PictureFit::Cover, QStringLiteral("gone")}), 0);
    EXPECT_EQ(cardMonitorIndex(monitors, {}), 0);
    // Where the platform knows the real pixels, they win over a rounded logical size.
    const MonitorInfo fractional{QStringLiteral("eDP-1"), QRect(0, 0, 1707, 960), 1.5, true,
                                 QSize(2560, 1440)};
    EXPECT_EQ(fractional.pixelSize(), QSize(2560, 1440));

    home.writeFile(QStringLiteral("Data/WallpaperLayout.ini"), "\xff\xfe\x00garbage");
    EXPECT_EQ(readWallpaperLayout().fit, PictureFit::Cover);
}

TEST(DecodeSize, AsLargeAsTheLargestMonitorNeedsAndNoLarger)
{
    const QList<MonitorInfo> monitors =
        parseMonitors(QStringLiteral("A:1920x1080+0+0,B:1280x1024+1920+0"));
    // A 12-megapixel photo serves Full HD at half its size.
    const QSize half = decodeSizeFor(QSize(4000, 3000), monitors, PictureFit::Cover);
    EXPECT_GE(half.width(), 1920);
    EXPECT_GE(half.height(), 1440) << "the photo's proportions kept";
    EXPECT_LT(half.width(), 4000);
    // A picture about the monitor's size is decoded as it is.
    EXPECT_FALSE(decodeSizeFor(QSize(2400, 1350), monitors, PictureFit::Cover).isValid());
}

} // namespace
