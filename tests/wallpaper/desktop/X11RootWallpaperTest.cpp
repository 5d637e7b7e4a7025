// The root window back end on a real X server (Xvfb): the pixels on screen are read back.
#include "wallpaper/desktop/X11RootWallpaper.h"
#include "support/TestSupport.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace tevuna;

namespace {

// Xlib error handlers are plain functions with no user data, so the count lives in a global; the
// returned value is ignored by Xlib.
int g_errors = 0;
int countError(Display *, XErrorEvent *)
{
    ++g_errors;
    return 0;
}

// Counts the zero bits below the lowest set bit, e.g. 0xff00 gives 8; a zero mask gives 0.
int lowestBit(unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

class X11Root : public ::testing::Test
{
protected:
    // XOpenDisplay(nullptr) uses the DISPLAY environment variable; a failed ASSERT here skips the
    // test body, and the sizes are those of the default screen.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_display = XOpenDisplay(nullptr);
        ASSERT_NE(m_display, nullptr) << "no X server";
        m_root = DefaultRootWindow(m_display);
        m_visual = DefaultVisual(m_display, DefaultScreen(m_display));
        m_width = DisplayWidth(m_display, DefaultScreen(m_display));
        m_height = DisplayHeight(m_display, DefaultScreen(m_display));
    }
    // The display may be null when SetUp stopped early, so it is closed only if it was opened.
    void TearDown() override
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    // A small 24-bit BMP like Mix.bmp: the left half one colour, the right half another.
    QString picture(const QString &name, QColor left, QColor right)
    {
        // A 24-bit image whose left 32 columns have one colour and right 32 columns the other.
        QImage image(64, 48, QImage::Format_RGB888);
        QPainter painter(&image);
        painter.fillRect(0, 0, 32, 48, left);
        painter.fillRect(32, 0, 32, 48, right);
        painter.end();
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(image.save(path, "BMP"));
        return path;
    }

    // Reads the single PIXMAP value of a root property: XInternAtom with only_if_exists True
    // returns 0 for an atom never created, and a missing property, a wrong type or a count other
    // than one all give 0.
    Pixmap property(const char *name)
    {
        const Atom atom = XInternAtom(m_display, name, True);
        if (atom == 0)
            return 0;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char *data = nullptr;
        Pixmap pixmap = 0;
        if (XGetWindowProperty(m_display, m_root, atom, 0, 1, False, XA_PIXMAP, &type, &format,
                               &count, &remaining, &data) == Success &&
            data) {
            if (type == XA_PIXMAP && count == 1)
                pixmap = *reinterpret_cast<Pixmap *>(data);
            // Xlib allocated the returned data, so it is freed whether or not it held a pixmap.
            XFree(data);
        }
        return pixmap;
    }

    // The colour at (x, y) of a drawable, whatever the visual's depth.
    QColor colourAt(Drawable drawable, int x, int y)
    {
        // Reads one pixel and scales each channel to 0..255 by its visual mask, e.g. a red mask
        // 0xf800 has shift 11 and maximum 31, so 31 becomes 255; a failed read gives an invalid
        // colour, which never equals an expected one.
        XImage *image = XGetImage(m_display, drawable, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return {};
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        auto channel = [pixel](unsigned long mask) {
            const unsigned long maximum = mask >> lowestBit(mask);
            return static_cast<int>(((pixel & mask) >> lowestBit(mask)) * 255 / maximum);
        };
        return QColor(channel(m_visual->red_mask), channel(m_visual->green_mask),
                      channel(m_visual->blue_mask));
    }

    // Both halves of the screen, on the root window itself and in the announced pixmap.
    void expectScreen(QColor left, QColor right)
    {
        // Both properties must name the same pixmap, and sampling at one eighth and seven eighths
        // of the width keeps each point well inside its half, away from the stretched seam.
        const Pixmap pixmap = property("_XROOTPMAP_ID");
        ASSERT_NE(pixmap, 0u);
        EXPECT_EQ(property("ESETROOT_PMAP_ID"), pixmap);
        const int y = m_height / 2;
        for (Drawable drawable : {static_cast<Drawable>(m_root), static_cast<Drawable>(pixmap)}) {
            EXPECT_EQ(colourAt(drawable, m_width / 8, y), left);
            EXPECT_EQ(colourAt(drawable, m_width * 7 / 8, y), right);
        }
    }

    // XGetGeometry on a freed pixmap raises an error; the counting handler replaces Xlib's default
    // one, which would end the program, and XSync makes the error arrive before the old handler
    // comes back.
    bool exists(Pixmap pixmap)
    {
        g_errors = 0;
        const XErrorHandler previous = XSetErrorHandler(countError);
        Window rootOut = 0;
        int x = 0;
        int y = 0;
        unsigned width = 0;
        unsigned height = 0;
        unsigned border = 0;
        unsigned depth = 0;
        XGetGeometry(m_display, pixmap, &rootOut, &x, &y, &width, &height, &border, &depth);
        XSync(m_display, False);
        XSetErrorHandler(previous);
        return g_errors == 0;
    }

    QTemporaryDir m_dir;
    Display *m_display = nullptr;
    Window m_root = 0;
    Visual *m_visual = nullptr;
    int m_width = 0;
    int m_height = 0;
};

TEST_F(X11Root, TheScreenShowsThePictureStretchedAndThePreviousPixmapIsFreed)
{
    // This backend is expected not to need a new file path for each picture.
    X11RootWallpaper backend;
    EXPECT_FALSE(backend.needsFreshPath());
    QString error;
    // The file name holds non-ASCII characters and a space.
    ASSERT_TRUE(backend.set(picture(QStringLiteral("壁纸 1.bmp"), Qt::red, Qt::blue), &error))
        << qPrintable(error);
    expectScreen(Qt::red, Qt::blue);
    // The first pixmap is kept so the second set can be checked to replace it and free it on the
    // server.
    const Pixmap first = property("_XROOTPMAP_ID");

    ASSERT_TRUE(backend.set(picture(QStringLiteral("Mix.bmp"), Qt::green, Qt::white), &error))
        << qPrintable(error);
    expectScreen(Qt::green, Qt::white);
    EXPECT_NE(property("_XROOTPMAP_ID"), first);
    EXPECT_FALSE(exists(first)) << "the first pixmap is still held by the server";
}

// Monitors given as fractions of the root window, so that the cases fit any screen size.
struct RootLayout {
    const char *name;
    QList<QRectF> monitors;
};

class X11RootPerMonitor : public X11Root, public ::testing::WithParamInterface<RootLayout>
{};

// In the first layout the area below the half-height monitor is not covered; in the second a
// border a quarter wide surrounds the centred monitor.
const RootLayout kRootLayouts[] = {
    {"TwoOfDifferentHeights", {QRectF(0, 0, 0.5, 0.5), QRectF(0.5, 0, 0.5, 1)}},
    {"OneSmallerThanTheRoot", {QRectF(0.25, 0.25, 0.5, 0.5)}},
};

TEST_P(X11RootPerMonitor, EachMonitorShowsItsPictureOneToOneAndTheRestIsBlack)
{
    const QColor colours[][2] = {{Qt::red, Qt::blue}, {Qt::green, Qt::white}};
    QList<MonitorPicture> pictures;
    for (qsizetype k = 0; k < GetParam().monitors.size(); ++k) {
        const QRectF &f = GetParam().monitors[k];
        // Fractions are truncated to whole pixels, e.g. on a 1024x768 screen 0.5 wide gives 512
        // columns.
        const QRect rect(int(f.x() * m_width), int(f.y() * m_height), int(f.width() * m_width),
                         int(f.height() * m_height));
        // Made at the monitor's size: a one-pixel frame of its own colour would vanish or
        // move if the picture were scaled or shifted.
        QImage image(rect.size(), QImage::Format_RGB888);
        // Yellow stays only as the one-pixel frame: e.g. 512 wide, the left fill covers columns
        // 1..255, the right 256..510, leaving columns 0 and 511 yellow.
        image.fill(Qt::yellow);
        QPainter painter(&image);
        painter.fillRect(1, 1, rect.width() / 2 - 1, rect.height() - 2, colours[k][0]);
        painter.fillRect(rect.width() / 2, 1, rect.width() - rect.width() / 2 - 1,
                         rect.height() - 2, colours[k][1]);
        painter.end();
        const QString path = m_dir.filePath(QStringLiteral("Mix-%1.bmp").arg(k));
        ASSERT_TRUE(image.save(path, "BMP"));
        pictures << MonitorPicture{MonitorInfo{QStringLiteral("M%1").arg(k), rect, 1, k == 0, {}},
                                   path};
    }
    X11RootWallpaper backend;
    QString error;
    ASSERT_TRUE(backend.setPerMonitor(pictures, &error)) << qPrintable(error);

    const Pixmap pixmap = property("_XROOTPMAP_ID");
    ASSERT_NE(pixmap, 0u);
    EXPECT_EQ(property("ESETROOT_PMAP_ID"), pixmap);
    // The union of monitor rectangles decides which root points must be black.
    QRegion covered;
    for (qsizetype k = 0; k < pictures.size(); ++k) {
        const QRect r = pictures[k].monitor.geometry;
        covered += r;
        for (Drawable drawable : {static_cast<Drawable>(m_root), static_cast<Drawable>(pixmap)}) {
            SCOPED_TRACE(pictures[k].monitor.name.toStdString());
            // Yellow at both outer corners, the colours just inside them and at a quarter and
            // three quarters across, prove the picture sits one to one at the monitor.
            EXPECT_EQ(colourAt(drawable, r.x(), r.y()), QColor(Qt::yellow));
            EXPECT_EQ(colourAt(drawable, r.right(), r.bottom()), QColor(Qt::yellow));
            EXPECT_EQ(colourAt(drawable, r.x() + 1, r.y() + 1), colours[k][0]);
            EXPECT_EQ(colourAt(drawable, r.right() - 1, r.bottom() - 1), colours[k][1]);
            EXPECT_EQ(colourAt(drawable, r.x() + r.width() / 4, r.center().y()), colours[k][0]);
            EXPECT_EQ(colourAt(drawable, r.x() + r.width() * 3 / 4, r.center().y()), colours[k][1]);
        }
    }
    // Corners and the middle of each edge of the root window: black wherever no monitor is.
    for (const QPoint p : {QPoint(0, 0), QPoint(m_width - 1, 0), QPoint(0, m_height - 1),
                           QPoint(m_width - 1, m_height - 1), QPoint(m_width / 2, 0),
                           QPoint(0, m_height * 3 / 4), QPoint(m_width / 4, m_height - 1)}) {
        // Only points outside every monitor are checked, and only on the root window itself.
        if (!covered.contains(p)) {
            EXPECT_EQ(colourAt(m_root, p.x(), p.y()), QColor(Qt::black)) << p.x() << "," << p.y();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, X11RootPerMonitor, ::testing::ValuesIn(kRootLayouts),
                         [](const auto &p) { return std::string(p.param.name); });

TEST_F(X11Root, APictureThatCannotBeReadLeavesTheScreenAsItWas)
{
    X11RootWallpaper backend;
    QString error;
    ASSERT_TRUE(backend.set(picture(QStringLiteral("Mix.bmp"), Qt::yellow, Qt::black), &error))
        << qPrintable(error);
    const Pixmap before = property("_XROOTPMAP_ID");

    const QString broken = m_dir.filePath(QStringLiteral("broken.bmp"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A file that starts like a bitmap but cannot be decoded.
    file.write("BM not really a picture");
    file.close();
    EXPECT_FALSE(backend.set(broken, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("无法读取壁纸图片"))) << qPrintable(error);
    // A failed read must change neither the announced pixmap nor the pixels on screen.
    EXPECT_EQ(property("_XROOTPMAP_ID"), before);
    expectScreen(Qt::yellow, Qt::black);
}

// Another program's window over the root window: one of the desktop type (a file manager's
// desktop) hides whatever the root window shows, so nothing is set and the user is told;
// any other window, or a desktop window not shown, leaves the root window in use.
struct CoverCase {
    const char *name;
    bool desktopType;
    bool mapped;
    bool framed; // inside a plain top-level window, as a window manager frames it
    bool refused;
};

class X11RootCovered : public X11Root, public ::testing::WithParamInterface<CoverCase>
{};

TEST_P(X11RootCovered, OnlyAShownDesktopWindowStopsTheApply)
{
    const CoverCase &c = GetParam();
    X11RootWallpaper backend;
    QString error;
    ASSERT_TRUE(backend.set(picture(QStringLiteral("Mix.bmp"), Qt::yellow, Qt::black), &error))
        << qPrintable(error);
    const Pixmap before = property("_XROOTPMAP_ID");

    const auto size = [](int pixels) { return static_cast<unsigned>(pixels); };
    // When framed, a full-screen plain window sits between the root and the covering window;
    // otherwise the covering window is a direct child of the root.
    const Window frame = c.framed ? XCreateSimpleWindow(m_display, m_root, 0, 0, size(m_width),
                                                        size(m_height), 0, 0, 0)
                                  : m_root;
    const Window window =
        XCreateSimpleWindow(m_display, frame, 0, 0, size(m_width), size(m_height), 0, 0, 0);
    // The class hint's name is what the refusal message is expected to quote.
    XClassHint hint{const_cast<char *>("fm-desktop"), const_cast<char *>("Fm-desktop")};
    XSetClassHint(m_display, window, &hint);
    if (c.desktopType) {
        const Atom desktop = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
        // The window type is one 32-bit atom, replacing any earlier value.
        XChangeProperty(m_display, window, XInternAtom(m_display, "_NET_WM_WINDOW_TYPE", False),
                        XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&desktop), 1);
    }
    // A child is only viewable when its parent is mapped too, so the frame is mapped as well.
    if (c.mapped) {
        XMapWindow(m_display, window);
        if (c.framed)
            XMapWindow(m_display, frame);
    }
    // XSync makes sure the server has the windows and their properties before the backend looks at
    // them.
    XSync(m_display, False);

    const bool set = backend.set(picture(QStringLiteral("Mix2.bmp"), Qt::green, Qt::white), &error);
    // Destroying the frame destroys its child too, and this happens before reading pixels because
    // reading the root window also returns what its mapped children show.
    XDestroyWindow(m_display, c.framed ? frame : window);
    XSync(m_display, False);
    if (c.refused) {
        EXPECT_FALSE(set);
        // The message names the covering window in quotation marks and contains the
        // unsupported-case wording.
        EXPECT_TRUE(error.contains(QStringLiteral("“fm-desktop”"))) << qPrintable(error);
        EXPECT_TRUE(error.contains(QStringLiteral("不支持"))) << qPrintable(error);
        EXPECT_EQ(property("_XROOTPMAP_ID"), before);
        expectScreen(Qt::yellow, Qt::black);
    } else {
        EXPECT_TRUE(set) << qPrintable(error);
        expectScreen(Qt::green, Qt::white);
    }
}

// Only a mapped window of the desktop type, on the root directly or inside a frame, is expected to
// refuse.
const CoverCase kCoverCases[] = {
    {"DesktopWindowShown", true, true, false, true},
    {"DesktopWindowInAFrame", true, true, true, true},
    {"DesktopWindowNotShown", true, false, false, false},
    {"PlainWindowOverTheWholeScreen", false, true, false, false},
};

INSTANTIATE_TEST_SUITE_P(Windows, X11RootCovered, ::testing::ValuesIn(kCoverCases),
                         [](const auto &p) { return std::string(p.param.name); });

TEST_F(X11Root, AnUnreachableDisplayIsReported)
{
    // The display name given here is used instead of DISPLAY, and no server answers at this
    // number.
    X11RootWallpaper backend(QStringLiteral(":99999"));
    QString error;
    EXPECT_FALSE(backend.set(picture(QStringLiteral("Mix.bmp"), Qt::yellow, Qt::black), &error));
    // The whole message is compared, with the display name in full-width parentheses.
    EXPECT_EQ(error, QStringLiteral("无法连接 X 显示服务器（:99999）"));
}

} // namespace
