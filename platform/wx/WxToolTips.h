// The records' tool tips ("tooltips_class32") as the toolkit's own tips.
// A tool-tip record is never a window of its own on the display: the
// record keeps deciding when a tip shows (its tools, the relayed mouse
// messages, its delays, TTN_SHOW and TTN_POP), and while it shows its text
// is the wxToolTip of the window under the pointer (the tool's native
// control, or the frame whose picture holds a record-drawn tool); when the
// record hides or goes, that tip goes.
#pragma once

#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32Types.h"

class wxWindow;

// Whether the record is a tool tip (shown through wxToolTip, no frame).
bool XxxWxIsToolTipRecord(HWND window);
// The watcher's part for a tool-tip record.
void XxxWxFollowToolTip(HWND tip, EXxxRecordChange change);
// The window that shows the record's tip now; null while it shows none.
wxWindow* XxxWxToolTipWindow(HWND tip);
// For the presenter's stop: every tip goes.
void XxxWxDropToolTips();
