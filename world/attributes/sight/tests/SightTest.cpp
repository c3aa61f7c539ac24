// The Sight controller, the sight part and line of sight on the test world:
// ranges, reveal bits, fades, rays over terrain and buildings, marking and
// withdrawing, sight groups and relation changes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "world/map/WorldRenderGlobals.h"
#include "files/DebugCentre.h"
#include "gameserver/grid/MapGrid.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/building/BuildController.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/death/DiePart.h"
#include "world/attributes/control/OnTrigger.h"
#include "spells/context/ActionContext.h"
#include "world/attributes/sight/LineOfSight.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/EntityTypeCopy.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityVisibility.h"
#include "world/attributes/sight/SightController.h"
#include "world/attributes/sight/SightDebugNode.h"
#include "world/attributes/sight/SightPart.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/attributes/control/tests/ShapePageDoubles.h"
#include "core/thinkers/Thinker.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/map/Map.h"
#include "world/math/WorldStream.h"
#include "world/shapes/GridShape.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

class SightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureShapeTable();
    g_lVisibilityMode = kVisibilityModeNormal;
    m_pWorld = std::make_unique<CAttributeTestWorld>();
    m_pWorld->SetFrame(100);
    Grid()->InitPlayerViews(0x7);
    // Player 1 is the local player; player 0 is its enemy.
    g_ucLocalPlayerSlot = 1;
    g_ucLocalVisionSlot = 1;
  }
  void TearDown() override {
    m_pWorld.reset();
    g_lVisibilityMode = kVisibilityModeNormal;
    g_bSpecialScenario = 0;
    g_ucLocalPlayerSlot = kNoPlayerSlot;
    g_ucLocalVisionSlot = kNoPlayerSlot;
  }

  CTestWorld& W() { return m_pWorld->World(); }
  CMapGrid* Grid() { return W().MapEntity()->GetOnShelter()->pMapGrid; }
  CMap* Map() { return W().Map(); }

  // A unit at terrain cell (x, y) (grid cell 2x, 2y).
  SEntity* Unit(WORD type, BYTE owner, LONG x, LONG y) {
    const CellPos cell{static_cast<SHORT>(2 * x), static_cast<SHORT>(2 * y), 0};
    return W().Manager().CreateEntityAt(1, W().MapEntity(), cell, type, owner, nullptr, 0, nullptr, 0.0f);
  }
  BYTE Lit(int player, LONG x, LONG y) {
    return Grid()->GetPlayerView(player)->GetCell(static_cast<DWORD>(x), static_cast<DWORD>(y))->ucLitCount;
  }
  void SetHeight(LONG x, LONG y, float h) { Map()->GetCellSummary(x, y)->fAvgHeight = h; }
  void ClearCache() {
    for (LONG y = 0; y < kTestMapSize; ++y)
      for (LONG x = 0; x < kTestMapSize; ++x) *Grid()->GetSightCacheWord(x, y) = 0;
  }
  // The sum of every player's counts.
  DWORD AllCounts() {
    DWORD sum = 0;
    for (int p = 0; p < kTestPlayerCount; ++p)
      for (LONG y = 0; y < kTestMapSize; ++y)
        for (LONG x = 0; x < kTestMapSize; ++x) {
          const SVisibilityCell* c = Grid()->GetPlayerView(p)->GetCell(static_cast<DWORD>(x), static_cast<DWORD>(y));
          sum += c->ucLitCount + c->GetDetectorCount();
        }
    return sum;
  }
  // A unit of player 1 seeing with the range (cells) from (x, y).
  SEntity* Seer(LONG x, LONG y, LONG range) {
    SEntity* e = Unit(TT_SOLDIER, 1, x, y);
    EXPECT_NE(e, nullptr);
    CSightPart* part = CASight::GetSightPart(e);
    EXPECT_NE(part, nullptr);
    part->m_lSightRange = range;
    return e;
  }

  std::unique_ptr<CAttributeTestWorld> m_pWorld;
};

TEST_F(SightTest, RangesOfControllerAndMarker) {
  SEntity* e = Seer(20, 20, 6);
  CWorldAttribute* world = GetEntityWorld(e);
  ASSERT_NE(world, nullptr);
  struct SRange {
    float bonus;
    LONG range;
  };
  for (const SRange& c : {SRange{-8.0f, 0}, SRange{0.5f, 6}, SRange{0.0f, 6}, SRange{1.6f, 7}}) {
    world->m_fSightBonus = c.bonus;
    EXPECT_EQ(g_pCASight->GetSightRange(e), c.range) << c.bonus;
  }
  world->m_fSightBonus = 0.0f;
  // The marker: at most 29, at least 0, the part's bonus floored.
  CSightPart* part = CASight::GetSightPart(e);
  struct SMarker {
    LONG range;
    float bonus;
    LONG marked;
  };
  for (const SMarker& c : {SMarker{40, 0.0f, 29}, SMarker{2, -5.0f, 0}, SMarker{6, 1.9f, 7}, SMarker{6, -0.1f, 5}}) {
    part->m_lSightRange = c.range;
    part->m_fRangeBonus = c.bonus;
    g_pCASight->UpdateSight(e);
    ASSERT_NE(part->m_pViewMarker, nullptr);
    EXPECT_EQ(part->m_pViewMarker->m_lRange, c.marked) << c.range << " " << c.bonus;
  }
  // 7.2 with a footprint 3 cells wide sees 8 + 1.
  const CGridShape* three = nullptr;
  for (int n = 0; n < 24 && three == nullptr; ++n)
    if (GetGridShape(n)->ucSizeX == 3) three = GetGridShape(n);
  ASSERT_NE(three, nullptr);
  GetOnWorld(e)->m_pFootprint = const_cast<CGridShape*>(three);
  W().Type(TT_SOLDIER).SightShell->fRadius = 7.2f;
  g_pCASight->ResetRange(e);
  EXPECT_EQ(part->m_lSightRange, 9);
  // Without a part everything answers 0.
  EXPECT_EQ(g_pCASight->GetSightRange(W().MapEntity()), 0);
  EXPECT_EQ(g_pCASight->GetSightRange(nullptr), 0);
}

// A sight research widens its own player's copy of the type and the sight
// of that copy's entities alone.
TEST_F(SightTest, ATypeRangeResearchChangesOnePlayersCopyOnly) {
  SEntityType& global = W().Type(TT_SOLDIER);
  global.SightShell->fRadius = 5.0f;
  global.SightShell->fLevelRadius = 0.0f;
  SEntityType mine;
  SEntityType theirs;
  AssignEntityType(mine, global);
  AssignEntityType(theirs, global);
  ASSERT_NE(mine.SightShell.get(), theirs.SightShell.get());
  SEntity* e = Seer(20, 20, 5);
  SEntity* other = Seer(30, 30, 5);
  e->pType = &mine;
  other->pType = &theirs;
  g_pCASight->AddTypeRange(&mine, 2.0f);
  EXPECT_FLOAT_EQ(mine.SightShell->fRadius, 7.0f);
  EXPECT_FLOAT_EQ(mine.SightShell->fLevelRadius, 0.0f);
  EXPECT_FLOAT_EQ(theirs.SightShell->fRadius, 5.0f);
  EXPECT_FLOAT_EQ(global.SightShell->fRadius, 5.0f);
  EXPECT_EQ(CASight::GetSightPart(e)->m_lSightRange, 7);
  EXPECT_EQ(CASight::GetSightPart(other)->m_lSightRange, 5);
  e->pType = &global;
  other->pType = &global;
  ReleaseCopiedEntityType(mine);
  ReleaseCopiedEntityType(theirs);
}

TEST_F(SightTest, RevealBitsCountAndActivityReveals) {
  SEntity* e = Seer(20, 20, 3);
  CSightPart* part = CASight::GetSightPart(e);
  g_pCASight->AddRevealBits(e, 0x60);
  g_pCASight->AddRevealBits(e, 0x40);
  EXPECT_EQ(part->m_Flags.aucCounts[5], 1);
  EXPECT_EQ(part->m_Flags.aucCounts[6], 2);
  EXPECT_TRUE(g_pCASight->IsRevealing(e));
  g_pCASight->RemoveRevealBit(e, 0x60);  // only the highest bit
  EXPECT_EQ(part->m_Flags.aucCounts[5], 1);
  EXPECT_EQ(part->m_Flags.aucCounts[6], 1);
  EXPECT_TRUE(g_pCASight->HasRevealBits(e, 0x40));
  g_pCASight->RemoveRevealBit(e, 0x40);
  EXPECT_FALSE(g_pCASight->HasRevealBits(e, 0x40));
  EXPECT_TRUE(g_pCASight->HasRevealBits(e, 0x20));
  // Standing: bit 0x40 decides.
  EXPECT_FALSE(g_pCASight->IsActivityRevealed(e));
  g_pCASight->AddRevealBits(e, 0x40);
  EXPECT_TRUE(g_pCASight->IsActivityRevealed(e));
  g_bSpecialScenario = 1;
  EXPECT_FALSE(g_pCASight->IsActivityRevealed(e));
  g_bSpecialScenario = 0;
  e->DeadTime = 1;
  EXPECT_FALSE(g_pCASight->IsActivityRevealed(e));
  e->DeadTime = 0;
  g_pCASight->RemoveRevealBit(e, 0x40);
  g_pCASight->RemoveRevealBit(e, 0x20);
  EXPECT_FALSE(g_pCASight->IsRevealing(e));
  EXPECT_FALSE(g_pCASight->IsActivityRevealed(nullptr));
}

TEST_F(SightTest, WorkThisFrameRevealsBeforeMovingOrStanding) {
  // The test world stands at frame 100. Each row: the worker's last build
  // and harvest work frames, whether it moves, and the reveal bit that decides.
  struct Row {
    DWORD build, harvest;
    bool moving;
    DWORD bit;
  };
  const Row rows[] = {
      {100, 0, false, kSightRevealWorked},   {0, 100, false, kSightRevealWorked},
      {99, 100, true, kSightRevealWorked},   {100, 42, true, kSightRevealWorked},
      {99, 98, false, kSightRevealStanding}, {99, 0, true, kSightRevealMoving},
      {0, 0, false, kSightRevealStanding},   {101, 0, false, kSightRevealStanding},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "build " << row.build << " harvest " << row.harvest << " moving " << row.moving);
    SEntity* worker = Unit(TT_WORKER, 1, 20, 20);
    ASSERT_NE(worker, nullptr);
    ASSERT_NE(g_pCABuild->GetBuildPart(worker), nullptr);
    ASSERT_NE(g_pCAHarvest->GetHarvestPart(worker), nullptr);
    g_pCABuild->GetBuildPart(worker)->m_dwLastWorkFrame = row.build;
    g_pCAHarvest->GetHarvestPart(worker)->m_dwLastStepFrame = row.harvest;
    if (row.moving) g_pCAMove->GetMovePart(worker)->Activate();
    ASSERT_EQ(g_pCAMove->IsMoving(worker), row.moving);
    // Every other reveal bit set: the answer is false; the deciding bit alone: true.
    const DWORD all = kSightRevealWorked | kSightRevealAttacking | kSightRevealMoving | kSightRevealStanding;
    g_pCASight->AddRevealBits(worker, all & ~row.bit);
    EXPECT_FALSE(g_pCASight->IsActivityRevealed(worker));
    g_pCASight->AddRevealBits(worker, row.bit);
    EXPECT_TRUE(g_pCASight->IsActivityRevealed(worker));
  }
}

TEST_F(SightTest, AMovingUnitShowingAnAttackRevealsByTheAttackBit) {
  SEntity* soldier = Unit(TT_SOLDIER, 1, 20, 20);
  ASSERT_NE(soldier, nullptr);
  g_pCAMove->GetMovePart(soldier)->Activate();
  WeaponShell shell;
  CWeapon weapon(soldier, &shell, 0);
  weapon.m_dwBaseReload = 1000;
  weapon.m_fCycleStartTime = static_cast<float>(g_pGameServer->m_iGameTime);
  CAAttack::GetAttackPart(soldier)->m_pReadiedWeapon = &weapon;
  ASSERT_TRUE(CAAttack::IsShowingAttack(soldier));
  g_pCASight->AddRevealBits(soldier, kSightRevealMoving | kSightRevealStanding | kSightRevealWorked);
  EXPECT_FALSE(g_pCASight->IsActivityRevealed(soldier));
  g_pCASight->AddRevealBits(soldier, kSightRevealAttacking);
  EXPECT_TRUE(g_pCASight->IsActivityRevealed(soldier));
  // A weapon without a reload shows no attack: the moving bit decides again.
  weapon.m_dwBaseReload = 0;
  g_pCASight->RemoveRevealBit(soldier, kSightRevealMoving);
  EXPECT_FALSE(g_pCASight->IsActivityRevealed(soldier));
  CAAttack::GetAttackPart(soldier)->m_pReadiedWeapon = nullptr;
}

TEST_F(SightTest, TwoRevealMarkersWithinFiftyNineFramesMakeOne) {
  // The marker type: the tree of the test world under the marker's id.
  W().Type(TT_TREE).etiIndex.dwUniqueId = kRevealMarkerTypeUniqueId;
  SetGlobalEntityTypes(W().Types().data(), kTestTypeCount);
  SEntity* enemy = Unit(TT_SOLDIER, 0, 40, 40);
  ASSERT_NE(enemy, nullptr);
  ASSERT_NE(enemy->apData[ED_SQUAREBASE], nullptr);
  struct SCase {
    LONG frame;
    bool made;
  };
  for (const SCase& c : {SCase{100, true}, SCase{159, false}, SCase{160, true}}) {
    m_pWorld->SetFrame(c.frame);
    SEntity* marker = g_pCASight->RevealMarker(enemy, 1);
    EXPECT_EQ(marker != nullptr, c.made) << c.frame;
    if (marker != nullptr) {
      EXPECT_EQ(marker->pType, &W().Type(TT_TREE));
      EXPECT_EQ(marker->Owner, 1);
    }
  }
  // Nothing for a player who sees the entity already, or without a part.
  m_pWorld->SetFrame(300);
  EXPECT_EQ(g_pCASight->RevealMarker(enemy, 0), nullptr);
  EXPECT_EQ(g_pCASight->RevealMarker(W().MapEntity(), 1), nullptr);
  W().Type(TT_TREE).etiIndex.dwUniqueId = TestTypeUniqueId(TT_TREE);
  SetGlobalEntityTypes(W().Types().data(), kTestTypeCount);
}

TEST_F(SightTest, AFadingEntitySeenAgainContinuesFromItsFade) {
  SEntity* e = Seer(20, 20, 3);
  CSightPart* part = CASight::GetSightPart(e);
  part->m_ucFades = 1;
  // Fading out for 15 frames: about half.
  part->m_dwFadeInStart = 0;
  part->m_dwFadeOutEnd = 100 - 15;
  EXPECT_NEAR(part->GetFade(), 0.5f, 0.001f);
  // Its owner (the local vision) sees it.
  part->UpdateFade();
  EXPECT_FLOAT_EQ(part->GetFade(), 0.52f);
  m_pWorld->SetFrame(111);
  EXPECT_LT(part->GetFade(), 1.0f);
  m_pWorld->SetFrame(112);
  EXPECT_FLOAT_EQ(part->GetFade(), 1.0f);
}

TEST_F(SightTest, FlatGroundShowsEveryCellInRangeToTheOwnerAlone) {
  SEntity* e = Seer(20, 20, 4);
  g_pCASight->UpdateSight(e);
  const CSightMarker* marker = CASight::GetSightPart(e)->m_pViewMarker.get();
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->m_sEyeX, 20);
  EXPECT_EQ(marker->m_sEyeY, 20);
  for (LONG dx = -6; dx <= 6; ++dx) {
    const LONG d2 = dx * dx;
    EXPECT_EQ(Lit(1, 20 + dx, 20), d2 <= 16 ? 1 : 0) << dx;
    EXPECT_EQ(Lit(0, 20 + dx, 20), 0) << dx;
    EXPECT_EQ(Grid()->GetPlayerView(1)->IsExplored(20 + dx, 20), d2 <= 16) << dx;
  }
  // Withdrawing leaves every count at 0, the exploration stays.
  g_pCASight->ClearMarks(e);
  EXPECT_EQ(AllCounts(), 0u);
  EXPECT_TRUE(Grid()->GetPlayerView(1)->IsExplored(24, 20));
}

// The level counts as explored by a player from the first cell its sight
// reveals there; the mark stays when the sight is withdrawn.
TEST_F(SightTest, TheFirstRevealedCellMarksTheLevelExploredByTheSeer) {
  Map()->m_dwExploredMask = 0;
  SEntity* e = Seer(20, 20, 4);
  g_pCASight->UpdateSight(e);
  EXPECT_EQ(Map()->m_dwExploredMask, 1u << 1);
  g_pCASight->ClearMarks(e);
  EXPECT_EQ(Map()->m_dwExploredMask, 1u << 1);
}

// A falling ray drops by 80 % per cell: a ridge just under that ray lets the
// target be seen although it stands above the straight line.
TEST_F(SightTest, AFallingRayIsTestedAtEightyPercent) {
  struct SCase {
    float ridge;
    BYTE seen;
  };
  for (const SCase& c : {SCase{-2.2f, 1}, SCase{-1.5f, 0}}) {
    ClearCache();
    for (LONG dx = 2; dx <= 5; ++dx) SetHeight(20 + dx, 20, -5.5f);
    SetHeight(24, 20, c.ridge);
    SEntity* e = Seer(20, 20, 5);
    g_pCASight->UpdateSight(e);
    EXPECT_EQ(Lit(1, 25, 20), c.seen) << c.ridge;
    EXPECT_EQ(Lit(1, 24, 20), 1) << c.ridge;
    W().Manager().ReleaseEntitySlot(e);
  }
}

TEST_F(SightTest, ALiveBuildingBlocksBelowItsTopADeadOneOnlyAtItsBase) {
  SEntity* building = Unit(TT_BUILDING, 0, 23, 20);
  ASSERT_NE(building, nullptr);
  building->Id.kind = 3;
  ASSERT_NE(building->apData[ED_SQUAREBASE], nullptr);
  struct SCase {
    float hp;
    BYTE seen;
  };
  for (const SCase& c : {SCase{50.0f, 0}, SCase{0.0f, 1}}) {
    ClearCache();
    building->fHp = c.hp;
    SEntity* e = Seer(18, 20, 9);
    g_pCASight->UpdateSight(e);
    EXPECT_EQ(Lit(1, 27, 20), c.seen) << c.hp;
    EXPECT_EQ(Lit(1, 19, 20), 1) << c.hp;
    W().Manager().ReleaseEntitySlot(e);
  }
}

// An enemy unit does not hide the cell it stands in from a seer on the
// ground: it is seen there, while it still hides the cells behind it; one
// out of range stays unseen.
TEST_F(SightTest, AnEnemyUnitInRangeIsSeenAndHidesOnlyWhatIsBehindIt) {
  SEntity* near = Unit(TT_SOLDIER, 0, 24, 20);
  SEntity* behind = Unit(TT_SOLDIER, 0, 26, 20);
  SEntity* far = Unit(TT_SOLDIER, 0, 20, 28);
  ASSERT_NE(near, nullptr);
  ASSERT_NE(behind, nullptr);
  ASSERT_NE(far, nullptr);
  ASSERT_NE(near->pAreaEntity, nullptr);
  SEntity* e = Seer(20, 20, 6);
  g_pCASight->UpdateSight(e);
  struct SCase {
    SEntity* enemy;
    LONG x;
    LONG y;
    BYTE lit;
  };
  for (const SCase& c : {SCase{near, 24, 20, 1}, SCase{behind, 26, 20, 0}, SCase{far, 20, 28, 0}}) {
    EXPECT_EQ(Lit(1, c.x, c.y), c.lit) << c.x << "," << c.y;
    EXPECT_EQ(IsEntityVisibleToPlayer(c.enemy, 1), c.lit != 0) << c.x << "," << c.y;
    EXPECT_FALSE(IsEntityVisibleToPlayer(c.enemy, 2)) << "a player without sight there";
  }
  // The seer's own side: the cells before the near unit are seen.
  EXPECT_EQ(Lit(1, 23, 20), 1);
}

TEST_F(SightTest, AnAirEntityMarksEveryCellInRangeUntested) {
  for (LONG y = 10; y < 30; ++y) SetHeight(22, y, 100.0f);  // a wall
  SEntity* e = Seer(20, 20, 5);
  e->ucLayer = 1;
  g_pCASight->UpdateSight(e);
  EXPECT_EQ(Lit(1, 25, 20), 1);
  EXPECT_EQ(Lit(1, 24, 23), 1);
  e->ucLayer = 0;
  g_pCASight->UpdateSight(e);
  EXPECT_EQ(Lit(1, 25, 20), 0);
  EXPECT_EQ(Lit(1, 22, 20), 1);  // the wall itself is seen
  // Near the map's edge only the cells inside are marked.
  SEntity* edge = Seer(1, 1, 5);
  edge->ucLayer = 1;
  g_pCASight->UpdateSight(edge);
  EXPECT_EQ(Lit(1, 0, 0), 1);
}

TEST_F(SightTest, ModeTwoKeepsCountsButTellsExplorationAndFog) {
  CLocalFogGrid fog(Map(), kTestMapSize, kTestMapSize);
  g_pLocalFogGrid = &fog;
  g_lVisibilityMode = kVisibilityModeAllVisible;
  SEntity* e = Seer(20, 20, 3);
  g_pCASight->UpdateSight(e);
  EXPECT_EQ(Lit(1, 21, 20), 0);
  EXPECT_TRUE(Grid()->GetPlayerView(1)->IsExplored(21, 20));
  EXPECT_EQ(fog.GetCount(21, 20), 4);  // the four cells around the vertex
  EXPECT_EQ(fog.GetCurrent(21, 20), 4);
  g_pCASight->ClearMarks(e);
  EXPECT_EQ(fog.GetCount(21, 20), 0);
  // Hiding keeps the refreshed state as the previous one; the next refresh
  // brings the current state down.
  EXPECT_EQ(fog.GetPrevious(21, 20), 4);
  fog.Reveal(21, 20);
  EXPECT_EQ(fog.GetCurrent(21, 20), 1);
  g_lVisibilityMode = kVisibilityModeNormal;
  g_pLocalFogGrid = nullptr;
}

TEST_F(SightTest, TheCacheNibbleOnlyGrowsAndStopsAtFifteen) {
  SEntity* e = Seer(30, 30, 29);
  g_pCASight->UpdateSight(e);
  const DWORD word = *Grid()->GetSightCacheWord(30, 30);
  for (int k = 0; k < kSightOctantCount; ++k) EXPECT_EQ((word >> (4 * k)) & 0xF, kSightCacheMaxNibble) << k;
  // A wall now: the nibbles stay; the cached cells are marked untested
  // (the cache assumes the terrain it was made on).
  for (LONG y = 20; y < 40; ++y) SetHeight(33, y, 100.0f);
  g_pCASight->UpdateSight(e);
  EXPECT_EQ(*Grid()->GetSightCacheWord(30, 30), word);
  EXPECT_EQ(Lit(1, 34, 30), 1);
  // From a cell behind a nearby wall the nibble grows only a little.
  ClearCache();
  for (LONG y = 20; y < 40; ++y) SetHeight(36, y, 100.0f);
  g_pCASight->UpdateSight(e);
  const DWORD east = *Grid()->GetSightCacheWord(30, 30);
  EXPECT_LT(east, word);
}

TEST_F(SightTest, ACountReachingTwoHundredFiftyFiveWithdrawsTheUpdate) {
  Grid()->GetPlayerView(1)->GetCell(21, 20)->ucLitCount = 254;
  SEntity* e = Seer(20, 20, 3);
  g_pCASight->UpdateSight(e);
  EXPECT_EQ(Lit(1, 21, 20), 254);
  EXPECT_EQ(Lit(1, 20, 20), 0);
  EXPECT_EQ(AllCounts(), 254u);
  Grid()->GetPlayerView(1)->GetCell(21, 20)->ucLitCount = 0;
  g_pCASight->UpdateSight(e);
  EXPECT_EQ(Lit(1, 21, 20), 1);
}

TEST_F(SightTest, ReleaseWithdrawsEveryCountOfEveryPlayer) {
  for (LONG y = 10; y < 30; ++y) SetHeight(24, y, 6.0f);
  SEntity* a = Seer(20, 20, 9);
  SEntity* b = Seer(22, 21, 7);
  CSightPart* pa = CASight::GetSightPart(a);
  pa->m_Flags.Add(2);  // a detector
  g_pCASight->ShareWith(a, 2);
  g_pCASight->UpdateSight(a);
  g_pCASight->UpdateSight(b);
  EXPECT_GT(AllCounts(), 0u);
  EXPECT_EQ(Grid()->GetPlayerView(2)->GetCell(20, 20)->GetDetectorCount(), 1);
  EXPECT_EQ(Lit(1, 21, 20), 2);
  pa->ReleaseRecords();
  CASight::GetSightPart(b)->ReleaseRecords();
  EXPECT_EQ(AllCounts(), 0u);
}

TEST_F(SightTest, SightGroups) {
  SEntity* e = Seer(20, 20, 2);
  CSightPart* part = CASight::GetSightPart(e);
  ASSERT_EQ(part->m_aucGroups[0], 1);  // the owner
  EXPECT_EQ(part->m_aucGroups[1], kSightGroupFree);
  part->m_aucGroups[0] = 1;
  part->m_aucGroups[1] = 3;
  part->m_aucGroups[2] = 5;
  part->RemoveSightGroup(3);
  EXPECT_EQ(part->m_aucGroups[0], 1);
  EXPECT_EQ(part->m_aucGroups[1], 5);
  EXPECT_EQ(part->m_aucGroups[2], kSightGroupFree);
  part->RemoveSightGroup(5);
  // Sharing with a listed player changes nothing, the marks stay.
  g_pCASight->UpdateSight(e);
  const DWORD counts = AllCounts();
  g_pCASight->ShareWith(e, 1);
  EXPECT_EQ(AllCounts(), counts);
  EXPECT_EQ(part->m_aucGroups[1], kSightGroupFree);
  // Sharing with player 2 marks for it on the next update; unsharing
  // withdraws.
  g_pCASight->ShareWith(e, 2);
  EXPECT_TRUE(g_pCASight->IsSharedWith(e, 2));
  g_pCASight->UpdateSight(e);
  EXPECT_EQ(Lit(2, 20, 20), 1);
  g_pCASight->UnshareWith(e, 2);
  EXPECT_EQ(Lit(2, 20, 20), 0);
  EXPECT_FALSE(g_pCASight->IsSharedWith(e, 2));
}

TEST_F(SightTest, AUnitOfSlotTwelveNeverUpdates) {
  SEntity* e = Unit(TT_SOLDIER, 12, 20, 20);
  ASSERT_NE(e, nullptr);
  CSightPart* part = CASight::GetSightPart(e);
  ASSERT_NE(part, nullptr);
  part->Step();
  EXPECT_EQ(part->m_pViewMarker, nullptr);
}

// Standing, every cell moved re-marks; moving, every second one.
TEST_F(SightTest, MovingReMarksEverySecondCellStandingEveryCell) {
  SEntity* e = Seer(10, 20, 3);
  CSightPart* part = CASight::GetSightPart(e);
  CAttributePart* move = g_pCAMove->GetPart(e);
  ASSERT_NE(move, nullptr);
  struct SCase {
    bool moving;
    int updates;
  };
  for (const SCase& c : {SCase{false, 6}, SCase{true, 3}}) {
    part->ReleaseRecords();
    e->fpCenterPos.x = 20.0f;
    part->SetActionState(0);
    part->Step();
    ASSERT_NE(part->m_pViewMarker, nullptr);
    int updates = 0;
    SHORT eye = part->m_pViewMarker->m_sEyeX;
    for (int frame = 1; frame <= 6; ++frame) {
      if (c.moving) move->SetState(CThinker::ACTION);
      else move->SetIdle();
      e->fpCenterPos.x = 20.0f + 2.0f * static_cast<float>(frame);
      part->SetActionState(0);
      part->Step();
      if (part->m_pViewMarker->m_sEyeX != eye) ++updates;
      eye = part->m_pViewMarker->m_sEyeX;
    }
    EXPECT_EQ(updates, c.updates) << c.moving;
  }
  move->SetIdle();
}

TEST_F(SightTest, TheViewLastsOneHundredTwentyFramesAfterDeathWithKeepAfterDeath) {
  SEntity* e = Seer(20, 20, 2);
  CSightPart* part = CASight::GetSightPart(e);
  part->Step();
  ASSERT_NE(part->m_pViewMarker, nullptr);
  g_pCASight->SetKeepAfterDeath(e, 1);
  e->DeadTime = 100 * 33;
  m_pWorld->SetFrame(220);
  part->Step();
  EXPECT_NE(part->m_pViewMarker, nullptr);
  EXPECT_EQ(Lit(1, 20, 20), 1);
  m_pWorld->SetFrame(221);
  part->Step();
  EXPECT_EQ(part->m_pViewMarker, nullptr);
  EXPECT_EQ(AllCounts(), 0u);
  // Without keep-after-death the view goes at once.
  SEntity* other = Seer(30, 30, 2);
  CSightPart* otherPart = CASight::GetSightPart(other);
  otherPart->Step();
  other->DeadTime = 221 * 33;
  otherPart->Step();
  EXPECT_EQ(otherPart->m_pViewMarker, nullptr);
}

// A seeing unit that dies takes its marks off the map when its Die data
// enters the dead state, before its corpse time.
TEST_F(SightTest, ADyingUnitsSightIsRemovedWhenItsDieDataTurnsDead) {
  SEntity* e = Seer(20, 20, 4);
  g_pCASight->UpdateSight(e);
  ASSERT_EQ(Lit(1, 20, 20), 1);
  g_pCADie->Kill(e, 0, 0, nullptr, 255);
  for (int frame = 0; frame < 3 && AllCounts() != 0; ++frame) g_pCADie->Run();
  EXPECT_EQ(AllCounts(), 0u);
  EXPECT_NE(e->DeadTime, 0u);
  EXPECT_TRUE(e->Id.IsValid()) << "the corpse is still in the table";
}

// A level carried by an entity standing in sight: the carrier's centre cell
// stands for the carried level's centre, and unmarking finds the same cells.
TEST_F(SightTest, ACarriedLevelIsMarkedAndUnmarkedThroughOneProjection) {
  SEntity* carrier = Unit(TT_BUILDING, 0, 23, 20);
  ASSERT_NE(carrier, nullptr);
  ASSERT_EQ(carrier->apData[ED_ONSHELTER], nullptr);
  CMap carriedMap(8, 8, nullptr);
  CMapGrid* carriedGrid = new CMapGrid(&carriedMap);
  carriedGrid->InitPlayerViews(0x7);
  SOnShelterData shelter{&carriedMap, carriedGrid, EntityId(), EntityId()};
  carrier->apData[ED_ONSHELTER] = &shelter;
  ASSERT_TRUE(carrier->IsShelterWorld());
  SEntity* e = Seer(20, 20, 6);
  g_pCASight->UpdateSight(e);
  CPlayerVisibilityLayer* carried = carriedGrid->GetPlayerView(1);
  // The carrier's own cell is seen in the carried level at its centre.
  EXPECT_EQ(carried->GetCell(4, 4)->ucLitCount, 1);
  EXPECT_TRUE(carried->IsExplored(4, 4));
  DWORD marked = 0;
  for (DWORD i = 0; i < 64; ++i) marked += carried->m_pCells[i].ucLitCount;
  EXPECT_GE(marked, 1u);
  EXPECT_EQ(CASight::GetSightPart(e)->m_pViewMarker->m_Sets.size(), 2u);
  // The carrier moves one cell before the marks are withdrawn: they go
  // where they were made.
  carrier->fpCenterPos.x += 2.0f;
  g_pCASight->ClearMarks(e);
  for (DWORD i = 0; i < 64; ++i) EXPECT_EQ(carried->m_pCells[i].ucLitCount, 0) << i;
  carrier->fpCenterPos.x -= 2.0f;
  CASight::GetSightPart(e)->ReleaseRecords();
  carrier->apData[ED_ONSHELTER] = nullptr;
}

TEST_F(SightTest, RelationChangeModeZeroGivesExplorationAndStamps) {
  SEntity* e = Seer(20, 20, 2);
  g_pCASight->UpdateSight(e);
  CPlayerVisibilityLayer* a = Grid()->GetPlayerView(1);
  CPlayerVisibilityLayer* b = Grid()->GetPlayerView(2);
  ASSERT_TRUE(a->IsExplored(21, 20));
  ASSERT_FALSE(b->IsExplored(21, 20));
  ASSERT_NE(a->GetCell(21, 20)->ucStamp, 0);
  g_pCASight->OnRelationChanged(1, 2, 0);
  EXPECT_TRUE(b->IsExplored(21, 20));
  // Sharing withdrew a's marks first (a fade began); b has a's stamp.
  EXPECT_EQ(b->GetCell(21, 20)->ucStamp, a->GetCell(21, 20)->ucStamp);
  EXPECT_NE(b->GetCell(21, 20)->ucStamp, 0);
  EXPECT_FALSE(b->IsExplored(30, 30));
  EXPECT_TRUE(g_pCASight->IsSharedWith(e, 2));
  g_pCASight->OnRelationChanged(1, 2, 1);
  EXPECT_FALSE(g_pCASight->IsSharedWith(e, 2));
  g_pCASight->OnRelationChanged(1, 1, 0);  // a player and itself: nothing
  EXPECT_FALSE(g_pCASight->IsSharedWith(e, 2));
}

TEST_F(SightTest, PartRecordRoundTrips) {
  SEntity* e = Seer(20, 20, 7);
  CSightPart* part = CASight::GetSightPart(e);
  part->m_lLevelRange = 3;
  part->m_dwKeepAfterDeath = 9;
  part->m_dwFadeInStart = 0x01020304;
  part->m_dwFadeOutEnd = 5;
  part->AddSightGroup(4);
  CWorldStream out(1);
  part->SerializePart(out);
  ASSERT_EQ(out.GetBuffer().size(), kSightPartRecordSize);
  const std::vector<BYTE> bytes(out.GetBuffer().begin(), out.GetBuffer().end());
  EXPECT_EQ(bytes[0], 7);
  EXPECT_EQ(bytes[12], 0x04);
  EXPECT_EQ(bytes[15], 0x01);
  EXPECT_EQ(bytes[20], 1);
  EXPECT_EQ(bytes[21], 4);
  EXPECT_EQ(bytes[22], kSightGroupFree);
  SEntity* f = Seer(30, 30, 1);
  CSightPart* read = CASight::GetSightPart(f);
  CWorldStream in(0, bytes.data(), bytes.size());
  read->SerializePart(in);
  EXPECT_EQ(read->m_lSightRange, 7);
  EXPECT_EQ(read->m_lLevelRange, 3);
  EXPECT_EQ(read->m_dwKeepAfterDeath, 9u);
  EXPECT_EQ(read->m_dwFadeInStart, 0x01020304u);
  EXPECT_TRUE(read->HasSightGroup(4));
}

// The marked view goes with the record: a part read from it marks its view
// from the saved centre (where the walker stood when its view was last
// marked), not from where the entity stands now; the entity keeps its own
// position. A record of a part without a view marks nothing.
TEST_F(SightTest, ALoadedPartMarksItsViewFromTheSavedCentre) {
  SEntity* e = Seer(20, 20, 3);
  CSightPart* part = CASight::GetSightPart(e);
  part->UpdateView();
  EXPECT_GT(Lit(1, 20 + 3, 20), 0);
  CWorldStream out(1);
  part->SerializePart(out);
  const std::vector<BYTE> bytes(out.GetBuffer().begin(), out.GetBuffer().end());
  ASSERT_GT(bytes.size(), kSightPartRecordSize + 1 + kSightMarkerRecordSize);
  EXPECT_EQ(bytes[kSightPartGroupsRecordSize], 1);
  // Another seer far off takes the record, then the block load ends.
  SEntity* f = Seer(40, 40, 3);
  CSightPart* read = CASight::GetSightPart(f);
  CWorldStream in(3, bytes.data(), bytes.size());
  read->SerializePart(in);
  const Vec3 standing = f->fpCenterPos;
  g_pCASight->OnBlocksLoaded();
  EXPECT_EQ(std::memcmp(&f->fpCenterPos, &standing, sizeof standing), 0);
  // Player 1 sees twice round (20, 20) now (both views), nothing round
  // (40, 40) but what f's own record marked before (none: never stepped).
  EXPECT_EQ(Lit(1, 20 + 3, 20), 2);
  EXPECT_EQ(Lit(1, 40 + 3, 40), 0);
  // A second end of a load marks nothing more.
  g_pCASight->OnBlocksLoaded();
  EXPECT_EQ(Lit(1, 20 + 3, 20), 2);
  // Without a marked view: nothing is marked at the load's end.
  SEntity* g = Seer(50, 50, 3);
  CWorldStream outG(1);
  CASight::GetSightPart(g)->SerializePart(outG);
  EXPECT_EQ(outG.GetBuffer()[kSightPartGroupsRecordSize], 0);
  SEntity* h = Seer(10, 50, 3);
  CWorldStream inH(3, outG.GetBuffer().data(), outG.GetBuffer().size());
  CASight::GetSightPart(h)->SerializePart(inH);
  g_pCASight->OnBlocksLoaded();
  EXPECT_EQ(Lit(1, 10 + 3, 50), 0);
  EXPECT_EQ(Lit(1, 50 + 3, 50), 0);
}

// A view byte other than 0 and 1 or a centre that is no number fails with
// 0x80048811 and leaves the part as it was; a cut record gives 0x80048005.
TEST_F(SightTest, ABadViewInTheRecordFailsTheRead) {
  SEntity* e = Seer(20, 20, 3);
  CSightPart* part = CASight::GetSightPart(e);
  part->UpdateView();
  CWorldStream out(1);
  part->SerializePart(out);
  const std::vector<BYTE> bytes(out.GetBuffer().begin(), out.GetBuffer().end());
  auto readCode = [&](const std::vector<BYTE>& record) -> DWORD {
    SEntity* f = Seer(40, 40, 5);
    CWorldStream in(3, record.data(), record.size());
    try {
      CASight::GetSightPart(f)->SerializePart(in);
    } catch (CXxxException& x) {
      EXPECT_EQ(CASight::GetSightPart(f)->m_lSightRange, 5);
      return x.GetCode();
    }
    return 0;
  };
  EXPECT_EQ(readCode(bytes), 0u);
  std::vector<BYTE> two = bytes;
  two[kSightPartGroupsRecordSize] = 2;
  EXPECT_EQ(readCode(two), XXX_E_BADFORMAT);
  std::vector<BYTE> none = bytes;
  const float nan = std::nanf("");
  std::memcpy(&none[kSightPartGroupsRecordSize + 5], &nan, sizeof nan);
  EXPECT_EQ(readCode(none), XXX_E_BADFORMAT);
  for (std::size_t cut : {kSightPartGroupsRecordSize, kSightPartRecordSize - 1}) {
    const std::vector<BYTE> shorter(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(readCode(shorter), XXX_E_STREAMREAD) << cut;
  }
}

// Read from a game's save, the end of a fade out lies at most the fade's
// length after the save's frame: at the limit it is taken, one past it is
// refused with 0x80048811 and the part keeps what it had.
TEST_F(SightTest, AFadeOutEndingPastItsLengthIsRefused) {
  SEntity* e = Seer(20, 20, 3);
  CWorldStream out(1);
  CASight::GetSightPart(e)->SerializePart(out);
  const std::vector<BYTE> bytes(out.GetBuffer().begin(), out.GetBuffer().end());
  const DWORD now = XxxGetGameServerFrame();
  std::vector<DWORD> remap(kLoadRemapSize, 0);
  DWORD* const before = g_pLoadRemap;
  g_pLoadRemap = remap.data();
  for (const auto& [end, code] : {std::pair{now + kSightFadeOutFrames, 0u},
                                  std::pair{now + kSightFadeOutFrames + 1, XXX_E_BADFORMAT}, std::pair{1u, 0u}}) {
    SCOPED_TRACE(end - now);
    std::vector<BYTE> record = bytes;
    for (int i = 0; i < 4; ++i) record[16 + static_cast<std::size_t>(i)] = static_cast<BYTE>(end >> (8 * i));
    SEntity* f = Seer(40, 40, 5);
    CSightPart* part = CASight::GetSightPart(f);
    part->m_dwFadeOutEnd = 7;
    CWorldStream in(3, record.data(), record.size());
    DWORD got = 0;
    try {
      part->SerializePart(in);
    } catch (CXxxException& x) {
      got = x.GetCode();
    }
    EXPECT_EQ(got, code);
    EXPECT_EQ(part->m_dwFadeOutEnd, code == 0 ? end : 7u);
    EXPECT_EQ(part->m_lSightRange, code == 0 ? 3 : 5);
  }
  g_pLoadRemap = before;
}

// A record with a marked view made by hand from the layout: one marker, eye
// (20, 20), range 3, octant 1 fast up to 1, and two cells past the fast
// parts. The load marks exactly those cells for the part's one group.
namespace {

void PutU16(std::vector<BYTE>& b, WORD v) {
  b.push_back(static_cast<BYTE>(v));
  b.push_back(static_cast<BYTE>(v >> 8));
}
void PutU32(std::vector<BYTE>& b, DWORD v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// The 60 bytes before the markers: range 3, no level range, groups {1},
// view marked from (41, 41, 0).
std::vector<BYTE> SightRecordHead() {
  std::vector<BYTE> b;
  PutU32(b, 3);
  for (int i = 0; i < 4; ++i) PutU32(b, 0);
  b.push_back(1);
  for (int i = 1; i < kSightGroupCount; ++i) b.push_back(kSightGroupFree);
  b.push_back(1);
  const float centre[3] = {41.0f, 41.0f, 0.0f};
  for (float f : centre) {
    DWORD bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    PutU32(b, bits);
  }
  return b;
}

struct SHandMark {
  WORD index;
  BYTE octant;
  BYTE bits;
};

// One marker at (20, 20) with the range, fast ranges and cells given; the
// count written is `count` (the cells' number unless told).
// The carried levels' part follows: no level unless `carried` gives it
// whole (count included).
std::vector<BYTE> SightRecordWith(BYTE markers, BYTE range, const std::vector<BYTE>& fast,
                                  const std::vector<SHandMark>& cells, DWORD count = 0xFFFFFFFFu,
                                  const std::vector<BYTE>& carried = {}) {
  std::vector<BYTE> b = SightRecordHead();
  b.push_back(markers);
  PutU16(b, 20);
  PutU16(b, 20);
  b.push_back(range);
  for (int k = 0; k < kSightOctantCount; ++k) b.push_back(k < static_cast<int>(fast.size()) ? fast[k] : 0);
  PutU32(b, count == 0xFFFFFFFFu ? static_cast<DWORD>(cells.size()) : count);
  for (const SHandMark& c : cells) {
    PutU16(b, c.index);
    b.push_back(c.octant);
    b.push_back(c.bits);
  }
  if (carried.empty())
    PutU32(b, 0);
  else
    b.insert(b.end(), carried.begin(), carried.end());
  return b;
}

// The carried levels' part: `levels` levels of the carrier in slot 9
// (unique 9), shifted by (1, -2), each with the cells given; the count
// written is `count` (the levels' number unless told).
std::vector<BYTE> SightCarriedLevels(DWORD levels, const std::vector<SHandMark>& cells, DWORD count = 0xFFFFFFFFu) {
  std::vector<BYTE> b;
  PutU32(b, count == 0xFFFFFFFFu ? levels : count);
  for (DWORD i = 0; i < levels; ++i) {
    b.push_back(1);
    b.push_back(0);
    PutU16(b, 9);
    PutU32(b, 9);
    PutU16(b, 1);
    PutU16(b, static_cast<WORD>(-2));
    PutU32(b, static_cast<DWORD>(cells.size()));
    for (const SHandMark& c : cells) {
      PutU16(b, c.index);
      b.push_back(c.octant);
      b.push_back(c.bits);
    }
  }
  return b;
}

}  // namespace

TEST_F(SightTest, AHandMadeMarkedViewRecordMarksItsCells) {
  const SSightOctant* octants = GetSightOctants();
  ASSERT_NE(octants, nullptr);
  const LONG fastEnd = octants[1].aiCount[1];
  ASSERT_LT(fastEnd + 1, octants[1].aiCount[3]);
  const std::vector<BYTE> record = SightRecordWith(
      1, 3, {0, 1}, {{static_cast<WORD>(octants[0].aiCount[3] - 1), 0, 1}, {static_cast<WORD>(fastEnd + 1), 1, 3}});
  ASSERT_EQ(record.size(), kSightPartRecordSize + 1 + kSightMarkerRecordSize + 2 * kSightSavedMarkBytes);
  SEntity* e = Seer(40, 40, 5);
  CSightPart* part = CASight::GetSightPart(e);
  CWorldStream in(3, record.data(), record.size());
  part->SerializePart(in);
  EXPECT_EQ(part->m_lSightRange, 3);
  EXPECT_EQ(AllCounts(), 0u);
  g_pCASight->OnBlocksLoaded();
  // The fast part of octant 1 and the two cells, nothing else.
  DWORD expected = 0;
  for (LONG c = 0; c < fastEnd; ++c) {
    const RangeLine& entry = octants[1].pEntries[c];
    EXPECT_GE(Lit(1, 20 + entry.dx, 20 + entry.dy), 1) << c;
    ++expected;
  }
  const RangeLine& far0 = octants[0].pEntries[octants[0].aiCount[3] - 1];
  const RangeLine& far1 = octants[1].pEntries[fastEnd + 1];
  EXPECT_GE(Lit(1, 20 + far0.dx, 20 + far0.dy), 1);
  EXPECT_GE(Lit(1, 20 + far1.dx, 20 + far1.dy), 1);
  EXPECT_EQ(AllCounts(), expected + 2);
  ASSERT_NE(part->m_pViewMarker, nullptr);
  EXPECT_EQ(part->m_pViewMarker->m_sEyeX, 20);
  EXPECT_EQ(part->m_pViewMarker->m_lRange, 3);
  // Written again, the marks give the same bytes.
  CWorldStream out(1);
  part->SerializePart(out);
  EXPECT_EQ(std::vector<BYTE>(out.GetBuffer().begin(), out.GetBuffer().end()), record);
  // Withdrawn, nothing stays lit.
  part->ClearMarks();
  EXPECT_EQ(AllCounts(), 0u);
}

// Bad markers: the exact code, and the part keeps its range and takes no
// marks. The count is tested at its limit and one past.
TEST_F(SightTest, ABadMarkerInTheRecordFailsTheRead) {
  const SSightOctant* octants = GetSightOctants();
  ASSERT_NE(octants, nullptr);
  const WORD last = static_cast<WORD>(octants[0].aiCount[3] - 1);
  const WORD fastEnd = static_cast<WORD>(octants[1].aiCount[1]);
  const SHandMark good{last, 0, 1};
  struct SCase {
    const char* what;
    std::vector<BYTE> record;
    DWORD code;
  };
  std::vector<SHandMark> atLimit(kSightSavedMarkLimit, good);
  std::vector<BYTE> cut = SightRecordWith(1, 3, {}, {good});
  cut.pop_back();
  std::vector<BYTE> cutInMarker = SightRecordWith(1, 3, {}, {});
  cutInMarker.resize(kSightPartRecordSize + 1 + 6);
  std::vector<BYTE> noMarkers = SightRecordHead();
  const std::vector<SCase> cases = {
      {"good", SightRecordWith(1, 3, {}, {good}), 0},
      {"16,000 cells", SightRecordWith(1, 3, {}, atLimit), 0},
      {"16,001 cells", SightRecordWith(1, 3, {}, {good}, kSightSavedMarkLimit + 1), XXX_E_BADFORMAT},
      {"count past the bytes", SightRecordWith(1, 3, {}, {good}, 3), XXX_E_STREAMREAD},
      {"no marker", SightRecordWith(0, 3, {}, {good}), XXX_E_BADFORMAT},
      {"three markers", SightRecordWith(3, 3, {}, {good}), XXX_E_BADFORMAT},
      {"range 29", SightRecordWith(1, 29, {}, {good}), 0},
      {"range 30", SightRecordWith(1, 30, {}, {good}), XXX_E_BADFORMAT},
      {"fast at the range", SightRecordWith(1, 3, {3}, {}), 0},
      {"fast past the range", SightRecordWith(1, 3, {4}, {}), XXX_E_BADFORMAT},
      {"octant 8", SightRecordWith(1, 3, {}, {{0, 8, 1}}), XXX_E_BADFORMAT},
      {"no bits", SightRecordWith(1, 3, {}, {{last, 0, 0}}), XXX_E_BADFORMAT},
      {"bits 4", SightRecordWith(1, 3, {}, {{last, 0, 4}}), XXX_E_BADFORMAT},
      {"index at the range's end", SightRecordWith(1, 3, {}, {{static_cast<WORD>(last + 1), 0, 1}}),
       XXX_E_BADFORMAT},
      {"index in the fast part", SightRecordWith(1, 3, {0, 1}, {{static_cast<WORD>(fastEnd - 1), 1, 1}}),
       XXX_E_BADFORMAT},
      {"index first past the fast part", SightRecordWith(1, 3, {0, 1}, {{fastEnd, 1, 1}}), 0},
      {"a cell where the fast part is whole", SightRecordWith(1, 3, {3}, {{last, 0, 1}}), XXX_E_BADFORMAT},
      {"a carried level", SightRecordWith(1, 3, {}, {good}, 0xFFFFFFFFu, SightCarriedLevels(1, {good})), 0},
      {"256 carried levels", SightRecordWith(1, 3, {}, {}, 0xFFFFFFFFu, SightCarriedLevels(256, {})), 0},
      {"257 carried levels", SightRecordWith(1, 3, {}, {}, 0xFFFFFFFFu, SightCarriedLevels(1, {}, 257)),
       XXX_E_BADFORMAT},
      {"carried levels past the bytes", SightRecordWith(1, 3, {}, {}, 0xFFFFFFFFu, SightCarriedLevels(1, {}, 2)),
       XXX_E_STREAMREAD},
      {"a carried cell in the fast part",
       SightRecordWith(1, 3, {0, 1}, {}, 0xFFFFFFFFu, SightCarriedLevels(1, {{static_cast<WORD>(fastEnd - 1), 1, 1}})),
       XXX_E_BADFORMAT},
      {"a carried cell with bits 4", SightRecordWith(1, 3, {}, {}, 0xFFFFFFFFu, SightCarriedLevels(1, {{last, 0, 4}})),
       XXX_E_BADFORMAT},
      {"cut in a cell", cut, XXX_E_STREAMREAD},
      {"cut in the marker", cutInMarker, XXX_E_STREAMREAD},
      {"cut before the markers", noMarkers, XXX_E_STREAMREAD},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    SEntity* f = Seer(40, 40, 5);
    CSightPart* part = CASight::GetSightPart(f);
    CWorldStream in(3, c.record.data(), c.record.size());
    DWORD code = 0;
    try {
      part->SerializePart(in);
    } catch (CXxxException& x) {
      code = x.GetCode();
    }
    EXPECT_EQ(code, c.code);
    if (code != 0) {
      EXPECT_EQ(part->m_lSightRange, 5);
      EXPECT_TRUE(part->m_LoadedMarks.empty());
    }
    W().Manager().ReleaseEntitySlot(f);
  }
}

// A loaded game goes on with the cells the saved one had lit: a seer marked
// its view with a building standing between it and cells behind, then the
// building fell. At rest, the seer does not look again, so the cells behind
// stay dark. Saved and loaded, the view must light the same cells (working
// out line of sight again would light those behind), stay so through three
// steps at rest, and withdraw exactly what it lit.
TEST_F(SightTest, ALoadedViewLightsWhatTheSavedGameLitThroughItsNextSteps) {
  ClearCache();
  SEntity* building = Unit(TT_BUILDING, 0, 23, 20);
  ASSERT_NE(building, nullptr);
  building->Id.kind = 3;
  building->fHp = 50.0f;
  SEntity* e = Seer(18, 20, 9);
  CSightPart* part = CASight::GetSightPart(e);
  part->UpdateView();
  ASSERT_EQ(Lit(1, 27, 20), 0);
  ASSERT_EQ(Lit(1, 22, 20), 1);
  building->fHp = 0.0f;
  auto counts = [&] {
    std::vector<BYTE> lit;
    for (LONG y = 0; y < kTestMapSize; ++y)
      for (LONG x = 0; x < kTestMapSize; ++x) lit.push_back(Lit(1, x, y));
    return lit;
  };
  const std::vector<BYTE> uninterrupted = counts();
  CWorldStream out(1);
  part->SerializePart(out);
  const std::vector<BYTE> bytes(out.GetBuffer().begin(), out.GetBuffer().end());
  // The load: the marks go with the game that was, the record is read and
  // the blocks' end marks the view.
  part->ReleaseRecords();
  ASSERT_EQ(AllCounts(), 0u);
  CWorldStream in(3, bytes.data(), bytes.size());
  part->SerializePart(in);
  g_pCASight->OnBlocksLoaded();
  EXPECT_EQ(Lit(1, 27, 20), 0);
  EXPECT_EQ(counts(), uninterrupted);
  for (int frame = 0; frame < 3; ++frame) {
    part->Step();
    EXPECT_EQ(counts(), uninterrupted) << frame;
  }
  part->ClearMarks();
  EXPECT_EQ(AllCounts(), 0u);
}

// A level carried by a carrier in view: saved and loaded, the view lights
// the carried level's cells the saved game lit, where it lit them (the
// carrier has moved a cell since: marking anew would light other cells),
// and withdraws exactly those.
TEST_F(SightTest, ALoadedViewLightsTheCarriedLevelsTheSavedGameLit) {
  SEntity* carrier = Unit(TT_BUILDING, 0, 23, 20);
  ASSERT_NE(carrier, nullptr);
  CMap carriedMap(8, 8, nullptr);
  CMapGrid* carriedGrid = new CMapGrid(&carriedMap);
  carriedGrid->InitPlayerViews(0x7);
  SOnShelterData shelter{&carriedMap, carriedGrid, EntityId(), EntityId()};
  carrier->apData[ED_ONSHELTER] = &shelter;
  SEntity* e = Seer(20, 20, 6);
  CSightPart* part = CASight::GetSightPart(e);
  part->UpdateView();
  CPlayerVisibilityLayer* carried = carriedGrid->GetPlayerView(1);
  const auto counts = [&] {
    std::vector<BYTE> lit;
    for (DWORD i = 0; i < 64; ++i) lit.push_back(carried->m_pCells[i].ucLitCount);
    return lit;
  };
  const std::vector<BYTE> uninterrupted = counts();
  ASSERT_EQ(carried->GetCell(4, 4)->ucLitCount, 1);
  carrier->fpCenterPos.x += 2.0f;
  CWorldStream out(1);
  part->SerializePart(out);
  const std::vector<BYTE> bytes(out.GetBuffer().begin(), out.GetBuffer().end());
  part->ReleaseRecords();
  ASSERT_EQ(counts(), std::vector<BYTE>(64, 0));
  CWorldStream in(3, bytes.data(), bytes.size());
  part->SerializePart(in);
  g_pCASight->OnBlocksLoaded();
  EXPECT_EQ(counts(), uninterrupted);
  part->ClearMarks();
  EXPECT_EQ(counts(), std::vector<BYTE>(64, 0));
  part->ReleaseRecords();
  carrier->fpCenterPos.x -= 2.0f;
  carrier->apData[ED_ONSHELTER] = nullptr;
}

// A cell with two buildings standing in it: a ray is stopped when either of
// them reaches into it, whichever stands first in the cell's chain (the
// marking keeps one blocker's heights per cell and walks the chain of a cell
// with more).
TEST_F(SightTest, TwoBlockersInOneCellStopARayWhenEitherReachesIt) {
  SEntity* first = Unit(TT_BUILDING, 0, 23, 20);
  SEntity* second = Unit(TT_BUILDING, 0, 23, 20);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  for (SEntity* b : {first, second}) {
    b->Id.kind = 3;
    ASSERT_NE(b->apData[ED_SQUAREBASE], nullptr);
  }
  int inChain = 0;
  for (SCellNode* node = GetEntityWorld(first)->GetChainHead(23, 20); node != nullptr; node = node->pNext)
    inChain += node->pEntity == first || node->pEntity == second ? 1 : 0;
  ASSERT_GE(inChain, 2);
  struct SCase {
    float firstHp;
    float secondHp;
    BYTE seen;
  };
  for (const SCase& c : {SCase{0.0f, 0.0f, 1}, SCase{50.0f, 0.0f, 0}, SCase{0.0f, 50.0f, 0}, SCase{50.0f, 50.0f, 0}}) {
    ClearCache();
    first->fHp = c.firstHp;
    second->fHp = c.secondHp;
    SEntity* e = Seer(18, 20, 9);
    g_pCASight->UpdateSight(e);
    EXPECT_EQ(Lit(1, 27, 20), c.seen) << c.firstHp << " " << c.secondHp;
    EXPECT_EQ(Lit(1, 22, 20), 1) << c.firstHp << " " << c.secondHp;
    W().Manager().ReleaseEntitySlot(e);
  }
}

// The node as the debug centre shows it, the selection and the cursor
// standing in for the debug component.
class SightDebugNodeTest : public SightTest {
 protected:
  void SetUp() override {
    SightTest::SetUp();
    ASSERT_EQ(CreateDebugCenter(), 0);
    SetShapePageSource(&m_Source);
    SetSightPageCanvas(&m_Canvas);
    m_pNode = std::make_unique<CSightDebugNode>(nullptr);
    g_pDebugControl->SwitchOn();
    g_pDebugControl->SetCurrentPage(m_pNode.get());
    m_pNode->GetInfo()->enabled = 1;
    m_pNode->GetGroups()->enabled = 1;
  }
  void TearDown() override {
    m_pNode.reset();
    SetSightPageCanvas(nullptr);
    SetShapePageSource(nullptr);
    ReleaseDebugCenter();
    SightTest::TearDown();
  }
  // The cursor at the middle of terrain cell (x, y) of the test map.
  void CursorAt(LONG x, LONG y) {
    m_Source.hasCursor = true;
    m_Source.cursor = MapPos();
    m_Source.cursor.eidMap = W().MapEntity()->Id;
    m_Source.cursor.fp = {2.0f * static_cast<float>(x) + 0.5f, 2.0f * static_cast<float>(y) + 0.5f, 0.0f};
    m_Source.cursor.CellFromFloatFloor();
  }
  static std::string TextOf(const CDebugTextElement* element) {
    std::string text;
    element->Output(text);
    return text;
  }

  ShapePageSourceDouble m_Source;
  ShapePageCanvasRecorder m_Canvas;
  std::unique_ptr<CSightDebugNode> m_pNode;
};

TEST(SightDebugNodeMade, TheControllerMakesItsNodeWithTheDebugCentreAndTheGlobalFollowsIt) {
  EnsureShapeTable();
  {
    CAttributeTestWorld without;
    ASSERT_NE(g_pCASight, nullptr);
    EXPECT_EQ(g_pCASight->GetDebugNode(), nullptr);
    EXPECT_EQ(g_pSightDebugNode, nullptr);
  }
  ASSERT_EQ(CreateDebugCenter(), 0);
  {
    CAttributeTestWorld with;
    CSightDebugNode* node = g_pCASight->GetDebugNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(g_pSightDebugNode, node);
    EXPECT_STREQ(node->GetName(), "Sight");
    for (const char* name : {"TextInfo", "SightGroups"}) {
      const CDebugElement* element = node->FindElement(name);
      ASSERT_NE(element, nullptr) << name;
      EXPECT_TRUE(element->IsTextElement()) << name;
    }
    for (const char* name : {"Range", "SightSet", "Fog", "DetectorFog"}) {
      const CDebugElement* element = node->FindElement(name);
      ASSERT_NE(element, nullptr) << name;
      EXPECT_EQ(element->kind, CDebugElement::kKindGfx) << name;
    }
    // The in-game container's controller has a node of its own; making it
    // current points the global at that one.
    CASight* inGame = static_cast<CASight*>(with.InGame()->GetController(5));
    ASSERT_NE(inGame, nullptr);
    ASSERT_NE(inGame->GetDebugNode(), nullptr);
    inGame->MakeCurrent();
    EXPECT_EQ(g_pSightDebugNode, inGame->GetDebugNode());
    static_cast<CASight*>(with.Main()->GetController(5))->MakeCurrent();
    EXPECT_EQ(g_pSightDebugNode, node);
  }
  EXPECT_EQ(g_pSightDebugNode, nullptr);
  ReleaseDebugCenter();
}

TEST_F(SightDebugNodeTest, TextInfoTellsTheCellUnderTheMouseAndTheSelectedEntitysSight) {
  SEntity* e = Seer(20, 20, 3);
  e->strName = "Scout";
  g_pCASight->UpdateSight(e);
  CursorAt(21, 20);
  // Nothing selected: player 0's view, which the scout does not feed.
  m_pNode->Update();
  EXPECT_EQ(TextOf(m_pNode->GetInfo()), "check pos 21 20 for player 0 seen 0  fog 0  detector 0\n");
  m_Source.selected = e;
  m_pNode->Update();
  char expected[512];
  std::snprintf(expected, sizeof expected,
                "check pos 21 20 for player 1 seen 1  fog 100  detector 0\n"
                "\nEntityID: %d  Scout\n"
                "\nsight range: 3.00  base pos: 20 20\n"
                "\nshare vision:\n"
                "PlayerShare:  1\n"
                "PlayerShare:  2\n",
                static_cast<int>(e->Id.wId));
  g_pCASight->ShareWith(e, 2);
  g_pCASight->UpdateSight(e);
  m_pNode->Update();
  EXPECT_EQ(TextOf(m_pNode->GetInfo()), expected);
  // Without a mouse position and without a view record: the entity line
  // alone.
  m_Source.hasCursor = false;
  g_pCASight->Disable(e);
  CASight::GetSightPart(e)->ReleaseRecords();
  m_pNode->Update();
  std::snprintf(expected, sizeof expected, "\nEntityID: %d  Scout\n", static_cast<int>(e->Id.wId));
  EXPECT_EQ(TextOf(m_pNode->GetInfo()), expected);
}

TEST_F(SightDebugNodeTest, SightGroupsNameThePrimaryMapsGroupOfEveryExistingPlayer) {
  // Players 0 to 3 exist; 1 and 2 share one view; 0 watches through a view
  // of its own; 3 has none and looks through the all-visible one; 5 exists
  // only as a record flag without the existing bit.
  for (int p = 0; p <= 3; ++p) g_aPlayerRecords[p].dwFlags |= kPlayerFlagExisting;
  g_aPlayerRecords[0].dwFlags |= 0x100;
  g_aPlayerRecords[5].dwFlags = 0x100;
  Grid()->SharePlayerView(2, 1);
  EXPECT_EQ(GetSightGroupWord(Grid(), 1), 0x6u);
  EXPECT_EQ(GetSightGroupWord(Grid(), 0), 0x1u);
  EXPECT_EQ(GetSightGroupWord(nullptr, 0), 0u);
  m_pNode->Update();
  EXPECT_EQ(TextOf(m_pNode->GetGroups()),
            "SightGroups on PrimaryMap: \n\n"
            "0 player sightgroup: Observer\n"
            "1 player sightgroup: 0x6\n"
            "2 player sightgroup: 0x6\n"
            "3 player sightgroup: All visible\n");
}

TEST_F(SightDebugNodeTest, DrawingsShowTheRangeAndLabelTheFogAndDetectorsAroundTheMouse) {
  InstallGameMapSide();
  SEntity* e = Seer(20, 20, 3);
  CSightPart* part = CASight::GetSightPart(e);
  part->m_Flags.Add(2);  // a detector
  g_pCASight->UpdateSight(e);
  m_Source.selected = e;
  CursorAt(21, 20);
  for (int i = 0; i < CSightDebugNode::kDrawingCount; ++i) m_pNode->GetDrawing(i)->enabled = 1;
  m_pNode->GetDrawing(CSightDebugNode::kFog)->enabled = 0;
  m_pNode->Update();
  EXPECT_TRUE(m_Canvas.Of(CSightDebugNode::kFog).empty()) << "a hidden drawing is not even cleared";
  EXPECT_TRUE(m_Canvas.Of(CSightDebugNode::kSightSet).empty()) << "the sight set draws nothing";
  m_Canvas.calls.clear();
  m_pNode->GetDrawing(CSightDebugNode::kFog)->enabled = 1;
  m_pNode->Update();

  // The range: a white circle of twice the sight range (world units).
  const std::vector<ShapePageCanvasRecorder::SCall> range = m_Canvas.Of(CSightDebugNode::kRange);
  ASSERT_EQ(range.size(), 2u);
  EXPECT_EQ(range[0].what, 'C');
  EXPECT_EQ(range[1].what, 'O');
  EXPECT_EQ(range[1].size, 6.0f);
  EXPECT_EQ(range[1].colour, 0xFFFFFFFFu);
  EXPECT_EQ(range[1].a.x, e->fpCenterPos.x);
  EXPECT_EQ(range[1].a.y, e->fpCenterPos.y);

  // Fog and detectors: one label per seen cell of the 20 x 20 square, at
  // the cell's middle; the fade stamp in white, the detector count in red.
  int seen = 0;
  for (LONG y = 10; y < 30; ++y)
    for (LONG x = 11; x < 31; ++x) seen += Lit(1, x, y) != 0;
  ASSERT_GT(seen, 20);
  struct SCase {
    int element;
    const char* text;
    DWORD colour;
  };
  for (const SCase& c : {SCase{CSightDebugNode::kFog, "100", 0xFFFFFFFFu},
                         SCase{CSightDebugNode::kDetectorFog, "1", 0xFFFF0000u}}) {
    const std::vector<ShapePageCanvasRecorder::SCall> calls = m_Canvas.Of(c.element);
    ASSERT_EQ(calls.size(), static_cast<std::size_t>(seen) + 1) << c.element;
    EXPECT_EQ(calls[0].what, 'C');
    bool eyeLabelled = false;
    for (std::size_t i = 1; i < calls.size(); ++i) {
      EXPECT_EQ(calls[i].what, 'T');
      EXPECT_EQ(calls[i].text, c.text);
      EXPECT_EQ(calls[i].colour, c.colour);
      eyeLabelled |= calls[i].a.x == 41.0f && calls[i].a.y == 41.0f;
    }
    EXPECT_TRUE(eyeLabelled) << c.element;
  }

  // Cells outside the playable area get no label: the area ends at grid
  // column 40 (terrain column 20).
  Map()->m_PlayRect = {0, 0, 40, 2 * kTestMapSize - 1};
  m_Canvas.calls.clear();
  m_pNode->Update();
  int west = 0;
  for (LONG y = 10; y < 30; ++y)
    for (LONG x = 11; x <= 20; ++x) west += Lit(1, x, y) != 0;
  EXPECT_EQ(m_Canvas.Of(CSightDebugNode::kFog).size(), static_cast<std::size_t>(west) + 1);
  RemoveGameMapSide();
}

// A reveal marker carries one trigger: it names the marker, fires at once
// and every 4,900 ms, and its one script removes the marker at the firing
// 4,900 ms of game time after it was attached.
TEST_F(SightTest, ARevealMarkersTriggerRemovesItAfter4900Milliseconds) {
  W().Type(TT_TREE).etiIndex.dwUniqueId = kRevealMarkerTypeUniqueId;
  SetGlobalEntityTypes(W().Types().data(), kTestTypeCount);
  SEntity* enemy = Unit(TT_SOLDIER, 0, 40, 40);
  ASSERT_NE(enemy, nullptr);
  m_pWorld->Server()->m_iGameTime = 1000;
  SEntity* marker = g_pCASight->RevealMarker(enemy, 1);
  ASSERT_NE(marker, nullptr);
  const EntityId id = marker->Id;
  ASSERT_EQ(g_pCAOnTrigger->GetTriggerCount(marker), 1);
  CAOnTrigger::STriggerInfo info;
  ASSERT_TRUE(g_pCAOnTrigger->GetTriggerInfo(marker, 0, &info));
  const _EntityTriggerElement* trigger = info.pTrigger;
  EXPECT_TRUE(trigger->m_Creator.SameEntity(id));
  EXPECT_EQ(trigger->m_iInterval, 4900);
  EXPECT_EQ(trigger->m_dwStartTime, 1000u);
  ASSERT_NE(trigger->m_pActionChain, nullptr);
  EXPECT_EQ(trigger->m_pActionChain->GetCount(), 1);
  struct SCase {
    LONG time;
    int firings;
    bool dying;
  };
  for (const SCase& c : {SCase{1000, 1, false}, SCase{5899, 1, false}, SCase{5900, 2, true}}) {
    m_pWorld->Server()->m_iGameTime = c.time;
    g_pCAOnTrigger->StepTriggers(marker);
    EXPECT_EQ(g_pCADie->IsDying(marker), c.dying) << c.time;
    if (!c.dying) {
      EXPECT_EQ(trigger->m_iFireCount, c.firings) << c.time;
    }
  }
  // The Die data's step takes the marker out of the game.
  for (int frame = 0; frame < 3 && id.Resolve() != nullptr; ++frame) g_pCADie->Run();
  EXPECT_EQ(id.Resolve(), nullptr);
  EXPECT_TRUE(enemy->Id.IsValid());
  W().Type(TT_TREE).etiIndex.dwUniqueId = TestTypeUniqueId(TT_TREE);
  SetGlobalEntityTypes(W().Types().data(), kTestTypeCount);
}

// A marker made at game time 0 and saved at 2,000 ms still goes 4,900 ms
// after it was made once loaded: its trigger's record names no definition,
// and the load gives it the marker's script back.
TEST_F(SightTest, ALoadedRevealMarkerStillGoes4900MillisecondsAfterItWasMade) {
  W().Type(TT_TREE).etiIndex.dwUniqueId = kRevealMarkerTypeUniqueId;
  SetGlobalEntityTypes(W().Types().data(), kTestTypeCount);
  SEntity* enemy = Unit(TT_SOLDIER, 0, 40, 40);
  ASSERT_NE(enemy, nullptr);
  struct SCase {
    LONG time;
    bool dying;
  };
  for (const SCase& c : {SCase{4899, false}, SCase{4900, true}}) {
    SCOPED_TRACE(c.time);
    m_pWorld->Server()->m_iGameTime = 0;
    m_pWorld->SetFrame(m_pWorld->Server()->m_iServerFrame + static_cast<LONG>(kRevealMarkerMinFrames));
    SEntity* marker = g_pCASight->RevealMarker(enemy, 1);
    ASSERT_NE(marker, nullptr);
    g_pCAOnTrigger->StepTriggers(marker);
    m_pWorld->Server()->m_iGameTime = 2000;
    g_pCAOnTrigger->StepTriggers(marker);
    CWorldStream out(1);
    g_pCAOnTrigger->SerializeEntityData(marker, out);
    const std::vector<BYTE> saved = out.GetBuffer();
    CWorldStream in(3, saved.data(), saved.size());
    g_pCAOnTrigger->SerializeEntityData(marker, in);
    CAOnTrigger::STriggerInfo info;
    ASSERT_TRUE(g_pCAOnTrigger->GetTriggerInfo(marker, 0, &info));
    ASSERT_EQ(info.pTrigger->m_pDefinition, nullptr);
    ASSERT_NE(info.pTrigger->m_pActionChain, nullptr) << "the script is back";
    EXPECT_EQ(info.pTrigger->m_pActionChain->GetCount(), 1);
    m_pWorld->Server()->m_iGameTime = c.time;
    g_pCAOnTrigger->StepTriggers(marker);
    EXPECT_EQ(g_pCADie->IsDying(marker), c.dying);
  }
  W().Type(TT_TREE).etiIndex.dwUniqueId = TestTypeUniqueId(TT_TREE);
  SetGlobalEntityTypes(W().Types().data(), kTestTypeCount);
}

// The script acts only in an acting run of a running trigger.
TEST_F(SightTest, TheMarkersScriptDoesNothingOutsideItsTriggersActingRun) {
  SEntity* e = Seer(20, 20, 1);
  CRevealMarkerScript script;
  SActionContext context{};
  context.dwMode = 1;
  m_pWorld->Server()->m_iGameTime = 100000;
  EXPECT_EQ(g_pCAOnTrigger->m_pCurrentTrigger, nullptr);
  EXPECT_EQ(script.Execute(&context), 0u);
  _EntityTriggerElement trigger(nullptr, e->Id);
  trigger.m_pOwner = e;
  g_pCAOnTrigger->m_pCurrentTrigger = &trigger;
  context.dwMode = 2;
  script.Execute(&context);
  EXPECT_FALSE(g_pCADie->IsDying(e)) << "an evaluating run";
  context.dwMode = 1;
  script.Execute(&context);
  EXPECT_TRUE(g_pCADie->IsDying(e));
  g_pCAOnTrigger->m_pCurrentTrigger = nullptr;
}

// Relation changes before the game's first frame leave the sight alone.
TEST_F(SightTest, RelationChangesBeforeTheGameRunsChangeNothing) {
  SEntity* e = Seer(20, 20, 2);
  g_pCASight->UpdateSight(e);
  struct SCase {
    LONG frame;
    bool shared;
  };
  for (const SCase& c : {SCase{1, false}, SCase{2, true}}) {
    m_pWorld->SetFrame(c.frame);
    g_pCASight->OnRelationChanged(1, 2, 0);
    EXPECT_EQ(g_pCASight->IsSharedWith(e, 2), c.shared) << c.frame;
    EXPECT_EQ(Grid()->GetPlayerView(2)->IsExplored(20, 20), c.shared) << c.frame;
  }
}

// The view kept after death counts from the frame the Die data recorded,
// whatever the death time says.
TEST_F(SightTest, TheViewKeptAfterDeathCountsFromTheDieDatasDeathFrame) {
  m_pWorld->SetFrame(300);
  SEntity* e = Seer(20, 20, 2);
  CSightPart* part = CASight::GetSightPart(e);
  part->Step();
  g_pCASight->SetKeepAfterDeath(e, 1);
  // Died at frame 300 at game time 1 ms (frame 0 by the death time).
  CDiePart* record = const_cast<CDiePart*>(g_pCADie->GetDeathRecord(e));
  ASSERT_NE(record, nullptr);
  record->m_dwDeathFrame = 300;
  e->DeadTime = 1;
  struct SCase {
    LONG frame;
    bool kept;
  };
  for (const SCase& c : {SCase{300, true}, SCase{420, true}, SCase{421, false}}) {
    m_pWorld->SetFrame(c.frame);
    part->Step();
    EXPECT_EQ(part->m_pViewMarker != nullptr, c.kept) << c.frame;
    EXPECT_EQ(Lit(1, 20, 20), c.kept ? 1 : 0) << c.frame;
  }
}

// The fog grid made at the game's start holds what the local player sees
// already, as one that watched the marking does, and follows later marks.
TEST_F(SightTest, TheStartedFogGridIsToldWhatThePlayerSeesAlready) {
  for (LONG y = 10; y < 30; ++y) SetHeight(23, y, 8.0f);
  CLocalFogGrid watching(Map(), kTestMapSize, kTestMapSize);
  g_pLocalFogGrid = &watching;
  SEntity* a = Seer(20, 20, 6);
  SEntity* b = Seer(22, 21, 4);
  g_pCASight->UpdateSight(a);
  g_pCASight->UpdateSight(b);
  g_pLocalFogGrid = nullptr;
  CLocalFogGrid* fog = StartLocalFogGrid(Map(), Grid(), 1);
  ASSERT_NE(fog, nullptr);
  EXPECT_EQ(g_pLocalFogGrid, fog);
  EXPECT_EQ(GetLocalFogGrid(Map()), fog);
  EXPECT_EQ(fog->GetWidth(), kTestMapSize);
  int revealed = 0;
  for (LONG y = 0; y <= kTestMapSize; ++y)
    for (LONG x = 0; x <= kTestMapSize; ++x) {
      EXPECT_EQ(fog->GetCount(x, y), watching.GetCount(x, y)) << x << " " << y;
      EXPECT_EQ(fog->GetCurrent(x, y), watching.GetCurrent(x, y)) << x << " " << y;
      revealed += fog->GetCount(x, y) != 0;
    }
  EXPECT_GT(revealed, 50);
  g_pCASight->ClearMarks(a);
  g_pCASight->ClearMarks(b);
  for (LONG y = 0; y <= kTestMapSize; ++y)
    for (LONG x = 0; x <= kTestMapSize; ++x) ASSERT_EQ(fog->GetCount(x, y), 0) << x << " " << y;
  // Another player's view, or none: an empty grid.
  EXPECT_EQ(StartLocalFogGrid(Map(), Grid(), 5)->GetCount(20, 20), 0);
  EXPECT_EQ(StartLocalFogGrid(nullptr, Grid(), 1), nullptr);
  StopLocalFogGrid();
  EXPECT_EQ(g_pLocalFogGrid, nullptr);
  // A grid set from elsewhere stays.
  g_pLocalFogGrid = &watching;
  StopLocalFogGrid();
  EXPECT_EQ(g_pLocalFogGrid, &watching);
  g_pLocalFogGrid = nullptr;
}

// Cells marked from the cache's nibbles (without ray tests) are marked as
// the ray-tested walk marks them on flat ground: visible and detector
// counts of every player sharing the view, exploration and the local fog,
// also where the view reaches past the map's edge; withdrawing them leaves
// nothing.
TEST_F(SightTest, CachedCellsAreMarkedAsTheRayTestedWalkMarksThem) {
  CLocalFogGrid fog(Map(), kTestMapSize, kTestMapSize);
  g_pLocalFogGrid = &fog;
  SEntity* e = Seer(2, 3, 8);
  CASight::GetSightPart(e)->m_Flags.Add(2);  // a detector
  g_pCASight->ShareWith(e, 2);
  SEntity* other = Seer(6, 5, 4);
  g_pCASight->UpdateSight(other);
  struct SSnapshot {
    std::vector<int> values;
    bool operator==(const SSnapshot&) const = default;
  };
  auto take = [&]() {
    SSnapshot snapshot;
    for (int p = 0; p < kTestPlayerCount; ++p)
      for (LONG y = 0; y < kTestMapSize; ++y)
        for (LONG x = 0; x < kTestMapSize; ++x) {
          const CPlayerVisibilityLayer* view = Grid()->GetPlayerView(p);
          snapshot.values.push_back(Lit(p, x, y));
          snapshot.values.push_back(view->GetCell(static_cast<DWORD>(x), static_cast<DWORD>(y))->GetDetectorCount());
          snapshot.values.push_back(view->IsExplored(x, y) ? 1 : 0);
        }
    for (LONG y = 0; y <= kTestMapSize; ++y)
      for (LONG x = 0; x <= kTestMapSize; ++x) snapshot.values.push_back(fog.GetCount(x, y));
    return snapshot;
  };
  ASSERT_EQ(*Grid()->GetSightCacheWord(2, 3), 0u);
  g_pCASight->UpdateSight(e);
  const SSnapshot walked = take();
  ASSERT_NE(*Grid()->GetSightCacheWord(2, 3), 0u) << "the walk filled the cache";
  g_pCASight->UpdateSight(e);
  EXPECT_TRUE(take() == walked);
  EXPECT_EQ(Lit(2, 0, 0), 1);
  EXPECT_EQ(Lit(1, 6, 5), 2);
  g_pCASight->ClearMarks(e);
  g_pCASight->ClearMarks(other);
  EXPECT_EQ(AllCounts(), 0u);
  for (LONG y = 0; y <= kTestMapSize; ++y)
    for (LONG x = 0; x <= kTestMapSize; ++x) ASSERT_EQ(fog.GetCount(x, y), 0) << x << " " << y;
  g_pLocalFogGrid = nullptr;
}

// Units of three owners among each other on hills, where units of other
// owners stop rays short of the range. The cache lets a walk mark the near
// cells untested and start its ray tests past them, so a walk with the
// cache filled marks at least what a fully ray-tested walk marks (every
// count and every explored cell at least as high), and withdrawing its
// marks leaves every count at 0; so also after the scene changed under the
// filled cache.
TEST_F(SightTest, MixedOwnersOnHillsMarkWithTheCacheAtLeastWhatRayTestsMark) {
  for (LONG y = 0; y < kTestMapSize; ++y)
    for (LONG x = 0; x < kTestMapSize; ++x) SetHeight(x, y, static_cast<float>((x * 7 + y * 3) % 5) * 0.5f);
  std::vector<SEntity*> units;
  for (int i = 0; i < 90; ++i) {
    SEntity* e = Unit(TT_SOLDIER, static_cast<BYTE>(i % kTestPlayerCount), 2 + (i * 37) % 60, 2 + (i * 53) % 60);
    if (e == nullptr) continue;
    CASight::GetSightPart(e)->m_lSightRange = 9;
    units.push_back(e);
  }
  ASSERT_GT(units.size(), 60u);
  struct SMarks {
    std::vector<int> counts;
    std::vector<int> explored;
  };
  auto take = [&]() {
    SMarks marks;
    for (int p = 0; p < kTestPlayerCount; ++p)
      for (LONG y = 0; y < kTestMapSize; ++y)
        for (LONG x = 0; x < kTestMapSize; ++x) {
          const CPlayerVisibilityLayer* view = Grid()->GetPlayerView(p);
          const SVisibilityCell* c = view->GetCell(static_cast<DWORD>(x), static_cast<DWORD>(y));
          marks.counts.push_back(c->ucLitCount);
          marks.explored.push_back(view->IsExplored(x, y) ? 1 : 0);
        }
    return marks;
  };
  auto round = [&](bool holdAtZero) {
    for (SEntity* e : units) {
      if (holdAtZero) ClearCache();
      g_pCASight->UpdateSight(e);
    }
  };
  round(true);
  const SMarks tested = take();
  round(true);
  ASSERT_EQ(take().counts, tested.counts) << "ray-tested walks mark the same cells again";
  ClearCache();
  round(false);
  round(false);
  DWORD filled = 0;
  DWORD short_of_range = 0;
  for (LONG y = 0; y < kTestMapSize; ++y)
    for (LONG x = 0; x < kTestMapSize; ++x)
      for (int k = 0; k < kSightOctantCount; ++k) {
        const DWORD nibble = (*Grid()->GetSightCacheWord(x, y) >> (4 * k)) & 0xFu;
        if (nibble != 0) ++filled;
        if (nibble != 0 && nibble + 3 < 9) ++short_of_range;
      }
  ASSERT_GT(filled, 0u) << "the walks filled the cache";
  ASSERT_GT(short_of_range, 0u) << "some octants are blocked short of the range";
  auto expectAtLeast = [&](const SMarks& cached, const SMarks& tested, const char* scene) {
    for (std::size_t i = 0; i < cached.counts.size(); ++i) {
      ASSERT_GE(cached.counts[i], tested.counts[i]) << scene << ": player " << i / (kTestMapSize * kTestMapSize)
                                                    << " cell " << i % (kTestMapSize * kTestMapSize);
      ASSERT_GE(cached.explored[i], tested.explored[i]) << scene << ": " << i;
    }
  };
  expectAtLeast(take(), tested, "standing");
  // The scene changes under the filled cache: ridges rise across the map.
  // The nibbles stay as they were (they only grow), and what they let a
  // walk skip can only show more.
  for (LONG y = 0; y < kTestMapSize; ++y)
    for (LONG x = 5; x < kTestMapSize; x += 11) SetHeight(x, y, 4.0f);
  round(false);
  const SMarks stale = take();
  round(true);
  expectAtLeast(stale, take(), "ridges");
  for (SEntity* e : units) g_pCASight->ClearMarks(e);
  EXPECT_EQ(AllCounts(), 0u);
}

// Marking again from the same cell marks over the last marks. Mixed owners
// on hills, a unit sharing its view with a second player, a detector, the
// local fog, frames running between rounds (fade stamps), ridges rising and
// falling (cells leave and enter views), the cache emptied (the fast parts
// shrink), counts set near both ends: every round leaves the views (counts,
// flags, stamps, exploration), the fog and the cache as withdrawing every
// mark before marking again leaves them.
TEST_F(SightTest, MarkingAgainFromTheSameCellEqualsWithdrawingFirst) {
  struct SState {
    std::vector<int> values;
    bool operator==(const SState&) const = default;
  };
  auto play = [&](bool withdrawFirst) {
    m_pWorld.reset();
    SetUp();
    CLocalFogGrid fog(Map(), kTestMapSize, kTestMapSize);
    g_pLocalFogGrid = &fog;
    for (LONG y = 0; y < kTestMapSize; ++y)
      for (LONG x = 0; x < kTestMapSize; ++x) SetHeight(x, y, static_cast<float>((x * 7 + y * 3) % 5) * 0.5f);
    std::vector<SEntity*> units;
    for (int i = 0; i < 60; ++i) {
      SEntity* e = Unit(TT_SOLDIER, static_cast<BYTE>(i % kTestPlayerCount), 2 + (i * 37) % 60, 2 + (i * 53) % 60);
      if (e == nullptr) continue;
      CASight::GetSightPart(e)->m_lSightRange = 4 + i % 7;
      units.push_back(e);
    }
    EXPECT_GT(units.size(), 40u);
    g_pCASight->ShareWith(units[1], 2);
    CASight::GetSightPart(units[3])->m_Flags.Add(2);  // a detector (withdraws first)
    std::vector<SState> rounds;
    for (int round = 0; round < 7; ++round) {
      m_pWorld->SetFrame(100 + 9 * round);
      if (round == 2)
        for (LONG y = 0; y < kTestMapSize; ++y)
          for (LONG x = 5; x < kTestMapSize; x += 11) SetHeight(x, y, 4.0f);
      if (round == 3)
        for (LONG y = 0; y < kTestMapSize; y += 2)
          for (LONG x = 5; x < kTestMapSize; x += 11) SetHeight(x, y, 0.0f);
      if (round == 4) ClearCache();
      if (round == 5)
        for (LONG x = 0; x < kTestMapSize; x += 3) {
          Grid()->GetPlayerView(x % kTestPlayerCount)->GetCell(static_cast<DWORD>(x), 30)->ucLitCount = 254;
          Grid()->GetPlayerView(x % kTestPlayerCount)->GetCell(static_cast<DWORD>(x), 31)->ucLitCount = 255;
        }
      if (round == 6)
        for (LONG x = 0; x < kTestMapSize; ++x)
          for (LONG y = 30; y < 32; ++y) Grid()->GetPlayerView(x % kTestPlayerCount)->GetCell(x, y)->ucLitCount = 1;
      for (SEntity* e : units) {
        if (withdrawFirst) g_pCASight->ClearMarks(e);
        g_pCASight->UpdateSight(e);
      }
      SState state;
      for (int p = 0; p < kTestPlayerCount; ++p)
        for (LONG y = 0; y < kTestMapSize; ++y)
          for (LONG x = 0; x < kTestMapSize; ++x) {
            const CPlayerVisibilityLayer* view = Grid()->GetPlayerView(p);
            const SVisibilityCell* c = view->GetCell(static_cast<DWORD>(x), static_cast<DWORD>(y));
            state.values.insert(state.values.end(), {c->ucLitCount, c->ucFlags, c->ucStamp, view->IsExplored(x, y)});
            if (p == 0) state.values.push_back(static_cast<int>(*Grid()->GetSightCacheWord(x, y)));
          }
      for (LONG y = 0; y <= kTestMapSize; ++y)
        for (LONG x = 0; x <= kTestMapSize; ++x)
          state.values.insert(state.values.end(), {fog.GetCount(x, y), fog.GetCurrent(x, y), fog.GetPrevious(x, y)});
      rounds.push_back(state);
    }
    for (SEntity* e : units) g_pCASight->ClearMarks(e);
    g_pLocalFogGrid = nullptr;
    return rounds;
  };
  const std::vector<SState> withdrawn = play(true);
  const std::vector<SState> markedOver = play(false);
  ASSERT_EQ(withdrawn.size(), markedOver.size());
  for (std::size_t round = 0; round < withdrawn.size(); ++round)
    EXPECT_TRUE(markedOver[round] == withdrawn[round]) << "round " << round;
  EXPECT_FALSE(withdrawn[1] == withdrawn[2]) << "the ridges change the views";
}

}  // namespace
