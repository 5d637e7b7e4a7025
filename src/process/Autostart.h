#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace tevuna {

// What runs when the user logs in: `tevuna --apply`, so the wallpaper shows the new day's
// memo without the window being opened, or `tevuna --remind`, which waits for the reminders
// of the yearly days.
enum class LoginTask { DailyApply, Reminders };

// Whether a login task runs when the user logs in. One implementation per platform.
class Autostart
{
public:
    virtual ~Autostart();
    virtual bool isEnabled() const = 0;
    // False, with the reason in Chinese, when the setting could not be changed.
    virtual bool setEnabled(bool enabled, QString *error) = 0;
    // Whether the user turned it off (as opposed to never having had it).
    virtual bool wasTurnedOff() const { return false; }
};

// The platform's: an XDG autostart entry, or the Windows Run key.
std::unique_ptr<Autostart> createAutostart(LoginTask task = LoginTask::DailyApply);

// The XDG autostart entry `tevuna-apply.desktop` (`tevuna-remind.desktop`) in the given folder
// (normally $XDG_CONFIG_HOME/autostart), running the program with the given environment
// settings ("NAME=value") and --apply (--remind). The reminders' entry, turned off, stays as
// a hidden entry: it is on by default only until the user says otherwise.
class XdgAutostart : public Autostart
{
public:
    XdgAutostart(QString folder, QString program, QStringList environment,
                 LoginTask task = LoginTask::DailyApply);
    bool isEnabled() const override;
    bool setEnabled(bool enabled, QString *error) override;
    bool wasTurnedOff() const override;

    QString entryPath() const;
    // The entry's text, turned on or off.
    QByteArray entry(bool enabled = true) const;

private:
    LoginTask m_task;
    QString m_folder;
    QString m_program;
    QStringList m_environment;
};

} // namespace tevuna
