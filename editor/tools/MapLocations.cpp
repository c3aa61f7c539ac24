/*
 * Keeps the named places of a scenario's maps: placing, dragging, resizing, renaming, reordering,
 * deleting, picking for a trigger, and drawing them over the map. The tool works on the document's
 * m_Locations, which holds the records of several maps together, while shown_ lists the indices of
 * those on the current map, one per palette row. A left press either grabs a location or leaves
 * index at -1, moves only update the drag cell, and the release changes the document. User edits
 * go through an UndoRecording with an SMapLocationBlock, which ApplyUndoData applies and turns
 * into its own inverse. Inserting or erasing a record shifts the indices, so shown_ has to be
 * rebuilt by RefreshLocationList afterwards.
 */
#include "editor/tools/MapLocations.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWindows.h"
#include "editor/shell/ToolPalette.h"
#include "editor/tools/BrushAreas.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/RangeBrush.h"
#include "editor/tools/TriggerTextsUndo.h"
#include "editor/tools/UndoRecording.h"
#include "editor/triggers/TriggerReferences.h"
#include "engine/world/WorldRenderer.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32ListView.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/RangeVector.h"

namespace {

// Windows virtual-key codes as OnKeyDown and OnKeyUp receive them: VK_SHIFT and VK_DELETE.
constexpr UINT kLocationShiftKey = 16;
constexpr UINT kLocationDeleteKey = 46;

SMapLocationOptions g_MapLocationOptionValues;

CEditorDocument* LocationDocumentOf(CEditorView* view) { return view != nullptr ? view->GetDocument() : nullptr; }

// Gives 0 when there is no view or no map, so callers can compare ids without a null check of
// their own.
DWORD LocationMapIdOf(CEditorView* view) {
  const CMap* map = view != nullptr ? view->GetMap() : nullptr;
  return map != nullptr ? map->m_dwMapId : 0;
}

// Tests cells, so the far edges are excluded: on a map 64 wide, x may be 0 to 63.
bool LocationCellOnMap(CEditorView* view, int x, int y) {
  const CMap* map = view != nullptr ? view->GetMap() : nullptr;
  return map != nullptr && x >= 0 && y >= 0 && x < map->m_iWidth && y < map->m_iHeight;
}

// Truncates to the buffer and always terminates it; a null name gives an empty string.
void LocationCopyName(char* out, std::size_t size, const char* name) {
  std::snprintf(out, size, "%s", name != nullptr ? name : "");
}

void LocationRedraw(CEditorView* view) {
  if (view != nullptr) view->Render(true);
}

// A list view with check boxes keeps the check as a state image, 1 for unchecked and 2 for
// checked. The mask limits the change to those bits, so selection and focus stay as they are.
void LocationSetRowCheck(HWND list, int row, bool checked) {
  if (list == nullptr) return;
  LVITEMA item{};
  item.stateMask = LVIS_STATEIMAGEMASK;
  item.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
  SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void LocationSetRowText(HWND list, int row, const char* text) {
  if (list == nullptr) return;
  LVITEMA item{};
  item.iSubItem = 0;
  // The structure wants a writable pointer although the control only reads the text when setting
  // it.
  item.pszText = const_cast<char*>(text);
  SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

}  // namespace

SMapLocationOptions& MapLocationOptions() { return g_MapLocationOptionValues; }

namespace {

// The square size table when the grid shapes have none: the cells around a
// centre by ascending rounded distance (equal ones in row order), and per
// size the number of cells whose rounded distance is at most the size.
struct SLocationSizeTable {
  std::vector<POINT> cells;
  // Indexed by the size itself, from 0 up to and including the maximum, hence the extra element.
  std::size_t counts[kMapLocationMaxSize + 1] = {};
};

// Built once, on the first call. Rounding makes the areas roundish: (1,1) lies 1.41 away and
// rounds to 1, so size 1 covers 9 cells, while (2,2) lies 2.83 away and rounds to 3, so size 2
// covers 21 cells without its corners.
const SLocationSizeTable& OwnSizeTable() {
  static const SLocationSizeTable table = [] {
    SLocationSizeTable made;
    struct SCandidate {
      POINT cell;
      long rounded;
    };
    std::vector<SCandidate> candidates;
    for (int dy = -kMapLocationMaxSize; dy <= kMapLocationMaxSize; ++dy)
      for (int dx = -kMapLocationMaxSize; dx <= kMapLocationMaxSize; ++dx) {
        const long rounded = std::lround(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
        if (rounded <= kMapLocationMaxSize) candidates.push_back({POINT{dx, dy}, rounded});
      }
    // The sort must be stable to keep equal distances in row order. It also puts the cells of a
    // smaller size in front of those a larger one adds, so a size is simply a prefix of the list.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const SCandidate& a, const SCandidate& b) { return a.rounded < b.rounded; });
    for (const SCandidate& candidate : candidates) made.cells.push_back(candidate.cell);
    for (int size = 0; size <= kMapLocationMaxSize; ++size)
      made.counts[size] = static_cast<std::size_t>(std::count_if(
          candidates.begin(), candidates.end(), [size](const SCandidate& c) { return c.rounded <= size; }));
    return made;
  }();
  return table;
}

// Null when the grid shapes are not there, shape 0 is not found, or it has no cells; both callers
// then fall back to OwnSizeTable.
const RangeVector* ShapeSizeTable() {
  const CGridShape* shape = g_GridShapes != nullptr ? FindGridShape(0) : nullptr;
  const RangeVector* table = shape != nullptr ? shape->pRangeVector : nullptr;
  return table != nullptr && table->pRangeCells != nullptr ? table : nullptr;
}

}  // namespace

// Cell offsets from the centre, to be read together with LocationSizeCount: the first count
// entries belong to a size. Both functions choose their table by the same test, so the list and
// the count match.
const std::vector<POINT>& LocationSizeCells() {
  static std::vector<POINT> fromShapes;
  if (const RangeVector* table = ShapeSizeTable()) {
    const LONG total = table->aiCount[table->iRange];
    // The copy is kept between calls and made again when the number of cells differs. A rebuild
    // changes the vector that earlier callers hold by reference.
    if (fromShapes.size() != static_cast<std::size_t>(total)) {
      fromShapes.clear();
      for (LONG i = 0; i < total; ++i) fromShapes.push_back(POINT{table->pRangeCells[i].dx, table->pRangeCells[i].dy});
    }
    return fromShapes;
  }
  return OwnSizeTable().cells;
}

std::size_t LocationSizeCount(int size) {
  size = std::clamp(size, 0, kMapLocationMaxSize);
  // A size beyond the range of the shape's table gets the count of its last entry, so the index
  // stays inside aiCount.
  if (const RangeVector* table = ShapeSizeTable())
    return static_cast<std::size_t>(table->aiCount[std::min(size, static_cast<int>(table->iRange))]);
  return OwnSizeTable().counts[size];
}

// Strips spaces only, not tabs or line breaks; a text of nothing but spaces becomes empty.
std::string TrimBlanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// The name is cleaned before it is measured and compared, so the checks apply to what would be
// stored. The two reserved names are refused in any letter case, and so is a name the scenario
// already has. The output is written only on success.
bool AcceptLocationName(const CScenario& scenario, const std::string& typed, std::string* accepted) {
  const std::string name = TrimBlanks(SanitizeTriggerName(typed));
  if (name.empty() || name.size() > static_cast<std::size_t>(kMapLocationNameMax)) return false;
  if (strcasecmp(name.c_str(), kAnyWhereLocationName) == 0 || strcasecmp(name.c_str(), kUnknownLocationName) == 0)
    return false;
  if (scenario.FindLocationByName(name.c_str()) >= 0) return false;
  if (accepted != nullptr) *accepted = name;
  return true;
}

std::string NewLocationName(const CScenario& scenario, int x, int y) {
  char base[64];
  std::snprintf(base, sizeof base, "location at %d,%d", x, y);
  std::string name = base;
  // The first free name wins: "location at 12,7", then "location at 12,7 #1", then "location at
  // 12,7 #2". The name must be made before the new record is inserted, or it would collide with
  // itself.
  for (int n = 1; scenario.FindLocationByName(name.c_str()) >= 0; ++n) name = std::string(base) + " #" + std::to_string(n);
  return name;
}

// A list set from outside takes precedence over the palette's control. The result is null while
// the palette page does not exist, and callers have to allow for that: shown_ is kept up even
// without a control.
HWND CMapLocationTool::List() const {
  if (list != nullptr) return list;
  const int sheet = PaletteSheetIndex(230);
  HWND page = sheet >= 0 ? EditorPalette().m_ahSheets[sheet] : nullptr;
  return page != nullptr ? FindPaletteControl(page, kMapLocationList) : nullptr;
}

void CMapLocationTool::InitPalette() {
  if (HWND rows = List()) SendMessageA(rows, LVM_DELETEALLITEMS, 0, 0);
  // Cleared along with the rows, because a row number is used directly as an index into shown_.
  shown_.clear();
  pickMode = false;
}

// Handles the buttons for order and visibility. It returns false even for the commands it has
// carried out.
bool CMapLocationTool::OnCommand(UINT message, WPARAM wParam, LPARAM /*lParam*/, CEditorView* view,
                                 LRESULT* /*result*/) {
  if (message != WM_COMMAND || view == nullptr) return false;
  switch (LOWORD(wParam)) {
    case kMapLocationUpButton:
      MoveLocationInOrder(view, true, nullptr);
      break;
    case kMapLocationDownButton:
      MoveLocationInOrder(view, false, nullptr);
      break;
    case kMapLocationCheckAll:
    case kMapLocationUncheckAll: {
      const bool check = LOWORD(wParam) == kMapLocationCheckAll;
      HWND rows = List();
      CEditorDocument* document = LocationDocumentOf(view);
      for (std::size_t row = 0; row < shown_.size(); ++row) {
        LocationSetRowCheck(rows, static_cast<int>(row), check);
        // The list's notification does the same; without the list the
        // flags follow here.
        if (document != nullptr && shown_[row] < static_cast<int>(document->m_Locations.size()))
          document->m_Locations[shown_[row]].ucFlag = check ? 0 : 1;
      }
      LocationRedraw(view);
      break;
    }
    default:
      break;
  }
  return false;
}

void CMapLocationTool::OnViewActivated(CEditorView* view, CEditorView* /*previous*/) {
  if (view != nullptr) RefreshLocationList(view);
}

// The range brush serves as the active edit brush only while this tool is active; leaving the tool
// clears it.
void CMapLocationTool::Activate(CEditorView* /*view*/, bool active) {
  if (active) {
    SetActiveEditBrush(&RangeBrush());
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  } else {
    SetActiveEditBrush(nullptr);
  }
}

bool CMapLocationTool::OnMouseMove(CEditorView* view, int x, int y, int /*dx*/, int /*dy*/, std::uint32_t /*keyFlags*/,
                                   bool inside) {
  if (RangeBrush().dragging == 0) SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  LocationRedraw(view);
  // With the button held, the drag cell follows the pointer but the record itself is untouched
  // until release. Outside the map the last inside cell stays in force.
  if (leftBusy != 0 && inside) {
    pressX = dragX = x;
    pressY = dragY = y;
  }
  return true;
}

bool CMapLocationTool::OnMouseLeave(CEditorView* view) {
  if (leftBusy == 0) LocationRedraw(view);
  return true;
}

// Begins either a drag or an addition. If a location of this map has its centre on the cell,
// dragging becomes true and index names it; otherwise the state set here makes OnLButtonUp add a
// new one.
bool CMapLocationTool::OnLButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags) {
  pressX = x;
  pressY = y;
  leftBusy = 1;
  dragging = false;
  index = -1;
  CEditorDocument* document = LocationDocumentOf(view);
  const DWORD mapId = LocationMapIdOf(view);
  if (document != nullptr) {
    for (std::size_t i = 0; i < document->m_Locations.size(); ++i) {
      SMapLocation& location = document->m_Locations[i];
      // Only the centre cell grabs a location; a press elsewhere in its area does not count.
      if (location.dwMapId != mapId || location.iX != x || location.iY != y) continue;
      // Grabbing a hidden location shows it again, and its row is ticked to match. This is not
      // recorded for undo.
      if (location.ucFlag != 0) {
        location.ucFlag = 0;
        const auto row = std::find(shown_.begin(), shown_.end(), static_cast<int>(i));
        if (row != shown_.end()) LocationSetRowCheck(List(), static_cast<int>(row - shown_.begin()), true);
      }
      index = static_cast<std::int32_t>(i);
      dragging = true;
      dragX = location.iX;
      dragY = location.iY;
      startSize = location.ucRange;
      // The brush takes over the size of the grabbed location before a size drag with Shift can
      // begin from it.
      RangeBrush().SetBrushSize(view, location.ucRange);
      sizeDragging = false;
      if ((keyFlags & kEditKeyShift) != 0) {
        sizeDragging = true;
        const POINT at{x, y};
        RangeBrush().BeginDrag(view, &at);
      }
      // Locations with different sizes may share a centre; the first in document order is the one
      // grabbed.
      break;
    }
  }
  if (x != -1) LocationRedraw(view);
  return true;
}

void CMapLocationTool::OnLButtonUp(CEditorView* view, int x, int y, std::uint32_t /*keyFlags*/, bool inside) {
  // Nothing was grabbed on the press, so the release adds a location. AddLocation resets leftBusy
  // itself, after it has finished with the undo action.
  if (leftBusy != 0 && inside && !dragging) {
    AddLocation(view, x, y, MapLocationSize());
    return;
  }
  if (leftBusy != 0 && inside && dragging) {
    // A plain click passes the old cell and size, which ChangeLocationPlace ignores, so picking a
    // location by clicking it leaves no undo action.
    ChangeLocationPlace(view, x, y, false);
    leftBusy = 0;
    dragging = false;
    LocationRedraw(view);
    CEditorDocument* document = LocationDocumentOf(view);
    if (pickMode && document != nullptr && index >= 0 && index < static_cast<int>(document->m_Locations.size())) {
      // The index is checked again above because the name is read from the record after the change
      // of place.
      pickMode = false;
      PickLocation(document->m_Locations[index].szName);
    }
    return;
  }
  leftBusy = 0;
  pickMode = false;
  dragging = false;
  LocationRedraw(view);
}

// Cancels what the left button began. Since the document changes only on release, dropping the
// flags and ending a size drag is enough to leave the location where it was.
std::int32_t CMapLocationTool::OnRButtonDown(CEditorView* view, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/,
                                             bool /*inside*/) {
  if (leftBusy == 0) return kEditRightNotHandled;
  leftBusy = 0;
  dragging = false;
  if (sizeDragging) RangeBrush().EndDrag(view);
  sizeDragging = false;
  pickMode = false;
  LocationRedraw(view);
  return kEditRightReleaseLeft;
}

bool CMapLocationTool::OnKeyDown(CEditorView* view, UINT key) {
  if (!dragging) return false;
  // The test of sizeDragging keeps the repeated key messages of a held Shift from starting the
  // drag anew.
  if (key == kLocationShiftKey && !sizeDragging) {
    sizeDragging = true;
    const POINT at{dragX, dragY};
    RangeBrush().BeginDrag(view, &at);
  } else if (key == kLocationDeleteKey && !pickMode) {
    // Cleared first so that the button release still to come falls through to the plain reset in
    // OnLButtonUp and does not add or move anything. The coordinates passed for a removal are not
    // used.
    leftBusy = 0;
    ChangeLocationPlace(view, 0, 0, true);
  }
  return false;
}

bool CMapLocationTool::OnKeyUp(CEditorView* view, UINT key) {
  if (key == kLocationShiftKey && sizeDragging) {
    sizeDragging = false;
    RangeBrush().EndDrag(view);
  }
  return false;
}

// In pick mode a location already centred on the cell is delivered instead of adding one.
// Otherwise the new location is inserted, recorded, and, in pick mode, delivered under its
// generated name.
void CMapLocationTool::AddLocation(CEditorView* view, int x, int y, int size) {
  CEditorDocument* document = LocationDocumentOf(view);
  if (document == nullptr) return;
  const DWORD mapId = LocationMapIdOf(view);
  if (pickMode) {
    for (const SMapLocation& location : document->m_Locations) {
      if (location.dwMapId == mapId && location.iX == x && location.iY == y) {
        PickLocation(location.szName);
        return;
      }
    }
  }
  const std::string name = NewLocationName(*document, x, y);
  UndoRecording recording(document, this, kAddLocationAction);
  // CanChange is asked first, so a document that may not be changed never gets the record. A
  // refused duplicate ends here too, and the action is cancelled because nothing was changed.
  if (!recording.CanChange() || !InsertLocation(view, x, y, size, name.c_str(), -1)) {
    recording.Cancel();
    leftBusy = 0;
    pickMode = false;
    LocationRedraw(view);
    return;
  }
  if (auto* block = recording.Add<SMapLocationBlock>()) {
    *block = SMapLocationBlock();
    block->operation = kLocationAdded;
    // The insertion above was made with -1, which appends, so the new record is the last one.
    block->index = static_cast<std::int32_t>(document->m_Locations.size()) - 1;
  }
  if (recording.Failed()) {
    // The action is gone: so is the location.
    RemoveLocation(view, static_cast<int>(document->m_Locations.size()) - 1, true);
  }
  recording.End();
  leftBusy = 0;
  LocationRedraw(view);
  if (pickMode) PickLocation(name.c_str());
}

// A location with the same map, centre and size is refused; the same centre with another size is
// allowed. With five records, 2 inserts before the third, while -1 or 5 appends. Undoing a
// deletion relies on this to put the record back in its old position.
bool CMapLocationTool::InsertLocation(CEditorView* view, int x, int y, int size, const char* name, int at) {
  CEditorDocument* document = LocationDocumentOf(view);
  if (document == nullptr) return false;
  const DWORD mapId = LocationMapIdOf(view);
  for (const SMapLocation& location : document->m_Locations)
    if (location.dwMapId == mapId && location.iX == x && location.iY == y && location.ucRange == size) return false;
  SMapLocation record;
  record.iX = x;
  record.iY = y;
  record.ucRange = static_cast<BYTE>(size);
  record.dwMapId = mapId;
  LocationCopyName(record.szName, sizeof record.szName, name);
  auto& locations = document->m_Locations;
  if (at < 0 || at >= static_cast<int>(locations.size()))
    locations.push_back(record);
  else
    locations.insert(locations.begin() + at, record);
  RefreshLocationList(view);
  return true;
}

// Triggers that name the location are pointed to the unknown-location name before the record goes.
// Without refresh, shown_ keeps outdated indices and the caller has to rebuild it.
void CMapLocationTool::RemoveLocation(CEditorView* view, int at, bool refresh) {
  CEditorDocument* document = LocationDocumentOf(view);
  if (document == nullptr || at < 0 || at >= static_cast<int>(document->m_Locations.size())) return;
  // A copy, because the record it comes from is erased below.
  const std::string name = document->m_Locations[at].szName;
  if (ITriggerReferences* references = TriggerReferences()) {
    references->RenameQuotedLocation(name, kUnknownLocationName);
    references->RenameLocationInTree(name, kUnknownLocationName);
  }
  document->m_Locations.erase(document->m_Locations.begin() + at);
  if (refresh) RefreshLocationList(view);
}

void CMapLocationTool::DeleteLocation(CEditorView* view, int at) {
  CEditorDocument* document = LocationDocumentOf(view);
  if (document == nullptr || at < 0 || at >= static_cast<int>(document->m_Locations.size())) return;
  const SMapLocation& location = document->m_Locations[at];
  UndoRecording recording(document, this, kDeleteLocationAction);
  if (!recording.CanChange()) return;
  auto* block = recording.Add<SMapLocationBlock>();
  if (recording.Failed()) return;
  if (block != nullptr) {
    *block = SMapLocationBlock();
    block->operation = kLocationDeleted;
    // The whole place, size and name are saved here, since after RemoveLocation the reference to
    // the record is no longer valid.
    block->x = location.iX;
    block->y = location.iY;
    block->size = location.ucRange;
    LocationCopyName(block->name, sizeof block->name, location.szName);
    block->index = at;
  }
  // Taken before the removal, which renames the location inside the trigger texts; the undo action
  // needs the texts as they were.
  const std::string texts = CurrentTriggerTexts();
  RemoveLocation(view, at, true);
  if (!RecordTriggerTexts(recording, texts)) {
    // The document took the deletion back with its action.
    RefreshLocationList(view);
    return;
  }
  recording.End();
}

// Works in two ways. With restore, the call comes from undo: the name is taken unchecked, the old
// one is written to restore, and nothing is recorded. Without it, the name is checked, the action
// is recorded and the trigger texts are updated. The record must be an element of the document's
// m_Locations.
bool CMapLocationTool::RenameLocation(CEditorView* view, const char* name, SMapLocation* record, char* restore) {
  CEditorDocument* document = LocationDocumentOf(view);
  if (document == nullptr || record == nullptr || name == nullptr) return false;
  if (restore != nullptr) {
    // Both names are copied before either buffer is written, so the caller may pass pointers into
    // them.
    const std::string old = record->szName;
    const std::string now = name;
    LocationCopyName(record->szName, sizeof record->szName, now.c_str());
    LocationCopyName(restore, sizeof SMapLocationBlock::name, old.c_str());
    if (ITriggerReferences* references = TriggerReferences()) references->RenameLocationInTree(old, now);
    return true;
  }
  std::string accepted;
  if (!AcceptLocationName(*document, name, &accepted)) return false;
  // The distance from the start of the vector gives the index that the undo block stores, as a
  // pointer would not outlast an insertion.
  const int at = static_cast<int>(record - document->m_Locations.data());
  if (at < 0 || at >= static_cast<int>(document->m_Locations.size())) return false;
  UndoRecording recording(document, this, kRenameLocationAction);
  if (!recording.CanChange()) return false;
  auto* block = recording.Add<SMapLocationBlock>();
  if (recording.Failed()) return false;
  const std::string old = record->szName;
  if (block != nullptr) {
    *block = SMapLocationBlock();
    block->operation = kLocationRenamed;
    block->index = at;
    LocationCopyName(block->name, sizeof block->name, old.c_str());
  }
  // Read before the quoted names change, so that the action holds the earlier texts.
  const std::string texts = CurrentTriggerTexts();
  LocationCopyName(record->szName, sizeof record->szName, accepted.c_str());
  if (ITriggerReferences* references = TriggerReferences()) references->RenameQuotedLocation(old, accepted);
  if (!RecordTriggerTexts(recording, texts)) return false;
  recording.End();
  return true;
}

// Swaps a location with its neighbour in the shown list. Without a block the selected row is moved
// and recorded; with one, the row comes from the block, which is then updated for the next step.
// Rows at either end do not move further.
void CMapLocationTool::MoveLocationInOrder(CEditorView* view, bool up, SMapLocationBlock* block) {
  CEditorDocument* document = LocationDocumentOf(view);
  if (document == nullptr || shown_.size() <= 1) return;
  HWND rows = List();
  int row = -1;
  if (block != nullptr) {
    // For this operation index is a row of the shown list, not an index into m_Locations.
    row = block->index;
  } else if (rows != nullptr) {
    // Searching from -1 finds the first selected row, or gives -1 when none is selected, which the
    // check below turns away.
    row = static_cast<int>(SendMessageA(rows, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  }
  if (row < 0 || row >= static_cast<int>(shown_.size())) return;
  const int target = up ? row - 1 : row + 1;
  if (target < 0 || target >= static_cast<int>(shown_.size())) return;
  auto& locations = document->m_Locations;
  if (block == nullptr) {
    UndoRecording recording(document, this, kOrderLocationAction);
    if (!recording.CanChange()) return;
    auto* added = recording.Add<SMapLocationBlock>();
    if (recording.Failed()) return;
    if (added != nullptr) {
      *added = SMapLocationBlock();
      added->operation = kLocationOrder;
      // The block holds where the location ended and, in size, the direction: 0 for up, 1 for
      // down. Row 3 moved up gives index 2 and size 0; undo moves row 2 down and leaves index 3
      // and size 1, ready for redo.
      added->index = target;
      added->size = up ? 0 : 1;
    }
    recording.End();
  } else {
    block->index = target;
    block->size = up ? 0 : 1;
  }
  // The records change places but shown_ stays valid. With shown_ holding 0, 3, 4, moving row 1 up
  // swaps records 0 and 3, and records 1 and 2 of other maps keep their positions.
  std::swap(locations[shown_[row]], locations[shown_[target]]);
  for (const int changed : {row, target}) {
    const SMapLocation& location = locations[shown_[changed]];
    LocationSetRowText(rows, changed, location.szName);
    LocationSetRowCheck(rows, changed, location.ucFlag == 0);
  }
  if (rows != nullptr) {
    LVITEMA item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    // The selection goes with the moved location, since the next press of a button reads the
    // selected row.
    SendMessageA(rows, LVM_SETITEMSTATE, static_cast<WPARAM>(target), reinterpret_cast<LPARAM>(&item));
    SendMessageA(rows, LVM_ENSUREVISIBLE, static_cast<WPARAM>(target), FALSE);
  }
}

// Finishes a drag by moving, resizing or deleting the location at index. A change that leaves cell
// and size as they were makes no undo action.
void CMapLocationTool::ChangeLocationPlace(CEditorView* view, int x, int y, bool remove) {
  if (sizeDragging) {
    RangeBrush().EndDrag(view);
    sizeDragging = false;
    if (view != nullptr) {
      // After a size drag the cell passed in is replaced by the view's cursor cell, read once
      // EndDrag has run.
      const POINT cell = view->CursorCell();
      x = cell.x;
      y = cell.y;
    }
  }
  if (remove) {
    dragging = false;
    DeleteLocation(view, index);
    return;
  }
  CEditorDocument* document = LocationDocumentOf(view);
  if (document == nullptr || index < 0 || index >= static_cast<int>(document->m_Locations.size())) return;
  SMapLocation& location = document->m_Locations[index];
  const int size = MapLocationSize();
  if (location.ucRange == size && location.iX == x && location.iY == y) return;
  UndoRecording recording(document, this, kMoveLocationAction);
  if (!recording.CanChange()) return;
  auto* block = recording.Add<SMapLocationBlock>();
  if (recording.Failed()) return;
  if (block != nullptr) {
    *block = SMapLocationBlock();
    block->operation = kLocationMoved;
    block->index = index;
    // The old place and size go into the block before the record is overwritten below; undo swaps
    // them back.
    block->x = location.iX;
    block->y = location.iY;
    block->size = location.ucRange;
  }
  recording.End();
  location.ucRange = static_cast<BYTE>(size);
  location.iX = x;
  location.iY = y;
}

void CMapLocationTool::PickLocation(const char* name) {
  // Pick mode ends with one delivery. The marker is appended to the name, and a null name delivers
  // the marker alone.
  pickMode = false;
  if (ITriggerReferences* references = TriggerReferences())
    references->DeliverPickResult(std::string(name != nullptr ? name : "") + kActiveItemMarker);
}

// Rebuilds the rows and shown_ together, in document order, so that row n and shown_[n] mean the
// same location. It is needed after an insertion, a removal or a change of view.
void CMapLocationTool::RefreshLocationList(CEditorView* view) {
  HWND rows = List();
  if (rows != nullptr) SendMessageA(rows, LVM_DELETEALLITEMS, 0, 0);
  shown_.clear();
  CEditorDocument* document = LocationDocumentOf(view);
  if (document == nullptr) return;
  const DWORD mapId = LocationMapIdOf(view);
  for (std::size_t i = 0; i < document->m_Locations.size(); ++i) {
    const SMapLocation& location = document->m_Locations[i];
    if (location.dwMapId != mapId) continue;
    const int row = static_cast<int>(shown_.size());
    shown_.push_back(static_cast<int>(i));
    if (rows == nullptr) continue;
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_STATE;
    item.iItem = row;
    item.pszText = const_cast<char*>(location.szName);
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(location.ucFlag == 0 ? 2 : 1);
    SendMessageA(rows, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  }
}

int CMapLocationTool::ShownLocationIndex(int row) const {
  return row >= 0 && row < static_cast<int>(shown_.size()) ? shown_[row] : -1;
}

// The pointer leads into the document's vector and holds only until a location is inserted or
// erased. Null for a row outside the list.
SMapLocation* CMapLocationTool::ShownLocation(CEditorView* view, int row) {
  CEditorDocument* document = LocationDocumentOf(view);
  const int at = ShownLocationIndex(row);
  if (document == nullptr || at < 0 || at >= static_cast<int>(document->m_Locations.size())) return nullptr;
  return &document->m_Locations[at];
}

// Serves undo and redo alike: each case applies the block and leaves in it what the opposite step
// needs. An added location is saved and removed and its block becomes a deletion; the next call
// inserts it and turns the block back.
bool CMapLocationTool::ApplyUndoData(CEditorView* view, void* data, std::int32_t /*value*/, int /*mode*/) {
  CEditorDocument* document = LocationDocumentOf(view);
  if (data != nullptr && document != nullptr) {
    auto* block = static_cast<SMapLocationBlock*>(data);
    auto& locations = document->m_Locations;
    // Not consulted for an order change, whose index is a row that MoveLocationInOrder checks
    // against shown_.
    const bool inRange = block->index >= 0 && block->index < static_cast<int>(locations.size());
    switch (block->operation) {
      case kLocationDeleted:
        block->name[sizeof block->name - 1] = '\0';
        InsertLocation(view, block->x, block->y, block->size, block->name, block->index);
        block->operation = kLocationAdded;
        break;
      case kLocationRenamed:
        if (inRange) {
          block->name[sizeof block->name - 1] = '\0';
          // RenameLocation writes the old name into block->name, so the name to apply has to be
          // copied out first.
          const std::string stored = block->name;
          RenameLocation(view, stored.c_str(), &locations[block->index], block->name);
          RefreshLocationList(view);
        }
        break;
      case kLocationAdded:
        if (inRange) {
          const SMapLocation& location = locations[block->index];
          // Read from the record at this moment, not from the original addition, so that redo
          // brings back the location as it was just before removal.
          block->x = location.iX;
          block->y = location.iY;
          block->size = location.ucRange;
          LocationCopyName(block->name, sizeof block->name, location.szName);
          RemoveLocation(view, block->index, true);
          block->operation = kLocationDeleted;
        }
        break;
      case kLocationMoved:
        if (inRange) {
          SMapLocation& location = locations[block->index];
          // The exchange makes the block hold the other place, so the same step leads back.
          std::swap(location.iX, block->x);
          std::swap(location.iY, block->y);
          std::swap(location.ucRange, block->size);
        }
        break;
      case kLocationOrder:
        // Back the other way from where the last move ended.
        MoveLocationInOrder(view, block->size != 0, block);
        break;
      default:
        break;
    }
  }
  LocationRedraw(view);
  return true;
}

// Draws the centre alone or the whole area, then the name at the centre if names are switched on.
// A null name draws none, as for the preview under the cursor.
void DrawMapLocation(CEditorView* view, int x, int y, int size, D3DCOLOR cells, D3DCOLOR centre, const char* name) {
  const CMap* map = view != nullptr ? view->GetMap() : nullptr;
  if (map == nullptr) return;
  if (MapLocationOptions().centreOnly) {
    AppendOverlayQuad(x, y, centre);
  } else {
    const std::vector<POINT>& offsets = LocationSizeCells();
    const std::size_t count = std::min(offsets.size(), LocationSizeCount(size));
    for (std::size_t i = 0; i < count; ++i) {
      const LONG cx = x + offsets[i].x;
      const LONG cy = y + offsets[i].y;
      // Parts of the area beyond the map edge are left out: size 1 at cell 0,0 draws 4 of its 9
      // cells.
      if (cx < 0 || cy < 0 || cx >= map->m_iWidth || cy >= map->m_iHeight) continue;
      // The list runs outward by distance, so entry 0 is the centre itself and gets its own
      // colour.
      AppendOverlayQuad(cx, cy, i == 0 ? centre : cells);
    }
  }
  SubmitOverlay(view, false);
  if (MapLocationOptions().showName && name != nullptr && view->GetRenderer() != nullptr && x >= 0 && y >= 0 &&
      x <= map->m_iWidth && y <= map->m_iHeight) {
    // Map rows run along negative world z, and the height comes from the vertex so that the name
    // sits on the terrain.
    const D3DVECTOR at{static_cast<float>(x), map->GetVertex(x, y)->fHeight, -static_cast<float>(y)};
    view->GetRenderer()->DrawTextAtWorldPos(at, name, 0xffffffffu, false, false);
  }
}

// Besides setting the status message while dragging, this draws the overlays: the visible
// locations of the current map, then either the dragged one or a preview of a new one under the
// cursor.
void CMapLocationTool::GetStatusText(CEditorView* view, int x, int y) {
  CEditorDocument* document = LocationDocumentOf(view);
  if (document == nullptr) return;
  const DWORD mapId = LocationMapIdOf(view);
  for (std::size_t i = 0; i < document->m_Locations.size(); ++i) {
    const SMapLocation& location = document->m_Locations[i];
    if (location.dwMapId != mapId || location.ucFlag != 0) continue;
    // The dragged location is left out at its stored place, as it is drawn below at the drag cell
    // with the current size.
    if (dragging && static_cast<int>(i) == index) continue;
    DrawMapLocation(view, location.iX, location.iY, location.ucRange, kLocationCellColour, kLocationCentreColour,
                    location.szName);
  }
  if (dragging && index >= 0 && index < static_cast<int>(document->m_Locations.size())) {
    const char* name = document->m_Locations[index].szName;
    DrawMapLocation(view, dragX, dragY, MapLocationSize(), kLocationDragCellColour, kLocationDragCentreColour, name);
    SetStatusField(kIdStatusMessage, kDraggingLocationText, name);
  } else if (g_pCurrentEditTool == this && x != -1 && LocationCellOnMap(view, x, y)) {
    DrawMapLocation(view, x, y, MapLocationSize(), kLocationDragCellColour, kLocationDragCentreColour, nullptr);
  }
}

// The one shared instance, made on the first call; its drag and pick state is therefore common to
// all views.
CMapLocationTool& MapLocationTool() {
  static CMapLocationTool tool;
  return tool;
}
