// Drag and drop inside this process. A data source caches global blocks
// under clipboard formats and runs the drag loop: the mouse is captured,
// each move finds the registered drop target under the cursor (the window
// or one of its parents) and asks it for an effect (Ctrl held: the target
// may choose copy), the button's release drops on the target that chose an
// effect, and Escape, a lost capture or a headless loop with nothing left to
// do cancels with no drop. A target reads the data only through the data
// object the loop hands it, which always names a source of this process:
// data from another program is never offered to a target (the presenter
// starts no native drag and drop, and XxxMfcOfferForeignDrag refuses it).
#pragma once

#include <map>
#include <vector>

#include "platform/mfc/MfcWnd.h"
#include "platform/win32/Win32Memory.h"

using CLIPFORMAT = UINT;
using DROPEFFECT = DWORD;
inline constexpr DROPEFFECT DROPEFFECT_NONE = 0;
inline constexpr DROPEFFECT DROPEFFECT_COPY = 1;
inline constexpr DROPEFFECT DROPEFFECT_MOVE = 2;
inline constexpr DROPEFFECT DROPEFFECT_LINK = 4;

class COleDataSource;

// What a target is shown of a drag.
class COleDataObject {
 public:
  COleDataObject() = default;
  explicit COleDataObject(const COleDataSource* source) : m_pSource(source) {}
  BOOL IsDataAvailable(CLIPFORMAT format) const;
  // A copy of the cached block for the caller to free (GlobalFree); null
  // when the format is not offered.
  HGLOBAL GetGlobalData(CLIPFORMAT format) const;
  void Release() { m_pSource = nullptr; }

 private:
  const COleDataSource* m_pSource = nullptr;
};

class COleDataSource {
 public:
  COleDataSource() = default;
  virtual ~COleDataSource();
  COleDataSource(const COleDataSource&) = delete;
  COleDataSource& operator=(const COleDataSource&) = delete;
  // Takes the block (freed with the source); a second block of the same
  // format replaces the first.
  void CacheGlobalData(CLIPFORMAT format, HGLOBAL block);
  void Empty();
  // The effect the target chose and dropped with, or DROPEFFECT_NONE for a
  // cancelled drag or no target.
  DROPEFFECT DoDragDrop(DROPEFFECT allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);

 private:
  friend class COleDataObject;
  std::map<CLIPFORMAT, HGLOBAL> m_blocks;
};

class COleDropTarget {
 public:
  COleDropTarget() = default;
  virtual ~COleDropTarget();
  COleDropTarget(const COleDropTarget&) = delete;
  COleDropTarget& operator=(const COleDropTarget&) = delete;
  // Makes the window a target; FALSE for a window without a handle or one
  // that is a target already.
  BOOL Register(CWnd* window);
  void Revoke();

  // Points are in the window's client coordinates; keyState holds MK_
  // flags (MK_CONTROL while Ctrl is held).
  virtual DROPEFFECT OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point);
  virtual DROPEFFECT OnDragOver(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point);
  virtual void OnDragLeave(CWnd* window);
  virtual BOOL OnDrop(CWnd* window, COleDataObject* data, DROPEFFECT effect, CPoint point);

  CWnd* m_pWnd = nullptr;
};

// The target registered for the window or the nearest of its parents.
COleDropTarget* XxxMfcDropTargetAt(HWND window);

// Data offered by another program (what a display's native drag would
// bring): never shown to a target.
struct IXxxForeignDragData {
  virtual ~IXxxForeignDragData() = default;
  virtual bool HasFormat(CLIPFORMAT format) = 0;
  virtual HGLOBAL Read(CLIPFORMAT format) = 0;
};
// Refuses such a drag over window at the screen point: DROPEFFECT_NONE, the
// data is not read and no target is called.
DROPEFFECT XxxMfcOfferForeignDrag(HWND window, POINT screenPoint, IXxxForeignDragData* data);
