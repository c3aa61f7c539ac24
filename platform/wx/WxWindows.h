// The records' top-level windows as wx frames. A top-level record (one
// without WS_CHILD) is shown as a wxFrame that follows the record: its
// caption, place, client size, visibility and enabled state, with the
// record's painted client area (its picture, children included) drawn in
// the frame. The record stays the model: the frame never moves the record.
#pragma once

#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32Types.h"

class wxBitmap;
class wxWindow;
class CXxxRecordMenus;

// For the presenter's start and stop: frames are made for the top-level
// records that exist, and all frames go at the stop.
void XxxWxStartWindows();
void XxxWxStopWindows();
// The records' watcher.
void XxxWxWatchRecord(void* context, HWND window, EXxxRecordChange change);
// The wx window showing the record or, for a child record, its top-level
// record; null when there is none.
wxWindow* XxxWxWindowOf(HWND window);
// The native control showing a child record (WxControls.h); null for a
// record drawn in its top-level record's picture.
wxWindow* XxxWxWidgetOf(HWND child);
// The menu bar of the record's frame (or its top-level record's); null
// when there is no frame.
CXxxRecordMenus* XxxWxMenusOf(HWND window);
// The record's client area as the records painted it (its children
// included); an empty bitmap for none.
wxBitmap XxxWxClientPicture(HWND window);
// Draws the frames whose records changed since they were last drawn (the
// pump does when the records' queue is empty, so after their WM_PAINT).
void XxxWxUpdateWindows();
