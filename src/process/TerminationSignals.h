#pragma once

#include <QObject>

namespace tevuna {

// A request to end the program from outside the window (SIGTERM, SIGINT, SIGHUP: a logout
// without a session manager, `kill`, a closed terminal) reaches the event loop as a signal of
// its own, so the program ends the way its own exit does: after what was typed is saved.
// On Windows the session's end arrives as the session manager's commit instead.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

signals:
    void terminationRequested();
};

} // namespace tevuna
