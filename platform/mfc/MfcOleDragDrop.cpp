/*
 * Runs drag and drop between windows of one thread. A source enters a modal message loop that
 * finds the registered target under the cursor, passes it enter, over, leave and drop calls, and
 * returns the effect that was carried out. Targets are found through a per-thread map keyed by
 * window handle. A data object only points at its source, so it checks a per-thread list of
 * running drags before reading.
 */
#include "platform/mfc/MfcOleDragDrop.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32Thread.h"
#include "platform/win32/Win32Timers.h"

namespace {

// One map per thread: Register, the lookup during a drag and Revoke must all run on the same
// thread to see the same entry.
std::map<HWND, COleDropTarget*>& MfcDropTargets() {
  thread_local std::map<HWND, COleDropTarget*> targets;
  return targets;
}

// The live sources of this thread: a data object names one of them or none.
std::vector<const COleDataSource*>& MfcLiveSources() {
  thread_local std::vector<const COleDataSource*> sources;
  return sources;
}

// Compares addresses without following the pointer, so the question can be asked even about a
// source that no longer exists.
bool MfcSourceIsLive(const COleDataSource* source) {
  for (const COleDataSource* live : MfcLiveSources()) {
    if (live == source) return true;
  }
  return false;
}

}  // namespace

// Climbs from the window to its parents, and the nearest registered one wins. A button in a
// registered dialog thus leads to the dialog's target.
COleDropTarget* XxxMfcDropTargetAt(HWND window) {
  for (; window != nullptr; window = GetAncestor(window, GA_PARENT)) {
    const auto found = MfcDropTargets().find(window);
    if (found != MfcDropTargets().end()) return found->second;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT format) const {
  // Sources are listed only while DoDragDrop runs, so a data object kept after the drag reports no
  // formats.
  if (m_pSource == nullptr || !MfcSourceIsLive(m_pSource)) return FALSE;
  return m_pSource->m_blocks.count(format) != 0 ? TRUE : FALSE;
}

// The caller owns the returned block and must free it; the cached one stays with the source. Null
// means the format is absent or the allocation failed.
HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT format) const {
  if (!IsDataAvailable(format)) return nullptr;
  HGLOBAL cached = m_pSource->m_blocks.at(format);
  const SIZE_T size = GlobalSize(cached);
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
  if (copy != nullptr && size > 0) std::memcpy(GlobalLock(copy), GlobalLock(cached), size);
  return copy;
}

COleDataSource::~COleDataSource() { Empty(); }

// Takes over the block. Each block may be filed under one format only, since Empty frees once per
// entry.
void COleDataSource::CacheGlobalData(CLIPFORMAT format, HGLOBAL block) {
  const auto found = m_blocks.find(format);
  // Caching the same handle again must not free it, or the map would keep a dead block.
  if (found != m_blocks.end() && found->second != block) GlobalFree(found->second);
  m_blocks[format] = block;
}

void COleDataSource::Empty() {
  for (auto& [format, block] : m_blocks) GlobalFree(block);
  m_blocks.clear();
}

namespace {

// One drag: the target under the cursor and what it chose.
struct SMfcDrag {
  COleDataObject data;
  DROPEFFECT allowed;
  COleDropTarget* pTarget = nullptr;
  HWND hTargetWindow = nullptr;
  DROPEFFECT effect = DROPEFFECT_NONE;
  POINT lastPoint{0, 0};
  DWORD keyState = 0;

  // Resetting the fields makes a second call harmless: nobody is told twice. The window test skips
  // a target whose window was destroyed during the drag.
  void Leave() {
    if (pTarget != nullptr && IsWindow(hTargetWindow)) pTarget->OnDragLeave(pTarget->m_pWnd);
    pTarget = nullptr;
    hTargetWindow = nullptr;
    effect = DROPEFFECT_NONE;
  }

  // The target's answer, kept to what the source allows (a target that
  // answers copy and move gets move unless Ctrl is held).
  DROPEFFECT Allowed(DROPEFFECT answer) const {
    // With copy and move both allowed, an answer of both becomes move, or copy with Ctrl held. If
    // the source allows only copy, the same answer is already down to copy here and Ctrl plays no
    // part.
    answer &= allowed;
    if ((answer & DROPEFFECT_MOVE) != 0 && (answer & DROPEFFECT_COPY) != 0)
      answer = (keyState & MK_CONTROL) != 0 ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    return answer;
  }

  void Move(POINT screen) {
    lastPoint = screen;
    HWND window = WindowFromPoint(screen);
    COleDropTarget* target = XxxMfcDropTargetAt(window);
    // Compares targets, not windows, so moving between child controls of one registered window
    // stays a plain drag over. On a change the old target hears its leave before the new one hears
    // its enter.
    if (target != pTarget) {
      Leave();
      if (target != nullptr && target->m_pWnd != nullptr) {
        pTarget = target;
        hTargetWindow = target->m_pWnd->m_hWnd;
        // Targets get client coordinates of their registered window, not of the child under the
        // cursor.
        CPoint client(screen);
        ScreenToClient(hTargetWindow, &client);
        effect = Allowed(target->OnDragEnter(target->m_pWnd, &data, keyState, client));
        // The first move over a target is also a drag over it.
        effect = Allowed(target->OnDragOver(target->m_pWnd, &data, keyState, client));
      }
      return;
    }
    if (pTarget == nullptr) return;
    CPoint client(screen);
    ScreenToClient(hTargetWindow, &client);
    effect = Allowed(pTarget->OnDragOver(pTarget->m_pWnd, &data, keyState, client));
  }

  DROPEFFECT Drop() {
    // With no effect agreed, the target gets OnDragLeave in place of OnDrop.
    if (pTarget == nullptr || effect == DROPEFFECT_NONE || !IsWindow(hTargetWindow)) {
      Leave();
      return DROPEFFECT_NONE;
    }
    CPoint client(lastPoint);
    ScreenToClient(hTargetWindow, &client);
    COleDropTarget* target = pTarget;
    const DROPEFFECT chosen = effect;
    // Cleared before the call, so the drag no longer holds this target and no leave can follow its
    // drop.
    pTarget = nullptr;
    return target->OnDrop(target->m_pWnd, &data, chosen, client) ? chosen : DROPEFFECT_NONE;
  }
};

DWORD MfcKeyStateOf(const MSG& msg) {
  DWORD state = 0;
  // Only mouse messages carry MK_ flags in wParam; for a key message it is a virtual key code, so
  // the modifiers are read from the keyboard below.
  if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) state = static_cast<DWORD>(msg.wParam);
  if ((GetKeyState(VK_CONTROL) & 0x8000) != 0) state |= MK_CONTROL;
  if ((GetKeyState(VK_SHIFT) & 0x8000) != 0) state |= MK_SHIFT;
  return state;
}

}  // namespace

DROPEFFECT COleDataSource::DoDragDrop(DROPEFFECT allowed) {
  // Must come before the loop, as targets could not read the data otherwise; the matching entry is
  // removed at the end.
  MfcLiveSources().push_back(this);
  SMfcDrag drag{COleDataObject(this), allowed};
  HWND tracker = XxxCreateMessageWindow(DefWindowProcA);
  HWND previousCapture = GetCapture();
  // The capture directs mouse input to this thread's tracker window, wherever the cursor goes.
  SetCapture(tracker);
  DROPEFFECT result = DROPEFFECT_NONE;
  const DWORD self = GetCurrentThreadId();
  for (bool running = true; running;) {
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // An empty queue is worth waiting on only while a pump hook is set or timers run without the
      // headless clock.
      if (XxxPumpHookIsSet() || (XxxThreadHasTimers(self) && !XxxHeadlessClockIsSet())) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      // Nothing is left that could drop or cancel: the drag is cancelled.
      drag.Leave();
      break;
    }
    switch (msg.message) {
      case WM_QUIT:
        // The message was removed from the queue, so it is posted again with its exit code for the
        // outer loop to end on.
        PostQuitMessage(static_cast<int>(msg.wParam));
        drag.Leave();
        running = false;
        break;
      case WM_MOUSEMOVE:
        drag.keyState = MfcKeyStateOf(msg);
        drag.Move(msg.pt);
        break;
      case WM_LBUTTONUP:
        drag.keyState = MfcKeyStateOf(msg);
        result = drag.Drop();
        running = false;
        break;
      case WM_RBUTTONDOWN:
      case WM_CAPTURECHANGED:
        drag.Leave();
        running = false;
        break;
      case WM_KEYDOWN:
      case WM_KEYUP:
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
          drag.Leave();
          running = false;
        } else if (msg.wParam == VK_CONTROL || msg.wParam == VK_SHIFT) {
          // The effect follows the modifier at once.
          drag.keyState = MfcKeyStateOf(msg);
          // Repeating the last point asks the target again: pressing Ctrl over one that answers
          // copy and move turns the effect from move to copy without a mouse move.
          drag.Move(drag.lastPoint);
        }
        break;
      // Swallowed, so typing during a drag does not reach the focused control.
      case WM_CHAR:
        break;
      default:
        // Other messages, painting and timers among them, are dispatched as usual so windows keep
        // working during the drag.
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        break;
    }
  }
  // Releases the capture only if the tracker still has it, then gives it back to the earlier
  // window if that still exists.
  if (GetCapture() == tracker) ReleaseCapture();
  if (previousCapture != nullptr && IsWindow(previousCapture)) SetCapture(previousCapture);
  DestroyWindow(tracker);
  auto& live = MfcLiveSources();
  for (auto at = live.begin(); at != live.end(); ++at) {
    // Removes one entry only, so if the same source is dragged again inside its own drag, the
    // outer one stays live.
    if (*at == this) {
      live.erase(at);
      break;
    }
  }
  return result;
}

// ---------------------------------------------------------------------------

COleDropTarget::~COleDropTarget() { Revoke(); }

BOOL COleDropTarget::Register(CWnd* window) {
  if (window == nullptr || window->m_hWnd == nullptr || m_pWnd != nullptr) return FALSE;
  // emplace does not replace an entry, so a window keeps its first target and a second
  // registration fails with m_pWnd still null.
  if (!MfcDropTargets().emplace(window->m_hWnd, this).second) return FALSE;
  m_pWnd = window;
  return TRUE;
}

void COleDropTarget::Revoke() {
  if (m_pWnd == nullptr) return;
  // Searches by object rather than by handle, so the entry is found even if the window's m_hWnd
  // has changed since Register.
  for (auto at = MfcDropTargets().begin(); at != MfcDropTargets().end(); ++at) {
    if (at->second == this) {
      MfcDropTargets().erase(at);
      break;
    }
  }
  m_pWnd = nullptr;
}

// The defaults refuse everything. Overriding OnDrop alone is not enough: OnDragOver's answer
// replaces OnDragEnter's, and while it is none, OnDrop is not called.
DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
void COleDropTarget::OnDragLeave(CWnd*) {}
BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) { return FALSE; }

DROPEFFECT XxxMfcOfferForeignDrag(HWND /*window*/, POINT /*screenPoint*/, IXxxForeignDragData* /*data*/) {
  // Another program could hand a target any block, addresses to write
  // through among its words: nothing of it is read and no target hears of it.
  return DROPEFFECT_NONE;
}
