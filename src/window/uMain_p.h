#pragma once

// What the main window's files share of its look.

#include <QColor>
#include <QSize>

namespace tevuna::mainlook {

// The window as designed, frame included.
constexpr QSize kDesignSize(750, 500);
// The light blue of the window's border and of the left panel's plate.
inline const QColor kBorderColor(216, 227, 243);

} // namespace tevuna::mainlook
