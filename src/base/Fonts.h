#pragma once

class QFont;
class QString;

namespace tevuna {

// Maps the Windows face names the windows are designed with onto the nearest installed faces,
// and gives the application a Simplified Chinese default face, so Chinese text uses
// Simplified Chinese glyph shapes everywhere: in widgets that keep the default font, menus,
// tooltips and Qt's own dialogs too. Call once the application object exists.
void installFontSubstitutions();

// Reads the platform's font configuration (its files and caches: a few milliseconds) ahead of
// the first font, so that work can run on another core while the application connects to the
// display. Safe on any thread; does nothing where there is no such configuration.
void prepareFontConfiguration();

// A face at a character height in pixels, as the windows are designed.
QFont pixelFont(const QString &family, int pixels, bool bold = false);

} // namespace tevuna
