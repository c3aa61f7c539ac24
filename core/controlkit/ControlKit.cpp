// The control kit's shared part: start-up, per-thread hooks and slots, the
// kit's resources, window helpers and the progress dialog.
#include "core/controlkit/ControlKit.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "core/controlkit/ButtonEx.h"
#include "core/controlkit/ColorChooser.h"
#include "core/controlkit/ControlKitTesting.h"
#include "core/controlkit/KitShared.h"
#include "core/controlkit/OwnerDrawnMenus.h"
#include "core/controlkit/Rollup.h"
#include "core/controlkit/SpinControl.h"
#include "core/errors/ResultCodes.h"
#include "core/system/TimerThread.h"
#include "platform/win32/Win32Bitmaps.h"
#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Hooks.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32Thread.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {

// Keeps the kit's process-wide state in g_kit, and what belongs to one thread, its three hooks and
// its progress dialog, in thread slots whose indices g_kit holds. WXInit builds everything step by
// step and calls WXShutdown when a step fails, so the teardown has to cope with a half-built kit.
// WXInit hooks its own thread; another thread needs WXThreadInit after it and WXThreadExit before
// it ends. The progress dialog is found through the calling thread's slot, so the thread that
// created it must also feed, pump and close it.
constexpr DWORD kKitNoSlot = 0xFFFFFFFFu;

// Kept as WXInit received it, so that WXRebuildImages can load and convert the bitmap again. A
// count of 0 means no strip, and the builders then succeed without loading anything.
struct KitSStripDescription {
  WORD bitmap = 0;
  int count = 0;
  int width = 0;
  int height = 0;
};

// A slot's index is the same for the whole process, but the value behind it, a hook or a window,
// differs from thread to thread. Null handles and kKitNoSlot mark what does not exist, and the
// teardown relies on that.
struct SKitState {
  bool timerReference = false;
  KitSStripDescription menuStrip;
  KitSStripDescription buttonStrip;
  // A copy of the caller's array with one entry per button image, or empty when no colours were
  // given; users then see a null pointer.
  std::vector<DWORD> buttonColours;
  HBITMAP menuImages = nullptr;
  HBITMAP buttonImages = nullptr;
  HBITMAP checkedPattern = nullptr;
  HFONT buttonFont = nullptr;
  HBITMAP chooserSurface = nullptr;
  // Points into the memory of chooserSurface, so it is never freed by itself and dies with that
  // bitmap.
  void* chooserBits = nullptr;
  std::vector<DWORD> hueTable;
  DWORD spinCallSlot = kKitNoSlot;
  DWORD spinKeySlot = kKitNoSlot;
  DWORD dragSlot = kKitNoSlot;
  DWORD progressSlot = kKitNoSlot;
};

SKitState g_kit;
EWXStartupStep g_kitFailStep = WX_STEP_NONE;
DWORD g_kitFailError = 0;

// A forced failure of the step (tests): sets the last error and answers true.
bool KitForced(EWXStartupStep step) {
  if (g_kitFailStep == WX_STEP_NONE || g_kitFailStep != step) return false;
  // Disarmed before it reports, so the failure happens once and a repeated WXInit gets past this
  // step.
  g_kitFailStep = WX_STEP_NONE;
  SetLastError(g_kitFailError);
  return true;
}

// This is the module of the running executable, so the strips, the pattern and the dialog
// templates have to be linked into the program itself.
HINSTANCE KitModule() { return GetModuleHandleA(nullptr); }

// Kit windows hand the kit's messages they leave alone to their parent.
LRESULT PassKitMessages(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The message is sent, not posted, so the sender gets the parent's answer. Through nested kit
  // windows it climbs until a window handles it; where no parent is left the answer is 0.
  if (message >= WX_MESSAGE_FIRST && message <= WX_MESSAGE_LAST) {
    HWND parent = GetParent(window);
    return parent != nullptr ? SendMessageA(parent, message, wParam, lParam) : 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// A class of the kit; one left registered by an earlier start-up is fine.
bool RegisterKitClass(EWXStartupStep step, const char* name, WNDPROC proc = PassKitMessages, HBRUSH background = nullptr,
                      bool arrow = true) {
  if (KitForced(step)) return false;
  WNDCLASSA windowClass{};
  // Without this style a fast second click would arrive as another plain button press instead of a
  // double click.
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = proc;
  windowClass.hbrBackground = background;
  windowClass.hInstance = KitModule();
  windowClass.hCursor = arrow ? LoadCursorA(nullptr, IDC_ARROW) : nullptr;
  windowClass.lpszClassName = name;
  if (RegisterClassA(&windowClass) != 0) return true;
  // WXShutdown leaves the classes registered, so a second WXInit in the same process meets this
  // error and goes on with the class as it was first registered.
  return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool KitAllocateSlot(EWXStartupStep step, DWORD* slot) {
  if (KitForced(step)) return false;
  *slot = TlsAlloc();
  // TlsAlloc reports failure with the same value as kKitNoSlot, so a failed allocation already
  // reads as "no slot" to the teardown.
  return *slot != kKitNoSlot;
}

void KitFreeSlot(DWORD* slot) {
  if (*slot == kKitNoSlot) return;
  // Freeing the index does not touch what was stored under it, so a hook must be removed before
  // its slot goes.
  TlsFree(*slot);
  *slot = kKitNoSlot;
}

// The thread's hooks: the spin control's sent-message and key hooks, the
// drag frame's mouse hook. Each handle lives in its thread slot.
LRESULT KitSpinCallHook(int code, WPARAM wParam, LPARAM lParam) {
  HHOOK hook = g_kit.spinCallSlot != kKitNoSlot ? static_cast<HHOOK>(TlsGetValue(g_kit.spinCallSlot)) : nullptr;
  const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
  // The spin's edits' notices go no further down the chain.
  if (code == HC_ACTION && sent != nullptr && sent->message == WM_COMMAND) {
    // A hook of this kind can only watch: the command still reaches its window whatever is
    // returned here.
    WXSpinWatchMessage(sent->hwnd, sent->message, sent->wParam, sent->lParam);
    return 0;
  }
  return CallNextHookEx(hook, code, wParam, lParam);
}

LRESULT KitSpinKeyHook(int code, WPARAM wParam, LPARAM lParam) {
  HHOOK hook = g_kit.spinKeySlot != kKitNoSlot ? static_cast<HHOOK>(TlsGetValue(g_kit.spinKeySlot)) : nullptr;
  // Enter commits a spin's edit; the key still reaches the window.
  if (code == HC_ACTION && wParam == VK_RETURN && (static_cast<DWORD>(lParam) & 0x80000000u) == 0) {
    // Bit 31 of lParam is clear for a press and set for a release, so the test above keeps the
    // release of Enter from committing a second time.
    WXSpinEnterPressed();
    return 0;
  }
  return CallNextHookEx(hook, code, wParam, lParam);
}

LRESULT KitDragMouseHook(int code, WPARAM wParam, LPARAM lParam) {
  HHOOK hook = g_kit.dragSlot != kKitNoSlot ? static_cast<HHOOK>(TlsGetValue(g_kit.dragSlot)) : nullptr;
  // A nonzero result from a mouse hook swallows the message, so the window under the cursor does
  // not see a mouse event that the drag frame has taken.
  if (code == HC_ACTION &&
      WXDragHookMouse(static_cast<UINT>(wParam), reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam)))
    return 1;
  return CallNextHookEx(hook, code, wParam, lParam);
}

bool KitInstallHook(EWXStartupStep step, DWORD slot, int kind, HOOKPROC proc) {
  if (slot == kKitNoSlot) return false;
  // A stored handle means this thread already has the hook. That makes a second call harmless, for
  // example WXThreadInit on the thread that ran WXInit.
  if (TlsGetValue(slot) != nullptr) return true;
  if (KitForced(step)) return false;
  // The thread identifier limits the hook to the calling thread, which is why every thread that
  // uses spins or drag frames has to install its own.
  HHOOK hook = SetWindowsHookExA(kind, proc, nullptr, GetCurrentThreadId());
  if (hook == nullptr) return false;
  // The stored handle is what KitRemoveHook looks for and what stops a second installation, which
  // would run the procedure twice for one event.
  TlsSetValue(slot, hook);
  return true;
}

void KitRemoveHook(DWORD slot) {
  if (slot == kKitNoSlot) return;
  // This reads the calling thread's value, so one thread cannot remove the hooks of another.
  HHOOK hook = static_cast<HHOOK>(TlsGetValue(slot));
  if (hook == nullptr) return;
  UnhookWindowsHookEx(hook);
  TlsSetValue(slot, nullptr);
}

bool KitLoadStrip(EWXStartupStep step, WORD id, HBITMAP* bitmap) {
  if (KitForced(step)) return false;
  *bitmap = LoadBitmapA(KitModule(), MAKEINTRESOURCEA(id));
  return *bitmap != nullptr;
}

void KitDeleteBitmap(HBITMAP* bitmap) {
  if (*bitmap == nullptr) return;
  DeleteObject(*bitmap);
  *bitmap = nullptr;
}

bool KitBuildMenuImages() {
  if (g_kit.menuStrip.count == 0) return true;
  HBITMAP strip = nullptr;
  if (!KitLoadStrip(WX_STEP_MENU_STRIP, g_kit.menuStrip.bitmap, &strip)) return false;
  // The old handle is overwritten here, so an earlier bitmap has to be deleted first, as
  // WXRebuildImages does. The loaded strip is only raw material and goes as soon as the bands are
  // made.
  g_kit.menuImages = WXBuildMenuBands(strip);
  DeleteObject(strip);
  return g_kit.menuImages != nullptr;
}

bool KitBuildButtonImages() {
  if (g_kit.buttonStrip.count == 0) return true;
  HBITMAP strip = nullptr;
  if (!KitLoadStrip(WX_STEP_BUTTON_STRIP, g_kit.buttonStrip.bitmap, &strip)) return false;
  g_kit.buttonImages = WXBuildButtonBands(strip, g_kit.buttonStrip.count, g_kit.buttonStrip.width,
                                          g_kit.buttonStrip.height,
                                          g_kit.buttonColours.empty() ? nullptr : g_kit.buttonColours.data());
  DeleteObject(strip);
  if (g_kit.buttonImages == nullptr) return false;
  if (KitForced(WX_STEP_BUTTON_PATTERN)) return false;
  // The pattern's marker colours are replaced while it loads: the two magentas by the current
  // system colours, green by a fixed pale green. A later change of the system colours therefore
  // shows only after WXRebuildImages.
  const COLORMAP map[3] = {{RGB(255, 0, 255), GetSysColor(COLOR_3DFACE)},
                           {RGB(128, 0, 128), GetSysColor(COLOR_BTNHIGHLIGHT)},
                           {RGB(0, 255, 0), RGB(0xBF, 0xFF, 0xBF)}};
  g_kit.checkedPattern = CreateMappedBitmap(KitModule(), WX_IDB_CHECKED_PATTERN, 0, map, 3);
  return g_kit.checkedPattern != nullptr;
}

// The hue table: the fully saturated colour of each hue 0..255 as 0x00BBGGRR.
void KitFillHueTable(std::vector<DWORD>* table) {
  table->resize(256);
  for (int hue = 0; hue < 256; ++hue) {
    const SWXRgb pure = WXHueColour(hue);
    (*table)[hue] = RGB(static_cast<BYTE>(pure.red), static_cast<BYTE>(pure.green), static_cast<BYTE>(pure.blue));
  }
}

// ---- progress dialog ----

HWND KitProgressDialog() {
  if (g_kit.progressSlot == kKitNoSlot) return nullptr;
  HWND dialog = static_cast<HWND>(TlsGetValue(g_kit.progressSlot));
  // The window can be destroyed without the slot being cleared, for instance together with its
  // owner. Such a stale handle counts as no dialog.
  return dialog != nullptr && IsWindow(dialog) ? dialog : nullptr;
}

// DWLP_USER holds the dialog's flags. GWLP_USERDATA is separate: it holds the owner's earlier
// window procedure while the owner stands minimised for the dialog, and 0 otherwise.
LONG_PTR KitProgressBits(HWND dialog) { return GetWindowLongPtrA(dialog, DWLP_USER); }
void KitSetProgressBits(HWND dialog, LONG_PTR bits) { SetWindowLongPtrA(dialog, DWLP_USER, bits); }

// The two arrays run in parallel: bit i records that command i was enabled before the owner was
// minimised, so an item that was already grey stays grey afterwards.
constexpr WPARAM KitkSystemCommands[3] = {SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE};
constexpr LONG_PTR KitkSystemCommandBits[3] = {WX_PROGRESS_HAD_MINIMIZE, WX_PROGRESS_HAD_MAXIMIZE,
                                            WX_PROGRESS_HAD_CLOSE};

void KitGiveBackOwner(HWND dialog, HWND owner) {
  LONG_PTR bits = KitProgressBits(dialog);
  // Without this flag there is nothing to undo, so WXCloseProgress can call this for every owner.
  if ((bits & WX_PROGRESS_OWNER_MINIMISED) == 0) return;
  const LONG_PTR previous = GetWindowLongPtrA(dialog, GWLP_USERDATA);
  if (previous != 0) SetWindowLongPtrA(owner, GWLP_WNDPROC, previous);
  SetWindowLongPtrA(dialog, GWLP_USERDATA, 0);
  HMENU menu = GetSystemMenu(owner, FALSE);
  for (int i = 0; i < 3; ++i) {
    if ((bits & KitkSystemCommandBits[i]) != 0 && menu != nullptr)
      EnableMenuItem(menu, static_cast<UINT>(KitkSystemCommands[i]), MF_BYCOMMAND | MF_ENABLED);
    // Cleared even when the menu could not be had, so that the next minimising records the menu's
    // state afresh.
    bits &= ~KitkSystemCommandBits[i];
  }
  KitSetProgressBits(dialog, bits & ~WX_PROGRESS_OWNER_MINIMISED);
}

// The owner's procedure while it stands minimised for the dialog.
LRESULT KitMinimisedOwnerProc(HWND owner, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND dialog = KitProgressDialog();
  const WNDPROC previous =
      dialog != nullptr ? reinterpret_cast<WNDPROC>(GetWindowLongPtrA(dialog, GWLP_USERDATA)) : nullptr;
  if (previous == nullptr) return DefWindowProcA(owner, message, wParam, lParam);
  // The system uses the low four bits of wParam for itself, so they are masked off first: 0xF122
  // becomes 0xF120, which is SC_RESTORE.
  if (message == WM_SYSCOMMAND && (wParam & 0xFFF0u) == SC_RESTORE) {
    EnableWindow(owner, FALSE);
    // The owner's own procedure and menu items are back before the restore command is handled.
    // This call clears the dialog's copy of the procedure, which is why previous was read
    // beforehand.
    KitGiveBackOwner(dialog, owner);
    const LRESULT answer = CallWindowProcA(previous, owner, message, wParam, lParam);
    ShowWindow(owner, SW_RESTORE);
    ShowWindow(dialog, SW_SHOW);
    SetActiveWindow(dialog);
    return answer;
  }
  return CallWindowProcA(previous, owner, message, wParam, lParam);
}

void KitMinimiseWithOwner(HWND dialog) {
  HWND owner = GetWindow(dialog, GW_OWNER);
  // A second minimising would store KitMinimisedOwnerProc as its own predecessor, and the owner's
  // next message would then call itself without end. A dialog without an owner simply stays as it
  // is.
  if (owner == nullptr || (KitProgressBits(dialog) & WX_PROGRESS_OWNER_MINIMISED) != 0) return;
  LONG_PTR bits = KitProgressBits(dialog);
  HMENU menu = GetSystemMenu(owner, FALSE);
  for (int i = 0; i < 3; ++i) {
    if (menu == nullptr) break;
    const UINT state = GetMenuState(menu, static_cast<UINT>(KitkSystemCommands[i]), MF_BYCOMMAND);
    if (state == 0xFFFFFFFFu) continue;
    if ((state & (MF_GRAYED | MF_DISABLED)) == 0) bits |= KitkSystemCommandBits[i];
    EnableMenuItem(menu, static_cast<UINT>(KitkSystemCommands[i]), MF_BYCOMMAND | MF_GRAYED);
  }
  KitSetProgressBits(dialog, bits | WX_PROGRESS_OWNER_MINIMISED);
  ShowWindow(dialog, SW_HIDE);
  ShowWindow(owner, SW_MINIMIZE);
  SetActiveWindow(owner);
  // A disabled window takes no mouse or keyboard input, so the owner must be enabled for the user
  // to be able to restore it.
  EnableWindow(owner, TRUE);
  // The earlier procedure has to be stored before the new one is set, because
  // KitMinimisedOwnerProc reads it from the dialog at its first message.
  SetWindowLongPtrA(dialog, GWLP_USERDATA, GetWindowLongPtrA(owner, GWLP_WNDPROC));
  SetWindowLongPtrA(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&KitMinimisedOwnerProc));
}

INT_PTR KitProgressDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      WXCenterWindow(dialog, nullptr);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {
        // Cancel does not close the dialog. It leaves a mark that WXPumpMessages reports, and the
        // working code decides when to stop and call WXCloseProgress.
        KitSetProgressBits(dialog, KitProgressBits(dialog) | WX_PROGRESS_CANCELLED);
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 1);
        return TRUE;
      }
      return FALSE;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0u) == SC_MINIMIZE) {
        KitMinimiseWithOwner(dialog);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

bool KitCancelled(HWND dialog) { return (KitProgressBits(dialog) & WX_PROGRESS_CANCELLED) != 0; }

// Offers the message to the dialog, or dispatches it; true when the dialog
// took it.
bool KitHandleMessage(HWND dialog, MSG* message) {
  // A message taken by IsDialogMessageA has already been translated and dispatched, so it must not
  // go through the two calls below as well.
  if (dialog != nullptr && IsWindow(dialog) && IsDialogMessageA(dialog, message)) return true;
  TranslateMessage(message);
  DispatchMessageA(message);
  return false;
}

// Only the label changes. The button is still IDCANCEL, so pressing it sets the cancelled flag,
// and that is what ends WXModalLoop.
void KitShowClose(HWND dialog) { SetDlgItemTextA(dialog, IDCANCEL, "&Close"); }

}  // namespace

DWORD WXFailureFromLastError() {
  const DWORD error = GetLastError();
  // Some calls, GDI's among them, can fail without setting the last error. Passing on that 0 would
  // look like success to the caller.
  return error == 0 ? WX_E_FAIL : XxxResultFromWin32(error);
}

// One static snapshot is refreshed on every call and shared by all callers. The handles in it stay
// the kit's property and go stale at WXRebuildImages or WXShutdown, so ask again instead of
// keeping them.
const SWXKitShared& WXKitShared() {
  static SWXKitShared shared;
  shared.buttonImages = g_kit.buttonImages;
  shared.buttonStrip = SWXKitStrip{g_kit.buttonStrip.count, g_kit.buttonStrip.width, g_kit.buttonStrip.height};
  shared.buttonColours = g_kit.buttonColours.empty() ? nullptr : g_kit.buttonColours.data();
  shared.checkedPattern = g_kit.checkedPattern;
  shared.buttonFont = g_kit.buttonFont;
  shared.menuImages = g_kit.menuImages;
  shared.menuStrip = SWXKitStrip{g_kit.menuStrip.count, g_kit.menuStrip.width, g_kit.menuStrip.height};
  shared.chooserSurface = g_kit.chooserSurface;
  shared.chooserBits = static_cast<DWORD*>(g_kit.chooserBits);
  shared.hueTable = g_kit.hueTable.empty() ? nullptr : g_kit.hueTable.data();
  return shared;
}

void WXTestFailStartupAt(EWXStartupStep step, DWORD lastError) {
  g_kitFailStep = step;
  g_kitFailError = lastError;
}

SWXKitCensus WXTestCensus() {
  SWXKitCensus census;
  for (DWORD slot : {g_kit.spinCallSlot, g_kit.spinKeySlot, g_kit.dragSlot, g_kit.progressSlot}) {
    if (slot == kKitNoSlot) continue;
    ++census.slots;
  }
  // Hooks are counted for the calling thread alone. The progress slot is left out because it holds
  // a window, not a hook.
  for (DWORD slot : {g_kit.spinCallSlot, g_kit.spinKeySlot, g_kit.dragSlot})
    if (slot != kKitNoSlot && TlsGetValue(slot) != nullptr) ++census.hooks;
  for (const void* object : {static_cast<const void*>(g_kit.menuImages), static_cast<const void*>(g_kit.buttonImages),
                             static_cast<const void*>(g_kit.checkedPattern), static_cast<const void*>(g_kit.buttonFont),
                             static_cast<const void*>(g_kit.chooserSurface)})
    if (object != nullptr) ++census.gdiObjects;
  census.hueTable = !g_kit.hueTable.empty();
  census.timerReference = g_kit.timerReference;
  return census;
}

DWORD WXInit(WORD menuStrip, int menuImageCount, int menuImageWidth, int menuImageHeight, WORD buttonStrip,
             int buttonImageCount, int buttonImageWidth, int buttonImageHeight, const DWORD* buttonColours) {
  auto fail = [](DWORD code) {
    WXShutdown();
    return code;
  };
  // The error code is worked out before fail runs WXShutdown, whose own system calls could
  // otherwise overwrite the last error.
  auto failLast = [&]() { return fail(WXFailureFromLastError()); };

  if (KitForced(WX_STEP_TIMER_THREAD)) return failLast();
  const XxxResult started = XxxStartTimerThread();
  if (started < 0) return fail(static_cast<DWORD>(started));
  // Noted at once, so that a failure in any later step gives the reference back through
  // WXShutdown.
  g_kit.timerReference = true;

  g_kit.menuStrip = KitSStripDescription{menuStrip, menuImageCount, menuImageWidth, menuImageHeight};
  if (!KitBuildMenuImages()) return failLast();

  g_kit.buttonStrip = KitSStripDescription{buttonStrip, buttonImageCount, buttonImageWidth, buttonImageHeight};
  g_kit.buttonColours.clear();
  if (buttonImageCount > 0 && buttonColours != nullptr)
    g_kit.buttonColours.assign(buttonColours, buttonColours + buttonImageCount);
  if (buttonImageCount != 0) {
    if (!RegisterKitClass(WX_STEP_BUTTON_CLASS, "WXButtonEx", WXButtonWindowProc)) return failLast();
    if (KitForced(WX_STEP_BUTTON_FONT)) return failLast();
    // 8 points at the screen's vertical pixels per inch.
    HDC screen = GetDC(nullptr);
    const int perInch = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    // A negative height asks for the character height without internal leading. At 96 pixels per
    // inch -768 / 72 gives -10, at 120 it gives -13, since the division cuts towards zero.
    g_kit.buttonFont = CreateFontA(-8 * perInch / 72, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
    if (g_kit.buttonFont == nullptr) return failLast();
    if (!KitBuildButtonImages()) return failLast();
  }

  // A class background may be a system colour index plus 1, so there is no brush to create or
  // free.
  if (!RegisterKitClass(WX_STEP_SPIN_CLASS, "WXUpDownEx", WXSpinWindowProc,
                        reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_3DFACE + 1))))
    return failLast();
  // The slots come before the hooks, because KitInstallHook refuses to work without a place for
  // the handle.
  if (!KitAllocateSlot(WX_STEP_SPIN_SLOT_CALL, &g_kit.spinCallSlot)) return failLast();
  if (!KitAllocateSlot(WX_STEP_SPIN_SLOT_KEY, &g_kit.spinKeySlot)) return failLast();
  if (!KitInstallHook(WX_STEP_SPIN_HOOK_CALL, g_kit.spinCallSlot, WH_CALLWNDPROC, KitSpinCallHook)) return fail(WX_E_HOOK);
  if (!KitInstallHook(WX_STEP_SPIN_HOOK_KEY, g_kit.spinKeySlot, WH_KEYBOARD, KitSpinKeyHook)) return fail(WX_E_HOOK);

  const HBRUSH face = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_3DFACE + 1));
  if (!RegisterKitClass(WX_STEP_DRAG_CLASS, "WXDragWndFrame", WXDragFrameWindowProc, face)) return failLast();
  if (!KitAllocateSlot(WX_STEP_DRAG_SLOT, &g_kit.dragSlot)) return failLast();
  if (!KitInstallHook(WX_STEP_DRAG_HOOK, g_kit.dragSlot, WH_MOUSE, KitDragMouseHook)) return fail(WX_E_HOOK);

  if (!RegisterKitClass(WX_STEP_ROLLUP_CLASS, "WXRollupWnd", WXRollupWindowProc, face, false)) return failLast();

  if (KitForced(WX_STEP_CHOOSER_SURFACE)) return failLast();
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 256;
  // A negative height puts the top row first in memory. Rows of 256 four-byte pixels need no
  // padding, so pixel (x, y) is entry y * 256 + x: (10, 2) is entry 522.
  info.bmiHeader.biHeight = -256;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  g_kit.chooserSurface = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &g_kit.chooserBits, nullptr, 0);
  if (g_kit.chooserSurface == nullptr) return failLast();
  if (KitForced(WX_STEP_CHOOSER_HUES)) return failLast();
  KitFillHueTable(&g_kit.hueTable);

  if (!KitAllocateSlot(WX_STEP_PROGRESS_SLOT, &g_kit.progressSlot)) return failLast();
  return 0;
}

// Works after a WXInit that stopped anywhere and may be called twice, since everything released is
// marked as gone.
void WXShutdown() {
  if (g_kit.buttonFont != nullptr) {
    DeleteObject(g_kit.buttonFont);
    g_kit.buttonFont = nullptr;
  }
  KitDeleteBitmap(&g_kit.menuImages);
  KitDeleteBitmap(&g_kit.buttonImages);
  KitDeleteBitmap(&g_kit.checkedPattern);
  KitDeleteBitmap(&g_kit.chooserSurface);
  g_kit.chooserBits = nullptr;
  g_kit.hueTable.clear();
  // Has to come before the slots are freed, as the hook handles are read from them. It covers the
  // calling thread only; other threads must have called WXThreadExit by then.
  WXThreadExit();
  KitFreeSlot(&g_kit.spinCallSlot);
  KitFreeSlot(&g_kit.spinKeySlot);
  KitFreeSlot(&g_kit.dragSlot);
  KitFreeSlot(&g_kit.progressSlot);
  if (g_kit.timerReference) {
    XxxStopTimerThread(false);
    g_kit.timerReference = false;
  }
}

DWORD WXRebuildImages() {
  // The images are rebuilt from the descriptions stored by WXInit. When a step fails, the images
  // not yet built stay null.
  KitDeleteBitmap(&g_kit.menuImages);
  KitDeleteBitmap(&g_kit.buttonImages);
  KitDeleteBitmap(&g_kit.checkedPattern);
  if (!KitBuildMenuImages() || !KitBuildButtonImages()) return WXFailureFromLastError();
  return 0;
}

DWORD WXThreadInit() {
  if (KitInstallHook(WX_STEP_SPIN_HOOK_CALL, g_kit.spinCallSlot, WH_CALLWNDPROC, KitSpinCallHook) &&
      KitInstallHook(WX_STEP_SPIN_HOOK_KEY, g_kit.spinKeySlot, WH_KEYBOARD, KitSpinKeyHook) &&
      KitInstallHook(WX_STEP_DRAG_HOOK, g_kit.dragSlot, WH_MOUSE, KitDragMouseHook))
    return 0;
  // Takes out whatever was installed, so a thread ends up with all three hooks or none. Before
  // WXInit there are no slots, and the call fails with WX_E_HOOK.
  WXThreadExit();
  return WX_E_HOOK;
}

void WXThreadExit() {
  KitRemoveHook(g_kit.spinCallSlot);
  KitRemoveHook(g_kit.spinKeySlot);
  KitRemoveHook(g_kit.dragSlot);
}

// ---- window helpers ----

bool WXCenterWindow(HWND window, HWND reference) {
  RECT rect;
  if (window == nullptr || !GetWindowRect(window, &rect)) return false;
  if (reference == nullptr) reference = GetWindow(window, GW_OWNER);
  RECT over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  const LONG screenWidth = over.right;
  const LONG screenHeight = over.bottom;
  if (reference != nullptr) GetWindowRect(reference, &over);
  const LONG width = rect.right - rect.left;
  const LONG height = rect.bottom - rect.top;
  // A window 300 wide over a reference from 100 to 500 lands at 100 + (400 - 300) / 2 = 150.
  LONG x = over.left + ((over.right - over.left) - width) / 2;
  LONG y = over.top + ((over.bottom - over.top) - height) / 2;
  // The right and bottom limits come first and zero last, so a window larger than the screen keeps
  // its top left corner visible: 2000 wide on 1920 gives -80, then 0.
  if (x + width > screenWidth) x = screenWidth - width;
  if (y + height > screenHeight) y = screenHeight - height;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  // A child moves in its parent's client coordinates.
  POINT place{x, y};
  HWND parent = (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) != 0 ? GetParent(window) : nullptr;
  if (parent != nullptr) ScreenToClient(parent, &place);
  return SetWindowPos(window, nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) != FALSE;
}

bool WXIsCursorInWindow(HWND window) {
  RECT rect;
  POINT cursor;
  if (window == nullptr || !GetWindowRect(window, &rect) || !GetCursorPos(&cursor)) return false;
  return cursor.x >= rect.left && cursor.x <= rect.right && cursor.y >= rect.top && cursor.y <= rect.bottom;
}

HWND WXGetTopLevelWindow(HWND window) {
  // GetParent also returns the owner of a popup, so the WS_CHILD test is what stops the climb at
  // the top-level window.
  while (window != nullptr && (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) != 0) {
    HWND parent = GetParent(window);
    if (parent == nullptr) break;
    window = parent;
  }
  return window;
}

namespace {
void KitCloseTree(HWND window);

void KitCloseOwnedOf(HWND window) {
  HWND owned[64];
  const int count = XxxGetOwnedWindows(window, owned, 64);
  for (int i = 0; i < count && i < 64; ++i)
    if ((GetWindowLongA(owned[i], GWL_STYLE) & WS_CHILD) == 0) KitCloseTree(owned[i]);
}

void KitCloseInside(HWND window) {
  // The children themselves get no WM_CLOSE, since they go with their parent. They are walked only
  // to find windows owned further down.
  for (HWND child : XxxChildWindows(window)) {
    KitCloseInside(child);
    KitCloseOwnedOf(child);
  }
}

void KitCloseTree(HWND window) {
  KitCloseInside(window);
  KitCloseOwnedOf(window);
  // Posted rather than sent, so no window disappears while the tree is still being walked. Owned
  // windows are posted to before their owner.
  PostMessageA(window, WM_CLOSE, 0, 0);
}
}  // namespace

void WXCloseWindowTree(HWND window) {
  if (window != nullptr) KitCloseTree(window);
}

// ---- progress dialog ----

bool WXCreateDialog(HWND owner, const char* title, int total, bool twoBars, bool noCancel) {
  if (g_kit.progressSlot == kKitNoSlot) return false;
  // A thread has one progress dialog at a time. Closing the old one first also enables its owner
  // again, so the test further down finds the owner's real state.
  if (KitProgressDialog() != nullptr) WXCloseProgress();
  const WORD id = twoBars ? WX_IDD_PROGRESS_TWO_BARS : WX_IDD_PROGRESS;
  HWND dialog = CreateDialogParamA(KitModule(), MAKEINTRESOURCEA(id), owner, KitProgressDialogProc, 0);
  if (dialog == nullptr) return false;
  TlsSetValue(g_kit.progressSlot, dialog);
  LONG_PTR bits = 0;
  if (twoBars) {
    HWND bar = GetDlgItem(dialog, WX_IDC_PROGRESS_TOTAL);
    // Small totals are scaled so that the bar can move within a step: a total of 3 gives a range
    // of 3072, while 2000 is used unscaled.
    if (total < 1024) bits |= WX_PROGRESS_TOTAL_IN_1024THS;
    const LPARAM top = total >= 1024 ? total : static_cast<LPARAM>(total) * 1024;
    SendMessageA(bar, PBM_SETRANGE32, 0, top);
    SendMessageA(bar, PBM_SETPOS, 0, 0);
    // The total bar's user word holds the position reached by finished steps; WXSetProgress adds
    // the running step's share to it.
    SetWindowLongPtrA(bar, GWLP_USERDATA, 0);
  } else {
    SendMessageA(GetDlgItem(dialog, WX_IDC_PROGRESS_STEP), PBM_SETRANGE32, 0, total);
  }
  // An owner that was already disabled gets no flag, so WXCloseProgress does not enable a window
  // that somebody else had disabled.
  if (owner != nullptr && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    bits |= WX_PROGRESS_OWNER_DISABLED;
  }
  KitSetProgressBits(dialog, bits);
  SetWindowTextA(dialog, title != nullptr ? title : "");
  if (noCancel) EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
  return true;
}

void WXSetProgressText(const char* format, ...) {
  HWND dialog = KitProgressDialog();
  if (dialog == nullptr || format == nullptr) return;
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  // Longer text is cut to 1023 characters and still ends with a zero.
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  SetDlgItemTextA(dialog, WX_IDC_PROGRESS_TEXT, text);
}

void WXSetProgress(int stepTotal, int stepPosition, int stepWeight) {
  HWND dialog = KitProgressDialog();
  if (dialog == nullptr) return;
  HWND step = GetDlgItem(dialog, WX_IDC_PROGRESS_STEP);
  SendMessageA(step, PBM_SETRANGE32, 0, stepTotal);
  SendMessageA(step, PBM_SETPOS, static_cast<WPARAM>(stepPosition), 0);
  HWND total = GetDlgItem(dialog, WX_IDC_PROGRESS_TOTAL);
  // The form with one bar has no total control, so a full step bar already means that the work is
  // done.
  if (total == nullptr) {
    if (stepPosition == stepTotal) KitShowClose(dialog);
    return;
  }
  const LONG_PTR base = GetWindowLongPtrA(total, GWLP_USERDATA);
  float weight = static_cast<float>(stepWeight);
  if ((KitProgressBits(dialog) & WX_PROGRESS_TOTAL_IN_1024THS) != 0) weight *= 1024.0f;
  // A step with a total of 0 has no share, which avoids dividing by zero; at position 0 it counts
  // as finished without moving the total bar.
  const float share = stepTotal != 0 ? static_cast<float>(stepPosition) / static_cast<float>(stepTotal) * weight : 0.0f;
  const LONG_PTR moved = static_cast<LONG_PTR>(std::lround(share + 0.5f / 1023.0f));
  const LONG_PTR position = base + moved;
  SendMessageA(total, PBM_SETPOS, static_cast<WPARAM>(position), 0);
  if (stepPosition == stepTotal) {
    // The base moves on only when a step reaches its total, so each step needs that last call.
    // With a total of 4 and weight 1, position 1 of 2 shows 512 of 4096, and 2 of 2 stores 1024
    // for the next step.
    SetWindowLongPtrA(total, GWLP_USERDATA, position);
    const LRESULT top = SendMessageA(total, PBM_GETRANGE, FALSE, 0);
    if (position >= top) KitShowClose(dialog);
  }
}

bool WXPumpMessages() {
  HWND dialog = KitProgressDialog();
  // True tells the caller to stop, and a missing dialog counts as that too. The queue is emptied
  // without waiting, so working code can call this between two pieces of work.
  if (dialog == nullptr) return true;
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // The program is ending: leave the quit for its own loop.
      PostQuitMessage(static_cast<int>(message.wParam));
      return true;
    }
    const bool taken = KitHandleMessage(dialog, &message);
    // Handling a message can destroy the dialog, so its window is tested before its flags are
    // read.
    if (!IsWindow(dialog)) return true;
    if (taken && KitCancelled(dialog)) return true;
  }
  return !IsWindow(dialog) || KitCancelled(dialog);
}

void WXModalLoop() {
  HWND dialog = KitProgressDialog();
  if (dialog == nullptr) return;
  while (!WXPumpMessages()) {
    MSG message;
    // The pump has just emptied the queue, so this waits for the next message instead of spinning.
    // Whether that message cancelled the dialog is tested by the pump on the next round.
    const BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) {
      // GetMessageA has removed the quit from the queue, so it is posted again for the program's
      // own loop.
      if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    KitHandleMessage(dialog, &message);
  }
  WXCloseProgress();
}

void WXCloseProgress() {
  HWND dialog = KitProgressDialog();
  if (dialog == nullptr) {
    if (g_kit.progressSlot != kKitNoSlot) TlsSetValue(g_kit.progressSlot, nullptr);
    return;
  }
  HWND owner = GetWindow(dialog, GW_OWNER);
  if (owner != nullptr) {
    // Must happen while the dialog still exists, since the owner's earlier procedure is stored in
    // it. Enabling the owner before the dialog goes also lets the activation return to it and not
    // to another program's window.
    KitGiveBackOwner(dialog, owner);
    if ((KitProgressBits(dialog) & WX_PROGRESS_OWNER_DISABLED) != 0) EnableWindow(owner, TRUE);
  }
  DestroyWindow(dialog);
  TlsSetValue(g_kit.progressSlot, nullptr);
}

HWND WXGetProgressDialog() { return KitProgressDialog(); }
