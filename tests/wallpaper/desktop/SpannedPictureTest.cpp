// One picture over all monitors, as GNOME's "spanned" and the X root window show it.
#include "wallpaper/desktop/SpannedPicture.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tevuna;

namespace {

// Monitor k's picture says in each pixel whose it is and where in it the pixel lies, so a
// picture shifted, scaled or cut by a single pixel is caught.
QRgb marker(int k, int x, int y)
{
    // The red channel tells the monitors apart (40 for the first, 90 for the second), green is the
    // column modulo 256, and blue is the row plus 17 for every full block of 256 columns, so
    // columns 0 and 256 still differ; e.g. k=1, x=300, y=10 gives (90, 44, 27).
    return qRgb(40 + 50 * k, x % 256, (y + 17 * (x / 256)) % 256);
}

// Every pixel gets its marker; Format_RGB32 keeps one 32-bit QRgb per pixel, which is what lets
// each scanline be written as a QRgb array.
QImage markedPicture(int k, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            row[x] = marker(k, x, y);
    }
    return image;
}

// Each test gets a fresh temporary folder that is removed with the fixture, so file counts in one
// test never see another test's files.
class SpannedPictureFiles : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Each monitor's picture at its pixel size, saved as the program saves Mix.bmp.
    QList<MonitorPicture> pictures(const QString &monitors)
    {
        QList<MonitorPicture> list;
        const QList<MonitorInfo> infos = parseMonitors(monitors);
        for (int k = 0; k < infos.size(); ++k) {
            // The first monitor's file has no index and each later one gets its 1-based number, so
            // the second is "Mix-1700000000000.2.bmp", the name the reading-error test looks for.
            const QString path =
                QDir(m_dir.path())
                    .filePath(k == 0 ? QStringLiteral("Mix-1700000000000.bmp")
                                     : QStringLiteral("Mix-1700000000000.%1.bmp").arg(k + 1));
            // EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in
            // functions returning void.
            EXPECT_TRUE(markedPicture(k, infos[k].pixelSize()).save(path, "BMP"));
            list << MonitorPicture{infos[k], path};
        }
        return list;
    }

    QTemporaryDir m_dir;
};

// name becomes the test's suffix, monitors is the string handed to parseMonitors, and size is the
// spanned picture's expected pixel size.
struct LayoutCase {
    const char *name;
    const char *monitors;
    QSize size;
};

class SpannedLayout : public SpannedPictureFiles, public ::testing::WithParamInterface<LayoutCase>
{};

const LayoutCase kLayouts[] = {
    {"FullHdBesideUltraHd", "A:1920x1080+0+0*,B:3840x2160+1920+0", QSize(5760, 2160)},
    // X keeps a scaled screen's position and multiplies its size.
    {"DoubledMonitorKeepsItsPlace", "A:200x100+0+0*,B:150x100+200+0@2", QSize(500, 200)},
    {"MonitorLeftOfThePrimary", "A:200x100+0+0*,B:100x150+-100+0", QSize(300, 150)},
    {"StackedAndOffset", "A:200x100+0+100*,B:100x60+50+0", QSize(200, 200)},
};

TEST_P(SpannedLayout, EachPictureLiesOneToOneAtItsMonitorAndTheRestIsBlack)
{
    const QList<MonitorPicture> list = pictures(QString::fromLatin1(GetParam().monitors));
    ASSERT_EQ(list.size(), 2);
    QString error;
    const QImage spanned = spannedPicture(list, &error);
    ASSERT_FALSE(spanned.isNull()) << qPrintable(error);
    ASSERT_EQ(spanned.size(), GetParam().size);

    QList<MonitorInfo> monitors;
    for (const MonitorPicture &p : list)
        monitors << p.monitor;
    // The bounds may start left of or above zero, e.g. (-100, 0) in the third case, so every
    // monitor is shifted by minus this origin to get its place in the picture.
    const QPoint origin = spannedBounds(monitors).topLeft();
    QImage expected(GetParam().size, QImage::Format_RGB32);
    expected.fill(Qt::black);
    for (int k = 0; k < monitors.size(); ++k) {
        // The expected picture draws each marker from the picture's own coordinates at the
        // monitor's place, so any scaling or offset in spannedPicture changes some pixel.
        const QRect place = monitors[k].spanRect().translated(-origin);
        for (int y = 0; y < place.height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(expected.scanLine(place.y() + y)) + place.x();
            for (int x = 0; x < place.width(); ++x)
                row[x] = marker(k, x, y);
        }
    }
    // Equal pictures end the test at once; otherwise at most five wrong pixels are reported before
    // the final failure, which keeps a big mismatch readable.
    if (spanned == expected)
        return;
    int wrong = 0;
    for (int y = 0; y < spanned.height() && wrong < 5; ++y) {
        for (int x = 0; x < spanned.width() && wrong < 5; ++x) {
            // ++wrong runs only on a mismatch and is never zero afterwards, so it both counts the
            // pixel and lets the report through.
            if (spanned.pixel(x, y) != expected.pixel(x, y) && ++wrong)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex
                              << spanned.pixel(x, y) << ", expected " << expected.pixel(x, y);
        }
    }
    FAIL() << "the spanned picture differs";
}

// gtest builds test names from these strings, so each case name must be made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Monitors, SpannedLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto &p) { return std::string(p.param.name); });

TEST_F(SpannedPictureFiles, IsWrittenBesideTheFirstUnderItsNameAndReadsBackTheSame)
{
    const QList<MonitorPicture> list = pictures(QStringLiteral("A:64x48+0+0*,B:32x64+64+0"));
    QString error;
    const QString path = writeSpannedPicture(list, &error);
    ASSERT_FALSE(path.isEmpty()) << qPrintable(error);
    // The spanned picture goes into the first picture's folder under its name with ".span" put
    // before the extension.
    EXPECT_EQ(path, QDir(m_dir.path()).filePath(QStringLiteral("Mix-1700000000000.span.bmp")));
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), QByteArray("bmp"));
    // The file is read back and converted to RGB32 so it compares equal to a freshly built spanned
    // picture only if the saved BMP lost nothing.
    EXPECT_EQ(reader.read().convertToFormat(QImage::Format_RGB32), spannedPicture(list, &error));
    // Three files means the two monitor pictures and the spanned one; any more would be a leftover
    // temporary file.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 3) << "a temporary file stayed";
}

TEST_F(SpannedPictureFiles, WhatCannotBeReadOrWrittenIsReportedAndLeavesNoFile)
{
    QList<MonitorPicture> list = pictures(QStringLiteral("A:64x48+0+0*,B:32x64+64+0"));
    QString error;
    // Where the picture should go a folder stands, which no rename can replace (root included).
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("Mix-1700000000000.span.bmp")));
    // An empty path means failure; the message in error must start with the write-error prefix,
    // and only the two monitor pictures may remain.
    EXPECT_TRUE(writeSpannedPicture(list, &error).isEmpty());
    EXPECT_TRUE(error.startsWith(QStringLiteral("无法写入壁纸图片"))) << qPrintable(error);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 2) << "a temporary file stayed";

    // With the folder gone, the second call can fail only through reading.
    ASSERT_TRUE(QDir(m_dir.path()).rmdir(QStringLiteral("Mix-1700000000000.span.bmp")));
    QFile broken(list[1].path);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file starts with "BM" like a real bitmap but holds no valid picture.
    broken.write("BM not really a picture");
    broken.close();
    EXPECT_TRUE(writeSpannedPicture(list, &error).isEmpty());
    EXPECT_TRUE(error.startsWith(QStringLiteral("无法读取壁纸图片"))) << qPrintable(error);
    // The message names the picture that could not be read, here the second monitor's.
    EXPECT_TRUE(error.contains(QStringLiteral("Mix-1700000000000.2.bmp"))) << qPrintable(error);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 2);
}

} // namespace
