// The picture window opened on a list of 50 phone photos (4000 x 3000 JPEGs): how long until
// it shows (names and placeholders), and until every thumbnail and the preview are in, with
// no thumbnail kept yet (cold) and with them kept beside the pictures (warm). Target: shown
// within 200 ms either way; the thumbnails come in after without holding the window.
#include "wallpaper/PictureStore.h"
#include "wallpaper/uGlobal.h"
#include "wallpaper/uPicSel.h"

#include "base/LineFile.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace tevuna;

namespace {

constexpr int kPictures = 50;

QByteArray photoJpeg()
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 4000, 3000);
    g.setColorAt(0, QColor(40, 90, 160));
    g.setColorAt(1, QColor(240, 200, 150));
    p.fillRect(image.rect(), g);
    // Some detail, so the JPEG is as heavy as a photo's.
    for (int i = 0; i < 4000; ++i)
        p.fillRect((i * 7919) % 4000, (i * 104729) % 3000, 40, 30,
                   QColor::fromHsv(i % 360, 160, 200));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

struct Figures {
    double shownMs = 0;
    double thumbnailsMs = 0;
    double previewMs = 0;
};

Figures openOnce()
{
    TPicSelFrm frm;
    frm.setPreviewContent(QStringLiteral("明天 9:00 开会"), QDate(2024, 6, 15), {});
    int thumbnails = 0;
    bool preview = false;
    QObject::connect(&frm, &TPicSelFrm::thumbnailShown, [&] { ++thumbnails; });
    QObject::connect(&frm, &TPicSelFrm::previewShown, [&] { preview = true; });
    Figures f;
    QElapsedTimer t;
    t.start();
    frm.show();
    QApplication::processEvents();
    frm.repaint();
    f.shownMs = double(t.nsecsElapsed()) / 1e6;
    // -1: never came.
    const bool previewCame = QTest::qWaitFor([&] { return preview; }, 120000);
    f.previewMs = previewCame ? double(t.nsecsElapsed()) / 1e6 : -1;
    const bool allCame = QTest::qWaitFor([&] { return thumbnails >= kPictures; }, 600000);
    f.thumbnailsMs = allCame ? double(t.nsecsElapsed()) / 1e6 : -1;
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("TEVUNA_HOME", QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    QDir().mkpath(home.filePath(QStringLiteral("Data")));
    QDir().mkpath(home.filePath(QStringLiteral("source/DeskTopBG")));
    const QByteArray jpeg = photoJpeg();
    QStringList lines{QStringLiteral("照片 01.jpg"), QStringLiteral("A1.bmp")};
    for (int i = 1; i <= kPictures; ++i) {
        const QString name = QStringLiteral("照片 %1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        QFile f(picturePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(jpeg) != jpeg.size())
            return 1;
        lines << name;
    }
    linefile::write(picListPath(), lines);
    std::printf("%d pictures of 4000 x 3000 (%lld KiB each)\n", kPictures,
                static_cast<long long>(jpeg.size() / 1024));
    for (const char *run : {"cold", "warm"}) {
        const Figures f = openOnce();
        std::printf("%s: shown %.1f ms, preview %.1f ms, all thumbnails %.1f ms\n", run, f.shownMs,
                    f.previewMs, f.thumbnailsMs);
    }
    return 0;
}
