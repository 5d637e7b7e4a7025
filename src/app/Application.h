#pragma once

#include "process/Commands.h"

#include <memory>

namespace tevuna {

class DesktopWallpaper;
class NotesTasks;
class TDM;
class TDeskBGSetFrm;
class TInforFrm;
class TMainFrm;
class TPicSelFrm;

// Owns the data module and the windows for the life of the process, in start-up order.
class Application
{
public:
    Application();
    ~Application();

    // Prepares the working files, opens the database and creates the windows. False when the
    // database could not be opened: its message has been shown and the application must end.
    bool start();

    // A task of the command line with no window: prepares the working files, opens the
    // notes and runs it. What would have been shown is said in the outcome.
    TaskOutcome runWithoutWindow(const Command &command);

    TMainFrm *mainForm() const { return m_mainForm.get(); }
    TDM *dataModule() const { return m_dm.get(); }
    // The picture selection and confirmation windows, made when first asked for.
    TPicSelFrm *picSelFrm();
    TInforFrm *inforFrm();
    // Replaces the desktop the wallpaper goes to (tests use their own).
    void setDesktop(std::unique_ptr<DesktopWallpaper> desktop);

private:
    // Prepares the working files and opens the notes; false with the message to show.
    bool openNotes(QString *message);
    // The tasks and the windows of the notes on the desktop, handed to the main window.
    void connectCompositionParts();

    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<TMainFrm> m_mainForm;
    std::unique_ptr<TDeskBGSetFrm> m_deskBGSet;
    std::unique_ptr<TPicSelFrm> m_picSelFrm;
    std::unique_ptr<TInforFrm> m_inforFrm;
    std::unique_ptr<DesktopWallpaper> m_desktop;
    std::unique_ptr<NotesTasks> m_tasks;
};

} // namespace tevuna
