#pragma once

// The Windows system calls that change the wallpaper. Free of Qt, so this part builds and is
// checked with a plain Windows compiler.

namespace tevuna::windows {

// Where setting the wallpaper stopped.
enum class WallpaperStep {
    Done,            // the wallpaper is set
    OpenKey,         // HKCU\Control Panel\Desktop could not be opened for writing
    WriteWallpaper,  // the "Wallpaper" value was refused
    WriteStyle,      // the "WallpaperStyle" value was refused
    WriteTile,       // the "TileWallpaper" value was refused
    Apply,           // SystemParametersInfo refused the picture
    StartCom,        // COM could not be started on this thread
    NoPerMonitor,    // the per-monitor wallpaper object is missing (Windows before 8)
    ListMonitors,    // Windows could not list its monitors
    MonitorNotFound, // one of our monitors lies where Windows has none
    SetPosition,     // the "centre" position was refused
    SetMonitor,      // a monitor's picture was refused
};

struct WallpaperOutcome {
    WallpaperStep step = WallpaperStep::Done;
    // The system's error code (an HRESULT for the per-monitor steps) when step is not Done.
    unsigned long errorCode = 0;
    // Which of the pictures handed over, for MonitorNotFound and SetMonitor; otherwise -1.
    int monitor = -1;
};

// Writes the registry values of a stretched wallpaper showing path (a full path with
// backslashes) and asks the system to show it now and for later sessions.
WallpaperOutcome setSystemWallpaper(const wchar_t *path);

// A rectangle in physical desktop pixels, laid out as the system's RECT: right and bottom are
// one past the last pixel.
struct PixelRect {
    long left = 0;
    long top = 0;
    long right = 0;
    long bottom = 0;
};

struct MonitorWallpaper {
    PixelRect rect;      // where the monitor lies, in physical pixels
    const wchar_t *path; // a full path with backslashes, a picture of exactly the rect's size
};

// Shows each picture on the monitor at its rectangle, unscaled, through the per-monitor
// wallpaper object of Windows 8 and later. Every monitor is looked up before any picture is
// set, so a monitor that is not found changes nothing. Monitors not in the list keep theirs.
WallpaperOutcome setMonitorWallpapers(const MonitorWallpaper *monitors, int count);

// The index of the candidate that is the same rectangle as ours, or -1. "The same" allows the
// pixel or two a scaled size loses to rounding (Qt keeps a screen's size in logical pixels):
// the best overlap wins when it covers nine tenths of both.
inline int matchingMonitor(const PixelRect &ours, const PixelRect *candidates, int count)
{
    const auto area = [](const PixelRect &r) {
        return r.right > r.left && r.bottom > r.top
                   ? static_cast<long long>(r.right - r.left) * (r.bottom - r.top)
                   : 0LL;
    };
    int best = -1;
    long long bestOverlap = 0;
    for (int i = 0; i < count; ++i) {
        const PixelRect &c = candidates[i];
        const PixelRect both{ours.left > c.left ? ours.left : c.left,
                             ours.top > c.top ? ours.top : c.top,
                             ours.right < c.right ? ours.right : c.right,
                             ours.bottom < c.bottom ? ours.bottom : c.bottom};
        const long long overlap = area(both);
        if (overlap * 10 >= area(ours) * 9 && overlap * 10 >= area(c) * 9 &&
            overlap > bestOverlap) {
            best = i;
            bestOverlap = overlap;
        }
    }
    return best;
}

} // namespace tevuna::windows
