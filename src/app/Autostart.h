#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace tevuna {

// Whether `tevuna --apply` runs when the user logs in, so the wallpaper shows the new day's
// memo without the window being opened. One implementation per platform.
class Autostart
{
public:
    virtual ~Autostart();
    virtual bool isEnabled() const = 0;
    // False, with the reason in Chinese, when the setting could not be changed.
    virtual bool setEnabled(bool enabled, QString *error) = 0;
};

// The platform's: an XDG autostart entry, or the Windows Run key.
std::unique_ptr<Autostart> createAutostart();

// The XDG autostart entry `tevuna-apply.desktop` in the given folder (normally
// $XDG_CONFIG_HOME/autostart), running the program with the given environment settings
// ("NAME=value") and --apply.
class XdgAutostart : public Autostart
{
public:
    XdgAutostart(QString folder, QString program, QStringList environment);
    bool isEnabled() const override;
    bool setEnabled(bool enabled, QString *error) override;

    QString entryPath() const;
    // The entry's text.
    QByteArray entry() const;

private:
    QString m_folder;
    QString m_program;
    QStringList m_environment;
};

} // namespace tevuna
