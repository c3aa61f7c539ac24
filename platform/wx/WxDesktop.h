// The desktop programs' presenter: the window records shown on a display
// through wxWidgets (GTK 3). The records stay the program's model and its
// loop stays the program's loop (GetMessageA, the modal loops of the record
// layer); the presenter only takes the toolkit's events while the program
// waits for messages and shows what the records hold.
//
// This header names no wx type, so that a program's own sources need no
// wx flags to start and stop the presenter.
#pragma once

// Starts the presenter, once, before the program makes its windows. On a
// display it starts wxWidgets without handing it the main loop, with
// GDK_BACKEND=x11 unless the user chose a backend (the views warp the
// pointer, which needs X11), pins LC_NUMERIC to "C" after GTK has set the
// locale from the environment (so "%g" and sscanf keep the decimal point),
// and installs itself as the records' watcher, pump hook and wait, and as
// the message-box and common-dialog answerer. With no display (neither DISPLAY nor, with a
// backend the user chose, WAYLAND_DISPLAY), when the toolkit cannot open
// the display, or when headless operation was asked for, no toolkit
// function runs and the records run alone with their answerers.
// Answers whether the presenter shows the records on a display. A second
// start while one runs changes nothing and answers as the first.
bool XxxStartDesktop(int argc, char** argv);
// Undoes the start in reverse: the answerer, wait, hook and watcher are
// removed, the toolkit is shut down, and the locale and GDK_BACKEND are
// what they were before the start. Nothing when it was not started.
void XxxStopDesktop();

// Asks the next starts for headless operation (tests); false returns to
// choosing by the display.
void XxxSetDesktopHeadless(bool headless);
// Whether the presenter shows the records on a display now.
bool XxxDesktopIsShown();
// While deferred, the pumps take the toolkit's events (the user's input
// among them) and leave the windows' drawing to the first pump after: a
// caller that waits for the input it made on the display draws each change
// once, not at every event.
void XxxDesktopDeferDrawing(bool deferred);
// How many times the toolkit was started in this process (a headless start
// adds nothing).
int XxxDesktopToolkitStarts();
