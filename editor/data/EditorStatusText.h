// The status bar's timed message as the editor's data layer sets it; the
// main window installs where it goes.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

using PFNEDITORSTATUSTEXT = void (*)(void* context, DWORD duration, const char* text);
// Where the messages go (null: nowhere).
void SetEditorStatusTextHook(PFNEDITORSTATUSTEXT hook, void* context);
// The hook installed now and its context.
void GetEditorStatusTextHook(PFNEDITORSTATUSTEXT* hook, void** context);
// The formatted text as the status bar's message for duration milliseconds
// (0: until the next one).
void SetStatusTextF(DWORD duration, const char* format, ...) __attribute__((format(printf, 2, 3)));
