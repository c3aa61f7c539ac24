// Test support of the control kit: a start-up step made to fail, and a look
// at what the kit holds.
#pragma once

#include "platform/win32/Win32Types.h"

// The start-up steps in their order.
enum EWXStartupStep {
  WX_STEP_NONE = 0,
  WX_STEP_TIMER_THREAD,
  WX_STEP_MENU_STRIP,
  WX_STEP_BUTTON_CLASS,
  WX_STEP_BUTTON_FONT,
  WX_STEP_BUTTON_STRIP,
  WX_STEP_BUTTON_PATTERN,
  WX_STEP_SPIN_CLASS,
  WX_STEP_SPIN_SLOT_CALL,
  WX_STEP_SPIN_SLOT_KEY,
  WX_STEP_SPIN_HOOK_CALL,
  WX_STEP_SPIN_HOOK_KEY,
  WX_STEP_DRAG_CLASS,
  WX_STEP_DRAG_SLOT,
  WX_STEP_DRAG_HOOK,
  WX_STEP_ROLLUP_CLASS,
  WX_STEP_CHOOSER_SURFACE,
  WX_STEP_CHOOSER_HUES,
  WX_STEP_PROGRESS_SLOT,
  WX_STEP_COUNT
};

// The next WXInit fails at step with lastError as the call's last error
// (WX_STEP_NONE: no failure).
void WXTestFailStartupAt(EWXStartupStep step, DWORD lastError);

struct SWXKitCensus {
  int slots = 0;        // thread slots allocated
  int hooks = 0;        // hooks of the calling thread
  int gdiObjects = 0;   // fonts, strips, pattern, chooser surface
  bool hueTable = false;
  bool timerReference = false;
};
SWXKitCensus WXTestCensus();
