// The copy that makes path-caching desktops show every apply, and its clean-up.
#include "wallpaper/desktop/ApplyDesktopWallpaper.h"
#include "support/TestSupport.h"
#include "wallpaper/desktop/DesktopWallpaper.h"
#include "wallpaper/desktop/SpannedPicture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tevuna;

namespace {

// Records what it was pointed at, and what that file held at that moment.
class RecordingBackend : public DesktopWallpaper
{
public:
    // Records every call before deciding: the path goes into paths and the file's bytes at that
    // instant into contents, or "<missing>" when it cannot be opened. Because the bytes are read
    // here, a later overwrite of Mix.bmp cannot hide what the desktop was given. The error text is
    // written only when accept is false.
    bool set(const QString &path, QString *error) override
    {
        paths << path;
        QFile file(path);
        contents << (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>"));
        if (!accept)
            *error = QStringLiteral("桌面拒绝了");
        return accept;
    }
    // Returns fresh, true by default, which makes applyDesktopWallpaper hand over a newly named
    // copy; false makes it pass Mix.bmp itself.
    bool needsFreshPath() const override { return fresh; }

    bool fresh = true;
    bool accept = true;
    // paths and contents grow in step, one entry per set call, so index i of each describes the
    // same call.
    QStringList paths;
    QList<QByteArray> contents;
};

// Puts the monitors' pictures together beside the first, as GNOME's back end does.
class SpanningBackend : public DesktopWallpaper
{
public:
    // The single-picture setter always fails, so a passing apply proves the per-monitor overload
    // was used.
    bool set(const QString &, QString *) override { return false; }
    bool setPerMonitor(const QList<MonitorPicture> &pictures, QString *) override
    {
        // Writes seven bytes under the spanned name derived from the first picture's path and
        // succeeds only if all seven land; the name is recorded before the write, even one that
        // then fails.
        QFile span(spannedPicturePath(pictures.first().path));
        shown << QFileInfo(span).fileName();
        return span.open(QIODevice::WriteOnly) && span.write("spanned") == 7;
    }
    QStringList shown;
};

// Each test starts in a new temporary folder holding two bystanders, A1.bmp and Mix-photo.bmp.
// They appear in every expected listing, so the clean-up may remove only the copies it made, even
// though one bystander also starts with "Mix-".
class ApplyDesktopWallpaper : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        write(QStringLiteral("A1.bmp"), "background");
        write(QStringLiteral("Mix-photo.bmp"), "a picture of the user's");
    }
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile file(path(name));
        // An ASSERT here only leaves this helper; the failure is still recorded against the
        // calling test.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QString path(const QString &name) const { return QDir(m_dir.path()).filePath(name); }
    // Sorted by name, so each expected list below is written in that order, a stamped copy sorting
    // between A1.bmp and Mix-photo.bmp.
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files, QDir::Name); }
    QString mix() const { return path(QStringLiteral("Mix.bmp")); }

    QTemporaryDir m_dir;
};

TEST_F(ApplyDesktopWallpaper, EachApplyShowsAFreshCopyAndOnlyTheCopyOnScreenStays)
{
    // A stamped copy left by an earlier crash; no expected listing contains it, so the first apply
    // must already remove it.
    write(QStringLiteral("Mix-1600000000000.bmp"), "left by a crash");
    RecordingBackend backend;
    for (const QByteArray &composite :
         {QByteArray("first"), QByteArray("second"), QByteArray("third")}) {
        write(QStringLiteral("Mix.bmp"), composite);
        QString error;
        ASSERT_TRUE(applyDesktopWallpaper(backend, mix(), &error)) << qPrintable(error);
        const QString shown = QFileInfo(backend.paths.last()).fileName();
        EXPECT_EQ(backend.contents.last(), composite);
        // Each round's name appears once among all paths handed over: no two applies reuse a name.
        EXPECT_EQ(backend.paths.count(backend.paths.last()), 1) << "a name used twice";
        // After each round exactly one copy exists, the one just shown; the previous round's copy
        // is gone.
        EXPECT_EQ(files(),
                  (QStringList{QStringLiteral("A1.bmp"), shown, QStringLiteral("Mix-photo.bmp"),
                               QStringLiteral("Mix.bmp")}));
    }
}

// The copy on screen is a second name for the composite; the next composite replaces Mix.bmp
// by a rename, as the program writes it, and must not change the picture on screen.
TEST_F(ApplyDesktopWallpaper, TheNextCompositeLeavesThePictureOnScreenAsItWas)
{
    write(QStringLiteral("Mix.bmp"), "on screen");
    RecordingBackend backend;
    QString error;
    ASSERT_TRUE(applyDesktopWallpaper(backend, mix(), &error)) << qPrintable(error);
    // QSaveFile writes a temporary file and renames it over Mix.bmp on commit, replacing the
    // directory entry rather than the bytes, so the copy on screen must still read "on screen".
    QSaveFile next(mix());
    ASSERT_TRUE(next.open(QIODevice::WriteOnly));
    next.write("the next one");
    ASSERT_TRUE(next.commit());
    QFile shown(backend.paths.last());
    ASSERT_TRUE(shown.open(QIODevice::ReadOnly));
    EXPECT_EQ(shown.readAll(), QByteArray("on screen"));
}

TEST_F(ApplyDesktopWallpaper, TheSpannedPictureOnScreenStaysAndEarlierOnesGo)
{
    // Two earlier spanned files: the stamped one from a crash must go, the "photo" one is not the
    // program's and must stay.
    write(QStringLiteral("Mix-1600000000000.span.bmp"), "left by a crash");
    write(QStringLiteral("Mix-photo.span.bmp"), "the user's");
    write(QStringLiteral("Mix.bmp"), "primary");
    write(QStringLiteral("Mix.2.bmp"), "second");
    const QList<MonitorInfo> monitors = parseMonitors(QStringLiteral("A:8x8+0+0,B:8x8+8+0"));
    const QList<MonitorPicture> pictures{{monitors[0], mix()},
                                         {monitors[1], path(QStringLiteral("Mix.2.bmp"))}};
    SpanningBackend backend;
    for (int apply = 0; apply < 2; ++apply) {
        QString error;
        ASSERT_TRUE(applyDesktopWallpaper(backend, pictures, &error)) << qPrintable(error);
        const QString span = backend.shown.last();
        ASSERT_TRUE(span.endsWith(QLatin1String(".span.bmp"))) << qPrintable(span);
        // Strips ".span.bmp" to get the stamp the copies share: for "Mix-5.span.bmp" the stamp is
        // "Mix-5", and the listing must hold Mix-5.bmp, Mix-5.2.bmp and the spanned file. The
        // second round's listing shows the first round's three files were removed.
        const QString stamp = span.chopped(int(qstrlen(".span.bmp")));
        EXPECT_EQ(files(), (QStringList{QStringLiteral("A1.bmp"), stamp + QStringLiteral(".2.bmp"),
                                        stamp + QStringLiteral(".bmp"), span,
                                        QStringLiteral("Mix-photo.bmp"),
                                        QStringLiteral("Mix-photo.span.bmp"),
                                        QStringLiteral("Mix.2.bmp"), QStringLiteral("Mix.bmp")}));
    }
    EXPECT_NE(backend.shown.first(), backend.shown.last());
}

TEST_F(ApplyDesktopWallpaper, ARefusalRemovesTheNewCopyAndKeepsTheOneOnScreen)
{
    write(QStringLiteral("Mix.bmp"), "first");
    RecordingBackend backend;
    QString error;
    ASSERT_TRUE(applyDesktopWallpaper(backend, mix(), &error)) << qPrintable(error);
    const QString shown = QFileInfo(backend.paths.last()).fileName();

    write(QStringLiteral("Mix.bmp"), "second");
    // From here the desktop refuses with its own text.
    backend.accept = false;
    EXPECT_FALSE(applyDesktopWallpaper(backend, mix(), &error));
    EXPECT_EQ(error, QStringLiteral("桌面拒绝了"));
    // The refused call still got the new composite under a new name, yet the listing afterwards
    // shows only the first, accepted copy: the refused copy was removed and the one on screen
    // kept.
    EXPECT_EQ(backend.contents.last(), QByteArray("second"));
    EXPECT_NE(QFileInfo(backend.paths.last()).fileName(), shown);
    EXPECT_EQ(files(), (QStringList{QStringLiteral("A1.bmp"), shown,
                                    QStringLiteral("Mix-photo.bmp"), QStringLiteral("Mix.bmp")}));
}

TEST_F(ApplyDesktopWallpaper, ADesktopThatReadsTheFileAgainGetsMixItself)
{
    write(QStringLiteral("Mix.bmp"), "first");
    RecordingBackend backend;
    // With fresh false the composite itself is handed over and no copy is made, so only the three
    // fixture files remain.
    backend.fresh = false;
    QString error;
    ASSERT_TRUE(applyDesktopWallpaper(backend, mix(), &error)) << qPrintable(error);
    EXPECT_EQ(backend.paths, QStringList{mix()});
    EXPECT_EQ(files(), (QStringList{QStringLiteral("A1.bmp"), QStringLiteral("Mix-photo.bmp"),
                                    QStringLiteral("Mix.bmp")}));
}

TEST_F(ApplyDesktopWallpaper, WithoutMixNothingIsAsked)
{
    RecordingBackend backend;
    QString error;
    // No Mix.bmp exists here; the apply fails with the not-found text checked below, before the
    // desktop is asked anything.
    EXPECT_FALSE(applyDesktopWallpaper(backend, mix(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("找不到壁纸图片"))) << qPrintable(error);
    EXPECT_TRUE(backend.paths.isEmpty());
}

} // namespace
