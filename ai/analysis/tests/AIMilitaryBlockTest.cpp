// The military unit blocks: kind and membership, the clean-up by distance,
// merging, the cached strength record, the largest half range, the
// registration on the powers-in-range grid and the save of two lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "ai/analysis/AIMilitaryBlock.h"
#include "ai/analysis/AIWorldElement.h"
#include "ai/entities/AIEntity.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/entities/AIUnitTests.h"
#include "ai/entities/AIWorldUnitElement.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "world/attributes/combat/tests/AttackTestSupport.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "world/entities/Entity.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"
#include "world/math/FastMath.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/ShapeIterator.h"

namespace {

constexpr DWORD kGroundMover = kAIBlockGround | kAIBlockMoving;
constexpr DWORD kFlyingMover = kAIBlockFlying | kAIBlockMoving;
constexpr WORD kFighterId = TT_SOLDIER;
constexpr WORD kFlyerId = TT_FLYER;
constexpr WORD kWorkerId = TT_WORKER;
constexpr DWORD kBlockClock = 10000;
constexpr BYTE kBlockAISlot = 1;
constexpr BYTE kBlockEnemySlot = 2;
constexpr BYTE kBlockNeutralSlot = 0;

class AIMilitaryBlock : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFastMathTables();
    InitDistanceTable();
    // Every player's flyer flies.
    for (int p = 0; p < kTestPlayerCount; ++p)
      if (SEntityType* type = GetPlayerEntityType(TT_FLYER, p)) type->cTerrainIndex = 1;
    game.w.World().Type(TT_FLYER).cTerrainIndex = 1;
    m_pPlayer = std::make_unique<CAIPlayer>(kBlockAISlot, nullptr, nullptr);
    m_pPlayer->m_dwClock = kBlockClock;
    m_pPlayer->m_bThinking = 1;
  }
  void TearDown() override {
    for (CAIP_MilitaryEB* block : m_Blocks) block->Delete();
    m_Blocks.clear();
    for (SEntity* entity : m_Bound) m_pPlayer->GetEntityRecord(entity)->Unbind();
    m_pPlayer.reset();
  }
  CAIPlayer& Player() { return *m_pPlayer; }
  SAIEntity* Bind(SEntity* entity) {
    SAIEntity* record = Player().GetEntityRecord(entity);
    record->Bind(&Player(), entity);
    record->SetUpElements();
    m_Bound.push_back(entity);
    return record;
  }
  // A unit placed at the cell (x, y) with its mover element.
  CAIE_Mover* Unit(WORD type, BYTE owner, SHORT x, SHORT y) {
    SEntity* entity = game.Place(type, x, y, owner);
    EXPECT_NE(entity, nullptr);
    if (entity == nullptr) return nullptr;
    EXPECT_EQ(entity->spPos.x, x);
    EXPECT_EQ(entity->spPos.y, y);
    CAIE_Mover* mover = AIMoverOf(Bind(entity));
    EXPECT_NE(mover, nullptr);
    return mover;
  }
  CAIP_MilitaryEB* Block(_VElementChain& list, DWORD kind, const char* name = "1Th MEB") {
    auto* block = AINew<CAIP_MilitaryEB>(&Player(), &Player(), &list, name, kind);
    list.AddTail(block->GetListElement());
    m_Blocks.push_back(block);
    return block;
  }
  // A centre set by hand that stays until its timer is due again.
  void PlaceCentre(CAIP_MilitaryEB* block, SHORT x, SHORT y, float radius) {
    block->m_Center.m_Center = CellPos{x, y, 0};
    block->m_Center.m_fRadius = radius;
    block->m_Center.m_Timer.m_dwLast = Player().m_dwClock;
  }
  static bool InList(const _VElementChain& list, CAIP_MilitaryEB* block) {
    for (_VElement* e = list.head; e != nullptr; e = e->next)
      if (e == block->GetListElement()) return true;
    return false;
  }

  CAttackTestGame game;
  std::unique_ptr<CAIPlayer> m_pPlayer;
  // The block lists: they hold the blocks' list elements without owning
  // them (the fixture deletes the blocks).
  CAILinkChain m_Lists[4];
  int m_iNextList = 0;
  std::vector<CAIP_MilitaryEB*> m_Blocks;
  std::vector<SEntity*> m_Bound;
  SHORT m_sRow = 10;
};

TEST_F(AIMilitaryBlock, KindBitsAndWhatABlockAccepts) {
  CAIE_Mover* fighter = Unit(kFighterId, kBlockEnemySlot, 10, 10);
  CAIE_Mover* flyer = Unit(kFlyerId, kBlockEnemySlot, 14, 10);
  CAIE_Mover* other = Unit(kFighterId, kBlockNeutralSlot, 18, 10);
  EXPECT_EQ(CAIP_MilitaryEB::GetKindBits(fighter), kGroundMover);
  EXPECT_EQ(CAIP_MilitaryEB::GetKindBits(flyer), kFlyingMover);
  _VElementChain& list = m_Lists[0];
  CAIP_MilitaryEB* ground = Block(list, kGroundMover);
  // An empty block takes any owner of its kind.
  EXPECT_TRUE(ground->Accepts(other));
  EXPECT_FALSE(ground->Accepts(flyer));
  ground->AddMember(fighter);
  EXPECT_TRUE(ground->Accepts(Unit(kFighterId, kBlockEnemySlot, 12, 10)));
  EXPECT_FALSE(ground->Accepts(other));
  EXPECT_FALSE(ground->Accepts(flyer));
  EXPECT_FALSE(ground->Accepts(nullptr));
}

// A block's list element names the block; an element of another kind, a
// list element of another owner and one without an owner name none.
TEST_F(AIMilitaryBlock, AListElementNamesItsBlockAndNoOtherElementNamesOne) {
  _VElementChain& list = m_Lists[0];
  CAIP_MilitaryEB* first = Block(list, kGroundMover);
  CAIP_MilitaryEB* second = Block(list, kGroundMover, "2Th MEB");
  EXPECT_EQ(CAIP_MilitaryEB::OfListElement(first->GetListElement()), first);
  EXPECT_EQ(CAIP_MilitaryEB::OfListElement(second->GetListElement()), second);
  CAIE_Mover* fighter = Unit(kFighterId, kBlockEnemySlot, 10, 10);
  first->AddMember(fighter);
  ASSERT_NE(first->GetMembers().head, nullptr);
  EXPECT_EQ(CAIP_MilitaryEB::OfListElement(first->GetMembers().head), nullptr);
  _InternalVCE foreign(fighter);
  EXPECT_EQ(CAIP_MilitaryEB::OfListElement(&foreign), nullptr);
  _InternalVCE orphan(nullptr);
  EXPECT_EQ(CAIP_MilitaryEB::OfListElement(&orphan), nullptr);
}

TEST_F(AIMilitaryBlock, AUnitMovesBetweenBlocksAndAnEmptyBlockLeavesItsList) {
  CAIE_Mover* a = Unit(kFighterId, kBlockEnemySlot, 10, 10);
  CAIE_Mover* b = Unit(kFighterId, kBlockEnemySlot, 11, 10);
  _VElementChain& list = m_Lists[0];
  CAIP_MilitaryEB* first = Block(list, kGroundMover);
  CAIP_MilitaryEB* second = Block(list, kGroundMover, "2Th MEB");
  first->AddMember(a);
  first->AddMember(b);
  first->AddMember(a);  // already here: nothing
  EXPECT_EQ(first->GetMemberCount(), 2u);
  EXPECT_EQ(first->GetFirstMember(), a);
  EXPECT_EQ(a->m_pBlock, first);
  second->AddMember(a);
  EXPECT_EQ(a->m_pBlock, second);
  EXPECT_EQ(first->GetMemberCount(), 1u);
  EXPECT_FALSE(second->RemoveMember(b));  // not its member
  EXPECT_TRUE(first->RemoveMember(b));
  EXPECT_EQ(b->m_pBlock, nullptr);
  EXPECT_FALSE(InList(list, first));
  EXPECT_TRUE(InList(list, second));
  EXPECT_EQ(first->GetFirstOwner(), 0);
  EXPECT_EQ(second->GetFirstOwner(), kBlockEnemySlot);
}

// A unit that died keeps its mover element until its record is updated; a
// save leaves it out of its block, and a loaded game gives it no element.
// The player's think updates the records of the dead first, so a running
// game's block holds what a continued game's holds: the live members, in
// their order, and the block stays in its list.
TEST_F(AIMilitaryBlock, AUnitThatDiedLeavesItsBlockAtTheNextThinkAsALoadedGameHasIt) {
  const bool installed = AIRecordStepsInstalled();
  if (!installed) AIInstallRecordSteps();
  CAIE_Mover* a = Unit(kFighterId, kBlockEnemySlot, 10, 10);
  CAIE_Mover* b = Unit(kFighterId, kBlockEnemySlot, 11, 10);
  CAIE_Mover* c = Unit(kFighterId, kBlockEnemySlot, 12, 10);
  SEntity* dying = b->GetEntity();
  SAIEntity* record = b->GetRecord();
  _VElementChain& list = m_Lists[0];
  CAIP_MilitaryEB* block = Block(list, kGroundMover);
  for (CAIE_Mover* unit : {a, b, c}) block->AddMember(unit);
  Player().UpdateDeadRecords();
  EXPECT_EQ(block->GetMemberCount(), 3u) << "nobody died yet";
  ASSERT_NE(AIWorldUnitOf(record), nullptr);
  dying->DeadTime = 1;
  Player().UpdateDeadRecords();
  // Neither its mover nor its world-unit element stays, as the loaded
  // game's set-up gives a dead entity neither; the live keep theirs.
  EXPECT_EQ(AIMoverOf(record), nullptr);
  EXPECT_EQ(AIWorldUnitOf(record), nullptr);
  EXPECT_NE(AIWorldUnitOf(a->GetRecord()), nullptr);
  ASSERT_EQ(block->GetMemberCount(), 2u);
  EXPECT_EQ(block->GetFirstMember(), a);
  EXPECT_EQ(static_cast<const CAIElementLink*>(block->GetMembers().head->next)->m_pElement, c);
  EXPECT_TRUE(InList(list, block));
  // The record stays bound to its entity, and a second update finds nothing.
  EXPECT_TRUE(record->Matches(dying->Id));
  Player().UpdateDeadRecords();
  EXPECT_EQ(block->GetMemberCount(), 2u);
  // The last members dying leave the block empty in its list, as a loaded
  // block of no live member stands.
  a->GetEntity()->DeadTime = 1;
  c->GetEntity()->DeadTime = 1;
  Player().UpdateDeadRecords();
  EXPECT_EQ(block->GetMemberCount(), 0u);
  EXPECT_TRUE(InList(list, block));
  if (!installed) AISetRecordSteps(nullptr);
}

TEST_F(AIMilitaryBlock, AMemberFartherThanNineFromTheCentreLeavesAtTheCleanUp) {
  // Cell distances 19 and 18 from the centre: 9.5 and 9.0 in xm.
  CAIE_Mover* home = Unit(kFighterId, kBlockEnemySlot, 20, 20);
  CAIE_Mover* far = Unit(kFighterId, kBlockEnemySlot, 39, 20);
  CAIE_Mover* edge = Unit(kFighterId, kBlockEnemySlot, 20, 38);
  CAIE_Mover* flyer = Unit(kFlyerId, kBlockEnemySlot, 24, 24);
  _VElementChain& list = m_Lists[0];
  CAIP_MilitaryEB* block = Block(list, kGroundMover);
  for (CAIE_Mover* unit : {home, far, edge}) block->AddMember(unit);
  // A member of another kind that found its way in leaves too.
  flyer->m_BlockLink.m_pElement = flyer;
  block->m_Members.AddTail(&flyer->m_BlockLink);
  flyer->m_BlockLink.m_pChain = &block->m_Members;
  flyer->m_pBlock = block;
  PlaceCentre(block, 20, 20, 1.0f);
  block->Prune();
  EXPECT_EQ(home->m_pBlock, block);
  EXPECT_EQ(edge->m_pBlock, block);
  EXPECT_EQ(far->m_pBlock, nullptr);
  EXPECT_EQ(flyer->m_pBlock, nullptr);
  EXPECT_EQ(block->GetMemberCount(), 2u);
  EXPECT_TRUE(InList(list, block));
  // Everybody far away: the block empties and leaves its list.
  PlaceCentre(block, 60, 60, 1.0f);
  block->Prune();
  EXPECT_EQ(block->GetMemberCount(), 0u);
  EXPECT_FALSE(InList(list, block));
}

TEST_F(AIMilitaryBlock, NearBlocksMergeIntoTheOneWithMoreUnits) {
  struct SCase {
    int iMine;
    int iTheirs;
    bool bIntoMine;
  };
  for (const SCase& c : {SCase{1, 2, false}, SCase{3, 1, true}, SCase{2, 2, true}}) {
    SCOPED_TRACE(testing::Message() << c.iMine << " against " << c.iTheirs);
    _VElementChain& list = m_Lists[m_iNextList++];
    CAIP_MilitaryEB* mine = Block(list, kGroundMover);
    CAIP_MilitaryEB* theirs = Block(list, kGroundMover, "2Th MEB");
    for (int i = 0; i < c.iMine; ++i) mine->AddMember(Unit(kFighterId, kBlockEnemySlot, static_cast<SHORT>(10 + 3 * i), m_sRow));
    for (int i = 0; i < c.iTheirs; ++i)
      theirs->AddMember(Unit(kFighterId, kBlockEnemySlot, static_cast<SHORT>(30 + 3 * i), m_sRow));
    m_sRow = static_cast<SHORT>(m_sRow + 4);
    // Centres 8 cells (4.0) apart, radii 2.0: d = 6.0.
    PlaceCentre(mine, 20, 20, 2.0f);
    PlaceCentre(theirs, 28, 20, 2.0f);
    CAIP_MilitaryEB* emptied = mine->MergeWithNearest(list);
    CAIP_MilitaryEB* kept = c.bIntoMine ? mine : theirs;
    EXPECT_EQ(emptied, c.bIntoMine ? theirs : mine);
    EXPECT_EQ(kept->GetMemberCount(), static_cast<DWORD>(c.iMine + c.iTheirs));
    EXPECT_EQ(emptied->GetMemberCount(), 0u);
    EXPECT_FALSE(InList(list, emptied));
    EXPECT_TRUE(InList(list, kept));
    kept->RemoveAll();
    kept->LeaveList();
  }
}

TEST_F(AIMilitaryBlock, BlocksTooFarApartOrOfAnotherKindDoNotMerge) {
  _VElementChain& list = m_Lists[0];
  CAIP_MilitaryEB* mine = Block(list, kGroundMover);
  CAIP_MilitaryEB* far = Block(list, kGroundMover, "2Th MEB");
  CAIP_MilitaryEB* flying = Block(list, kFlyingMover, "3Th MEB");
  mine->AddMember(Unit(kFighterId, kBlockEnemySlot, 20, 20));
  far->AddMember(Unit(kFighterId, kBlockEnemySlot, 34, 20));
  flying->AddMember(Unit(kFlyerId, kBlockEnemySlot, 24, 24));
  // 14 cells: 7.0 + 1.0 + 1.0 = 9.0, not below 9.0.
  PlaceCentre(mine, 20, 20, 2.0f);
  PlaceCentre(far, 34, 20, 2.0f);
  PlaceCentre(flying, 20, 20, 2.0f);
  EXPECT_EQ(mine->MergeWithNearest(list), nullptr);
  EXPECT_EQ(mine->GetMemberCount(), 1u);
  EXPECT_EQ(far->GetMemberCount(), 1u);
  EXPECT_EQ(flying->GetMemberCount(), 1u);
}

TEST_F(AIMilitaryBlock, WithFlag0x100AWorkerCountsFourTenths) {
  for (int p = 0; p < kTestPlayerCount; ++p)
    if (SEntityType* type = GetPlayerEntityType(TT_WORKER, p); type != nullptr && type->AttackShell == nullptr)
      type->AttackShell = std::make_unique<AttackShell>();
  CAIE_Mover* worker = Unit(kWorkerId, kBlockEnemySlot, 10, 10);
  _VElementChain& list = m_Lists[0];
  CAIP_MilitaryEB* block = Block(list, CAIP_MilitaryEB::GetKindBits(worker));
  block->AddMember(worker);
  const float hp = worker->GetEntity()->fHp;
  ASSERT_TRUE(IsWorker(worker));
  const CAIMilitaryPower whole = block->BuildStrengthRecord(kAIArmyAny);
  const CAIMilitaryPower partly = block->BuildStrengthRecord(kAIArmyAny | kAIBlockWorkersPartly);
  ASSERT_EQ(whole.m_iCount, 1);
  EXPECT_FLOAT_EQ(whole.m_aClasses[1].fHp, hp);
  EXPECT_FLOAT_EQ(partly.m_aClasses[1].fHp, hp * 0.4f);
  // A worker of another player is available with the harvester element
  // the economy gives it when it is neither harvesting nor assigned; no
  // flag lets it pass without the worker flags.
  ASSERT_NE(worker->GetRecord()->apElements[eAIElementHarvester], nullptr);
  EXPECT_EQ(block->BuildStrengthRecord(kAIArmyWorkers).m_iCount, 1);
  EXPECT_EQ(block->BuildStrengthRecord(0).m_iCount, 0);
}

TEST_F(AIMilitaryBlock, TheStrengthRecordIsRebuiltForNewFlagsAndReusedWithin500ms) {
  CAIE_Mover* unit = Unit(kFighterId, kBlockEnemySlot, 10, 10);
  _VElementChain& list = m_Lists[0];
  CAIP_MilitaryEB* block = Block(list, kGroundMover);
  block->AddMember(unit);
  SEntity* entity = unit->GetEntity();
  const float first = block->GetStrength(kAIArmyAny, false).m_aClasses[1].fHp;
  EXPECT_FLOAT_EQ(first, (entity->fHp + entity->fMaxHp) * 0.5f);
  entity->fHp = 10.0f;
  // The same flags within 500 ms: the record of the last build.
  Player().m_dwClock += 499;
  EXPECT_FLOAT_EQ(block->GetStrength(kAIArmyAny, false).m_aClasses[1].fHp, first);
  // New flags rebuild at once; so does force.
  const float rebuilt = (10.0f + entity->fMaxHp) * 0.5f;
  EXPECT_FLOAT_EQ(block->GetStrength(kAIArmyAny | kAIArmyStatic, false).m_aClasses[1].fHp, rebuilt);
  EXPECT_EQ(block->GetLastFilterFlags(), kAIArmyAny | kAIArmyStatic);
  entity->fHp = 20.0f;
  EXPECT_FLOAT_EQ(block->GetStrength(kAIArmyAny | kAIArmyStatic, true).m_aClasses[1].fHp,
                  (20.0f + entity->fMaxHp) * 0.5f);
  // After 500 ms the same flags rebuild too.
  entity->fHp = 30.0f;
  Player().m_dwClock += 500;
  EXPECT_FLOAT_EQ(block->GetStrengthValue(kAIArmyAny | kAIArmyStatic, false), block->m_Strength.m_fValue);
  EXPECT_FLOAT_EQ(block->m_Strength.m_aClasses[1].fHp, (30.0f + entity->fMaxHp) * 0.5f);
}

TEST_F(AIMilitaryBlock, TheLargestHalfRangeIsCappedAndTakenEveryFiveSeconds) {
  WeaponShell& weapon = *game.Shell(700, 40.0f);
  game.Arm(TT_SOLDIER, {&weapon});
  CAIE_Mover* unit = Unit(kFighterId, kBlockEnemySlot, 10, 10);
  _VElementChain& list = m_Lists[0];
  CAIP_MilitaryEB* block = Block(list, kGroundMover);
  block->AddMember(unit);
  EXPECT_FLOAT_EQ(block->GetLargestHalfRange(), 13.0f);
  weapon.fRange = 10.0f;
  Player().m_dwClock += 4999;
  EXPECT_FLOAT_EQ(block->GetLargestHalfRange(), 13.0f);
  Player().m_dwClock += 1;
  EXPECT_FLOAT_EQ(block->GetLargestHalfRange(), 5.0f);
  // A member joining takes it again at once.
  weapon.fRange = 24.0f;
  block->AddMember(Unit(kFighterId, kBlockEnemySlot, 11, 10));
  EXPECT_FLOAT_EQ(block->GetLargestHalfRange(), 12.0f);
  block->RemoveAll();
}

TEST_F(AIMilitaryBlock, DistanceFlyingAndSpeedQueries) {
  CAIE_Mover* unit = Unit(kFighterId, kBlockEnemySlot, 20, 20);
  CAIE_Mover* flyer = Unit(kFlyerId, kBlockEnemySlot, 24, 24);
  _VElementChain& list = m_Lists[0];
  CAIP_MilitaryEB* ground = Block(list, kGroundMover);
  CAIP_MilitaryEB* air = Block(list, kFlyingMover, "2Th MEB");
  EXPECT_TRUE(ground->AllFlying());
  EXPECT_EQ(ground->GetMinimumHalfSpeed(), kAIBlockNoSpeed);
  ground->AddMember(unit);
  air->AddMember(flyer);
  EXPECT_FALSE(ground->AllFlying());
  EXPECT_TRUE(air->AllFlying());
  PlaceCentre(ground, 20, 20, 2.0f);
  // 10 cells away: 5.0 minus the radius 2.0; inside the radius 0.
  EXPECT_NEAR(ground->GetDistanceTo(Unit(kFighterId, kBlockEnemySlot, 30, 20)), 3.0f, 1e-4f);
  EXPECT_EQ(ground->GetDistanceTo(Unit(kFighterId, kBlockEnemySlot, 21, 20)), 0.0f);
  EXPECT_FALSE(ground->IsAttacking());
  ground->RemoveAll();
  air->RemoveAll();
}

// The world element of the test world's map and the cells that shape 5
// gives around the coarse cell.
class AIMilitaryBlockGrid : public AIMilitaryBlock {
 protected:
  void SetUp() override {
    AIMilitaryBlock::SetUp();
    SEntity* unit = game.Place(kFighterId, 3, 3, kBlockEnemySlot);
    ASSERT_NE(unit, nullptr);
    const CWorldAttribute* attribute = GetMapPosWorld(unit->mpPos);
    ASSERT_NE(attribute, nullptr);
    SEntity* map = attribute->GetMapEntityId().Resolve();
    ASSERT_NE(map, nullptr);
    Bind(map);
    m_pWorld = AIGetWorldElement(&Player(), unit->mpPos);
    ASSERT_NE(m_pWorld, nullptr);
    m_Map = unit->mpPos;
  }
  std::set<std::pair<LONG, LONG>> ShapeCells(SHORT x, SHORT y) {
    CAIE_World::CPowersInRange& grid = m_pWorld->GetPowersInRange();
    const LONG clip[4] = {0, 0, grid.GetWidth(), grid.GetHeight()};
    CShapeIterator it;
    it.Init(nullptr, x, y, 0, FindGridShape(kAIBlockGridShape), 0, clip);
    std::set<std::pair<LONG, LONG>> cells;
    CellPos at;
    while (it.Next(&at)) cells.insert({at.x, at.y});
    return cells;
  }
  std::set<std::pair<LONG, LONG>> CellsListing(CAIP_MilitaryEB* block) {
    CAIE_World::CPowersInRange& grid = m_pWorld->GetPowersInRange();
    std::set<std::pair<LONG, LONG>> cells;
    for (LONG y = 0; y < grid.GetHeight(); ++y)
      for (LONG x = 0; x < grid.GetWidth(); ++x)
        for (_VElement* e = grid.EntryAt(x, y)->Nodes.head; e != nullptr; e = e->next)
          if (static_cast<CAIE_World::CPowersInRange::CNode*>(e)->m_pBlock == block) cells.insert({x, y});
    return cells;
  }
  // The places in m_Blocks of the blocks listed at the position, in the
  // entry's order.
  std::vector<int> BlocksAt(const MapPos& pos) {
    std::vector<int> places;
    const CAIE_World::CPowersInRange::SEntry* entry = m_pWorld->GetPowersInRange().NodesAt(pos);
    if (entry == nullptr) return places;
    for (_VElement* e = entry->Nodes.head; e != nullptr; e = e->next) {
      const auto* block = static_cast<CAIE_World::CPowersInRange::CNode*>(e)->m_pBlock;
      places.push_back(static_cast<int>(std::find(m_Blocks.begin(), m_Blocks.end(), block) - m_Blocks.begin()));
    }
    return places;
  }
  // The block's centre on a cell of the map (its nearest member's position).
  void Centre(CAIP_MilitaryEB* block, SHORT x, SHORT y) {
    PlaceCentre(block, x, y, 1.0f);
    block->m_Center.m_NearestPos = m_Map;
  }

  CAIE_World* m_pWorld = nullptr;
  MapPos m_Map;
};

TEST_F(AIMilitaryBlockGrid, AMovedBlockIsListedOnlyAroundItsNewCellAndReusesItsNodes) {
  _VElementChain& list = m_Lists[0];
  CAIP_MilitaryEB* block = Block(list, kGroundMover);
  block->AddMember(Unit(kFighterId, kBlockEnemySlot, 10, 10));
  Centre(block, 10, 10);
  block->UpdateGridPosition();
  EXPECT_EQ(block->GetCoarseCell().x, 1);
  EXPECT_EQ(block->GetCoarseCell().y, 1);
  ASSERT_FALSE(ShapeCells(1, 1).empty());
  EXPECT_EQ(CellsListing(block), ShapeCells(1, 1));
  EXPECT_EQ(block->GetNodesInUse(), ShapeCells(1, 1).size());
  const std::vector<CAIP_MilitaryEB::CGridNode*> first = block->m_NodesInUse;
  // The same coarse cell: nothing moves.
  Centre(block, 15, 12);
  block->UpdateGridPosition();
  EXPECT_EQ(block->m_NodesInUse, first);
  // Another coarse cell, at the grid's corner: only the cells of the new
  // place, on the nodes freed.
  Centre(block, 60, 60);
  block->UpdateGridPosition();
  EXPECT_EQ(block->GetCoarseCell().x, 7);
  EXPECT_EQ(CellsListing(block), ShapeCells(7, 7));
  const std::set<CAIP_MilitaryEB::CGridNode*> made(first.begin(), first.end());
  for (CAIP_MilitaryEB::CGridNode* node : block->m_NodesInUse) EXPECT_EQ(made.count(node), 1u);
  EXPECT_EQ(block->GetNodesInUse() + block->GetFreeNodes(), first.size());
  // A block on the grid is found at a cell it covers.
  MapPos at = m_Map;
  at.sp.x = 60;
  at.sp.y = 60;
  const CAIE_World::CPowersInRange::SEntry* entry = m_pWorld->GetPowersInRange().NodesAt(at);
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(entry->Nodes.head, nullptr);
  EXPECT_EQ(static_cast<CAIE_World::CPowersInRange::CNode*>(entry->Nodes.head)->m_pBlock, block);
  block->UnregisterGrid();
  EXPECT_TRUE(CellsListing(block).empty());
}

// A block that moves keeps its nodes at the cells both places cover: after
// random moves (short steps that overlap, long jumps, the grid's edges),
// blocks deleted and blocks made on the way, every cell lists exactly the
// blocks whose shape around their coarse cell covers it, each once, and
// every node in use is listed at the cell it names.
TEST_F(AIMilitaryBlockGrid, MovedBlocksListTheSameBlocksAtEachCellAsAFullRegistration) {
  CAIE_World::CPowersInRange& grid = m_pWorld->GetPowersInRange();
  std::mt19937 random(20270101u);
  std::uniform_int_distribution<int> anywhere(0, 127);
  std::uniform_int_distribution<int> step(-12, 12);
  std::uniform_int_distribution<int> choice(0, 99);
  _VElementChain& list = m_Lists[0];
  std::vector<CAIP_MilitaryEB*> live;
  auto make = [&]() {
    CAIP_MilitaryEB* block = Block(list, kGroundMover);
    block->AddMember(Unit(kFighterId, kBlockEnemySlot, 10, 10));
    const SHORT x = static_cast<SHORT>(anywhere(random));
    const SHORT y = static_cast<SHORT>(anywhere(random));
    Centre(block, x, y);
    block->UpdateGridPosition();
    live.push_back(block);
  };
  for (int i = 0; i < 6; ++i) make();
  std::size_t moved = 0;
  for (int round = 0; round < 300; ++round) {
    const int what = choice(random);
    if (what < 4 && live.size() > 2) {
      // A block goes: its nodes leave every cell.
      const std::size_t at = static_cast<std::size_t>(anywhere(random)) % live.size();
      CAIP_MilitaryEB* block = live[at];
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
      m_Blocks.erase(std::find(m_Blocks.begin(), m_Blocks.end(), block));
      block->Delete();
    } else if (what < 8) {
      make();
    } else {
      CAIP_MilitaryEB* block = live[static_cast<std::size_t>(anywhere(random)) % live.size()];
      CellPos centre;
      block->m_Center.xmGetPos(&centre);
      SHORT x = static_cast<SHORT>(std::clamp(centre.x + step(random), 0, 127));
      SHORT y = static_cast<SHORT>(std::clamp(centre.y + step(random), 0, 127));
      if (what < 20) {
        x = static_cast<SHORT>(anywhere(random));
        y = static_cast<SHORT>(anywhere(random));
      }
      const CellPos before = block->GetCoarseCell();
      Centre(block, x, y);
      block->UpdateGridPosition();
      if (before.x != block->GetCoarseCell().x || before.y != block->GetCoarseCell().y) ++moved;
    }
    // What a full registration lists: every block at the cells of its
    // shape, once.
    std::map<std::pair<LONG, LONG>, std::multiset<const CAIMassObject*>> wanted;
    for (CAIP_MilitaryEB* block : live)
      for (const auto& cell : ShapeCells(block->GetCoarseCell().x, block->GetCoarseCell().y))
        wanted[cell].insert(block);
    for (LONG y = 0; y < grid.GetHeight(); ++y)
      for (LONG x = 0; x < grid.GetWidth(); ++x) {
        std::multiset<const CAIMassObject*> listed;
        CAIE_World::CPowersInRange::SEntry* entry = grid.EntryAt(x, y);
        for (_VElement* e = entry->Nodes.head; e != nullptr; e = e->next)
          listed.insert(static_cast<CAIE_World::CPowersInRange::CNode*>(e)->m_pBlock);
        const auto found = wanted.find({x, y});
        ASSERT_EQ(listed, found != wanted.end() ? found->second : std::multiset<const CAIMassObject*>())
            << "round " << round << " cell " << x << "," << y;
        ASSERT_EQ(static_cast<std::size_t>(entry->Nodes.count), listed.size());
      }
    for (CAIP_MilitaryEB* block : live) {
      ASSERT_EQ(block->GetNodesInUse(), ShapeCells(block->GetCoarseCell().x, block->GetCoarseCell().y).size());
      for (CAIP_MilitaryEB::CGridNode* node : block->m_NodesInUse) {
        ASSERT_EQ(node->m_pBlock, block);
        ASSERT_EQ(node->m_pChain, &grid.EntryAt(node->m_lX, node->m_lY)->Nodes);
      }
    }
  }
  // The walk moved blocks often, most of them by a step that overlaps.
  EXPECT_GT(moved, 100u);
}

std::vector<BYTE> SaveLists(CAIPlayer& player, std::vector<_VElementChain*> lists) {
  CXxxDArrayBase array;
  {
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
    AISetStreamPlayer(&stream, &player);
    for (_VElementChain* list : lists) {
      DWORD count = static_cast<DWORD>(list->count);
      SerializeValue(stream, count);
      for (_VElement* e = list->head; e != nullptr; e = e->next) CAIP_MilitaryEB::OfListElement(e)->SaveLoad(stream);
    }
    AISetStreamPlayer(nullptr, nullptr);
  }
  return std::vector<BYTE>(array.GetItems(), array.GetItems() + array.GetCount());
}

TEST_F(AIMilitaryBlockGrid, TwoListsOfBlocksSaveReadAndSaveAgainToTheSameBytes) {
  _VElementChain& allied = m_Lists[0];
  _VElementChain& enemy = m_Lists[1];
  CAIP_MilitaryEB* a = Block(allied, kGroundMover, "1Th MEB");
  CAIP_MilitaryEB* b = Block(enemy, kGroundMover, "1Th MEB");
  CAIP_MilitaryEB* c = Block(enemy, kFlyingMover, "2Th MEB");
  a->AddMember(Unit(kFighterId, kBlockAISlot, 10, 10));
  b->AddMember(Unit(kFighterId, kBlockEnemySlot, 30, 30));
  b->AddMember(Unit(kFighterId, kBlockEnemySlot, 31, 30));
  c->AddMember(Unit(kFlyerId, kBlockEnemySlot, 40, 20));
  for (CAIP_MilitaryEB* block : {a, b, c}) {
    block->m_Center.Refresh(true);
    block->GetStrength(kAIArmyAny, true);
    block->GetLargestHalfRange();
    block->UpdateGridPosition();
  }
  MapPos underB = m_Map;
  underB.sp = CellPos{30, 30, 0};
  const std::vector<int> listedBefore = BlocksAt(underB);
  ASSERT_FALSE(listedBefore.empty());
  const std::vector<BYTE> saved = SaveLists(Player(), {&allied, &enemy});
  // The blocks go; new ones read the bytes.
  for (CAIP_MilitaryEB* block : m_Blocks) block->Delete();
  m_Blocks.clear();
  EXPECT_EQ(m_pWorld->GetPowersInRange().NodesAt(underB)->Nodes.head, nullptr);
  std::vector<BYTE> bytes = saved;
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
  AISetStreamPlayer(&stream, &Player());
  for (_VElementChain* list : {&allied, &enemy}) {
    DWORD count = 0;
    SerializeValue(stream, count);
    for (DWORD i = 0; i < count; ++i) Block(*list, 0, nullptr)->SaveLoad(stream);
  }
  AISetStreamPlayer(nullptr, nullptr);
  EXPECT_EQ(stream.GetRemaining(), 0u);
  ASSERT_EQ(allied.count, 1);
  ASSERT_EQ(enemy.count, 2);
  CAIP_MilitaryEB* readB = CAIP_MilitaryEB::OfListElement(enemy.head);
  EXPECT_EQ(readB->GetMemberCount(), 2u);
  EXPECT_STREQ(readB->GetName(), "1Th MEB");
  EXPECT_EQ(readB->GetKind(), kGroundMover);
  EXPECT_EQ(SaveLists(Player(), {&allied, &enemy}), saved);
  // The grid lists the blocks read where it listed the blocks saved.
  EXPECT_EQ(BlocksAt(underB), listedBefore);
}

TEST_F(AIMilitaryBlockGrid, AMemberWhoseUnitDiedIsLeftOutOfTheSaveSoThatItReadsAndSavesAgain) {
  _VElementChain& enemy = m_Lists[1];
  CAIP_MilitaryEB* block = Block(enemy, kGroundMover, "3Th MEB");
  CAIE_Mover* first = Unit(kFighterId, kBlockEnemySlot, 30, 30);
  CAIE_Mover* dying = Unit(kFighterId, kBlockEnemySlot, 32, 30);
  CAIE_Mover* last = Unit(kFighterId, kBlockEnemySlot, 34, 30);
  for (CAIE_Mover* member : {first, dying, last}) block->AddMember(member);
  block->GetStrength(kAIArmyAny, true);
  // The unit dies after the refresh: the block still holds it.
  dying->GetEntity()->DeadTime = 9;
  ASSERT_EQ(block->GetMemberCount(), 3u);
  const std::vector<BYTE> saved = SaveLists(Player(), {&enemy});
  // The list's count, check, kind, the name (length and 8 bytes), then the
  // member count and the two ids of the living members.
  constexpr std::size_t kMemberCount = 4 + 4 + 4 + 4 + 8;
  ASSERT_GT(saved.size(), kMemberCount + 4 + 16);
  EXPECT_EQ(saved[kMemberCount], 2);
  EXPECT_EQ(saved[kMemberCount + 1] | saved[kMemberCount + 2] | saved[kMemberCount + 3], 0);
  auto slotAt = [&](std::size_t at) { return static_cast<WORD>(saved[at + 2] | (saved[at + 3] << 8)); };
  EXPECT_EQ(slotAt(kMemberCount + 4), first->GetEntity()->Id.wId);
  EXPECT_EQ(slotAt(kMemberCount + 12), last->GetEntity()->Id.wId);
  for (CAIP_MilitaryEB* made : m_Blocks) made->Delete();
  m_Blocks.clear();
  std::vector<BYTE> bytes = saved;
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
  AISetStreamPlayer(&stream, &Player());
  DWORD count = 0;
  SerializeValue(stream, count);
  ASSERT_EQ(count, 1u);
  CAIP_MilitaryEB* read = Block(enemy, 0, nullptr);
  read->SaveLoad(stream);
  AISetStreamPlayer(nullptr, nullptr);
  EXPECT_EQ(stream.GetRemaining(), 0u);
  EXPECT_EQ(read->GetMemberCount(), 2u);
  EXPECT_EQ(SaveLists(Player(), {&enemy}), saved);
  dying->GetEntity()->DeadTime = 0;
}

// The code that reading a block from the bytes throws; 0 when read.
DWORD BlockReadCode(CAIPlayer& player, CAIP_MilitaryEB& block, std::vector<BYTE> bytes) {
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
  AISetStreamPlayer(&stream, &player);
  DWORD code = 0;
  try {
    block.SaveLoad(stream);
  } catch (CXxxException& e) {
    code = e.GetCode();
  }
  AISetStreamPlayer(nullptr, nullptr);
  return code;
}

TEST_F(AIMilitaryBlockGrid, BadBlockBytesAreRefusedWithTheirCodes) {
  CAIP_MilitaryEB* block = Block(m_Lists[0], kGroundMover, "1Th MEB");
  block->AddMember(Unit(kFighterId, kBlockEnemySlot, 30, 30));
  block->GetStrength(kAIArmyAny, true);
  std::vector<BYTE> saved = SaveLists(Player(), {&m_Lists[0]});
  // The list's count (4), then the block: check (4), kind (4), the name's
  // length (4) and its 8 bytes, the member count at 24.
  saved.erase(saved.begin(), saved.begin() + 4);
  constexpr std::size_t kNameLength = 8;
  constexpr std::size_t kMemberCount = 20;
  constexpr std::size_t kStrength = kMemberCount + 4 + 8 + 12 + 12 + 4;
  struct SBad {
    const char* pszWhat;
    std::size_t uOffset;
    BYTE bValue;
    DWORD dwCode;
  };
  const SBad cases[] = {
      {"a name of length 0", kNameLength, 0, XXX_E_BADFORMAT},
      {"members past the bytes", kMemberCount + 2, 0x10, 0x80048005u},
      {"a strength record of class index 7", kStrength + 1000, 7, XXX_E_BADFORMAT},
  };
  for (const SBad& c : cases) {
    SCOPED_TRACE(c.pszWhat);
    std::vector<BYTE> bytes = saved;
    bytes[c.uOffset] = c.bValue;
    CAIP_MilitaryEB* read = Block(m_Lists[1], 0, nullptr);
    EXPECT_EQ(BlockReadCode(Player(), *read, bytes), c.dwCode);
  }
  // Cut short anywhere: the stream's code.
  CAIP_MilitaryEB* cut = Block(m_Lists[2], 0, nullptr);
  EXPECT_EQ(BlockReadCode(Player(), *cut, std::vector<BYTE>(saved.begin(), saved.end() - 1)), 0x80048005u);
  // The bytes as written read.
  CAIP_MilitaryEB* whole = Block(m_Lists[3], 0, nullptr);
  EXPECT_EQ(BlockReadCode(Player(), *whole, saved), 0u);
}

}  // namespace
