#pragma once

class QWidget;

namespace tevuna {

// Keeps Qt's idea of where a top-level window is in line with where the desktop put it.
//
// Under X11 the window manager takes a new window into its frame, then places the frame. When
// Qt asks where the window is in between, it hears the screen's corner, and it is never told
// otherwise when the window lands where it asked to be. Every menu and dialog placed from the
// window then opened near the screen's corner until the window was first moved. Each time the
// window is shown, its real place is asked once and Qt's record put right. Elsewhere nothing
// needs doing. The frame's size is another matter: QWidget::frameGeometry() keeps the margins
// Qt heard while the window manager's frame was still being built (1×1 under openbox), so
// whoever needs the frame asks the QWindow, which asks again once the frame has changed.
void keepWindowPlaceTrue(QWidget *window);

} // namespace tevuna
