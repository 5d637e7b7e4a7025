#include "process/TerminationSignals.h"

namespace tevuna {

// A Windows program with a window is asked to end through the session manager's commit.
TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent) {}

TerminationSignals::~TerminationSignals() = default;

} // namespace tevuna
