#include "wallpaper/desktop/SwayWallpaper.h"

#include "wallpaper/desktop/CommandRunner.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>

#include <cstdio>

namespace tevuna {

namespace {

const QString kSwaybg = QStringLiteral("swaybg");

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = QStringLiteral("无法设置 sway 桌面背景：%1").arg(text);
    return false;
}

// Neither sway nor swaybg says when a picture cannot be opened or decoded: both go on
// running and show grey. So the picture is decoded here first, as they would.
bool loadable(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.read(1).size() != 1)
        return fail(error,
                    QStringLiteral("无法读取壁纸图片“%1”").arg(QDir::toNativeSeparators(path)));
    file.close();
    if (QImageReader(path).read().isNull())
        return fail(
            error,
            QStringLiteral("壁纸图片“%1”已损坏，无法显示").arg(QDir::toNativeSeparators(path)));
    return true;
}

// Only these characters pass sway's command parser unchanged.
bool plainPath(const QString &path)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9/._+-]+$"));
    return re.match(path).hasMatch();
}

// An output name that is a word to sway and a plain file name in a link's name.
bool plainName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9._+-]+$"));
    return re.match(name).hasMatch() && !name.startsWith(QLatin1Char('.'));
}

// swaymsg prints one object per command: [{"success": true}] or
// [{"success": false, "error": "..."}].
bool swayAccepted(const QByteArray &reply, QString *reason)
{
    const QJsonDocument document = QJsonDocument::fromJson(reply);
    const QJsonArray results =
        document.isArray() ? document.array()
                           : (document.isObject() ? QJsonArray{document.object()} : QJsonArray{});
    if (results.isEmpty() || !results.first().isObject()) {
        *reason = QStringLiteral("sway 没有回答");
        return false;
    }
    for (const QJsonValue &result : results) {
        const QJsonObject object = result.toObject();
        if (!object.value(QStringLiteral("success")).toBool()) {
            const QString text = object.value(QStringLiteral("error")).toString();
            *reason = text.isEmpty() ? QStringLiteral("sway 拒绝了该设置") : text;
            return false;
        }
    }
    return true;
}

// rename(2) replaces an existing link in one step, where QFile::rename refuses to.
bool replaceLink(const QString &fresh, const QString &link)
{
    return std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(link).constData()) ==
           0;
}

} // namespace

SwayWallpaper::SwayWallpaper(std::shared_ptr<CommandRunner> runner, QString runtimeDir,
                             QString swaySocket)
    : m_runner(std::move(runner)), m_runtimeDir(std::move(runtimeDir)),
      m_swaySocket(std::move(swaySocket))
{}

QString SwayWallpaper::defaultRuntimeDir()
{
    const QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return dir.isEmpty() ? QDir::tempPath() : dir;
}

bool SwayWallpaper::set(const QString &path, QString *error)
{
    if (!loadable(path, error))
        return false;
    return m_swaySocket.isEmpty() ? setThroughOwnClient({{QStringLiteral("*"), path}}, error)
                                  : setThroughSway({{QStringLiteral("*"), path}}, error);
}

bool SwayWallpaper::setPerMonitor(const QList<MonitorPicture> &pictures, QString *error)
{
    if (pictures.isEmpty())
        return fail(error, QStringLiteral("没有要设置的壁纸图片"));
    QList<OutputPicture> outputs;
    for (const MonitorPicture &picture : pictures) {
        // The name enters sway's command line and swaybg's output match; wlroots names its
        // outputs after connectors (DP-1, HEADLESS-2), so anything else is not an output.
        if (!plainName(picture.monitor.name))
            return fail(
                error,
                QStringLiteral("显示器名称“%1”不是 sway 的输出名").arg(picture.monitor.name));
        if (!loadable(picture.path, error))
            return false;
        outputs << OutputPicture{picture.monitor.name, picture.path};
    }
    return m_swaySocket.isEmpty() ? setThroughOwnClient(outputs, error)
                                  : setThroughSway(outputs, error);
}

bool SwayWallpaper::setThroughSway(const QList<OutputPicture> &outputs, QString *error)
{
    // One link per output, each replaced in one step, so sway never finds one missing.
    QStringList links;
    for (const OutputPicture &output : outputs) {
        const QString name = output.output == QLatin1String("*")
                                 ? QStringLiteral("tevuna-wallpaper.bmp")
                                 : QStringLiteral("tevuna-wallpaper-%1.bmp").arg(output.output);
        const QString link = QDir(m_runtimeDir).filePath(name);
        if (!plainPath(link))
            return fail(
                error,
                QStringLiteral("运行目录“%1”的名称含有 sway 不能原样接受的字符").arg(m_runtimeDir));
        const QString fresh = link + QStringLiteral(".new");
        QFile::remove(fresh);
        if (!QFile::link(QFileInfo(output.path).absoluteFilePath(), fresh) ||
            !replaceLink(fresh, link)) {
            QFile::remove(fresh);
            return fail(error,
                        QStringLiteral("无法在“%1”中建立指向壁纸图片的链接").arg(m_runtimeDir));
        }
        links << link;
    }

    // "fill" covers the output keeping the picture's proportions: a picture made at the
    // output's pixels is shown as it is, one of another size is neither distorted nor framed.
    // A single picture for every output keeps the old "stretch".
    const bool single = outputs.size() == 1 && outputs.first().output == QLatin1String("*");
    for (qsizetype i = 0; i < outputs.size(); ++i) {
        QByteArray reply;
        QString reason;
        if (!m_runner->run(QStringLiteral("swaymsg"),
                           {QStringLiteral("-s"), m_swaySocket, QStringLiteral("--"),
                            QStringLiteral("output"), outputs[i].output, QStringLiteral("bg"),
                            links[i], single ? QStringLiteral("stretch") : QStringLiteral("fill")},
                           &reply, &reason) ||
            !swayAccepted(reply, &reason))
            return fail(error, reason);
    }
    return true;
}

bool SwayWallpaper::setThroughOwnClient(const QList<OutputPicture> &outputs, QString *error)
{
    const QString pidFile = QDir(m_runtimeDir).filePath(QStringLiteral("tevuna-swaybg.pid"));
    qint64 previous = 0;
    {
        QFile file(pidFile);
        if (file.open(QIODevice::ReadOnly))
            previous = file.readAll().trimmed().toLongLong();
    }

    // One client for every output: "-o NAME" starts the options of that output.
    const bool single = outputs.size() == 1 && outputs.first().output == QLatin1String("*");
    QStringList arguments;
    for (const OutputPicture &output : outputs)
        arguments << QStringLiteral("-o") << output.output << QStringLiteral("-i") << output.path
                  << QStringLiteral("-m")
                  << (single ? QStringLiteral("stretch") : QStringLiteral("fill"));
    qint64 pid = 0;
    QString reason;
    if (!m_runner->startDetached(kSwaybg, arguments, &pid, &reason))
        return fail(error, reason);

    // swaybg exits at once when it cannot connect or the compositor has no layer shell; a
    // client still running after this while is drawing.
    const QDeadlineTimer settle(400);
    while (m_runner->isRunning(pid, kSwaybg) && !settle.hasExpired())
        QThread::msleep(20);
    if (!m_runner->isRunning(pid, kSwaybg))
        return fail(error, QStringLiteral("swaybg 无法显示该图片，原来的背景保持不变"));

    // Only lets the next change stop this swaybg. The flush is checked because QSaveFile's
    // commit would put an empty file in place on a full disk.
    QSaveFile file(pidFile);
    if (file.open(QIODevice::WriteOnly) && file.write(QByteArray::number(pid)) > 0 && file.flush())
        file.commit();
    if (previous > 0 && previous != pid)
        m_runner->stopDetached(previous, kSwaybg);
    return true;
}

} // namespace tevuna
