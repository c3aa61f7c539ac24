// The shared entity queries over the editor's dimension grids: the cell
// query, the wall planning and the footprint code walk the grids' cell
// lists through this access.
#include <unordered_map>

#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorWorld.h"
#include "world/entities/Entity.h"
#include "world/entities/EntitySlotWalk.h"
#include "world/entities/EntityWorldAccess.h"

namespace {

// Answers the shared entity code's questions about a world from the editor's dimension grid behind
// it and from the entity's own fields. Questions about move data, shelters, shapes and ground
// heights get fixed answers: false, null, -1 or zero. InstallEditorGridAccess puts the one
// instance and the highest-slot source into the shared hooks, and RemoveEditorGridAccess takes
// them out again. The found flags are all that it remembers between calls.
class CEditorGridAccess final : public IEntityGridAccess {
 public:
  bool GetWorldSize(SWorld* world, LONG* width, LONG* height) override {
    if (world == nullptr) return false;
    const DimensionGrid* grid = DimensionGrid::FromWorld(world);
    *width = grid->GetWidth();
    *height = grid->GetHeight();
    return true;
  }
  // The far corner is the size itself, not the last cell: a grid of 64 by 48 gives 0, 0, 64, 48.
  // On false the caller's rectangle is untouched.
  bool GetWorldRect(SWorld* world, SCellRect* rect) override {
    LONG width = 0, height = 0;
    if (!GetWorldSize(world, &width, &height)) return false;
    *rect = {0, 0, width, height};
    return true;
  }
  SCellNode* GetCellChain(SWorld* world, LONG x, LONG y) override {
    return world != nullptr ? DimensionGrid::FromWorld(world)->GetCellHead(x, y) : nullptr;
  }
  SCellNode* GetBucketChain(SWorld* world, LONG x, LONG y) override { return GetCellChain(world, x, y); }
  // The first request for an entity creates its byte as 0. The pointer stays good while the map
  // grows, since a rehash does not move the elements.
  BYTE* GetFoundFlags(SEntity* entity) override { return &m_Found[entity]; }
  BYTE GetOwner(const SEntity* entity) override { return entity->Owner; }
  const CEntityAreaBox* GetWallSegment(const SEntity* entity) override {
    return g_pEditorWorld != nullptr ? g_pEditorWorld->GetAreaBox(entity) : nullptr;
  }
  bool HasMoveData(const SEntity*) override { return false; }
  bool HasOwnShelterMap(const SEntity*) override { return false; }
  Vec3 GetOriginPoint(const SEntity* entity) override { return entity->fpPos; }
  bool GetOnWorldPlacement(const SEntity*, MapPos*, CGridShape**) override { return false; }
  float GetRotation(const SEntity* entity) override { return entity->Dir; }
  bool GetFootprintShell(const SEntity*, int, BYTE*, LONG*, LONG*) override { return false; }
  CGridShape* GetBaseShape(const SEntity*) override { return nullptr; }
  int GetEntityTypeShape(const SEntityType*) override { return -1; }
  CMap* GetPlacementMap(SWorld*) override { return nullptr; }
  float GetCellAverageHeight(CMap*, LONG, LONG) override { return 0.0f; }
  BYTE GetCellSlope(CMap*, LONG) override { return 0; }
  float GetGroundHeight(SWorld*, float, float) override { return 0.0f; }
  Vec3 GetViewGroundPoint(SWorld*, BYTE, const Vec3& point) override {
    // The wall planner counts in half cells and halves its point first.
    return {point.x * 0.5f, point.y * 0.5f, point.z * 0.5f};
  }
  bool IsFlaggedCell(CMapGrid*, LONG, LONG) override { return false; }

 private:
  std::unordered_map<SEntity*, BYTE> m_Found;
};

CEditorGridAccess g_EditorGridAccess;

DWORD EditorHighestSlot() { return g_pEditorWorld != nullptr ? g_pEditorWorld->GetHighestSlot() : 0; }

}  // namespace

IEntityGridAccess& GetEditorGridAccess() { return g_EditorGridAccess; }

// The entity look-ups and the slot walk of the shared code read the current
// table, which is the current world's.
void InstallEditorGridAccess() {
  SetEntityGridAccess(&g_EditorGridAccess);
  // A world access that is already installed stays; the grid access and the slot source are
  // replaced regardless.
  if (GetWorldAccess() == nullptr) SetWorldAccess(&GetEntityWorldAccess());
  SetSlotWalkHighestSource(&EditorHighestSlot);
}

void RemoveEditorGridAccess() {
  // Each hook is cleared only while it still holds the editor's own value, so one that was set by
  // other code since then survives.
  if (GetEntityGridAccess() == &g_EditorGridAccess) SetEntityGridAccess(nullptr);
  if (GetWorldAccess() == &GetEntityWorldAccess()) SetWorldAccess(nullptr);
  if (GetSlotWalkHighestSource() == &EditorHighestSlot) SetSlotWalkHighestSource(nullptr);
}
