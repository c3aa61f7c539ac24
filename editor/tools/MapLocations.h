// The map locations tool (button 1358 in the "Map locations" group of the
// unit page): named markers on the cells of a map, which triggers name. A
// click on a free cell adds a location of the "Range:" size there ("location
// at x,y"); a press on a location's centre drags it (Shift: the vertical
// mouse movement resizes it, and it drops on the view's cursor cell), the
// Delete key during the drag deletes it; the panel's list renames, reorders,
// hides and deletes them. Every change is one undo action; renames and
// deletions rewrite the trigger texts that name the location, and the same
// action gives those texts back. The tool also answers the trigger editor's
// request to pick a location.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/tools/EditAction.h"
#include "platform/d3d9/D3D9Types.h"
#include "platform/win32/Win32Types.h"

class CEditorView;
class CScenario;
struct SMapLocation;

inline constexpr int kMapLocationButton = 1358;
inline constexpr int kMapLocationList = 1351;
inline constexpr int kMapLocationUpButton = 1362;
inline constexpr int kMapLocationDownButton = 1363;
inline constexpr int kMapLocationCheckAll = 1447;
inline constexpr int kMapLocationUncheckAll = 1448;
inline constexpr int kShowLocationNameBox = 1446;
inline constexpr int kShowLocationCenterBox = 1449;
inline constexpr std::uint32_t kMapLocationToolFlags = 0x53011u;
inline constexpr int kMapLocationNameMax = 127;

inline constexpr char kAddLocationAction[] = "Adding map location";
inline constexpr char kDeleteLocationAction[] = "Map location deleting";
inline constexpr char kRenameLocationAction[] = "Map location renaming";
inline constexpr char kMoveLocationAction[] = "Map location position/size changing";
inline constexpr char kOrderLocationAction[] = "Changing map location order";
inline constexpr char kDraggingLocationText[] = "Dragging map location: '%s'";

inline constexpr D3DCOLOR kLocationCellColour = 0x3000ff00u;
inline constexpr D3DCOLOR kLocationCentreColour = 0x6000ff00u;
inline constexpr D3DCOLOR kLocationDragCellColour = 0x3000ffffu;
inline constexpr D3DCOLOR kLocationDragCentreColour = 0x6000ffffu;

// Operations of the undo block.
enum EMapLocationOperation : std::uint8_t {
  kLocationDeleted = 0,
  kLocationRenamed = 1,
  kLocationAdded = 2,
  kLocationMoved = 3,
  kLocationOrder = 4
};

// The undo block (in memory only).
struct SMapLocationBlock {
  std::uint8_t operation = 0;
  std::uint8_t unused[3] = {};
  std::int32_t x = 0;
  std::int32_t y = 0;
  // The size; for an order change 1 when the location went down.
  std::uint8_t size = 0;
  char name[131] = {};
  std::int32_t index = 0;
};

// The group's two display options.
struct SMapLocationOptions {
  bool showName = true;
  bool centreOnly = false;
};
SMapLocationOptions& MapLocationOptions();

// Blanks taken off both ends.
std::string TrimBlanks(const std::string& text);
// The name rules of a location: a typed name sanitised and trimmed into
// *accepted; false when it is empty or longer than 127 characters, is
// "AnyWhere" or "UnknownLocation" (in any case), or a location of the
// scenario has it (in any case, the renamed location's own name included).
bool AcceptLocationName(const CScenario& scenario, const std::string& typed, std::string* accepted);
// "location at x,y", with " #1", " #2", ... while that name exists.
std::string NewLocationName(const CScenario& scenario, int x, int y);

class CMapLocationTool final : public CEditTool {
 public:
  CMapLocationTool() {
    commandId = kMapLocationButton;
    flags = kMapLocationToolFlags;
  }

  void ResetOptions() override { pickMode = false; }
  void InitPalette() override;
  void UpdatePalette() override {}
  bool OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) override;
  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) override;
  void OnViewActivated(CEditorView* view, CEditorView* previous) override;
  void Activate(CEditorView* view, bool active) override;
  bool OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t keyFlags, bool inside) override;
  bool OnMouseLeave(CEditorView* view) override;
  bool OnLButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags) override;
  void OnLButtonUp(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  std::int32_t OnRButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  bool OnKeyDown(CEditorView* view, UINT key) override;
  bool OnKeyUp(CEditorView* view, UINT key) override;
  void GetStatusText(CEditorView* view, int x, int y) override;

  void AddLocation(CEditorView* view, int x, int y, int size);
  bool InsertLocation(CEditorView* view, int x, int y, int size, const char* name, int index);
  void RemoveLocation(CEditorView* view, int index, bool refresh);
  void DeleteLocation(CEditorView* view, int index);
  // Without a restore buffer: the user's edit of a row (already sanitised),
  // checked by the name rules; with one: an undo exchanging the names.
  bool RenameLocation(CEditorView* view, const char* name, SMapLocation* record, char* restore);
  void MoveLocationInOrder(CEditorView* view, bool up, SMapLocationBlock* block);
  void ChangeLocationPlace(CEditorView* view, int x, int y, bool remove);
  void PickLocation(const char* name);
  void RefreshLocationList(CEditorView* view);
  // The location of a list row (null when the row is not shown).
  SMapLocation* ShownLocation(CEditorView* view, int row);
  // The index in the scenario's array of a list row (-1 for none).
  int ShownLocationIndex(int row) const;
  const std::vector<int>& ShownLocations() const { return shown_; }

  // The trigger editor waits for a location to be picked.
  bool pickMode = false;
  bool dragging = false;
  bool sizeDragging = false;
  std::int32_t index = -1;
  std::int32_t dragX = 0;
  std::int32_t dragY = 0;
  std::uint8_t startSize = 0;
  std::int32_t pressX = 0;
  std::int32_t pressY = 0;
  // The list the tool fills (null: the unit page's list 1351).
  HWND list = nullptr;

 private:
  HWND List() const;
  // The locations of the view's map, in array order.
  std::vector<int> shown_;
};
CMapLocationTool& MapLocationTool();

// The square size table the locations are drawn with: offsets from the
// centre (the centre first) and the number of them a size takes; grid shape
// 0's table when the shapes are set up.
const std::vector<POINT>& LocationSizeCells();
std::size_t LocationSizeCount(int size);

// The locations of the view's map drawn (and, with a current drag, the
// dragged one at its new place); called by the tool's frame.
void DrawMapLocation(CEditorView* view, int x, int y, int size, D3DCOLOR cells, D3DCOLOR centre, const char* name);
