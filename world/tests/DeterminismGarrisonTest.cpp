// Garrisons in the determinism scenario: soldiers walk into a building, sit
// there and leave again; a tunnel pair carries a soldier; workers go in and
// out of a gold mine; a transport loads a soldier and unloads it. The game
// runs twice from the same synchronised random stream. Archers that sit in a
// tower shoot from it at the enemies around it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gameserver/players/PlayerRecords.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerCrc.h"
#include "gameserver/server/SyncRand.h"
#include "world/areas/AreaGameHooks.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/garrison/tests/GarrisonShootSupport.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/attributes/combat/tests/TargetingTestSupport.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/tests/ContinueSupport.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"
#include "world/math/FastMath.h"

namespace {

struct SGarrisonRun {
  std::vector<ULONGLONG> gathered;  // the container's check value at each gathering
  std::vector<ULONGLONG> frames;    // per frame: positions and garrison states
  int entered = 0;                  // frames in which some soldier sat in the building
  int tunnelled = 0;                // the tunnel soldier came out at the far end
  int mined = 0;                    // frames in which a worker sat in the mine
  int carried = 0;                  // frames in which the transport held the soldier
  float gold = 0.0f;
  float goldAtEnd = 0.0f;
};

SEntity* GarrisonRunMake(CAttributeTestWorld& w, WORD type, SHORT x, SHORT y, BYTE owner) {
  SEntity* e = w.World().Manager().CreateEntityAt(1, w.World().MapEntity(), CellPos{x, y, 0}, type, owner, nullptr, 0,
                                                  nullptr, 0.0f);
  if (e != nullptr && g_pCAOnBuild->GetOnBuildPart(e) != nullptr) g_pCAOnBuild->GetOnBuildPart(e)->Progress = 100.0f;
  return e;
}

// The scenario to `frames`; with saveAfter, the game as it stood after that
// many frames goes into `save`; with `load`, the game starts from that save
// at its frame instead of from its placements.
SGarrisonRun RunGarrisonScenario(int frames, int saveAfter = -1, SWorldSave* save = nullptr,
                                 const SWorldSave* load = nullptr) {
  EnsureShapeTable();
  CAttributeTestWorld w;
  InstallGameMapSide();
  // Units asked to make room get passive moves as in a started game (a
  // load installs the hook as well).
  InstallAreaGameHooks();
  w.Main()->MakeCurrent();
  for (WORD type : {TT_WORKER, TT_SOLDIER}) {
    SEntityType& unit = w.World().Type(type);
    unit.GarrisonShell = std::make_unique<GarrisonShell>();
    unit.GarrisonShell->cOccupiedSpace = 1;
    unit.MoveShell->fPathUnitPerFrame = 0.4f;
  }
  SEntityType& worker = w.World().Type(TT_WORKER);
  for (int k = 0; k < kHarvestKindCount; ++k) {
    worker.HarvestShell->CarryableAmount[k] = 8.0f;
    worker.HarvestShell->WorkTime[k] = kHarvestRateFactor / 2.0f;
  }
  OnGarrisonShell& building = *w.World().Type(TT_BUILDING).OnGarrisonShell;
  building.cEnterTypeFlags = kHostEnterSize0;
  building.cNumMaxGarrisoner = 3;
  building.dwInPackTimeMs = 300;   // 9 frames between admissions
  building.dwUnPackTimeMs = 200;   // 6 frames between exits
  SEntityType& gold = w.World().Type(TT_GOLDMINE);
  gold.fP.Hp = 0.0f;
  gold.OnHarvestShell->fResourceAmount = 200.0f;
  gold.OnHarvestShell->fHarvestSpeed = 4.0f;
  gold.OnHarvestShell->cResourceType = kResourceKindGold;
  gold.OnHarvestShell->cWorkSpace = 2;
  gold.OnGarrisonShell = std::make_unique<OnGarrisonShell>();
  gold.OnGarrisonShell->cEnterTypeFlags = kHostEnterSize0;
  gold.OnGarrisonShell->cNumMaxGarrisoner = 2;
  SEntityType& archer = w.World().Type(TT_ARCHER);
  archer.OnGarrisonShell = std::make_unique<OnGarrisonShell>();
  archer.OnGarrisonShell->cEnterTypeFlags = kHostEnterSize0;
  archer.OnGarrisonShell->cNumMaxGarrisoner = 2;
  archer.MoveShell->fPathUnitPerFrame = 0.4f;
  w.SetFrame(100);

  // The named entities: tower, tunnel entrance and exit, home, mine,
  // transport, three soldiers, traveller, passenger, two miners.
  std::vector<SEntity*> named;
  int start = 0;
  if (load == nullptr) {
    named.push_back(GarrisonRunMake(w, TT_BUILDING, 30, 12, 1));
    named.push_back(GarrisonRunMake(w, TT_BUILDING, 12, 40, 1));
    named.push_back(GarrisonRunMake(w, TT_BUILDING, 48, 50, 1));
    named.push_back(GarrisonRunMake(w, TT_BUILDING, 12, 24, 2));
    named[3]->dwFlags2 |= 8u << kResourceKindGold;
    named.push_back(GarrisonRunMake(w, TT_GOLDMINE, 24, 28, 0));
    named.push_back(GarrisonRunMake(w, TT_ARCHER, 40, 30, 1));
    for (int i = 0; i < 3; ++i) named.push_back(GarrisonRunMake(w, TT_SOLDIER, static_cast<SHORT>(22 + 3 * i), 20, 1));
    named.push_back(GarrisonRunMake(w, TT_SOLDIER, 8, 40, 1));
    named.push_back(GarrisonRunMake(w, TT_SOLDIER, 44, 30, 1));
    for (int i = 0; i < 2; ++i) named.push_back(GarrisonRunMake(w, TT_WORKER, 23, static_cast<SHORT>(27 + 2 * i), 2));
    g_pCAOnGarrison->LinkPartner(named[1], named[2]->Id, 25);
  } else {
    EXPECT_EQ(LoadTestWorld(w.Server(), *load, named), 0u);
    start = load->frame;
  }
  for (SEntity* e : named) EXPECT_NE(e, nullptr);
  SEntity* tower = named[0];
  SEntity* tunnelOut = named[2];
  SEntity* mine = named[4];
  SEntity* transport = named[5];
  const std::vector<SEntity*> soldiers(named.begin() + 6, named.begin() + 9);
  SEntity* traveller = named[9];
  SEntity* passenger = named[10];
  const std::vector<SEntity*> miners(named.begin() + 11, named.begin() + 13);
  SEntity* tunnelIn = named[1];
  // A loaded game counts the gold from its save's frame.
  const float goldBefore = g_aPlayerRecords[2].afResources[kResourceKindGold];

  std::vector<SEntity*> all = soldiers;
  all.insert(all.end(), {traveller, passenger, transport});
  all.insert(all.end(), miners.begin(), miners.end());
  SGarrisonRun run;
  DWORD lastGathering = 0;
  for (int frame = start; frame < frames; ++frame) {
    if (frame == saveAfter && save != nullptr) SaveTestWorld(w.Server(), frame, named, *save);
    if (frame == 5) {
      // The soldiers go in in an order drawn from the synchronised stream.
      const DWORD first = CSyncRand::st_Global.Next() % 3;
      for (int i = 0; i < 3; ++i)
        g_pCAGarrison->EnterHost(soldiers[(first + i) % 3], tower, kGarrisonKindOrdinary, 0, 0, nullptr, nullptr,
                                 nullptr, 0, 0);
      g_pCAGarrison->EnterHost(traveller, tunnelIn, kGarrisonKindOrdinary, 0, 0, nullptr, nullptr, nullptr, 0, 0);
      for (SEntity* m : miners) g_pCAHarvest->StartHarvest(m, mine, 0, 0, 0);
      Complexid load;
      load.AssignEntity(passenger);
      g_pCAOnGarrison->SetHostOrder(transport, load, kHostOrderLoad, 0);
    }
    if (frame == 150) {
      for (SEntity* s : soldiers) g_pCAGarrison->LeaveHost(s, 0);
      Complexid there = w.World().CellTarget(50, 30);
      g_pCAOnGarrison->SetHostOrder(transport, there, kHostOrderUnload, 0);
    }
    w.Server()->Think();
    ULONGLONG sum = 0;
    for (SEntity* e : all) {
      sum += FloatBits(e->fpPos.x) * 3ull + FloatBits(e->fpPos.y) * 5ull;
      sum += g_pCAGarrison->GetGarrisonedFlag(e) ? 7ull : 0ull;
    }
    run.frames.push_back(sum);
    for (SEntity* s : soldiers) run.entered += g_pCAGarrison->IsGarrisonedIn(s, tower) ? 1 : 0;
    for (SEntity* m : miners) run.mined += g_pCAGarrison->IsGarrisonedIn(m, mine) ? 1 : 0;
    run.carried += g_pCAGarrison->IsGarrisonedIn(passenger, transport) ? 1 : 0;
    if (w.Server()->m_pGameServerCrc->GetGatherings() != lastGathering) {
      lastGathering = w.Server()->m_pGameServerCrc->GetGatherings();
      run.gathered.push_back(w.Server()->m_pGameServerCrc->GetPair(GameServerCrc::kCrcAttributeContainer));
    }
  }
  run.tunnelled = !g_pCAGarrison->GetGarrisonedFlag(traveller) &&
                          MapPos::CellDistance(traveller->mpPos, tunnelOut->mpPos) < 10.0f
                      ? 1
                      : 0;
  run.gold = g_aPlayerRecords[2].afResources[kResourceKindGold] - goldBefore;
  run.goldAtEnd = g_aPlayerRecords[2].afResources[kResourceKindGold];
  RemoveAreaGameHooks();
  RemoveGameMapSide();
  return run;
}

TEST(DeterminismGarrison, UnitsEnterHostsSitAndLeaveTheSameTwice) {
  const SGarrisonRun first = RunGarrisonScenario(400);
  const SGarrisonRun second = RunGarrisonScenario(400);
  ASSERT_EQ(first.frames.size(), 400u);
  EXPECT_EQ(first.frames, second.frames);
  EXPECT_EQ(first.gathered, second.gathered);
  EXPECT_EQ(first.entered, second.entered);
  EXPECT_EQ(first.mined, second.mined);
  EXPECT_EQ(first.carried, second.carried);
  EXPECT_EQ(first.gold, second.gold);
  // Everything happened: soldiers sat in the building, the traveller came
  // out at the far end of the tunnel, workers went into the mine and
  // brought gold home, and the transport carried its passenger.
  EXPECT_GT(first.entered, 0);
  EXPECT_EQ(first.tunnelled, 1);
  EXPECT_GT(first.mined, 0);
  EXPECT_GT(first.gold, 0.0f);
  EXPECT_GT(first.carried, 0);
  ASSERT_FALSE(first.gathered.empty());
  // Pinned (a soldier asked to make room steps aside, as in a started
  // game, before it goes in).
  EXPECT_EQ(first.gathered.back(), 117582140681ull);
  EXPECT_EQ(first.frames.back(), 70644386616ull);
  EXPECT_EQ(first.entered, 279);
  EXPECT_EQ(first.gold, 48.0f);
}

// Saved while the soldiers sit in the building (the occupants stand on no
// cell of the map grid: a load takes away the footprint its placing gave
// them), as they leave it, after they were let out, while the transport
// unloads and when the tunnel traveller is out, and before the orders:
// each save continued in a new game goes on as the uninterrupted one,
// frame by frame.
TEST(DeterminismGarrison, SavedAtThreeFramesTheGarrisonsGoOnAsInTheUninterruptedGame) {
  const SGarrisonRun whole = RunGarrisonScenario(400);
  for (const int saveAfter : {100, 200, 250, 300, 350, 3}) {
    SCOPED_TRACE("saved after frame " + std::to_string(saveAfter));
    SWorldSave save;
    const SGarrisonRun first = RunGarrisonScenario(saveAfter + 1, saveAfter, &save);
    ASSERT_FALSE(save.server.empty());
    const SGarrisonRun loaded = RunGarrisonScenario(400, -1, nullptr, &save);
    ASSERT_EQ(loaded.frames.size(), static_cast<std::size_t>(400 - saveAfter));
    const bool agrees = loaded.frames == std::vector<ULONGLONG>(whole.frames.begin() + saveAfter, whole.frames.end()) &&
                        loaded.tunnelled == whole.tunnelled && loaded.goldAtEnd == whole.goldAtEnd;
    EXPECT_EQ(first.frames.front(), whole.frames.front());
    EXPECT_TRUE(agrees);
    EXPECT_EQ(loaded.frames, std::vector<ULONGLONG>(whole.frames.begin() + saveAfter, whole.frames.end()));
  }
}

struct SGarrisonShootRun {
  std::vector<ULONGLONG> frames;    // per frame: the enemies' hit points and the archers' places
  std::vector<ULONGLONG> gathered;  // the container's check value at each gathering
  int inside = 0;                   // archer frames spent in the tower
  float damage = 0.0f;              // hit points the enemies lost
};

SGarrisonShootRun RunGarrisonShootScenario(int frames) {
  SGarrisonShootRun run;
  CAttackTestGame g;
  CTargetingServices services;
  // Hits of 7 (the attack tests' own).
  WeaponShell* bow = g.Shell(840, 7.0f);
  bow->fReloadTime = 900.0f;
  g.Arm(TT_ARCHER, {bow});
  GiveArchersTowerShooting(g, 3);
  SEntity* tower = g.Place(TT_BUILDING, 30, 30, 1);
  if (g_pCAOnBuild->GetOnBuildPart(tower) != nullptr) g_pCAOnBuild->GetOnBuildPart(tower)->Progress = 100.0f;
  // The archers go in first (admitted at once), in an order drawn from the
  // synchronised stream; then the enemies come.
  std::vector<SEntity*> archers;
  for (SHORT i = 0; i < 3; ++i) archers.push_back(g.Place(TT_ARCHER, static_cast<SHORT>(22 + 2 * i), 24, 1));
  const DWORD first = CSyncRand::st_Global.Next() % 3;
  for (int i = 0; i < 3; ++i)
    g_pCAGarrison->EnterHost(archers[(first + i) % 3], tower, kGarrisonKindOrdinary, kGarrisonFlagAtOnce, 0, nullptr,
                             nullptr, nullptr, 0, 0);
  g.w.Server()->Think();
  std::vector<SEntity*> enemies;
  for (SHORT i = 0; i < 4; ++i)
    enemies.push_back(g.Place(TT_SOLDIER, static_cast<SHORT>(36 + 2 * (i % 2)), static_cast<SHORT>(27 + 3 * i), 2));
  float before = 0.0f;
  for (SEntity* e : enemies) before += e->fHp;
  DWORD lastGathering = 0;
  for (int frame = 0; frame < frames; ++frame) {
    g.w.Server()->Think();
    ULONGLONG sum = 0;
    for (SEntity* e : enemies) sum += FloatBits(e->fHp) * 11ull;
    for (SEntity* a : archers) {
      sum += FloatBits(a->fpPos.x) * 3ull + FloatBits(a->fpPos.y) * 5ull;
      run.inside += g_pCAGarrison->IsGarrisonedIn(a, tower) ? 1 : 0;
    }
    run.frames.push_back(sum);
    if (g.w.Server()->m_pGameServerCrc->GetGatherings() != lastGathering) {
      lastGathering = g.w.Server()->m_pGameServerCrc->GetGatherings();
      run.gathered.push_back(g.w.Server()->m_pGameServerCrc->GetPair(GameServerCrc::kCrcAttributeContainer));
    }
  }
  float after = 0.0f;
  for (SEntity* e : enemies) after += e->fHp;
  run.damage = before - after;
  return run;
}

TEST(DeterminismGarrison, ArchersInATowerShootFromItTheSameTwice) {
  const SGarrisonShootRun first = RunGarrisonShootScenario(300);
  const SGarrisonShootRun second = RunGarrisonShootScenario(300);
  ASSERT_EQ(first.frames.size(), 300u);
  EXPECT_EQ(first.frames, second.frames);
  EXPECT_EQ(first.gathered, second.gathered);
  EXPECT_EQ(first.inside, second.inside);
  EXPECT_EQ(first.damage, second.damage);
  // The archers went in and hit the enemies from inside.
  EXPECT_GT(first.inside, 0);
  EXPECT_GT(first.damage, 0.0f);
  ASSERT_FALSE(first.gathered.empty());
  // Pinned.
  EXPECT_EQ(first.gathered.back(), 79185641909ull);
  EXPECT_EQ(first.frames.back(), 99425320960ull);
  EXPECT_EQ(first.inside, 900);
  EXPECT_EQ(first.damage, 210.0f);  // thirty hits of 7
}

}  // namespace
