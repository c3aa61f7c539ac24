/*
 * Creates, removes and retypes the entities that stand as cliff objects, writes an undo record for
 * these changes, and finds such entities by cell or over the whole map. Each change asks
 * CliffChangeRecord for a block in the recording document; when there is none, the change still
 * happens, unrecorded. A creation is recorded after the entity exists, a removal or type change
 * before it takes place. Creating and removing ramp pieces leaves no record.
 */
#include "editor/terrain/CliffObjects.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorWorld.h"
#include "editor/terrain/CliffFitter.h"
#include "editor/tools/EditAction.h"
#include "editor/tools/EntityChange.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityQuery.h"
#include "world/map/Map.h"

namespace {

constexpr BYTE kNeutralOwner = 12;

// Holds no state; everything an undo needs lies in the block's data, so the single instance below
// serves all blocks.
class CCliffObjectChanges final : public CEditAction {
 public:
  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) override {
    return ApplyEntityChanges(view, data, value, mode);
  }
  void ReleaseUndoData(void* data, std::int32_t /*value*/) override { ReleaseEntityChanges(data); }
};

CCliffObjectChanges g_CliffObjectChanges;
// Takes precedence over the active document while set; null goes back to the active one.
CEditorDocument* g_pCliffRecordingDocument = nullptr;

// A block for one record and its end, null when none is to be written.
SEntityChange* CliffChangeRecord() {
  CEditorDocument* document = g_pCliffRecordingDocument != nullptr ? g_pCliffRecordingDocument : g_pActiveDocument;
  if (document == nullptr || !document->IsRecordingUndo()) return nullptr;
  void* data = nullptr;
  if (!document->AddUndoData(&g_CliffObjectChanges, EntityChangeBlockSize(1), &data, 0, false) || data == nullptr)
    return nullptr;
  return InitEntityChangeBlock(data, 1);
}

bool IsRampPiece(const SEntity* entity) {
  return entity->pType != nullptr && (entity->pType->dwFlags & kRampPieceTypeFlag) != 0;
}

}  // namespace

void SetCliffRecordingDocument(CEditorDocument* document) { g_pCliffRecordingDocument = document; }
CEditAction& CliffObjectChangeAction() { return g_CliffObjectChanges; }

SEntity* CreateCliffObject(CMap* map, LONG x, LONG y, float z, WORD typeIndex, std::int32_t variant, float angle) {
  if (typeIndex == 0) return nullptr;
  DimensionGrid* grid = EditorMapGrid(map, true);
  if (grid == nullptr) return nullptr;
  // Brings the angle into -180 up to but not including 180. The 3780 is ten turns plus 180, which
  // keeps the fmod operand positive for moderately negative angles: 270 gives 4050, then 90, then
  // -90.
  const float facing = std::fmod(angle + 3780.0f, 360.0f) - 180.0f;
  SEntity* entity = EditorCreateEntity(grid, typeIndex, static_cast<float>(x), static_cast<float>(y), z, true, facing,
                                       kNeutralOwner, variant, 0, &z);
  if (entity == nullptr) return nullptr;
  // Set before the record is made, so that SetCreated sees the entity with its final facing.
  entity->Dir = facing;
  if (!IsRampPiece(entity))
    if (SEntityChange* record = CliffChangeRecord()) record->SetCreated(entity);
  return entity;
}

void RemoveCliffObject(CMap* /*map*/, SEntity* entity) {
  if (entity == nullptr || g_pEditorWorld == nullptr) return;
  // The record must be taken while the entity still exists; after RemoveEntity the pointer must
  // not be used.
  if (!IsRampPiece(entity))
    if (SEntityChange* record = CliffChangeRecord()) record->SetDeleted(entity);
  EditorDetachEntity(entity, nullptr);
  g_pEditorWorld->RemoveEntity(entity);
}

bool ChangeCliffObjectType(CMap* /*map*/, SEntity* entity, WORD typeIndex) {
  if (entity == nullptr || g_pEditorWorld == nullptr || typeIndex == 0) return false;
  // Taken before the change, while the entity still has its old type. If the world refuses the new
  // type, the record is turned into an end so that undo finds no type change in it.
  SEntityChange* record = CliffChangeRecord();
  if (record != nullptr) record->SetType(entity);
  if (g_pEditorWorld->SetEntityType(entity, typeIndex)) return true;
  if (record != nullptr) record->SetEnd();
  return false;
}

void CellCliffObjects(CMap* map, LONG x, LONG y, std::vector<SEntity*>* out) {
  out->clear();
  DimensionGrid* grid = EditorMapGrid(map, false);
  if (grid == nullptr) return;
  for (SCellNode* node = grid->GetCellHead(x, y); node != nullptr; node = node->pNext) {
    SEntity* entity = node->pEntity;
    if (entity == nullptr || entity->pType == nullptr || (entity->pType->dwFlags & kCliffObjectTypeFlag) == 0) continue;
    // An entity met twice in the cell's list is kept once. A linear search will do for the few
    // objects of one cell.
    if (std::find(out->begin(), out->end(), entity) == out->end()) out->push_back(entity);
  }
}

int CountCliffObjects(CMap* map, LONG x, LONG y, SEntity** first) {
  std::vector<SEntity*> objects;
  CellCliffObjects(map, x, y, &objects);
  // The first in the cell's list order, or null when the cell has none.
  if (first != nullptr) *first = objects.empty() ? nullptr : objects.front();
  return static_cast<int>(objects.size());
}

void MapEntitiesWithTypeFlags(CMap* map, DWORD flags, std::vector<SEntity*>* out) {
  out->clear();
  DimensionGrid* grid = EditorMapGrid(map, false);
  if (grid == nullptr) return;
  // An entity linked into several cells is met once for each, so the set lets it through the first
  // time. The result follows the row by row scan, and one matching bit of flags is enough; flags
  // of 0 find nothing.
  std::unordered_set<const SEntity*> seen;
  for (LONG y = 0; y < grid->GetHeight(); ++y)
    for (LONG x = 0; x < grid->GetWidth(); ++x)
      for (SCellNode* node = grid->GetCellHead(x, y); node != nullptr; node = node->pNext) {
        SEntity* entity = node->pEntity;
        if (entity == nullptr || entity->pType == nullptr || (entity->pType->dwFlags & flags) == 0) continue;
        if (seen.insert(entity).second) out->push_back(entity);
      }
}
