#pragma once

#include <QString>
#include <QStringList>

namespace tevuna {

// The one way a failure or a message reaches the user. The application shows message
// boxes; tests install a recorder instead, so no test ever waits on a dialog.
//
// Only the application's own code (app/) calls it. Below it, a function that can fail
// returns whether it succeeded with the reason in words (a QString *message out-parameter,
// or a small result struct where there is more to say); a window or control there emits the
// text for its owner to show; a failure that is got over silently leaves a line in a logging
// category (base/Log.h). No exception passes through a Qt signal.
class Reporter
{
public:
    virtual ~Reporter();

    // A plain message box with a fixed text, captioned with the application title.
    virtual void message(const QString &text) = 0;
    // The default error report: the error's text, the application title, an error icon.
    virtual void error(const QString &text) = 0;
    // A short notice that must not block the user (shown once, dismissed by itself or a click).
    virtual void notice(const QString &text) = 0;
    // A question with two answers, the safe one (`no`) the default; true for `yes`.
    virtual bool ask(const QString &text, const QString &yes, const QString &no) = 0;

    static Reporter &current();
    // Installs a reporter (not owned); nullptr returns to message boxes.
    static void install(Reporter *reporter);
    // The installed reporter; nullptr while message boxes are in use.
    static Reporter *installed();
};

// While it lives, every message is collected here instead of being shown: for a task run for
// a command line, whose user is not at the window. The reporter before it is put back after.
class CapturedReports : public Reporter
{
public:
    CapturedReports();
    ~CapturedReports() override;
    CapturedReports(const CapturedReports &) = delete;
    CapturedReports &operator=(const CapturedReports &) = delete;

    void message(const QString &text) override { texts << text; }
    void error(const QString &text) override { texts << text; }
    void notice(const QString &text) override { texts << text; }
    // Nobody is at the window to answer: the safe answer.
    bool ask(const QString &text, const QString &, const QString &) override
    {
        texts << text;
        return false;
    }

    QStringList texts;

private:
    Reporter *m_previous;
};

// The default error report of an unhandled failure: appends a full stop when the text's
// last character sorts after '.' (so a text ending in ")" gets none).
QString errorReportText(const QString &text);
void reportError(const QString &text);

// The application title, the caption of every message box.
QString applicationTitle();

class MessageBoxReporter : public Reporter
{
public:
    void message(const QString &text) override;
    void error(const QString &text) override;
    void notice(const QString &text) override;
    bool ask(const QString &text, const QString &yes, const QString &no) override;
};

} // namespace tevuna
