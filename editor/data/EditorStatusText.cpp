/*
 * Formats a message into a local buffer of 512 bytes, cutting longer text at 511 characters, and
 * passes it to the single installed hook, which must copy text it wants to keep after returning.
 */
#include "editor/data/EditorStatusText.h"

#include <cstdarg>
#include <cstdio>

namespace {
PFNEDITORSTATUSTEXT g_pStatusHook = nullptr;
void* g_pStatusContext = nullptr;
}  // namespace

void SetEditorStatusTextHook(PFNEDITORSTATUSTEXT hook, void* context) {
  g_pStatusHook = hook;
  g_pStatusContext = context;
}

void GetEditorStatusTextHook(PFNEDITORSTATUSTEXT* hook, void** context) {
  *hook = g_pStatusHook;
  *context = g_pStatusContext;
}

void SetStatusTextF(DWORD duration, const char* format, ...) {
  if (g_pStatusHook == nullptr) return;
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  g_pStatusHook(g_pStatusContext, duration, text);
}
