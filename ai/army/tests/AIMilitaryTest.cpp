// The military manager: its randomised thresholds, its army chain and
// step, the block questions over blocks placed by hand, the tactic
// look-ups, the halt of one unit type and its save; and the team part's
// choice of leader and team block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ai/AIOrder.h"
#include "ai/AIPlayerHolder.h"
#include "ai/analysis/AIBlockRefresh.h"
#include "ai/analysis/AIMilitaryBlock.h"
#include "ai/analysis/AIRaceTables.h"
#include "ai/analysis/AIWorldElement.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIMilitary.h"
#include "ai/army/AITeam.h"
#include "ai/entities/AIEntityIdHeap.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/entities/AIUnitTests.h"
#include "ai/economy/AIResourceElements.h"
#include "ai/objects/AISave.h"
#include "ai/objects/AIThink.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/player/tests/AIRecordTestSupport.h"
#include "ai/production/AIDropOffRegister.h"
#include "ai/production/AIResMgr.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/combat/Damage.h"
#include "world/attributes/combat/tests/AttackTestSupport.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/math/FastMath.h"
#include "world/worldgrid/GameEntityGrid.h"
#include "world/worldgrid/WorldGrid.h"
#include "world/attributes/control/Controllers.h"

namespace {

constexpr BYTE kMilitarySlot = 1;
constexpr BYTE kMilitaryEnemySlot = 2;
constexpr DWORD kMilitaryClock = 10000;
constexpr DWORD kMilitaryGroundMover = kAIBlockGround | kAIBlockMoving;

// A tactic module of a class name the look-ups compare, with its army.
template <const char* Name>
class CArmyTacticFixture : public CAITactics, public IAIArmyTactic {
 public:
  CArmyTacticFixture(CAIPlayer* player, CAIP_Army* army) : m_pArmy(army) { InitThink(player, 1000); }
  static const char* AIClassName() { return Name; }
  const char* GetClassName() const override { return Name; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CArmyTacticFixture)); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }
  void Think() override {}
  CAIP_Army* GetTacticArmy() const override { return m_pArmy; }
  CAIP_Army* m_pArmy;
};
using CHealTempleFixture = CArmyTacticFixture<kAIHealTempleClass>;
constexpr char kRecruitingFixtureClass[] = "CAITactics_Army_Strategic1";
// A tactic whose army takes in units looking for one.
class CRecruitingFixture : public CArmyTacticFixture<kRecruitingFixtureClass> {
 public:
  using CArmyTacticFixture::CArmyTacticFixture;
  DWORD GetArmyRole() const override { return kAIArmyRoleRecruits; }
};

constexpr char kNeutralGroupFixtureClass[] = "CAITactics_NeutralMonsterGroup";
// A neutral monster group of the units given.
class CNeutralGroupFixture : public CArmyTacticFixture<kNeutralGroupFixtureClass> {
 public:
  CNeutralGroupFixture(CAIPlayer* player, std::vector<SAIEntity*> units)
      : CArmyTacticFixture(player, nullptr), m_Units(std::move(units)) {}
  void AddGroupUnits(CAIEntityIdHeap& heap) const override {
    for (SAIEntity* record : m_Units) heap.Add(record, 1);
  }
  std::vector<SAIEntity*> m_Units;
};

class AIMilitary : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFastMathTables();
    InitDistanceTable();
    m_pPlayer = std::make_unique<CAIPlayer>(kMilitarySlot, nullptr, nullptr);
    m_pPlayer->m_dwClock = kMilitaryClock;
    m_pPlayer->m_bThinking = 1;
  }
  void TearDown() override {
    for (SEntity* entity : m_Bound) m_pPlayer->GetEntityRecord(entity)->Unbind();
    m_pPlayer.reset();
  }
  CAIPlayer& Player() { return *m_pPlayer; }
  CAIP_Military& Military() { return *AIGetMilitary(m_pPlayer.get()); }
  SAIEntity* Unit(WORD type, SHORT x, SHORT y, BYTE owner) {
    SEntity* entity = game.Place(type, x, y, owner);
    EXPECT_NE(entity, nullptr);
    if (entity == nullptr) return nullptr;
    SAIEntity* record = Player().GetEntityRecord(entity);
    record->Bind(&Player(), entity);
    record->SetUpElements();
    m_Bound.push_back(entity);
    return record;
  }
  // A block of the list with n units of the owner around (x, y), its
  // centre placed by hand at (x, y) with the radius.
  // Named with the next count of the list's counter, as the refresh names
  // its blocks.
  CAIP_MilitaryEB* Block(CAILinkChain& list, BYTE owner, SHORT x, SHORT y, float radius, int n = 1) {
    DWORD& counter = Military().m_BlockCounters.adwCount[&list == &Military().GetEnemyBlocks() ? kAIEnemyBlockCounter
                                                                                                  : kAIAlliedBlockCounter];
    char name[32];
    std::snprintf(name, sizeof name, "%luTh MEB", static_cast<unsigned long>(++counter));
    auto* block = AINew<CAIP_MilitaryEB>(&Player(), &Player(), &list, name, kMilitaryGroundMover);
    list.AddTail(block->GetListElement());
    for (int i = 0; i < n; ++i) {
      SAIEntity* record = Unit(TT_SOLDIER, m_sNextX, m_sNextY, owner);
      m_sNextX = static_cast<SHORT>(m_sNextX + 2);
      if (m_sNextX > 60) {
        m_sNextX = 2;
        m_sNextY = static_cast<SHORT>(m_sNextY + 2);
      }
      if (CAIE_Mover* mover = AIMoverOf(record)) block->AddMember(mover);
    }
    block->m_Center.m_Center = CellPos{x, y, 0};
    block->m_Center.m_NearestPos.sp = CellPos{x, y, 0};
    block->m_Center.m_fRadius = radius;
    block->m_Center.m_Timer.m_dwLast = Player().m_dwClock;
    return block;
  }
  static MapPos At(SHORT x, SHORT y) {
    MapPos pos;
    pos.sp = CellPos{x, y, 0};
    return pos;
  }

  CAttackTestGame game;
  std::unique_ptr<CAIPlayer> m_pPlayer;
  std::vector<SEntity*> m_Bound;
  SHORT m_sNextX = 2;
  SHORT m_sNextY = 50;
};

TEST_F(AIMilitary, TheThresholdsAreThreeDrawsInTheirRangesAndFollowTheRandomState) {
  CAIP_Military& military = Military();
  EXPECT_GE(military.m_fAttackPower, 400.0f);
  EXPECT_LT(military.m_fAttackPower, 700.0f);
  EXPECT_GE(military.m_fAttackPowerMax, 1500.0f);
  EXPECT_LT(military.m_fAttackPowerMax, 2000.0f);
  EXPECT_GE(military.m_fAttackPowerStep, 200.0f);
  EXPECT_LT(military.m_fAttackPowerStep, 350.0f);
  EXPECT_EQ(military.m_bAttackMode, 1);
  // Two managers made from the same random state draw the same three, and
  // three draws are all they take.
  CSyncRand& random = *Player().GetRandomStream();
  const CSyncRand kept = random;
  auto* first = AINew<CAIP_Military>(&Player(), &Player());
  CSyncRand afterThree = kept;
  for (int i = 0; i < 3; ++i) afterThree.Next();
  EXPECT_EQ(random.m_dwPointer, afterThree.m_dwPointer);
  random = kept;
  auto* second = AINew<CAIP_Military>(&Player(), &Player());
  EXPECT_EQ(first->m_fAttackPower, second->m_fAttackPower);
  EXPECT_EQ(first->m_fAttackPowerMax, second->m_fAttackPowerMax);
  EXPECT_EQ(first->m_fAttackPowerStep, second->m_fAttackPowerStep);
  first->Delete();
  second->Delete();
}

TEST(AIMilitaryHelpers, PowerFactorAndTheHalfDistanceOfTwoMapGroups) {
  InitFastMathTables();
  InitDistanceTable();
  EXPECT_FLOAT_EQ(CAIP_Military::PowerFactor(1199.0f), 1.15f);
  EXPECT_FLOAT_EQ(CAIP_Military::PowerFactor(1200.0f), 1.15f);
  EXPECT_FLOAT_EQ(CAIP_Military::PowerFactor(2600.0f), 1.05f);
  EXPECT_FLOAT_EQ(CAIP_Military::PowerFactor(4000.0f), 0.95f);
  EXPECT_FLOAT_EQ(CAIP_Military::PowerFactor(4001.0f), 0.95f);
  EXPECT_FLOAT_EQ(CAIP_Military::ConstantFactor(), 0.8f);
}

TEST_F(AIMilitary, TheHalfDistanceOfTwoPositionsInOneMapGroupIsHalfTheTableDistance) {
  MapPos onMap = game.w.World().MapEntity()->mpPos;
  onMap.sp = CellPos{10, 10, 0};
  MapPos there = onMap;
  there.sp = CellPos{20, 10, 0};
  EXPECT_FLOAT_EQ(CAIP_Military::MapPosDistanceHalf(onMap, there), 5.0f);
}

TEST_F(AIMilitary, WithoutAnEnemyThereIsNoEnemyBaseAndNoNearestEnemy) {
  for (int a = 0; a < kPlayerSlotCount; ++a)
    for (int b = 0; b < kRelationPlayerCount; ++b) g_aPlayerRecords[a].aucRelations[b] = kRelationAlly;
  EXPECT_EQ(Military().GetEnemyBase(), nullptr);
  EXPECT_EQ(Military().GetNearestEnemy(), nullptr);
  EXPECT_EQ(Military().GetEnemyBaseNear(Military()), nullptr);
}

TEST_F(AIMilitary, TheNearestArmedEnemySubtractsHalfItsRangeAndTheExtraNotBelowZero) {
  game.Arm(TT_SOLDIER, {game.Shell(902, 4.0f)});
  SAIEntity* near = Unit(TT_SOLDIER, 30, 20, kMilitaryEnemySlot);
  SAIEntity* far = Unit(TT_SOLDIER, 50, 20, kMilitaryEnemySlot);
  Unit(TT_SOLDIER, 22, 20, kMilitarySlot);  // own: never counted
  (void)far;
  MapPos at = near->pEntity->mpPos;
  at.sp.x = 20;
  at.FloatFromCell();
  const float shape = EntityToMapPosShapeDistance(near->pEntity, at);
  const float range = near->pEntity->pType->AttackShell->weapons[0].pWeapon->fRange;
  SAIEntity* found = nullptr;
  const float d = Military().NearestEnemyDistance(at, 40.0f, 1.0f, &found);
  EXPECT_EQ(found, near);
  EXPECT_FLOAT_EQ(d, std::max(0.0f, shape - 0.5f * range - 1.0f));
  // A large extra: 0, not below.
  EXPECT_EQ(Military().NearestEnemyDistance(at, 40.0f, 500.0f, &found), 0.0f);
  // Outside the radius: none.
  EXPECT_EQ(Military().NearestEnemyDistance(at, 5.0f, 1.0f, &found), kAIArmyFar);
  EXPECT_EQ(found, nullptr);
}

TEST_F(AIMilitary, TheNearestEnemyOfACellKeepsTheFirstOfEqualDistances) {
  SAIEntity* first = Unit(TT_SOLDIER, 30, 20, kMilitaryEnemySlot);
  Unit(TT_SOLDIER, 10, 20, kMilitaryEnemySlot);  // as far, later in the table
  Unit(TT_SOLDIER, 21, 20, kMilitarySlot);       // own: never
  Unit(TT_SOLDIER, 20, 45, kMilitaryEnemySlot);
  EXPECT_EQ(Military().NearestEnemyTo(CellPos{20, 20, 0}), first->pEntity);
  first->pEntity->DeadTime = 1;
  EXPECT_NE(Military().NearestEnemyTo(CellPos{20, 20, 0}), first->pEntity);
  first->pEntity->DeadTime = 0;
}

TEST_F(AIMilitary, TheEnemySearchesReachTheHighestSlotInUseAndFollowItDown) {
  game.Arm(TT_SOLDIER, {game.Shell(903, 4.0f)});
  CEntityManager& manager = game.w.World().Manager();
  SAIEntity* far = Unit(TT_SOLDIER, 50, 20, kMilitaryEnemySlot);
  // The nearest enemy stands in the highest slot in use.
  SEntity* last = game.Place(TT_SOLDIER, 24, 20, kMilitaryEnemySlot);
  ASSERT_NE(last, nullptr);
  ASSERT_EQ(manager.GetHighestSlot(), last->Id.wId);
  MapPos at = last->mpPos;
  at.sp = CellPos{20, 20, 0};
  at.FloatFromCell();
  EXPECT_EQ(Military().NearestEnemyTo(at.sp), last);
  EXPECT_EQ(Military().FindEnemyNear(at), last);
  SAIEntity* found = nullptr;
  EXPECT_LT(Military().NearestEnemyDistance(at, 40.0f, 0.0f, &found), kAIArmyFar);
  EXPECT_EQ(found, Player().GetEntityRecord(last));
  // Gone from the highest slot: the searches answer from the slots below.
  const DWORD slot = last->Id.wId;
  manager.ReleaseEntitySlot(last);
  ASSERT_LT(manager.GetHighestSlot(), slot);
  EXPECT_EQ(Military().NearestEnemyTo(at.sp), far->pEntity);
  EXPECT_EQ(Military().FindEnemyNear(at), nullptr);
  EXPECT_LT(Military().NearestEnemyDistance(at, 40.0f, 0.0f, &found), kAIArmyFar);
  EXPECT_EQ(found, far);
}

TEST_F(AIMilitary, AnEntityTableNotTheManagersIsWalkedToItsLastSlot) {
  // A table of records made by hand, as a tool or test may publish: every
  // slot counts, the last one too.
  std::unique_ptr<SEntity[]> table(new SEntity[kEntityTableSize]());
  SEntity* const kept = g_pEntityTable;
  g_pEntityTable = table.get();
  SEntity& entity = table[kEntityTableSize - 1];
  entity.Id.kind = 1;
  entity.Id.wId = static_cast<WORD>(kEntityTableSize - 1);
  entity.Id.uqId = 77;
  entity.Owner = kMilitaryEnemySlot;
  entity.spPos = CellPos{30, 30, 0};
  EXPECT_EQ(Military().NearestEnemyTo(CellPos{20, 20, 0}), &entity);
  entity.Owner = kMilitarySlot;
  EXPECT_EQ(Military().NearestEnemyTo(CellPos{20, 20, 0}), nullptr);
  g_pEntityTable = kept;
}

TEST_F(AIMilitary, TheBlockQuestionsOverBlocksPlacedByHand) {
  CAIP_Military& military = Military();
  CAILinkChain& enemy = military.GetEnemyBlocks();
  // Two blocks 3.0 from (20, 20) (their centres 8 cells away, radius 1),
  // one farther, one hidden.
  CAIP_MilitaryEB* east = Block(enemy, kMilitaryEnemySlot, 28, 20, 1.0f);
  CAIP_MilitaryEB* west = Block(enemy, kMilitaryEnemySlot, 12, 20, 1.0f);
  CAIP_MilitaryEB* far = Block(enemy, kMilitaryEnemySlot, 20, 40, 1.0f);
  CAIP_MilitaryEB* hidden = Block(enemy, kMilitaryEnemySlot, 20, 21, 1.0f);
  hidden->m_dwKindBits |= kAIBlockHiddenUndetected;
  const MapPos at = At(20, 20);
  float distance = 0;
  // Not-greater: the later of two equal blocks wins; the hidden one never.
  EXPECT_EQ(military.NearestEnemyBlock(at, &distance), west);
  EXPECT_FLOAT_EQ(distance, 3.0f);
  // On land: more than one unit is asked for.
  EXPECT_EQ(military.NearestEnemyBlockOnLand(at, &distance), nullptr);
  EXPECT_FLOAT_EQ(distance, kAIArmyFar);
  // Within 8 cells of (20, 20): east and west, and far is 20 away.
  CAIP_MilitaryEB* found[4] = {};
  DWORD count = 0;
  military.EnemyBlocksWithin(at, 8.0f, 4, found, &count);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(found[0], east);
  EXPECT_EQ(found[1], west);
  count = 0;
  military.EnemyBlocksWithin(at, 30.0f, 2, found, &count);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(found[1], west);
  (void)far;
  // The enemy's power near: east and west, and the hidden block too.
  const CAIMilitaryPower near = military.EnemyPowerNear(at, 3.0f, kAIArmyAny);
  EXPECT_EQ(near.m_iCount, 3);
  EXPECT_EQ(military.EnemyPowerNear(At(60, 60), 3.0f, kAIArmyAny).m_iCount, 0);
}

// Two powers hold the same sums: counts, values and every class's figures
// to the bit.
bool SamePowerSums(const CAIMilitaryPower& a, const CAIMilitaryPower& b) {
  return a.m_iCount == b.m_iCount && std::memcmp(&a.m_fValue, &b.m_fValue, sizeof a.m_fValue) == 0 &&
         std::memcmp(a.m_aClasses, b.m_aClasses, sizeof a.m_aClasses) == 0;
}

TEST_F(AIMilitary, ThePowerNearWithAKnownSumIsThePlainOneWhateverBlocksTheSumTook) {
  CAIP_Military& military = Military();
  CAILinkChain& enemy = military.GetEnemyBlocks();
  CAIP_MilitaryEB* east = Block(enemy, kMilitaryEnemySlot, 28, 20, 1.0f, 2);
  Block(enemy, kMilitaryEnemySlot, 12, 20, 1.0f, 1);
  Block(enemy, kMilitaryEnemySlot, 20, 40, 1.0f, 3);
  const MapPos at = At(20, 20);
  CAIRangeList area(1);
  area[0].mpPos = at;
  area[0].fRadius = 3.0f;
  SAIBlocksPowerSum known;
  military.BlocksPowerIn(kRelationEnemy, area, kAIArmyAny, known);
  ASSERT_EQ(known.blocks.size(), 2u);
  EXPECT_TRUE(SamePowerSums(known.power, military.BlocksPowerIn(kRelationEnemy, area, kAIArmyAny)));
  EXPECT_EQ(known.power.m_iCount, 3);
  // radius, filter, blocks the plain search takes.
  const struct {
    float fRadius;
    DWORD dwFilter;
    LONG iCount;
  } cases[] = {
      {3.0f, kAIArmyAny, 3},  // the same two blocks: the known sum
      {12.0f, kAIArmyAny, 6}, // the far block too
      {3.0f, 0x08, 3},        // another filter
  };
  for (const auto& c : cases) {
    const CAIMilitaryPower plain = military.EnemyPowerNear(at, c.fRadius, c.dwFilter);
    EXPECT_EQ(plain.m_iCount, c.iCount) << c.fRadius;
    EXPECT_TRUE(SamePowerSums(military.EnemyPowerNear(at, c.fRadius, c.dwFilter, known), plain)) << c.fRadius;
  }
  // A known sum of more blocks than the search takes.
  area[0].fRadius = 12.0f;
  SAIBlocksPowerSum wide;
  military.BlocksPowerIn(kRelationEnemy, area, kAIArmyAny, wide);
  ASSERT_EQ(wide.blocks.size(), 3u);
  EXPECT_TRUE(SamePowerSums(military.EnemyPowerNear(at, 3.0f, kAIArmyAny, wide),
                            military.EnemyPowerNear(at, 3.0f, kAIArmyAny)));
  // A block placed between the known sum's two, after it was taken.
  CAIP_MilitaryEB* late = Block(enemy, kMilitaryEnemySlot, 20, 22, 1.0f, 4);
  enemy.Remove(late->GetListElement());
  enemy.InsertAfter(late->GetListElement(), east->GetListElement());
  const CAIMilitaryPower plain = military.EnemyPowerNear(at, 3.0f, kAIArmyAny);
  EXPECT_EQ(plain.m_iCount, 7);
  EXPECT_TRUE(SamePowerSums(military.EnemyPowerNear(at, 3.0f, kAIArmyAny, known), plain));
}

TEST_F(AIMilitary, TheMembersOnATerrainAreThoseTheHeapWouldHoldOfThatTerrain) {
  CAIP_Military& military = Military();
  CAIP_MilitaryEB* block = Block(military.GetEnemyBlocks(), kMilitaryEnemySlot, 28, 20, 1.0f, 4);
  auto heapCount = [&](DWORD filter, int terrain) {
    CAIEntityIdHeap members(&Player());
    block->AddMembersToHeap(members, filter);
    LONG n = 0;
    for (CAIEntityIdHeapEntry* entry = members.Begin(); entry != nullptr; entry = CAIEntityIdHeap::Next(entry))
      if (const SAIEntity* record = entry->m_Handle.Resolve();
          record != nullptr && record->pEntity != nullptr && record->pEntity->pType != nullptr &&
          record->pEntity->pType->cTerrainIndex == terrain)
        ++n;
    return n;
  };
  std::vector<SEntity*> members;
  for (const _VElement* node = block->GetMembers().head; node != nullptr; node = node->next)
    members.push_back(static_cast<const CAIElementLink*>(node)->m_pElement->GetEntity());
  ASSERT_EQ(members.size(), 4u);
  // The fixture game owns the type.
  auto* type = const_cast<SEntityType*>(members[0]->pType);
  const BYTE was = type->cTerrainIndex;
  type->cTerrainIndex = 1;
  EXPECT_EQ(block->CountMembersOnTerrain(kAIArmyAny, 1), 4);
  EXPECT_EQ(block->CountMembersOnTerrain(kAIArmyAny, 0), 0);
  // A dead member is neither counted nor held living.
  members[1]->DeadTime = 5;
  EXPECT_EQ(block->CountMembersOnTerrain(kAIArmyAny, 1), 3);
  for (DWORD filter : {kAIArmyAny, DWORD{0x08}, DWORD{0}})
    for (int terrain : {0, 1}) EXPECT_EQ(block->CountMembersOnTerrain(filter, terrain), heapCount(filter, terrain));
  members[1]->DeadTime = 0;
  type->cTerrainIndex = was;
  EXPECT_EQ(block->CountMembersOnTerrain(kAIArmyAny, 1), heapCount(kAIArmyAny, 1));
}

TEST_F(AIMilitary, TheEnemyDirectionIsTheMeanAngleAndItsFlagIsAlwaysCleared) {
  CAIP_Military& military = Military();
  float line[6] = {};
  BYTE flag = 1;
  EXPECT_FALSE(military.EnemyDirection(At(20, 20), line, &flag, 10.0f));
  EXPECT_EQ(flag, 0);
  CAILinkChain& enemy = military.GetEnemyBlocks();
  Block(enemy, kMilitaryEnemySlot, 28, 20, 1.0f);
  Block(enemy, kMilitaryEnemySlot, 20, 28, 1.0f);
  flag = 1;
  MapPos at = At(20, 20);
  at.fp = Vec3{10.0f, 11.0f, 2.0f};
  ASSERT_TRUE(military.EnemyDirection(at, line, &flag, 10.0f));
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(line[0], 10.0f);
  EXPECT_EQ(line[1], 11.0f);
  EXPECT_EQ(line[2], 2.0f);
  // The mean of 0 and 90 degrees.
  const Vec3 expected = Vec3::FromAngle(45.0f);
  EXPECT_FLOAT_EQ(line[3], expected.x);
  EXPECT_FLOAT_EQ(line[4], expected.y);
}

TEST_F(AIMilitary, AnAlliedBlockNearBothPositionsCountsOnce) {
  CAIP_Military& military = Military();
  CAILinkChain& allied = military.GetAlliedBlocks();
  CAIP_MilitaryEB* both = Block(allied, kMilitarySlot, 20, 20, 1.0f, 2);
  CAIP_MilitaryEB* aside = Block(allied, kMilitarySlot, 40, 20, 1.0f);
  // The blocks' strength records as their last refresh left them.
  const float one = 120.0f;
  const float other = 45.0f;
  for (auto [block, value] : {std::pair{both, one}, std::pair{aside, other}}) {
    block->GetStrength(kAIArmyAny, true);
    block->m_Strength.m_fValue = value;
  }
  EXPECT_FLOAT_EQ(military.AlliedValueNear(At(18, 20), At(22, 20), 5.0f), one);
  EXPECT_FLOAT_EQ(military.AlliedValueNear(At(18, 20), At(40, 22), 5.0f), one + other);
  EXPECT_FLOAT_EQ(military.AlliedValueNear(At(0, 60), At(60, 60), 5.0f), 0.0f);
}

TEST_F(AIMilitary, AHealTempleArmyWithoutUnitsIsChosenWhenItIsTheOnlyOne) {
  CAIP_Military& military = Military();
  CAIP_Army* mine = military.CreateArmy("Mine");
  CAIP_Army* empty = military.CreateArmy("Temple");
  EXPECT_EQ(military.NearestHealTemple(*mine), nullptr);
  auto* temple = AINew<CHealTempleFixture>(&Player(), &Player(), empty);
  Player().AddThinkNode(temple);
  EXPECT_EQ(military.NearestHealTemple(*mine), temple);
  // The strategic army and the main base's defence: no such module, none.
  EXPECT_EQ(military.GetStrategicArmy(), nullptr);
  EXPECT_EQ(military.GetMainBaseDefence(), nullptr);
}

TEST_F(AIMilitary, CreatedArmiesJoinTheChainInOrderAndLeaveItWhenDeleted) {
  CAIP_Military& military = Military();
  CAIP_Army* a = military.CreateTacticArmy("A");
  CAIP_Army* b = military.CreateArmy("B");
  EXPECT_EQ(a->m_dwArmyFlags, 2u);
  EXPECT_EQ(a->m_dwMoveFlags, 1u);
  EXPECT_EQ(a->m_Home.ucKind, kAIRefLead);
  EXPECT_EQ(a->m_Target.ucKind, kAIRefLead);
  EXPECT_EQ(a->m_nFormation, kAIFormationLoose);
  ASSERT_EQ(military.GetArmyChain().count, 2);
  EXPECT_EQ(CAIP_Military::ArmyOf(military.GetArmyChain().head), a);
  EXPECT_EQ(military.FindArmy("B"), b);
  military.DeleteArmy(a);
  military.DeleteArmy(nullptr);
  ASSERT_EQ(military.GetArmyChain().count, 1);
  EXPECT_EQ(CAIP_Military::ArmyOf(military.GetArmyChain().head), b);
  // A step refreshes each army's centre; none is current afterwards.
  SAIEntity* unit = Unit(TT_SOLDIER, 30, 30, kMilitarySlot);
  b->AddUnit(unit);
  military.StepEachArmy();
  EXPECT_EQ(military.GetCurrentArmy(), nullptr);
  CellPos centre;
  b->xmGetPos(&centre);
  EXPECT_EQ(centre.x, 30);
  std::string lines;
  military.AppendArmyLines(lines);
  EXPECT_EQ(lines, " [B] 1 0,0");
}

TEST_F(AIMilitary, EveryUnitOfThePlayerIsOnTheMilitaryUnitList) {
  SAIEntity* own = Unit(TT_SOLDIER, 30, 30, kMilitarySlot);
  SAIEntity* enemy = Unit(TT_SOLDIER, 34, 30, kMilitaryEnemySlot);
  EXPECT_EQ(AIMoverOf(own)->GetPart(), &Military());
  EXPECT_EQ(AIMoverOf(enemy)->GetPart(), &Military());
  EXPECT_EQ(Military().GetAlliedCount() + Military().GetHostileCount() + Military().GetOtherCount(), 2u);
}

TEST_F(AIMilitary, AUnitOfTheRecruitingClassJoinsTheNearestRecruitingArmyWithinTwenty) {
  const BYTE keptClass = game.w.World().Type(TT_SOLDIER).cType;
  for (int p = 0; p < kTestPlayerCount; ++p)
    if (SEntityType* type = GetPlayerEntityType(TT_SOLDIER, p)) type->cType = kAIRecruitClass;
  game.w.World().Type(TT_SOLDIER).cType = kAIRecruitClass;
  CAIP_Military& military = Military();
  CAIP_Army* near = military.CreateArmy("Near");
  CAIP_Army* far = military.CreateArmy("Far");
  CAIP_Army* idle = military.CreateArmy("Idle");
  for (CAIP_Army* army : {near, far})
    Player().AddThinkNode(AINew<CRecruitingFixture>(&Player(), &Player(), army));
  // Centres 16 and 38 cells from the unit's cell (8.0 and 19.0); the army
  // without a recruiting tactic nearer still.
  auto place = [this](CAIP_Army* army, SHORT x, SHORT y) {
    army->m_Center.m_Center = CellPos{x, y, 0};
    army->m_Center.m_NearestPos.sp = CellPos{x, y, 0};
    army->m_Center.m_Timer.m_dwLast = Player().m_dwClock;
  };
  place(near, 36, 20);
  place(far, 20, 58);
  place(idle, 22, 20);
  SAIEntity* unit = Unit(TT_SOLDIER, 20, 20, kMilitarySlot);
  ASSERT_NE(AIArmyElementOf(unit, false), nullptr);
  EXPECT_EQ(AIArmyElementOf(unit, false)->GetArmy(), near);
  // Past 20 no army takes it.
  place(near, 20, 62);
  place(far, 62, 20);
  SAIEntity* alone = Unit(TT_SOLDIER, 20, 18, kMilitarySlot);
  const CAIE_Army* element = AIArmyElementOf(alone, false);
  EXPECT_TRUE(element == nullptr || element->GetArmy() == nullptr);
  for (int p = 0; p < kTestPlayerCount; ++p)
    if (SEntityType* type = GetPlayerEntityType(TT_SOLDIER, p)) type->cType = keptClass;
  game.w.World().Type(TT_SOLDIER).cType = keptClass;
}

// The unit orders raised so far for the record (kind 13): weapon index,
// flags, whether it names a target, and whether the target is the unit.
std::vector<std::array<DWORD, 4>> UnitOrders(const CAIPlayer& player, const SAIEntity* record) {
  std::vector<std::array<DWORD, 4>> orders;
  const CAIOrderPool& events = player.GetEvents();
  for (size_t i = 0; i < events.GetCount(); ++i) {
    const CAIOrder* event = events.GetAt(i);
    if (event->ucKind != eAIOrderAttack || event->Receiver.pRecord != record) continue;
    const bool self = event->Target.kind == Complexid::KIND_ENTITY && event->Target.eid.wId == record->eid.wId &&
                      event->Target.eid.uqId == record->eid.uqId;
    orders.push_back({static_cast<DWORD>(event->iWeaponIndex), event->dwOrderFlags, event->bHasTarget, self ? 1u : 0u});
  }
  return orders;
}

TEST_F(AIMilitary, TheHaltOrdersTheLandingTypeOrWithFlyingWarriorsTheFlyingType) {
  // The soldiers stand for entry 18 of the Daravezaz table, the archers
  // for entry 17.
  const DWORD land = CAIP_RaceTable::GetEntryId(kAIHaltRace, kAIHaltLandEntry);
  const DWORD fly = CAIP_RaceTable::GetEntryId(kAIHaltRace, kAIHaltFlyEntry);
  ASSERT_NE(land, 0u);
  ASSERT_NE(fly, 0u);
  std::vector<std::pair<SEntityType*, DWORD>> kept;
  for (auto [index, id] : {std::pair{TT_SOLDIER, land}, std::pair{TT_ARCHER, fly}}) {
    std::vector<SEntityType*> types = {&game.w.World().Type(index)};
    for (int p = 0; p < kTestPlayerCount; ++p)
      if (SEntityType* type = GetPlayerEntityType(index, p)) types.push_back(type);
    for (SEntityType* type : types) {
      kept.emplace_back(type, type->etiIndex.dwUniqueId);
      type->etiIndex.dwUniqueId = id;
    }
  }
  auto rebuild = [this] {
    SetGlobalEntityTypes(g_pEntityTypes, g_wEntityTypeCount);
    CAIP*& table = Player().m_apRaceRecords[kAIHaltRace];
    table->Delete();
    table = AINew<CAIP_RaceTableDaravezaz>(&Player(), &Player());
  };
  rebuild();
  CAIP_Army* army = Military().CreateArmy("Halt");
  SAIEntity* soldier = Unit(TT_SOLDIER, 30, 30, kMilitarySlot);
  SAIEntity* archer = Unit(TT_ARCHER, 34, 30, kMilitarySlot);
  army->AddUnit(soldier);
  army->AddUnit(archer);
  Military().HaltUnitsOfType(army);
  using SOrder = std::array<DWORD, 4>;
  EXPECT_EQ(UnitOrders(Player(), soldier), (std::vector<SOrder>{{1, 0, 1, 1}}));
  EXPECT_TRUE(UnitOrders(Player(), archer).empty());
  // A landing-type member that carries the spare trigger is left alone;
  // the flying type is halted with it or without it.
  SEntityType spare;
  spare.etiIndex.dwUniqueId = kAIHaltSpareTrigger;
  SAIEntity* spared = Unit(TT_SOLDIER, 38, 30, kMilitarySlot);
  SAIEntity* flyer = Unit(TT_ARCHER, 42, 30, kMilitarySlot);
  army->AddUnit(spared);
  army->AddUnit(flyer);
  ASSERT_NE(g_pCAOnTrigger, nullptr);
  std::vector<std::pair<SEntity*, _EntityTriggerElement*>> triggers;
  for (SAIEntity* record : {spared, flyer}) {
    auto* trigger = new _EntityTriggerElement(&spare, EntityId());
    ASSERT_TRUE(g_pCAOnTrigger->AddEntityTrigger(record->pEntity, trigger, false));
    ASSERT_NE(g_pCAOnTrigger->FindEntityTrigger(record->pEntity, kAIHaltSpareTrigger), nullptr);
    triggers.emplace_back(record->pEntity, trigger);
  }
  Military().HaltUnitsOfType(army);
  EXPECT_EQ(UnitOrders(Player(), soldier).size(), 2u);
  EXPECT_TRUE(UnitOrders(Player(), spared).empty());
  EXPECT_TRUE(UnitOrders(Player(), flyer).empty());
  AIGetTeam(&Player())->m_bWarriorsFly = 1;
  Military().HaltUnitsOfType(army);
  EXPECT_EQ(UnitOrders(Player(), soldier).size(), 2u);
  EXPECT_TRUE(UnitOrders(Player(), spared).empty());
  EXPECT_EQ(UnitOrders(Player(), archer), (std::vector<SOrder>{{1, 0, 1, 1}}));
  EXPECT_EQ(UnitOrders(Player(), flyer), (std::vector<SOrder>{{1, 0, 1, 1}}));
  for (auto [entity, trigger] : triggers) g_pCAOnTrigger->RemoveEntityTrigger(entity, trigger);
  for (auto [type, id] : kept) type->etiIndex.dwUniqueId = id;
  rebuild();
}

// ---- Enemies through the drop-off register.

// The manager over a resource manager whose drop-off register holds
// drop-offs placed by hand, of any slot.
class AIMilitaryDropOffs : public AIMilitary {
 protected:
  void SetUp() override {
    AIMilitary::SetUp();
    ASSERT_NE(AIEnsureResMgr(&Player()), nullptr);
    // Every slot is on this player's side until a test says otherwise.
    for (int slot = 0; slot < kPlayerSlotCount; ++slot)
      g_aPlayerRecords[slot].aucRelations[kMilitarySlot] = kRelationAlly;
  }
  void TearDown() override {
    for (auto [entity, owner] : m_Owners) entity->Owner = owner;
    AIMilitary::TearDown();
  }
  // A drop-off of the slot in the register with that many gatherers.
  SEntity* DropOff(SHORT x, SHORT y, BYTE slot, WORD gatherers) {
    SAIEntity* record = Unit(TT_SOLDIER, x, y, kMilitarySlot);
    SEntity* entity = record->pEntity;
    m_Owners.emplace_back(entity, entity->Owner);
    entity->Owner = slot;
    record->ucOwner = slot;
    auto* depot = static_cast<CAIE_Depot*>(AICreateDepotElement(Player(), *record, entity));
    record->apElements[eAIElementDropOff] = depot;
    SAIDepotStats stats;
    stats.aKinds[0].wPlaces1 = gatherers;
    depot->SetStats(stats);
    return entity;
  }
  // The manager's refresh timers are due again.
  void Later() { Player().m_dwClock += 2000; }

  std::vector<std::pair<SEntity*, BYTE>> m_Owners;
};

TEST_F(AIMilitaryDropOffs, TheEnemyBaseIsTheBusiestDropOffOfTheFirstEnemySlotOnly) {
  g_aPlayerRecords[3].aucRelations[kMilitarySlot] = kRelationEnemy;
  g_aPlayerRecords[7].aucRelations[kMilitarySlot] = kRelationEnemy;
  DropOff(50, 10, 7, 9);
  DropOff(10, 10, kMilitarySlot, 4);
  // Slot 3 comes first and has none: none, whatever slot 7 has.
  EXPECT_EQ(Military().GetEnemyBase(), nullptr);
  SEntity* busy = DropOff(20, 10, 3, 2);
  SEntity* quiet = DropOff(30, 10, 3, 1);
  (void)quiet;
  // Kept until the 2-second refresh.
  EXPECT_EQ(Military().GetEnemyBase(), nullptr);
  Later();
  EXPECT_EQ(Military().GetEnemyBase(), busy);
  // Slot 3 no longer an enemy: slot 7's busiest.
  g_aPlayerRecords[3].aucRelations[kMilitarySlot] = kRelationAlly;
  Later();
  SEntity* seven = Military().GetEnemyBase();
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven->Owner, 7);
}

TEST_F(AIMilitaryDropOffs, TheNearestEnemyIsMeasuredFromTheLastOwnSideBusiestDropOff) {
  g_aPlayerRecords[kMilitaryEnemySlot].aucRelations[kMilitarySlot] = kRelationEnemy;
  SAIEntity* nearOwn = Unit(TT_SOLDIER, 13, 10, kMilitaryEnemySlot);
  SAIEntity* nearAlly = Unit(TT_SOLDIER, 46, 50, kMilitaryEnemySlot);
  // Without a drop-off on this player's side there is none.
  EXPECT_EQ(Military().GetNearestEnemy(), nullptr);
  DropOff(10, 10, kMilitarySlot, 3);
  Later();
  EXPECT_EQ(Military().GetNearestEnemy(), nearOwn->pEntity);
  // An ally's drop-off of a later slot is the one measured from (even
  // with fewer gatherers); of the ally's, its busiest.
  DropOff(50, 50, 5, 1);
  DropOff(30, 40, 5, 0);
  Later();
  EXPECT_EQ(Military().GetNearestEnemy(), nearAlly->pEntity);
  // Kept until the refresh even when a nearer enemy comes.
  SAIEntity* nearer = Unit(TT_SOLDIER, 49, 50, kMilitaryEnemySlot);
  EXPECT_EQ(Military().GetNearestEnemy(), nearAlly->pEntity);
  Later();
  EXPECT_EQ(Military().GetNearestEnemy(), nearer->pEntity);
}

TEST_F(AIMilitary, TwoPositionsInDifferentMapGroupsAreHalfADistanceOf999) {
  // Two levels: the test map's, and one inside an entity standing on it.
  SEntity* map = game.w.World().MapEntity();
  ASSERT_NE(map->pWorldPlace, nullptr);
  SEntity* inside = game.Place(TT_SOLDIER, 50, 50, kMilitarySlot);
  ASSERT_NE(inside, nullptr);
  ASSERT_EQ(inside->apData[ED_WORLD], nullptr);
  void* keptPlace = inside->pWorldPlace;
  AWorld::CreateWorld(inside, 16, 16);
  InstallGameEntityGrid();
  MapPos a;
  a.eidMap = map->Id;
  a.sp = CellPos{10, 10, 0};
  MapPos b = a;
  b.sp = CellPos{20, 10, 0};
  MapPos c;
  c.eidMap = inside->Id;
  c.sp = CellPos{20, 10, 0};
  ASSERT_NE(a.GetWorld(), nullptr);
  ASSERT_NE(c.GetWorld(), nullptr);
  ASSERT_NE(a.GetWorld(), c.GetWorld());
  EXPECT_FLOAT_EQ(CAIP_Military::MapPosDistanceHalf(a, b), 5.0f);
  // The same cells in another group: 999, either way round.
  EXPECT_EQ(CAIP_Military::MapPosDistanceHalf(a, c), 999.0f);
  EXPECT_EQ(CAIP_Military::MapPosDistanceHalf(c, a), 999.0f);
  RemoveGameEntityGrid();
  AWorld::DeleteWorld(inside);
  inside->pWorldPlace = keptPlace;
}

// The neutral player's groups near a position: a group is taken when its
// radius and the caller's reach the half distance of its centre, not
// when they fall short of it by the least amount.
TEST_F(AIMilitary, ANeutralGroupIsMergedWhenItsRadiusAndTheCallersReachItsHalfDistance) {
  auto* holder = new CAIPlayerHolder(kAINeutralMonsterSlot, game.w.Server()->m_pServerSide);
  g_aPlayerRecords[kAINeutralMonsterSlot].pAIHolder = holder;
  CAIPlayer& neutral = *holder->GetPlayer();
  SEntity* monster = game.Place(TT_SOLDIER, 30, 20, kMilitaryEnemySlot);
  ASSERT_NE(monster, nullptr);
  SAIEntity* record = neutral.GetEntityRecord(monster);
  record->Bind(&neutral, monster);
  auto* group = AINew<CNeutralGroupFixture>(&neutral, &neutral, std::vector<SAIEntity*>{record});
  neutral.AddThinkNode(group);
  // A module of another class adds nothing.
  auto* other = AINew<CHealTempleFixture>(&neutral, &neutral, nullptr);
  neutral.AddThinkNode(other);
  MapPos at = monster->mpPos;
  at.sp = CellPos{20, 20, 0};
  at.FloatFromCell();
  // The group's centre and radius as a heap of its units gives them.
  float reach = 0.0f;
  {
    CAIEntityIdHeap probe(&neutral);
    probe.Add(record, 1);
    reach = CAIP_Military::MapPosDistanceHalf(probe.GetMapPos(), at) - probe.GetRadius();
  }
  ASSERT_GT(reach, 1.0f);
  const struct {
    float radius;
    DWORD merged;
  } cases[] = {{reach, 1}, {reach - 0.001f, 0}, {reach + 10.0f, 1}, {0.0f, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.radius);
    CAIEntityIdHeap set(&Player());
    Military().MergeNeutralMonsters(at, c.radius, set);
    EXPECT_EQ(set.GetCount(), c.merged);
  }
  // Without the neutral player's computer player nothing is merged.
  g_aPlayerRecords[kAINeutralMonsterSlot].pAIHolder = nullptr;
  CAIEntityIdHeap none(&Player());
  Military().MergeNeutralMonsters(at, reach + 10.0f, none);
  EXPECT_EQ(none.GetCount(), 0u);
  record->Unbind();
  delete holder;
}

// ---- The step's exception path.

// A member whose position faults, as a broken record would.
class CFaultingMember : public CAIE_Army {
 public:
  using CAIE_Army::CAIE_Army;
  CellPos* xmGetPos(CellPos* out) const override {
    if (m_bFaults) throw CXxxCException(0xC0000005u, nullptr);
    return CAIE_Army::xmGetPos(out);
  }
  bool m_bFaults = true;
};

std::size_t LogCount(const std::string& text, std::size_t from) {
  const std::string log = XxxMainLogText();
  std::size_t count = 0;
  for (std::size_t at = log.find(text, from); at != std::string::npos; at = log.find(text, at + 1)) ++count;
  return count;
}

TEST_F(AIMilitary, AnArmyThatFaultsIsLoggedBelowAHundredAndPassedOnAndTheLaterArmiesWait) {
  CAIP_Military& military = Military();
  CAIP_Army* first = military.CreateArmy("First");
  CAIP_Army* broken = military.CreateArmy("Broken");
  CAIP_Army* last = military.CreateArmy("Last");
  first->AddUnit(Unit(TT_SOLDIER, 30, 30, kMilitarySlot));
  last->AddUnit(Unit(TT_SOLDIER, 40, 40, kMilitarySlot));
  SAIEntity* record = Unit(TT_SOLDIER, 20, 20, kMilitarySlot);
  auto* faulting = AINew<CFaultingMember>(&Player(), record, record->pEntity, AIMoverOf(record));
  faulting->JoinLoaded(broken, 0);
  const DWORD kept = g_dwAIExceptionCount;
  g_dwAIExceptionCount = 98;
  std::size_t mark = XxxMainLogText().size();
  EXPECT_THROW(military.StepEachArmy(), CXxxCException);
  EXPECT_EQ(g_dwAIExceptionCount, 99u);
  EXPECT_EQ(LogCount("AIException StepArmy Broken", mark), 1u);
  EXPECT_EQ(military.GetCurrentArmy(), nullptr);
  // The army before was stepped, the one after was not.
  EXPECT_EQ(first->m_Center.m_Timer.m_dwLast, kMilitaryClock);
  EXPECT_EQ(first->m_Center.m_Center.x, 30);
  EXPECT_EQ(last->m_Center.m_Timer.m_dwLast, 0u);
  EXPECT_EQ(last->m_Center.m_Center.x, 0);
  // Counted up to 100 and past it, the fault is passed on, not logged.
  Player().m_dwClock += 1000;
  mark = XxxMainLogText().size();
  EXPECT_THROW(military.StepArmy(broken), CXxxCException);
  EXPECT_EQ(g_dwAIExceptionCount, 100u);
  EXPECT_EQ(LogCount("AIException StepArmy", mark), 0u);
  Player().m_dwClock += 1000;
  mark = XxxMainLogText().size();
  EXPECT_THROW(military.StepArmy(broken), CXxxCException);
  EXPECT_EQ(g_dwAIExceptionCount, 101u);
  EXPECT_EQ(LogCount("AIException StepArmy", mark), 0u);
  EXPECT_EQ(military.GetCurrentArmy(), nullptr);
  faulting->m_bFaults = false;
  faulting->Delete();
  g_dwAIExceptionCount = kept;
}

// ---- Save.

std::vector<BYTE> SaveManager(CAIPlayer& player, CAIP_Military& military) {
  CXxxDArrayBase array;
  {
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
    AISetStreamPlayer(&stream, &player);
    AIResetCheckWords(stream);
    military.SerializeState(stream);
    AISetStreamPlayer(nullptr, nullptr);
  }
  return std::vector<BYTE>(array.GetItems(), array.GetItems() + array.GetCount());
}

DWORD LoadManager(CAIPlayer& player, std::vector<BYTE> bytes, CAIP_Military** out) {
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
  AISetStreamPlayer(&stream, &player);
  player.m_pCurrentArchive = &stream;
  DWORD code = 0;
  try {
    *out = AINew<CAIP_Military>(&player, kAILoad, stream);
  } catch (CXxxException& e) {
    code = e.GetCode();
  }
  player.m_pCurrentArchive = nullptr;
  AISetStreamPlayer(nullptr, nullptr);
  return code;
}

// The enemy base and the nearest enemy are kept between their refreshes.
// One that died since is none before the refresh, and the save writes none
// for it: a saved game holds no such entity, so the running game and a
// loaded one read the same, and the saved bytes are those of a manager
// that let it go.
TEST_F(AIMilitaryDropOffs, AKeptEnemyThatDiedIsNoneAndIsSavedAsNone) {
  g_aPlayerRecords[kMilitaryEnemySlot].aucRelations[kMilitarySlot] = kRelationEnemy;
  SAIEntity* enemy = Unit(TT_SOLDIER, 13, 10, kMilitaryEnemySlot);
  DropOff(10, 10, kMilitarySlot, 3);
  SEntity* hall = DropOff(40, 10, kMilitaryEnemySlot, 2);
  Later();
  ASSERT_EQ(Military().GetNearestEnemy(), enemy->pEntity);
  ASSERT_EQ(Military().GetEnemyBase(), hall);
  const std::vector<BYTE> alive = SaveManager(Player(), Military());
  enemy->pEntity->DeadTime = 1;
  hall->DeadTime = 1;
  const std::vector<BYTE> held = SaveManager(Player(), Military());
  EXPECT_NE(held, alive);
  EXPECT_EQ(Military().GetNearestEnemy(), nullptr);
  EXPECT_EQ(Military().GetEnemyBase(), nullptr);
  EXPECT_EQ(SaveManager(Player(), Military()), held);
  enemy->pEntity->DeadTime = 0;
  hall->DeadTime = 0;
}

void PutF32(std::vector<BYTE>& b, float v) {
  DWORD bits = 0;
  std::memcpy(&bits, &v, 4);
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(bits >> (8 * i)));
}
void PutU32(std::vector<BYTE>& b, DWORD v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
}

TEST_F(AIMilitary, TheRecordOfAManagerIsItsMarkerChainThresholdsModeAndWord) {
  CAIP_Military& military = Military();
  military.m_fAttackPower = 500.0f;
  military.m_fAttackPowerMax = 1600.0f;
  military.m_fAttackPowerStep = 250.0f;
  military.m_bAttackMode = 0;
  military.m_dwAttackWord = 3;
  const std::vector<BYTE> saved = SaveManager(Player(), military);
  std::vector<BYTE> expected;
  PutF32(expected, kAICheckWordBase);
  PutU32(expected, 204);  // the chain's class id
  PutU32(expected, 0);    // no army
  PutF32(expected, 500.0f);
  PutF32(expected, 1600.0f);
  PutF32(expected, 250.0f);
  for (BYTE b : {0, 0, 0, 0}) expected.push_back(b);
  PutU32(expected, 3);
  PutF32(expected, kAICheckWordBase + 1.0f);
  ASSERT_GE(saved.size(), expected.size());
  EXPECT_EQ(std::vector<BYTE>(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);
}

TEST_F(AIMilitary, AManagerWithArmiesAndBlocksSavesLoadsAndSavesAgainToTheSameBytes) {
  CAIP_Military& military = Military();
  CAIP_Army* army = military.CreateTacticArmy("Rush");
  army->AddUnit(Unit(TT_SOLDIER, 30, 30, kMilitarySlot));
  army->CreateSupplyArmy();
  Block(military.GetAlliedBlocks(), kMilitarySlot, 30, 30, 1.0f);
  Block(military.GetEnemyBlocks(), kMilitaryEnemySlot, 10, 10, 1.0f, 2);
  const std::vector<BYTE> saved = SaveManager(Player(), military);
  // The manager goes with its armies and blocks; one read from the bytes
  // takes its place.
  CAIP* old = Player().m_pMilitary;
  Player().m_pMilitary = nullptr;
  old->Delete();
  CAIP_Military* loaded = nullptr;
  ASSERT_EQ(LoadManager(Player(), saved, &loaded), 0u);
  Player().m_pMilitary = loaded;
  ASSERT_EQ(loaded->GetArmyChain().count, 2);
  CAIP_Army* rush = loaded->FindArmy("Rush");
  ASSERT_NE(rush, nullptr);
  EXPECT_EQ(rush->GetMemberCount(), 1u);
  EXPECT_EQ(rush->GetSupplyArmies().count, 1);
  EXPECT_EQ(loaded->GetAlliedBlocks().count, 1);
  EXPECT_EQ(loaded->GetEnemyBlocks().count, 1);
  EXPECT_EQ(loaded->m_BlockCounters.adwCount[kAIAlliedBlockCounter], 1u);
  EXPECT_EQ(loaded->m_BlockCounters.adwCount[kAIEnemyBlockCounter], 1u);
  EXPECT_EQ(SaveManager(Player(), *loaded), saved);
}

// A member that died and has not left the game yet stays in its army; a
// loaded game's set-up gives its dead unit no mover element, and the member
// read makes it again, so the army reads back whole and saves as before.
TEST_F(AIMilitary, AMemberThatDiedBeforeTheSaveIsReadBackIntoItsArmy) {
  CAIP_Military& military = Military();
  CAIP_Army* army = military.CreateTacticArmy("Rush");
  SAIEntity* living = Unit(TT_SOLDIER, 30, 30, kMilitarySlot);
  SAIEntity* dead = Unit(TT_SOLDIER, 31, 30, kMilitarySlot);
  army->AddUnit(living);
  army->AddUnit(dead);
  dead->pEntity->DeadTime = 7;
  ASSERT_EQ(army->GetMemberCount(), 2u);
  const std::vector<BYTE> saved = SaveManager(Player(), military);
  CAIP* old = Player().m_pMilitary;
  Player().m_pMilitary = nullptr;
  old->Delete();
  // As the loaded game sets its records up: the dead unit has no mover.
  dead->SetUpElements();
  ASSERT_EQ(AIMoverOf(dead), nullptr);
  CAIP_Military* loaded = nullptr;
  ASSERT_EQ(LoadManager(Player(), saved, &loaded), 0u);
  Player().m_pMilitary = loaded;
  CAIP_Army* rush = loaded->FindArmy("Rush");
  ASSERT_NE(rush, nullptr);
  EXPECT_EQ(rush->GetMemberCount(), 2u);
  EXPECT_NE(AIMoverOf(dead), nullptr);
  EXPECT_EQ(SaveManager(Player(), *loaded), saved);
  dead->pEntity->DeadTime = 0;
}

TEST_F(AIMilitary, AManagerRefusedAfterItsArmiesTakesThemAlong) {
  CAIP_Military& military = Military();
  CAIP_Army* army = military.CreateTacticArmy("Rush");
  army->AddUnit(Unit(TT_SOLDIER, 30, 30, kMilitarySlot));
  const std::vector<BYTE> saved = SaveManager(Player(), military);
  const CXxxObjectHandle handle = army->GetHandle();
  CAIP* old = Player().m_pMilitary;
  Player().m_pMilitary = nullptr;
  old->Delete();
  EXPECT_EQ(handle.GetObject(), nullptr);
  // Cut inside the tail: the army was read, then the record is refused.
  std::vector<BYTE> cut(saved.begin(), saved.end() - 12);
  CAIP_Military* loaded = nullptr;
  EXPECT_EQ(LoadManager(Player(), cut, &loaded), XXX_E_STREAMREAD);
  // The army read took its id and gave it back.
  EXPECT_EQ(handle.GetObject(), nullptr);
  // The unit is in no army.
  EXPECT_EQ(AIMoverOf(Player().GetEntityRecord(m_Bound.back()))->GetUnitArmy(), nullptr);
  ASSERT_EQ(LoadManager(Player(), saved, &loaded), 0u);
  Player().m_pMilitary = loaded;
  EXPECT_EQ(loaded->GetArmyChain().count, 1);
  EXPECT_NE(handle.GetObject(), nullptr);
}

TEST_F(AIMilitary, AnArmyCountPastTheBytesAndAnArmyOfAnotherClassAreRefused) {
  std::vector<BYTE> bytes;
  PutF32(bytes, kAICheckWordBase);
  PutU32(bytes, 204);
  PutU32(bytes, 1'000'000);
  bytes.resize(bytes.size() + 64, 0);
  CAIP_Military* loaded = nullptr;
  EXPECT_EQ(LoadManager(Player(), bytes, &loaded), XXX_E_STREAMREAD);
  std::vector<BYTE> other;
  PutF32(other, kAICheckWordBase);
  PutU32(other, 204);
  PutU32(other, 1);
  PutU32(other, 204);  // a chain where an army should stand
  PutU32(other, 0);
  other.resize(other.size() + 64, 0);
  EXPECT_EQ(LoadManager(Player(), other, &loaded), XXX_E_BADFORMAT);
}

TEST_F(AIMilitary, TheThinkSortsTheKnownUnitsIntoBlocksOnceASecond) {
  CAIP_Military& military = Military();
  auto names = [](const CAILinkChain& list) {
    std::vector<std::string> out;
    for (_VElement* node = list.head; node != nullptr; node = node->next)
      out.emplace_back(CAIP_MilitaryEB::OfListElement(node)->GetName());
    return out;
  };
  Unit(TT_SOLDIER, 20, 20, kMilitaryEnemySlot);
  Unit(TT_SOLDIER, 40, 40, kMilitarySlot);
  military.Think();
  EXPECT_EQ(names(military.GetEnemyBlocks()), std::vector<std::string>{"1Th MEB"});
  EXPECT_EQ(names(military.GetAlliedBlocks()), std::vector<std::string>{"1Th MEB"});
  EXPECT_EQ(military.m_BlockCounters.adwCount[kAIEnemyBlockCounter], 1u);
  EXPECT_EQ(military.m_BlockCounters.adwCount[kAIAlliedBlockCounter], 1u);
  EXPECT_EQ(military.m_BlockCounters.adwCount[1], 0u);
  // A second enemy far from the first: no block before the refresh's
  // second is up, nor outside the player's think.
  Unit(TT_SOLDIER, 20, 50, kMilitaryEnemySlot);
  const struct {
    DWORD after;
    BYTE thinking;
    std::vector<std::string> enemy;
  } steps[] = {
      {999, 1, {"1Th MEB"}},
      {1000, 0, {"1Th MEB"}},
      {1000, 1, {"1Th MEB", "2Th MEB"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << step.after << " ms, thinking " << int(step.thinking));
    Player().m_dwClock = kMilitaryClock + step.after;
    Player().m_bThinking = step.thinking;
    military.Think();
    EXPECT_EQ(names(military.GetEnemyBlocks()), step.enemy);
  }
  EXPECT_EQ(military.m_BlockCounters.adwCount[kAIEnemyBlockCounter], 2u);
}

TEST_F(AIMilitary, EveryPassTheEnemyBlocksAndOnlyThoseFollowTheirUnitsToTheirCoarseCell) {
  CAIP_Military& military = Military();
  SEntity* enemy = Unit(TT_SOLDIER, 20, 20, kMilitaryEnemySlot)->pEntity;
  SEntity* own = Unit(TT_SOLDIER, 40, 40, kMilitarySlot)->pEntity;
  military.Think();
  ASSERT_EQ(military.GetEnemyBlocks().count, 1);
  ASSERT_EQ(military.GetAlliedBlocks().count, 1);
  CAIP_MilitaryEB* enemyBlock = CAIP_MilitaryEB::OfListElement(military.GetEnemyBlocks().head);
  CAIP_MilitaryEB* ownBlock = CAIP_MilitaryEB::OfListElement(military.GetAlliedBlocks().head);
  // Both units walk to another coarse cell; half a second later the
  // centres are due again, the block refresh is not.
  auto walk = [](SEntity* entity, SHORT x, SHORT y) {
    entity->spPos.x = x;
    entity->spPos.y = y;
    entity->mpPos.sp.x = x;
    entity->mpPos.sp.y = y;
    entity->mpPos.FloatFromCell();
  };
  walk(enemy, 36, 28);
  walk(own, 56, 48);
  const CellPos ownBefore = ownBlock->GetCoarseCell();
  Player().m_dwClock = kMilitaryClock + 500;
  military.Think();
  EXPECT_EQ(enemyBlock->GetCoarseCell().x, 36 / 8);
  EXPECT_EQ(enemyBlock->GetCoarseCell().y, 28 / 8);
  EXPECT_EQ(ownBlock->GetCoarseCell().x, ownBefore.x);
  EXPECT_EQ(ownBlock->GetCoarseCell().y, ownBefore.y);
  EXPECT_NE(ownBlock->GetCoarseCell().x, 56 / 8);
  // At the refresh both lists follow.
  Player().m_dwClock = kMilitaryClock + 1000;
  military.Think();
  EXPECT_EQ(ownBlock->GetCoarseCell().x, 56 / 8);
  EXPECT_EQ(ownBlock->GetCoarseCell().y, 48 / 8);
}

TEST_F(AIMilitary, OnePassMovesTheEnemyBlocksThatLeftTheirCoarseCellInTheListsOrder) {
  CAIP_Military& military = Military();
  // The refresh and the army step are not due: only the pass's move runs.
  military.m_Timer1000.m_dwLast = Player().m_dwClock;
  military.m_StepTimer.m_dwLast = Player().m_dwClock;
  // The map's world element, whose grid the blocks are listed on.
  SEntity* mapEntity = game.w.World().MapEntity();
  SAIEntity& mapRecord = AIBindTestRecord(Player(), mapEntity);
  mapRecord.apElements[eAIElementWorld] = AICreateWorldElement(Player(), mapRecord, mapEntity);
  m_Bound.push_back(mapEntity);
  // Seven blocks by hand (more than the pass looks ahead), all centred in
  // one coarse cell; their centres stay as placed (their timers not due).
  std::vector<CAIP_MilitaryEB*> blocks;
  for (int i = 0; i < 7; ++i) blocks.push_back(Block(military.GetEnemyBlocks(), kMilitaryEnemySlot, 20, 20, 1.0f));
  // A position on the units' map, its cell given.
  const MapPos onMap = m_Bound.back()->mpPos;
  auto placeAt = [&onMap](CAIP_MilitaryEB* block, SHORT x, SHORT y) {
    block->m_Center.m_Center = CellPos{x, y, 0};
    block->m_Center.m_NearestPos = onMap;
    block->m_Center.m_NearestPos.sp = CellPos{x, y, 0};
    block->m_Center.m_NearestPos.FloatFromCell();
  };
  for (CAIP_MilitaryEB* block : blocks) placeAt(block, 20, 20);
  // The blocks listed at the grid entry of a coarse cell, in its order.
  auto listedAt = [&](LONG x, LONG y) {
    std::vector<int> out;
    CAIE_World* world = blocks.front()->GetGridWorld();
    if (world == nullptr) return out;
    CAIE_World::CPowersInRange::SEntry* entry = world->GetPowersInRange().EntryAt(x, y);
    if (entry == nullptr) return out;
    for (const _VElement* node = entry->Nodes.head; node != nullptr; node = node->next) {
      const auto* grid = static_cast<const CAIE_World::CPowersInRange::CNode*>(node);
      for (int i = 0; i < static_cast<int>(blocks.size()); ++i)
        if (grid->m_pBlock == static_cast<CAIMassObject*>(blocks[i])) out.push_back(i);
    }
    return out;
  };
  const struct {
    std::vector<int> moved;  // placed at (100, 100), in this order
    std::vector<int> back;   // placed at (20, 20) again, in this order
    std::vector<int> at2;    // listed at coarse cell (2, 2) after the pass
    std::vector<int> at12;   // listed at coarse cell (12, 12) after the pass
  } steps[] = {
      {{}, {}, {0, 1, 2, 3, 4, 5, 6}, {}},
      {{6, 4, 1}, {}, {0, 2, 3, 5}, {1, 4, 6}},
      {{}, {}, {0, 2, 3, 5}, {1, 4, 6}},
      {{0}, {4}, {2, 3, 5, 4}, {1, 6, 0}},
      {{}, {6, 1, 0}, {2, 3, 5, 4, 0, 1, 6}, {}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << "step with " << step.moved.size() << " moved, " << step.back.size() << " back");
    for (int i : step.moved) placeAt(blocks[static_cast<size_t>(i)], 100, 100);
    for (int i : step.back) placeAt(blocks[static_cast<size_t>(i)], 20, 20);
    military.Think();
    ASSERT_NE(blocks.front()->GetGridWorld(), nullptr);
    EXPECT_EQ(listedAt(20 / 8, 20 / 8), step.at2);
    EXPECT_EQ(listedAt(100 / 8, 100 / 8), step.at12);
  }
}

// The pass keeps the enemy list's blocks between thinks: after blocks made
// by the refresh's assignment and by hand, blocks deleted, blocks emptied
// and blocks merged, and refreshes that prune, the blocks it keeps are the
// list's blocks in the list's order at every think.
TEST_F(AIMilitary, ThePassKeepsExactlyTheEnemyListsBlocksInItsOrder) {
  CAIP_Military& military = Military();
  military.m_StepTimer.m_dwLast = Player().m_dwClock;
  SEntity* mapEntity = game.w.World().MapEntity();
  SAIEntity& mapRecord = AIBindTestRecord(Player(), mapEntity);
  mapRecord.apElements[eAIElementWorld] = AICreateWorldElement(Player(), mapRecord, mapEntity);
  m_Bound.push_back(mapEntity);
  std::mt19937 random(7321u);
  std::uniform_int_distribution<int> choice(0, 9);
  std::uniform_int_distribution<int> cell(2, 60);
  auto listed = [&military]() {
    std::vector<CAIP_MilitaryEB*> out;
    for (_VElement* node = military.GetEnemyBlocks().head; node != nullptr; node = node->next)
      out.push_back(CAIP_MilitaryEB::OfListElement(node));
    return out;
  };
  auto pick = [&]() -> CAIP_MilitaryEB* {
    const std::vector<CAIP_MilitaryEB*> blocks = listed();
    if (blocks.empty()) return nullptr;
    return blocks[static_cast<std::size_t>(cell(random)) % blocks.size()];
  };
  int rebuilt = 0;
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    const int what = choice(random);
    if (what <= 1) {
      Block(military.GetEnemyBlocks(), kMilitaryEnemySlot, static_cast<SHORT>(cell(random)),
            static_cast<SHORT>(cell(random)), 1.0f, 2);
    } else if (what == 2) {
      SAIEntity* record = Unit(TT_SOLDIER, static_cast<SHORT>(cell(random)), static_cast<SHORT>(cell(random)),
                               kMilitaryEnemySlot);
      if (CAIE_Mover* mover = AIMoverOf(record))
        AssignToBlock(military, mover, military.GetEnemyBlocks(), kAIEnemyBlockCounter, military.m_BlockCounters);
    } else if (what == 3) {
      if (CAIP_MilitaryEB* block = pick()) block->Delete();
    } else if (what == 4) {
      // Its last member leaves: the block leaves the list, then goes.
      if (CAIP_MilitaryEB* block = pick()) {
        while (CAIE_Mover* first = block->GetFirstMember()) block->RemoveMember(first);
        EXPECT_FALSE(block->IsInList());
        block->Delete();
      }
    } else if (what == 5) {
      if (CAIP_MilitaryEB* block = pick())
        if (CAIP_MilitaryEB* emptied = block->MergeWithNearest(military.GetEnemyBlocks())) emptied->Delete();
    } else if (what == 6) {
      // A refresh: blocks pruned and deleted, units assigned.
      Player().m_dwClock += 1000;
      military.m_StepTimer.m_dwLast = Player().m_dwClock;
    }
    const std::vector<CAIP_MilitaryEB*> kept = military.m_PassBlocks;
    military.Think();
    if (military.m_PassBlocks != kept) ++rebuilt;
    ASSERT_EQ(military.m_PassBlocks, listed());
    ASSERT_EQ(static_cast<int>(military.m_PassBlocks.size()), military.GetEnemyBlocks().count);
  }
  // The list changed often, and the kept blocks followed it.
  EXPECT_GT(rebuilt, 30);
}

TEST_F(AIMilitary, TheWholeRecordOfAManagerWithoutArmiesOrBlocksByHand) {
  CAIP_Military& military = Military();
  military.m_fAttackPower = 500.0f;
  military.m_fAttackPowerMax = 1600.0f;
  military.m_fAttackPowerStep = 250.0f;
  military.m_bAttackMode = 1;
  military.m_dwAttackWord = 0;
  military.m_Timer1000.m_dwLast = 9000;
  military.m_Timer1000.m_dwDelay = 7;
  military.m_BlockCounters.adwCount[kAIAlliedBlockCounter] = 5;
  military.m_BlockCounters.adwCount[kAIEnemyBlockCounter] = 0x01020304;
  std::vector<BYTE> expected;
  PutF32(expected, kAICheckWordBase);
  PutU32(expected, 204);
  PutU32(expected, 0);
  PutF32(expected, 500.0f);
  PutF32(expected, 1600.0f);
  PutF32(expected, 250.0f);
  for (BYTE b : {1, 0, 0, 0}) expected.push_back(b);
  PutU32(expected, 0);
  PutF32(expected, kAICheckWordBase + 1.0f);
  PutF32(expected, kAICheckWordBase + 2.0f);
  // The six timers: step, 300 ms, enemy base, nearest enemy, 1,000 ms and
  // 7,500 ms, none fired but the 1,000 ms one.
  for (DWORD interval : {0u, 300u, 2000u, 2000u}) {
    PutU32(expected, interval);
    PutU32(expected, 0);
    PutU32(expected, 0);
  }
  PutU32(expected, 1000);
  PutU32(expected, 9000);
  PutU32(expected, 7);
  PutU32(expected, 7500);
  PutU32(expected, 0);
  PutU32(expected, 0);
  PutU32(expected, 0);  // no allied block
  PutU32(expected, 0);  // no enemy block
  expected.resize(expected.size() + 16, 0);  // no enemy base, no nearest enemy
  PutU32(expected, 5);
  PutU32(expected, 0);
  for (BYTE b : {0x04, 0x03, 0x02, 0x01}) expected.push_back(b);
  PutF32(expected, kAICheckWordBase + 3.0f);
  EXPECT_EQ(SaveManager(Player(), military), expected);
  // The bytes read back to the same manager.
  CAIP* old = Player().m_pMilitary;
  Player().m_pMilitary = nullptr;
  old->Delete();
  CAIP_Military* loaded = nullptr;
  ASSERT_EQ(LoadManager(Player(), expected, &loaded), 0u);
  Player().m_pMilitary = loaded;
  EXPECT_EQ(loaded->m_BlockCounters.adwCount[kAIAlliedBlockCounter], 5u);
  EXPECT_EQ(loaded->m_BlockCounters.adwCount[1], 0u);
  EXPECT_EQ(loaded->m_BlockCounters.adwCount[kAIEnemyBlockCounter], 0x01020304u);
  EXPECT_EQ(loaded->m_Timer1000.m_dwLast, 9000u);
  EXPECT_EQ(SaveManager(Player(), *loaded), expected);
}

TEST_F(AIMilitary, BlockCountersThatCannotHaveNamedTheSavedBlocksAreRefused) {
  CAIP_Military& military = Military();
  Block(military.GetAlliedBlocks(), kMilitarySlot, 30, 30, 1.0f);
  Block(military.GetAlliedBlocks(), kMilitarySlot, 40, 30, 1.0f);
  Block(military.GetEnemyBlocks(), kMilitaryEnemySlot, 10, 10, 1.0f);
  const std::vector<BYTE> saved = SaveManager(Player(), military);
  const std::vector<SAIEntity*> members = {Player().GetEntityRecord(m_Bound[0]),
                                           Player().GetEntityRecord(m_Bound[1]),
                                           Player().GetEntityRecord(m_Bound[2])};
  CAIP* old = Player().m_pMilitary;
  Player().m_pMilitary = nullptr;
  old->Delete();
  // The three counters stand before the last check word.
  const std::size_t at = saved.size() - 4 - 12;
  const struct {
    const char* what;
    DWORD allied;
    DWORD unused;
    DWORD enemy;
    DWORD code;
  } cases[] = {
      {"as saved", 2, 0, 1, 0},
      {"counters past the blocks", 9, 0, 3, 0},
      {"the unused counter set", 2, 1, 1, XXX_E_BADFORMAT},
      {"allied counter one below its two blocks", 1, 0, 1, XXX_E_BADFORMAT},
      {"enemy counter one below its block", 2, 0, 0, XXX_E_BADFORMAT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> bytes = saved;
    for (int i = 0; i < 4; ++i) {
      bytes[at + i] = static_cast<BYTE>(c.allied >> (8 * i));
      bytes[at + 4 + i] = static_cast<BYTE>(c.unused >> (8 * i));
      bytes[at + 8 + i] = static_cast<BYTE>(c.enemy >> (8 * i));
    }
    CAIP_Military* loaded = nullptr;
    EXPECT_EQ(LoadManager(Player(), bytes, &loaded), c.code);
    if (c.code == 0) {
      ASSERT_NE(loaded, nullptr);
      EXPECT_EQ(loaded->GetAlliedBlocks().count, 2);
      EXPECT_EQ(loaded->m_BlockCounters.adwCount[kAIAlliedBlockCounter], c.allied);
      EXPECT_EQ(loaded->m_BlockCounters.adwCount[kAIEnemyBlockCounter], c.enemy);
      loaded->Delete();
    }
    // Refused or gone, the read blocks leave no member behind in them.
    for (SAIEntity* member : members) EXPECT_EQ(AIMoverOf(member)->m_pBlock, nullptr);
  }
  CAIP_Military* loaded = nullptr;
  ASSERT_EQ(LoadManager(Player(), saved, &loaded), 0u);
  Player().m_pMilitary = loaded;
}

}  // namespace

namespace {

// ---- The team part.

class AITeam : public AIMilitary {
 protected:
  void SetUp() override {
    AIMilitary::SetUp();
    for (int slot = 0; slot < kAIMilitarySlots; ++slot) {
      m_Kept[slot] = {g_aPlayerRecords[slot].ucKind, g_aPlayerRecords[slot].dwFlags};
      g_aPlayerRecords[slot].ucKind = 0;
      g_aPlayerRecords[slot].dwFlags = 0;
    }
  }
  void TearDown() override {
    for (int slot = 0; slot < kAIMilitarySlots; ++slot) {
      g_aPlayerRecords[slot].ucKind = m_Kept[slot].first;
      g_aPlayerRecords[slot].dwFlags = m_Kept[slot].second;
    }
    AIMilitary::TearDown();
  }
  CAIP_Team& Team() { return *AIGetTeam(m_pPlayer.get()); }
  static void Present(int slot, BYTE kind, DWORD flags) {
    g_aPlayerRecords[slot].ucKind = kind;
    g_aPlayerRecords[slot].dwFlags = flags | kAITeamPresentFlag;
  }
  std::pair<BYTE, DWORD> m_Kept[kAIMilitarySlots];
};

TEST_F(AITeam, ATeamOfOneChangesNothingAndAPreferredLeaderWinsOverAnEarlierFallback) {
  CAIP_Team& team = Team();
  EXPECT_EQ(team.m_bSiege, 1);
  EXPECT_EQ(team.m_ChoiceTimer.m_dwInterval, kAITeamChoiceInterval);
  Present(kMilitarySlot, 3, kAITeamLeadFlag);
  EXPECT_EQ(team.ChooseLeader(), kMilitarySlot);
  EXPECT_EQ(team.m_bTeamPlay, 0);
  EXPECT_EQ(team.m_nLeader, 0);
  // Slot 0 is an enemy in the test game and does not count; slot 4 of kind
  // 3 comes before slot 6 of kind 7.
  Present(0, 7, kAITeamLeadFlag);
  Present(4, 3, kAITeamLeadFlag);
  Present(6, 7, kAITeamLeadFlag);
  EXPECT_EQ(team.ChooseLeader(), kMilitarySlot);
  EXPECT_EQ(team.m_bTeamPlay, 1);
  EXPECT_EQ(team.m_nLeader, 6);
  EXPECT_EQ(team.m_nRole, 3);
  // Without a preferred leader the fallback; a kind without the lead flag
  // never leads.
  g_aPlayerRecords[6].dwFlags = kAITeamPresentFlag;
  team.m_nRole = 0;
  EXPECT_EQ(team.ChooseLeader(), kMilitarySlot);
  EXPECT_EQ(team.m_nLeader, kMilitarySlot);
  EXPECT_EQ(team.m_nRole, 0);
}

TEST_F(AITeam, TheKeptBlockGivesWayOnlyToOneBiggerByMoreThanFive) {
  CAIP_Team& team = Team();
  team.m_nLeader = kMilitarySlot;
  EXPECT_EQ(team.GetTeamBlock(), nullptr);
  CAILinkChain& allied = Military().GetAlliedBlocks();
  CAIP_MilitaryEB* kept = Block(allied, kMilitarySlot, 20, 20, 1.0f, 10);
  team.ChooseTeamBlock();
  EXPECT_EQ(team.GetTeamBlock(), kept);
  // The kept block is no longer active (it left the list) but still there.
  kept->LeaveList();
  CAIP_MilitaryEB* fifteen = Block(allied, kMilitarySlot, 40, 20, 1.0f, 15);
  team.ChooseTeamBlock();
  EXPECT_EQ(AIObjectOf(team.m_hTeamBlock), kept);
  CAIP_MilitaryEB* sixteen = Block(allied, kMilitarySlot, 40, 40, 1.0f, 16);
  team.ChooseTeamBlock();
  EXPECT_EQ(AIObjectOf(team.m_hTeamBlock), sixteen);
  (void)fifteen;
  // Chosen again only when the timer is due.
  sixteen->LeaveList();
  team.m_nLeader = kMilitaryEnemySlot;
  team.m_ChoiceTimer.Fire();
  EXPECT_EQ(team.GetTeamBlock(), sixteen);
  Player().m_dwClock += kAITeamChoiceInterval;
  // No block of the leader qualifies: the kept one stays.
  EXPECT_EQ(team.GetTeamBlock(), sixteen);
  kept->Delete();
  sixteen->Delete();
}

TEST_F(AITeam, WithNoQualifyingBlockTheTeamBlockIsNull) {
  CAIP_Team& team = Team();
  team.m_nLeader = 9;
  Block(Military().GetAlliedBlocks(), kMilitarySlot, 20, 20, 1.0f, 2);
  team.ChooseTeamBlock();
  EXPECT_FALSE(team.m_hTeamBlock.IsValid());
  EXPECT_EQ(team.GetTeamBlock(), nullptr);
}

}  // namespace
