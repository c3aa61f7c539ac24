/*
 * Places entities of the type chosen in the palette tree. A tree item's data is decoded into a
 * type, a variant and a facing, and Place puts that selection on the aligned cursor point or on
 * the squares under a larger brush. PlaceOne decodes the same item again after each success, so
 * random choices differ from one entity to the next. A press can instead drag out a wall line,
 * built on release, or turn the facing with the mouse. The press opens the undo recording, and the
 * release ends it, or cancels it if nothing was placed.
 */
#include "editor/tools/UnitPlacing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/controlkit/BoundControls.h"
#include "core/controlkit/SpinControl.h"
#include "editor/data/EditorEntityTypes.h"
#include "editor/data/EditorStatusText.h"
#include "editor/data/EditorWallBuilder.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWindows.h"
#include "editor/shell/EditorWorld.h"
#include "editor/shell/ToolPalette.h"
#include "editor/tools/BrushAreas.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/EntityBrush.h"
#include "editor/tools/EntityChange.h"
#include "editor/tools/TerrainShapes.h"
#include "engine/objects/W3Object.h"
#include "gamedata/entities/EntityType.h"
#include "game/players/Player.h"
#include "gameserver/server/SyncRand.h"
#include "platform/win32/Win32Bitmaps.h"
#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32ListControls.h"
#include "platform/win32/Win32Paint.h"
#include "editor/tools/PaletteTrees.h"
#include "platform/win32/Win32TreeView.h"
#include "platform/win32/Win32Windows.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"
#include "world/map/MapGameData.h"
#include "world/shapes/WallPlacement.h"

namespace {

// Types with this flag get an extra random turn from their own iRandomRotate fields, added to the
// facing from the page.
constexpr DWORD kTypeFlagOwnFacingRange = 0x40000000u;
// Player slots: 13 owns nothing; an unused slot (kind 4) that gets an
// entity becomes a player of kind 2.
constexpr BYTE kPlacingNobody = 13;
constexpr DWORD kPlacingUnusedSlot = 4;
constexpr DWORD kPlacingPlayerSlot = 2;
// Divides XxxRand() to give a fraction. A result of 32767 gives exactly 1.0, so the upper end of a
// range can be reached.
constexpr float kRandMax = 32767.0f;

bool PlacingCursorOnMap(CEditorView* view, int x, int y) {
  const CMap* map = view != nullptr ? view->GetMap() : nullptr;
  return map != nullptr && x >= 0 && y >= 0 && x < map->m_iWidth && y < map->m_iHeight;
}

BYTE PlacingOwner(CEditorView* view) { return view != nullptr ? view->Settings().player : 0; }

// Looks for the owner's own version of the type first and falls back to the common one. Indexes
// outside 0 to 0xFFFF give null, so the -1 of an empty selection can be passed in.
const SEntityType* PlacingType(BYTE owner, int index) {
  if (index < 0 || index > 0xFFFF) return nullptr;
  const SEntityType* type = GetEditorPlayerEntityType(owner, index);
  return type != nullptr ? type : GetEntityType(index);
}

// The structure starts zeroed, so 0 comes back if the control fills nothing in. Folders carry 0 as
// well, and callers treat 0 as "no type".
LPARAM PlacingTreeData(HWND tree, HTREEITEM item) {
  TVITEMA data{};
  data.mask = TVIF_PARAM;
  data.hItem = item;
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
  return data.lParam;
}

// Reads up to 255 characters plus the terminator.
std::string PlacingTreeText(HWND tree, HTREEITEM item) {
  char text[256] = {};
  TVITEMA data{};
  data.mask = TVIF_TEXT;
  data.hItem = item;
  data.pszText = text;
  data.cchTextMax = sizeof text;
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
  return text;
}

// The type may stand on the map: objects may name the terrain sets they
// belong to.
bool PlacingTypeAllowedOnMap(const SEntityType& type, const CMap* map) {
  const DWORD* tileset = map != nullptr && map->m_pTileset != nullptr ? &map->m_pTileset->dwUniqueId : nullptr;
  return IsAllowedOnTileset(type, tileset);
}

}  // namespace

// One shared instance: the palette's bound rows point into it, and Decode gets it from each caller
// in this tool.
SUnitPlacingOptions& UnitPlacingOptions() {
  static SUnitPlacingOptions options;
  return options;
}

// Rounds to the nearest whole or half square, with ties going up. For squares 3.5 becomes 4; for
// half squares 3.3 becomes floor(7.1) * 0.5 = 3.5 and 3.2 becomes floor(6.9) * 0.5 = 3.0. Any
// other alignment returns the value as it is.
float AlignPlacingCoordinate(float value, int alignment) {
  if (alignment == kAlignToSquares) return std::floor(value + 0.5f);
  if (alignment == kAlignToHalfSquares) return std::floor((value + 0.25f) * 2.0f) * 0.5f;
  return value;
}

// Each unit of dx turns by 0.9 degrees, and the result is a whole number from 0 to 359. The added
// 3600 keeps the sum positive for leftward moves, as fmod keeps the sign of its first argument:
// facing 10 with dx -20 gives 3592, which wraps to 352.
int TurnPlacingFacing(float facing, int dx) {
  return static_cast<int>(std::fmod(static_cast<float>(dx) * 0.9f + facing + 3600.0f, 360.0f));
}

// Splits itemData into type index + 1 in the low word and variant + 1 in the high word. A zero
// high word leaves the variant to chance. So 5 means type 4 with a drawn variant, and 0x00030005
// means type 4, variant 2. Data 0 gives type -1, which finds no type. Calling this again with the
// same itemData may give a different type, variant and facing.
void SEntitySelection::Decode(const SUnitPlacingOptions& options, const CMap* map, BYTE owner) {
  typeIndex = static_cast<int>(itemData & 0xFFFF) - 1;
  variant = static_cast<int>(itemData >> 16);
  facing = 0.0f;
  const SEntityType* type = PlacingType(owner, typeIndex);
  if (itemData > 0xFFFF) {
    variant = static_cast<int>(itemData >> 16) - 1;
  } else if (type != nullptr) {
    // A type with a random list stands for one of its members, drawn by weight, and the variant
    // below is then drawn from that member.
    if (type->RandomEntityTypeShell != nullptr && !type->RandomEntityTypeShell->items.empty()) {
      float sum = 0.0f;
      for (const SRandomEntityType& item : type->RandomEntityTypeShell->items) sum += item.fChance;
      const float r = static_cast<float>(XxxRand()) / kRandMax * sum;
      float running = 0.0f;
      for (const SRandomEntityType& item : type->RandomEntityTypeShell->items) {
        running += item.fChance;
        // With chances 1 and 3 a roll of 0.5 takes the first item and a roll of 1.0 the second. An
        // item with chance 0 can't be drawn. If the roll equals the whole sum, or the member's id
        // has no index, the original type stays.
        if (running > r) {
          if (const WORD member = GetEntityTypeIndexByUniqueId(item.eti.dwUniqueId); member != 0) {
            typeIndex = member;
            type = PlacingType(owner, typeIndex);
          }
          break;
        }
      }
    }
    if (type == nullptr) {
      variant = 0;
    } else if (type->etiIndex.dwUniqueId == kHoleTypeId) {
      // Holes don't draw a variant: the map's flags decide between 0 and 1.
      variant = map != nullptr && (map->m_dwFlags & kShapeNoHoleMapFlags) != 0 ? 1 : 0;
    } else {
      // A negative result from the draw becomes variant 0, as does an empty variant list.
      variant = type->vsDefault.GetCount() > 0 ? std::max(type->vsDefault.PickRandom(&XxxRand), 0) : 0;
    }
  }
  if (type == nullptr) return;
  if ((type->dwFlags & kTypeFlagTurnable) != 0) {
    if (options.randomFacing) {
      // The two limits may be entered in either order: 90 and 45 still give a range of 45 to 90.
      const float lo = static_cast<float>(std::min(options.minFacing, options.maxFacing));
      const float hi = static_cast<float>(std::max(options.minFacing, options.maxFacing));
      facing = lo + static_cast<float>(XxxRand()) / kRandMax * (hi - lo);
    } else {
      facing = static_cast<float>(options.facing);
    }
  }
  if ((type->dwFlags & kTypeFlagOwnFacingRange) != 0) {
    // A step of at least 1 avoids a division by zero.
    const LONG step = std::max<LONG>(type->iRandomRotate_Delta, 1);
    const LONG lo = type->iRandomRotate_RangeMin, hi = type->iRandomRotate_RangeMax;
    const LONG steps = (hi - lo) / step;
    // Integer arithmetic lands on whole steps. With a range of 0 to 360 and step 90 there are 4
    // steps, and a roll of 16384 gives 65536 / 32767 = 2, which adds 180. The sum may pass 360;
    // PlaceOne normalizes it when it sets the entity's facing.
    facing += static_cast<float>(lo + step * (XxxRand() * steps / 32767));
  }
}

CUnitPlacingTool::CUnitPlacingTool() {
  // The tree's control id doubles as the tool's command id, so SelectEditTool(kUnitPlacingTree)
  // picks this tool.
  commandId = kUnitPlacingTree;
  // Palette, both display modes' second, square mode, cell input with
  // cell-change moves, no read-out of its own.
  flags = kEditToolPalette | kEditToolDisplayMode2 | kEditToolSquareMode | kEditToolMarker10000 | kEditToolCellInput |
          kEditToolCellChangeMoves | kEditToolNoReadOut;
}

CUnitPlacingTool::~CUnitPlacingTool() {
  // The tool owns the image list; the tree is only given its handle.
  if (stateImages_ != nullptr) ImageList_Destroy(stateImages_);
}

// Types for which a press drags out a line instead of placing single entities.
bool CUnitPlacingTool::IsLineType(DWORD uniqueId) {
  return uniqueId == kWallStyle0Type || uniqueId == kWallStyle1Type;
}

bool CUnitPlacingTool::ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) {
  return ApplyEntityChanges(view, data, value, mode);
}

void CUnitPlacingTool::ReleaseUndoData(void* data, std::int32_t /*value*/) { ReleaseEntityChanges(data); }

void CUnitPlacingTool::InitPalette() {
  if (window == nullptr) return;
  HWND tree = FindPaletteControl(window, kUnitPlacingTree);
  if (tree != nullptr) {
    SendMessageA(tree, TVM_DELETEITEM, 0, 0);
    // Created once and kept, so a later call hands the same list to the new tree.
    if (stateImages_ == nullptr) {
      if (HBITMAP strip = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kUnitPlacingStateImages))) {
        stateImages_ = ImageList_Create(kUnitPlacingStateImageWidth, kUnitPlacingStateImageWidth,
                                        ILC_COLOR24 | ILC_MASK, 0, 1);
        // White pixels become transparent. The image list keeps its own copy, so the bitmap can be
        // deleted right after.
        if (stateImages_ != nullptr) ImageList_AddMasked(stateImages_, strip, 0xFFFFFF);
        DeleteObject(strip);
      }
    }
    if (stateImages_ != nullptr) SendMessageA(tree, TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(stateImages_));
  }
  // From here on a change of selection in the tree also activates the tool; see the
  // TVN_SELCHANGEDA case in OnCommand.
  treeReady_ = true;
}

void CUnitPlacingTool::UpdatePalette() {
  FillEntityTree(g_pActiveView);
  HWND combo = window != nullptr ? FindPaletteControl(window, kAlignmentCombo) : nullptr;
  if (combo == nullptr) return;
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < 3; ++i) {
    const LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kAlignmentNames[i]));
    if (at < 0) continue;
    // The alignment value is stored with the item, because a sorted combo box may put it at a
    // position other than i. OnCommand reads it back from there.
    SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
    if (i == UnitPlacingOptions().alignment) SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  }
}

// Both radio buttons are bound to randomFacing and differ in the value they stand for: 1 for
// rotate, 0 for no rotate. The rows hold pointers into the shared options, so they remain usable
// after this returns.
std::vector<SWXControlBinding> UnitPlacingOptionRows() {
  std::vector<SWXControlBinding> rows(2);
  rows[0].id = kRotateRadio;
  rows[0].radioValue = 1;
  rows[1].id = kNoRotateRadio;
  rows[1].radioValue = 0;
  for (SWXControlBinding& row : rows) row.variable = &UnitPlacingOptions().randomFacing;
  SUnitPlacingOptions& o = UnitPlacingOptions();
  // (The fixed facing goes below zero: a float shown without decimals.)
  auto spin = [&rows](int id, float minimum, float maximum, BYTE type, void* value) {
    SWXControlBinding row;
    row.id = id;
    row.minimum = minimum;
    row.maximum = maximum;
    row.step = 1.0f;
    row.valueType = type;
    row.variable = value;
    rows.push_back(row);
  };
  spin(kMinFacingSpin, 0.0f, 360.0f, WX_VALUE_DWORD, &o.minFacing);
  spin(kMaxFacingSpin, 0.0f, 360.0f, WX_VALUE_DWORD, &o.maxFacing);
  spin(kFacingSpin, -360.0f, 360.0f, WX_VALUE_FLOAT, &o.facing);
  return rows;
}

// Returns true when the message came from one of the three facing spinners and was dealt with.
// Each handled change decodes the selection again, so the next entity uses the new limits.
bool UnitPlacingFacingNotice(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view) {
  const int id = static_cast<int>(LOWORD(wParam));
  if (id != kMinFacingSpin && id != kMaxFacingSpin && id != kFacingSpin) return false;
  SUnitPlacingOptions& o = UnitPlacingOptions();
  if (message == WX_SPIN_TEXTCHANGE) {
    // A typed value, already within the spinner's limits; the edit keeps
    // the text as it is being typed.
    const auto* change = reinterpret_cast<const SWXSpinChange*>(lParam);
    if (change == nullptr) return true;
    if (id == kFacingSpin) {
      float value = 0.0f;
      // The spinner's value field carries the raw bits of a float for this row, so they are copied
      // and not converted. The other two rows hold whole numbers.
      std::memcpy(&value, &change->value, sizeof value);
      // Keeps whole degrees, dropping the fraction toward zero.
      o.facing = std::trunc(value);
    } else {
      (id == kMinFacingSpin ? o.minFacing : o.maxFacing) = static_cast<int>(change->value);
    }
  } else if (message != WX_SPIN_VALUESET && message != WX_SPIN_TRACKCHANGED && message != WX_SPIN_TRACKSAME) {
    return false;
  }
  UnitPlacingTool().FacingOptionsChanged(view);
  return true;
}

// Rebuilds the tree from the entity types that have a group path, are marked for the editor and
// may stand on the view's map, then selects the current item again if it is still listed.
void CUnitPlacingTool::FillEntityTree(CEditorView* view) {
  HWND tree = window != nullptr ? FindPaletteControl(window, kUnitPlacingTree) : nullptr;
  if (tree == nullptr) return;
  const bool ready = treeReady_;
  // Lowered during the rebuild, because selecting an item below sends the same notice as a user's
  // click and would otherwise switch to this tool. The former value is put back at the end.
  treeReady_ = false;
  SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  const CMap* map = view != nullptr ? view->GetMap() : nullptr;
  HTREEITEM selected = nullptr;
  for (int index = 3; index <= g_wEntityTypeCount; ++index) {
    const SEntityType* type = GetEntityType(index);
    if (type == nullptr || type->bShowGroupInScenarioEditor == 0 || type->OnWorldShell == nullptr) continue;
    const char* path = type->strGroupName;
    if (path == nullptr || *path == '\0' || type->etiIndex.dwUniqueId == kUnitPlacingHiddenType) continue;
    if (!PlacingTypeAllowedOnMap(*type, map)) continue;
    HTREEITEM parent = TVI_ROOT;
    std::string rest = path;
    // Walks the path one folder at a time. "A\B" finds or adds folder A under the root, then B
    // under A, and the type goes into B. Once no backslash is left, rest becomes empty and the
    // loop ends.
    for (std::size_t cut = 0; !rest.empty(); rest = cut == std::string::npos ? "" : rest.substr(cut + 1)) {
      cut = rest.find('\\');
      const std::string part = rest.substr(0, cut);
      HTREEITEM found = nullptr;
      for (HTREEITEM child = PaletteTreeNext(tree, TVGN_CHILD, parent == TVI_ROOT ? nullptr : parent);
           child != nullptr; child = PaletteTreeNext(tree, TVGN_NEXT, child))
        if (PlacingTreeText(tree, child) == part) {
          found = child;
          break;
        }
      // Folders get item data 0, which is how OnCommand tells them from types.
      parent = found != nullptr ? found : PaletteTreeInsert(tree, parent, part, 0, TVI_SORT);
    }
    const char* name = type->szName;
    // The + 1 matches the - 1 in Decode and keeps type data from being 0. The high word stays
    // empty, so picking a tree item leaves the variant to be drawn.
    const DWORD data = static_cast<DWORD>(index + 1);
    HTREEITEM item = PaletteTreeInsert(tree, parent, name != nullptr ? name : "", static_cast<LPARAM>(data), TVI_SORT);
    if (data == selection_.itemData) selected = item;
  }
  if (selected != nullptr) SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(selected));
  treeReady_ = ready;
}

void CUnitPlacingTool::RedrawEntityTree() {
  HWND tree = window != nullptr ? FindPaletteControl(window, kUnitPlacingTree) : nullptr;
  if (tree != nullptr) {
    InvalidateRect(tree, nullptr, TRUE);
    UpdateWindow(tree);
  }
}

// Null if there is no selection, no type or no such variant. The model belongs to the type, not to
// the caller.
CW3Object* CUnitPlacingTool::ChosenModel(CEditorView* view) const {
  if (!selection_.HasType()) return nullptr;
  const SEntityType* type = PlacingType(PlacingOwner(view), selection_.typeIndex);
  const CW3ObjectInstance* instance = type != nullptr ? type->vsDefault.GetItem(selection_.variant) : nullptr;
  return instance != nullptr ? instance->pObject : nullptr;
}

// Keeps itemData as the source of the choice. Random parts are drawn here and again after each
// placed entity.
void CUnitPlacingTool::Select(CEditorView* view, DWORD itemData) {
  selection_.itemData = itemData;
  selection_.Decode(UnitPlacingOptions(), view != nullptr ? view->GetMap() : nullptr, PlacingOwner(view));
}

// Goes through Select and so draws the type and variant again too, not just the facing.
void CUnitPlacingTool::FacingOptionsChanged(CEditorView* view) {
  if (selection_.HasType()) Select(view, selection_.itemData);
}

bool CUnitPlacingTool::OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view,
                                 LRESULT* /*result*/) {
  if (message == WM_COMMAND && lParam != 0 && view != nullptr) {
    const int id = static_cast<int>(LOWORD(wParam));
    if ((id == kRotateRadio || id == kNoRotateRadio) && HIWORD(wParam) == BN_CLICKED) {
      // The selection's facing drawn again with the switch as it is now.
      WXReadBoundValue(reinterpret_cast<HWND>(lParam), nullptr);
      if (selection_.HasType()) Select(view, selection_.itemData);
      return true;
    }
    if (id == kAlignmentCombo && HIWORD(wParam) == CBN_SELCHANGE) {
      HWND combo = reinterpret_cast<HWND>(lParam);
      const LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
      if (at >= 0) {
        const LRESULT data = SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0);
        // The item data is stored only if it lies in the known range of alignments.
        if (data >= kAlignToSquares && data <= kDontAlign) UnitPlacingOptions().alignment = static_cast<int>(data);
      }
      return true;
    }
    return false;
  }
  if (message != WM_NOTIFY || lParam == 0) return false;
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header->idFrom != static_cast<UINT_PTR>(kUnitPlacingTree)) return false;
  if (header->code == TVN_SELCHANGEDA) {
    const auto* change = reinterpret_cast<const NMTREEVIEWA*>(lParam);
    const DWORD data = static_cast<DWORD>(change->itemNew.lParam);
    if (data == 0) return false;  // a folder
    Select(view, data);
    // The selection is taken in either case, but only a change made outside a rebuild switches the
    // minimap preview and the tool.
    if (treeReady_) {
      EditorMinimap().SetPreviewMode(2, false);
      SelectEditTool(kUnitPlacingTree);
    }
  } else if (header->code == NM_KILLFOCUS) {
    EditorMinimap().SetPreviewMode(0, false);
  } else if (header->code == NM_CLICK && header->hwndFrom != nullptr) {
    // A click on an item's text or image opens or closes it; a click on the
    // item already selected takes its type again (drawing anew).
    HWND tree = header->hwndFrom;
    TVHITTESTINFO hit{};
    // NM_CLICK brings no position, so the cursor is read and tested against the tree.
    GetCursorPos(&hit.pt);
    ScreenToClient(tree, &hit.pt);
    const auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (item == nullptr) return false;
    // The button is left out because the control toggles the branch itself there, and a second
    // toggle would undo it.
    if ((hit.flags & TVHT_ONITEM) != 0 && (hit.flags & TVHT_ONITEMBUTTON) == 0)
      SendMessageA(tree, TVM_EXPAND, TVE_TOGGLE, reinterpret_cast<LPARAM>(item));
    // A click on another item needs nothing more, since the change of selection arrives as its own
    // notice.
    if (item != PaletteTreeNext(tree, TVGN_CARET, nullptr)) return true;
    if (const DWORD data = static_cast<DWORD>(PlacingTreeData(tree, item)); data != 0) Select(view, data);
    return true;
  }
  return false;
}

void CUnitPlacingTool::Activate(CEditorView* view, bool active) {
  if (active) {
    SetActiveEditBrush(&EntityBrush());
    return;
  }
  if (view != nullptr) ClearBrushWeights(view, false);
  SetActiveEditBrush(nullptr);
}

// Turns a screen point into the position to place at: map x, map y, then height. The picked vector
// has its height in y, so map y comes from z. On failure position[0] is set to -1 and the other
// two are left alone.
bool CUnitPlacingTool::AlignedPosition(CEditorView* view, const POINT& point, float position[3]) {
  D3DVECTOR picked{};
  if (view == nullptr || !view->PickSquarePoint(point, &picked)) {
    position[0] = -1.0f;
    return false;
  }
  float x = picked.x, y = picked.z;
  const SEntityType* type = PlacingType(PlacingOwner(view), selection_.typeIndex);
  if (type != nullptr && type->OnWorldShell != nullptr) {
    // The type's center offset comes off before aligning, so the cursor marks the center. With
    // offset 1 and squares, a pick at 5.3 gives 4.3, aligned to 4. GetStatusTextEx adds the offset
    // back for display.
    x -= type->OnWorldShell->fpCenterOffsetX;
    y -= type->OnWorldShell->fpCenterOffsetZ;
  }
  const int alignment = UnitPlacingOptions().alignment;
  position[0] = AlignPlacingCoordinate(x, alignment);
  position[1] = AlignPlacingCoordinate(y, alignment);
  position[2] = picked.y;
  return true;
}

// Checks the spot, creates the entity, then fills its record and counts it. Every refusal returns
// false before a record is written, so the caller can reuse the same slot.
bool CUnitPlacingTool::PlaceOne(CEditorView* view, DimensionGrid* grid, float x, float y, SEntityChange* record) {
  const BYTE owner = PlacingOwner(view);
  if (selection_.typeIndex < 0 || selection_.typeIndex > 0xFFFF) return false;
  const WORD type = static_cast<WORD>(selection_.typeIndex);
  float height = 0.0f;
  const CellPos cell = Vec3{x, y, 0.0f}.ToCell();
  if (!CanPlaceEntityType(grid, type, cell, owner, selection_.facing, &height)) return false;
  SEntity* entity = EditorCreateEntity(grid, type, x, y, height, true, selection_.facing, owner, selection_.variant, 0,
                                       &height);
  if (entity == nullptr) return false;
  g_pEditorWorld->SetEntityFacing(entity, NormalizeEditorFacing(selection_.facing));
  EditorFinishEntity(entity);
  if (record != nullptr) record->SetCreated(entity);
  ++placed_;
  changed_ = true;
  // Decodes from itemData, not from the type just used, so a random list draws afresh among all
  // its members for the next entity.
  selection_.Decode(UnitPlacingOptions(), view->GetMap(), owner);
  return true;
}

// Returns the number of entities made. While turning or dragging a line it does nothing, so a
// press with Ctrl changes the facing but places no entity.
int CUnitPlacingTool::Place(CEditorView* view, const POINT& point) {
  if (turning_ || lineMode_ || view == nullptr || !selection_.HasType()) return 0;
  CMap* map = view->GetMap();
  DimensionGrid* grid = EditorMapGrid(map, true);
  if (grid == nullptr) return 0;
  int made = 0;
  if (EntityBrushSize() <= 1) {
    float position[3];
    if (!AlignedPosition(view, point, position)) return 0;
    const CellPos cell = Vec3{position[0], position[1], 0.0f}.ToCell();
    float height = 0.0f;
    // PlaceOne makes this check too. Doing it here first avoids adding an undo block for a blocked
    // spot.
    if (!CanPlaceEntityType(grid, static_cast<WORD>(selection_.typeIndex), cell, PlacingOwner(view),
                            selection_.facing, &height))
      return 0;
    void* block = recording_.AddBlock(EntityChangeBlockSize(1));
    if (!recording_.CanChange()) return 0;
    SEntityChange* records = InitEntityChangeBlock(block, 1);
    if (PlaceOne(view, grid, position[0], position[1], records)) made = 1;
    return made;
  }
  BrushWeightMap* weights = ViewBrushWeights(view);
  SBrushRect rect{};
  if (weights == nullptr || !GetBrushRect(view, &rect, 0)) return 0;
  const SBrushRect area{rect.left, rect.top, rect.right + 1, rect.bottom + 1};
  // Taken as the upper limit of entities for this step. The block is sized by it, and the loops
  // stop at it so records[made] stays inside.
  const std::int32_t count = CountBrushWeights(view, kAreaBrushRect | kAreaBrushMarks, &area);
  if (count <= 0) return 0;
  void* block = recording_.AddBlock(EntityChangeBlockSize(count));
  if (!recording_.CanChange()) return 0;
  SEntityChange* records = InitEntityChangeBlock(block, count);
  const LONG right = std::min<LONG>(area.right, map->m_iWidth);
  const LONG bottom = std::min<LONG>(area.bottom, map->m_iHeight);
  for (LONG y = std::max<LONG>(area.top, 0); y < bottom && made < count; ++y)
    for (LONG x = std::max<LONG>(area.left, 0); x < right && made < count; ++x) {
      if (weights->At(x, y) == 0 || weights->At(x + 1, y) == 0 || weights->At(x, y + 1) == 0 ||
          weights->At(x + 1, y + 1) == 0)
        continue;
      // Records are filled by made, not by square, so blocked squares leave no gaps. With a larger
      // brush each entity goes to the square's whole coordinates, without alignment or center
      // offset.
      if (PlaceOne(view, grid, static_cast<float>(x), static_cast<float>(y), records != nullptr ? &records[made] : nullptr))
        ++made;
    }
  return made;
}

// Starts turning only for a turnable type and a brush of size 1, and otherwise changes nothing.
// Random facing is switched off, or the next Decode would replace the angle set by hand.
bool CUnitPlacingTool::StartTurning(CEditorView* view, const POINT& point) {
  const SEntityType* type = PlacingType(PlacingOwner(view), selection_.typeIndex);
  if (!selection_.HasType() || type == nullptr || (type->dwFlags & kTypeFlagTurnable) == 0 || EntityBrushSize() != 1)
    return false;
  UnitPlacingOptions().randomFacing = false;
  // ("No rotate" checked, "Rotate" cleared.)
  if (HWND rotate = window != nullptr ? FindPaletteControl(window, kRotateRadio) : nullptr)
    SendMessageA(rotate, BM_SETCHECK, BST_UNCHECKED, 0);
  if (HWND still = window != nullptr ? FindPaletteControl(window, kNoRotateRadio) : nullptr)
    SendMessageA(still, BM_SETCHECK, BST_CHECKED, 0);
  turning_ = true;
  // ShowCursor keeps a count, so this call must be matched by the one in EndTurning. The cursor
  // position saved next is restored there.
  ShowCursor(FALSE);
  GetCursorPos(&savedCursor_);
  lastTurn_ = point;
  turnFacing_ = static_cast<float>(UnitPlacingOptions().facing);
  // The position is fixed at the start, so the preview stays in place while the mouse only changes
  // the angle.
  if (!AlignedPosition(view, point, turnPosition_)) turnPosition_[0] = -1.0f;
  return true;
}

void CUnitPlacingTool::EndTurning() {
  // Makes the call harmless on exits where no turn was running.
  if (!turning_) return;
  turning_ = false;
  turnByRight_ = false;
  SetCursorPos(savedCursor_.x, savedCursor_.y);
  ShowCursor(TRUE);
  flags |= kEditToolCellChangeMoves;
}

void CUnitPlacingTool::MoveLineEnd(CEditorView* view, const POINT& point) {
  float position[3];
  if (line_ == nullptr || !AlignedPosition(view, point, position)) return;
  // The wall builder's x and y are in half squares, hence the doubling: 3.5 becomes 7. The height
  // isn't scaled. If the point can't be picked, the end stays where it was.
  line_->m_End = Vec3{position[0] * 2.0f, position[1] * 2.0f, position[2]};
}

// Builds the dragged line on release. The number of pieces is known only after Build, so the undo
// block is added afterwards and the pieces are taken out again if it is refused.
void CUnitPlacingTool::CommitLine(CEditorView* view) {
  if (!lineMode_) return;
  lineMode_ = false;
  // Moved to a local, so the builder is destroyed on every way out.
  std::unique_ptr<CEditorWallBuilder> line = std::move(line_);
  if (line == nullptr || view == nullptr || !recording_.CanChange()) return;
  const int made = line->Build();
  if (made <= 0) return;
  void* block = recording_.AddBlock(EntityChangeBlockSize(made));
  if (!recording_.CanChange()) {
    // The action was refused: the line must not stay without its record.
    for (const EntityId& id : line->GetCreated())
      if (SEntity* entity = g_pEditorWorld->FindById(id.uqId)) g_pEditorWorld->RemoveEntity(entity);
    return;
  }
  SEntityChange* records = InitEntityChangeBlock(block, made);
  int index = 0;
  for (const EntityId& id : line->GetCreated()) {
    SEntity* entity = g_pEditorWorld->FindById(id.uqId);
    // Ids that no longer lead to an entity are skipped without using up a record.
    if (entity == nullptr) continue;
    EditorFinishEntity(entity);
    if (records != nullptr && index < made) records[index].SetCreated(entity);
    ++index;
  }
  // OnLButtonUpEx ends or cancels the recording by this count, so it must be set before that
  // check.
  placed_ = made;
  changed_ = true;
}

// Dropping the builder is enough, since Build runs only in CommitLine.
void CUnitPlacingTool::CancelLine() {
  lineMode_ = false;
  line_.reset();
}

// Three modes in order of priority: turning uses just dx, a line drag moves its end, and otherwise
// the brush is stamped and may place.
bool CUnitPlacingTool::OnMouseMoveEx(CEditorView* view, const POINT* point, int x, int y, int dx, int /*dy*/,
                                     std::uint32_t keyFlags, bool inside) {
  if (view == nullptr) return false;
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  if (turning_) {
    const int facing = TurnPlacingFacing(turnFacing_, dx);
    turnFacing_ = static_cast<float>(facing);
    // Written straight into the selection, because going through Select could draw another type or
    // variant during the turn. The option is updated too, so later decodes keep the angle.
    selection_.facing = turnFacing_;
    UnitPlacingOptions().facing = static_cast<float>(facing);
    // The page's spinner and its edit show the facing as it turns.
    if (HWND spin = window != nullptr ? FindPaletteControl(window, kFacingSpin) : nullptr)
      SendMessageA(spin, WX_SPIN_SETVALUE, 2, reinterpret_cast<LPARAM>(&UnitPlacingOptions().facing));
    return true;
  }
  const bool onMap = PlacingCursorOnMap(view, x, y);
  if (lineMode_) {
    if (onMap && point != nullptr) MoveLineEnd(view, *point);
    view->Render(true);
    return true;
  }
  if (leftBusy == 0 || inside) {
    // Old marks are cleared before stamping, and Place with a larger brush reads the new ones.
    ClearBrushWeights(view, false);
    if (onMap) StampEntityBrush(view, x, y);
    if (leftBusy != 0 && onMap && dx != 0 && (keyFlags & kEditKeyLeftButton) != 0 && point != nullptr)
      Place(view, *point);
  } else if (onMap) {
    ClearBrushWeights(view, false);
  }
  view->Render(true);
  return true;
}

bool CUnitPlacingTool::OnMouseLeave(CEditorView* view) {
  if (leftBusy == 0 && view != nullptr) {
    ClearBrushWeights(view, false);
    view->Render(true);
  }
  return false;
}

bool CUnitPlacingTool::OnLButtonDownEx(CEditorView* view, const POINT* point, int x, int y, std::uint32_t keyFlags,
                                       bool /*doubleClick*/) {
  if (view == nullptr || !selection_.HasType()) return false;
  // A Ctrl press that can't start a turn is refused before leftBusy is set or a recording begun.
  if ((keyFlags & kEditKeyCtrl) != 0 && !StartTurning(view, point != nullptr ? *point : POINT{x, y})) return false;
  leftBusy = 1;
  placed_ = 0;
  changed_ = false;
  recording_.Begin(view->GetDocument(), this, kUnitPlacingActionName);
  if (PlacingCursorOnMap(view, x, y) && point != nullptr) {
    const SEntityType* type = PlacingType(PlacingOwner(view), selection_.typeIndex);
    float position[3];
    DimensionGrid* grid = EditorMapGrid(view->GetMap(), true);
    if (!turning_ && type != nullptr && IsLineType(type->etiIndex.dwUniqueId) && grid != nullptr &&
        g_pEditorWorld != nullptr && AlignedPosition(view, *point, position)) {
      line_ = std::make_unique<CEditorWallBuilder>(*g_pEditorWorld, *grid, PlacingOwner(view));
      line_->SetWallType(type->etiIndex.dwUniqueId);
      line_->m_Start = Vec3{position[0] * 2.0f, position[1] * 2.0f, position[2]};
      // The line starts with no length, and moves stretch it from there.
      line_->m_End = line_->m_Start;
      lineMode_ = true;
      return true;
    }
    ClearBrushWeights(view, false);
    StampEntityBrush(view, x, y);
    Place(view, *point);
  }
  return true;
}

// CommitLine has to run first, as it may still add to the recording and sets placed_ and changed_.
// A release after a right press has cancelled the drag finds leftBusy at 0 and does nothing.
void CUnitPlacingTool::OnLButtonUpEx(CEditorView* view, const POINT* /*point*/, int /*x*/, int /*y*/,
                                     std::uint32_t /*keyFlags*/, bool /*inside*/) {
  if (leftBusy == 0) return;
  leftBusy = 0;
  CommitLine(view);
  EndTurning();
  if (changed_ && view != nullptr && view->GetDocument() != nullptr) view->GetDocument()->RedrawViews(true);
  // Nothing was placed, as after a turn with Ctrl, so the recording is cancelled instead of ended.
  if (placed_ < 1) {
    recording_.Cancel();
    return;
  }
  recording_.End();
  // An unused player slot that now owns an entity becomes a player.
  const BYTE owner = PlacingOwner(view);
  // The neutral owner and slot 13 aren't looked up. The change of slot kind comes after End and
  // isn't written to a record here.
  CPlayer* player = owner != kEditorNeutralOwner && owner != kPlacingNobody ? CPlayer::Get(owner) : nullptr;
  if (player != nullptr && player->GetType() == kPlacingUnusedSlot) player->SetType(kPlacingPlayerSlot);
}

std::int32_t CUnitPlacingTool::OnRButtonDownEx(CEditorView* view, const POINT* point, int x, int y,
                                               std::uint32_t keyFlags, bool /*inside*/) {
  if (leftBusy != 0) {
    // Cleared first so that the later left release is ignored. Line, turn and recording are then
    // all given up together.
    leftBusy = 0;
    CancelLine();
    EndTurning();
    recording_.Cancel();
    return kEditRightReleaseLeft;
  }
  if ((keyFlags & kEditKeyShift) == 0) return kEditRightNotHandled;
  if (!selection_.HasType()) return kEditRightHandled;
  if (!StartTurning(view, point != nullptr ? *point : POINT{x, y})) return kEditRightHandled;
  // Lets OnRButtonUpEx end just the turns begun with the right button, not one begun with Ctrl and
  // the left.
  turnByRight_ = true;
  return kEditRightCapture;
}

void CUnitPlacingTool::OnRButtonUpEx(CEditorView* /*view*/, const POINT* /*point*/, int /*x*/, int /*y*/,
                                     std::uint32_t /*keyFlags*/, bool /*inside*/) {
  if (turnByRight_) EndTurning();
}

// Besides filling the status fields, this draws the preview of what a click would place and keeps
// a dragged line's end at the cursor.
void CUnitPlacingTool::GetStatusTextEx(CEditorView* view, const POINT* cursor, int x, int y) {
  if (view == nullptr) return;
  if (turning_) SetStatusTextF(0, "Facing: %d", static_cast<int>(turnFacing_));
  float position[3] = {-1.0f, 0.0f, 0.0f};
  bool known = false;
  if (selection_.HasType()) {
    if (turning_) {
      // While turning, the position saved by StartTurning is used and not the cursor's. An x of -1
      // there means the point couldn't be picked.
      std::copy(turnPosition_, turnPosition_ + 3, position);
      known = position[0] != -1.0f;
    } else {
      known = cursor != nullptr && PlacingCursorOnMap(view, x, y) && AlignedPosition(view, *cursor, position);
    }
  }
  if (!known) {
    SetStatusField(kViewFieldCursor, nullptr);
    return;
  }
  if (lineMode_) {
    SetStatusField(kViewFieldCursor, "x: %0.2f  z: %0.2f  y: %0.2f", static_cast<double>(position[0]),
                   static_cast<double>(position[1]), static_cast<double>(position[2]));
    if (cursor != nullptr) MoveLineEnd(view, *cursor);
    return;
  }
  if (EntityBrushSize() == 1) {
    if (view->IsEditable())
      view->DrawEntityPlacement(position[0], position[1], selection_.typeIndex, PlacingOwner(view), selection_.variant,
                                selection_.facing);
    const SEntityType* type = PlacingType(PlacingOwner(view), selection_.typeIndex);
    // Undoes the subtraction in AlignedPosition, so the field shows the center while the preview
    // is drawn at the placing position.
    const float ox = type != nullptr && type->OnWorldShell != nullptr ? type->OnWorldShell->fpCenterOffsetX : 0.0f;
    const float oy = type != nullptr && type->OnWorldShell != nullptr ? type->OnWorldShell->fpCenterOffsetZ : 0.0f;
    SetStatusField(kViewFieldCursor, "x: %0.2f  z: %0.2f  y: %0.2f", static_cast<double>(position[0] + ox),
                   static_cast<double>(position[1] + oy), static_cast<double>(position[2]));
    return;
  }
  // A larger brush shows the covered squares for the type instead of a single entity, and the
  // field shows the cell.
  if (view->IsEditable()) DrawEntityBrushOverlay(view, true, static_cast<DWORD>(selection_.typeIndex));
  view->ShowCursorCell(x, y);
}

// The same instance serves the palette notices in UnitPlacingFacingNotice, so they act on the
// tool's current selection.
CUnitPlacingTool& UnitPlacingTool() {
  static CUnitPlacingTool tool;
  return tool;
}
