// What the command tests share: the attribute test world with a map side
// that knows the map's playable area, controller doubles that record what
// the commands ask of them, and helpers to build and run commands.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/commands/CmdMovement.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/commands/CommandServices.h"
#include "world/math/WorldStream.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/EntityRefs.h"
#include "world/entities/EntityWorldAccess.h"

// The map side of the test world: one map grid of 128 x 128 grid cells
// whose playable area is 4 .. 119 on both axes.
class CTestMapSide : public CEntityWorldAccess {
 public:
  static constexpr LONG kPlayableLow = 4;
  static constexpr LONG kPlayableHigh = 119;
  bool GetMapGridInfo(const CMapGrid* grid, SMapGridInfo* info) override {
    if (grid != m_pGrid) return false;
    info->width = 128;
    info->height = 128;
    info->pMap = m_pMap;
    info->eidMap = m_eidMap;
    return true;
  }
  bool GetPlayableRect(const CMap* map, SPlayableRect* rect) override {
    if (map == nullptr || map != m_pMap) return false;
    *rect = {kPlayableLow, kPlayableLow, kPlayableHigh, kPlayableHigh};
    return true;
  }
  CMapGrid* m_pGrid = nullptr;
  CMap* m_pMap = nullptr;
  EntityId m_eidMap;
};

// The controller doubles: what the controllers of the other parts will do,
// recorded.
class CFakeCommandServices : public ICommandServices {
 public:
  struct SMove {
    SEntity* entity;
    Complexid target;
    BYTE kind;
    DWORD flags;
    float minRange;
    float maxRange;
  };

  bool IsUnfinishedBuilding(SEntity* e) override { return unfinished.count(e) != 0; }
  bool GetGarrisonedFlag(SEntity* e) override { return garrisoned.count(e) != 0; }
  bool IsGarrisonedIn(SEntity* e) override { return garrisoned.count(e) != 0; }
  bool IsGarrisonHost(SEntity* e) override { return occupants.count(e) != 0; }
  int GetOccupantCount(SEntity* host) override {
    auto it = occupants.find(host);
    return it != occupants.end() ? static_cast<int>(it->second.size()) : 0;
  }
  SEntity* GetOccupant(SEntity* host, int i) override { return occupants[host][i]; }
  bool HasAttackTarget(SEntity* e) override { return attacking.count(e) != 0; }
  void ClearAttackTarget(SEntity* e) override {
    attacking.erase(e);
    ++attackCleared[e];
  }
  bool HasMoveData(SEntity* e) override { return immobile.count(e) == 0; }
  void StopCurrentMove(SEntity* e) override { ++movesStopped[e]; }
  void Stop(SEntity* e) override { ++stops[e]; }
  bool IsAnchored(SEntity* e) override { return anchored.count(e) != 0; }
  void SetAnchored(SEntity* e, bool on) override {
    if (on)
      anchored.insert(e);
    else
      anchored.erase(e);
  }
  bool MoveTo(SEntity* e, const Complexid& target, BYTE kind, DWORD flags, float minRange, float maxRange) override {
    moves.push_back({e, target, kind, flags, minRange, maxRange});
    return moveAnswer;
  }
  void StartPassiveMove(SEntity* e) override { ++passiveMoves[e]; }
  void* BuildFormation(const CEntityRefArray& entities, const Complexid&, BYTE kind, bool keepOrder, bool hasFacing,
                       float facing) override {
    ++formationsBuilt;
    formationKind = kind;
    formationKeepOrder = keepOrder;
    formationHasFacing = hasFacing;
    formationFacing = facing;
    return buildFormations ? &formationToken : nullptr;
  }
  void ReleaseFormation(void*) override { ++formationsReleased; }
  // The stand-in's formation is a token: its commands are saved without it.
  void SerializeFormation(CWorldStream& stream, void**) override {
    BYTE present = 0;
    stream.SerializeU8(present);
  }
  void ClearFormationSlot(SEntity* e) override { ++slotsCleared[e]; }
  bool GotoFormationTarget(SEntity* e, void* formation) override {
    if (formation != &formationToken) ADD_FAILURE() << "an entity walks without its formation";
    ++formationWalks[e];
    return true;
  }
  void OnTriggerStop(SEntity* e) override { ++triggerStops[e]; }
  void PickupItem(SEntity* e, SEntity* item) override { picked.push_back(item); }
  float OutlineDistance(SEntity*, SEntity*) override { return distance; }
  void NotifyExecuted(BYTE player, DWORD uid) override { notified.push_back({player, uid}); }

  std::set<SEntity*> unfinished, garrisoned, attacking, immobile, anchored;
  std::map<SEntity*, std::vector<SEntity*>> occupants;
  std::map<SEntity*, int> attackCleared, movesStopped, stops, passiveMoves, slotsCleared, formationWalks, triggerStops;
  std::vector<SMove> moves;
  bool moveAnswer = true;
  bool buildFormations = true;
  int formationToken = 0;
  int formationsBuilt = 0;
  int formationsReleased = 0;
  BYTE formationKind = 0;
  bool formationKeepOrder = false;
  bool formationHasFacing = false;
  float formationFacing = 0.0f;
  std::vector<SEntity*> picked;
  float distance = 0.0f;
  std::vector<std::pair<BYTE, DWORD>> notified;
};

// A command of any type whose own step answers under way or done.
class CTypedCmd : public CmdBase {
 public:
  CTypedCmd(BYTE type, const CEntityRefArray* entities, BYTE player, DWORD flags, bool underWay = true)
      : CmdBase(GetCommandControl(), entities, player, 0, nullptr, 0, flags), m_ucType(type), m_bUnderWay(underWay) {}
  bool ExecuteOnEntity(SEntity* entity) override {
    if (CmdBase::ExecuteOnEntity(entity)) return false;
    return m_bUnderWay;
  }
  BYTE GetType() const override { return m_ucType; }
  const char* GetClassName() const override { return "CTypedCmd"; }
  BYTE m_ucType;
  bool m_bUnderWay;
};

// The test world with the doubles installed and the map's grid known.
class CCommandTestWorld {
 public:
  CCommandTestWorld() {
    m_OldServices = SetCommandServices(&fake);
    SOnShelterData* shelter = w.World().MapEntity()->GetOnShelter();
    // The map entity's own grid when it has one; a token stands in for a
    // world without one.
    if (shelter->pMapGrid == nullptr) shelter->pMapGrid = reinterpret_cast<CMapGrid*>(&m_GridToken);
    m_Side.m_pGrid = shelter->pMapGrid;
    m_Side.m_pMap = w.World().Map();
    m_Side.m_eidMap = w.World().MapEntity()->Id;
    GetEntityWorldAccess().SetMapSide(&m_Side);
    w.SetFrame(10);
  }
  ~CCommandTestWorld() {
    // The commands still alive go with the server while the doubles stand:
    // a formation order hands its stand-in formation back to them.
    w.EndGame();
    GetEntityWorldAccess().SetMapSide(nullptr);
    SetCommandServices(m_OldServices);
  }
  CCommandTestWorld(const CCommandTestWorld&) = delete;
  CCommandTestWorld& operator=(const CCommandTestWorld&) = delete;

  CommandContainer* Container() { return w.Server()->GetCommandContainer(); }
  CommandControl* Control() { return w.Commands(); }
  SEntity* Spawn(WORD type, SHORT x, SHORT y, BYTE owner = 1) { return w.Spawn(type, x, y, owner); }
  // A map position on the test map (grid cells).
  Complexid At(SHORT x, SHORT y) { return w.World().CellTarget(x, y); }
  static Complexid On(const SEntity* entity) {
    Complexid target;
    target.AssignEntity(entity);
    return target;
  }
  static CEntityRefArray Ids(std::initializer_list<SEntity*> entities) {
    CEntityRefArray array;
    for (SEntity* e : entities) array.Add(NEntityRefs::ToRef(e->Id));
    return array;
  }
  // One server frame: the commands queued run, then the entity queues step.
  void Frame() { w.Server()->Think(); }
  std::vector<CmdBase*> Queue(SEntity* entity) {
    std::vector<CmdBase*> commands;
    const CommandChainList* queue = g_pACommand->GetQueue(entity);
    if (queue == nullptr) return commands;
    for (CXxxLinkItem* at = queue->m_Chain.GetHead(); at != nullptr; at = at->next)
      commands.push_back(static_cast<CommandChainItem*>(at)->m_pCommand);
    return commands;
  }
  DWORD Living() { return Control()->GetThinkerCount(); }

  std::vector<BYTE> SaveCommands() {
    CXxxDArrayBase array;
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
    Control()->Serialize(stream);
    return std::vector<BYTE>(array.items, array.items + array.count);
  }
  // Answers the exception's code, or 0.
  DWORD LoadCommands(std::vector<BYTE> bytes, DWORD mode = 3) {
    CXxxMemStream stream;
    stream.Open(mode, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
    try {
      Control()->Serialize(stream);
    } catch (CXxxException& e) {
      return e.GetCode();
    }
    return 0;
  }

  CAttributeTestWorld w;
  CFakeCommandServices fake;

 private:
  ICommandServices* m_OldServices = nullptr;
  CTestMapSide m_Side;
  int m_GridToken = 0;
};
