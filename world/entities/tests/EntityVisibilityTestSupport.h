// The visibility and entity-answer tests' world: the attribute test world
// with own views of the map grid for the three players, and stand-ins of the
// controllers whose parts do not exist yet (sight, garrison, gather,
// triggers, die), installed in place of the real ones for one test.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/EntityInfo.h"
#include "world/entities/EntityVisibility.h"
#include "world/tests/ShapeTableFixture.h"

// Answers the sight questions from a map that the tests fill by entity. An entity without an entry
// has no reveal bits, is shared with no one, is not revealing and has fraction 0, so a test states
// only what differs.
class CStandInSight : public CASight {
 public:
  CStandInSight() : CASight(nullptr) {}
  bool HasRevealBits(const SEntity* entity, DWORD mask) const override { return (Get(entity).reveal & mask) != 0; }
  bool IsSharedWith(const SEntity* entity, int player) const override { return Get(entity).shared.count(player) != 0; }
  bool IsRevealing(const SEntity* entity) const override { return Get(entity).revealing; }
  float GetRevealFraction(const SEntity* entity) const override { return Get(entity).fraction; }

  struct SData {
    DWORD reveal = 0;
    std::set<int> shared;
    bool revealing = false;
    float fraction = 0.0f;
  };
  std::map<const SEntity*, SData> data;

 private:
  const SData& Get(const SEntity* entity) const {
    static const SData none;
    // Looks up with find, so that asking about an entity never adds an entry. The default is
    // static because the caller gets a reference that has to outlive this call.
    const auto found = data.find(entity);
    return found != data.end() ? found->second : none;
  }
};

class CStandInGarrison : public CAGarrison {
 public:
  CStandInGarrison() : CAGarrison(nullptr) {}
  SEntity* GetHost(const SEntity* entity) const override { return Find(entity) ? Find(entity)->host : nullptr; }
  bool IsGarrisonedIn(const SEntity* entity, const SEntity* host) const override {
    const SData* d = Find(entity);
    // A null host asks whether the entity is garrisoned anywhere. With host A recorded, A and null
    // give true and B gives false; without the flag every host gives false.
    return d != nullptr && d->garrisoned && (host == nullptr || host == d->host);
  }
  bool GetGarrisonedFlag(const SEntity* entity) const override { return Find(entity) && Find(entity)->garrisoned; }
  bool IsIdle(const SEntity* entity) const override { return State(entity) == -1; }
  bool IsGoingToHost(const SEntity* entity) const override { return State(entity) == 0; }
  bool IsEntering(const SEntity* entity) const override { return State(entity) == 2; }
  // State 6 counts as leaving and as ungarrisoning at once, while 5 is leaving only.
  bool IsLeaving(const SEntity* entity) const override { return State(entity) == 5 || State(entity) == 6; }
  bool IsUnGarrisoning(const SEntity* entity) const override { return State(entity) == 6; }

  struct SData {
    SEntity* host = nullptr;
    bool garrisoned = false;
    // -1 idle, else the action state.
    int state = -1;
  };
  std::map<const SEntity*, SData> data;

 private:
  const SData* Find(const SEntity* entity) const {
    const auto found = data.find(entity);
    return found != data.end() ? &found->second : nullptr;
  }
  // An entity without an entry gets -99, which none of the state questions match. It is therefore
  // not even idle, unlike an entity with a default entry, whose state is -1.
  int State(const SEntity* entity) const { return Find(entity) ? Find(entity)->state : -99; }
};

class CStandInGather : public CAOnGather {
 public:
  CStandInGather() : CAOnGather(nullptr) {}
  LONG GetResourceKind(const SEntity* entity) const override { return Find(entity) ? Find(entity)->kind : -1; }
  bool IsHarvestable(const SEntity* entity) const override { return Find(entity) && Find(entity)->harvestable; }
  float GetAmount(const SEntity* entity) const override { return Find(entity) ? Find(entity)->amount : 0.0f; }

  struct SData {
    // Merely touching data[entity] creates a harvestable entity of kind 0 with amount 0, whereas
    // one without an entry reports kind -1 and cannot be harvested.
    LONG kind = 0;
    bool harvestable = true;
    float amount = 0.0f;
  };
  std::map<const SEntity*, SData> data;

 private:
  const SData* Find(const SEntity* entity) const {
    const auto found = data.find(entity);
    return found != data.end() ? &found->second : nullptr;
  }
};

class CStandInTriggers : public CAOnTrigger {
 public:
  CStandInTriggers() : CAOnTrigger(nullptr) {}
  int GetTriggerCount(const SEntity* entity) const override {
    const auto found = data.find(entity);
    return found != data.end() ? static_cast<int>(found->second.size()) : 0;
  }
  bool GetTriggerInfo(const SEntity* entity, int index, STriggerInfo* info) const override {
    const auto found = data.find(entity);
    // Valid indexes run from 0 to the count less one. The negative test has to come before the
    // cast below, which would turn -1 into a huge index. On false, info is left unwritten.
    if (found == data.end() || index < 0 || index >= static_cast<int>(found->second.size())) return false;
    *info = found->second[static_cast<std::size_t>(index)];
    return true;
  }
  std::map<const SEntity*, std::vector<STriggerInfo>> data;
};

class CStandInDie : public CADie {
 public:
  CStandInDie() : CADie(nullptr) {}
  bool GetTimeStamp(const SEntity* entity, DWORD* stamp) const override {
    const auto found = stamps.find(entity);
    // A missing entry gives false and leaves the stamp unwritten, so a recorded stamp of 0 can
    // still be told from none.
    if (found == stamps.end()) return false;
    *stamp = found->second;
    return true;
  }
  std::map<const SEntity*, DWORD> stamps;
};

// Installs a stand-in in a controller's global for its lifetime.
template <typename Controller>
class CInstalledStandIn {
 public:
  CInstalledStandIn(Controller*& global, Controller* standIn) : m_rGlobal(global), m_pSaved(global) { global = standIn; }
  ~CInstalledStandIn() { m_rGlobal = m_pSaved; }
  // A copy would write the saved pointer back a second time, at whatever moment it happened to be
  // destroyed.
  CInstalledStandIn(const CInstalledStandIn&) = delete;
  CInstalledStandIn& operator=(const CInstalledStandIn&) = delete;

 private:
  Controller*& m_rGlobal;
  Controller* m_pSaved;
};

class CVisibilityTestWorld {
 public:
  CVisibilityTestWorld() {
    EnsureShapeTable();
    m_pWorld = std::make_unique<CAttributeTestWorld>();
    m_pWorld->Main()->MakeCurrent();
    // Borrowed from the map entity, so the pointer is good only as long as m_pWorld is.
    m_pGrid = m_pWorld->World().MapEntity()->GetOnShelter()->pMapGrid;
    // Players 0 to 2 see through views of their own.
    m_pGrid->InitPlayerViews(0x7);
  }
  ~CVisibilityTestWorld() {
    m_pWorld.reset();
    // The mode is a global that a test may switch to all visible; resetting it here keeps the
    // change from reaching the next test.
    g_lVisibilityMode = kVisibilityModeNormal;
  }
  CVisibilityTestWorld(const CVisibilityTestWorld&) = delete;
  CVisibilityTestWorld& operator=(const CVisibilityTestWorld&) = delete;

  CAttributeTestWorld& W() { return *m_pWorld; }
  CMapGrid* Grid() { return m_pGrid; }
  // A placed entity standing at the grid cell.
  SEntity* Place(WORD type, BYTE owner, SHORT x, SHORT y) {
    return m_pWorld->World().Manager().CreateEntityAt(1, m_pWorld->World().MapEntity(), CellPos{x, y, 0}, type, owner,
                                                      nullptr, 0, nullptr, 0.0f);
  }
  // The record of the map cell holding the grid cell (x, y) in the player's
  // view.
  SVisibilityCell* Cell(int player, LONG x, LONG y) {
    // Halving puts 2 by 2 grid cells into one record: (40, 40) and (41, 41) both give map cell
    // (20, 20). Pass no negative coordinates, since the cast would turn them into huge numbers.
    return m_pGrid->GetPlayerView(player)->GetCell(static_cast<DWORD>(x) / 2, static_cast<DWORD>(y) / 2);
  }
  void Explore(int player, LONG x, LONG y) {
    m_pGrid->GetPlayerView(player)->MarkExplored(static_cast<DWORD>(x) / 2, static_cast<DWORD>(y) / 2);
  }
  // Every cell of the entity's map footprint, explored and lit for the
  // player (lit: visible count 1).
  void ExploreFootprint(int player, const SEntity* entity, bool lit) {
    ForFootprint(entity, [&](LONG x, LONG y) {
      Explore(player, x, y);
      // Passing false clears the lit count but does not take back exploration, so a footprint can
      // go from in sight to fog but not to unexplored.
      Cell(player, x, y)->ucLitCount = lit ? 1 : 0;
    });
  }
  // The flag byte (detector count and explored-before bit) of every cell of
  // the entity's map footprint.
  void DetectFootprint(int player, const SEntity* entity, BYTE flags) {
    // Replaces the whole byte, so the detector count and the remembered bit have to be given
    // together.
    ForFootprint(entity, [&](LONG x, LONG y) { Cell(player, x, y)->ucFlags = flags; });
  }

 private:
  template <typename Visit>
  void ForFootprint(const SEntity* entity, Visit&& visit) {
    const auto* footprint = static_cast<const SOnMapData*>(entity->apData[ED_ONMAP]);
    // A failed check leaves only this helper: the failure is recorded, but the calling test
    // carries on with its cells unchanged.
    ASSERT_NE(footprint, nullptr);
    ASSERT_GT(footprint->iCellCount, 0);
    for (LONG i = 0; i < footprint->iCellCount; ++i) {
      // The distance from the first cell is an index over all layers; the remainder drops the
      // layer and leaves row times columns plus column. With 64 columns, for example, 1300 gives x
      // = 1300 % 64 = 20 and y = 1300 / 64 = 20.
      const std::size_t at = static_cast<std::size_t>(footprint->ppCells[i] - m_pGrid->m_pCells) % m_pGrid->m_dwCellsPerLayer;
      visit(static_cast<LONG>(at % m_pGrid->m_dwColumns), static_cast<LONG>(at / m_pGrid->m_dwColumns));
    }
  }

  std::unique_ptr<CAttributeTestWorld> m_pWorld;
  CMapGrid* m_pGrid = nullptr;
};
