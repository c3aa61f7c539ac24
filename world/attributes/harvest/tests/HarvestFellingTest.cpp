// Felling, claims and the places of dying workers: a worker fells a
// standing tree with its axe before it takes wood from it; the tree falls
// and stays; the workers' claims are counted on the resources; a worker
// that dies gives its place back.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include "gameserver/players/PlayerRecords.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/grid/MapGrid.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/combat/Damage.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/control/tests/ActionTestElements.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/attributes/harvest/tests/HarvestFellingSupport.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityRefs.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/tests/ShapeTableFixture.h"

namespace {

constexpr DWORD kFellingTakesWood = 8u << kResourceKindWood;

// Workers carry 10 and take 2 a frame, and carry an axe of range 1.5 that
// takes 7 hit points a blow; trees of the world's slot hold 100 wood and 21
// hit points (three blows).
struct HarvestFellingTest : ::testing::Test {
  static void SetUpTestSuite() { EnsureShapeTable(); }
  void SetUp() override {
    w = std::make_unique<CAttributeTestWorld>();
    InstallGameMapSide();
    m_lVisibility = g_lVisibilityMode;
    g_lVisibilityMode = kVisibilityModeAllVisible;
    w->Main()->MakeCurrent();
    w->SetFrame(10);
    w->Server()->m_iGameTime = 5000;
    // The tree's fall lasts 300 ms: 9 frames.
    MakeHarvestFellingAxe(m_Axe);
    PrepareHarvestFellingTypes(w->World(), &m_Axe, SHarvestFellingValues{});
  }
  void TearDown() override {
    g_lVisibilityMode = m_lVisibility;
    RemoveGameMapSide();
    w.reset();
  }
  SEntity* Make(WORD type, SHORT x, SHORT y, BYTE owner = 1) {
    return w->World().Manager().CreateEntityAt(1, w->World().MapEntity(), CellPos{x, y, 0}, type, owner, nullptr, 0,
                                               nullptr, 0.0f);
  }
  SEntity* Home(SHORT x, SHORT y, BYTE owner = 1) {
    SEntity* home = Make(TT_BUILDING, x, y, owner);
    home->dwFlags2 |= kFellingTakesWood;
    if (OnBuildPart* site = g_pCAOnBuild->GetOnBuildPart(home)) site->Progress = 100.0f;
    return home;
  }
  SEntity* Tree(SHORT x, SHORT y) { return Make(TT_TREE, x, y, kEntityOwnerNeutral); }
  CHarvestPart* Part(const SEntity* e) { return g_pCAHarvest->GetHarvestPart(e); }
  // The worker keeps the falling tree as its target and takes wood from it
  // once it lies, within 200 frames.
  void ExpectWorksTheFallenTree(const SEntity* worker, const SEntity* tree) {
    bool worked = false;
    for (int frame = 0; frame < 200 && !worked; ++frame) {
      Frames(1);
      ASSERT_TRUE(Part(worker)->GetHarvestTarget()->target.eid.SameEntity(tree->Id)) << frame;
      worked = g_pCAOnGather->IsReady(tree) && Part(worker)->m_fCarringAmount[kResourceKindWood] > 0.0f;
    }
    EXPECT_TRUE(worked);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) w->Server()->Think();
  }
  // A worker at work on a ready tree beside it: one place and one claim
  // taken.
  void StartWorkingAReadyTree(SEntity** worker, SEntity** tree) {
    MakeHarvestTreesReady(w->World());
    *worker = Make(TT_WORKER, 20, 20);
    *tree = Tree(21, 20);
    Home(40, 20);
    ASSERT_TRUE(g_pCAHarvest->StartHarvest(*worker, *tree, 0, 0, 0));
    for (int frame = 0; frame < 60 && !g_pCAHarvest->IsHarvesting(*worker); ++frame) Frames(1);
    ASSERT_TRUE(g_pCAHarvest->IsHarvesting(*worker));
    ASSERT_EQ(g_pCAOnGather->GetWorkload(*tree), 1.0f);
    ASSERT_EQ(g_pCAOnGather->GetSpareByte(*tree), 1);
  }

  WeaponShell m_Axe;
  std::unique_ptr<CAttributeTestWorld> w;
  LONG m_lVisibility = 0;
};

TEST_F(HarvestFellingTest, AWorkerFellsAStandingTreeAndThenDeliversItsWood) {
  SEntity* worker = Make(TT_WORKER, 20, 20);
  SEntity* tree = Tree(21, 20);
  Home(34, 20);
  ASSERT_NE(CAAttack::GetWeapon(worker, 0), nullptr);
  ASSERT_FALSE(g_pCAOnGather->IsReady(tree)) << "a tree with hit points stands";
  const EntityId treeId = tree->Id;
  const float wood = g_aPlayerRecords[1].afResources[kResourceKindWood];
  ASSERT_TRUE(g_pCAHarvest->StartHarvest(worker, tree, 0, 0, 0));
  int felledAt = -1;
  int readyAt = -1;
  int deliveredAt = -1;
  bool attacked = false;
  for (int frame = 0; frame < 600 && deliveredAt < 0; ++frame) {
    Frames(1);
    attacked = attacked || CAAttack::GetTargetEntity(worker) == tree;
    if (felledAt < 0 && tree->fHp <= 0.0f) felledAt = frame;
    if (readyAt < 0 && g_pCAOnGather->IsReady(tree)) readyAt = frame;
    if (g_aPlayerRecords[1].afResources[kResourceKindWood] != wood) deliveredAt = frame;
  }
  ASSERT_GE(felledAt, 0) << "never felled";
  EXPECT_TRUE(attacked) << "felled with the axe";
  ASSERT_GE(readyAt, felledAt);
  // Ready once the fall is over (9 frames), not before.
  EXPECT_GE(readyAt - felledAt, 8);
  EXPECT_LE(readyAt - felledAt, 11);
  ASSERT_GE(deliveredAt, readyAt) << "never delivered";
  // The felled tree stayed the same entity, alive again, and gave the load.
  EXPECT_EQ(treeId.Resolve(), tree);
  EXPECT_EQ(tree->DeadTime, 0u);
  EXPECT_FALSE(g_pCADie->IsDead(tree));
  EXPECT_EQ(g_aPlayerRecords[1].afResources[kResourceKindWood] - wood, 10.0f);
  EXPECT_EQ(g_pCAOnGather->GetAmount(tree), 90.0f);
  EXPECT_FALSE(CAAttack::HasTarget(worker)) << "the axe rests";
}

// However long the tree takes to come down, the worker that felled it waits
// for the fall and then works that tree and delivers its wood.
TEST_F(HarvestFellingTest, TheFellerWaitsForTheFallAndWorksTheTreeWhateverTheFallTime) {
  const DWORD falls[] = {300, 700, 1000, 1500};
  for (DWORD fallMs : falls) {
    SCOPED_TRACE(fallMs);
    TearDown();
    SetUp();
    SHarvestFellingValues values;
    values.dwFallMs = fallMs;
    PrepareHarvestFellingTypes(w->World(), &m_Axe, values);
    SEntity* worker = Make(TT_WORKER, 20, 20);
    SEntity* tree = Tree(21, 20);
    SEntity* other = Tree(24, 26);
    Home(34, 20);
    const float wood = g_aPlayerRecords[1].afResources[kResourceKindWood];
    ASSERT_TRUE(g_pCAHarvest->StartHarvest(worker, tree, 0, 0, 0));
    int felledAt = -1;
    int readyAt = -1;
    int deliveredAt = -1;
    bool leftTheTree = false;
    for (int frame = 0; frame < 900 && deliveredAt < 0; ++frame) {
      Frames(1);
      if (felledAt < 0 && tree->fHp <= 0.0f) felledAt = frame;
      if (readyAt < 0 && g_pCAOnGather->IsReady(tree)) readyAt = frame;
      // Dead while it falls, the tree is still the one the worker's target
      // names.
      if (felledAt >= 0 && !Part(worker)->GetHarvestTarget()->target.eid.SameEntity(tree->Id)) leftTheTree = true;
      if (g_aPlayerRecords[1].afResources[kResourceKindWood] != wood) deliveredAt = frame;
    }
    ASSERT_GE(felledAt, 0) << "never felled";
    ASSERT_GE(readyAt, felledAt) << "never ready";
    // Ready once the fall is over, not before (30 frames a second).
    const int fallFrames = static_cast<int>(fallMs * 30 / 1000);
    EXPECT_GE(readyAt - felledAt, fallFrames - 1);
    EXPECT_LE(readyAt - felledAt, fallFrames + 2);
    EXPECT_FALSE(leftTheTree) << "the worker stays with its falling tree";
    ASSERT_GE(deliveredAt, readyAt) << "never delivered";
    EXPECT_EQ(g_aPlayerRecords[1].afResources[kResourceKindWood] - wood, 10.0f);
    EXPECT_EQ(g_pCAOnGather->GetAmount(tree), 90.0f) << "the felled tree gave the load";
    EXPECT_EQ(g_pCAOnGather->GetAmount(other), 100.0f) << "the other tree untouched";
    EXPECT_EQ(other->fHp, 21.0f) << "the other tree standing";
  }
}

// A second worker sent to a tree while it comes down takes it as its
// resource too: it waits for the fall beside it and then works it, rather
// than looking for another tree.
TEST_F(HarvestFellingTest, AWorkerSentToAFallingTreeWaitsForItAndWorksIt) {
  SHarvestFellingValues values;
  values.dwFallMs = 1500;
  PrepareHarvestFellingTypes(w->World(), &m_Axe, values);
  SEntity* feller = Make(TT_WORKER, 20, 20);
  SEntity* second = Make(TT_WORKER, 20, 22);
  SEntity* tree = Tree(21, 20);
  SEntity* other = Tree(24, 26);
  Home(34, 20);
  ASSERT_TRUE(g_pCAHarvest->StartHarvest(feller, tree, 0, 0, 0));
  for (int frame = 0; frame < 300 && tree->fHp > 0.0f; ++frame) Frames(1);
  ASSERT_LE(tree->fHp, 0.0f) << "never felled";
  ASSERT_TRUE(g_pCAOnGather->IsFalling(tree));
  ASSERT_TRUE(g_pCAHarvest->StartHarvest(second, tree, 0, 0, 0));
  ExpectWorksTheFallenTree(second, tree);
  EXPECT_EQ(g_pCAOnGather->GetAmount(other), 100.0f);
  EXPECT_EQ(other->fHp, 21.0f);
}

// A game saved while a felled tree comes down and loaded again: the tree
// was not killed, so the load leaves it as it was, and the worker that
// felled it still names it, waits for the fall and works it.
TEST_F(HarvestFellingTest, AGameLoadedWhileTheTreeFallsKeepsTheFellerOnIt) {
  SHarvestFellingValues values;
  values.dwFallMs = 1500;
  PrepareHarvestFellingTypes(w->World(), &m_Axe, values);
  SEntity* feller = Make(TT_WORKER, 20, 20);
  SEntity* tree = Tree(21, 20);
  Home(34, 20);
  ASSERT_TRUE(g_pCAHarvest->StartHarvest(feller, tree, 0, 0, 0));
  for (int frame = 0; frame < 300 && tree->fHp > 0.0f; ++frame) Frames(1);
  ASSERT_LE(tree->fHp, 0.0f) << "never felled";
  Frames(2);
  ASSERT_TRUE(g_pCAOnGather->IsFalling(tree));
  const std::vector<BYTE> saved = CAttributeTestWorld::Save(w->Main());
  ASSERT_EQ(CAttributeTestWorld::Load(w->Main(), saved, 3), 0u);
  ASSERT_TRUE(g_pCAOnGather->IsFalling(tree));
  EXPECT_TRUE(Part(feller)->GetHarvestTarget()->target.eid.SameEntity(tree->Id)) << "the load let the tree go";
  ExpectWorksTheFallenTree(feller, tree);
}

// A worker six cells from its tree walks up to it; its walk ends beside the
// tree's footprint, where the axe's reach, measured between the worker's
// circle and the tree's, touches the tree: it fells the tree and carries the
// wood home.
TEST_F(HarvestFellingTest, AWorkerWalksUpToAStandingTreeFellsItAndDeliversItsWood) {
  SEntity* worker = Make(TT_WORKER, 20, 20);
  SEntity* tree = Tree(26, 20);
  Home(14, 20);
  const float wood = g_aPlayerRecords[1].afResources[kResourceKindWood];
  ASSERT_TRUE(g_pCAHarvest->StartHarvest(worker, tree, 0, 0, 0));
  int felledAt = -1;
  int deliveredAt = -1;
  float felledFromX = 0.0f;
  for (int frame = 0; frame < 900 && deliveredAt < 0; ++frame) {
    Frames(1);
    if (felledAt < 0 && tree->fHp <= 0.0f) {
      felledAt = frame;
      felledFromX = worker->fpPos.x;
    }
    if (g_aPlayerRecords[1].afResources[kResourceKindWood] != wood) deliveredAt = frame;
  }
  ASSERT_GE(felledAt, 0) << "never felled";
  // Felled from beside the tree, not from where the worker started.
  EXPECT_GT(felledFromX, 22.0f);
  EXPECT_LT(felledFromX, 26.0f);
  ASSERT_GE(deliveredAt, felledAt) << "never delivered";
  EXPECT_EQ(g_aPlayerRecords[1].afResources[kResourceKindWood] - wood, 10.0f);
  EXPECT_EQ(g_pCAOnGather->GetAmount(tree), 90.0f);
}

TEST_F(HarvestFellingTest, WhileItFallsATreeIsDeadAndNotReady) {
  SEntity* worker = Make(TT_WORKER, 20, 20);
  SEntity* tree = Tree(22, 20);
  g_pCADie->Kill(tree, 0, 0x08, worker, 255);
  Frames(1);
  EXPECT_NE(tree->DeadTime, 0u) << "falling";
  EXPECT_EQ(tree->fHp, 0.0f);
  EXPECT_FALSE(g_pCAOnGather->IsReady(tree));
  EXPECT_FALSE(g_pCAOnGather->HasGathererToHandOn(tree)) << "handed on once";
  Frames(12);
  EXPECT_TRUE(g_pCAOnGather->IsReady(tree));
  EXPECT_EQ(tree->DeadTime, 0u);
}

// Only a gatherer's blow hands a standing resource on; any other death is a
// death.
struct SFellCase {
  const char* name;
  WORD killerType;  // 0: no killer
  bool handedOn;
};

TEST_F(HarvestFellingTest, OnlyAGathererFellsATree) {
  const SFellCase cases[] = {
      {"a worker", TT_WORKER, true},
      {"a soldier", TT_SOLDIER, false},
      {"no killer", 0, false},
  };
  SHORT y = 10;
  for (const SFellCase& c : cases) {
    SCOPED_TRACE(c.name);
    y = static_cast<SHORT>(y + 6);
    SEntity* killer = c.killerType != 0 ? Make(c.killerType, 10, y) : nullptr;
    SEntity* tree = Tree(12, y);
    const EntityId id = tree->Id;
    g_pCADie->Kill(tree, 0, 0x08, killer, 255);
    Frames(20);
    if (c.handedOn) {
      EXPECT_EQ(id.Resolve(), tree);
      EXPECT_TRUE(g_pCAOnGather->IsReady(tree));
      EXPECT_EQ(tree->DeadTime, 0u);
    } else {
      // Dead or already gone, never ready.
      EXPECT_TRUE(id.Resolve() == nullptr || (tree->DeadTime != 0 && !g_pCAOnGather->IsReady(tree)));
    }
  }
}

TEST_F(HarvestFellingTest, AReadyTreeIsNotFelledAgain) {
  SEntity* worker = Make(TT_WORKER, 20, 20);
  MakeHarvestTreesReady(w->World());
  SEntity* tree = Tree(21, 20);
  ASSERT_TRUE(g_pCAOnGather->IsReady(tree));
  Home(34, 20);
  ASSERT_TRUE(g_pCAHarvest->StartHarvest(worker, tree, 0, 0, 0));
  for (int frame = 0; frame < 60 && !g_pCAHarvest->IsHarvesting(worker); ++frame) {
    Frames(1);
    EXPECT_FALSE(CAAttack::HasTarget(worker));
  }
  EXPECT_TRUE(g_pCAHarvest->IsHarvesting(worker));
}

// ---------------------------------------------------------------- claims

TEST_F(HarvestFellingTest, AClaimIsCountedOnTheResourceAndReleasedWithTheTrip) {
  SEntity* a = Make(TT_WORKER, 20, 20);
  SEntity* b = Make(TT_WORKER, 20, 24);
  SEntity* tree = Tree(22, 22);
  Home(40, 20);
  ASSERT_TRUE(g_pCAHarvest->StartHarvest(a, tree, 0, 0, 0));
  Part(a)->m_fCarringAmount[kResourceKindWood] = 4.0f;
  Frames(1);
  ASSERT_EQ(Part(a)->m_bClaim, 1);
  EXPECT_EQ(Part(a)->m_fClaimAmount, 6.0f);
  EXPECT_EQ(g_pCAOnGather->GetSpareByte(tree), 1);
  EXPECT_EQ(g_pCAOnGather->GetEfficiency(tree), 6.0f);
  ASSERT_TRUE(g_pCAHarvest->StartHarvest(b, tree, 0, 0, 0));
  Frames(1);
  EXPECT_EQ(g_pCAOnGather->GetSpareByte(tree), 2);
  EXPECT_EQ(g_pCAOnGather->GetEfficiency(tree), 16.0f);
  g_pCAHarvest->StopHarvest(a);
  EXPECT_EQ(Part(a)->m_bClaim, 0);
  EXPECT_EQ(g_pCAOnGather->GetSpareByte(tree), 1);
  EXPECT_EQ(g_pCAOnGather->GetEfficiency(tree), 10.0f);
  g_pCAHarvest->StopHarvest(b);
  EXPECT_EQ(g_pCAOnGather->GetSpareByte(tree), 0);
  EXPECT_EQ(g_pCAOnGather->GetEfficiency(tree), 0.0f);
  // Releases never go below empty.
  g_pCAOnGather->ReleaseClaim(tree, 3.0f);
  EXPECT_EQ(g_pCAOnGather->GetSpareByte(tree), 0);
  EXPECT_EQ(g_pCAOnGather->GetEfficiency(tree), 0.0f);
}

TEST_F(HarvestFellingTest, ATreeWithTwoClaimsIsPassedOverByTheWoodSearch) {
  SEntity* worker = Make(TT_WORKER, 20, 20);
  SEntity* crowded = Tree(23, 20);
  SEntity* free = Tree(30, 20);
  g_pCAOnGather->AddClaim(crowded, 10.0f);
  g_pCAOnGather->AddClaim(crowded, 10.0f);
  EXPECT_EQ(Part(worker)->FindResource(30.0f, 2, nullptr, 5.0f, 0, kResourceKindWood), free);
  g_pCAOnGather->ReleaseClaim(crowded, 10.0f);
  EXPECT_EQ(Part(worker)->FindResource(30.0f, 2, nullptr, 5.0f, 0, kResourceKindWood), crowded);
}

TEST_F(HarvestFellingTest, TheHarvestCommandTakesOverTheChosenResource) {
  SEntity* worker = Make(TT_WORKER, 20, 20);
  SEntity* empty = Tree(22, 20);
  SEntity* next = Tree(26, 20);
  Home(40, 20);
  g_pCAOnGather->SetAmount(empty, 0.0f);
  CommandContainer* commands = w->Server()->GetCommandContainer();
  CEntityRefArray alone;
  alone.Add(NEntityRefs::ToRef(worker->Id));
  Complexid target;
  target.AssignEntity(empty);
  commands->IssueHarvest(alone, 1, 0, 0, target);
  for (int frame = 0; frame < 20 && g_pCAHarvest->GetTargetEntity(worker) != next; ++frame) Frames(1);
  ASSERT_EQ(g_pCAHarvest->GetTargetEntity(worker), next);
  CmdBase* command = g_pACommand->GetCurrentCommand(worker);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->GetType(), eCmdHarvest);
  EXPECT_EQ(command->m_Target.GetEntity(), next);
}

// ---------------------------------------------------------------- death

TEST_F(HarvestFellingTest, AWorkerThatDiesAtItsResourceGivesItsPlaceBack) {
  MakeHarvestTreesReady(w->World());
  SEntity* worker = nullptr;
  SEntity* tree = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartWorkingAReadyTree(&worker, &tree));
  g_pCADie->Kill(worker, 0, 0x08, nullptr, 255);
  Frames(2);
  EXPECT_EQ(g_pCAOnGather->GetWorkload(tree), 0.0f);
  EXPECT_EQ(g_pCAOnGather->GetSpareByte(tree), 0);
  EXPECT_EQ(g_pCAOnGather->GetEfficiency(tree), 0.0f);
  EXPECT_TRUE(g_pCAHarvest->IsIdle(worker));
}

TEST_F(HarvestFellingTest, AWorkerRemovedFromTheTableGivesItsPlaceBack) {
  MakeHarvestTreesReady(w->World());
  SEntity* worker = nullptr;
  SEntity* tree = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartWorkingAReadyTree(&worker, &tree));
  g_pCADie->Remove(worker, 0);
  Frames(1);
  EXPECT_EQ(g_pCAOnGather->GetWorkload(tree), 0.0f);
  EXPECT_EQ(g_pCAOnGather->GetSpareByte(tree), 0);
}

}  // namespace
