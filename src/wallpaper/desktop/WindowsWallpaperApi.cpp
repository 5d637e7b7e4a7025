#include "wallpaper/desktop/WindowsWallpaperApi.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <objbase.h>
#include <shobjidl.h>

#include <cwchar>
#include <string>
#include <vector>

namespace tevuna::windows {

namespace {

LONG writeString(HKEY key, const wchar_t *name, const wchar_t *value)
{
    const DWORD bytes = static_cast<DWORD>((std::wcslen(value) + 1) * sizeof(wchar_t));
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value), bytes);
}

// COM on this thread for as long as it lives, ended only if it was started here.
class ComApartment
{
public:
    ComApartment()
        : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))
    {}
    ~ComApartment()
    {
        // S_FALSE (already started in the same model) counts too and must be balanced.
        if (SUCCEEDED(m_result))
            CoUninitialize();
    }
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;

    // RPC_E_CHANGED_MODE: the thread already runs COM in the other model, which serves as well.
    bool usable() const { return SUCCEEDED(m_result) || m_result == RPC_E_CHANGED_MODE; }
    HRESULT result() const { return m_result; }

private:
    HRESULT m_result;
};

// Releases the object when the scope ends, before the apartment declared ahead of it.
template <typename T> struct ComRef {
    T *object = nullptr;
    ComRef() = default;
    ComRef(const ComRef &) = delete;
    ComRef &operator=(const ComRef &) = delete;
    ~ComRef()
    {
        if (object)
            object->Release();
    }
};

unsigned long code(HRESULT result)
{
    return static_cast<unsigned long>(result);
}

struct SystemMonitor {
    std::wstring id;
    PixelRect rect;
};

// The monitors Windows shows a desktop on, or the failing HRESULT.
HRESULT listMonitors(IDesktopWallpaper *wallpaper, std::vector<SystemMonitor> *monitors)
{
    UINT count = 0;
    HRESULT result = wallpaper->GetMonitorDevicePathCount(&count);
    if (FAILED(result))
        return result;
    for (UINT i = 0; i < count; ++i) {
        LPWSTR id = nullptr;
        result = wallpaper->GetMonitorDevicePathAt(i, &id);
        if (FAILED(result))
            return result;
        std::wstring kept = id ? id : L"";
        CoTaskMemFree(id);
        RECT rect{};
        // Monitors once attached are listed too; they have no rectangle (S_FALSE or an error).
        if (kept.empty() || wallpaper->GetMonitorRECT(kept.c_str(), &rect) != S_OK ||
            rect.right <= rect.left || rect.bottom <= rect.top)
            continue;
        monitors->push_back({std::move(kept), {rect.left, rect.top, rect.right, rect.bottom}});
    }
    return S_OK;
}

} // namespace

WallpaperOutcome setSystemWallpaper(const wchar_t *path)
{
    HKEY key = nullptr;
    // The key always exists for a user; it is opened, never created.
    LONG status =
        RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, KEY_SET_VALUE, &key);
    if (status != ERROR_SUCCESS)
        return {WallpaperStep::OpenKey, static_cast<unsigned long>(status)};

    WallpaperOutcome outcome;
    status = writeString(key, L"Wallpaper", path);
    if (status != ERROR_SUCCESS) {
        outcome = {WallpaperStep::WriteWallpaper, static_cast<unsigned long>(status)};
    } else {
        // Style 2 is "stretch"; a TileWallpaper of 1 left by another program would tile it.
        status = writeString(key, L"WallpaperStyle", L"2");
        if (status != ERROR_SUCCESS) {
            outcome = {WallpaperStep::WriteStyle, static_cast<unsigned long>(status)};
        } else {
            status = writeString(key, L"TileWallpaper", L"0");
            if (status != ERROR_SUCCESS)
                outcome = {WallpaperStep::WriteTile, static_cast<unsigned long>(status)};
        }
    }
    RegCloseKey(key);
    if (outcome.step != WallpaperStep::Done)
        return outcome;

    // The path is passed, not null: a null path restores the default wallpaper on current
    // versions of Windows. SPIF_SENDCHANGE lets running programs know at once.
    if (!SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, const_cast<wchar_t *>(path),
                               SPIF_UPDATEINIFILE | SPIF_SENDCHANGE))
        return {WallpaperStep::Apply, static_cast<unsigned long>(GetLastError())};
    return {};
}

WallpaperOutcome setMonitorWallpapers(const MonitorWallpaper *monitors, int count)
{
    const ComApartment apartment;
    if (!apartment.usable())
        return {WallpaperStep::StartCom, code(apartment.result())};
    ComRef<IDesktopWallpaper> wallpaper;
    HRESULT result = CoCreateInstance(__uuidof(DesktopWallpaper), nullptr, CLSCTX_ALL,
                                      IID_PPV_ARGS(&wallpaper.object));
    if (FAILED(result))
        return {WallpaperStep::NoPerMonitor, code(result)};

    std::vector<SystemMonitor> system;
    result = listMonitors(wallpaper.object, &system);
    if (FAILED(result))
        return {WallpaperStep::ListMonitors, code(result)};
    std::vector<PixelRect> rects;
    for (const SystemMonitor &m : system)
        rects.push_back(m.rect);
    std::vector<const SystemMonitor *> targets;
    for (int i = 0; i < count; ++i) {
        const int found =
            matchingMonitor(monitors[i].rect, rects.data(), static_cast<int>(rects.size()));
        if (found < 0)
            return {WallpaperStep::MonitorNotFound, 0, i};
        targets.push_back(&system[static_cast<std::size_t>(found)]);
    }

    // The position is one for all monitors and is set first, so no picture is ever drawn
    // scaled. Centre rather than fill: each picture already has its monitor's exact pixels, and
    // centre is the one position Windows never resamples in, so the card stays sharp even when
    // a picture is a pixel off its monitor (Qt rounds scaled sizes); fill would then rescale
    // the whole picture by that pixel.
    result = wallpaper.object->SetPosition(DWPOS_CENTER);
    if (FAILED(result))
        return {WallpaperStep::SetPosition, code(result)};
    for (int i = 0; i < count; ++i) {
        result = wallpaper.object->SetWallpaper(targets[static_cast<std::size_t>(i)]->id.c_str(),
                                                monitors[i].path);
        if (FAILED(result))
            return {WallpaperStep::SetMonitor, code(result), i};
    }
    return {};
}

} // namespace tevuna::windows
