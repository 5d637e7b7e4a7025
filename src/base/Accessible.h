#pragma once

#include <QAccessible>
#include <QString>

#include <functional>

class QWidget;

namespace tevuna {

// A picture or a label of the window's own that acts as a button becomes one for the keyboard
// and for assistive technology: Tab reaches it (a mouse click leaves the focus where it was),
// Space or Enter presses it, a frame shows round it while it has the focus, and a screen
// reader finds a button of this name whose press action runs press. Call it before the widget
// is first shown: the accessibility layer keeps what it first learns of a widget.
void actAsButton(QWidget *widget, const QString &name, std::function<void()> press);

// Whether the widget was made a button so.
bool actsAsButton(const QWidget *widget);

// The same frame round a widget whose style shows no focus of its own (a flat button, the
// arrows of a spin control) while it has the focus. actAsButton includes it.
void showFocusFrame(QWidget *widget);

// Gives a plain widget the role it plays for assistive technology where Qt would guess wrong:
// a window of our own is a window (a screen reader speaks only in the active window, and
// finds it by this role), a framed panel a pane (a framed QFrame would pass for a window).
void setAccessibleRole(QWidget *widget, QAccessible::Role role);

// The frame drawn round whatever has the keyboard focus where the widget draws none of its
// own: dark enough on the window's white and light blue, two pixels wide at every scale.
inline constexpr unsigned kFocusFrameRgb = 0x1F4E99;

} // namespace tevuna
