// The attribute container: its 28 controllers in their order, switching the
// current container, the per-entity data life cycle, the saved blocks, the
// loading rules and the dumps.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EconomyShells.h"
#include "world/attributes/building/BuildController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/combat/SelfDestruct.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/death/DiePart.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/attributes/sight/SightPart.h"
#include "world/attributes/tracks/TrackController.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/math/WorldIds.h"
#include "world/math/WorldStream.h"
#include "world/entities/EntitySave.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/tests/ByteFixture.h"
#include "world/worldgrid/OnWorld.h"

namespace {

constexpr const char* kControllerNames[AttributeContainer::kControllerCount] = {
    "Command",  "Attack",     "Area",         "Move",     "Rotate",    "Sight",     "Harvest",
    "OnGather", "Track",      "Produce",      "Garrison", "OnTrigger", "WorldMove", "Build",
    "OnBuild",  "EntityAI",   "OnGarrison",   "Physics",  "OnShelter", "OnProduce", "OnMap",
    "OnWorld",  "SquareBase", "SelfDestruct", "Die",      "Morph",     "World",     "AOnDamage"};

// What the 28 globals name now, in the container's order.
std::array<AttributeControl*, AttributeContainer::kControllerCount> CurrentControllers() {
  return {g_pACommand,    g_pCAAttack,    g_pAArea,     g_pCAMove,     g_pCARotate,     g_pCASight,
          g_pCAHarvest,   g_pCAOnGather,  g_pCATrack,   g_pCAProduce,  g_pCAGarrison,   g_pCAOnTrigger,
          g_pCAWorldMove, g_pCABuild,     g_pCAOnBuild, g_pCAEntityAi, g_pCAOnGarrison, g_pCAPhysics,
          g_pCAOnShelter, g_pCAOnProduce, g_pCAOnMap,   g_pCAOnWorld,  g_pCASquareBase, g_pCASelfDestruct,
          g_pCADie,       g_pCAMorph,     g_pAWorld,    g_pAOnDamage};
}

void PutId(std::vector<BYTE>& out, const EntityId& id) {
  out.push_back(static_cast<BYTE>(id.kind));
  out.push_back(0);
  out.push_back(static_cast<BYTE>(id.wId));
  out.push_back(static_cast<BYTE>(id.wId >> 8));
  PutU32(out, id.uqId);
}
void PutZeros(std::vector<BYTE>& out, std::size_t n) { out.insert(out.end(), n, 0); }

// The Die record of a living entity that never took damage: its id, the
// bounty, the part record (idle, its target as made), then the part's own
// fields: stand-by hit points, saved word, time stamp, death kind, corpse
// frames, death frame, resurrection frame, damage level and killer.
void PutLivingDieRecord(std::vector<BYTE>& out, const SEntity* e, DWORD damageLevel) {
  const CAttributeTarget* target = g_pCADie->GetDiePart(e)->m_pTarget;
  PutId(out, e->Id);
  PutZeros(out, 16);  // bounty: four zero floats
  out.push_back(0);   // sleep count
  out.push_back(CThinker::IDLE);
  PutU32(out, 0);  // flags
  out.push_back(0);  // type
  PutU32(out, target->uniqueId);
  PutU32(out, target->riseTime);
  PutZeros(out, 8 + 1 + 28 + 8);  // value, Complexid
  PutU32(out, 0);                 // action-state frame
  out.push_back(0);               // action state
  PutZeros(out, 4 + 4 + 4 + 1 + 4 + 4 + 4);
  PutU32(out, damageLevel);
  PutZeros(out, 8);          // no killer
  PutU32(out, 0xFFFFFFFFu);  // no place among the thinkers: resting
}

class AttributeContainerTest : public ::testing::Test {
 protected:
  CAttributeTestWorld w;
};

TEST_F(AttributeContainerTest, MakesTheControllersInTheirOrderWithTheirNames) {
  for (AttributeContainer* container : {w.Main(), w.InGame()}) {
    ASSERT_EQ(container->GetThinkerCount(), static_cast<DWORD>(AttributeContainer::kControllerCount));
    for (int i = 0; i < AttributeContainer::kControllerCount; ++i) {
      SCOPED_TRACE(i);
      EXPECT_STREQ(container->GetController(i)->GetName(), kControllerNames[i]);
      EXPECT_EQ(container->GetController(i)->GetControl(), container);
    }
    // The list of thinkers is newest first: the last made is the damage
    // controller.
    EXPECT_EQ(container->GetFirstThinker(), container->GetController(27));
  }
}

TEST_F(AttributeContainerTest, MakeCurrentSwitchesAllGlobalsOnlyForTheOtherContainer) {
  // The game server made the main container current after both.
  ASSERT_EQ(g_pCurrentAttributeContainer, w.Main());
  for (int i = 0; i < AttributeContainer::kControllerCount; ++i)
    EXPECT_EQ(CurrentControllers()[i], w.Main()->GetController(i)) << kControllerNames[i];
  // On the current container nothing is done: a global cleared by hand
  // stays cleared.
  g_pCAMove = nullptr;
  w.Main()->MakeCurrent();
  EXPECT_EQ(g_pCAMove, nullptr);
  w.InGame()->MakeCurrent();
  EXPECT_EQ(g_pCurrentAttributeContainer, w.InGame());
  for (int i = 0; i < AttributeContainer::kControllerCount; ++i)
    EXPECT_EQ(CurrentControllers()[i], w.InGame()->GetController(i)) << kControllerNames[i];
  w.Main()->MakeCurrent();
  for (int i = 0; i < AttributeContainer::kControllerCount; ++i)
    EXPECT_EQ(CurrentControllers()[i], w.Main()->GetController(i)) << kControllerNames[i];
}

TEST_F(AttributeContainerTest, DataIsMadeOnlyForTheShellsOfTheType) {
  struct SCase {
    WORD type;
    bool move;
    bool command;
  };
  const SCase cases[] = {
      {TT_SOLDIER, true, true}, {TT_WORKER, true, false}, {TT_TOWER, false, true}, {TT_BUILDING, false, false}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.type);
    SEntity* e = w.Spawn(c.type, 5, 5);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->pContainer, w.Main());
    EXPECT_EQ(e->apData[ED_MOVE] != nullptr, c.move);
    EXPECT_EQ(e->apData[ED_COMMAND] != nullptr, c.command);
    EXPECT_EQ(g_pCAMove->GetTargetEntity(e), nullptr);
    EXPECT_EQ(g_pCAMove->GetTargetType(e), 0);
    EXPECT_EQ(g_pACommand->GetQueueLength(e), 0u);
    // Releasing the slot releases the data with it.
    const DWORD parts = g_pCAMove->GetThinkerCount();
    w.World().Manager().ReleaseEntitySlot(e);
    EXPECT_EQ(g_pCAMove->GetThinkerCount(), parts - (c.move ? 1u : 0u));
  }
}

TEST_F(AttributeContainerTest, AnEmptyContainerSavesTwentyEightBlocksOfEightZeroBytes) {
  // The root, map and player entities are not saved with the container.
  const std::vector<BYTE> expected(28 * 8, 0);
  EXPECT_EQ(CAttributeTestWorld::Save(w.Main()), expected);
  EXPECT_EQ(CAttributeTestWorld::Save(w.InGame()), expected);
  // An entity of a type without shells has only its Die data.
  SEntity* bare = w.Spawn(TT_WORLD, 3, 3);
  std::vector<BYTE> withBare(24 * 8, 0);
  PutLivingDieRecord(withBare, bare, 3);
  PutZeros(withBare, 4 * 8);
  EXPECT_EQ(CAttributeTestWorld::Save(w.Main()), withBare);
}

TEST_F(AttributeContainerTest, TheBlocksOfOneUnitHaveTheirByteLayout) {
  w.SetFrame(7);
  SEntity* unit = w.Spawn(TT_SOLDIER, 4, 6);
  SEntity* goal = w.Spawn(TT_TOWER, 9, 9);
  MovePart* move = g_pCAMove->GetMovePart(unit);
  move->GetMoveTarget()->SetTargetEntity(goal, 3, 0x11);
  move->GetMoveTarget()->MinRange = 1.0f;
  move->GetMoveTarget()->MaxRange = 2.5f;
  move->HoldPosition = 1;
  move->SetActionState(CAMove::eThinkMoving);
  const DWORD targetId = move->GetMoveTarget()->uniqueId;
  const DWORD rotateTargetId = g_pCARotate->GetRotatePart(unit)->m_pTarget->uniqueId;

  std::vector<BYTE> expected;
  // Command: the soldier (part record without a target, no serials, no
  // place among the controller's thinkers: it rests), then the tower (the
  // same), then the end.
  for (SEntity* e : {unit, goal}) {
    PutId(expected, e->Id);
    expected.push_back(0);               // sleep count
    expected.push_back(CThinker::IDLE);  // state
    PutU32(expected, 0);                 // action-state frame
    expected.push_back(0);               // action state
    PutU32(expected, 0);                 // no serials
    PutU32(expected, 0xFFFFFFFFu);       // no place
  }
  PutZeros(expected, 8);
  // Attack: both are armed (shells without weapons): idle parts with the
  // targets made at frame 7.
  for (SEntity* e : {unit, goal}) {
    PutId(expected, e->Id);
    expected.push_back(0);
    expected.push_back(CThinker::IDLE);
    PutU32(expected, 0);            // flags
    expected.push_back(0);          // type
    EXPECT_NE(g_pCAAttack->GetAttackPart(e)->m_pTarget->uniqueId, 0u);  // every new target takes an id
    PutU32(expected, g_pCAAttack->GetAttackPart(e)->m_pTarget->uniqueId);
    PutU32(expected, 7);            // rise time
    PutZeros(expected, 8 + 1 + 28 + 8);  // value, Complexid
    PutU32(expected, 0);            // no weapon
    PutU32(expected, 0);            // action-state frame
    expected.push_back(0);          // action state
    PutZeros(expected, 5 * 4);      // frames, kills, level, experience
    expected.push_back(0);          // weapon count
    expected.push_back(2);          // fire setting
    expected.push_back(0);          // flags
    PutZeros(expected, 12);         // saved words
    PutU32(expected, e == unit ? 0x41000000u : 0x40800000u);  // reach 8.0 walking, 4.0 standing
    PutU32(expected, 0);            // attack order number
    // The targeting thinker: made asleep for its slot's share of the 30
    // frames between looks, and not woken since.
    expected.push_back(static_cast<BYTE>(e->Id.wId % 30));
    expected.push_back(CThinker::SLEEP);
    // Its frames in that state and its last look (none yet).
    PutU32(expected, g_pCAAttack->GetAttackPart(e)->m_pTargetingThinker->FramesInState());
    PutU32(expected, 0);
    PutZeros(expected, 8);          // no weapon in use, none readied
    PutZeros(expected, 26 + 8 + 4 + 4);  // no last attacker, no hit
    PutU32(expected, 0xBF800000u);  // no approach set out yet (-1.0)
    PutU32(expected, 0xFFFFFFFFu);  // the idle part has no place
    PutU32(expected, 0);            // first in its slot of the wheel
    PutZeros(expected, 4 + 4 + 4 + 12 + 37 + 26 + 26);  // no route of its own
    PutZeros(expected, 8);  // no entity held in a grip
    PutU32(expected, 0);    // no trap
  }
  PutZeros(expected, 8);
  PutZeros(expected, 8);  // Area
  // Move: the soldier only.
  PutId(expected, unit->Id);
  expected.push_back(0);
  expected.push_back(CThinker::ACTION);
  PutU32(expected, 0x11);      // flags
  expected.push_back(3);       // type
  PutU32(expected, targetId);  // unique id
  PutU32(expected, 7);         // rise time
  PutZeros(expected, 8);       // value
  expected.push_back(1);       // Complexid kind
  PutZeros(expected, 28);      // map position block
  PutId(expected, goal->Id);
  PutU32(expected, 0x3F800000u);  // MinRange 1.0
  PutU32(expected, 0x40200000u);  // MaxRange 2.5
  PutU32(expected, 7);            // action-state frame
  expected.push_back(CAMove::eThinkMoving);
  expected.push_back(1);  // anchored
  // What a move in progress continues from (its bytes are pinned with the
  // Move controller's own tests): taken from the part's own record.
  {
    CWorldStream tail(1);
    move->SerializePart(tail);
    const std::vector<BYTE>& all = tail.GetBuffer();
    const std::size_t head = 2 + kAttributeTargetRecordSize + 8 + 4 + 1 + 1;
    EXPECT_EQ(all.size(), head + kMoveContinuingRecordSize);
    expected.insert(expected.end(), all.begin() + static_cast<std::ptrdiff_t>(head), all.end());
  }
  PutZeros(expected, 8);
  // Rotate: the soldier only, idle, its target as made at frame 7.
  PutId(expected, unit->Id);
  expected.push_back(0);
  expected.push_back(CThinker::IDLE);
  PutU32(expected, 0);              // flags
  expected.push_back(0);            // type
  PutU32(expected, rotateTargetId);  // unique id
  PutU32(expected, 7);              // rise time
  PutZeros(expected, 8 + 1 + 28 + 8);  // value, Complexid
  PutU32(expected, 0);              // fixed angle
  PutU32(expected, 0);              // action-state frame
  expected.push_back(0);            // action state
  PutZeros(expected, 2 * 24);       // bend, roll
  expected.push_back(0);            // active
  expected.push_back(0);            // tracking
  PutU32(expected, 0);              // goal angle
  PutU32(expected, 0x40000000u);    // turn speed 2.0
  PutU32(expected, 0xFFFFFFFFu);    // resting: no place among the thinkers
  PutZeros(expected, 8);
  // Sight: both see; no part record, 60 bytes each.
  for (SEntity* e : {unit, goal}) {
    PutId(expected, e->Id);
    PutU32(expected, static_cast<DWORD>(CASight::GetSightPart(e)->m_lSightRange));
    PutZeros(expected, 4 * 4);  // level range, keep-after-death, fade-in, fade-out
    expected.push_back(1);      // the owner's sight group
    expected.insert(expected.end(), 26, 0xFF);
    // The view: marked (or not yet) and the centre it was marked from.
    const CSightPart* sight = CASight::GetSightPart(e);
    expected.push_back(sight->m_pViewMarker != nullptr ? 1 : 0);
    for (float v : {sight->m_vMarkedCentre.x, sight->m_vMarkedCentre.y, sight->m_vMarkedCentre.z}) {
      DWORD bits = 0;
      std::memcpy(&bits, &v, sizeof bits);
      PutU32(expected, sight->m_pViewMarker != nullptr ? bits : 0u);
    }
  }
  PutZeros(expected, 8);
  PutZeros(expected, 8 * 8);  // Harvest to Build
  // OnBuild: the tower's site, as made (not through the creation that
  // completes it).
  PutId(expected, goal->Id);
  expected.push_back(0);
  expected.push_back(CThinker::ACTION);
  PutU32(expected, 0);         // action-state frame
  expected.push_back(0);       // action state
  PutU32(expected, 0);         // start frame
  expected.push_back(0x04);    // flags: made
  PutU32(expected, 0);         // progress 0.0
  expected.push_back(0);       // active
  PutZeros(expected, 7 * 4);   // last work frame .. stage step
  PutU32(expected, 0);         // hit-point bonus
  PutU32(expected, 0xFFFFFFFFu);  // stage -1
  PutZeros(expected, 8);       // worker count, second counter
  expected.push_back(0);       // own-type flag
  PutU32(expected, 0);         // bonus kind
  PutU32(expected, 0);         // no waiters
  PutZeros(expected, 8);       // no partner
  PutZeros(expected, 8);
  PutZeros(expected, 6 * 8);  // EntityAI to World
  // OnWorld: the entities that stand on the grid (their 34-byte records:
  // the shell value, six bookkeeping bytes, the special animation's start
  // and five words).
  SEntitySlotIterator standing(nullptr);
  while (SEntity* e = standing.Next()) {
    if (GetOnWorld(e) == nullptr) continue;
    PutId(expected, e->Id);
    DWORD shell = 0;
    std::memcpy(&shell, &GetOnWorld(e)->m_fShellValue, sizeof shell);
    PutU32(expected, shell);
    PutZeros(expected, 6 + 6 * 4);
  }
  PutZeros(expected, 8);
  // SquareBase: both stand on a footprint (part record, last contact frame,
  // state).
  for (SEntity* e : {unit, goal}) {
    PutId(expected, e->Id);
    expected.push_back(0);
    expected.push_back(CThinker::IDLE);
    PutU32(expected, 0);  // action-state frame
    expected.push_back(0);
    PutU32(expected, 0);  // last contact frame
    expected.push_back(0);  // normal
  }
  PutZeros(expected, 8);
  PutZeros(expected, 8);  // SelfDestruct
  // Die: both alive, with the damage level of a new part.
  PutLivingDieRecord(expected, unit, 3);
  PutLivingDieRecord(expected, goal, 3);
  PutZeros(expected, 8);
  PutZeros(expected, 3 * 8);
  EXPECT_EQ(CAttributeTestWorld::Save(w.Main()), expected);
}

TEST_F(AttributeContainerTest, EntitiesThatTheTableDoesNotSaveAreLeftOut) {
  SEntity* kept = w.Spawn(TT_WORKER, 2, 2);
  struct SCase {
    const char* what;
    void (*spoil)(SEntity*);
  };
  const SCase cases[] = {
      {"dwFlags2 bit 7", [](SEntity* e) { e->dwFlags2 |= 0x80; }},
      {"dwFlags2 bit 14", [](SEntity* e) { e->dwFlags2 |= 0x4000; }},
      {"on no map", [](SEntity* e) { e->mpPos = MapPos(); }},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    SEntity* e = w.Spawn(TT_WORKER, 3, 3);
    c.spoil(e);
    EXPECT_FALSE(IsSavedEntity(e));
    ASSERT_NE(e->apData[ED_MOVE], nullptr);
    const std::vector<BYTE> bytes = CAttributeTestWorld::Save(w.Main());
    // Command (8), Attack (8), Area (8), then the Move block holds only the
    // kept worker: its id, 2 + 58 + 8 + 4 + 1 + 1 bytes and the continuing
    // state of a move without a path, and the end; so do
    // the Rotate block (2 + 62 + 4 + 1 + 24 + 24 + 1 + 1 + 4 + 4 + 4 bytes) and
    // the Sight block (its 60-byte record), the SquareBase block (2 + 4 + 1 + 4 + 1 bytes),
    // the Harvest block (the harvest part's record and its fields) and the
    // Die block (16 + 65 + 37 + 4 bytes), and the Build block (the build
    // part's record, its fields, its two thinker records and its place).
    ASSERT_EQ(bytes.size(), 28u * 8 + 8 + 74 + kMoveContinuingRecordSize + 8 + 131 + 8 + kSightPartRecordSize + 8 + 12 + 8 + 2 +
                                kAttributeTargetRecordSize + kHarvestTargetExtraSize + 5 + kHarvestPartFieldsSize + 8 +
                                kDieRecordSize + 8 + 2 + kAttributeTargetRecordSize + 5 + kBuildPartFieldsSize + 4 + 4);
    EXPECT_EQ(bytes[24 + 2] | (bytes[24 + 3] << 8), kept->Id.wId);
    w.World().Manager().ReleaseEntitySlot(e);
  }
  EXPECT_TRUE(IsSavedEntity(kept));
}

TEST_F(AttributeContainerTest, LoadingStopsAtTheFirstIdWithSlotZero) {
  std::vector<BYTE> bytes;
  // Kind and unique number set, slot 0: the block ends.
  EntityId end;
  end.kind = 5;
  end.uqId = 0xDEADBEEF;
  PutId(bytes, end);
  PutZeros(bytes, 27 * 8);
  bytes.push_back(0xAB);  // what follows the container is not read
  DWORD consumed = 0;
  EXPECT_EQ(CAttributeTestWorld::Load(w.Main(), bytes, 3, &consumed), 0u);
  EXPECT_EQ(consumed, 28u * 8);
}

TEST_F(AttributeContainerTest, ASavedContainerLoadsBackToTheSameBytes) {
  w.SetFrame(12);
  SEntity* a = w.Spawn(TT_SOLDIER, 4, 6);
  SEntity* b = w.Spawn(TT_ARCHER, 8, 6);
  MovePart* moveA = g_pCAMove->GetMovePart(a);
  moveA->GetMoveTarget()->SetTargetEntity(b, 4, 0x3);
  moveA->GetMoveTarget()->value[0] = 77;
  moveA->SetActionState(CAMove::eThinkCheckPath);
  const DWORD savedId = moveA->GetMoveTarget()->uniqueId;
  const std::vector<BYTE> saved = CAttributeTestWorld::Save(w.Main());
  // Spoil the state, then load it back in mode 3.
  moveA->GetMoveTarget()->SetTargetPos(MapPos(), 1, 0);
  moveA->SetIdle();
  w.SetFrame(40);
  ASSERT_EQ(CAttributeTestWorld::Load(w.Main(), saved, 3), 0u);
  EXPECT_EQ(CAttributeTestWorld::Save(w.Main()), saved);
  // The loaded target keeps its id, rise time and value, and stands on
  // the aimed entity's chain again.
  EXPECT_EQ(moveA->GetMoveTarget()->uniqueId, savedId);
  EXPECT_EQ(moveA->GetMoveTarget()->riseTime, 12u);
  EXPECT_EQ(moveA->GetMoveTarget()->value[0], 77u);
  EXPECT_EQ(b->AttachChain.GetCount(), 1);
  EXPECT_EQ(g_pCAMove->GetTargetEntity(a), b);
}

// A controller's block lists its parts in the order they were made, and a
// load makes them again in the order of the entity records, which need not
// be the same: the parts the block names take the block's order, so that
// the loaded game saved again writes the block it was loaded from.
TEST_F(AttributeContainerTest, ALoadedBlockListsItsPartsInTheOrderItWasWritten) {
  SEntity* a = w.Spawn(TT_SOLDIER, 4, 6);
  SEntity* b = w.Spawn(TT_SOLDIER, 6, 6);
  SEntity* c = w.Spawn(TT_SOLDIER, 8, 6);
  std::vector<BYTE> block;
  for (SEntity* e : {c, a, b}) {
    CWorldStream entry(1);
    EntityId id = e->Id;
    SerializeEntityIdRaw(entry, id);
    g_pCADie->SerializeEntityData(e, entry);
    block.insert(block.end(), entry.GetBuffer().begin(), entry.GetBuffer().end());
  }
  PutZeros(block, 8);
  CWorldStream in(3, block.data(), block.size());
  g_pCADie->SerializeBlock(in, false);
  std::vector<SEntity*> order;
  for (CAttributePart* part : g_pCADie->CollectParts())
    if (part->m_pEntity == a || part->m_pEntity == b || part->m_pEntity == c) order.push_back(part->m_pEntity);
  EXPECT_EQ(order, (std::vector<SEntity*>{c, a, b}));
  CWorldStream out(1);
  g_pCADie->SerializeBlock(out, false);
  EXPECT_EQ(out.GetBuffer(), block);
}

TEST_F(AttributeContainerTest, AnEntryOfNoLiveEntityFailsTheLoadAndChangesNothing) {
  SEntity* a = w.Spawn(TT_SOLDIER, 4, 6);
  SEntity* b = w.Spawn(TT_WORKER, 5, 6);
  g_pCAMove->GetMovePart(a)->GetMoveTarget()->SetTargetEntity(b, 2, 0);
  EntityId building = w.Spawn(TT_BUILDING, 1, 1)->Id;  // lives, but has no queue
  const std::vector<BYTE> before = CAttributeTestWorld::Save(w.Main());
  struct SCase {
    const char* what;
    EntityId id;
  };
  EntityId stale = b->Id;
  stale.uqId += 1000;
  const SCase cases[] = {{"stale unique number", stale}, {"no data of the controller", building}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A good Command block for the soldier first, then the bad entry.
    std::vector<BYTE> bytes(before.begin(), before.begin() + 8 + 15);
    PutId(bytes, c.id);
    PutZeros(bytes, 64);
    const DWORD idBefore = CAttributeTarget::m_stdwId;
    EXPECT_EQ(CAttributeTestWorld::Load(w.Main(), bytes), XXX_E_BADFORMAT);
    EXPECT_EQ(CAttributeTestWorld::Save(w.Main()), before);
    EXPECT_EQ(CAttributeTarget::m_stdwId, idBefore);
    EXPECT_EQ(b->AttachChain.GetCount(), 1);
  }
}

TEST_F(AttributeContainerTest, EveryTruncationFailsWithTheReadErrorAndChangesNothing) {
  SEntity* a = w.Spawn(TT_SOLDIER, 4, 6);
  SEntity* b = w.Spawn(TT_SOLDIER, 9, 6);
  g_pCAMove->GetMovePart(a)->GetMoveTarget()->SetTargetEntity(b, 2, 1);
  g_pCAMove->GetMovePart(b)->GetMoveTarget()->SetTargetEntity(a, 5, 0);
  CTestCmd* command = new CTestCmd(eCmdMove);
  g_pACommand->QueueCommand(a, command, 0);
  const std::vector<BYTE> full = CAttributeTestWorld::Save(w.Main());
  for (std::size_t size = 0; size < full.size(); ++size) {
    SCOPED_TRACE(size);
    const std::vector<BYTE> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
    ASSERT_EQ(CAttributeTestWorld::Load(w.Main(), cut), XXX_E_STREAMREAD);
    ASSERT_EQ(CAttributeTestWorld::Save(w.Main()), full);
  }
  EXPECT_EQ(command->m_iRefCount, 1);
  EXPECT_EQ(a->AttachChain.GetCount(), 1);
  EXPECT_EQ(b->AttachChain.GetCount(), 1);
}

TEST_F(AttributeContainerTest, AMapWithFlag0x10AndEverythingUnderItRunInTheSecondContainer) {
  w.World().Map()->m_dwFlags |= MAP_FLAG_NOT_SELECTABLE;
  SEntity* onMap = w.World().Manager().NewEntity(1, w.World().Root(), TT_SOLDIER, 1, nullptr, w.World().Map(), 0.0f);
  SEntity* child = w.World().Manager().NewEntity(1, onMap, TT_WORKER, 1, nullptr, nullptr, 0.0f);
  w.World().Map()->m_dwFlags &= ~MAP_FLAG_NOT_SELECTABLE;
  SEntity* ordinary = w.Spawn(TT_WORKER, 2, 2);
  ASSERT_NE(onMap, nullptr);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(onMap->pContainer, w.InGame());
  EXPECT_EQ(child->pContainer, w.InGame());
  EXPECT_EQ(ordinary->pContainer, w.Main());
  AttributeControl* inGameMove = w.InGame()->GetController(3);
  AttributeControl* mainMove = w.Main()->GetController(3);
  EXPECT_EQ(inGameMove->GetThinkerCount(), 2u);
  EXPECT_EQ(mainMove->GetThinkerCount(), 1u);
  EXPECT_EQ(static_cast<CAttributePart*>(onMap->apData[ED_MOVE])->GetControl(), inGameMove);
  // Stepped by the second container only: a woken part without a target
  // goes idle in its controller's step.
  CAttributePart* part = static_cast<CAttributePart*>(child->apData[ED_MOVE]);
  part->Activate();
  w.Main()->Think();
  EXPECT_EQ(part->GetState(), CThinker::ACTION);
  w.InGame()->Think();
  EXPECT_EQ(part->GetState(), CThinker::IDLE);
  EXPECT_EQ(g_pCurrentAttributeContainer, w.InGame());
  // Released by it.
  w.World().Manager().ReleaseEntitySlot(child);
  EXPECT_EQ(inGameMove->GetThinkerCount(), 1u);
}

TEST_F(AttributeContainerTest, OutOfSyncDumpPrintsMarkersAndValues) {
  AttributeControl* move = w.Main()->GetController(3);
  move->m_iValueIndex = -2;
  move->m_dwCheckLow = 4000000000u;
  const std::string head = "OutOfSync in: attributeControl Movem_iValueIndex :-2\nCrc value: 4000000000";
  struct SCase {
    float trace;
    const char* tail;
  };
  const SCase cases[] = {
      {9999999.0f, "                     ATTRIBUTECONTROL:  Move\n                     GameServer frame: \n"},
      {9999998.0f, "---  ENTITY UId,fpPos x,z, hp: ---\n"},
      {9999984.0f, "      AreaEntityValues3:\n"},
      {9999983.0f, "         Value: 9999983.000000 (0x4b18966f)\n"},
      {0.0f, "         Value: 0.000000 (0x0)\n"},
      {-1.5f, "         Value: -1.500000 (0xbfc00000)\n"},
      {1.0e30f, "         Value: 1000000015047466219876688855040.000000 (0x7149f2ca)\n"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.trace);
    move->m_fTraceValue = c.trace;
    CXxxString text;
    move->OutOfSyncDump(text);
    EXPECT_EQ(std::string(text.GetText(), static_cast<std::size_t>(text.GetLength())), head + c.tail);
  }
}

TEST_F(AttributeContainerTest, ACrashWithNoThinkerSteppedDumpsOnlyTheHeaderAndTheChains) {
  w.Spawn(TT_SOLDIER, 4, 4);
  CXxxString text;
  w.Main()->CrashDump(text);
  EXPECT_EQ(std::string(text.GetText(), static_cast<std::size_t>(text.GetLength())),
            "\n GameServerComponent: AttributeContainer\n -------------------------------------");
  AttributeControl* move = w.Main()->GetController(3);
  CXxxString chains;
  move->Dump(chains);
  CXxxString crash;
  move->CrashDump(crash);
  EXPECT_EQ(std::string(crash.GetText(), static_cast<std::size_t>(crash.GetLength())),
            "\n Default AttributeControl crash handler \n" +
                std::string(chains.GetText(), static_cast<std::size_t>(chains.GetLength())) + "\n");
}

TEST_F(AttributeContainerTest, StateNamesComeFromTheTableOrAFixedText) {
  struct SCase {
    int controller;
    BYTE state;
    const char* name;
  };
  const SCase cases[] = {
      {3, 0, "eThinkPathFinding"},
      {3, 5, "eThinkArrived"},
      {3, 6, "unknown state"},
      {3, 255, "unknown state"},
      {0, 0, "ACommand::NoActionStates!"},
      {14, 3, "CAOnBuild::NoActionStates!"},
      {27, 0, "AOnDamage: no action state name!"},
  };
  for (const SCase& c : cases)
    EXPECT_STREQ(w.Main()->GetController(c.controller)->GetStateName(c.state), c.name) << int(c.state);
}

TEST_F(AttributeContainerTest, TheCheckValueAddsTheUnitsAndTheTargetIdWithCarry) {
  SEntity* unit = w.Spawn(TT_SOLDIER, 3, 4);  // hit points 80
  unit->fpCenterPos = {3.0f, 4.0f, 0.5f};
  // 4 + 3 + (0.5 + 4 + 3) + (0 + 4 + 3) + 80 = 101.5: 0x42CB0000.
  const DWORD targets = CAttributeTarget::m_stdwId;
  w.Main()->m_dwCheckLow = 0xFFFFFFF0u;
  w.Main()->m_dwCheckHigh = 2;
  const ULONGLONG first = w.Main()->ComputeCheckValue();
  EXPECT_EQ(first, 0x2FFFFFFF0ull + 0x42CB0000u + targets);
  EXPECT_EQ(w.Main()->m_dwCheckHigh, 3u);
  // Never reset: the next call adds the same again.
  EXPECT_EQ(w.Main()->ComputeCheckValue(), first + 0x42CB0000u + targets);
  // Units of the other container do not count in this one.
  EXPECT_EQ(w.InGame()->ComputeCheckValue(), static_cast<ULONGLONG>(targets));
}

TEST_F(AttributeContainerTest, TheEntityDumpNamesEachControllerWithData) {
  SEntity* unit = w.Spawn(TT_SOLDIER, 3, 4);
  std::string text;
  unit->Dump(text);
  EXPECT_NE(text.find("\n Command"), std::string::npos);
  EXPECT_NE(text.find("\n Move"), std::string::npos);
  EXPECT_NE(text.find("CommandChainList:  NumOnCommand: 0"), std::string::npos);
  // An armed unit has its attack part.
  EXPECT_NE(text.find("\n Attack"), std::string::npos);
}

// The controllers whose parts save their places among the controller's
// thinkers: four parts woken and put to sleep out of the order of their
// entities step in that order after a load.
TEST_F(AttributeContainerTest, PartsOfTheOrderedControllersStepInTheirSavedOrderAfterALoad) {
  w.World().Type(TT_SOLDIER).GarrisonShell = std::make_unique<GarrisonShell>();
  w.World().Type(TT_FLYER).SelfDestructShell = std::make_unique<SelfDestructShell>();
  const struct {
    const char* name;
    AttributeControl* control;
    WORD type;
  } cases[] = {
      {"Die", g_pCADie, TT_SOLDIER},
      {"Harvest", g_pCAHarvest, TT_WORKER},
      {"Build", g_pCABuild, TT_WORKER},
      {"Garrison", g_pCAGarrison, TT_SOLDIER},
      {"OnGarrison", g_pCAOnGarrison, TT_BUILDING},
      {"OnGather", g_pCAOnGather, TT_TREE},
      {"SelfDestruct", g_pCASelfDestruct, TT_FLYER},
  };
  SHORT y = 10;
  for (const auto& c : cases) {
    ASSERT_NE(c.control, nullptr) << c.name;
    SCOPED_TRACE(c.name);
    std::vector<CAttributePart*> parts;
    for (SHORT i = 0; i < 4; ++i) parts.push_back(c.control->GetPart(w.Spawn(c.type, static_cast<SHORT>(10 + 4 * i), y)));
    ExpectPartsStepInTheirSavedOrderAfterALoad(w.Main(), *c.control, parts);
    y = static_cast<SHORT>(y + 6);
  }
}

}  // namespace

namespace {

class AttributeControlWalks : public ::testing::Test {
 protected:
  CAttributeTestWorld w;
};

TEST_F(AttributeControlWalks, FindNextOfTypeGoesByUniqueNumberAndWrapsAround) {
  SEntity* a = w.Spawn(TT_WORKER, 1, 1, 0);
  SEntity* soldier = w.Spawn(TT_SOLDIER, 2, 1, 0);
  SEntity* b = w.Spawn(TT_WORKER, 3, 1, 1);
  SEntity* c = w.Spawn(TT_WORKER, 4, 1, 0);
  const SEntityType* worker = a->pType;
  struct SCase {
    SEntity* after;
    SEntity* next;
  };
  for (const SCase& k : {SCase{nullptr, a}, SCase{a, b}, SCase{b, c}, SCase{c, a}, SCase{soldier, b}})
    EXPECT_EQ(g_pCAMove->FindNextOfType(worker, k.after), k.next);
  // Of owner 0 only: b is passed over; the walk gives up at the first found.
  EXPECT_EQ(g_pCAMove->FindNextOfTypeAndOwner(worker, a, 0, nullptr), c);
  EXPECT_EQ(g_pCAMove->FindNextOfTypeAndOwner(worker, c, 0, nullptr), a);
  EXPECT_EQ(g_pCAMove->FindNextOfTypeAndOwner(worker, a, 2, nullptr), nullptr);
}

TEST_F(AttributeControlWalks, NextIdleEntityWalksTheIdleChain) {
  SEntity* a = w.Spawn(TT_WORKER, 1, 1);
  SEntity* b = w.Spawn(TT_WORKER, 2, 1);
  SEntity* c = w.Spawn(TT_WORKER, 3, 1);
  // b is busy: not on the idle chain.
  g_pCAMove->GetMovePart(b)->SetActionState(CAMove::eThinkMoving);
  EXPECT_EQ(g_pCAMove->GetNextIdleEntity(nullptr), a);
  EXPECT_EQ(g_pCAMove->GetNextIdleEntity(a), c);
  EXPECT_EQ(g_pCAMove->GetNextIdleEntity(c), nullptr);
  // From an entity that is not idle the walk starts at the head.
  EXPECT_EQ(g_pCAMove->GetNextIdleEntity(b), a);
  // An entity without a part gives none.
  EXPECT_EQ(g_pCAMove->GetNextIdleEntity(w.Spawn(TT_BUILDING, 5, 5)), nullptr);
  MapPos where;
  EXPECT_FALSE(g_pCAMove->GetTargetMapPos(a, &where));
  g_pCAMove->GetMovePart(a)->GetMoveTarget()->SetTargetEntity(c, 1, 0);
  ASSERT_TRUE(g_pCAMove->GetTargetMapPos(a, &where));
  EXPECT_EQ(where.sp.x, 3);
}

}  // namespace

namespace {

TEST(AttributeContainerDumpTest, TheEntityDumpNamesTheActivityControllersInTheirOrder) {
  CAttributeTestWorld w;
  SEntity* worker = w.World().Manager().CreateEntityAt(1, w.World().MapEntity(), CellPos{20, 20, 0}, TT_WORKER, 1,
                                                       nullptr, 0, nullptr, 0.0f);
  ASSERT_NE(worker, nullptr);
  std::string text;
  worker->Dump(text);
  // A worker walks, turns, harvests and builds; it has no attack, garrison,
  // host or gathered resource, and the controllers outside the list (sight,
  // death, the square base) never show here.
  const char* const order[] = {"\n Area", "\n Move", "\n Rotate", "\n Harvest", "\n Build"};
  std::size_t at = text.find("------- Attributes:");
  ASSERT_NE(at, std::string::npos);
  for (const char* name : order) {
    const std::size_t next = text.find(name, at);
    EXPECT_NE(next, std::string::npos) << name << " after offset " << at << " in " << text;
    if (next != std::string::npos) at = next;
  }
  for (const char* absent : {"\n Die", "\n Sight", "\n SquareBase", "\n Attack", "\n OnGarrison"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  // A map entity has no area record: the Area line says so.
  std::string map;
  w.World().MapEntity()->Dump(map);
  EXPECT_NE(map.find("\n Area No Area Entity!"), std::string::npos) << map;
}

}  // namespace
