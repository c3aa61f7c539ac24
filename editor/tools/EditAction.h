// The editor's edit actions and tools. Every change to a scenario is made by
// an edit action that records its undo blocks in the document and replays
// them; a tool is an action that also takes the 3-D view's mouse and keys
// while it is current. Both are long-lived singletons.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

class CEditorView;

// The tool flag bits (a constructor sets the whole word).
inline constexpr std::uint32_t kEditToolPalette = 0x00000001u;
inline constexpr std::uint32_t kEditToolNeutral = 0x00000002u;
inline constexpr std::uint32_t kEditToolDisplayMode1 = 0x00000010u;
inline constexpr std::uint32_t kEditToolDisplayMode2 = 0x00000040u;
inline constexpr std::uint32_t kEditToolDisplayModeMask = 0x00000050u;
inline constexpr std::uint32_t kEditToolVertexMode = 0x00001000u;
inline constexpr std::uint32_t kEditToolSquareMode = 0x00002000u;
inline constexpr std::uint32_t kEditToolEdgeMode = 0x00004000u;
inline constexpr std::uint32_t kEditToolSelectionModeMask = 0x00007000u;
inline constexpr std::uint32_t kEditToolMarker10000 = 0x00010000u;
inline constexpr std::uint32_t kEditToolHasSelection = 0x00020000u;
inline constexpr std::uint32_t kEditToolCellInput = 0x00040000u;
inline constexpr std::uint32_t kEditToolVertexPicking = 0x00080000u;
inline constexpr std::uint32_t kEditToolCellChangeMoves = 0x00100000u;
inline constexpr std::uint32_t kEditToolMarker200000 = 0x00200000u;
inline constexpr std::uint32_t kEditToolNoReadOut = 0x00400000u;

// Key bits of the mouse slots' keyFlags.
inline constexpr std::uint32_t kEditKeyLeftButton = 0x01u;
inline constexpr std::uint32_t kEditKeyRightButton = 0x02u;
inline constexpr std::uint32_t kEditKeyShift = 0x04u;
inline constexpr std::uint32_t kEditKeyCtrl = 0x08u;
inline constexpr std::uint32_t kEditKeyMiddleButton = 0x10u;
inline constexpr std::uint32_t kEditKeyAlt = 0x20u;

// Right-button answers of OnRButtonDown(Ex).
inline constexpr std::int32_t kEditRightNotHandled = 0;
inline constexpr std::int32_t kEditRightHandled = 1;
inline constexpr std::int32_t kEditRightReleaseLeft = 2;
inline constexpr std::int32_t kEditRightCapture = 3;

// Replay modes of ApplyUndoData: bit 0x1 a replay begins and bit 0x2 it
// ended (both with no block), 0x4 a cancel, 0x8 a redo; a mode without
// 0x1 and 0x2 replays one block.
inline constexpr int kUndoBlock = 0;
inline constexpr int kUndoBegin = 1;
inline constexpr int kUndoEnd = 2;
inline constexpr int kCancelBlock = 4;
inline constexpr int kCancelBegin = 5;
inline constexpr int kCancelEnd = 6;
inline constexpr int kRedoBlock = 8;
inline constexpr int kRedoBegin = 9;
inline constexpr int kRedoEnd = 10;

// The questions every replay asks of its mode instead of testing bits.
constexpr bool IsBeginMode(int mode) { return (mode & 0x1) != 0; }
constexpr bool IsEndMode(int mode) { return (mode & 0x2) != 0; }
constexpr bool IsBlockMode(int mode) { return (mode & 0x3) == 0; }
constexpr bool IsCancelMode(int mode) { return (mode & 0x4) != 0; }
constexpr bool IsRedoMode(int mode) { return (mode & 0x8) != 0; }

// An edit action: the palette window holding its controls, its button's
// command id and its flags (0 for a plain action).
class CEditAction {
 public:
  CEditAction() = default;
  CEditAction(const CEditAction&) = delete;
  CEditAction& operator=(const CEditAction&) = delete;

  virtual void Shutdown() {}
  virtual bool IsAvailable(CEditorView* /*view*/) { return true; }
  virtual bool CanSelect(CEditorView* /*view*/) { return true; }
  virtual void ResetOptions() {}
  virtual void InitPalette() {}
  virtual void UpdatePalette() {}
  // A palette message or a bound command; true when handled, with *result
  // the answer of the message.
  virtual bool OnCommand(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/, CEditorView* /*view*/,
                         LRESULT* /*result*/) {
    return false;
  }
  // Replays one undo block (data and its value) or receives a begin or end
  // notification (data null, the action's value); false when the block could
  // not be replayed.
  virtual bool ApplyUndoData(CEditorView* /*view*/, void* /*data*/, std::int32_t /*value*/, int /*mode*/) {
    return true;
  }
  // Frees whatever a block owns when the document lets its action go.
  virtual void ReleaseUndoData(void* /*data*/, std::int32_t /*value*/) {}
  virtual void RegisterVariables() {}
  virtual void OnDocumentLoaded() {}
  virtual void OnTilesetChanged(CEditorView* /*view*/) {}
  virtual void OnScenarioDataChanged(CEditorView* /*view*/) {}
  virtual void OnViewActivated(CEditorView* /*view*/, CEditorView* /*previous*/) {}
  virtual void OnViewClosed(CEditorView* /*view*/) {}

  HWND window = nullptr;
  std::int32_t commandId = 0;
  std::uint32_t flags = 0;

 protected:
  ~CEditAction() = default;
};

// An interactive tool. point is the cursor's client point in the view; x, y
// the picked map position (cell input) or the same client point. Each Ex
// form forwards to its simple form by default.
class CEditTool : public CEditAction {
 public:
  CEditTool() { flags = kEditToolPalette; }

  virtual void Activate(CEditorView* /*view*/, bool /*active*/) {}
  virtual bool OnMouseMove(CEditorView* /*view*/, int /*x*/, int /*y*/, int /*dx*/, int /*dy*/,
                           std::uint32_t /*keyFlags*/, bool /*inside*/) {
    return false;
  }
  virtual bool OnMouseMoveEx(CEditorView* view, const POINT* /*point*/, int x, int y, int dx, int dy,
                             std::uint32_t keyFlags, bool inside) {
    return OnMouseMove(view, x, y, dx, dy, keyFlags, inside);
  }
  virtual bool OnMouseLeave(CEditorView* /*view*/) { return false; }
  virtual bool OnLButtonDown(CEditorView* /*view*/, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/) {
    return false;
  }
  virtual bool OnLButtonDownEx(CEditorView* view, const POINT* /*point*/, int x, int y, std::uint32_t keyFlags,
                               bool /*doubleClick*/) {
    return OnLButtonDown(view, x, y, keyFlags);
  }
  virtual void OnLButtonUp(CEditorView* /*view*/, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/,
                           bool /*inside*/) {}
  virtual void OnLButtonUpEx(CEditorView* view, const POINT* /*point*/, int x, int y, std::uint32_t keyFlags,
                             bool inside) {
    OnLButtonUp(view, x, y, keyFlags, inside);
  }
  virtual std::int32_t OnRButtonDown(CEditorView* /*view*/, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/,
                                     bool /*inside*/) {
    return kEditRightNotHandled;
  }
  virtual std::int32_t OnRButtonDownEx(CEditorView* view, const POINT* /*point*/, int x, int y,
                                       std::uint32_t keyFlags, bool inside) {
    return OnRButtonDown(view, x, y, keyFlags, inside);
  }
  virtual void OnRButtonUp(CEditorView* /*view*/, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/,
                           bool /*inside*/) {}
  virtual void OnRButtonUpEx(CEditorView* view, const POINT* /*point*/, int x, int y, std::uint32_t keyFlags,
                             bool inside) {
    OnRButtonUp(view, x, y, keyFlags, inside);
  }
  virtual bool OnKeyDown(CEditorView* /*view*/, UINT /*key*/) { return true; }
  virtual bool OnKeyUp(CEditorView* /*view*/, UINT /*key*/) { return true; }
  virtual void OnCaptureChanged(CEditorView* /*view*/) {}
  // Called once a rendered frame: the tool draws its overlay and writes its
  // status texts.
  virtual void GetStatusTextEx(CEditorView* view, const POINT* /*cursor*/, int x, int y) {
    GetStatusText(view, x, y);
  }
  virtual void SelectAll(CEditorView* /*view*/) {}
  virtual void ClearSelection(CEditorView* /*view*/) {}
  virtual void InvertSelection(CEditorView* /*view*/) {}
  virtual void GetStatusText(CEditorView* /*view*/, int /*x*/, int /*y*/) {}

  std::uint8_t leftBusy = 0;
  std::uint8_t rightBusy = 0;

 protected:
  ~CEditTool() = default;
};
