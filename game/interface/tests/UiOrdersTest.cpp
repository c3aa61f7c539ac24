// The orders of the commander in the sample skirmish: the right click's
// decision table, the bytes of every order record as the peer receives
// them (made here from the record layout), walls, the refusals, and the
// markers and target marks that answer an order.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "game/interface/tests/UiCommanderTestSupport.h"
#include "game/session/GameMessageDispatch.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/SelectableNow.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/shapes/WallPlacement.h"
#include "world/visual/W3Entity.h"

namespace {

using namespace uicmd_test;

void SetConsole(const char* name, const char* value) {
  g_pConsole->SetVariableSilent(g_pConsole->FindVariable(name), "%s", value);
}

MapPos NearPos(WORD slot, SHORT dx, SHORT dy) {
  MapPos pos;
  const SEntity* e = Unit(slot);
  pos.FromCell(e->mpPos.eidMap, static_cast<SHORT>(e->mpPos.sp.x + dx), static_cast<SHORT>(e->mpPos.sp.y + dy));
  pos.FloatFromCell();
  return pos;
}

Complexid PosTarget(const MapPos& pos) {
  Complexid target;
  target.AssignMapPos(pos);
  return target;
}

// The record of kind 11, 13, 20, 22 or 29 by hand: the target and the
// flags (13 with its weapon before them, 11 with the formation after).
std::vector<BYTE> TargetOrderBytes(BYTE kind, const Complexid& target, DWORD flags) {
  std::vector<BYTE> out{kind};
  PutTarget(out, target);
  if (kind == kNetMsgAttack) PutDword(out, 0);
  PutDword(out, flags);
  if (kind == kNetMsgMove) PutDword(out, 0);
  return out;
}

struct SDefaultRow {
  const char* name;
  std::function<void()> setup;  // selects and prepares
  std::function<Complexid()> target;
  int result;
  std::function<std::vector<BYTE>()> bytes;  // empty: nothing sent
};

TEST(UiOrders, TheRightClickDecidesByTheTable) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCommanderGame());
    CPlayer::SetRelation(0, 1, 2, false, false);
    CPlayer::SetRelation(1, 0, 2, false, false);
    CHILD_CHECK(CPlayer::GetRelation(0, 1) == 2);
    const MapPos ground = NearPos(9, 4, 4);
    // A damaged own town hall that takes occupants and names no partner.
    SEntity* hall = Unit(kTownHall0);
    CHILD_CHECK(hall->apData[ED_ONBUILD] != nullptr && g_pCAOnBuild->IsComplete(hall));
    if (g_pCAOnGarrison->GetCapacity(hall) == 0) g_pCAOnGarrison->SetCapacity(hall, 5);
    CHILD_CHECK(g_pCAOnGarrison->HasHostField(hall) && g_pCAOnGarrison->GetReferencedEntity(hall) == nullptr);
    CHILD_CHECK(!g_pCAOnGarrison->HasFlag(hall, kHostFlagMobile));
    CHILD_CHECK(g_pCAOnGather->GetResourceKind(Unit(kOak)) == 1);
    CHILD_CHECK(g_pCAOnGather->GetResourceKind(Unit(kGoldMine)) == 0);
    auto select = [](std::vector<WORD> slots) {
      return [slots] {
        SEntityIdGroup group;
        for (WORD slot : slots) group.AddEntity(Unit(slot));
        g_UiCommander.SetSelection(group);
      };
    };
    const std::vector<SDefaultRow> rows = {
        {"ground, mobile selection", select({9, 10}), [&] { return PosTarget(ground); }, 1,
         [&] { return TargetOrderBytes(kNetMsgMove, PosTarget(ground), 1024); }},
        {"ground, right click attack-move",
         [&] {
           g_UiCommander.SetSelection(Group({9}));
           SetConsole("ui_RightClickAttackMove", "1");
         },
         [&] { return PosTarget(ground); }, 1, [&] { return TargetOrderBytes(kNetMsgMove, PosTarget(ground), 1025); }},
        {"ground, queued",
         [&] {
           g_UiCommander.SetSelection(Group({9}));
           g_UiCommander.m_bQueue = 1;
         },
         [&] { return PosTarget(ground); }, 1, [&] { return TargetOrderBytes(kNetMsgMove, PosTarget(ground), 1028); }},
        {"a resource of kind 1 that the unit cannot carry", select({9}), [] { return EntityTarget(kOak); }, 1,
         [] { return TargetOrderBytes(kNetMsgMove, PosTarget(Unit(kOak)->mpPos), 1024); }},
        {"a resource of kind 1 for a carrier", select({5}), [] { return EntityTarget(kOak); }, 1,
         [] {
           std::vector<BYTE> out{kNetMsgHarvest};
           PutId(out, IdOf(kOak));
           PutDword(out, 1024);
           return out;
         }},
        {"a resource of kind 0", select({5}), [] { return EntityTarget(kGoldMine); }, 1,
         [] {
           std::vector<BYTE> out{kNetMsgHarvest};
           PutId(out, IdOf(kGoldMine));
           PutDword(out, 1024);
           return out;
         }},
        {"a resource of kind 3",
         [] {
           g_UiCommander.SetSelection(Group({5}));
           const_cast<SEntityType*>(Unit(kGoldMine)->pType)->OnHarvestShell->cResourceType = 3;
         },
         [] { return EntityTarget(kGoldMine); }, 1,
         [] {
           std::vector<BYTE> out{kNetMsgHarvest};
           PutId(out, IdOf(kGoldMine));
           PutDword(out, 1024);
           return out;
         }},
        {"a resource of another kind that takes workers in, of the neutral owner",
         [] {
           g_UiCommander.SetSelection(Group({5}));
           const_cast<SEntityType*>(Unit(kGoldMine)->pType)->OnHarvestShell->cResourceType = 2;
         },
         [] { return EntityTarget(kGoldMine); }, 1,
         [] { return TargetOrderBytes(kNetMsgGarrison, EntityTarget(kGoldMine), 1024); }},
        {"immobile host on the ground", select({kTownHall0}), [&] { return PosTarget(ground); }, 1,
         [&] { return TargetOrderBytes(kNetMsgRally, PosTarget(ground), 1024); }},
        {"immobile host on an own unit", select({kTownHall0}), [] { return EntityTarget(9); }, 1,
         [] { return TargetOrderBytes(kNetMsgRally, EntityTarget(9), 1024); }},
        {"immobile host on a resource", select({kTownHall0}), [] { return EntityTarget(kOak); }, 1,
         [] { return TargetOrderBytes(kNetMsgRally, EntityTarget(kOak), 1024); }},
        {"immobile host that cannot attack, on a hostile unit", select({kTownHall0}),
         [] { return EntityTarget(kSwordsman1); }, -1, nullptr},
        {"armed immobile host on a hostile unit", select({kTower0}), [] { return EntityTarget(kSwordsman1); }, 1,
         [] { return TargetOrderBytes(kNetMsgAttack, EntityTarget(kSwordsman1), 1024); }},
        {"archer on a hostile unit", select({13}), [] { return EntityTarget(kSwordsman1); }, 1,
         [] { return TargetOrderBytes(kNetMsgAttack, EntityTarget(kSwordsman1), 1024); }},
        {"worker on a damaged own host, one click off",
         [&] {
           g_UiCommander.SetSelection(Group({5}));
           hall->fHp = hall->fMaxHp - 10.0f;
         },
         [] { return EntityTarget(kTownHall0); }, 1,
         [] {
           std::vector<BYTE> out{kNetMsgBuild};
           PutWord(out, Unit(kTownHall0)->wTypeIndex);
           PutTarget(out, EntityTarget(kTownHall0));
           PutDword(out, 1024);
           PutDword(out, 0);
           return out;
         }},
        {"worker on a damaged own host, one click on",
         [&] {
           g_UiCommander.SetSelection(Group({5}));
           hall->fHp = hall->fMaxHp - 10.0f;
           SetConsole("ui_OneClickGarrison", "1");
         },
         [] { return EntityTarget(kTownHall0); }, 1,
         [] { return TargetOrderBytes(kNetMsgGarrison, EntityTarget(kTownHall0), 1024); }},
        {"worker on an undamaged own host", select({5}), [] { return EntityTarget(kTownHall0); }, 1,
         [] { return TargetOrderBytes(kNetMsgGarrison, EntityTarget(kTownHall0), 1024); }},
        {"a carrier on an item",
         [] {
           g_UiCommander.SetSelection(Group({9}));
           Unit(9)->dwFlags2 |= kEntityFlagCarriesItems;
           Unit(10)->dwFlags2 |= kEntityFlagItem;
         },
         [] { return EntityTarget(10); }, 1,
         [] {
           std::vector<BYTE> out{kNetMsgPickUp};
           PutDword(out, 1024);
           PutTarget(out, EntityTarget(10));
           return out;
         }},
        {"a super group's first unit decides",
         [] {
           g_UiCommander.SetSelection(Group({13}));
           g_UiCommander.CreateGroup(1);
           g_UiCommander.SelectSuperGroup(0);
           g_UiCommander.ToggleGroupInSuperGroup(1);
         },
         [] { return EntityTarget(kSwordsman1); }, 1,
         [] { return TargetOrderBytes(kNetMsgAttack, EntityTarget(kSwordsman1), 1024); }},
        {"a unit the local player may not command",
         [] {
           g_UiCommander.SetSelection(Group({11}));
           Unit(11)->Owner = 1;
         },
         [&] { return PosTarget(ground); }, 0, nullptr},
        {"nothing selected", [] { g_UiCommander.ClearSelection(); }, [&] { return PosTarget(ground); }, 0, nullptr},
    };
    for (const SDefaultRow& row : rows) {
      g_UiCommander.Reset();
      SetConsole("ui_RightClickAttackMove", "0");
      SetConsole("ui_OneClickGarrison", "0");
      hall->fHp = hall->fMaxHp;
      const_cast<SEntityType*>(Unit(kGoldMine)->pType)->OnHarvestShell->cResourceType = 0;
      row.setup();
      g_Sent.clear();
      const int result = g_UiCommander.IssueDefaultOrder(row.target(), MapPos{});
      g_UiCommander.m_bQueue = 0;
      if (result != row.result || g_Sent.size() != (row.bytes ? 1u : 0u) ||
          (row.bytes && g_Sent[0].record != row.bytes())) {
        std::fprintf(stderr, "row \"%s\": result %d, %zu sent, kind %d\n", row.name, result, g_Sent.size(), g_Sent.empty() ? -1 : g_Sent[0].record[0]);
        return 1;
      }
      if (g_UiCommander.m_bDefaultOrder != 0) return 2;
    }
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// The sample oak as the map view meets it: a neutral object that the
// picking takes, so that a right click on it sends the selected peasant
// for wood, which the peasant fells, cuts and carries to the hall.
TEST(UiOrders, ARightClickOnTheSampleOakBringsWoodToTheHall) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCommanderGame());
    // An oak two cells from the peasant at (18, 12), the hall's side.
    const WORD oakSlot = CreateOf("Oak", 12, 20, 12);
    CHILD_CHECK(oakSlot != 0);
    SEntity* oak = Unit(oakSlot);
    CHILD_CHECK(oak->Id.kind == 3);
    SSelectableContext context;
    context.pShownMap = oak->mpPos.GetMap();
    context.iLocalPlayer = 0;
    context.ucRelationToOwner = CPlayer::GetRelation(0, oak->Owner);
    CHILD_CHECK(IsSelectableNow(oak, context));
    CHILD_CHECK(g_pCAOnGather->GetResourceKind(oak) == kResourceKindWood);

    SEntity* peasant = Unit(5);
    g_UiCommander.SetSelection(Group({5}));
    CHILD_CHECK(g_UiCommander.IssueDefaultOrder(EntityTarget(oakSlot), MapPos{}) == 1);
    CHILD_CHECK(!g_Sent.empty() && g_Sent.back().record[0] == kNetMsgHarvest);
    for (const SSent& sent : g_Sent) {
      CHILD_CHECK(g_GameMessageDispatcher.Apply(0, sent.record.data(), static_cast<DWORD>(sent.record.size()),
                                                false) == 0);
    }
    const float wood = g_aPlayerRecords[0].afResources[kResourceKindWood];
    bool working = false;
    int frames = 0;
    for (; frames < 1500 && g_aPlayerRecords[0].afResources[kResourceKindWood] == wood; ++frames) {
      g_pGameServer->Think();
      if (g_pCAHarvest->GetTargetEntity(peasant) == oak && g_pCAHarvest->GetTargetResourceKind(peasant) == 1)
        working = true;
    }
    CHILD_CHECK(working);
    // One load: the peasant carries 10.
    CHILD_CHECK(g_aPlayerRecords[0].afResources[kResourceKindWood] == wood + 10.0f);
    CHILD_CHECK(g_pCAOnGather->GetAmount(oak) < g_pCAOnGather->GetShellAmount(oak));
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST(UiOrders, EveryRecordHasItsLayout) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCommanderGame());
    SetConsole("ui_Formation", "2");
    g_UiCommander.SetSelection(Group({5, 9}));
    CHILD_CHECK(SelectionIs({5, 9}) || SelectionIs({9, 5}));
    const EntityId first = g_UiCommander.GetSelection().aIds[0];
    const MapPos pos = NearPos(9, 3, -2);
    const Complexid at = PosTarget(pos);
    const Complexid unit = EntityTarget(kSwordsman1);
    const SEntityType* building = GetEntityTypeByUniqueId(Unit(kTownHall0)->pType->etiIndex.dwUniqueId);
    CHILD_CHECK(building != nullptr);
    const WORD typeIndex = static_cast<WORD>(building->etiIndex.index);
    struct SRow {
      const char* name;
      std::function<int()> order;
      std::vector<BYTE> bytes;
    };
    auto bytes = [](BYTE kind, const std::function<void(std::vector<BYTE>&)>& fill) {
      std::vector<BYTE> out{kind};
      fill(out);
      return out;
    };
    const std::vector<SRow> rows = {
        {"move, attack-move", [&] { return g_UiCommander.OrderMove(at, true); },
         bytes(11, [&](auto& o) { PutTarget(o, at); PutDword(o, 1); PutDword(o, 2); })},
        {"attack", [&] { return g_UiCommander.OrderAttack(unit); },
         bytes(13, [&](auto& o) { PutTarget(o, unit); PutDword(o, 0); PutDword(o, 0); })},
        {"attack with a weapon", [&] { return g_UiCommander.OrderAttackWithWeapon(at, 777); },
         bytes(13, [&](auto& o) { PutTarget(o, at); PutDword(o, 777); PutDword(o, 0); })},
        {"build at", [&] { return g_UiCommander.OrderBuildAt(at, building, 6); },
         bytes(14, [&](auto& o) { PutWord(o, typeIndex); PutTarget(o, at); PutDword(o, 0); PutDword(o, 6); })},
        {"two sites", [&] { return g_UiCommander.OrderBuildTwoSites(unit, building, at, building); },
         bytes(16, [&](auto& o) {
           o.push_back(0);
           PutDword(o, 0);
           PutTarget(o, unit);
           PutWord(o, typeIndex);
           PutTarget(o, at);
           PutWord(o, typeIndex);
         })},
        {"produce", [&] { return g_UiCommander.OrderProduce(building); },
         bytes(17, [&](auto& o) {
           PutDword(o, static_cast<DWORD>(building->etiIndex.index));
           PutDword(o, building->etiIndex.dwUniqueId);
           PutDword(o, 0);
         })},
        {"harvest an entity, option", [&] { return g_UiCommander.OrderHarvest(EntityTarget(kOak), true); },
         bytes(18, [&](auto& o) { PutId(o, IdOf(kOak)); PutDword(o, 1); })},
        {"harvest a position", [&] { return g_UiCommander.OrderHarvest(at, false); },
         bytes(18, [&](auto& o) { PutId(o, pos.eidMap); PutDword(o, 0); })},
        {"garrison, option", [&] { return g_UiCommander.OrderGarrison(EntityTarget(kTower0), true); },
         bytes(20, [&](auto& o) { PutTarget(o, EntityTarget(kTower0)); PutDword(o, 1); })},
        {"unload units", [&] { return g_UiCommander.OrderUnloadUnits(Group({9, 10})); },
         bytes(21, [&](auto& o) {
           PutTarget(o, Complexid());
           PutDword(o, 0);
           PutDword(o, 2);
           PutId(o, IdOf(9));
           PutId(o, IdOf(10));
           o.resize(o.size() + 13 * 8, 0);
         })},
        {"ungarrison", [&] { return g_UiCommander.OrderUngarrison(at); },
         bytes(21, [&](auto& o) {
           PutTarget(o, at);
           PutDword(o, 0);
           o.resize(o.size() + 124, 0);
         })},
        {"self kill", [&] { return g_UiCommander.OrderSelfKill(0, 1); },
         bytes(23, [&](auto& o) { PutId(o, first); o.push_back(0); o.push_back(1); })},
        {"cancel production", [&] { return g_UiCommander.OrderCancelProduction(255); },
         bytes(24, [&](auto& o) { o.push_back(255); })},
        {"activate weapon", [&] { return g_UiCommander.OrderActivateWeapon(4242); },
         bytes(25, [&](auto& o) { PutDword(o, 4242); PutDword(o, 0); })},
        {"auto-cast", [&] { return g_UiCommander.OrderAutoCast(99, 1); },
         bytes(26, [&](auto& o) { PutDword(o, 99); PutDword(o, 1); })},
        {"auto-repair", [&] { return g_UiCommander.OrderAutoRepair(1); }, bytes(27, [&](auto& o) { o.push_back(1); })},
        {"patrol", [&] { return g_UiCommander.OrderPatrol(at); },
         bytes(29, [&](auto& o) { PutTarget(o, at); PutDword(o, 0); })},
        {"pick up", [&] { return g_UiCommander.OrderPickUp(unit); },
         bytes(32, [&](auto& o) { PutDword(o, 0); PutTarget(o, unit); })},
        {"stop", [&] { return g_UiCommander.OrderStop(); }, {12}},
        {"hold position", [&] { return g_UiCommander.OrderHoldPosition(); }, {28}},
        {"set rally point, queued",
         [&] {
           g_UiCommander.m_bQueue = 1;
           const int sent = g_UiCommander.OrderSetRallyPoint(at);
           g_UiCommander.m_bQueue = 0;
           return sent;
         },
         bytes(22, [&](auto& o) { PutTarget(o, at); PutDword(o, 4); })},
    };
    const std::size_t sizes[] = {1 + 48, 1 + 48, 1 + 48, 1 + 50, 1 + 89, 1 + 12, 1 + 12, 1 + 12, 1 + 44, 1 + 168, 1 + 168,
                                 1 + 10, 1 + 1,  1 + 8,  1 + 8,  1 + 1,  1 + 44, 1 + 44, 1,      1,      1 + 44};
    CHILD_CHECK(std::size(sizes) == rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      g_Sent.clear();
      const int result = rows[i].order();
      if (result != 1 || g_Sent.size() != 1 || g_Sent[0].player != 0 || g_Sent[0].record != rows[i].bytes ||
          rows[i].bytes.size() != sizes[i]) {
        std::fprintf(stderr, "row \"%s\": result %d, %zu sent\n", rows[i].name, result, g_Sent.size());
        return 1;
      }
    }
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST(UiOrders, BuildersSendNothingWithoutUnitsOrWithTheWrongTarget) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCommanderGame());
    const Complexid at = PosTarget(NearPos(9, 2, 2));
    const Complexid unit = EntityTarget(9);
    const SEntityType* type = Unit(kTownHall0)->pType;
    const std::vector<std::function<int()>> all = {
        [&] { return g_UiCommander.OrderMove(at, false); },
        [&] { return g_UiCommander.OrderStop(); },
        [&] { return g_UiCommander.OrderAttack(unit); },
        [&] { return g_UiCommander.OrderAttackWithWeapon(at, 1); },
        [&] { return g_UiCommander.OrderRepair(unit); },
        [&] { return g_UiCommander.OrderBuildAt(at, type, 0); },
        [&] { return g_UiCommander.OrderBuildWall(type); },
        [&] { return g_UiCommander.OrderBuildTwoSites(at, type, at, type); },
        [&] { return g_UiCommander.OrderProduce(type); },
        [&] { return g_UiCommander.OrderHarvest(unit, false); },
        [&] { return g_UiCommander.OrderGarrison(unit, false); },
        [&] { return g_UiCommander.OrderUnloadUnits(Group({9})); },
        [&] { return g_UiCommander.OrderUngarrison(at); },
        [&] { return g_UiCommander.OrderSetRallyPoint(at); },
        [&] { return g_UiCommander.OrderSelfKill(0, 1); },
        [&] { return g_UiCommander.OrderCancelProduction(255); },
        [&] { return g_UiCommander.OrderActivateWeapon(1); },
        [&] { return g_UiCommander.OrderAutoCast(1, 1); },
        [&] { return g_UiCommander.OrderAutoRepair(1); },
        [&] { return g_UiCommander.OrderHoldPosition(); },
        [&] { return g_UiCommander.OrderPatrol(at); },
        [&] { return g_UiCommander.OrderPickUp(unit); },
        [&] { return g_UiCommander.IssueDefaultOrder(at, MapPos{}); },
    };
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (all[i]() != 0) {
        std::fprintf(stderr, "builder %zu sent without units\n", i);
        return 1;
      }
    }
    CHILD_CHECK(g_Sent.empty());
    g_UiCommander.SetSelection(Group({5}));
    g_Sent.clear();
    // The wrong targets.
    CHILD_CHECK(g_UiCommander.OrderBuildAt(unit, type, 0) == 0);
    CHILD_CHECK(g_UiCommander.OrderRepair(at) == 0);
    Complexid stale = unit;
    stale.eid.uqId += 1000;
    CHILD_CHECK(g_UiCommander.OrderRepair(stale) == 0);
    CHILD_CHECK(g_UiCommander.OrderSelfKill(1, 0) == 0);
    // No wall placement.
    CHILD_CHECK(g_UiCommander.OrderBuildWall(type) == 0);
    CHILD_CHECK(g_Sent.empty());
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

class CWallPlacement : public IUiPlacement {
 public:
  bool GetPlacementPos(MapPos* out) override {
    if (!hasSite) return false;
    *out = site;
    return true;
  }
  CShapePlacement* GetWallPlacement() override { return &wall; }
  CShapePlacement wall;
  MapPos site;
  bool hasSite = false;
};

TEST(UiOrders, AWallOfThreeSegmentsSendsThreeOrdersTheLaterOnesQueued) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCommanderGame());
    CWallPlacement placement;
    g_UiCommander.SetPlacement(&placement);
    g_UiCommander.SetSelection(Group({5}));
    const SEntityType* type = Unit(kTownHall0)->pType;
    SWorld* world = Unit(5)->mpPos.GetWorld();
    CHILD_CHECK(world != nullptr);
    // A drag that the placement lays out as three segments.
    const Vec3 start = Unit(5)->mpPos.fp;
    float length = 0.0f;
    for (float l = 4.0f; l < 60.0f && length == 0.0f; l += 1.0f) {
      placement.wall.Init(world, start, 0, 0);
      placement.wall.SetEnd(start.x + l, start.y, start.z);
      placement.wall.Recompute();
      if (placement.wall.aSegments.iCount == 3) length = l;
    }
    CHILD_CHECK(length > 0.0f);
    placement.wall.Init(world, start, 0, 0);
    placement.wall.SetEnd(start.x + length, start.y, start.z);
    placement.wall.Recompute();
    std::vector<CEntityAreaBox> segments(placement.wall.aSegments.pItems, placement.wall.aSegments.pItems + 3);
    g_Sent.clear();
    CHILD_CHECK(g_UiCommander.OrderBuildWall(type) == 1);
    CHILD_CHECK(g_Sent.size() == 3);
    for (int i = 0; i < 3; ++i) {
      std::vector<BYTE> out{kNetMsgWall};
      PutWord(out, static_cast<WORD>(type->etiIndex.index));
      PutDword(out, i == 0 ? 0 : 4);
      MapPos pos;
      pos.eidMap = world->eidBaseMap;
      pos.fp = segments[i].fpCenter;
      pos.CellFromFloatFloor();
      PutPos(out, pos);
      PutFloat(out, segments[i].fAngle);
      PutFloat(out, segments[i].fLength);
      PutFloat(out, segments[i].fSlope);
      CHILD_CHECK(out.size() == 1 + 46);
      CHILD_CHECK(g_Sent[static_cast<std::size_t>(i)].record == out);
    }
    // The placement is cleared.
    CHILD_CHECK(!placement.wall.IsActive() && placement.wall.fpEnd[0] == -1.0f && placement.wall.aSegments.iCount == 0);
    // The site of a building is the placement's, not the clicked position.
    placement.site = NearPos(5, 6, 1);
    placement.hasSite = true;
    g_Sent.clear();
    CHILD_CHECK(g_UiCommander.OrderBuildAt(PosTarget(NearPos(5, 1, 1)), type, 0) == 1);
    std::vector<BYTE> build{kNetMsgBuild};
    PutWord(build, static_cast<WORD>(type->etiIndex.index));
    PutTarget(build, PosTarget(placement.site));
    PutDword(build, 0);
    PutDword(build, 0);
    CHILD_CHECK(g_Sent.size() == 1 && g_Sent[0].record == build);
    g_UiCommander.SetPlacement(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

struct SMarker {
  DWORD uniqueId;
  MapPos pos;
};
std::vector<SMarker> g_Markers;
void RecordMarker(const SEntityType* type, const MapPos& pos) { g_Markers.push_back({type->etiIndex.dwUniqueId, pos}); }

// Gives two unused sample types the markers' unique ids and a visual.
void MakeMarkerTypes() {
  SEntityType* base = GetEntityType(1) - 1;
  int given = 0;
  for (WORD i = 1; i <= g_wEntityTypeCount && given < 2; ++i) {
    SEntityType& type = base[i];
    if (std::strcmp(type.szName.GetText(), "Rock Cliff") != 0 && std::strcmp(type.szName.GetText(), "Mana Potion") != 0)
      continue;
    type.etiIndex.dwUniqueId = given == 0 ? kUiSiteMarkerUniqueId : kUiAttackMarkerUniqueId;
    if (type.vsDefault.items.empty()) type.vsDefault.items.emplace_back();
    ++given;
  }
  SetGlobalEntityTypes(base, g_wEntityTypeCount);
}

TEST(UiOrders, OrdersAreAnsweredWithMarkersAndTargetMarks) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCommanderGame());
    g_Markers.clear();
    CUiCommander::SetMarkerSpawner(&RecordMarker);
    g_UiCommander.SetSelection(Group({9}));
    const MapPos pos = NearPos(9, 5, 5);
    // Without the marker types nothing is shown, and the order goes out.
    CHILD_CHECK(g_UiCommander.OrderMove(PosTarget(pos), false) == 1);
    CHILD_CHECK(g_Markers.empty());
    MakeMarkerTypes();
    CHILD_CHECK(GetEntityTypeByUniqueId(kUiSiteMarkerUniqueId) != nullptr);
    CHILD_CHECK(GetEntityTypeByUniqueId(kUiAttackMarkerUniqueId) != nullptr);
    struct SRow {
      const char* name;
      std::function<int()> order;
      DWORD marker;  // 0: none
    };
    const std::vector<SRow> rows = {
        {"move", [&] { return g_UiCommander.OrderMove(PosTarget(pos), false); }, kUiSiteMarkerUniqueId},
        {"attack-move", [&] { return g_UiCommander.OrderMove(PosTarget(pos), true); }, kUiAttackMarkerUniqueId},
        {"attack a position", [&] { return g_UiCommander.OrderAttack(PosTarget(pos)); }, kUiAttackMarkerUniqueId},
        {"patrol", [&] { return g_UiCommander.OrderPatrol(PosTarget(pos)); }, kUiSiteMarkerUniqueId},
        {"rally point at a position", [&] { return g_UiCommander.OrderSetRallyPoint(PosTarget(pos)); }, 0},
        {"stop", [&] { return g_UiCommander.OrderStop(); }, 0},
    };
    for (const SRow& row : rows) {
      g_Markers.clear();
      const int sent = row.order();
      const bool ok = sent == 1 && (row.marker == 0 ? g_Markers.empty()
                                                    : g_Markers.size() == 1 && g_Markers[0].uniqueId == row.marker &&
                                                          g_Markers[0].pos.fp.x == pos.fp.x &&
                                                          g_Markers[0].pos.fp.y == pos.fp.y);
      if (!ok) {
        std::fprintf(stderr, "row \"%s\": %zu markers\n", row.name, g_Markers.size());
        return 1;
      }
    }
    // An order on an entity marks its visual as targeted, with no marker.
    CW3Entity visual;
    void* kept = Unit(kSwordsman1)->pVisual;
    Unit(kSwordsman1)->pVisual = &visual;
    g_Markers.clear();
    CHILD_CHECK(g_UiCommander.OrderAttack(EntityTarget(kSwordsman1)) == 1);
    CHILD_CHECK(visual.m_iBlinkCount == 1 && visual.m_BlinkStart == W3GameTime());
    CHILD_CHECK(g_Markers.empty());
    Unit(kSwordsman1)->pVisual = kept;
    // A repair shows the site marker at the building and marks it.
    CW3Entity hallVisual;
    void* hallKept = Unit(kTownHall0)->pVisual;
    Unit(kTownHall0)->pVisual = &hallVisual;
    g_Markers.clear();
    CHILD_CHECK(g_UiCommander.OrderRepair(EntityTarget(kTownHall0)) == 1);
    CHILD_CHECK(g_Markers.size() == 1 && g_Markers[0].uniqueId == kUiSiteMarkerUniqueId);
    CHILD_CHECK(g_Markers[0].pos.fp.x == Unit(kTownHall0)->mpPos.fp.x && g_Markers[0].pos.fp.y == Unit(kTownHall0)->mpPos.fp.y);
    CHILD_CHECK(hallVisual.m_iBlinkCount == 1);
    Unit(kTownHall0)->pVisual = hallKept;
    // Unloading at a position shows the site marker; at none, nothing.
    g_Markers.clear();
    CHILD_CHECK(g_UiCommander.OrderUngarrison(PosTarget(pos)) == 1);
    CHILD_CHECK(g_Markers.size() == 1 && g_Markers[0].uniqueId == kUiSiteMarkerUniqueId);
    g_Markers.clear();
    CHILD_CHECK(g_UiCommander.OrderUngarrison(Complexid()) == 1);
    CHILD_CHECK(g_Markers.empty());
    // Without a spawner nothing is shown.
    CUiCommander::SetMarkerSpawner(nullptr);
    CHILD_CHECK(g_UiCommander.OrderMove(PosTarget(pos), false) == 1);
    CHILD_CHECK(g_Markers.empty());
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

}  // namespace
