#include "base/LineFile.h"
#include "support/TestSupport.h"
#include "wallpaper/MonitorComposite.h"
#include "wallpaper/Picture.h"
#include "wallpaper/PictureStore.h"
#include "wallpaper/uGlobal.h"
#include "wallpaper/uPicSel.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tevuna;

namespace {

QStringList names()
{
    QStringList out;
    for (const TPicBGList &e : wallpaperGlobals().picList)
        out << e.fileName;
    return out;
}

struct ListCase {
    const char *name;
    QStringList lines;
    bool reselect;
    int index;
};

class LoadListCases : public ::testing::TestWithParam<ListCase>
{};

TEST_P(LoadListCases, SetCurrentNameAndIndex)
{
    test::TempHome home;
    QDir().mkpath(home.path(QStringLiteral("Data")));
    linefile::write(picListPath(), GetParam().lines);
    QString current;
    int index = -7;
    LoadList(GetParam().reselect, current, index);
    EXPECT_EQ(current, GetParam().lines.first());
    EXPECT_EQ(index, GetParam().index);
    EXPECT_EQ(names(), GetParam().lines);
    EXPECT_EQ(wallpaperGlobals().picCount, GetParam().lines.size());
    for (int k = 0; k < wallpaperGlobals().picCount; ++k)
        EXPECT_EQ(wallpaperGlobals().picList[k].position, k);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadListCases,
    ::testing::Values(
        ListCase{"default", {"A1.bmp", "A1.bmp"}, false, 1},
        ListCase{"four_pictures", {"A1.bmp", "A1.bmp", "P1.bmp", "P2.bmp", "P3.bmp"}, false, 4},
        ListCase{"reselect_last_naming_line", {"P2.bmp", "A1.bmp", "P2.bmp", "P1.bmp"}, true, 2},
        ListCase{"reselect_only_first_line", {"P9.bmp", "A1.bmp", "P1.bmp"}, true, 0}),
    [](const auto &p) { return std::string(p.param.name); });

TEST(LoadList, AMissingFileIsWrittenWithTheDefaultAndAnEmptyOneChangesNothing)
{
    test::TempHome home;
    QDir().mkpath(home.path(QStringLiteral("Data")));
    QString current;
    int index = 5;
    LoadList(false, current, index);
    EXPECT_EQ(home.readFile(QStringLiteral("Data/BGPicList.ini")),
              QByteArray("A1.bmp\r\nA1.bmp\r\n"));
    EXPECT_EQ(current, QStringLiteral("A1.bmp"));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(names(), (QStringList{"A1.bmp", "A1.bmp"}));

    home.writeFile(QStringLiteral("Data/BGPicList.ini"), QByteArray());
    LoadList(true, current, index);
    EXPECT_EQ(wallpaperGlobals().picCount, 0);
    EXPECT_EQ(names(), (QStringList{"A1.bmp", "A1.bmp"})) << "the entries stay";
    EXPECT_EQ(current, QStringLiteral("A1.bmp"));
    EXPECT_EQ(index, 0);
}

// A picture file of `size` in `format`, written under `name` in a folder outside the app.
QString writePicture(const QTemporaryDir &dir, const QString &name, const char *format,
                     QSize size = QSize(64, 48), QColor colour = QColor(30, 120, 200))
{
    QImage image(size, QImage::Format_RGB888);
    image.fill(colour);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, format));
    return path;
}

class PictureSelection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::reporter().clear();
        QDir().mkpath(home.path(QStringLiteral("Data")));
        QDir().mkpath(home.path(QStringLiteral("source/DeskTopBG")));
        frm.chooseFile = [this] { return chosen; };
        // As the application shows them.
        QObject::connect(&frm, &TPicSelFrm::messageForUser,
                         [](const QString &text) { Reporter::current().message(text); });
        QObject::connect(&frm, &TPicSelFrm::errorForUser,
                         [](const QString &text) { reportError(text); });
    }
    QStringList listFile() { return linefile::split(home.readFile("Data/BGPicList.ini")); }
    QByteArray folderFile(const QString &name)
    {
        return home.readFile(QStringLiteral("source/DeskTopBG/") + name);
    }
    // The thumbnails come from workers: waited for, never timed.
    bool waitForThumbnails(const QStringList &captions)
    {
        return QTest::qWaitFor(
            [&] {
                for (const QString &c : captions)
                    if (!frm.showsThumbnail(c))
                        return false;
                return true;
            },
            60000);
    }
    // The colour in the middle of the icon an item shows.
    QColor iconColour(const QString &caption)
    {
        const auto items = frm.LVpic->findItems(caption, Qt::MatchExactly);
        if (items.isEmpty())
            return {};
        const QImage icon = items.first()->icon(0).pixmap(kThumbnailSize).toImage();
        return icon.pixelColor(icon.width() / 2, icon.height() / 2);
    }
    void select(const QString &caption)
    {
        const auto items = frm.LVpic->findItems(caption, Qt::MatchExactly);
        ASSERT_FALSE(items.isEmpty());
        frm.LVpic->setCurrentItem(items.last());
    }

    test::TempHome home;
    QTemporaryDir outside;
    TPicSelFrm frm;
    QString chosen;
};

TEST_F(PictureSelection, FirstShowWritesTheDefaultListAndShowsA1)
{
    frm.show();
    EXPECT_EQ(frm.itemCaptions(), QStringList{QStringLiteral("A1.bmp")});
    EXPECT_EQ(frm.selectedPicName, QStringLiteral("A1.bmp"));
    EXPECT_EQ(listFile(), (QStringList{"A1.bmp", "A1.bmp"}));
}

struct KeptFormat {
    const char *name;
    const char *fileName;
    const char *format;
};

class AddingAPicture : public PictureSelection, public ::testing::WithParamInterface<KeptFormat>
{};

// The chosen file goes into the folder byte for byte under its own name, the list names it,
// and its thumbnail shows beside it.
TEST_P(AddingAPicture, KeepsItAsItIsAndListsItsOwnName)
{
    frm.show();
    const QString name = QString::fromUtf8(GetParam().fileName);
    if (QByteArray(GetParam().format) == "GIF") {
        // Qt writes no GIF: one pixel of the colour, by hand.
        chosen = outside.filePath(name);
        QFile gif(chosen);
        ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
        gif.write(QByteArray("GIF89a\x01\0\x01\0\x80\0\0\x1e\x78\xc8\0\0\0"
                             "\x2c\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0\x3b",
                             35));
    } else {
        chosen = writePicture(outside, name, GetParam().format, QSize(300, 200));
    }
    QFile source(chosen);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    frm.btnAddClick();
    EXPECT_TRUE(test::reporter().messages.isEmpty())
        << test::reporter().messages.join(';').toStdString();
    EXPECT_EQ(folderFile(name), bytes);
    EXPECT_EQ(listFile(), (QStringList{"A1.bmp", "A1.bmp", name}));
    EXPECT_EQ(QDir(pictureFolder()).entryList(QDir::Files), (QStringList{name}))
        << "no converted copy beside it";
    ASSERT_NE(frm.LVpic->currentItem(), nullptr);
    EXPECT_EQ(frm.LVpic->currentItem()->text(0), name) << "the added picture is picked";
    ASSERT_TRUE(waitForThumbnails({name}));
    const QColor shown = iconColour(name);
    EXPECT_NEAR(shown.blue(), 200, 12);
    EXPECT_NEAR(shown.red(), 30, 12);
}

INSTANTIATE_TEST_SUITE_P(Formats, AddingAPicture,
                         ::testing::Values(KeptFormat{"png", "截图 screen.png", "PNG"},
                                           KeptFormat{"webp", "照片 photo.webp", "WEBP"},
                                           KeptFormat{"jpeg", "照片 photo.jpg", "JPEG"},
                                           KeptFormat{"gif", "动画.gif", "GIF"},
                                           KeptFormat{"bmp", "old.bmp", "BMP"},
                                           KeptFormat{"png_named_jpg", "mislabelled.jpg", "PNG"}),
                         [](const auto &p) { return std::string(p.param.name); });

// What people expect of a name they already used: another picture of that name goes in beside
// it, the same picture again is only picked, and the program's own files are never taken.
TEST_F(PictureSelection, ANameClashNeverReplacesAPicture)
{
    frm.show();
    chosen = writePicture(outside, QStringLiteral("photo.jpg"), "JPEG");
    frm.btnAddClick();
    const QByteArray first = folderFile(QStringLiteral("photo.jpg"));
    chosen = writePicture(outside, QStringLiteral("photo.jpg"), "JPEG", QSize(80, 60));
    frm.btnAddClick();
    EXPECT_EQ(frm.itemCaptions(), (QStringList{"A1.bmp", "photo.jpg", "photo (2).jpg"}));
    EXPECT_EQ(folderFile(QStringLiteral("photo.jpg")), first);
    EXPECT_EQ(readPicture(picturePath(QStringLiteral("photo (2).jpg"))).size(), QSize(80, 60));

    // The second picture chosen again: nothing written, it is picked where it is.
    select(QStringLiteral("A1.bmp"));
    frm.btnAddClick();
    EXPECT_EQ(frm.itemCaptions(), (QStringList{"A1.bmp", "photo.jpg", "photo (2).jpg"}));
    EXPECT_EQ(frm.LVpic->currentItem()->text(0), QStringLiteral("photo (2).jpg"));
    EXPECT_FALSE(QFile::exists(picturePath(QStringLiteral("photo (3).jpg"))));

    // Mix.bmp is what the next apply writes: a picture of that name goes in beside it.
    chosen = writePicture(outside, QStringLiteral("Mix.bmp"), "BMP");
    frm.btnAddClick();
    EXPECT_EQ(frm.itemCaptions().last(), QStringLiteral("Mix (2).bmp"));
    EXPECT_FALSE(QFile::exists(picturePath(QStringLiteral("Mix.bmp"))));
    EXPECT_TRUE(test::reporter().messages.isEmpty());
}

struct BadPicture {
    const char *name;
    const char *fileName;
    QByteArray bytes;
    const char *message;
};

class AddingABadPicture : public PictureSelection, public ::testing::WithParamInterface<BadPicture>
{};

// Refused whole: the list and the picture folder exactly as they were, the listed picture of
// the same name included.
TEST_P(AddingABadPicture, IsRefusedAndNothingIsAdded)
{
    const QByteArray listed("a listed picture");
    home.writeFile(QStringLiteral("source/DeskTopBG/") + QString::fromUtf8(GetParam().fileName),
                   listed);
    frm.show();
    const QStringList before = listFile();
    const QDir folder(pictureFolder());
    const QStringList files = folder.entryList(QDir::Files);
    QFile f(outside.filePath(QString::fromUtf8(GetParam().fileName)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(GetParam().bytes);
    f.close();
    chosen = f.fileName();
    frm.btnAddClick();
    ASSERT_EQ(test::reporter().messages.size(), 1);
    EXPECT_TRUE(test::reporter().messages[0].startsWith(QString::fromUtf8(GetParam().message)))
        << test::reporter().messages[0].toStdString();
    EXPECT_EQ(frm.itemCaptions(), QStringList{QStringLiteral("A1.bmp")});
    EXPECT_EQ(listFile(), before);
    EXPECT_EQ(folder.entryList(QDir::Files), files);
    EXPECT_EQ(
        home.readFile(QStringLiteral("source/DeskTopBG/") + QString::fromUtf8(GetParam().fileName)),
        listed);
}

// A real JPEG with its second half missing: libjpeg would show the rest grey.
QByteArray truncatedJpeg()
{
    QImage image(200, 150, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x, y, (x * y) & 0xff));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes.left(bytes.size() / 2);
}

QByteArray hugeBmpHeader()
{
    // A valid header declaring 30000 x 30000 pixels of 24 bits, and no pixels.
    QByteArray b(54, '\0');
    auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((v >> (8 * i)) & 0xff);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, 30000);
    put32(22, 30000);
    b[26] = 1;
    b[28] = 24;
    return b;
}

// A damaged PNG: the signature and a header chunk cut short.
QByteArray damagedPng()
{
    QImage image(40, 30, QImage::Format_RGB888);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.left(40);
}

// The start of a phone's HEIC photo: a box "ftyp" of brand "heic".
QByteArray heicHeader()
{
    return QByteArray("\0\0\0\x18"
                      "ftypheic\0\0\0\0mif1heic",
                      24) +
           QByteArray(64, '\0');
}

INSTANTIATE_TEST_SUITE_P(
    Files, AddingABadPicture,
    ::testing::Values(
        BadPicture{"heic", "IMG_0001.heic", heicHeader(), "不支持这种图片格式：IMG_0001.heic"},
        BadPicture{"text", "notes.txt", QByteArray("not a picture"),
                   "不支持这种图片格式：notes.txt"},
        BadPicture{"damaged_png", "broken.png", damagedPng(), "图片已损坏，无法读取：broken.png"},
        BadPicture{"damaged_jpeg", "broken.jpg", QByteArray("\xFF\xD8\xFF\xE0garbage", 11),
                   "图片已损坏，无法读取：broken.jpg"},
        BadPicture{"truncated_jpeg", "cut.jpg", truncatedJpeg(), "图片已损坏，无法读取：cut.jpg"},
        BadPicture{"empty_gif", "empty.gif", QByteArray(), "图片已损坏，无法读取：empty.gif"},
        BadPicture{"broken_file_named_like_a_listed_one", "A1.bmp", QByteArray("hello"),
                   "图片已损坏，无法读取：A1.bmp"},
        BadPicture{"huge_bmp", "huge.bmp", hugeBmpHeader(), "图片太大，不能作为壁纸"}),
    [](const auto &p) { return std::string(p.param.name); });

// Where a picture was expected: a FIFO would block the reader for good, a link may lead
// anywhere. Both are refused by name and nothing is written.
TEST_F(PictureSelection, OnlyARegularFileIsRead)
{
    frm.show();
    const QString fifo = outside.filePath(QStringLiteral("pipe.jpg"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString real = writePicture(outside, QStringLiteral("real.png"), "PNG");
    const QString link = outside.filePath(QStringLiteral("link.png"));
    ASSERT_TRUE(QFile::link(real, link));
    for (const QString &path : {fifo, link}) {
        test::reporter().clear();
        chosen = path;
        frm.btnAddClick();
        ASSERT_EQ(test::reporter().messages.size(), 1);
        EXPECT_TRUE(test::reporter().messages[0].contains(QFileInfo(path).fileName()))
            << test::reporter().messages[0].toStdString();
    }
    EXPECT_EQ(frm.itemCaptions(), QStringList{QStringLiteral("A1.bmp")});
    EXPECT_TRUE(QDir(pictureFolder()).entryList(QDir::Files).isEmpty());
}

// A list from before, naming BMP pictures converted then, shows them all with thumbnails.
TEST_F(PictureSelection, AnOldListOfBmpPicturesShowsTheirThumbnails)
{
    QTemporaryDir made;
    for (const char *name : {"A1.bmp", "旧 old.bmp", "old.jpg"}) {
        const QString path = writePicture(made, QString::fromUtf8(name), "BMP");
        QFile::copy(path, picturePath(QString::fromUtf8(name)));
    }
    linefile::write(picListPath(), {"旧 old.bmp", "A1.bmp", "旧 old.bmp"});
    frm.show();
    EXPECT_EQ(frm.itemCaptions(), (QStringList{"A1.bmp", "旧 old.bmp"}));
    EXPECT_TRUE(waitForThumbnails({"A1.bmp", "旧 old.bmp"}));
}

// A thumbnail is made once and read from the folder after; a changed picture gets a new one.
TEST_F(PictureSelection, ThumbnailsAreKeptUntilThePictureChanges)
{
    chosen = writePicture(outside, QStringLiteral("sea.png"), "PNG", QSize(400, 300));
    frm.show();
    frm.btnAddClick();
    ASSERT_TRUE(waitForThumbnails({"sea.png"}));
    const QString kept = thumbnailPath(QStringLiteral("sea.png"));
    ASSERT_TRUE(QFile::exists(kept));

    // The kept thumbnail painted over, its key left: the next show must show the paint, so it
    // read the thumbnail instead of decoding the picture again.
    QImageReader reader(kept);
    const QString key = reader.text(QStringLiteral("Tevuna-Source"));
    ASSERT_FALSE(key.isEmpty());
    QImage painted = reader.read();
    painted.fill(Qt::red);
    painted.setText(QStringLiteral("Tevuna-Source"), key);
    ASSERT_TRUE(painted.save(kept, "PNG"));
    frm.close();
    frm.show();
    ASSERT_TRUE(waitForThumbnails({"sea.png"}));
    EXPECT_EQ(iconColour(QStringLiteral("sea.png")), QColor(Qt::red));

    // The picture replaced by another of the same name: a new thumbnail, kept in its place.
    QImage green(500, 300, QImage::Format_RGB32);
    green.fill(Qt::green);
    ASSERT_TRUE(green.save(picturePath(QStringLiteral("sea.png")), "PNG"));
    frm.close();
    frm.show();
    ASSERT_TRUE(waitForThumbnails({"sea.png"}));
    EXPECT_EQ(iconColour(QStringLiteral("sea.png")), QColor(Qt::green));
    EXPECT_EQ(QImage(kept).pixelColor(10, 10), QColor(Qt::green));
}

TEST_F(PictureSelection, RemoveAndOkRewriteTheListAsTheyShould)
{
    linefile::write(picListPath(), {"P1.bmp", "A1.bmp", "P1.bmp", "P2.bmp"});
    frm.show();
    EXPECT_EQ(frm.selectedPicName, QStringLiteral("P1.bmp"));

    // Removing the current picture makes A1.bmp current.
    select(QStringLiteral("P1.bmp"));
    frm.btnRemoveClick();
    EXPECT_EQ(listFile(), (QStringList{"A1.bmp", "A1.bmp", "P2.bmp"}));
    // A1.bmp is never removed, but the list is still written.
    QFile::remove(picListPath());
    select(QStringLiteral("A1.bmp"));
    frm.btnRemoveClick();
    EXPECT_EQ(listFile(), (QStringList{"A1.bmp", "A1.bmp", "P2.bmp"}));

    // OK with the current picture writes nothing; picking another makes it line 1.
    QFile::remove(picListPath());
    select(QStringLiteral("A1.bmp"));
    frm.btnOkClick();
    EXPECT_FALSE(QFile::exists(picListPath()));
    select(QStringLiteral("P2.bmp"));
    frm.btnOkClick();
    EXPECT_EQ(listFile(), (QStringList{"P2.bmp", "A1.bmp", "P2.bmp"}));
    EXPECT_FALSE(frm.isVisible());
}

// Two monitors side by side, the wider one primary.
class PicturePreview : public PictureSelection
{
protected:
    void SetUp() override
    {
        qputenv("TEVUNA_MONITORS", "HDMI-1:1920x1080+0+0*,DP-2:1280x1024+1920+0");
        PictureSelection::SetUp();
        frm.setPreviewContent(QStringLiteral("明天 9:00 开会"), QDate(2024, 6, 15), {});
    }
    void TearDown() override { qunsetenv("TEVUNA_MONITORS"); }
    // A preview of the given width whose pixel at (x, y) passes the check.
    bool waitForPreview(int width, QPoint at, const std::function<bool(QColor)> &check)
    {
        return QTest::qWaitFor(
            [&] {
                const QImage p = frm.previewImage();
                return p.width() == width && p.rect().contains(at) && check(p.pixelColor(at));
            },
            60000);
    }
    static bool near(QColor a, QColor b)
    {
        return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) <
               30;
    }
};

// The card shows at its place on the monitor that carries it, 52 px from its right edge and
// 30 px from its top, the picture everywhere else.
TEST_F(PicturePreview, ShowsTheCardAtItsPlaceOnTheChosenMonitor)
{
    const QColor sea(30, 60, 120);
    chosen = writePicture(outside, QStringLiteral("sea.png"), "PNG", QSize(1600, 900), sea);
    frm.show();
    EXPECT_TRUE(frm.cmbMonitor->isVisibleTo(&frm));
    ASSERT_EQ(frm.cmbMonitor->count(), 2);
    EXPECT_EQ(frm.cmbMonitor->itemText(0), QStringLiteral("HDMI-1（1920×1080，主显示器）"));
    EXPECT_EQ(frm.cmbMonitor->itemText(1), QStringLiteral("DP-2（1280×1024）"));
    frm.btnAddClick();

    struct Expect {
        int monitor;
        QSize pixels;
    };
    for (const Expect e : {Expect{0, {1920, 1080}}, Expect{1, {1280, 1024}}}) {
        frm.cmbMonitor->setCurrentIndex(e.monitor);
        const QSize shown = e.pixels.scaled(frm.imgPreview->size(), Qt::KeepAspectRatio);
        const double f = double(shown.width()) / e.pixels.width();
        const QRect card(QPoint(int((e.pixels.width() - 52 - 230) * f), int(30 * f)),
                         QPoint(int((e.pixels.width() - 52) * f), int(450 * f)));
        const QPoint inCard = card.center();
        ASSERT_TRUE(waitForPreview(shown.width(), inCard, [&](QColor c) { return !near(c, sea); }))
            << "monitor " << e.monitor;
        const QImage preview = frm.previewImage();
        const QColor cardColour = preview.pixelColor(inCard);
        EXPECT_GT(cardColour.red() + cardColour.green(), sea.red() + sea.green() + 150)
            << "the white card shows through";
        for (const QPoint beside : {QPoint(card.left() - 4, card.center().y()),
                                    QPoint(card.center().x(), card.bottom() + 4),
                                    QPoint(preview.width() / 4, preview.height() / 2)})
            EXPECT_TRUE(near(preview.pixelColor(beside), sea))
                << "monitor " << e.monitor << " at " << beside.x() << "," << beside.y();
    }
}

// 铺满 fills the monitor with the picture; 完整显示 shows all of it, with bands beside.
TEST_F(PicturePreview, FollowsTheFitChosen)
{
    // A 4:3 picture with a red stripe down its left edge, blue elsewhere.
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(QColor(30, 60, 120));
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 80; ++x)
            image.setPixelColor(x, y, Qt::red);
    chosen = outside.filePath(QStringLiteral("stripe.png"));
    ASSERT_TRUE(image.save(chosen, "PNG"));
    frm.show();
    frm.btnAddClick();
    EXPECT_EQ(frm.cmbFit->currentText(), QStringLiteral("铺满"));
    const int width = QSize(1920, 1080).scaled(frm.imgPreview->size(), Qt::KeepAspectRatio).width();
    const QPoint edge(1, 100);
    ASSERT_TRUE(waitForPreview(width, edge, [&](QColor c) { return near(c, Qt::red); }));
    frm.cmbFit->setCurrentIndex(1);
    EXPECT_EQ(frm.cmbFit->currentText(), QStringLiteral("完整显示"));
    EXPECT_TRUE(waitForPreview(width, edge, [&](QColor c) { return !near(c, Qt::red); }));
}

// The choices are taken by 确定 and shown again next time; the close button leaves them.
TEST_F(PicturePreview, TheLayoutIsSavedByOkOnly)
{
    frm.show();
    frm.cmbFit->setCurrentIndex(1);
    frm.cmbMonitor->setCurrentIndex(1);
    frm.btnOkClick();
    WallpaperLayout saved = readWallpaperLayout();
    EXPECT_EQ(saved.fit, PictureFit::Fit);
    EXPECT_EQ(saved.cardMonitor, QStringLiteral("DP-2"));

    frm.show();
    EXPECT_EQ(frm.cmbFit->currentIndex(), 1);
    EXPECT_EQ(frm.cmbMonitor->currentIndex(), 1);
    frm.cmbFit->setCurrentIndex(0);
    frm.img_close_highlightClick();
    EXPECT_EQ(readWallpaperLayout().fit, PictureFit::Fit);

    // With one monitor there is nothing to choose, and the choice made with two stays.
    qputenv("TEVUNA_MONITORS", "eDP-1:1366x768+0+0*");
    frm.show();
    EXPECT_FALSE(frm.cmbMonitor->isVisibleTo(&frm));
    frm.cmbFit->setCurrentIndex(0);
    frm.btnOkClick();
    saved = readWallpaperLayout();
    EXPECT_EQ(saved.fit, PictureFit::Cover);
    EXPECT_EQ(saved.cardMonitor, QStringLiteral("DP-2"));
    EXPECT_TRUE(test::reporter().errors.isEmpty());
}

TEST(Pictures, AreDecodedByContentWithinBounds)
{
    QBuffer huge;
    huge.setData(hugeBmpHeader());
    huge.open(QIODevice::ReadOnly);
    EXPECT_TRUE(readPicture(&huge).isNull());

    QTemporaryDir dir;
    // A JPEG named .bmp still loads; a zero-byte file does not.
    const QString jpeg = writePicture(dir, QStringLiteral("a.jpg"), "JPEG");
    QFile::rename(jpeg, dir.filePath(QStringLiteral("a.bmp")));
    EXPECT_EQ(readPicture(dir.filePath(QStringLiteral("a.bmp"))).size(), QSize(64, 48));
    QFile(dir.filePath(QStringLiteral("zero.bmp"))).open(QIODevice::WriteOnly);
    EXPECT_TRUE(readPicture(dir.filePath(QStringLiteral("zero.bmp"))).isNull());
    EXPECT_TRUE(readPicture(dir.filePath(QStringLiteral("missing.bmp"))).isNull());
}

} // namespace
