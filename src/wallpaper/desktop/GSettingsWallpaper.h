#pragma once

#include "wallpaper/desktop/DesktopWallpaper.h"

#include <memory>

namespace tevuna {

// GNOME and the desktops that share its settings (Unity, Budgie), Cinnamon, MATE and UKUI:
// the background keys of one GSettings schema, written with the gsettings tool.
class GSettingsWallpaper : public DesktopWallpaper
{
public:
    struct Schema {
        QString desktopName; // for messages: "GNOME"
        QString id;          // org.gnome.desktop.background
        QString pictureKey;  // picture-uri or picture-filename
        bool pictureIsUri;   // a file:// URI rather than a plain path
        QString darkKey;     // the key dark mode reads, or empty
        // The fill mode that covers the monitor keeping the picture's proportions.
        QString fill = QStringLiteral("zoom");
        bool spans = true; // shows one picture over all monitors ("spanned")
    };
    static Schema gnome();
    static Schema cinnamon();
    static Schema mate();
    // UKUI's desktop window (peony-qt-desktop) draws MATE's background settings.
    static Schema ukui();

    GSettingsWallpaper(Schema schema, std::shared_ptr<CommandRunner> runner);
    // One picture: shown in the schema's fill mode, which covers the monitor keeping the
    // picture's proportions; a picture made at the monitor's size is thereby shown 1:1.
    bool set(const QString &path, QString *error) override;
    // More than one monitor: the pictures put together as the monitors lie, shown "spanned"
    // (1:1 over the whole desktop), written beside the first picture (spannedPicturePath).
    // A desktop that cannot span gets the first (the primary's) picture on every monitor.
    bool setPerMonitor(const QList<MonitorPicture> &pictures, QString *error) override;

    // A string in the text form gsettings parses: quoted, with \ and ' escaped.
    static QString variantText(const QString &value);
    // The string gsettings prints as a GVariant text (single quotes, or double quotes when it
    // holds a single quote, with backslash escapes); empty for anything else.
    static QString parseVariantString(const QString &text);

private:
    // Points the desktop at path with the fill mode options (a GVariant text).
    bool show(const QString &path, const QString &options, QString *error);
    bool write(const QString &key, const QString &value, QString *error);
    // The key's value as gsettings reads it back; false when it cannot be read.
    bool read(const QString &key, QString *value, QString *error);

    Schema m_schema;
    std::shared_ptr<CommandRunner> m_runner;
};

} // namespace tevuna
