/* Prints the desktop wallpaper as Windows gives it to programs (SPI_GETDESKWALLPAPER), in
   UTF-8, for the installer test to compare with the registry and the card's file. */
#include <stdio.h>
#include <windows.h>

int wmain(void)
{
    wchar_t path[MAX_PATH + 1] = {0};
    char utf8[4 * MAX_PATH + 4] = {0};
    if (!SystemParametersInfoW(SPI_GETDESKWALLPAPER, MAX_PATH, path, 0)) {
        fprintf(stderr, "SystemParametersInfoW failed: %lu\n", GetLastError());
        return 1;
    }
    WideCharToMultiByte(CP_UTF8, 0, path, -1, utf8, (int)sizeof utf8, NULL, NULL);
    printf("%s\n", utf8);
    return 0;
}
