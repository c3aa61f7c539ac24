// The start location tool (button 1345): each player slot has at most one
// start location, a cell on one of the scenario's maps. A press puts the
// current player's start location at the cursor cell and a drag carries it
// along; press, drag and release are one undo action "Startlocation
// placing/moving", and a right click during the drag puts it back and
// leaves no step. The Delete key and the main window's command remove it
// ("Startlocation deleting"); another command moves the camera to it.
//
// The undo block is two 16-byte records, the entry from before and the end
// record (player 255):
//   u8 player slot, 3 unused bytes, i32 x, i32 y, u32 map id.
// A replay swaps each record's x, y and map with the player's entry.
#pragma once

#include <cstdint>

#include "editor/tools/EditAction.h"
#include "editor/tools/UndoRecording.h"
#include "platform/d3d9/D3D9Types.h"
#include "platform/win32/Win32Types.h"

struct SStartLocation;

inline constexpr int kStartLocationButton = 1345;
inline constexpr char kStartLocationMoveName[] = "Startlocation placing/moving";
inline constexpr char kStartLocationDeleteName[] = "Startlocation deleting";
inline constexpr BYTE kStartLocationEndRecord = 255;
inline constexpr UINT kStartLocationDeleteKey = 46;
inline constexpr UINT kGoToStartLocationCommand = 40104;
inline constexpr UINT kDeleteStartLocationCommand = 40109;
inline constexpr D3DCOLOR kStartLocationCursorColour = 0x3000FF00u;

#pragma pack(push, 1)
struct SStartLocationRecord {
  BYTE player = kStartLocationEndRecord;
  BYTE unused[3] = {};
  std::int32_t x = -1;
  std::int32_t y = 0;
  std::uint32_t mapId = 0;
};
#pragma pack(pop)
static_assert(sizeof(SStartLocationRecord) == 16, "a start location record is 16 bytes");
inline constexpr std::int32_t kStartLocationBlockSize = 2 * sizeof(SStartLocationRecord);

class CStartLocationTool final : public CEditTool {
 public:
  CStartLocationTool() {
    commandId = kStartLocationButton;
    flags = 0x152041u;
  }
  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) override;
  void Activate(CEditorView* view, bool active) override;
  bool OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t keyFlags, bool inside) override;
  bool OnMouseLeave(CEditorView* view) override;
  bool OnLButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags) override;
  void OnLButtonUp(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  std::int32_t OnRButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  bool OnKeyDown(CEditorView* view, UINT key) override;
  void GetStatusText(CEditorView* view, int x, int y) override;

 private:
  UndoRecording recording_;
};
CStartLocationTool& StartLocationTool();

// The view's current player's entry (null without a view or document).
SStartLocation* CurrentStartLocation(CEditorView* view);
// The current player has a start location.
bool HasStartLocation(CEditorView* view);
// Removes the current player's start location as one undo action; when it
// lies on another map the view shows that map first. Nothing without one
// or when the document refuses the action.
void DeleteStartLocation(CEditorView* view);
// Shows the current player's start location: its map, the camera on its
// cell.
void GoToStartLocation(CEditorView* view);
