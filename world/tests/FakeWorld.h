// A small entity table, map grids and maps behind IWorldAccess for the tests
// of the world-grid code.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "world/math/FastMath.h"
#include "world/entities/WorldAccess.h"

// Keeps entities in a table keyed by slot and answers world queries straight from their fields.
// Constructing a FakeWorld fills the math tables and installs it through SetWorldAccess; a test
// then adds entities or maps and sets the fields its queries will read. The SEntity, CMapGrid and
// CMap pointers handed out are really FakeEntity, FakeGrid and FakeMap addresses, cast back on
// each query, so they must not be dereferenced as the types they claim.
struct SMapCellInfo {
  int tag;
};

// The math tables, filled once for the whole test program.
inline void EnsureFastMathTables() {
  static const bool filled = [] {
    InitFastMathTables();
    InitDistanceTable();
    return true;
  }();
  (void)filled;
}

struct FakeEntity {
  EntityId id;
  SWorld* world = nullptr;
  CMapGrid* grid = nullptr;
  // The four positions are independent: setting one does not update the others, so a test fills
  // those its queries read.
  MapPos mpPos;
  CellPos spPos;
  Vec3 pos{0, 0, 0};
  Vec3 center{0, 0, 0};
  std::string name;
  float values[4] = {0, 0, 0, 0};
  std::optional<Vec2> squareBase;
  std::optional<BYTE> shellSizeX;
  std::optional<SFootprintRecord> box;
  std::optional<SFootprintRecord> round;
  float speed = 0.0f;
};

struct FakeGrid {
  SMapGridInfo info;
};

struct FakeMap {
  SPlayableRect rect{0, 0, 0, 0};
  LONG width = 0;
  std::vector<SMapCellInfo> cells;
};

class FakeWorld : public IWorldAccess {
 public:
  FakeWorld() {
    EnsureFastMathTables();
    SetWorldAccess(this);
  }
  ~FakeWorld() override { SetWorldAccess(nullptr); }

  // A live entity in the slot with the next unique number.
  FakeEntity& Add(WORD slot, signed char kind = 1) {
    FakeEntity& e = slots[slot];
    // Clears the slot in place: pointers to it stay valid but now show the new entity, while its
    // fresh number sets it apart from ids of the old one.
    e = FakeEntity();
    e.id.kind = kind;
    e.id.wId = slot;
    e.id.uqId = nextUnique++;
    return e;
  }
  // A map entity in the slot with a grid of w × h cells at the given origin.
  FakeEntity& AddMap(WORD slot, SWorld* world, LONG w, LONG h, SHORT ox = 0, SHORT oy = 0) {
    FakeEntity& e = Add(slot, 0);
    auto grid = std::make_unique<FakeGrid>();
    auto map = std::make_unique<FakeMap>();
    // A map cell covers two by two grid cells: w = 8 and h = 6 give a width of 4 and 12 cells,
    // while the rectangle ends at 7 and 5. Odd sizes round down.
    map->width = w / 2;
    map->rect = {0, 0, w - 1, h - 1};
    map->cells.resize(static_cast<size_t>((w / 2) * (h / 2)));
    for (size_t i = 0; i < map->cells.size(); ++i) map->cells[i].tag = static_cast<int>(i);
    grid->info.width = w;
    grid->info.height = h;
    grid->info.originX = ox;
    grid->info.originY = oy;
    grid->info.eidMap = e.id;
    // The heap objects keep their addresses when their unique pointers move into the vectors
    // below, so these raw pointers last as long as the world, even if the slot is reused.
    grid->info.pMap = reinterpret_cast<CMap*>(map.get());
    e.grid = reinterpret_cast<CMapGrid*>(grid.get());
    e.world = world;
    e.spPos = {ox, oy, 0};
    grids.push_back(std::move(grid));
    maps.push_back(std::move(map));
    return e;
  }
  // Kills the slot's entity: its id no longer resolves.
  void Kill(WORD slot) { slots[slot].id.uqId = 0; }
  static FakeEntity* Of(const SEntity* e) { return reinterpret_cast<FakeEntity*>(const_cast<SEntity*>(e)); }
  // Indexing creates a blank entity in an empty slot, so unlike GetSlot the result is not null.
  SEntity* Entity(WORD slot) { return reinterpret_cast<SEntity*>(&slots[slot]); }
  FakeMap* MapOf(WORD slot) {
    return reinterpret_cast<FakeMap*>(reinterpret_cast<FakeGrid*>(slots[slot].grid)->info.pMap);
  }

  // A killed entity is still returned; its zeroed unique number is what tells a caller that an old
  // id is stale.
  SEntity* GetSlot(WORD wId) override {
    auto it = slots.find(wId);
    return it == slots.end() ? nullptr : reinterpret_cast<SEntity*>(&it->second);
  }
  EntityId GetOwnId(const SEntity* e) override { return Of(e)->id; }
  SWorld* GetWorld(const SEntity* e) override { return Of(e)->world; }
  CMapGrid* GetShelterMapGrid(const SEntity* e) override { return Of(e)->grid; }
  MapPos GetMapPos(const SEntity* e) override { return Of(e)->mpPos; }
  CellPos GetCellPos(const SEntity* e) override { return Of(e)->spPos; }
  Vec3 GetPos(const SEntity* e) override { return Of(e)->pos; }
  Vec3 GetCenterPos(const SEntity* e) override { return Of(e)->center; }
  const char* GetName(const SEntity* e) override { return Of(e)->name.c_str(); }
  float GetValue(const SEntity* e, EEntityValue which) override { return Of(e)->values[static_cast<int>(which)]; }
  void SetValue(SEntity* e, EEntityValue which, float value) override {
    Of(e)->values[static_cast<int>(which)] = value;
  }
  bool GetSquareBaseSize(const SEntity* e, float* x, float* y) override {
    if (!Of(e)->squareBase) return false;
    *x = Of(e)->squareBase->x;
    *y = Of(e)->squareBase->y;
    return true;
  }
  bool GetSquareBaseShellSizeX(const SEntity* e, BYTE* size) override {
    if (!Of(e)->shellSizeX) return false;
    *size = *Of(e)->shellSizeX;
    return true;
  }
  const SFootprintRecord* GetBoxFootprint(const SEntity* e) override {
    return Of(e)->box ? &*Of(e)->box : nullptr;
  }
  const SFootprintRecord* GetRoundFootprint(const SEntity* e) override {
    return Of(e)->round ? &*Of(e)->round : nullptr;
  }
  float GetMoveSpeed(const SEntity* e) override { return Of(e)->speed; }
  // A slot with no entry, or one mapped to 0, leaves the id as it was; otherwise kind, slot and
  // number all come from the re-created entity, which must have been added first.
  void RemapLoadedId(EntityId* id) override {
    auto it = remap.find(id->wId);
    if (it != remap.end() && it->second != 0) *id = slots[it->second].id;
  }
  bool GetMapGridInfo(const CMapGrid* grid, SMapGridInfo* info) override {
    *info = reinterpret_cast<const FakeGrid*>(grid)->info;
    return true;
  }
  bool GetPlayableRect(const CMap* map, SPlayableRect* rect) override {
    *rect = reinterpret_cast<const FakeMap*>(map)->rect;
    return true;
  }
  LONG GetMapCellWidth(const CMap* map) override { return reinterpret_cast<const FakeMap*>(map)->width; }
  SMapCellInfo* GetMapCellInfoAt(CMap* map, LONG index) override {
    FakeMap* m = reinterpret_cast<FakeMap*>(map);
    if (index < 0 || index >= static_cast<LONG>(m->cells.size())) return nullptr;
    return &m->cells[static_cast<size_t>(index)];
  }

  // A std::map keeps its elements in place as others are added, which the entity pointers handed
  // out depend on.
  std::map<WORD, FakeEntity> slots;
  // Saved slot -> slot of the re-created entity.
  std::map<WORD, WORD> remap;
  DWORD nextUnique = 100;
  std::vector<std::unique_ptr<FakeGrid>> grids;
  std::vector<std::unique_ptr<FakeMap>> maps;
};
