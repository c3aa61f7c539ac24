/*
 * Looks up the tool's window by its class on each send and passes the bytes in a WM_COPYDATA
 * message.
 */
#include "game/periphery/GameEditorLink.h"

#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32OutsideWindows.h"
#include "platform/win32/Win32WindowClass.h"

LRESULT SendToGameEditor(DWORD tag, DWORD count, const void* data) {
  HWND tool = FindWindowA(kGameEditorWindowClass, nullptr);
  if (tool == nullptr) return MessageBoxA(nullptr, "Start Game Editor!", "Game Editor is not running", MB_ICONERROR);
  // SendMessageA returns only after the window has handled the message, so a record on the stack
  // lives long enough.
  COPYDATASTRUCT record = {tag, count, const_cast<void*>(data)};
  return SendMessageA(tool, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record));
}

LRESULT SendSoundRecordToGameEditor(const void* data) {
  return SendToGameEditor(kGameEditorSoundRecordTag, kGameEditorSoundRecordSize, data);
}
