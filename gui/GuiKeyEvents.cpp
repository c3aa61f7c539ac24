/*
 * Offers each key event to a small table of connected hooks, in the order they connected, until
 * one answers non-zero, and builds display names for key combinations. A hook is identified by its
 * handler and object together, so one handler can serve several objects.
 */
#include "gui/GuiKeyEvents.h"

#include "core/containers/XxxFormat.h"

#include "platform/win32/Win32Keyboard.h"

namespace {

struct SKeyHookConnection {
  PFNGUIKEYHOOK handler;
  void* object;
};

// Few modules connect; a fixed table keeps the hook free of allocations.
constexpr int kMaxKeyHooks = 16;
SKeyHookConnection g_KeyHooks[kMaxKeyHooks];
int g_nKeyHooks = 0;

// Indexed by key code minus 512, so the order is fixed: 515 gives entry 3, "X Button 1".
const char* const kMouseKeyNames[] = {"Left Button",  "Right Button", "Middle Button", "X Button 1",
                                      "X Button 2",   "Button 6",     "Button 7",      "Button 8",
                                      "Wheel Up",     "Wheel Down",   "Wheel Left",    "Wheel Right"};

}  // namespace

void GuiConnectKeyHook(PFNGUIKEYHOOK handler, void* object) {
  if (handler == nullptr) return;
  for (int i = 0; i < g_nKeyHooks; ++i) {
    if (g_KeyHooks[i].handler == handler && g_KeyHooks[i].object == object) return;
  }
  // With all 16 places taken, a new pair is not stored.
  if (g_nKeyHooks < kMaxKeyHooks) g_KeyHooks[g_nKeyHooks++] = {handler, object};
}

void GuiDisconnectKeyHook(PFNGUIKEYHOOK handler, void* object) {
  int kept = 0;
  for (int i = 0; i < g_nKeyHooks; ++i) {
    if (g_KeyHooks[i].handler == handler && g_KeyHooks[i].object == object) continue;
    // Closes the gaps in place; kept never passes i, so the remaining hooks keep their order.
    g_KeyHooks[kept++] = g_KeyHooks[i];
  }
  g_nKeyHooks = kept;
}

BOOL GuiDispatchKeyEvent(const SGuiKeyEvent& event) {
  for (int i = 0; i < g_nKeyHooks; ++i) {
    const BOOL answer = g_KeyHooks[i].handler(g_KeyHooks[i].object, event, event.bDown);
    if (answer != 0) return answer;
  }
  return 0;
}

void GuiGetKeyComboName(char* out, int size, DWORD key, bool ctrl, bool shift, bool alt) {
  if (out == nullptr || size <= 0) return;
  char name[32] = "";
  if (key >= GUI_KEY_MOUSE_FIRST && key <= GUI_KEY_LAST) {
    XxxSnprintf(name, sizeof(name), "%s", kMouseKeyNames[key - GUI_KEY_MOUSE_FIRST]);
  } else if (key < GUI_KEY_MOUSE_FIRST) {
    // The shift puts the scan code in bits 16 to 23 and the extended flag 0x100 in bit 24, where
    // the system expects them: 0x11D becomes 0x11D0000.
    GetKeyNameTextA(static_cast<LONG>(key << 16), name, static_cast<int>(sizeof(name)));
  }
  XxxSnprintf(out, static_cast<std::size_t>(size), "%s%s%s%s", ctrl ? "Ctrl+" : "", shift ? "Shift+" : "",
                alt ? "Alt+" : "", name);
}
