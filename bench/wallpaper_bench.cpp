// The notes on the desktop: the blend alone, and everything an apply does up to the wallpaper
// call (card, background decode, blend, Mix.bmp), for Full HD and 4K backgrounds.
#include "wallpaper/CBmp.h"
#include "wallpaper/Picture.h"
#include "wallpaper/WallpaperApplier.h"
#include "wallpaper/desktop/DesktopWallpaper.h"
#include "wallpaper/uDeskBGSet.h"
#include "wallpaper/uGlobal.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Paints a diagonal gradient over the whole image, so each call gives the same pixels for a size
// and the blend works on real colours.
QImage background(QSize size)
{
    QImage image(size, QImage::Format_RGB888);
    QPainter p(&image);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(40, 90, 160));
    g.setColorAt(1, QColor(240, 200, 150));
    p.fillRect(image.rect(), g);
    return image;
}

// Indexed by the benchmarks' first argument: 0 is Full HD and 1 is 4K.
const QSize kSizes[] = {QSize(1920, 1080), QSize(3840, 2160)};

void BM_Blend(benchmark::State &state)
{
    const QImage bg = background(kSizes[state.range(0)]);
    const QImage card =
        tevuna::drawContentImage({QStringLiteral("明天 9:00 开会")}, QDate(2024, 6, 15));
    // The blend writes into a copy, so the background it reads stays unchanged for every
    // iteration.
    QImage target = bg.copy();
    for (auto _ : state) {
        tevuna::Blend(card, bg, target, 30, bg.width() - 282, 4);
        // This keeps the blended pixels observable, so the loop's work cannot be dropped.
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetLabel(QStringLiteral("%1x%2").arg(bg.width()).arg(bg.height()).toStdString());
}
BENCHMARK(BM_Blend)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Arguments are the size index and the format, where 1 means JPEG and anything else BMP. Each
// iteration writes the card to Content.bmp, reads it and the background back from disk, blends and
// writes Mix.bmp, so file work is timed too.
void BM_ApplyUpToWallpaperCall(benchmark::State &state)
{
    QTemporaryDir dir;
    const bool jpeg = state.range(1) == 1;
    const QString source = dir.filePath(jpeg ? QStringLiteral("bg.jpg") : QStringLiteral("bg.bmp"));
    background(kSizes[state.range(0)]).save(source, jpeg ? "JPEG" : "BMP");
    const QString content = dir.filePath(QStringLiteral("Content.bmp"));
    const QString mix = dir.filePath(QStringLiteral("Mix.bmp"));
    for (auto _ : state) {
        tevuna::writeBmp(tevuna::drawContentImage({QStringLiteral("明天 9:00 开会\r\n买菜")},
                                                  QDate(2024, 6, 15)),
                         content);
        const QImage bg = tevuna::readPicture(source);
        const QImage card = tevuna::readPicture(content);
        QPoint at;
        const QImage block =
            tevuna::blendBlock(card, bg, 30, bg.width() - card.width() - 52, 4, &at);
        tevuna::writeBmp(bg, mix, block, at);
    }
    state.SetLabel(QStringLiteral("%1x%2 %3")
                       .arg(kSizes[state.range(0)].width())
                       .arg(kSizes[state.range(0)].height())
                       .arg(jpeg ? "JPEG" : "BMP")
                       .toStdString());
}
// Both sizes in both formats.
BENCHMARK(BM_ApplyUpToWallpaperCall)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

// Decoding alone, for 4K only, in BMP and JPEG.
void BM_ReadPicture(benchmark::State &state)
{
    QTemporaryDir dir;
    const bool jpeg = state.range(1) == 1;
    const QString source = dir.filePath(jpeg ? QStringLiteral("bg.jpg") : QStringLiteral("bg.bmp"));
    background(kSizes[state.range(0)]).save(source, jpeg ? "JPEG" : "BMP");
    for (auto _ : state)
        benchmark::DoNotOptimize(tevuna::readPicture(source));
}
BENCHMARK(BM_ReadPicture)->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);

// What the process holds now and the most it has held since the last reset, in MiB (Linux).
double procStatus(const char *field)
{
    // If the file cannot be opened, or the field is absent, the result is 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

void resetPeak()
{
    // On Linux, writing "5" here resets the peak resident size that VmHWM reports; if the file
    // cannot be opened, the peak is left as is.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Takes the pictures and does nothing: the desktop's own time is not ours.
class NullDesktop : public tevuna::DesktopWallpaper
{
public:
    // Both calls report success and leave the error text untouched.
    bool set(const QString &, QString *) override { return true; }
    bool setPerMonitor(const QList<tevuna::MonitorPicture> &, QString *) override { return true; }
};

// The click up to the wallpaper call, for a 4K monitor at 200 % as primary beside a Full HD
// one: the card at 460 x 840, two composites written, fresh copies for desktops that cache by
// path. Arguments: the photo (0: 3840x2160 JPEG, 1: a 4000x3000 phone photo), fresh copies.
void BM_ApplyFourKAndFullHd(benchmark::State &state)
{
    QTemporaryDir dir;
    // TEVUNA_HOME points at the temporary folder, under which the photo is saved in
    // source/DeskTopBG and Data is made; it is unset at the end.
    qputenv("TEVUNA_HOME", QFile::encodeName(dir.path()));
    QDir().mkpath(dir.filePath(QStringLiteral("source/DeskTopBG")));
    QDir().mkpath(dir.filePath(QStringLiteral("Data")));
    const QSize photo = state.range(0) == 0 ? QSize(3840, 2160) : QSize(4000, 3000);
    background(photo).save(dir.filePath(QStringLiteral("source/DeskTopBG/photo.jpg")), "JPEG");
    tevuna::WallpaperGlobals &g = tevuna::wallpaperGlobals();
    // Both list entries name the same photo.
    g.picList = {{0, QStringLiteral("photo.jpg")}, {1, QStringLiteral("photo.jpg")}};
    g.picCount = 2;
    tevuna::TDeskBGSetFrm set;
    NullDesktop desktop;
    // This is chosen when the second argument is nonzero.
    struct Fresh : NullDesktop {
        bool needsFreshPath() const override { return true; }
    } fresh;
    tevuna::WallpaperApplier applier(set, state.range(1) ? &fresh : &desktop);
    applier.setMonitors(
        tevuna::parseMonitors(QStringLiteral("HDMI-1:1920x1080+0+0@2*,DP-1:1920x1080+1920+0@1")));
    double peak = 0;
    // The peak of each iteration is measured against the resident size taken once before the loop,
    // and the largest is kept.
    const double before = procStatus("VmRSS:");
    for (auto _ : state) {
        resetPeak();
        const auto result = applier.apply(QStringLiteral("明天 9:00 开会\r\n买菜"),
                                          QDateTime(QDate(2024, 6, 15), QTime(9, 0)), 1);
        // A failed apply ends the run with its message instead of timing nothing.
        if (!result.applied)
            state.SkipWithError(result.message.toStdString().c_str());
        peak = std::max(peak, procStatus("VmHWM:") - before);
    }
    state.counters["peak_MiB_over_start"] = peak;
    state.SetLabel(QStringLiteral("%1x%2 JPEG%3")
                       .arg(photo.width())
                       .arg(photo.height())
                       .arg(state.range(1) ? " fresh copies" : "")
                       .toStdString());
    qunsetenv("TEVUNA_HOME");
}
BENCHMARK(BM_ApplyFourKAndFullHd)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // This must be set before the QGuiApplication is built, so it runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
