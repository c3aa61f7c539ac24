/*
 * Selects, moves, copies, turns, deletes and edits entities on the map in answer to mouse and
 * keys. A left press picks a mode that is held in flags (pending, moving, rotating, pasting, or a
 * rubber band when none of these is set); mouse moves and the per-frame status call advance it,
 * and the release carries it out. A group edit first gathers the selection, checks or previews it,
 * opens an undo recording, and only then touches the world. Selection itself lives on the
 * entities, so the helpers walk the world's slot table anew each time. ResetModes brings the flags
 * back to idle.
 */
#include "editor/tools/UnitTool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "editor/data/EditorDrawModes.h"
#include "editor/data/EditorEntityTypes.h"
#include "editor/data/EditorStatusText.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWindows.h"
#include "editor/shell/EditorWorld.h"
#include "editor/tools/BrushAreas.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/EntityBrush.h"
#include "editor/tools/EntityChange.h"
#include "editor/tools/ScreenSelection.h"
#include "editor/tools/UndoRecording.h"
#include "editor/tools/UnitDeleting.h"
#include "engine/camera/W3Camera.h"
#include "files/MemoryStream.h"
#include "gamedata/entities/EntityType.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32Time.h"
#include "platform/win32/Win32Windows.h"
#include "world/entities/Entity.h"
#include "world/shapes/EntityAreaBox.h"
#include "world/map/Map.h"

namespace {

// Only the pointer is kept, so the dialog must stay alive while it is set. While it is null,
// EditProperties returns without doing anything.
IEntityPropertiesDialog* g_pEntityPropertiesDialog = nullptr;
DWORD (*g_pUnitToolClock)() = nullptr;

// The click and drag timing reads its ticks here, so a replaced clock steers both the start and
// the end of the delay.
DWORD UnitToolNow() { return g_pUnitToolClock != nullptr ? g_pUnitToolClock() : GetTickCount(); }

constexpr int kMoveCursor = 136;
constexpr int kCopyCursor = 268;
// Lifts values a hair below a half over it: 2.4996 becomes 2.50009 and rounds to 3 instead of 2.
// It also decides negative halves, since -2.5 becomes about -2.4995 and rounds to -2, where lround
// alone would give -3.
constexpr float kRoundingNudge = 0.00048876f;

// Brings a facing into -180 up to but not including 180. The 3780 is ten full turns plus 180,
// which keeps fmod's operand positive for facings above -3780: 270 gives 4050, remainder 90,
// result -90, and 180 itself gives -180.
float UnitNormalFacing(float facing) { return std::fmod(facing + 3780.0f, 360.0f) - 180.0f; }

// Clamps to the range of SHORT before the cast, so a position far off the map lands on the
// outermost cell value instead of wrapping round to a cell on the map.
SHORT UnitCellCoordinate(float v) {
  const long rounded = std::lround(v + kRoundingNudge);
  return static_cast<SHORT>(rounded < -32768 ? -32768 : rounded > 32767 ? 32767 : rounded);
}
CellPos UnitRoundedCell(float x, float y) { return {UnitCellCoordinate(x), UnitCellCoordinate(y)}; }

// Every live entity of the world, in table order.
template <typename F>
void ForEachEntity(F&& visit) {
  // Without a world nothing is visited. The highest slot is read once before the loop, so entities
  // that a visitor adds above it are not seen. The group edits therefore collect pointers into a
  // vector first and change the world afterwards.
  if (g_pEditorWorld == nullptr) return;
  const DWORD highest = g_pEditorWorld->GetHighestSlot();
  for (DWORD slot = kEditorFirstSlot; slot <= highest; ++slot) {
    SEntity* entity = g_pEditorWorld->GetAt(slot);
    if (entity != nullptr && g_pEditorWorld->IsInUse(entity)) visit(entity);
  }
}

bool IsEditableKind(const SEntity* entity) {
  return entity->Id.kind >= 1 && entity->Id.kind <= 4 && entity->pType != nullptr &&
         (entity->pType->dwFlags & kTypeFlagNotEdited) == 0;
}

// The deselection of every entity of kinds 1 to 4 (type flag 0x4000
// clear) of every map.
void ClearEveryMapSelection() {
  // Walks the whole world, not just the view's map, so a selection left behind on another map goes
  // as well.
  ForEachEntity([](SEntity* entity) {
    if (IsEditableKind(entity)) SetEditorEntitySelected(entity, false);
  });
}

// Membership is decided by comparing grid pointers, so a view without a map, or a null view,
// matches no entity.
bool OnViewMap(CEditorView* view, const SEntity* entity) {
  DimensionGrid* grid = view != nullptr ? EditorMapGrid(view->GetMap(), false) : nullptr;
  return grid != nullptr && g_pEditorWorld->GetEntityGrid(entity) == grid;
}

// Alpha, red, green and blue from the top byte down: yellow at about half opacity, so the ground
// stays visible under the mark.
constexpr D3DCOLOR kSelectedMark = 0x80FFFF00u;

// The squares of the entity's footprint moved by (dx, dy), marked.
void MarkFootprint(const SEntity* entity, LONG dx, LONG dy, D3DCOLOR colour) {
  const DimensionGrid* grid = g_pEditorWorld->GetEntityGrid(entity);
  const CellPos* anchor = grid != nullptr ? grid->GetAnchor(entity) : nullptr;
  const std::vector<CellPos>* offsets = grid != nullptr ? grid->GetOffsets(entity) : nullptr;
  // An entity that is not registered in a grid has no footprint and gets no mark, even when it is
  // selected.
  if (anchor == nullptr || offsets == nullptr) return;
  for (const CellPos& offset : *offsets) AppendOverlayQuad(anchor->x + offset.x + dx, anchor->y + offset.y + dy, colour);
}

bool IsCliffPiece(const SEntity* entity) {
  return entity->pType != nullptr && (entity->pType->dwFlags & kTypeFlagCliffPiece) != 0;
}

bool IsTurnable(const SEntity* entity) {
  return entity->pType != nullptr && (entity->pType->dwFlags & kTypeFlagTurnable) != 0;
}

}  // namespace

SUnitToolOptions& UnitToolOptions() {
  static SUnitToolOptions options;
  return options;
}

void SetEntityPropertiesDialog(IEntityPropertiesDialog* dialog) { g_pEntityPropertiesDialog = dialog; }

void SetUnitToolClock(DWORD (*clock)()) { g_pUnitToolClock = clock; }

// Accepts null and answers false. With each category switched on, the category test refuses only
// what belongs to none that the tool handles; the user's own category switches come in later, in
// SelectEntitiesInBand.
bool IsUnitToolSelectable(const SEntity* entity) {
  if (entity == nullptr || !IsEditableKind(entity)) return false;
  SEntityCategoryValues all{1, 1, 1, 1, 1, 1, 1};
  return SelectByEntityCategory(entity, true, all) != 0;
}

CUnitTool::~CUnitTool() = default;

bool CUnitTool::OnCommand(UINT message, WPARAM wParam, LPARAM /*lParam*/, CEditorView* /*view*/, LRESULT* result) {
  // The mirror and rotate commands mean something only while a paste hangs on the cursor.
  // Otherwise false is returned and the result is left alone.
  if (message != WM_COMMAND || !pasting_) return false;
  const int id = LOWORD(wParam);
  if (id != kPasteMirrorHorizontal && id != kPasteMirrorVertical && id != kPasteRotateLeft && id != kPasteRotateRight)
    return false;
  TransformPaste(id);
  if (result != nullptr) *result = 0;
  return true;
}

bool CUnitTool::ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) {
  return ApplyEntityChanges(view, data, value, mode);
}

void CUnitTool::ReleaseUndoData(void* data, std::int32_t /*value*/) { ReleaseEntityChanges(data); }

void CUnitTool::Activate(CEditorView* view, bool active) {
  // Runs on activation and deactivation alike, so a half-done turn is taken back and no drag state
  // outlives a change of tool.
  ResetModes(view);
  if (active) SetActiveEditBrush(nullptr);
  g_RendererDragSwitches[0] = g_RendererDragSwitches[1] = 0;
}

void CUnitTool::ResetModes(CEditorView* view) {
  // Must come before the flags are cleared: EndRotating still needs its list to give the entities
  // their old facings, and it brings back the hidden mouse cursor.
  if (rotating_) EndRotating(view, false);
  pending_ = false;
  pendingEntity_ = nullptr;
  moving_ = false;
  feedback_ = false;
  pasting_ = false;
  leftBusy = 0;
  g_RendererDragSwitches[0] = g_RendererDragSwitches[1] = 0;
  ShowRefusal(false, nullptr);
}

// Clears the status field only if this tool has put something there, so calling it each frame with
// false does not wipe a text that another part wrote.
void CUnitTool::ShowRefusal(bool refused, const char* text) {
  if (refused)
    SetStatusTextF(0, "%s", text);
  else if (refusalShown_)
    SetStatusTextF(0, "%s", "");
  refusalShown_ = refused;
}

bool CUnitTool::SquareAt(CEditorView* view, int x, int y, LONG* column, LONG* row) {
  // Squares with a negative column or row count as a miss. The outputs may be written even then,
  // so callers must go by the return value.
  return view != nullptr && view->PickSquare(x, y, column, row) && *column >= 0 && *row >= 0;
}

SEntity* CUnitTool::EntityAt(CEditorView* view, int x, int y) {
  ScreenSelectionTest test;
  // A rectangle of zero size makes the band test serve as a point test.
  if (!SetupViewScreenTest(view, RECT{x, y, x, y}, &test)) return nullptr;
  // Of the entities under the point, the one whose centre is nearest.
  SEntity* best = nullptr;
  float bestDistance = 0.0f;
  ForEachEntity([&](SEntity* entity) {
    if (!OnViewMap(view, entity) || !IsUnitToolSelectable(entity) || !test.Contains(entity, entity->pType)) return;
    float sx = 0.0f, sy = 0.0f;
    if (!test.Project(entity->fpCenterPos.x, entity->fpCenterPos.y, entity->fpPos.z, &sx, &sy)) return;
    const float distance = std::hypot(sx - static_cast<float>(x), sy - static_cast<float>(y));
    // The strict comparison keeps the first entity in slot order when two centres are equally far,
    // so repeated clicks on one spot pick the same entity.
    if (best == nullptr || distance < bestDistance) {
      best = entity;
      bestDistance = distance;
    }
  });
  return best;
}

void CUnitTool::ClickSelect(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool doubleClick) {
  const bool shift = (keyFlags & kEditKeyShift) != 0;
  // Done before looking for an entity, so a plain click on empty ground deselects everything.
  if (!shift) ClearEveryMapSelection();
  SEntity* entity = EntityAt(view, x, y);
  if (entity == nullptr) return;
  // A double click takes the entities of the same type near the clicked one, further limited to
  // those visible in the client area and, by option, to the same owner. With Shift they are added
  // to the selection, since nothing was cleared.
  if (doubleClick) {
    RECT client{};
    GetClientRect(view->GetWindow(), &client);
    ScreenSelectionTest visible;
    SetupViewScreenTest(view, client, &visible);
    DimensionGrid* grid = g_pEditorWorld->GetEntityGrid(entity);
    CEditorAreaQuery query;
    if (grid == nullptr || !query.Begin(grid, entity->spPos.x, entity->spPos.y, {CellPos{0, 0}}, 30)) return;
    for (SEntity* other = query.Next(); other != nullptr; other = query.Next()) {
      if (!IsUnitToolSelectable(other) || other->wTypeIndex != entity->wTypeIndex) continue;
      if (UnitToolOptions().doubleClickSameOwner && other->Owner != entity->Owner) continue;
      if (visible.Contains(other, other->pType)) SetEditorEntitySelected(other, true);
    }
    return;
  }
  // Shift on a selected entity takes away that entity alone; its children keep their state, unlike
  // in the selecting path below.
  if (shift && IsEditorEntitySelected(entity)) {
    SetEditorEntitySelected(entity, false);
    return;
  }
  SetEditorEntitySelected(entity, true);
  // A parent comes with its children.
  for (const EntityId& link : g_pEditorWorld->GetChildLinks(entity)) {
    SEntity* child = g_pEditorWorld->GetAt(link.wId);
    // A slot can be used again by another entity, so the link counts only if the unique id still
    // agrees. Otherwise a stale link would select a stranger.
    if (child != nullptr && child->Id.uqId == link.uqId && child != entity && IsEditableKind(child))
      SetEditorEntitySelected(child, true);
  }
}

void CUnitTool::BandSelect(CEditorView* view, std::uint32_t keyFlags) {
  // Without Shift the old selection goes first, so a band that catches nothing leaves nothing
  // selected.
  if ((keyFlags & kEditKeyShift) == 0) ClearEveryMapSelection();
  ScreenSelectionTest test;
  if (!SetupViewScreenTest(view, RECT{bandLeft_, bandTop_, bandRight_, bandBottom_}, &test)) return;
  SelectEntitiesInBand(test, EditorMapGrid(view->GetMap(), false), UnitToolOptions());
}

int SelectEntitiesInBand(const ScreenSelectionTest& test, const DimensionGrid* grid, const SUnitToolOptions& options) {
  if (grid == nullptr) return 0;
  // With the five switches on, the category filter is skipped entirely, and selectable markers are
  // caught too. As soon as one switch is off the filter runs with the marker value 0 and leaves
  // them out.
  const bool every = options.buildings && options.groundUnits && options.airUnits && options.objects &&
                     options.ambientSounds;
  SEntityCategoryValues values;
  values.building = options.buildings;
  values.groundUnit = options.groundUnits;
  values.airUnit = options.airUnits;
  values.object = options.objects;
  values.markerCliffPiece = options.objects;  // cliff pieces count as objects
  values.marker = 0;
  values.ambientSound = options.ambientSounds;
  int selected = 0;
  ForEachEntity([&](SEntity* entity) {
    if (g_pEditorWorld->GetEntityGrid(entity) != grid || !IsUnitToolSelectable(entity)) return;
    if (!every && SelectByEntityCategory(entity, true, values) == 0) return;
    if (!test.Contains(entity, entity->pType)) return;
    SetEditorEntitySelected(entity, true);
    ++selected;
  });
  return selected;
}

// The group comes in slot order, and callers index heights and undo records by that order. Cliff
// pieces are left out, so they can be selected but not moved, copied, turned or deleted here. The
// map is that of the active view, not of a view handed in by the caller.
std::vector<SEntity*> CUnitTool::MovableSelection() const {
  std::vector<SEntity*> group;
  CEditorView* view = g_pActiveView;
  ForEachEntity([&](SEntity* entity) {
    if (!IsEditorEntitySelected(entity) || !IsUnitToolSelectable(entity) || IsCliffPiece(entity)) return;
    if (view != nullptr && view->GetMap() != nullptr && !OnViewMap(view, entity)) return;
    group.push_back(entity);
  });
  return group;
}

namespace {

// The group's footprints out of the occupancy lists while it lives, put
// back as they were when it goes.
class CFootprintsTakenOut {
 public:
  // Holds the group by reference, so the vector must outlive this object and keep its order: the
  // destructor pairs the kept entries with it by index.
  explicit CFootprintsTakenOut(const std::vector<SEntity*>& group) : group_(group) {
    kept_.reserve(group.size());
    for (SEntity* entity : group) {
      DimensionGrid* grid = g_pEditorWorld->GetEntityGrid(entity);
      const CellPos* anchor = grid != nullptr ? grid->GetAnchor(entity) : nullptr;
      const std::vector<CellPos>* offsets = grid != nullptr ? grid->GetOffsets(entity) : nullptr;
      if (anchor == nullptr || offsets == nullptr) {
        // An empty entry for an entity without a footprint keeps the indices of both lists in
        // step; the null grid tells the destructor to skip it.
        kept_.push_back({nullptr, CellPos{}, {}});
        continue;
      }
      // Anchor and offsets are copied before Unregister, because the pointers come from the grid
      // whose entry is about to go.
      kept_.push_back({grid, *anchor, *offsets});
      grid->Unregister(entity);
    }
  }
  ~CFootprintsTakenOut() {
    for (std::size_t i = 0; i < kept_.size(); ++i)
      if (kept_[i].grid != nullptr) kept_[i].grid->Register(group_[i], kept_[i].anchor, kept_[i].offsets);
  }
  CFootprintsTakenOut(const CFootprintsTakenOut&) = delete;
  CFootprintsTakenOut& operator=(const CFootprintsTakenOut&) = delete;

 private:
  struct SKept {
    DimensionGrid* grid;
    CellPos anchor;
    std::vector<CellPos> offsets;
  };
  const std::vector<SEntity*>& group_;
  std::vector<SKept> kept_;
};

}  // namespace

// Checks the target of each entity and fills in its ground height. The loop stops at the first
// refusal, so the heights are usable only when the answer is true. An empty group fits.
bool EntityGroupFits(const std::vector<SEntity*>& group, float dx, float dy, bool move, std::vector<float>* heights) {
  const std::vector<SEntity*> none;
  // For a move the group's own squares must not block it: of two neighbours at columns 10 and 11
  // shifted by one, the first lands where the second still stands. For a copy the originals stay
  // and do block. Both choices are named vectors, so the reference kept inside stays valid.
  const CFootprintsTakenOut out(move ? group : none);
  bool fits = true;
  heights->assign(group.size(), 0.0f);
  for (std::size_t i = 0; fits && i < group.size(); ++i) {
    SEntity* entity = group[i];
    DimensionGrid* grid = g_pEditorWorld->GetEntityGrid(entity);
    const CellPos cell = UnitRoundedCell(entity->fpPos.x + dx, entity->fpPos.y + dy);
    fits = grid != nullptr && CanPlaceEntityType(grid, entity->wTypeIndex, cell, entity->Owner, entity->Dir,
                                                 &(*heights)[i]);
  }
  return fits;
}

bool DrawEntityGroupPlacement(CEditorView* view, const std::vector<SEntity*>& group, float dx, float dy, bool move) {
  if (view == nullptr || g_pEditorWorld == nullptr) return false;
  const std::vector<SEntity*> none;
  const CFootprintsTakenOut out(move ? group : none);
  // Unlike EntityGroupFits this does not stop at a refusal, so the preview of the whole group is
  // drawn even when one member cannot stand.
  bool allowed = true;
  for (SEntity* entity : group) {
    const CEntityAreaBox* area = g_pEditorWorld->GetAreaBox(entity);
    // The area box's angle is preferred where there is one, so the preview is turned like the box;
    // Dir is the fallback.
    const float facing = area != nullptr ? area->fAngle : entity->Dir;
    if (!view->DrawEntityPlacement(entity->fpPos.x + dx, entity->fpPos.y + dy, entity->wTypeIndex, entity->Owner,
                                   g_pEditorWorld->GetEntityVariant(entity), facing))
      allowed = false;
  }
  return allowed;
}

// Expects the heights of a successful EntityGroupFits for the same group and offset, and records
// either null or with room for one entry per entity. It checks nothing itself.
void MoveEntityGroup(const std::vector<SEntity*>& group, float dx, float dy, const std::vector<float>& heights,
                     SEntityChange* records) {
  for (std::size_t i = 0; i < group.size(); ++i) {
    SEntity* entity = group[i];
    const float x = entity->fpPos.x + dx, y = entity->fpPos.y + dy;
    const float height = heights[i];
    EditorDetachEntity(entity, nullptr);
    // The ground shape at the new place, nothing made.
    EditorCreateEntity(g_pEditorWorld->GetEntityGrid(entity), entity->wTypeIndex, x, y, height, false, entity->Dir,
                       entity->Owner, 0, 0, nullptr);
    // The record has to be made while the entity still stands at its old position; after
    // EditorMoveEntity that position would be lost for undo.
    if (records != nullptr) records[i].SetMoved(entity);
    EditorMoveEntity(entity, x, y, height);
    EditorFinishEntity(entity);
  }
}

int CUnitTool::MoveSelection(CEditorView* view, LONG tx, LONG ty) {
  // A drop on the square where the drag began is no move and leaves no undo action.
  if (view == nullptr || (tx == anchorX_ && ty == anchorY_)) return 0;
  const std::vector<SEntity*> group = MovableSelection();
  if (group.empty()) return 0;
  // The offset is a whole number of squares, so each entity keeps its place within its square:
  // anchor column 10 and drop column 13 give 3, and an entity at 10.5 goes to 13.5.
  const float dx = static_cast<float>(tx - anchorX_), dy = static_cast<float>(ty - anchorY_);
  std::vector<float> heights;
  // All or nothing: one member without room leaves the whole group where it is.
  if (!EntityGroupFits(group, dx, dy, true, &heights)) return 0;
  UndoRecording recording;
  if (!recording.Begin(view->GetDocument(), this, kUnitMovingActionName)) return 0;
  const std::int32_t count = static_cast<std::int32_t>(group.size());
  void* data = recording.AddBlock(EntityChangeBlockSize(count));
  if (!recording.CanChange()) return 0;
  MoveEntityGroup(group, dx, dy, heights, InitEntityChangeBlock(data, count));
  recording.End();
  return count;
}

int CUnitTool::CopySelection(CEditorView* view, LONG tx, LONG ty) {
  if (view == nullptr) return 0;
  const std::vector<SEntity*> group = MovableSelection();
  if (group.empty()) return 0;
  const float dx = static_cast<float>(tx - anchorX_), dy = static_cast<float>(ty - anchorY_);
  std::vector<float> heights;
  // The originals stay registered during this check, since move is false, so the copies need
  // squares of their own.
  if (!EntityGroupFits(group, dx, dy, false, &heights)) return 0;
  UndoRecording recording;
  if (!recording.Begin(view->GetDocument(), this, kUnitCopyingActionName)) return 0;
  const std::int32_t count = static_cast<std::int32_t>(group.size());
  void* data = recording.AddBlock(EntityChangeBlockSize(count));
  if (!recording.CanChange()) return 0;
  SEntityChange* changes = InitEntityChangeBlock(data, count);
  int made = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    SEntity* source = group[static_cast<std::size_t>(i)];
    float height = heights[static_cast<std::size_t>(i)];
    DimensionGrid* grid = g_pEditorWorld->GetEntityGrid(source);
    SEntity* copy = EditorCreateEntity(grid, source->wTypeIndex, source->fpPos.x + dx, source->fpPos.y + dy, height,
                                       true, source->Dir, source->Owner, g_pEditorWorld->GetEntityVariant(source), 0,
                                       &height);
    if (copy == nullptr) continue;
    // Properties travel as a saved stream from the source to the copy. The stream belongs to this
    // function and is deleted after loading; EditorFinishEntity comes after that, when the copy
    // has its final values.
    CMemoryStream* values = SaveEntityProperties(source, true);
    LoadEntityProperties(copy, values);
    delete values;
    EditorFinishEntity(copy);
    // Indexed by the number made, not by i, so a refused creation leaves no gap between the
    // records.
    if (changes != nullptr) changes[made].SetCreated(copy);
    ++made;
  }
  // If no entity was made, the recording is cancelled rather than leaving an undo step that does
  // nothing.
  if (made == 0)
    recording.Cancel();
  else
    recording.End();
  return made;
}

int CUnitTool::DeleteSelection(CEditorView* view) {
  std::vector<SEntity*> group = MovableSelection();
  if (group.empty() || view == nullptr) return 0;
  UndoRecording recording;
  if (!recording.Begin(view->GetDocument(), this, kUnitDeletingActionName)) return 0;
  const std::int32_t count = static_cast<std::int32_t>(group.size());
  void* data = recording.AddBlock(EntityChangeBlockSize(count));
  if (!recording.CanChange()) return 0;
  SEntityChange* changes = InitEntityChangeBlock(data, count);
  for (std::int32_t i = 0; i < count; ++i) {
    SEntity* entity = group[static_cast<std::size_t>(i)];
    EditorDetachEntity(entity, nullptr);
    // The record is made before RemoveEntity, while the entity can still be read; the pointer must
    // not be used after the removal.
    if (changes != nullptr) changes[i].SetDeleted(entity);
    g_pEditorWorld->RemoveEntity(entity);
  }
  recording.End();
  if (view->GetDocument() != nullptr) view->GetDocument()->RedrawViews(true);
  return count;
}

void CUnitTool::EditProperties(CEditorView* view) {
  if (view == nullptr || g_pEntityPropertiesDialog == nullptr) return;
  std::vector<SEntityPropertyItem> items;
  // Takes selected cliff pieces too, which MovableSelection leaves out: they cannot be moved, but
  // their properties can be edited.
  ForEachEntity([&](SEntity* entity) {
    if (IsEditorEntitySelected(entity) && IsUnitToolSelectable(entity) && OnViewMap(view, entity))
      items.push_back({entity, entity->fpPos.z, nullptr});
  });
  if (items.empty()) return;
  std::vector<float> before(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) before[i] = items[i].height;
  const int answer = g_pEntityPropertiesDialog->Run(EditorMainWindow(), items);
  // One entity can need two records, one for its height and one for its properties. With three
  // items, one changed in both ways and one in height only, the count is 3. The filling loop below
  // uses the same two conditions, so it writes exactly that many.
  std::int32_t count = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].snapshot != nullptr) ++count;
    if (items[i].height != before[i]) ++count;
  }
  // The dialog's changes taken back (the snapshots restored) when they are
  // not to stay or cannot be recorded.
  auto restore = [&items]() {
    // Restores and frees the snapshots. Heights need no step here, because a new height stays in
    // the item and reaches the world only in the recording loop.
    for (SEntityPropertyItem& item : items) {
      if (item.snapshot != nullptr) LoadEntityProperties(item.entity, item.snapshot);
      delete item.snapshot;
      item.snapshot = nullptr;
    }
  };
  if (answer != IDOK || count == 0) {
    restore();
    return;
  }
  UndoRecording recording;
  if (!recording.Begin(view->GetDocument(), this, kUnitPropertyActionName)) {
    restore();
    return;
  }
  void* data = recording.AddBlock(EntityChangeBlockSize(count));
  if (!recording.CanChange()) {
    restore();
    return;
  }
  SEntityChange* changes = InitEntityChangeBlock(data, count);
  std::int32_t at = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    SEntityPropertyItem& item = items[i];
    if (item.height != before[i]) {
      // Recorded before SetEntityPosition, so that the old height is what undo can bring back.
      if (changes != nullptr) changes[at++].SetMoved(item.entity);
      const Vec3 position{item.entity->fpPos.x, item.entity->fpPos.y, item.height};
      g_pEditorWorld->SetEntityPosition(item.entity, position);
    }
    // The snapshot passes to the record, which owns it from here on; without records it is freed
    // on the spot. Clearing the pointer marks it as handed over.
    if (item.snapshot != nullptr) {
      if (changes != nullptr)
        changes[at++].SetProperties(item.entity, item.snapshot);
      else
        delete item.snapshot;
      item.snapshot = nullptr;
    }
  }
  recording.End();
  if (view->GetDocument() != nullptr) view->GetDocument()->RedrawViews(true);
}

// Turns the selection as it stands, whatever lies under the mouse. Positions are not touched: only
// turnable entities are listed, each with the facing it had at the start. From facing, they share
// one absolute angle that begins at the first entity's; otherwise the angle starts at 0 and is
// added to each one's own.
void CUnitTool::StartRotating(CEditorView* view, int x, int y, bool fromFacing) {
  rotating_ = true;
  rotateAbsolute_ = fromFacing;
  // ShowCursor counts its calls, so this one must be matched by exactly one ShowCursor(TRUE),
  // which EndRotating makes.
  ShowCursor(FALSE);
  GetCursorPos(&savedCursor_);
  LONG column = -1, row = -1;
  SquareAt(view, x, y, &column, &row);
  rotationX_ = column;
  rotationY_ = row;
  rotation_.clear();
  for (SEntity* entity : MovableSelection())
    if (IsTurnable(entity)) rotation_.push_back({entity, entity->Dir});
  angle_ = fromFacing && !rotation_.empty() ? rotation_.front().facing : 0.0f;
}

// The entities have already been turned live during the drag, so committing means only recording
// the old facings. Any path that cannot open or use the recording turns the entities back.
void CUnitTool::EndRotating(CEditorView* view, bool commit) {
  if (!rotating_) return;
  rotating_ = false;
  ShowRefusal(false, nullptr);
  // Puts the mouse back where the turn began, since the hidden cursor has wandered with the drag.
  SetCursorPos(savedCursor_.x, savedCursor_.y);
  ShowCursor(TRUE);
  std::vector<SRotating> changed;
  for (const SRotating& turned : rotation_)
    if (turned.entity->Dir != turned.facing) changed.push_back(turned);
  rotation_.clear();
  // A turn that ends at the starting facings leaves no undo action.
  if (changed.empty()) return;
  auto turnBack = [&changed]() {
    for (const SRotating& turned : changed) g_pEditorWorld->SetEntityFacing(turned.entity, turned.facing);
  };
  UndoRecording recording;
  if (view == nullptr || !recording.Begin(view->GetDocument(), this, kUnitRotatingActionName)) {
    turnBack();
    return;
  }
  const std::int32_t count = static_cast<std::int32_t>(changed.size());
  void* data = recording.AddBlock(EntityChangeBlockSize(count));
  if (!recording.CanChange()) {
    turnBack();
    return;
  }
  SEntityChange* changes = InitEntityChangeBlock(data, count);
  if (changes == nullptr) {
    if (!commit) turnBack();
    return;
  }
  // The records carry the starting facings and are filled in on both paths, because a given-up
  // turn goes through Cancel here instead of turnBack.
  for (std::int32_t i = 0; i < count; ++i) changes[i].SetFacing(changed[static_cast<std::size_t>(i)].entity,
                                                               changed[static_cast<std::size_t>(i)].facing);
  if (commit)
    recording.End();
  else
    recording.Cancel();
}

void CUnitTool::UpdateCursor(std::uint32_t keyFlags) {
  // The move or copy cursor waits for feedback_, which GetStatusText sets once the mouse has left
  // the starting square, so a mere press does not flicker. The drag switches are 1 for a move and
  // 0 for a copy.
  if (moving_ && feedback_) {
    const bool copy = (keyFlags & kEditKeyShift) != 0;
    SetCursor(LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(copy ? kCopyCursor : kMoveCursor)));
    g_RendererDragSwitches[0] = g_RendererDragSwitches[1] = copy ? 0 : 1;
    return;
  }
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  g_RendererDragSwitches[0] = g_RendererDragSwitches[1] = 0;
}

void CUnitTool::StartDrag(CEditorView* view) {
  pending_ = false;
  SEntity* entity = pendingEntity_;
  pendingEntity_ = nullptr;
  // The entity may have gone since the press, hence the in-use check. Dragging an unselected
  // entity replaces the selection with it; dragging a selected one takes the whole group along.
  if (entity != nullptr && g_pEditorWorld->IsInUse(entity) && !IsEditorEntitySelected(entity) && !pendingShift_) {
    ClearEveryMapSelection();
    SetEditorEntitySelected(entity, true);
  }
  LONG column = -1, row = -1;
  // The anchor is the square of the press, not of the present mouse position, so the distance
  // covered before the drag was recognised counts too. A press off the map ends the drag, and
  // clearing leftBusy makes the later release do nothing.
  if (!SquareAt(view, bandLeft_, bandTop_, &column, &row)) {
    leftBusy = 0;
    return;
  }
  anchorX_ = column;
  anchorY_ = row;
  // Cliff pieces cannot move, so they leave the selection before the drag and are not marked as if
  // they came along.
  ForEachEntity([](SEntity* selected) {
    if (IsEditorEntitySelected(selected) && IsCliffPiece(selected)) SetEditorEntitySelected(selected, false);
  });
  moving_ = true;
}

bool CUnitTool::OnLButtonDownEx(CEditorView* view, const POINT* /*point*/, int x, int y, std::uint32_t keyFlags,
                                bool doubleClick) {
  if (rotating_) return false;
  shiftHeld_ = (keyFlags & kEditKeyShift) != 0;
  // A paste is placed on the press itself. leftBusy stays as it was, so the release that follows
  // is ignored.
  if (pasting_) {
    PlacePaste(view, x, y);
    return false;
  }
  if ((keyFlags & (kEditKeyCtrl | kEditKeyAlt)) != 0) {
    // Ctrl gives the shared absolute facing, Alt the relative turn; with both held, Ctrl wins.
    StartRotating(view, x, y, (keyFlags & kEditKeyCtrl) != 0);
  } else {
    bandLeft_ = bandRight_ = x;
    bandTop_ = bandBottom_ = y;
    moving_ = feedback_ = false;
    SEntity* entity = EntityAt(view, x, y);
    const bool shift = (keyFlags & kEditKeyShift) != 0;
    // Shift on an unselected entity is left to the rubber band, so a Shift drag can start on top
    // of an entity. Released without moving, the band has no size and adds what lies at that
    // point, subject to the category options.
    if (entity != nullptr && !(shift && !IsEditorEntitySelected(entity))) {
      // Click or drag: decided by the next messages.
      pending_ = true;
      pendingEntity_ = entity;
      pendingShift_ = shift;
      pendingDouble_ = doubleClick;
      pendingTick_ = UnitToolNow();
    }
  }
  leftBusy = 1;
  if (view != nullptr) view->Render(true);
  return true;
}

bool CUnitTool::OnMouseMove(CEditorView* view, int x, int y, int dx, int /*dy*/, std::uint32_t keyFlags, bool inside) {
  if (view == nullptr) return false;
  if (pending_ && leftBusy != 0) {
    // Either distance or time turns the press into a drag. The tick difference is unsigned and
    // stays right when the counter wraps: pressed at 4294967290 and read at 10, it is 16.
    if (std::abs(x - bandLeft_) >= kUnitDragDistance || std::abs(y - bandTop_) >= kUnitDragDistance ||
        UnitToolNow() - pendingTick_ >= kUnitDragDelay)
      StartDrag(view);
  }
  UpdateCursor(keyFlags);
  if ((leftBusy != 0 && (keyFlags & kEditKeyLeftButton) != 0) || pasting_) {
    // Outside the client area the band's free corner stays at its last inside position.
    if (inside) {
      bandRight_ = x;
      bandBottom_ = y;
    }
  }
  if (rotating_ && (keyFlags & kEditKeyLeftButton) != 0 && dx != 0) {
    // Each pixel is 0.9 degrees; the 3600 keeps the operand positive for leftward moves, and the
    // result is cut to whole degrees. From 350, a move of 20 pixels gives 18 + 350 + 3600 = 3968,
    // which leaves 8.
    angle_ = std::trunc(std::fmod(static_cast<float>(dx) * 0.9f + angle_ + 3600.0f, 360.0f));
    // The relative turn is computed from the starting facing each time, not from the current one,
    // so no rounding error builds up and the entities keep their angles to one another.
    for (const SRotating& turned : rotation_)
      g_pEditorWorld->SetEntityFacing(turned.entity, rotateAbsolute_ ? UnitNormalFacing(angle_)
                                                                     : UnitNormalFacing(turned.facing + angle_));
  }
  view->Render(true);
  return true;
}

void CUnitTool::OnLButtonUp(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool /*inside*/) {
  // Catches releases without a live press, such as after a paste, a right click that reset the
  // modes, or a drag dropped by StartDrag.
  if (leftBusy == 0) return;
  // Shift as the keys last told it (a release need not carry it).
  if (shiftHeld_) keyFlags |= kEditKeyShift;
  if (pending_) {
    if (UnitToolNow() - pendingTick_ >= kUnitDragDelay) {
      // A press held past the delay without a mouse move becomes a drag only now. If StartDrag
      // gives up it clears leftBusy, and the last branch below then does not run a band selection
      // by mistake.
      StartDrag(view);
    } else {
      pending_ = false;
      pendingEntity_ = nullptr;
      // Uses the point, Shift and double click state of the press, not of the release, so small
      // jitter or an early released Shift does not change what was clicked.
      ClickSelect(view, bandLeft_, bandTop_, pendingShift_ ? kEditKeyShift : 0, pendingDouble_);
      leftBusy = 0;
      if (view != nullptr) view->Render(true);
      return;
    }
  }
  if (rotating_) {
    EndRotating(view, true);
  } else if (moving_) {
    LONG column = -1, row = -1;
    // A drop off the map changes nothing and just ends the drag.
    if (SquareAt(view, x, y, &column, &row)) {
      if ((keyFlags & kEditKeyShift) != 0)
        CopySelection(view, column, row);
      else
        MoveSelection(view, column, row);
    }
    moving_ = feedback_ = false;
    ShowRefusal(false, nullptr);
    UpdateCursor(0);
  } else if (leftBusy != 0) {
    bandRight_ = x;
    bandBottom_ = y;
    BandSelect(view, keyFlags);
  }
  leftBusy = 0;
  if (view != nullptr) view->Render(true);
}

std::int32_t CUnitTool::OnRButtonDown(CEditorView* view, int x, int y, std::uint32_t /*keyFlags*/, bool /*inside*/) {
  rightBusy = 1;
  // Read before ResetModes, as the right button has two roles: when idle on a selected entity it
  // opens the properties, and in the middle of an action it calls that action off.
  const bool idle = leftBusy == 0 && !pasting_ && !rotating_ && !moving_;
  if (idle) {
    SEntity* entity = EntityAt(view, x, y);
    if (entity != nullptr && IsEditorEntitySelected(entity)) {
      EditProperties(view);
      return kEditRightHandled;
    }
  }
  ResetModes(view);
  if (view != nullptr) view->Render(true);
  return kEditRightHandled;
}

bool CUnitTool::OnKeyDown(CEditorView* view, UINT key) {
  switch (key) {
    case VK_DELETE:
      // Reset first: an unfinished turn is given up and its list emptied before the entities in it
      // are removed.
      ResetModes(view);
      DeleteSelection(view);
      return true;
    case VK_RETURN:
      ResetModes(view);
      EditProperties(view);
      return false;
    case VK_SHIFT:
      // Remembered even when no drag is running, because the release of the mouse button and the
      // preview both consult it.
      shiftHeld_ = true;
      if (!moving_) return false;
      UpdateCursor(kEditKeyShift);
      if (view != nullptr) view->Render(true);
      return true;
    default:
      return false;
  }
}

bool CUnitTool::OnKeyUp(CEditorView* view, UINT key) {
  if (key == VK_SHIFT) shiftHeld_ = false;
  if (key != VK_SHIFT || !moving_) return false;
  UpdateCursor(0);
  if (view != nullptr) view->Render(true);
  return true;
}

void CUnitTool::SelectAll(CEditorView* view) {
  ForEachEntity([view](SEntity* entity) {
    // Only adds to the selection; what is selected on other maps is left as it is.
    if (OnViewMap(view, entity) && IsUnitToolSelectable(entity)) SetEditorEntitySelected(entity, true);
  });
  if (view != nullptr) view->Render(true);
}

void CUnitTool::ClearSelection(CEditorView* view) {
  ForEachEntity([view](SEntity* entity) {
    // Deselecting uses the wider kind test, so an entity that is selected without being selectable
    // by category can still be cleared.
    if (OnViewMap(view, entity) && IsEditableKind(entity)) SetEditorEntitySelected(entity, false);
  });
  if (view != nullptr) view->Render(true);
}

void CUnitTool::InvertSelection(CEditorView* view) {
  ForEachEntity([view](SEntity* entity) {
    // The same wide test lets such an entity be switched off, while switching on asks for full
    // selectability.
    if (!OnViewMap(view, entity) || !IsEditableKind(entity)) return;
    if (IsEditorEntitySelected(entity))
      SetEditorEntitySelected(entity, false);
    else if (IsUnitToolSelectable(entity))
      SetEditorEntitySelected(entity, true);
  });
  if (view != nullptr) view->Render(true);
}

// Called for drawing, yet it also moves the drag along: it sets feedback_, which UpdateCursor and
// the preview depend on.
void CUnitTool::GetStatusText(CEditorView* view, int x, int y) {
  if (view == nullptr) return;
  // The selected entities are marked on their squares; a drag or a paste
  // shows the view's placement preview of each entity at its target.
  ResetOverlay();
  ForEachEntity([view](SEntity* entity) {
    if (IsEditorEntitySelected(entity) && OnViewMap(view, entity)) MarkFootprint(entity, 0, 0, kSelectedMark);
  });
  if (rotating_) {
    SetStatusTextF(0, "Facing: %d", static_cast<int>(angle_));
    refusalShown_ = true;  // taken away when the turn ends
  } else if (leftBusy != 0 && moving_) {
    LONG column = -1, row = -1;
    const bool onMap = SquareAt(view, x, y, &column, &row);
    // Once feedback_ is set the preview stays, even when the mouse comes back to the starting
    // square.
    if (!onMap || column != anchorX_ || row != anchorY_ || feedback_) {
      feedback_ = true;
      std::vector<float> heights;
      const std::vector<SEntity*> group = MovableSelection();
      // The asynchronous key state covers a Shift press whose key message did not reach this tool.
      const bool copy = shiftHeld_ || (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
      const float dx = static_cast<float>(column - anchorX_), dy = static_cast<float>(row - anchorY_);
      // The previews (drawn while the view takes marks) answer where each
      // entity may stand; the drop's own check is asked too, so that no
      // place is shown free that the drop would refuse.
      const bool drawn = onMap && (!view->IsEditable() || DrawEntityGroupPlacement(view, group, dx, dy, !copy));
      // The heights are thrown away here; MoveSelection and CopySelection work them out again at
      // the drop. Off the map neither the preview nor the check runs, and the refusal text shows.
      const bool fits = drawn && EntityGroupFits(group, dx, dy, !copy, &heights);
      ShowRefusal(!fits, copy ? kCantCopyHere : kCantMoveHere);
    }
  } else if (pasting_) {
    CheckPaste(view, x, y);
  }
  SubmitOverlay(view, true);
  // The band has no flag of its own: it is the left-button state in which no other mode is active.
  if (leftBusy != 0 && !rotating_ && !moving_ && !pending_ && !pasting_)
    DrawViewRubberBand(view, bandLeft_, bandTop_, bandRight_, bandBottom_);
}

// A single instance, made on first use, so mode flags and drag state are shared by all views.
CUnitTool& UnitTool() {
  static CUnitTool tool;
  return tool;
}
