// The back ends' choice and the exact commands each sends, through a recording runner;
// the GNOME-family keys and XFCE's properties also for real, with private settings stores.
#include "FakeRunner.h"
#include "support/TestSupport.h"
#include "wallpaper/desktop/CommandRunner.h"
#include "wallpaper/desktop/DesktopWallpaper.h"
#include "wallpaper/desktop/GSettingsWallpaper.h"
#include "wallpaper/desktop/KdeWallpaper.h"
#include "wallpaper/desktop/PcmanfmWallpaper.h"
#include "wallpaper/desktop/SwayWallpaper.h"
#include "wallpaper/desktop/WindowsWallpaper.h"
#include "wallpaper/desktop/XfceWallpaper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

using namespace tevuna;
using tevuna::test::FakeRunner;

namespace {

// A path with a space, an apostrophe and Chinese: every back end must pass it unharmed.
const QString kPath = QStringLiteral("/home/u/it's 壁纸/Mix-1700000000000.bmp");
const QString kUri =
    QStringLiteral("file:///home/u/it's%20%E5%A3%81%E7%BA%B8/Mix-1700000000000.bmp");

// True when any UTF-16 unit lies in U+4E00 to U+9FFF, the CJK Unified Ideographs block; tests use
// it to require a translated message without pinning its wording, so "abc" fails and "无法" passes.
bool hasChinese(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff)
            return true;
    }
    return false;
}

// Sets environment variables for one test and puts the old values back.
class EnvGuard
{
public:
    // Saves the old value and whether it existed before overwriting. Setting one name twice saves
    // twice; the destructor walks back from the newest entry, so the first save, the original
    // state, is the one left in place.
    void set(const char *name, const QByteArray &value)
    {
        m_saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv(name, value);
    }
    ~EnvGuard()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }

private:
    // name is kept as a pointer, not copied, so it must outlive the guard; the callers pass string
    // literals.
    struct Saved {
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    std::vector<Saved> m_saved;
};

// ---- choosing the back end ----

struct ChoiceCase {
    // Case label, used as the generated test name.
    const char *name;
    const char *env; // NAME=value pairs separated by ';'
    DesktopKind kind;
};

class ChooseDesktop : public ::testing::TestWithParam<ChoiceCase>
{};

// Builds an environment from the case alone, not from the process, so the machine running the
// tests cannot change the outcome.
TEST_P(ChooseDesktop, PicksTheBackEndOfTheSession)
{
    QProcessEnvironment env;
    for (const QString &pair :
         QString::fromUtf8(GetParam().env).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Splits each pair at its first '=', so a value may hold ':' as in "ubuntu:GNOME".
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        env.insert(pair.left(eq), pair.mid(eq + 1));
    }
    const DesktopChoice choice = chooseDesktop(env);
    EXPECT_EQ(choice.kind, GetParam().kind);
    // Unavailable always carries a reason in Chinese; any chosen back end carries an empty reason.
    if (choice.kind == DesktopKind::Unavailable) {
        EXPECT_TRUE(hasChinese(choice.reason)) << qPrintable(choice.reason);
    } else {
        EXPECT_TRUE(choice.reason.isEmpty());
    }
}

// TEVUNA_DESKTOP wins over the session and ignores case, and "none" or an unknown name gives
// Unavailable. Unity and Budgie use the GNOME back end; XDG_CURRENT_DESKTOP may list names joined
// by ':'; SWAYSOCK alone means sway. An unknown desktop gets the X11 back end on a DISPLAY-only
// session, but a Wayland session with an unknown desktop is Unavailable even when DISPLAY is also
// set.
const ChoiceCase kChoiceCases[] = {
    {"ForcedGnome", "TEVUNA_DESKTOP=gnome", DesktopKind::Gnome},
    {"ForcedUnity", "TEVUNA_DESKTOP=unity", DesktopKind::Gnome},
    {"ForcedBudgie", "TEVUNA_DESKTOP=budgie", DesktopKind::Gnome},
    {"ForcedCinnamon", "TEVUNA_DESKTOP=cinnamon", DesktopKind::Cinnamon},
    {"ForcedMate", "TEVUNA_DESKTOP=mate", DesktopKind::Mate},
    {"ForcedUkui", "TEVUNA_DESKTOP=ukui", DesktopKind::Ukui},
    {"ForcedKdeInCapitals", "TEVUNA_DESKTOP=KDE", DesktopKind::Kde},
    {"ForcedXfce", "TEVUNA_DESKTOP=xfce", DesktopKind::Xfce},
    {"ForcedLxqt", "TEVUNA_DESKTOP=lxqt", DesktopKind::Lxqt},
    {"ForcedLxde", "TEVUNA_DESKTOP=LXDE", DesktopKind::Lxde},
    {"ForcedSway", "TEVUNA_DESKTOP=sway", DesktopKind::Sway},
    {"ForcedX11", "TEVUNA_DESKTOP=x11", DesktopKind::X11},
    {"ForcedWindows", "TEVUNA_DESKTOP=windows", DesktopKind::Windows},
    {"ForcedNone", "TEVUNA_DESKTOP=none;XDG_CURRENT_DESKTOP=GNOME;DISPLAY=:0",
     DesktopKind::Unavailable},
    {"ForcedUnknownName", "TEVUNA_DESKTOP=amiga;DISPLAY=:0", DesktopKind::Unavailable},
    {"ForcedBeatsTheSession", "TEVUNA_DESKTOP=xfce;XDG_CURRENT_DESKTOP=KDE", DesktopKind::Xfce},
    {"UbuntuGnome", "XDG_CURRENT_DESKTOP=ubuntu:GNOME;XDG_SESSION_TYPE=wayland",
     DesktopKind::Gnome},
    {"GnomeFlashback", "XDG_CURRENT_DESKTOP=GNOME-Flashback:GNOME", DesktopKind::Gnome},
    {"Unity", "XDG_CURRENT_DESKTOP=Unity", DesktopKind::Gnome},
    {"Budgie", "XDG_CURRENT_DESKTOP=Budgie:GNOME", DesktopKind::Gnome},
    {"Cinnamon", "XDG_CURRENT_DESKTOP=X-Cinnamon", DesktopKind::Cinnamon},
    {"Mate", "XDG_CURRENT_DESKTOP=MATE", DesktopKind::Mate},
    {"Ukui", "XDG_CURRENT_DESKTOP=UKUI;DISPLAY=:0", DesktopKind::Ukui},
    {"KdeOnWayland", "XDG_CURRENT_DESKTOP=KDE;WAYLAND_DISPLAY=wayland-0", DesktopKind::Kde},
    {"Xfce", "XDG_CURRENT_DESKTOP=XFCE;DISPLAY=:0", DesktopKind::Xfce},
    {"SwayByName", "XDG_CURRENT_DESKTOP=sway;WAYLAND_DISPLAY=wayland-1", DesktopKind::Sway},
    {"SwayBySocket", "XDG_SESSION_TYPE=wayland;SWAYSOCK=/run/user/1000/sway-ipc.sock",
     DesktopKind::Sway},
    {"Lxqt", "XDG_CURRENT_DESKTOP=LXQt;DISPLAY=:0", DesktopKind::Lxqt},
    {"Lxde", "XDG_CURRENT_DESKTOP=LXDE;DISPLAY=:0", DesktopKind::Lxde},
    {"UnknownDesktopOnX11", "XDG_CURRENT_DESKTOP=Enlightenment;DISPLAY=:0", DesktopKind::X11},
    {"BareX11", "DISPLAY=:1", DesktopKind::X11},
    {"UnknownWaylandEvenWithXwayland",
     "XDG_CURRENT_DESKTOP=COSMIC;WAYLAND_DISPLAY=wayland-0;DISPLAY=:0", DesktopKind::Unavailable},
    {"WaylandSessionType", "XDG_SESSION_TYPE=wayland", DesktopKind::Unavailable},
    {"NoSessionAtAll", "", DesktopKind::Unavailable},
};

// Each instance is named after its case, so a failure reads like
// Sessions/ChooseDesktop.PicksTheBackEndOfTheSession/ForcedGnome.
INSTANTIATE_TEST_SUITE_P(Sessions, ChooseDesktop, ::testing::ValuesIn(kChoiceCases),
                         [](const auto &p) { return std::string(p.param.name); });

TEST(CreateDesktopWallpaper, WithoutAUsableDesktopEveryApplyFailsWithTheReason)
{
    QProcessEnvironment env;
    // An empty environment chooses Unavailable; the back end made from that choice fails every set
    // with exactly the choice's reason.
    const DesktopChoice none = chooseDesktop(env);
    auto runner = std::make_shared<FakeRunner>();
    QString error;
    EXPECT_FALSE(createDesktopWallpaper(none, runner)->set(kPath, &error));
    EXPECT_EQ(error, none.reason);

    // Not a Windows build: the Windows back end cannot be had, and says so.
    error.clear();
    // The braces build a DesktopChoice with an empty reason.
    EXPECT_FALSE(createDesktopWallpaper({DesktopKind::Windows, {}}, runner)->set(kPath, &error));
    EXPECT_TRUE(hasChinese(error)) << qPrintable(error);
    // Neither failing back end ran a command.
    EXPECT_TRUE(runner->commands.isEmpty());
}

// ---- GNOME, Cinnamon, MATE, UKUI ----

struct GSettingsCase {
    const char *name;
    // Factory for the schema under test, called inside each test to get its value.
    GSettingsWallpaper::Schema (*schema)();
    // What "gsettings list-keys" prints, one key per line; the back end learns from it whether the
    // dark-mode key exists.
    const char *keyList;
    // Every command expected, in order.
    QList<QStringList> expected;
};

class GSettingsCommands : public ::testing::TestWithParam<GSettingsCase>
{};

// The value is passed already in GVariant text form, quotes included.
QStringList gset(const char *schema, const char *key, const QString &value)
{
    return {QStringLiteral("gsettings"), QStringLiteral("set"), QString::fromLatin1(schema),
            QString::fromLatin1(key), value};
}

QStringList gget(const char *schema, const char *key)
{
    return {QStringLiteral("gsettings"), QStringLiteral("get"), QString::fromLatin1(schema),
            QString::fromLatin1(key)};
}

QStringList listKeys(const char *schema)
{
    return {QStringLiteral("gsettings"), QStringLiteral("list-keys"), QString::fromLatin1(schema)};
}

// The path as a file URI in GVariant text: wrapped in single quotes, with the apostrophe the URI
// keeps escaped by one backslash (written "\\'" in C++), while the space and the Chinese are
// percent-encoded.
const QString kQuotedUri =
    QStringLiteral("'file:///home/u/it\\'s%20%E5%A3%81%E7%BA%B8/Mix-1700000000000.bmp'");
const QString kZoom = QStringLiteral("'zoom'");

// Every schema runs the same sequence: list the keys, set the picture, read it back, and only then
// set the fill mode; GNOME adds picture-uri-dark last and only when list-keys reported it. MATE
// and UKUI share org.mate.background and take a plain path in picture-filename; UKUI's fill mode
// is "scaled" where the others use "zoom".
const GSettingsCase kGSettingsCases[] = {
    {"GnomeSetsTheDarkModePictureToo",
     &GSettingsWallpaper::gnome,
     "color-shading-type\npicture-options\npicture-uri\npicture-uri-dark\n",
     {listKeys("org.gnome.desktop.background"),
      gset("org.gnome.desktop.background", "picture-uri", kQuotedUri),
      gget("org.gnome.desktop.background", "picture-uri"),
      gset("org.gnome.desktop.background", "picture-options", kZoom),
      gset("org.gnome.desktop.background", "picture-uri-dark", kQuotedUri)}},
    {"GnomeBeforeDarkModeHasNoDarkKey",
     &GSettingsWallpaper::gnome,
     "picture-options\npicture-uri\nprimary-color\n",
     {listKeys("org.gnome.desktop.background"),
      gset("org.gnome.desktop.background", "picture-uri", kQuotedUri),
      gget("org.gnome.desktop.background", "picture-uri"),
      gset("org.gnome.desktop.background", "picture-options", kZoom)}},
    {"CinnamonTakesAUri",
     &GSettingsWallpaper::cinnamon,
     "picture-options\npicture-uri\n",
     {listKeys("org.cinnamon.desktop.background"),
      gset("org.cinnamon.desktop.background", "picture-uri", kQuotedUri),
      gget("org.cinnamon.desktop.background", "picture-uri"),
      gset("org.cinnamon.desktop.background", "picture-options", kZoom)}},
    {"MateTakesAPlainPath",
     &GSettingsWallpaper::mate,
     "picture-filename\npicture-options\n",
     {listKeys("org.mate.background"),
      gset("org.mate.background", "picture-filename",
           QStringLiteral("'/home/u/it\\'s 壁纸/Mix-1700000000000.bmp'")),
      gget("org.mate.background", "picture-filename"),
      gset("org.mate.background", "picture-options", kZoom)}},
    {"UkuiTakesAPlainPathScaled",
     &GSettingsWallpaper::ukui,
     "picture-filename\npicture-options\nprimary-color\n",
     {listKeys("org.mate.background"),
      gset("org.mate.background", "picture-filename",
           QStringLiteral("'/home/u/it\\'s 壁纸/Mix-1700000000000.bmp'")),
      gget("org.mate.background", "picture-filename"),
      gset("org.mate.background", "picture-options", QStringLiteral("'scaled'"))}},
};

// A settings store as gsettings keeps it: what is set reads back.
std::function<FakeRunner::Reply(const QStringList &)> gsettingsStore(QByteArray keyList,
                                                                     bool keeps = true)
{
    // The map sits behind a shared_ptr so every copy of the returned std::function shares one
    // store. list-keys answers keyList; set stores only when keeps is true; get answers the stored
    // text, or "''" if nothing was stored, with the trailing newline gsettings prints; any other
    // command gets a default reply.
    auto store = std::make_shared<QHash<QString, QString>>();
    return [=](const QStringList &command) {
        // value() gives an empty string past the end, so a short command cannot index out of
        // range.
        if (command.value(1) == "list-keys")
            return FakeRunner::Reply{true, keyList, {}};
        // With keeps false a set still gets the default reply but nothing is kept, so the
        // following get reads "''".
        if (command.value(1) == "set" && keeps)
            store->insert(command.value(3), command.value(4));
        if (command.value(1) == "get")
            return FakeRunner::Reply{
                true, store->value(command.value(3), QStringLiteral("''")).toUtf8() + '\n', {}};
        return FakeRunner::Reply{};
    };
}

TEST_P(GSettingsCommands, WritesThePictureReadsItBackThenSetsTheFillMode)
{
    auto runner = std::make_shared<FakeRunner>();
    runner->respond = gsettingsStore(GetParam().keyList);
    GSettingsWallpaper backend(GetParam().schema(), runner);
    QString error;
    EXPECT_TRUE(backend.set(kPath, &error)) << qPrintable(error);
    EXPECT_EQ(runner->commands, GetParam().expected);
    // True for the GSettings desktops: each apply hands them a newly named copy.
    EXPECT_TRUE(backend.needsFreshPath());
}

INSTANTIATE_TEST_SUITE_P(Schemas, GSettingsCommands, ::testing::ValuesIn(kGSettingsCases),
                         [](const auto &p) { return std::string(p.param.name); });

TEST(GSettingsWallpaper, MissingSchemaOrRefusedValueIsReportedAndStopsThere)
{
    auto runner = std::make_shared<FakeRunner>();
    // Every command fails, list-keys included.
    runner->respond = [](const QStringList &) {
        return FakeRunner::Reply{false, {}, QStringLiteral("No such schema")};
    };
    QString error;
    EXPECT_FALSE(GSettingsWallpaper(GSettingsWallpaper::cinnamon(), runner).set(kPath, &error));
    // Only list-keys ran: a missing schema stops the apply at once, and the error names the schema
    // and carries gsettings' own text.
    EXPECT_EQ(runner->commands.size(), 1);
    EXPECT_TRUE(error.contains(QLatin1String("org.cinnamon.desktop.background")))
        << qPrintable(error);
    EXPECT_TRUE(error.contains(QLatin1String("No such schema"))) << qPrintable(error);

    // A refused picture: gsettings' reason, or the administrator's lock when the key says it
    // is not writable; neither the fill mode nor the dark key after it.
    for (const bool locked : {false, true}) {
        runner->commands.clear();
        // set is refused, writable answers "false" when locked, and list-keys reports both picture
        // keys.
        runner->respond = [locked](const QStringList &command) {
            if (command.value(1) == QLatin1String("set"))
                return FakeRunner::Reply{false, {}, QStringLiteral("key is not writable")};
            if (command.value(1) == QLatin1String("writable"))
                return FakeRunner::Reply{true, locked ? "false\n" : "true\n", {}};
            return FakeRunner::Reply{true, "picture-uri\npicture-uri-dark\n", {}};
        };
        EXPECT_FALSE(GSettingsWallpaper(GSettingsWallpaper::gnome(), runner).set(kPath, &error));
        // list-keys, the refused set, and the writable query that explains it; no fill mode or
        // dark key follows.
        EXPECT_EQ(runner->commands.size(), 3);
        EXPECT_EQ(
            runner->commands.value(2),
            (QStringList{"gsettings", "writable", "org.gnome.desktop.background", "picture-uri"}));
        EXPECT_TRUE(error.contains(QLatin1String("GNOME"))) << qPrintable(error);
        // gsettings' reason appears only when the key is writable; when it is locked the message
        // gives the lock text instead.
        EXPECT_EQ(error.contains(QLatin1String("key is not writable")), !locked)
            << qPrintable(error);
        EXPECT_EQ(error.contains(QStringLiteral("锁定")), locked) << qPrintable(error);
    }
}

// Two monitors: the pictures put together beside the first, shown "spanned"; one monitor, or
// a desktop that cannot span: the (primary) first picture as it is, in the covering fill mode
// (1:1 at the monitor's size).
struct SpanCase {
    const char *name;
    GSettingsWallpaper::Schema (*schema)();
    // list-keys output for the schema.
    const char *keyList;
    // Monitors in parseMonitors form, name:WxH+X+Y, with '*' on the primary.
    const char *monitors;
    // File name the desktop must be pointed at, inside the test's folder.
    const char *shownFile;
    // Expected picture-options value in GVariant text.
    const char *options;
};

class GSettingsPerMonitor : public ::testing::TestWithParam<SpanCase>
{};

// A 64×48 primary A and a 32×64 monitor B to its right. GNOME, Cinnamon and MATE join two monitors
// into one picture shown "spanned"; one monitor, or UKUI, gets the first picture itself in the
// schema's usual fill mode. MATE and UKUI list B first, yet the expected red 64×48 results show
// A's picture is still the first one.
const SpanCase kSpanCases[] = {
    {"GnomeSpansTwo", &GSettingsWallpaper::gnome,
     "picture-options\npicture-uri\npicture-uri-dark\n", "A:64x48+0+0*,B:32x64+64+0",
     "Mix-1700000000000.span.bmp", "'spanned'"},
    {"CinnamonSpansTwo", &GSettingsWallpaper::cinnamon, "picture-options\npicture-uri\n",
     "A:64x48+0+0*,B:32x64+64+0", "Mix-1700000000000.span.bmp", "'spanned'"},
    {"MateSpansTwo", &GSettingsWallpaper::mate, "picture-filename\npicture-options\n",
     "B:32x64+64+0,A:64x48+0+0*", "Mix-1700000000000.span.bmp", "'spanned'"},
    {"GnomeShowsOneAsItIs", &GSettingsWallpaper::gnome, "picture-options\npicture-uri\n",
     "A:64x48+0+0*", "Mix-1700000000000.bmp", "'zoom'"},
    {"UkuiShowsThePrimarysPictureOnEachMonitor", &GSettingsWallpaper::ukui,
     "picture-filename\npicture-options\n", "B:32x64+64+0,A:64x48+0+0*", "Mix-1700000000000.bmp",
     "'scaled'"},
};

TEST_P(GSettingsPerMonitor, PointsTheDesktopAtTheRightPictureAndFillMode)
{
    // The folder name carries an apostrophe and Chinese, so the spanned file's path and URI must
    // survive both.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/it's 壁纸 XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const GSettingsWallpaper::Schema schema = GetParam().schema();
    QList<MonitorPicture> pictures;
    const QList<MonitorInfo> monitors = parseMonitors(QString::fromLatin1(GetParam().monitors));
    for (qsizetype k = 0; k < monitors.size(); ++k) {
        const QString path = dir.filePath(k == 0 ? QStringLiteral("Mix-1700000000000.bmp")
                                                 : QStringLiteral("Mix-1700000000000.2.bmp"));
        // Each picture is a solid colour at its monitor's pixel size, red for the first and blue
        // for the second, so the pixel checks below can tell where each landed.
        QImage image(monitors[k].pixelSize(), QImage::Format_RGB32);
        image.fill(k == 0 ? Qt::red : Qt::blue);
        ASSERT_TRUE(image.save(path, "BMP"));
        pictures << MonitorPicture{monitors[k], path};
    }
    auto runner = std::make_shared<FakeRunner>();
    runner->respond = gsettingsStore(GetParam().keyList);
    GSettingsWallpaper backend(schema, runner);
    QString error;
    ASSERT_TRUE(backend.setPerMonitor(pictures, &error)) << qPrintable(error);

    const QString shown = dir.filePath(QString::fromUtf8(GetParam().shownFile));
    // URI schemas get the percent-encoded URI, the others the plain path; variantText quotes
    // either as the back end does.
    const QString value =
        schema.pictureIsUri ? QString::fromLatin1(QUrl::fromLocalFile(shown).toEncoded()) : shown;
    QList<QStringList> expected{
        {QStringLiteral("gsettings"), QStringLiteral("list-keys"), schema.id},
        {QStringLiteral("gsettings"), QStringLiteral("set"), schema.id, schema.pictureKey,
         GSettingsWallpaper::variantText(value)},
        {QStringLiteral("gsettings"), QStringLiteral("get"), schema.id, schema.pictureKey},
        {QStringLiteral("gsettings"), QStringLiteral("set"), schema.id,
         QStringLiteral("picture-options"), QString::fromLatin1(GetParam().options)}};
    // The dark key is set last and only when list-keys reported it.
    if (QByteArray(GetParam().keyList).contains("picture-uri-dark"))
        expected << QStringList{QStringLiteral("gsettings"), QStringLiteral("set"), schema.id,
                                schema.darkKey, GSettingsWallpaper::variantText(value)};
    EXPECT_EQ(runner->commands, expected);

    // The spanned picture covers both monitors as they lie: A at the left, B beside it.
    const QImage picture(shown);
    // Spanned: width 64 + 32 = 96, height the taller 64. (63,47) is A's bottom-right pixel, red;
    // (64,0) is B's top-left, blue; (0,63) lies below A's 48 rows and is covered by neither
    // picture, so it is black.
    if (monitors.size() > 1 && schema.spans) {
        EXPECT_EQ(picture.size(), QSize(96, 64));
        EXPECT_EQ(picture.pixelColor(63, 47), QColor(Qt::red));
        EXPECT_EQ(picture.pixelColor(64, 0), QColor(Qt::blue));
        EXPECT_EQ(picture.pixelColor(0, 63), QColor(Qt::black));
    } else {
        // Not spanned: the desktop shows the first picture itself, A's red 64×48.
        EXPECT_EQ(picture.size(), QSize(64, 48));
        EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::red));
        // Nothing spanned was written that would never be shown.
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.span.*")}, QDir::Files),
                  QStringList());
    }
}

INSTANTIATE_TEST_SUITE_P(Monitors, GSettingsPerMonitor, ::testing::ValuesIn(kSpanCases),
                         [](const auto &p) { return std::string(p.param.name); });

// A desktop that refuses the spanned picture never shows it: it is not left behind.
TEST(GSettingsWallpaper, ARefusedSpannedPictureIsRemoved)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QList<MonitorPicture> pictures;
    for (const MonitorInfo &monitor : parseMonitors(QStringLiteral("A:8x8+0+0,B:8x8+8+0"))) {
        const QString path = dir.filePath(monitor.name + QStringLiteral(".bmp"));
        QImage image(monitor.pixelSize(), QImage::Format_RGB32);
        image.fill(Qt::green);
        ASSERT_TRUE(image.save(path, "BMP"));
        pictures << MonitorPicture{monitor, path};
    }
    auto runner = std::make_shared<FakeRunner>();
    // keeps false: the spanned picture's set is accepted but its read-back gives "''", so the
    // apply counts as refused.
    runner->respond = gsettingsStore("picture-options\npicture-uri\n", false);
    QString error;
    EXPECT_FALSE(
        GSettingsWallpaper(GSettingsWallpaper::gnome(), runner).setPerMonitor(pictures, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("没有接受"))) << qPrintable(error);
    // Only the two input pictures remain: the spanned file written for the refused apply was
    // deleted.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("A.bmp"), QStringLiteral("B.bmp")}));
}

// Without a session bus gsettings answers success and keeps nothing: the user is told, and
// the fill mode of the desktop is left as it was.
TEST(GSettingsWallpaper, AValueThatDoesNotReadBackIsAFailureAndTheFillModeStays)
{
    auto runner = std::make_shared<FakeRunner>();
    // The same keep-nothing store, through the single-picture setter.
    runner->respond = gsettingsStore("picture-options\npicture-uri\npicture-uri-dark\n", false);
    QString error;
    EXPECT_FALSE(GSettingsWallpaper(GSettingsWallpaper::gnome(), runner).set(kPath, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("没有接受"))) << qPrintable(error);
    // value(3) is the key for set and get and empty for list-keys; no command may touch
    // picture-options once the picture failed to read back.
    for (const QStringList &command : runner->commands)
        EXPECT_NE(command.value(3), QLatin1String("picture-options"))
            << qPrintable(command.join(' '));
}

struct RealSchemaCase {
    const char *name;
    GSettingsWallpaper::Schema (*schema)();
};

class GSettingsRoundTrip : public ::testing::TestWithParam<RealSchemaCase>
{};

// Whether gsettings can list the schema's keys; its exit status decides and the output is
// discarded.
bool schemaInstalled(ProcessRunner &runner, const GSettingsWallpaper::Schema &schema,
                     QString *error)
{
    return runner.run(QStringLiteral("gsettings"), {QStringLiteral("list-keys"), schema.id},
                      nullptr, error);
}

TEST_P(GSettingsRoundTrip, KeysReadBackAsSet)
{
    // The keyfile back end stores the settings in XDG_CONFIG_HOME and needs no D-Bus.
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    // Declared after config, so destroyed first: the environment is restored before the temporary
    // folder is removed.
    EnvGuard env;
    env.set("GSETTINGS_BACKEND", "keyfile");
    env.set("XDG_CONFIG_HOME", QFile::encodeName(config.path()));

    const GSettingsWallpaper::Schema schema = GetParam().schema();
    ProcessRunner runner;
    QString error;
    // Without the schema on this machine the test is skipped, not failed.
    if (!schemaInstalled(runner, schema, &error))
        GTEST_SKIP() << "schema not installed: " << error.toStdString();

    // Backslashes and quotes too, which a careless quoting would turn into another path.
    const QString path = QStringLiteral("/tmp/x/it's \"壁纸\" \\ 𠀀/Mix-1700000000000.bmp");
    // The back end runs gsettings through its own runner; the local runner only reads values back.
    GSettingsWallpaper backend(schema, std::make_shared<ProcessRunner>());
    ASSERT_TRUE(backend.set(path, &error)) << qPrintable(error);

    // Reads one key and turns gsettings' GVariant text back into the plain string, so quotes and
    // backslashes are compared after unescaping.
    auto get = [&](const QString &key) {
        QByteArray out;
        EXPECT_TRUE(runner.run(QStringLiteral("gsettings"), {QStringLiteral("get"), schema.id, key},
                               &out, &error))
            << qPrintable(error);
        return GSettingsWallpaper::parseVariantString(QString::fromUtf8(out));
    };
    // Expected value: the URI from QUrl for URI schemas, the raw path otherwise.
    const QString picture =
        schema.pictureIsUri ? QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()) : path;
    EXPECT_EQ(get(schema.pictureKey), picture);
    if (schema.pictureIsUri) {
        // Decoding the stored URI gives back the exact path, Chinese, quotes and backslash
        // included.
        EXPECT_EQ(QUrl(get(schema.pictureKey)).toLocalFile(), path);
    }
    if (!schema.darkKey.isEmpty()) {
        EXPECT_EQ(get(schema.darkKey), picture);
    }
    // fill holds the schema's fill mode as the parsed string.
    EXPECT_EQ(get(QStringLiteral("picture-options")), schema.fill);
}

// The real gsettings with a store that keeps nothing between runs, as without a session bus:
// every set succeeds, and the wallpaper must still be reported as not taken.
TEST_P(GSettingsRoundTrip, AStoreThatKeepsNothingIsReported)
{
    EnvGuard env;
    // With the memory back end each gsettings process starts empty, so what one run sets is gone
    // when the next run reads it.
    env.set("GSETTINGS_BACKEND", "memory");
    const GSettingsWallpaper::Schema schema = GetParam().schema();
    ProcessRunner runner;
    QString error;
    if (!schemaInstalled(runner, schema, &error))
        GTEST_SKIP() << "schema not installed: " << error.toStdString();
    GSettingsWallpaper backend(schema, std::make_shared<ProcessRunner>());
    // Every command succeeds, yet the read-back differs, so set must fail with the not-accepted
    // message.
    EXPECT_FALSE(backend.set(QStringLiteral("/tmp/x/Mix-1700000000000.bmp"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("没有接受"))) << qPrintable(error);
}

const RealSchemaCase kRealSchemas[] = {{"Gnome", &GSettingsWallpaper::gnome},
                                       {"Cinnamon", &GSettingsWallpaper::cinnamon},
                                       {"Mate", &GSettingsWallpaper::mate},
                                       {"Ukui", &GSettingsWallpaper::ukui}};

INSTANTIATE_TEST_SUITE_P(Schemas, GSettingsRoundTrip, ::testing::ValuesIn(kRealSchemas),
                         [](const auto &p) { return std::string(p.param.name); });

// ---- KDE Plasma ----

const QString kPrintedByPlasma = QStringLiteral(
    "org.kde.image file:///home/u/it's%20%E5%A3%81%E7%BA%B8/Mix-1700000000000.bmp\n");

// Each desktop prints one "plugin URI" line; two identical lines mean two desktops that both took
// the picture.
TEST(KdeWallpaper, SendsOneScriptForEveryDesktopOverDBus)
{
    auto runner = std::make_shared<FakeRunner>();
    runner->busReply = [](const DBusCall &) {
        return QVariant(kPrintedByPlasma + kPrintedByPlasma);
    };
    QString error;
    ASSERT_TRUE(KdeWallpaper(runner).set(kPath, &error)) << qPrintable(error);
    // The whole apply is one evaluateScript call on Plasma's shell object, the script its single
    // argument.
    ASSERT_EQ(runner->busCalls.size(), 1);
    const DBusCall &call = runner->busCalls.front();
    EXPECT_EQ(call.service, QStringLiteral("org.kde.plasmashell"));
    EXPECT_EQ(call.path, QStringLiteral("/PlasmaShell"));
    EXPECT_EQ(call.interface, QStringLiteral("org.kde.PlasmaShell"));
    EXPECT_EQ(call.method, QStringLiteral("evaluateScript"));
    ASSERT_EQ(call.arguments.size(), 1);
    // The apostrophe the URI keeps becomes an escape: nothing in a name can end the string.
    EXPECT_EQ(call.arguments.front().toString(),
              QStringLiteral(
                  "var image = "
                  "\"file:///home/u/it\\u0027s%20%E5%A3%81%E7%BA%B8/Mix-1700000000000.bmp\";\n"
                  "var all = desktops();\n"
                  "for (var i = 0; i < all.length; ++i) {\n"
                  "    var d = all[i];\n"
                  "    d.wallpaperPlugin = \"org.kde.image\";\n"
                  "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
                  "    d.writeConfig(\"Image\", image);\n"
                  "    d.writeConfig(\"FillMode\", 0);\n"
                  "    print(d.wallpaperPlugin + \" \" + d.readConfig(\"Image\") + \"\\n\");\n"
                  "}\n"));
}

// What Plasma prints back decides: no desktop yet, or one that kept another picture, is no
// wallpaper taken.
TEST(KdeWallpaper, ADesktopThatDoesNotHoldThePictureIsAFailure)
{
    // Two printouts that must fail: nothing printed means no desktop exists yet; a second line
    // with another plugin and an old file means one desktop kept its own, and the message quotes
    // that line as printed.
    const struct {
        const char *name;
        QString printed;
        const char *expected;
    } cases[] = {
        {"no desktop yet", QString(), "还没有可以设置背景的桌面"},
        {"another plugin", kPrintedByPlasma + QStringLiteral("org.kde.color file:///old.png\n"),
         "没有接受新背景：桌面读回的是“org.kde.color file:///old.png”"},
    };
    for (const auto &c : cases) {
        auto runner = std::make_shared<FakeRunner>();
        // Captured by reference; the runner is used only within the same iteration as c.
        runner->busReply = [&](const DBusCall &) { return QVariant(c.printed); };
        QString error;
        EXPECT_FALSE(KdeWallpaper(runner).set(kPath, &error)) << c.name;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.expected))) << c.name << qPrintable(error);
    }
}

TEST(KdeWallpaper, ScriptQuotesEveryCharacterThatCouldEndTheString)
{
    // A path holding '"', an apostrophe, a backslash, a newline, ')', ';' and '('.
    const QString script = KdeWallpaper::script(QStringLiteral("/a\"b'c\\d\ne);x(/p.bmp"));
    const QString first = script.section(QLatin1Char('\n'), 0, 0);
    EXPECT_EQ(first, QStringLiteral("var image = "
                                    "\"file:///a%22b\\u0027c%5Cd%0Ae\\u0029\\u003bx\\u0028/"
                                    "p.bmp\";"));
}

TEST(KdeWallpaper, LockedWidgetsAndOtherRefusalsAreExplained)
{
    auto runner = std::make_shared<FakeRunner>();
    // The bus call fails with this text; Plasma's "Widgets are locked" must become the lock
    // explanation with how to unlock.
    runner->busError = QStringLiteral("“org.kde.plasmashell”拒绝了请求：Widgets are locked");
    QString error;
    EXPECT_FALSE(KdeWallpaper(runner).set(kPath, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("已锁定"))) << qPrintable(error);
    EXPECT_TRUE(error.contains(QStringLiteral("解锁"))) << qPrintable(error);

    runner->busError = QStringLiteral(
        "“org.kde.plasmashell”拒绝了请求：Administrative policies prevent script execution");
    EXPECT_FALSE(KdeWallpaper(runner).set(kPath, &error));
    // "Administrative policies prevent script execution" becomes the administrator-policy message.
    EXPECT_TRUE(error.contains(QStringLiteral("管理员的策略"))) << qPrintable(error);

    runner->busError = QStringLiteral("D-Bus 会话总线上没有“org.kde.plasmashell”服务");
    EXPECT_FALSE(KdeWallpaper(runner).set(kPath, &error));
    // Any other error is passed on whole after the fixed prefix.
    EXPECT_EQ(error, QStringLiteral("无法设置 KDE Plasma 桌面背景：") + runner->busError);
}

// Two monitors as Plasma may number them: the script, run against stand-ins for Plasma's
// desktops() and screenGeometry() in a JavaScript engine, must give each desktop the
// picture of its own monitor, by geometry before number.
MonitorPicture monitorPicture(const char *name, QRect geometry, qreal ratio, bool primary,
                              const QString &path)
{
    // Builds a MonitorPicture whose MonitorInfo leaves its last field empty.
    return {MonitorInfo{QString::fromLatin1(name), geometry, ratio, primary, {}}, path};
}

const QString kSecondPath = QStringLiteral("/home/u/it's 壁纸/Mix-1700000000000.2.bmp");

TEST(KdeWallpaper, EveryDesktopGetsThePictureOfItsOwnScreen)
{
    // node found on PATH; without it the test is skipped.
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty())
        GTEST_SKIP() << "no JavaScript engine (node) to run the script in";
    // DP-1, the primary, sits at x 1280; HDMI-2 at the origin with ratio 2.
    const QList<MonitorPicture> pictures = {
        monitorPicture("DP-1", QRect(1280, 0, 1920, 1080), 1, true, kPath),
        monitorPicture("HDMI-2", QRect(0, 0, 1280, 720), 2, false, kSecondPath)};
    // Plasma numbered the screens before the primary changed: its screen 0 is our second
    // monitor, its screen 1 our primary, so numbers alone would swap the pictures. Screen 2
    // has a geometry no monitor has (changed in between) and a number past our list: the
    // primary's picture; so has -1, a desktop of another activity on no screen.
    const QString stand = QStringLiteral(
        "var screens = [{x: 0, y: 0, width: 1280, height: 720},"
        " {x: 1280, y: 0, width: 1920, height: 1080}, {x: 0, y: 0, width: 800, height: 600}];\n"
        "function screenGeometry(s) { return screens[s]; }\n"
        "function desk(screen) { return {screen: screen, config: {}, wallpaperPlugin: \"\","
        " writeConfig: function(k, v) { this.config[k] = v; },"
        " readConfig: function(k) { return this.config[k]; } }; }\n"
        "var made = [desk(1), desk(0), desk(2), desk(-1)];\n"
        "function desktops() { return made; }\n"
        "function print(text) { process.stdout.write(text); }\n");
    const QString report = QStringLiteral(
        "\nmade.forEach(function(d) { console.log(d.screen + \" \" + d.config.FillMode + "
        "\" \" + d.config.Image); });\n");
    QProcess js;
    // The definitions, the script under test and the report run as one program under node -e.
    js.start(node, {QStringLiteral("-e"), stand + KdeWallpaper::script(pictures) + report});
    // 30-second limit, so a hang fails the test instead of stalling it.
    ASSERT_TRUE(js.waitForFinished(30000));
    ASSERT_EQ(js.exitCode(), 0) << js.readAllStandardError().toStdString();
    const QString first = QString::fromLatin1(QUrl::fromLocalFile(kPath).toEncoded());
    const QString second = QString::fromLatin1(QUrl::fromLocalFile(kSecondPath).toEncoded());
    const QStringList lines =
        QString::fromUtf8(js.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString plugin = QStringLiteral("org.kde.image ");
    // The first four lines are the script's own prints in desktops() order. In the report, screen
    // 1 has DP-1's geometry, so the first picture; screen 0 matches HDMI-2's 1280×720 at the
    // origin, the second; screen 2's 800×600 matches neither and its number has no entry, so the
    // first; -1 also gets the first. FillMode is 2 for every desktop, where the single-picture
    // script writes 0.
    EXPECT_EQ(lines,
              (QStringList{plugin + first, plugin + second, plugin + first, plugin + first,
                           QStringLiteral("1 2 ") + first, QStringLiteral("0 2 ") + second,
                           QStringLiteral("2 2 ") + first, QStringLiteral("-1 2 ") + first}));
}

TEST(KdeWallpaper, PerScreenPicturesAreCheckedAgainstWhatPlasmaPrints)
{
    // Two monitors at ratio 1, side by side.
    const QList<MonitorPicture> pictures = {
        monitorPicture("DP-1", QRect(0, 0, 1920, 1080), 1, true, kPath),
        monitorPicture("DP-2", QRect(1920, 0, 1280, 1024), 1, false, kSecondPath)};
    const QString first = QStringLiteral("org.kde.image ") +
                          QString::fromLatin1(QUrl::fromLocalFile(kPath).toEncoded());
    const QString second = QStringLiteral("org.kde.image ") +
                           QString::fromLatin1(QUrl::fromLocalFile(kSecondPath).toEncoded());
    const struct {
        const char *name;
        QString printed;
        bool ok;
    } cases[] = {
        {"both taken", first + "\n" + second + "\n", true},
        {"one kept its own", first + "\norg.kde.image file:///old.png\n", false},
        {"no desktop", QString(), false},
    };
    // Each case gets a new runner and exactly one bus call carrying exactly script(pictures); both
    // lines matching our pictures succeed, while an old picture on one line or no line at all
    // fails.
    for (const auto &c : cases) {
        auto runner = std::make_shared<FakeRunner>();
        runner->busReply = [&](const DBusCall &) { return QVariant(c.printed); };
        QString error;
        EXPECT_EQ(KdeWallpaper(runner).setPerMonitor(pictures, &error), c.ok) << c.name;
        ASSERT_EQ(runner->busCalls.size(), 1) << c.name;
        EXPECT_EQ(runner->busCalls.front().arguments.value(0).toString(),
                  KdeWallpaper::script(pictures))
            << c.name;
    }
    // The names stay inside their string literals, whatever they hold.
    const QString script = KdeWallpaper::script(pictures);
    // Each monitor is an object literal with x, y, w, h from its geometry and its image URI
    // escaped as in the single-picture script.
    EXPECT_TRUE(script.contains(QStringLiteral(
        "{x: 1920, y: 0, w: 1280, h: 1024, image: "
        "\"file:///home/u/it\\u0027s%20%E5%A3%81%E7%BA%B8/Mix-1700000000000.2.bmp\"}")))
        << qPrintable(script);
}

// ---- XFCE ----

QStringList xfset(const QString &property, const char *type, const QString &value)
{
    // xfconf-query on channel xfce4-desktop: -p the property, -n creates it if missing, -t its
    // type, -s the value.
    return {QStringLiteral("xfconf-query"),
            QStringLiteral("-c"),
            QStringLiteral("xfce4-desktop"),
            QStringLiteral("-p"),
            property,
            QStringLiteral("-n"),
            QStringLiteral("-t"),
            QString::fromLatin1(type),
            QStringLiteral("-s"),
            value};
}

// Lists every property of the channel; each XFCE apply starts with it.
const QStringList kXfList = {QStringLiteral("xfconf-query"), QStringLiteral("-c"),
                             QStringLiteral("xfce4-desktop"), QStringLiteral("-l")};

// The stored keys decide: each monitor and workspace path listed gets last-image set to the
// picture and image-style 3, while /desktop-icons is not a backdrop and gets nothing. The
// constructor's "ignored" monitor gets no command because stored keys exist.
TEST(XfceWallpaper, SetsEveryStoredMonitorAndWorkspace)
{
    auto runner = std::make_shared<FakeRunner>();
    runner->respond = [](const QStringList &command) {
        if (command.contains(QLatin1String("-l")))
            return FakeRunner::Reply{true,
                                     "/backdrop/screen0/monitoreDP-1/workspace0/color-style\n"
                                     "/backdrop/screen0/monitoreDP-1/workspace0/last-image\n"
                                     "/backdrop/screen0/monitorHDMI-2/workspace1/last-image\n"
                                     "/desktop-icons/style\n",
                                     {}};
        return FakeRunner::Reply{};
    };
    QString error;
    ASSERT_TRUE(XfceWallpaper(runner, {QStringLiteral("ignored")}).set(kPath, &error))
        << qPrintable(error);
    const QString a = QStringLiteral("/backdrop/screen0/monitoreDP-1/workspace0/");
    const QString b = QStringLiteral("/backdrop/screen0/monitorHDMI-2/workspace1/");
    EXPECT_EQ(runner->commands,
              (QList<QStringList>{kXfList, xfset(a + "last-image", "string", kPath),
                                  xfset(a + "image-style", "int", "3"),
                                  xfset(b + "last-image", "string", kPath),
                                  xfset(b + "image-style", "int", "3")}));
}

TEST(XfceWallpaper, ANewDesktopGetsAPictureForEachScreen)
{
    auto runner = std::make_shared<FakeRunner>();
    QString error;
    // The default reply lists nothing, so the constructor's monitor VGA-1 gets workspace0.
    ASSERT_TRUE(XfceWallpaper(runner, {QStringLiteral("VGA-1")}).set(kPath, &error))
        << qPrintable(error);
    const QString a = QStringLiteral("/backdrop/screen0/monitorVGA-1/workspace0/");
    EXPECT_EQ(runner->commands,
              (QList<QStringList>{kXfList, xfset(a + "last-image", "string", kPath),
                                  xfset(a + "image-style", "int", "3")}));

    runner->commands.clear();
    // No stored keys and no known monitor leave nowhere to write; the failure comes after the
    // listing alone.
    EXPECT_FALSE(XfceWallpaper(runner, {}).set(kPath, &error));
    EXPECT_TRUE(hasChinese(error)) << qPrintable(error);
    EXPECT_EQ(runner->commands, (QList<QStringList>{kXfList}));
}

// Each connected monitor's own keys, every stored workspace of it, zoomed; a monitor whose
// name another begins with is not confused with it; one never stored gets its first
// workspace; a monitor not connected keeps its picture.
TEST(XfceWallpaper, EachMonitorGetsItsOwnPictureOnEveryStoredWorkspace)
{
    auto runner = std::make_shared<FakeRunner>();
    // HDMI-1 has workspaces 0 and 2, its image-style line repeating workspace0; HDMI-10 merely
    // starts with "HDMI-1"; GONE-7 is not among the pictures.
    runner->respond = [](const QStringList &command) {
        if (command.contains(QLatin1String("-l")))
            return FakeRunner::Reply{true,
                                     "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n"
                                     "/backdrop/screen0/monitorHDMI-1/workspace2/last-image\n"
                                     "/backdrop/screen0/monitorHDMI-10/workspace0/last-image\n"
                                     "/backdrop/screen0/monitorGONE-7/workspace0/last-image\n"
                                     "/backdrop/screen0/monitorHDMI-1/workspace0/image-style\n",
                                     {}};
        return FakeRunner::Reply{};
    };
    const QList<MonitorPicture> pictures = {
        monitorPicture("HDMI-1", QRect(0, 0, 1920, 1080), 1, true, kPath),
        monitorPicture("DP-3", QRect(1920, 0, 1280, 1024), 1, false, kSecondPath)};
    QString error;
    ASSERT_TRUE(XfceWallpaper(runner, {}).setPerMonitor(pictures, &error)) << qPrintable(error);
    const QString a = QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace0/");
    const QString b = QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace2/");
    const QString c = QStringLiteral("/backdrop/screen0/monitorDP-3/workspace0/");
    // HDMI-1 gets its picture on workspaces 0 and 2, DP-3, never stored, on workspace 0, all with
    // image-style 5; HDMI-10 and GONE-7 get no command.
    EXPECT_EQ(
        runner->commands,
        (QList<QStringList>{
            kXfList, xfset(a + "last-image", "string", kPath), xfset(a + "image-style", "int", "5"),
            xfset(b + "last-image", "string", kPath), xfset(b + "image-style", "int", "5"),
            xfset(c + "last-image", "string", kSecondPath), xfset(c + "image-style", "int", "5")}));

    // A name that would reach into another property is refused before anything is written,
    // even for the monitors before it.
    runner->commands.clear();
    // "../x" as a monitor name would make a property path leave its monitor; the whole call fails
    // with only the listing run, so HDMI-1 is not written either.
    EXPECT_FALSE(
        XfceWallpaper(runner, {})
            .setPerMonitor({monitorPicture("HDMI-1", QRect(0, 0, 10, 10), 1, true, kPath),
                            monitorPicture("../x", QRect(10, 0, 10, 10), 1, false, kSecondPath)},
                           &error));
    EXPECT_TRUE(hasChinese(error)) << qPrintable(error);
    EXPECT_EQ(runner->commands, (QList<QStringList>{kXfList}));
}

TEST(XfceWallpaper, AFailedQueryIsReported)
{
    auto runner = std::make_shared<FakeRunner>();
    runner->respond = [](const QStringList &) {
        // Every xfconf-query run fails with this text.
        return FakeRunner::Reply{false, {}, QStringLiteral("无法运行“xfconf-query”")};
    };
    QString error;
    EXPECT_FALSE(XfceWallpaper(runner, {QStringLiteral("VGA-1")}).set(kPath, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("无法运行“xfconf-query”"))) << qPrintable(error);
    // The failed listing is the only command.
    EXPECT_EQ(runner->commands.size(), 1);
}

// Needs a session bus of its own: run by the desktop_xfconf test inside dbus-run-session.
class OwnSessionBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Runs only when TEVUNA_OWN_SESSION_BUS is exactly "1".
        if (qEnvironmentVariable("TEVUNA_OWN_SESSION_BUS") != QLatin1String("1"))
            GTEST_SKIP() << "runs only inside dbus-run-session (test desktop_dbus_session)";
    }
};

TEST_F(OwnSessionBus, XfconfPropertiesReadBackAsSet)
{
    ProcessRunner runner;
    QString error;
    // Runs xfconf-query on the xfce4-desktop channel with the given arguments, recording a failure
    // without stopping the test; out, when given, receives the printout.
    auto query = [&](const QStringList &args, QByteArray *out = nullptr) {
        EXPECT_TRUE(runner.run(
            QStringLiteral("xfconf-query"),
            QStringList{QStringLiteral("-c"), QStringLiteral("xfce4-desktop")} + args, out, &error))
            << qPrintable(error);
    };
    // A store left by an earlier run is emptied; an empty one has nothing to remove.
    runner.run(QStringLiteral("xfconf-query"),
               {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"),
                QStringLiteral("/backdrop"), QStringLiteral("-r"), QStringLiteral("-R")},
               nullptr, nullptr);
    const QString a = QStringLiteral("/backdrop/screen0/monitorDP-1/workspace0/");
    const QString b = QStringLiteral("/backdrop/screen0/monitorDP-2/workspace3/");
    // Seeds two monitor and workspace pairs with an old picture; the back end below gets no
    // monitors, so these stored keys are all it can find.
    for (const QString &key : {a, b})
        query({QStringLiteral("-p"), key + "last-image", QStringLiteral("-n"), QStringLiteral("-t"),
               QStringLiteral("string"), QStringLiteral("-s"),
               QStringLiteral("/usr/share/old.png")});

    const QString path = QStringLiteral("/tmp/it's 壁纸/Mix-1700000000000.bmp");
    ASSERT_TRUE(XfceWallpaper(std::make_shared<ProcessRunner>(), {}).set(path, &error))
        << qPrintable(error);
    for (const QString &key : {a, b}) {
        QByteArray image;
        QByteArray style;
        query({QStringLiteral("-p"), key + "last-image"}, &image);
        query({QStringLiteral("-p"), key + "image-style"}, &style);
        // Trimmed, as xfconf-query ends its printout with a newline.
        EXPECT_EQ(QString::fromUtf8(image).trimmed(), path) << qPrintable(key);
        // 3, the single-picture style also expected in SetsEveryStoredMonitorAndWorkspace.
        EXPECT_EQ(style.trimmed(), QByteArray("3")) << qPrintable(key);
    }
}

TEST_F(OwnSessionBus, PlasmaAbsentFromTheBusIsReported)
{
    QString error;
    EXPECT_FALSE(KdeWallpaper(std::make_shared<ProcessRunner>()).set(kPath, &error));
    // On a private bus Plasma is absent, and the real runner's error follows the prefix word for
    // word.
    EXPECT_EQ(error, QStringLiteral("无法设置 KDE Plasma 桌面背景："
                                    "D-Bus 会话总线上没有“org.kde.plasmashell”服务"));
}

// ---- LXQt and LXDE (pcmanfm-qt, pcmanfm) ----

enum class Pcmanfm { Qt, Gtk };

// What the running desktop does with the command: writes this text as its settings, or not.
struct PcmanfmCase {
    const char *name;
    Pcmanfm desktop;
    bool running;     // pcmanfm-qt's name on the bus, pcmanfm's socket
    QString busError; // the bus cannot be asked
    // The command that sets the wallpaper fails.
    bool commandFails;
    // The settings the desktop writes; %1 is the picture it was given. Empty: it writes none.
    QString written;
    // Whether set must report success.
    bool shown;
    // Text the error must contain when shown is false; empty otherwise.
    const char *errorPart;
};

class PcmanfmCommands : public ::testing::TestWithParam<PcmanfmCase>
{};

// A stand-in for the running desktop: the picture of its --set-wallpaper goes into its
// profile's settings file as the case says.
std::function<FakeRunner::Reply(const QStringList &)>
pcmanfmDesktop(const QString &file, const QString &written, bool fails)
{
    // When fails is set every command fails with the exit message. Otherwise each --set-wallpaper=
    // argument writes written into the settings file, %1 replaced by the text after the
    // 16-character prefix, creating folders first; an empty written leaves no file.
    return [=](const QStringList &command) {
        if (fails)
            return FakeRunner::Reply{false, {}, QStringLiteral("程序异常退出")};
        for (const QString &argument : command) {
            if (written.isEmpty() || !argument.startsWith(QLatin1String("--set-wallpaper=")))
                continue;
            QDir().mkpath(QFileInfo(file).path());
            QFile settings(file);
            if (settings.open(QIODevice::WriteOnly))
                settings.write(written.arg(argument.mid(16)).toUtf8());
        }
        return FakeRunner::Reply{};
    };
}

TEST_P(PcmanfmCommands, HandsThePictureOverAndBelievesOnlyTheSettingsFile)
{
    const PcmanfmCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = dir.filePath(QStringLiteral("config"));
    const QString socket = dir.filePath(QStringLiteral("pcmanfm-socket--0"));
    // pcmanfm counts as running when its socket file exists, so the socket is created only for a
    // running LXDE case.
    if (c.running && c.desktop == Pcmanfm::Gtk) {
        QFile file(socket);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    auto runner = std::make_shared<FakeRunner>();
    runner->busError = c.busError;
    // The bus answer to NameHasOwner: whether pcmanfm-qt holds its name.
    runner->busReply = [&](const DBusCall &) { return QVariant(c.running); };
    std::unique_ptr<DesktopWallpaper> backend;
    QStringList command;
    if (c.desktop == Pcmanfm::Qt) {
        runner->respond = pcmanfmDesktop(config + QStringLiteral("/pcmanfm-qt/lxqt/settings.conf"),
                                         c.written, c.commandFails);
        // The LXQt settings file sits under config/pcmanfm-qt/lxqt, the profile the command names.
        backend = std::make_unique<LxqtWallpaper>(runner, config, 0);
        command = QStringList{QStringLiteral("pcmanfm-qt"), QStringLiteral("--profile=lxqt")};
    } else {
        runner->respond =
            pcmanfmDesktop(config + QStringLiteral("/pcmanfm/LXDE/desktop-items-0.conf"), c.written,
                           c.commandFails);
        // LXDE reads config/pcmanfm/LXDE/desktop-items-0.conf and looks for the desktop through
        // socket.
        backend = std::make_unique<LxdeWallpaper>(runner, config, socket, 0);
        command = QStringList{QStringLiteral("pcmanfm")};
    }
    // Both commands ask for stretch.
    command << QStringLiteral("--set-wallpaper=") + kPath
            << QStringLiteral("--wallpaper-mode=stretch");

    QString error;
    EXPECT_EQ(backend->set(kPath, &error), c.shown) << qPrintable(error);
    if (c.shown) {
        EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    } else {
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.errorPart))) << qPrintable(error);
        EXPECT_TRUE(hasChinese(error)) << qPrintable(error);
    }
    // Nothing runs where no desktop would take it.
    const bool reached = c.running && c.busError.isEmpty();
    EXPECT_EQ(runner->commands, reached ? QList<QStringList>{command} : QList<QStringList>{});
    // LXQt asks the bus once, NameHasOwner for org.pcmanfm.PCManFM, even when the bus fails; LXDE
    // never uses the bus.
    if (c.desktop == Pcmanfm::Qt) {
        ASSERT_EQ(runner->busCalls.size(), 1);
        EXPECT_EQ(runner->busCalls[0].method, QStringLiteral("NameHasOwner"));
        EXPECT_EQ(runner->busCalls[0].arguments,
                  QVariantList{QStringLiteral("org.pcmanfm.PCManFM")});
    } else {
        EXPECT_TRUE(runner->busCalls.isEmpty());
    }
}

// What pcmanfm-qt writes when it takes the picture, %1 being the path it got.
const QString kQtSettings = QStringLiteral("[Desktop]\nWallpaper=%1\nWallpaperMode=stretch\n");
// What pcmanfm writes with one picture for every workspace.
const QString kGtkSettings =
    QStringLiteral("[*]\nwallpaper_mode=stretch\nwallpaper_common=1\nwallpaper=%1\n");

// Only the settings file decides. The picture must be the value of Wallpaper (LXQt), or of
// wallpaper, or of a numbered wallpaperN when wallpaper_common is 0 (LXDE); the path in a comment
// or in folder does not count, and QSettings' escaped form of the path must still match.
const PcmanfmCase kPcmanfmCases[] = {
    {"LxqtTakesIt", Pcmanfm::Qt, true, {}, false, kQtSettings, true, ""},
    // QSettings as Qt 5 writes it: every character beyond ASCII escaped.
    {"LxqtEscapedPathReadsBack",
     Pcmanfm::Qt,
     true,
     {},
     false,
     QStringLiteral("[Desktop]\nWallpaper=\"/home/u/it's \\x58c1\\x7eb8/Mix-1700000000000.bmp\"\n"),
     true,
     ""},
    {"LxqtNotRunning", Pcmanfm::Qt, false, {}, false, kQtSettings, false, "没有运行"},
    {"LxqtNoBus", Pcmanfm::Qt, true, QStringLiteral("无法连接 D-Bus 会话总线"), false, kQtSettings,
     false, "无法查看 LXQt 桌面是否在运行：无法连接 D-Bus 会话总线"},
    {"LxqtCommandFails",
     Pcmanfm::Qt,
     true,
     {},
     true,
     kQtSettings,
     false,
     "无法设置 LXQt 桌面壁纸：程序异常退出"},
    // A file-manager instance without a desktop keeps the picture to itself.
    {"LxqtNothingSaved", Pcmanfm::Qt, true, {}, false, {}, false, "没有接受新壁纸"},
    {"LxqtAnotherPictureSaved",
     Pcmanfm::Qt,
     true,
     {},
     false,
     QStringLiteral("[Desktop]\nWallpaper=/old.png\n# %1\n"),
     false,
     "没有接受新壁纸"},
    {"LxdeTakesIt", Pcmanfm::Gtk, true, {}, false, kGtkSettings, true, ""},
    {"LxdeWorkspaceOfItsOwn",
     Pcmanfm::Gtk,
     true,
     {},
     false,
     QStringLiteral("[*]\nwallpaper_common=0\nwallpapers_configured=2\nwallpaper0=/old.png\n"
                    "wallpaper1=%1\n"),
     true,
     ""},
    {"LxdeNotRunning", Pcmanfm::Gtk, false, {}, false, kGtkSettings, false, "没有运行"},
    {"LxdeCommandFails",
     Pcmanfm::Gtk,
     true,
     {},
     true,
     kGtkSettings,
     false,
     "无法设置 LXDE 桌面壁纸：程序异常退出"},
    {"LxdeNothingSaved", Pcmanfm::Gtk, true, {}, false, {}, false, "没有接受新壁纸"},
    // The folder of the picture is not the picture.
    {"LxdeOtherKeyHoldsThePath",
     Pcmanfm::Gtk,
     true,
     {},
     false,
     QStringLiteral("[*]\nwallpaper=/old.png\nfolder=%1\n"),
     false,
     "没有接受新壁纸"},
};

INSTANTIATE_TEST_SUITE_P(Outcomes, PcmanfmCommands, ::testing::ValuesIn(kPcmanfmCases),
                         [](const auto &p) { return std::string(p.param.name); });

// pcmanfm-qt's one window spans every monitor: the spanned picture, stretched over it, is
// each picture unscaled on its monitor; a profile that draws each screen apart gets the first
// picture instead, and the spanned one is not left behind. pcmanfm's command reaches the
// first monitor's desktop only: it gets the first picture.
struct PcmanfmMonitorsCase {
    const char *name;
    Pcmanfm desktop;
    // "true" or "false" for pcmanfm-qt, empty for LXDE.
    const char *perScreen; // pcmanfm-qt's PerScreenWallpaper
    // File names handed over by --set-wallpaper, in order.
    QStringList shownFiles;
    // Files left in the folder afterwards.
    QStringList leftFiles;
};

class PcmanfmMonitors : public ::testing::TestWithParam<PcmanfmMonitorsCase>
{};

TEST_P(PcmanfmMonitors, ShowsWhatTheDesktopCanShow)
{
    const PcmanfmMonitorsCase &c = GetParam();
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/it's 壁纸 XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    QList<MonitorPicture> pictures;
    const QStringList names{QStringLiteral("Mix-1700000000000.bmp"),
                            QStringLiteral("Mix-1700000000000.2.bmp")};
    const QList<MonitorInfo> monitors = parseMonitors(QStringLiteral("A:64x48+0+0*,B:32x64+64+0"));
    for (qsizetype k = 0; k < monitors.size(); ++k) {
        QImage image(monitors[k].pixelSize(), QImage::Format_RGB32);
        image.fill(k == 0 ? Qt::red : Qt::blue);
        ASSERT_TRUE(image.save(dir.filePath(names[k]), "BMP"));
        pictures << MonitorPicture{monitors[k], dir.filePath(names[k])};
    }
    const QString config = dir.filePath(QStringLiteral("config"));
    const QString socket = dir.filePath(QStringLiteral("socket"));
    auto runner = std::make_shared<FakeRunner>();
    // pcmanfm-qt is always reported running.
    runner->busReply = [](const DBusCall &) { return QVariant(true); };
    std::unique_ptr<DesktopWallpaper> backend;
    if (c.desktop == Pcmanfm::Qt) {
        // The written settings quote the path and carry the case's PerScreenWallpaper.
        runner->respond =
            pcmanfmDesktop(config + QStringLiteral("/pcmanfm-qt/lxqt/settings.conf"),
                           QStringLiteral("[Desktop]\nWallpaper=\"%1\"\nPerScreenWallpaper=") +
                               QLatin1String(c.perScreen) + QLatin1Char('\n'),
                           false);
        backend = std::make_unique<LxqtWallpaper>(runner, config, 0);
    } else {
        // Creating the socket file marks pcmanfm as running.
        QFile file(socket);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        runner->respond =
            pcmanfmDesktop(config + QStringLiteral("/pcmanfm/LXDE/desktop-items-0.conf"),
                           QStringLiteral("[*]\nwallpaper=%1\n"), false);
        backend = std::make_unique<LxdeWallpaper>(runner, config, socket, 0);
    }
    QString error;
    ASSERT_TRUE(backend->setPerMonitor(pictures, &error)) << qPrintable(error);

    QStringList shown;
    // Collects the name after --set-wallpaper= from every command, in order.
    for (const QStringList &command : runner->commands) {
        for (const QString &argument : command) {
            if (argument.startsWith(QLatin1String("--set-wallpaper=")))
                shown << QFileInfo(argument.mid(16)).fileName();
        }
    }
    EXPECT_EQ(shown, c.shownFiles);
    QStringList left = QDir(dir.path()).entryList(QDir::Files);
    EXPECT_EQ(left, c.leftFiles);
    // Where the spanned picture stays it is 96×64: A's red 64×48 at the left, B's blue from x 64.
    if (c.leftFiles.contains(QStringLiteral("Mix-1700000000000.span.bmp"))) {
        // A at the left, B beside it, as they lie.
        const QImage span(dir.filePath(QStringLiteral("Mix-1700000000000.span.bmp")));
        EXPECT_EQ(span.size(), QSize(96, 64));
        EXPECT_EQ(span.pixelColor(63, 47), QColor(Qt::red));
        EXPECT_EQ(span.pixelColor(64, 0), QColor(Qt::blue));
    }
}

// LxqtSpansTwo hands over only the spanned picture and keeps it. PerScreenWallpaper=true appears
// only in the file written after the first command, so the spanned picture goes first, then the
// first picture, and the spanned file is removed. LXDE gets the first picture alone and no spanned
// file is made; socket is listed because it sits in the same folder.
const PcmanfmMonitorsCase kPcmanfmMonitorsCases[] = {
    {"LxqtSpansTwo",
     Pcmanfm::Qt,
     "false",
     {QStringLiteral("Mix-1700000000000.span.bmp")},
     {QStringLiteral("Mix-1700000000000.2.bmp"), QStringLiteral("Mix-1700000000000.bmp"),
      QStringLiteral("Mix-1700000000000.span.bmp")}},
    {"LxqtPerScreenGetsTheFirst",
     Pcmanfm::Qt,
     "true",
     {QStringLiteral("Mix-1700000000000.span.bmp"), QStringLiteral("Mix-1700000000000.bmp")},
     {QStringLiteral("Mix-1700000000000.2.bmp"), QStringLiteral("Mix-1700000000000.bmp")}},
    {"LxdeFirstMonitorOnly",
     Pcmanfm::Gtk,
     "",
     {QStringLiteral("Mix-1700000000000.bmp")},
     {QStringLiteral("Mix-1700000000000.2.bmp"), QStringLiteral("Mix-1700000000000.bmp"),
      QStringLiteral("socket")}},
};

INSTANTIATE_TEST_SUITE_P(Monitors, PcmanfmMonitors, ::testing::ValuesIn(kPcmanfmMonitorsCases),
                         [](const auto &p) { return std::string(p.param.name); });

// ---- sway ----

// A picture that really exists: the back end decodes it before it hands it over.
QString writePicture(const QTemporaryDir &dir, const QString &name)
{
    // A real 4×3 red BMP with its parent folders, since the sway back end decodes the picture
    // first; EXPECT rather than ASSERT because the helper returns a value.
    const QString path = dir.filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QImage image(4, 3, QImage::Format_RGB888);
    image.fill(Qt::red);
    EXPECT_TRUE(image.save(path, "BMP"));
    return path;
}

TEST(SwayWallpaper, OwnClientReplacesThePreviousOneOnlyOnceItShowsThePicture)
{
    QTemporaryDir dir;
    const QString picture = writePicture(dir, QStringLiteral("it's 壁纸/Mix.bmp"));
    // Where the back end remembers its swaybg process.
    const QString pidFile = dir.filePath(QStringLiteral("tevuna-swaybg.pid"));
    auto runner = std::make_shared<FakeRunner>();
    // No socket is given, so the back end runs swaybg itself.
    SwayWallpaper backend(runner, dir.path());
    EXPECT_FALSE(backend.needsFreshPath());
    const QStringList command = {QStringLiteral("swaybg"),
                                 QStringLiteral("-o"),
                                 QStringLiteral("*"),
                                 QStringLiteral("-i"),
                                 picture,
                                 QStringLiteral("-m"),
                                 QStringLiteral("stretch")};
    QString error;
    ASSERT_TRUE(backend.set(picture, &error)) << qPrintable(error);
    // The runner logs each start with the process number it gave, 1000 first.
    EXPECT_EQ(runner->events, QStringList{QStringLiteral("start 1000")});

    // A later run of the program finds its client through the file.
    SwayWallpaper later(runner, dir.path());
    ASSERT_TRUE(later.set(picture, &error)) << qPrintable(error);
    // A second instance reads 1000 from the pid file, starts 1001, and only then stops 1000, so
    // the old client leaves only after the new one runs.
    EXPECT_EQ(runner->events,
              (QStringList{QStringLiteral("start 1000"), QStringLiteral("start 1001"),
                           QStringLiteral("stop 1000 swaybg")}));
    EXPECT_EQ(runner->commands, (QList<QStringList>{command, command}));

    // A client that exits at once (a picture swaybg cannot load) or cannot start leaves the
    // one on screen running and remembered, and the user is told.
    runner->exited << 1002;
    EXPECT_FALSE(later.set(picture, &error));
    EXPECT_EQ(error,
              QStringLiteral("无法设置 sway 桌面背景：swaybg 无法显示该图片，原来的背景保持不变"));
    // Now the start itself fails and adds no event, so the log holds four: start 1000, start 1001,
    // stop 1000 and start 1002.
    runner->startSucceeds = false;
    EXPECT_FALSE(later.set(picture, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("无法设置 sway 桌面背景："))) << qPrintable(error);
    EXPECT_EQ(runner->events.size(), 4);
    EXPECT_FALSE(runner->events.contains(QStringLiteral("stop 1001 swaybg")));
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The pid file still names 1001, the client on screen.
    EXPECT_EQ(file.readAll(), QByteArray("1001"));
}

TEST(SwayWallpaper, SwayGetsAPlainLinkAndItsAnswerDecides)
{
    QTemporaryDir dir;
    // sway would run the command in this name if it saw it.
    const QString picture = writePicture(dir, QStringLiteral("$(touch x) \"壁纸\"/Mix.bmp"));
    // The fixed link name in the runtime folder that sway is given instead of the picture's own
    // path.
    const QString link = dir.filePath(QStringLiteral("tevuna-wallpaper.bmp"));
    auto runner = std::make_shared<FakeRunner>();
    QByteArray answer = R"([ { "success": true } ])";
    QString failure;
    // answer and failure are captured by reference, so changing them below changes the next reply.
    runner->respond = [&](const QStringList &) {
        return FakeRunner::Reply{failure.isEmpty(), answer, failure};
    };
    SwayWallpaper backend(runner, dir.path(), QStringLiteral("/run/user/1000/sway-ipc.sock"));
    QString error;
    ASSERT_TRUE(backend.set(picture, &error)) << qPrintable(error);
    ASSERT_EQ(runner->commands.size(), 1);
    // swaymsg talks to the given socket; "--" ends its options, then the output command with the
    // link and stretch.
    EXPECT_EQ(runner->commands[0],
              (QStringList{QStringLiteral("swaymsg"), QStringLiteral("-s"),
                           QStringLiteral("/run/user/1000/sway-ipc.sock"), QStringLiteral("--"),
                           QStringLiteral("output"), QStringLiteral("*"), QStringLiteral("bg"),
                           link, QStringLiteral("stretch")}));
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), picture);
    EXPECT_TRUE(runner->events.isEmpty()); // no client of our own behind sway's

    // The next apply points the same link elsewhere.
    const QString other = writePicture(dir, QStringLiteral("other.bmp"));
    ASSERT_TRUE(backend.set(other, &error)) << qPrintable(error);
    // The same link, pointing at the new picture.
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), other);

    struct Case {
        const char *name;
        QByteArray answer;
        QString failure;
        QString expected;
    };
    // A refusal in sway's JSON answer gives its "error" text, a failed swaymsg gives the runner's
    // error, an empty answer the no-answer message; all follow the same prefix.
    const Case cases[] = {
        {"refused",
         R"([{"success": false, "error": "Invalid output"}])",
         {},
         QStringLiteral("无法设置 sway 桌面背景：Invalid output")},
        {"swaymsg failed",
         {},
         QStringLiteral("“swaymsg”执行失败（退出码 1）"),
         QStringLiteral("无法设置 sway 桌面背景：“swaymsg”执行失败（退出码 1）")},
        {"no answer", "", {}, QStringLiteral("无法设置 sway 桌面背景：sway 没有回答")},
    };
    for (const Case &c : cases) {
        answer = c.answer;
        failure = c.failure;
        EXPECT_FALSE(backend.set(other, &error)) << c.name;
        EXPECT_EQ(error, c.expected) << c.name;
    }
}

TEST(SwayWallpaper, WhatSwayCannotTakeIsRefusedBeforeAnythingRuns)
{
    QTemporaryDir dir;
    const QString picture = writePicture(dir, QStringLiteral("Mix.bmp"));
    auto runner = std::make_shared<FakeRunner>();
    QString error;

    // sway and swaybg go on for a path they cannot open or decode, and show grey.
    const QString missing = dir.filePath(QStringLiteral("gone.bmp"));
    const QString broken = dir.filePath(QStringLiteral("broken.bmp"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // "BM" followed by 60 filler bytes: a file that starts like a BMP but cannot be decoded.
        file.write(QByteArray("BM") + QByteArray(60, '\x7f'));
    }
    // Once without a socket, own swaybg, and once through sway: both check the picture before
    // running anything.
    for (const QString &socket : {QString(), QStringLiteral("/run/sway.sock")}) {
        EXPECT_FALSE(SwayWallpaper(runner, dir.path(), socket).set(missing, &error));
        EXPECT_EQ(error,
                  QStringLiteral("无法设置 sway 桌面背景：无法读取壁纸图片“%1”").arg(missing));
        EXPECT_FALSE(SwayWallpaper(runner, dir.path(), socket).set(broken, &error));
        EXPECT_EQ(
            error,
            QStringLiteral("无法设置 sway 桌面背景：壁纸图片“%1”已损坏，无法显示").arg(broken));
    }
    // Through sway, a runtime folder whose name holds a space and Chinese is refused even for a
    // good picture, with the message checked below.
    const QString odd = dir.filePath(QStringLiteral("运行 目录"));
    QDir().mkpath(odd);
    EXPECT_FALSE(SwayWallpaper(runner, odd, QStringLiteral("/run/sway.sock")).set(picture, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("sway 不能原样接受"))) << qPrintable(error);
    // No call in the whole test ran a command.
    EXPECT_TRUE(runner->commands.isEmpty());
}

// One picture per output, through sway or through a client of our own: the commands for two
// outputs, each picture behind a link of its own name (sway) or given as it is (swaybg).
struct SwayMonitorsCase {
    const char *name;
    const char *socket; // empty: our own client
    // The commands, with %1/%2 for the pictures and %L for the runtime folder.
    QList<QStringList> expected;
};

class SwayMonitors : public ::testing::TestWithParam<SwayMonitorsCase>
{};

TEST_P(SwayMonitors, EachOutputGetsItsOwnPictureFilled)
{
    QTemporaryDir dir;
    // Both pictures sit in a folder whose name would run a command if a shell ever read it.
    const QString first = writePicture(dir, QStringLiteral("$(touch x) \"壁纸\"/Mix-1.bmp"));
    const QString second = writePicture(dir, QStringLiteral("$(touch x) \"壁纸\"/Mix-1.2.bmp"));
    auto runner = std::make_shared<FakeRunner>();
    // Every swaymsg succeeds.
    runner->respond = [](const QStringList &) {
        return FakeRunner::Reply{true, R"([{"success": true}])", {}};
    };
    SwayWallpaper backend(runner, dir.path(), QString::fromLatin1(GetParam().socket));
    QString error;
    ASSERT_TRUE(backend.setPerMonitor(
        {monitorPicture("HEADLESS-1", QRect(0, 0, 1920, 1080), 1, true, first),
         monitorPicture("HEADLESS-2", QRect(1920, 0, 1280, 720), 2, false, second)},
        &error))
        << qPrintable(error);
    QList<QStringList> expected;
    for (QStringList command : GetParam().expected) {
        // Replaces %L first, then %1 and %2; QString::replace edits word in place.
        for (QString &word : command)
            word = word.replace(QLatin1String("%L"), dir.path())
                       .replace(QLatin1String("%1"), first)
                       .replace(QLatin1String("%2"), second);
        expected << command;
    }
    EXPECT_EQ(runner->commands, expected);
    // Only the sway case uses links, one per output named after it.
    if (*GetParam().socket) {
        EXPECT_EQ(QFileInfo(dir.filePath("tevuna-wallpaper-HEADLESS-1.bmp")).symLinkTarget(),
                  first);
        EXPECT_EQ(QFileInfo(dir.filePath("tevuna-wallpaper-HEADLESS-2.bmp")).symLinkTarget(),
                  second);
    }

    // An output name that is not a plain word, or a picture that cannot be shown on either
    // output, is refused before anything runs: no output is left half changed.
    runner->commands.clear();
    // "DP-1; exec x" is not a plain word; the error names it.
    EXPECT_FALSE(backend.setPerMonitor(
        {monitorPicture("HEADLESS-1", QRect(0, 0, 10, 10), 1, true, first),
         monitorPicture("DP-1; exec x", QRect(10, 0, 10, 10), 1, false, second)},
        &error));
    EXPECT_TRUE(error.contains(QStringLiteral("DP-1; exec x"))) << qPrintable(error);
    // A missing second picture fails the whole call although the first is fine.
    EXPECT_FALSE(backend.setPerMonitor(
        {monitorPicture("HEADLESS-1", QRect(0, 0, 10, 10), 1, true, first),
         monitorPicture("HEADLESS-2", QRect(10, 0, 10, 10), 1, false, dir.filePath("gone.bmp"))},
        &error));
    EXPECT_TRUE(error.contains(QStringLiteral("无法读取壁纸图片"))) << qPrintable(error);
    // Neither refused call ran anything, so no output was left half changed.
    EXPECT_TRUE(runner->commands.isEmpty());
}

// One swaymsg command per output: its own link under %L and the fill mode.
QStringList swaymsgOutput(const char *output, const char *link)
{
    return {QStringLiteral("swaymsg"),
            QStringLiteral("-s"),
            QStringLiteral("/run/user/1000/sway-ipc.sock"),
            QStringLiteral("--"),
            QStringLiteral("output"),
            QString::fromLatin1(output),
            QStringLiteral("bg"),
            QStringLiteral("%L/") + QString::fromLatin1(link),
            QStringLiteral("fill")};
}

// Through sway, one command per output; with its own client, a single swaybg with an -o, -i, -m
// triple per output and the pictures as they are.
const SwayMonitorsCase kSwayMonitorsCases[] = {
    {"ThroughSway",
     "/run/user/1000/sway-ipc.sock",
     {swaymsgOutput("HEADLESS-1", "tevuna-wallpaper-HEADLESS-1.bmp"),
      swaymsgOutput("HEADLESS-2", "tevuna-wallpaper-HEADLESS-2.bmp")}},
    {"OwnClient",
     "",
     {{QStringLiteral("swaybg"), QStringLiteral("-o"), QStringLiteral("HEADLESS-1"),
       QStringLiteral("-i"), QStringLiteral("%1"), QStringLiteral("-m"), QStringLiteral("fill"),
       QStringLiteral("-o"), QStringLiteral("HEADLESS-2"), QStringLiteral("-i"),
       QStringLiteral("%2"), QStringLiteral("-m"), QStringLiteral("fill")}}},
};

INSTANTIATE_TEST_SUITE_P(Paths, SwayMonitors, ::testing::ValuesIn(kSwayMonitorsCases),
                         [](const auto &p) { return std::string(p.param.name); });

// ---- Windows, through its Qt side ----

struct WindowsCase {
    const char *name;
    // What the injected registry setter reports: the step reached and an error code.
    windows::WallpaperOutcome outcome;
    bool ok;
    const char *error;
};

class WindowsOutcome : public ::testing::TestWithParam<WindowsCase>
{};

TEST_P(WindowsOutcome, PassesABackslashPathAndReportsEveryRefusal)
{
    std::wstring seen;
    // The injected setter records the wide path and returns the case's outcome.
    WindowsWallpaper backend([&](const wchar_t *path) {
        seen = path;
        return GetParam().outcome;
    });
    EXPECT_FALSE(backend.needsFreshPath());
    QString error;
    EXPECT_EQ(backend.set(QStringLiteral("C:/Users/张三/source/DeskTopBG/Mix.bmp"), &error),
              GetParam().ok);
    // Forward slashes become backslashes; the Chinese passes unchanged.
    EXPECT_EQ(seen, std::wstring(L"C:\\Users\\张三\\source\\DeskTopBG\\Mix.bmp"));
    // Each failing step gives its own message with the code; Done gives an empty error.
    EXPECT_EQ(error, QString::fromUtf8(GetParam().error));
}

const WindowsCase kWindowsCases[] = {
    {"Done", {windows::WallpaperStep::Done, 0}, true, ""},
    {"KeyNotOpened",
     {windows::WallpaperStep::OpenKey, 5},
     false,
     "无法打开注册表项“HKEY_CURRENT_USER\\Control Panel\\Desktop”（错误代码 5）"},
    {"WallpaperValueRefused",
     {windows::WallpaperStep::WriteWallpaper, 5},
     false,
     "无法写入注册表值“Wallpaper”（错误代码 5）"},
    {"StyleValueRefused",
     {windows::WallpaperStep::WriteStyle, 1021},
     false,
     "无法写入注册表值“WallpaperStyle”（错误代码 1021）"},
    {"TileValueRefused",
     {windows::WallpaperStep::WriteTile, 5},
     false,
     "无法写入注册表值“TileWallpaper”（错误代码 5）"},
    {"SystemRefusedThePicture",
     {windows::WallpaperStep::Apply, 2},
     false,
     "系统拒绝了新的桌面壁纸（错误代码 2）"},
};

INSTANTIATE_TEST_SUITE_P(Outcomes, WindowsOutcome, ::testing::ValuesIn(kWindowsCases),
                         [](const auto &p) { return std::string(p.param.name); });

// Each monitor's picture through the per-monitor setter: the system's rectangles and paths
// handed over, a message for every refusal, and the single picture where Windows has no
// per-monitor wallpaper.
struct WindowsMonitorCase {
    const char *name;
    // Outcome of the per-monitor setter; its third value is 1 where the message names the second
    // monitor and -1 elsewhere.
    windows::WallpaperOutcome monitorOutcome;
    windows::WallpaperOutcome registryOutcome; // for the fallback
    bool ok;
    // Exact error expected, empty on success.
    const char *error;
    bool fellBack; // the primary's picture went to the registry setter
};

class WindowsPerMonitor : public ::testing::TestWithParam<WindowsMonitorCase>
{};

TEST_P(WindowsPerMonitor, HandsOverPhysicalRectanglesAndReportsEveryStep)
{
    // A 150 % primary, and at 125 % to its right and a little higher a second one whose name
    // and picture path carry Chinese and a space.
    const QList<MonitorInfo> monitors{
        {QStringLiteral("\\\\.\\DISPLAY1"), QRect(0, 0, 1280, 720), 1.5, true, {}},
        {QStringLiteral("\\\\.\\副屏 2"), QRect(1920, -200, 2048, 1152), 1.25, false, {}}};
    const QList<MonitorPicture> pictures{
        {monitors[0], QStringLiteral("C:/Users/张三/source/DeskTopBG/Mix.bmp")},
        {monitors[1], QStringLiteral("C:/Users/张三/source/DeskTopBG/Mix.2.bmp")}};

    // Physical rectangles as left, top, right, bottom. Monitor 0: 1280×720 at 1.5 is 1920×1080
    // from (0,0); monitor 1: 2048×1152 at 1.25 is 2560×1440, so from (1920,-200) right is 4480 and
    // bottom 1240. They are checked in every case, failures included.
    std::vector<std::array<long, 4>> rects;
    std::vector<std::wstring> paths;
    std::vector<std::wstring> registryPaths;
    // Two injected setters: the registry one used for the fallback, then the per-monitor one,
    // which receives an array and its count.
    WindowsWallpaper backend(
        [&](const wchar_t *path) {
            registryPaths.emplace_back(path);
            return GetParam().registryOutcome;
        },
        [&](const windows::MonitorWallpaper *given, int count) {
            for (int i = 0; i < count; ++i) {
                const windows::PixelRect &r = given[i].rect;
                rects.push_back({r.left, r.top, r.right, r.bottom});
                paths.emplace_back(given[i].path);
            }
            return GetParam().monitorOutcome;
        });
    QString error;
    EXPECT_EQ(backend.setPerMonitor(pictures, &error), GetParam().ok);
    EXPECT_EQ(error, QString::fromUtf8(GetParam().error));

    // Qt keeps a screen's top-left in physical pixels and scales only its size.
    EXPECT_EQ(rects,
              (std::vector<std::array<long, 4>>{{0, 0, 1920, 1080}, {1920, -200, 4480, 1240}}));
    EXPECT_EQ(paths, (std::vector<std::wstring>{L"C:\\Users\\张三\\source\\DeskTopBG\\Mix.bmp",
                                                L"C:\\Users\\张三\\source\\DeskTopBG\\Mix.2.bmp"}));
    // Only a fallback hands a picture to the registry setter, and then only the primary's.
    if (GetParam().fellBack)
        EXPECT_EQ(registryPaths,
                  std::vector<std::wstring>{L"C:\\Users\\张三\\source\\DeskTopBG\\Mix.bmp"});
    else
        EXPECT_TRUE(registryPaths.empty());
}

using windows::WallpaperStep;
// Failing steps report their code, these in hex; MonitorNotFound names the monitor with its
// physical size and top-left. NoPerMonitor and StartCom fall back to the registry setter and
// succeed, unless that is refused too, whose message is then reported.
const WindowsMonitorCase kWindowsMonitorCases[] = {
    {"Done", {WallpaperStep::Done, 0, -1}, {}, true, "", false},
    {"ListRefused",
     {WallpaperStep::ListMonitors, 0x80004005, -1},
     {},
     false,
     "无法列出系统的显示器（错误代码 0x80004005）",
     false},
    {"SecondMonitorNotFound",
     {WallpaperStep::MonitorNotFound, 0, 1},
     {},
     false,
     "系统中找不到显示器“\\\\.\\副屏 2”（2560×1440，左上角位于 1920, -200）",
     false},
    {"PositionRefused",
     {WallpaperStep::SetPosition, 0x80070005, -1},
     {},
     false,
     "系统拒绝了壁纸的“居中”位置（错误代码 0x80070005）",
     false},
    {"SecondPictureRefused",
     {WallpaperStep::SetMonitor, 0x80070002, 1},
     {},
     false,
     "系统拒绝了显示器“\\\\.\\副屏 2”的壁纸（错误代码 0x80070002）",
     false},
    // Before Windows 8 the object is not registered: the card's picture on every monitor.
    {"NoPerMonitorObject", {WallpaperStep::NoPerMonitor, 0x80040154, -1}, {}, true, "", true},
    {"NoComOnThisThread", {WallpaperStep::StartCom, 0x8007000e, -1}, {}, true, "", true},
    {"FallbackRefusedToo",
     {WallpaperStep::NoPerMonitor, 0x80040154, -1},
     {WallpaperStep::Apply, 2, -1},
     false,
     "系统拒绝了新的桌面壁纸（错误代码 2）",
     true},
};

INSTANTIATE_TEST_SUITE_P(Outcomes, WindowsPerMonitor, ::testing::ValuesIn(kWindowsMonitorCases),
                         [](const auto &p) { return std::string(p.param.name); });

// Our rectangle against the ones Windows lists: the same monitor despite a rounded pixel, never
// a neighbour or a monitor that only partly overlaps.
struct MatchCase {
    const char *name;
    // Our rectangle in physical pixels: left, top, right, bottom.
    windows::PixelRect ours;
    // Index matchingMonitor must return, -1 for none.
    int expected;
};

class WindowsMonitorMatch : public ::testing::TestWithParam<MatchCase>
{};

TEST_P(WindowsMonitorMatch, FindsTheSameRectangleOnly)
{
    // Three monitors: the primary, one to its right and higher, one to its left.
    const windows::PixelRect system[] = {
        {0, 0, 1920, 1080}, {1920, -200, 4480, 1240}, {-1280, 0, 0, 1024}};
    EXPECT_EQ(windows::matchingMonitor(GetParam().ours, system, 3), GetParam().expected);
}

// A one-pixel difference in width, wider or narrower, still matches; half a monitor, a rectangle
// straddling two, one far away and an empty one match nothing.
const MatchCase kMatchCases[] = {
    {"Exact", {1920, -200, 4480, 1240}, 1},
    {"LeftOfPrimary", {-1280, 0, 0, 1024}, 2},
    // 2560 px at 150 % is 1707 logical pixels, which make 2561 again.
    {"OnePixelWider", {1920, -200, 4481, 1240}, 1},
    {"OnePixelNarrower", {0, 0, 1919, 1080}, 0},
    {"HalfOfTheMonitor", {0, 0, 960, 1080}, -1},
    {"StraddlingTwo", {960, 0, 2880, 1080}, -1},
    {"NowhereNear", {10000, 0, 11920, 1080}, -1},
    {"Empty", {0, 0, 0, 0}, -1},
};

INSTANTIATE_TEST_SUITE_P(Rectangles, WindowsMonitorMatch, ::testing::ValuesIn(kMatchCases),
                         [](const auto &p) { return std::string(p.param.name); });

} // namespace
