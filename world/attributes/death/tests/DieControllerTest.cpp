/*
 * Drives the Die controller inside a small attribute test world and checks what a death does to
 * the entity, its Die data, the players and the posted messages. A test usually sets the shell
 * values of a type first, spawns entities, sets the clock, calls a kill or removal, and then lets
 * the controller step before it reads the results. The step matters because an ordinary kill
 * merely wakes the part, and the death itself runs at the next controller step. The controller,
 * the player records and the player table are globals, so tests compare differences or put back
 * what they replaced. Two derived fixtures add entities placed through the entity manager and a
 * ready-made corpse whose saved record is compared byte by byte.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "core/thinkers/MessageControl.h"
#include "gameserver/server/GameServerComponent.h"
#include "gamedata/entities/FootprintShells.h"
#include "gamedata/tables/RaceTable.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/players/PlayerStatistics.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/combat/DamageModifiers.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/death/DiePart.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/sight/SightPart.h"
#include "world/attributes/combat/Weapon.h"
#include "gamedata/entities/WeaponShell.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityWorldAccess.h"
#include "core/thinkers/Thinker.h"
#include "core/errors/XxxException.h"
#include "world/math/WorldStream.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/worldgrid/OnWorld.h"
#include "world/areas/AreaEntity.h"
#include "world/attributes/combat/AttackController.h"
#include "world/map/Map.h"
#include "world/map/MapGameData.h"

namespace {

// A plain copy of the fields the tests compare, so that a result stays usable after its message
// has been taken from the listener.
struct SDieMessage {
  BYTE kind;
  EntityId entity;
  LONG value1;
  LONG value2;
  // The message's pointer field kept as an integer, because a damage-level message carries the
  // game time there and not an address.
  std::uintptr_t object;
};

// Collects the server messages the die part posts.
class CDieMessageLog {
 public:
  explicit CDieMessageLog(GSMessageControl* hub) : m_pHub(hub) {
    // These are the values of the kDieMsg constants written as numbers. A message kind that is
    // added to the die part must be added here too, or Take will not show it.
    for (BYTE kind : {1, 2, 3, 5, 8, 13, 34, 39}) m_Listener.Subscribe(hub, kind);
  }
  // Empties the listener and returns the messages in the order they come out. Each message is seen
  // once, so a call whose result is ignored serves to forget what was posted up to then.
  std::vector<SDieMessage> Take() {
    std::vector<SDieMessage> out;
    while (CMessage* message = m_Listener.GetNextMessage(m_pHub)) {
      const CSvMsg* sv = static_cast<const CSvMsg*>(message);
      out.push_back({sv->type, sv->m_eidFirst, sv->m_lValue1, sv->m_lValue2, reinterpret_cast<std::uintptr_t>(sv->m_pObject)});
    }
    return out;
  }
  // Counts one kind but drains the others with it, since it goes through Take. To check two kinds
  // from the same step, call Take once and look at its result; a second Count would find nothing
  // left.
  int Count(BYTE kind) {
    int n = 0;
    for (const SDieMessage& m : Take()) n += m.kind == kind;
    return n;
  }

 private:
  GSMessageControl* m_pHub;
  CMessageControl m_Listener{"DieTestListener"};
};

// Builds a fresh world and message log for each test. The helpers reach the shells, the Die data
// and the clock through that world, so they work only between SetUp and TearDown.
struct DieControllerTest : ::testing::Test {
  void SetUp() override {
    w = std::make_unique<CAttributeTestWorld>();
    log = std::make_unique<CDieMessageLog>(w->Server()->m_pMessageControl);
  }
  void TearDown() override {
    // The log goes first: its listener is subscribed to the message hub that it got from the
    // world's server.
    log.reset();
    w.reset();
  }
  // The type must still have its shell, as the pointer is dereferenced unchecked. Set duration and
  // bounty before spawning, because a new part already holds its own corpse frames and bounty. The
  // refuse flag, in contrast, also acts on entities that exist already.
  DieShell& Shell(WORD type) { return *w->World().Type(type).DieShell; }
  CDiePart* Part(const SEntity* e) { return g_pCADie->GetDiePart(e); }
  // Moves both clocks together, at 33 game milliseconds a frame: frame 100 is 3,300 ms. Corpse
  // times count in frames while the stamp and hit-point windows count in milliseconds, so a test
  // that needs odd milliseconds sets the game time by itself afterwards.
  void SetTime(LONG frame) {
    w->SetFrame(frame);
    w->Server()->m_iGameTime = frame * 33;
  }
  // Runs the Die controller for the frames from..to (inclusive).
  void RunFrames(LONG from, LONG to) {
    // Both ends are stepped, so consecutive calls must start one frame after the last end or a
    // frame is run twice. The clock stays at the last frame afterwards.
    for (LONG f = from; f <= to; ++f) {
      SetTime(f);
      g_pCADie->Run();
    }
  }
  // Compares identities because the entity pointer is still read after the slot was freed. The
  // caller must copy the Id before the kill; the entity's own Id no longer matches it once the
  // slot is released.
  static bool Released(const SEntity* e, const EntityId& id) { return !e->Id.SameEntity(id); }

  std::unique_ptr<CAttributeTestWorld> w;
  std::unique_ptr<CDieMessageLog> log;
};

TEST_F(DieControllerTest, EveryEntityHasDieDataWithTheShellValues) {
  Shell(TT_SOLDIER).dwDieDuration = 900;
  Shell(TT_SOLDIER).afGiveResource.af[1] = 7.0f;
  SEntity* e = w->Spawn(TT_SOLDIER, 10, 10);
  CDiePart* part = Part(e);
  ASSERT_NE(part, nullptr);
  // 900 x 0.033333 - 0.4995 is 29.5002, which rounds to 30.
  EXPECT_EQ(part->m_iCorpseFrames, 30);
  EXPECT_EQ(part->m_afBounty[1], 7.0f);
  EXPECT_EQ(part->m_iDamageLevel, 3);
  EXPECT_EQ(part->GetState(), CThinker::IDLE);
  EXPECT_STREQ(g_pCADie->GetStateName(2), "eThinkDisappear");
  // State 5, the resurrecting one, has no name in the controller's table, so the lookup must fall
  // back to the common unknown name.
  EXPECT_STREQ(g_pCADie->GetStateName(5), AttributeControl::kUnknownStateName);
  // A type without a shell still gets Die data.
  w->World().Type(TT_ARCHER).DieShell.reset();
  // Without a shell there is no duration to convert, so the corpse time is 0, and the part must do
  // without shell values from here on.
  SEntity* bare = w->Spawn(TT_ARCHER, 12, 12);
  ASSERT_NE(Part(bare), nullptr);
  EXPECT_EQ(Part(bare)->m_iCorpseFrames, 0);
  EXPECT_FALSE(g_pCADie->IsDead(bare));
}

TEST_F(DieControllerTest, CorpseFramesRoundTheDecayValue) {
  // The offset of 0.4995 makes the conversion nearly a rounding down, and these values sit close
  // to the edges. 45 gives 1.499985 - 0.4995 = 1.000485, so 1; 3000 gives 99.4995, so 99 and not
  // 100; 0 gives -0.4995, which still rounds to 0 and not to -1.
  const struct {
    DWORD duration;
    LONG frames;
  } cases[] = {{0, 0}, {900, 30}, {1000, 33}, {3000, 99}, {45, 1}, {15, 0}};
  for (const auto& c : cases) EXPECT_EQ(DieCorpseFrames(c.duration), c.frames) << c.duration;
}

TEST_F(DieControllerTest, ProtectionRefusesAKillButAForcedKillKills) {
  SEntity* e = w->Spawn(TT_SOLDIER, 10, 10);
  // Lives on the stack and is hung into the entity by hand, so the entity must let go of it before
  // this test body ends.
  COnWorldAttribute onWorld(e, nullptr);
  onWorld.m_dwProtection = 1;
  e->apData[ED_ONWORLD] = &onWorld;
  g_pCADie->Kill(e, 0, 0, nullptr, 255);
  EXPECT_FALSE(g_pCADie->IsDead(e));
  // The refusal comes before anything is changed: the soldier keeps its full 80 hit points. This
  // differs from a refusal by the shell flag, which leaves the entity at 0.
  EXPECT_EQ(e->fHp, 80.0f);
  // 0x10 ignores the protection too.
  g_pCADie->ForceKill(e, 0);
  EXPECT_TRUE(g_pCADie->IsDead(e));
  // The world is torn down after the test body, when the local attribute is gone, so the slot may
  // not keep pointing at it.
  e->apData[ED_ONWORLD] = nullptr;
}

TEST_F(DieControllerTest, StandByHitPointsSaveFromAKillButNotFromARemoval) {
  SEntity* e = w->Spawn(TT_SOLDIER, 10, 10);
  e->SetHp(5.0f);
  // More than the 5 hit points left, so the value read after the kill can only come from the
  // stand-by points.
  Part(e)->m_fStandByHp = 60.0f;
  g_pCADie->Kill(e, 0, 0, nullptr, 255);
  // The kill is turned into a refill: the hit points become the stand-by value, and no death time
  // is set.
  EXPECT_EQ(e->fHp, 60.0f);
  EXPECT_FALSE(g_pCADie->IsDead(e));
  EXPECT_EQ(e->DeadTime, 0u);
  const EntityId id = e->Id;
  SetTime(3);
  g_pCADie->Remove(e, 0);
  // The removal takes the entity out of life at once, but its slot has to survive until the
  // controller steps, so code that just called Remove can still use the pointer.
  EXPECT_NE(e->DeadTime, 0u);
  // The slot goes at the controller's step of the same frame.
  ASSERT_FALSE(Released(e, id));
  g_pCADie->Think();
  EXPECT_TRUE(Released(e, id));
}

// A repeated kill must not replace the first killer or restart the death, or an entity hit again
// in the same frame would credit the wrong player. The flags decide: the same flags are ignored,
// different ones start anew.
TEST_F(DieControllerTest, ASecondKillWithTheSameFlagsWhileDyingChangesNothing) {
  SEntity* e = w->Spawn(TT_SOLDIER, 10, 10);
  SetTime(10);
  g_pCADie->Kill(e, 3, 0x08, nullptr, 4);
  CDiePart* part = Part(e);
  EXPECT_EQ(part->GetState(), CThinker::ACTION);
  // The target's unique id changes whenever the target is set again, so it shows a restart even
  // where the other values happen to agree.
  const DWORD id = part->m_pTarget->uniqueId;
  g_pCADie->Kill(e, 5, 0x08, nullptr, 6);
  // The target type holds the kind given to the kill: still 3 from the first call, not 5 from the
  // second.
  EXPECT_EQ(part->m_pTarget->type, 3);
  EXPECT_EQ(part->m_pTarget->uniqueId, id);
  EXPECT_EQ(part->m_ucKillerPlayer, 4);
  // Other flags restart the Die data.
  g_pCADie->Kill(e, 5, 0x00, nullptr, 6);
  EXPECT_EQ(part->m_pTarget->type, 5);
  EXPECT_EQ(part->m_pTarget->flags, 0u);
  EXPECT_EQ(part->m_ucKillerPlayer, 6);
  EXPECT_NE(part->m_pTarget->uniqueId, id);
}

TEST_F(DieControllerTest, ATypeWithoutTheFourShellsDiesForced) {
  SEntityType& type = w->World().Type(TT_ARCHER);
  type.DieShell.reset();
  // This removes the die shell and the square base shell. Lacking them is enough to turn an
  // ordinary kill into a forced one.
  type.SquareBaseShell.reset();
  SEntity* e = w->Spawn(TT_ARCHER, 10, 10);
  const EntityId id = e->Id;
  SetTime(5);
  g_pCADie->Kill(e, 0, 0, nullptr, 255);
  // The kill was called with flags 0, so the forced flag was put in by the controller itself.
  EXPECT_EQ(Part(e)->m_pTarget->flags, kDieForced);
  // One step both kills the entity and frees its slot; no corpse states lie in between.
  RunFrames(6, 6);
  EXPECT_TRUE(Released(e, id));
  // A forced death posts neither "died" nor a corpse message.
  const std::vector<SDieMessage> messages = log->Take();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].kind, kDieMsgKilled);
  EXPECT_EQ(messages[1].kind, kDieMsgRemoved);
}

// Each row loses its hit points in two moves, so that just the second falls into the window of
// 1,500 ms. The stamp is tested before the loss: with a stamp 400 ms old and 61 points lost, the
// stamp wins. Both limits are strict: a stamp of exactly 500 ms is too old, and a loss of exactly
// 60 is not below -60.
TEST_F(DieControllerTest, TheDeathKindFollowsTheStampAndTheRecentLoss) {
  // The kill itself sets the hit points to 0, which counts as a change too:
  // each entity starts the window with exactly the hit points it loses.
  const struct {
    const char* name;
    DWORD stampAgo;  // the kind-5 stamp, milliseconds before the kill
    float loss;      // lost 200 ms before the kill, down to 0
    BYTE expected;
  } cases[] = {
      {"stamp 400 ms ago, 61 lost", 400, 61.0f, kDeathKindStamp},
      {"stamp 499 ms ago", 499, 1.0f, kDeathKindStamp},
      {"stamp 500 ms ago, 61 lost", 500, 61.0f, kDeathKindHeavyLoss},
      {"stamp 600 ms ago, 61 lost", 600, 61.0f, kDeathKindHeavyLoss},
      {"60 lost", 900, 60.0f, 0},
  };
  for (const auto& c : cases) {
    SetTime(100);
    SEntity* e = w->Spawn(TT_SOLDIER, 10, 10);
    const DWORD now = 100 * 33 + 5000;
    // Brings the soldier down to the wanted hit points 3,000 ms before the kill, twice the window,
    // so this first loss is already dropped when the kind is chosen.
    w->Server()->m_iGameTime = static_cast<LONG>(now - 3000);
    e->SetHp(c.loss);
    w->Server()->m_iGameTime = static_cast<LONG>(now - 200);
    // The change that counts: from the row's value to 0, for example -61, at an age of 200 ms.
    e->SetHp(0.0f);
    w->Server()->m_iGameTime = static_cast<LONG>(now);
    g_pCADie->SetTimeStamp(e, now - c.stampAgo);
    g_pCADie->Kill(e, 0, 0, nullptr, 255);
    // Read straight after the kill without a controller step, so the kind must be settled by the
    // kill call itself.
    EXPECT_EQ(g_pCADie->GetDeathKind(e), c.expected) << c.name;
    // Clears the cell for the next row, which spawns its soldier at the same place.
    g_pCADie->Remove(e, 0);
    g_pCADie->Think();
  }
}

TEST_F(DieControllerTest, ChangesOlderThanTheWindowAreDropped) {
  SEntity* e = w->Spawn(TT_SOLDIER, 10, 10);
  w->Server()->m_iGameTime = 1000;
  e->SetHp(e->fHp - 30.0f);
  w->Server()->m_iGameTime = 2000;
  e->SetHp(e->fHp - 31.0f);
  // The changes are signed sums: -30 at 1,000 ms and -31 at 2,000 ms, 1,000 ms apart and so both
  // inside the window.
  EXPECT_EQ(Part(e)->GetRecentHpChange(), -61.0f);
  w->Server()->m_iGameTime = 2500;
  EXPECT_EQ(Part(e)->GetRecentHpChange(), -61.0f);  // 1,500 ms: still in
  w->Server()->m_iGameTime = 2501;
  // The first change is now 1,501 ms old and drops out, leaving -31.
  EXPECT_EQ(Part(e)->GetRecentHpChange(), -31.0f);
  // Asking for the sum also erases the old entries, which keeps the list from growing while an
  // entity is hit for a long time.
  EXPECT_EQ(Part(e)->m_HpChanges.size(), 1u);
}

// The limits are counted from the death frame, not from the kill. With the death at frame 101 and
// 30 corpse frames, disappearing starts at 131, eradication at 131 + 450 = 581 and the removal
// comes at 131 + 570 = 701. Each limit is checked on the frame before and on the frame itself.
TEST_F(DieControllerTest, ACorpseLiesDisappearsAndIsRemovedOnTime) {
  Shell(TT_SOLDIER).dwDieDuration = 900;
  SEntity* e = w->Spawn(TT_SOLDIER, 10, 10);
  const EntityId id = e->Id;
  SetTime(100);
  g_pCADie->Kill(e, 0, 0, nullptr, 255);
  RunFrames(101, 101);
  CDiePart* part = Part(e);
  // The kill came at frame 100 but merely woke the part; the step of frame 101 ran the death and
  // set the frame from which the rest is counted.
  EXPECT_EQ(part->m_dwDeathFrame, 101u);
  EXPECT_EQ(part->m_ucActionState, eThinkDead);
  RunFrames(102, 130);
  EXPECT_EQ(part->m_ucActionState, eThinkDead);
  RunFrames(131, 131);  // 30 corpse frames
  EXPECT_EQ(part->m_ucActionState, eThinkDisappear);
  RunFrames(132, 580);
  EXPECT_EQ(part->m_ucActionState, eThinkDisappear);
  RunFrames(581, 581);  // 450 more
  EXPECT_EQ(part->m_ucActionState, eThinkEradicate);
  // Forgets the messages of the death itself, so that the final list holds those of the removal
  // alone.
  log->Take();
  // The eradication state lasts 120 frames, from 581 to 701, and through them the entity still
  // holds its slot and posts nothing about its end.
  RunFrames(582, 700);
  EXPECT_FALSE(Released(e, id));
  EXPECT_EQ(log->Count(kDieMsgEradicated), 0);
  RunFrames(701, 701);  // 570 past the corpse time
  EXPECT_TRUE(Released(e, id));
  const std::vector<SDieMessage> messages = log->Take();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].kind, kDieMsgEradicated);
  EXPECT_EQ(messages[1].kind, kDieMsgRemoved);
}

TEST_F(DieControllerTest, AKeptCorpseStaysForGood) {
  Shell(TT_SOLDIER).cFlags = kDieShellKeepCorpse;
  SEntity* e = w->Spawn(TT_SOLDIER, 10, 10);
  const EntityId id = e->Id;
  SetTime(1);
  g_pCADie->Kill(e, 0, 0, nullptr, 255);
  // Long enough to pass the 570 frames after which an ordinary corpse without corpse time would be
  // gone.
  RunFrames(2, 700);
  EXPECT_FALSE(Released(e, id));
  EXPECT_NE(e->DeadTime, 0u);
  EXPECT_EQ(Part(e)->GetState(), CThinker::IDLE);
  // Action state 0 is also the resting value. An idle part with this state has nothing pending, so
  // the death time, not the state, tells that the entity is dead.
  EXPECT_EQ(Part(e)->m_ucActionState, eThinkDying);
  EXPECT_EQ(log->Count(kDieMsgEradicated), 0);
}

TEST_F(DieControllerTest, ARemovalSkipsTheCorpseAndFreesTheSlotInTheSameFrame) {
  Shell(TT_SOLDIER).dwDieDuration = 900;
  SEntity* e = w->Spawn(TT_SOLDIER, 10, 10);
  const EntityId id = e->Id;
  SetTime(50);
  g_pCADie->Remove(e, 0);
  // No SetTime in between: the slot must be free within the frame of the removal, although the 30
  // corpse frames of the shell have not begun.
  g_pCADie->Think();
  EXPECT_TRUE(Released(e, id));
  // No "died" message: a removal leaves no corpse.
  const std::vector<SDieMessage> messages = log->Take();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].kind, kDieMsgKilled);
  EXPECT_EQ(messages[1].kind, kDieMsgRemoved);
  g_pCADie->Remove(nullptr, 0);  // nothing
}

// Resource 2 on its own does not set off the payment. The killer's player is passed as 255, so the
// receiver has to be found from the owner of the killer entity, player 2.
TEST_F(DieControllerTest, BountyIsPaidWhenResourceZeroOneOrThreeIsSet) {
  const struct {
    int index;
    bool paid;
  } cases[] = {{0, true}, {1, true}, {2, false}, {3, true}};
  for (const auto& c : cases) {
    // A fresh shell for each row: a bounty left from the row before would set off the payment and
    // hide that index 2 does not.
    Shell(TT_WORKER) = DieShell();
    Shell(TT_WORKER).afGiveResource.af[c.index] = 9.0f;
    SEntity* killer = w->Spawn(TT_SOLDIER, 20, 20, 2);
    SEntity* victim = w->Spawn(TT_WORKER, 10, 10, 1);
    // The player records keep their contents from row to row, so the difference is compared and
    // not the sum.
    const float before = g_aPlayerRecords[2].afResources[c.index];
    SetTime(10);
    g_pCADie->Kill(victim, 0, 0, killer, 255);
    g_pCADie->Think();
    EXPECT_EQ(g_aPlayerRecords[2].afResources[c.index] - before, c.paid ? 9.0f : 0.0f) << c.index;
    // The killer can still be looked up after the death was run and the bounty paid.
    EXPECT_EQ(g_pCADie->GetKiller(victim), killer);
    g_pCADie->Remove(victim, 0);
    g_pCADie->Remove(killer, 0);
    g_pCADie->Think();
  }
}

// The refusal by the shell flag comes late, inside the death routine. The hit points are 0 by
// then, but no death time or death frame is set, nothing is posted and the part goes idle. Hit
// points of 0 are therefore no proof of death; IsDead is.
TEST_F(DieControllerTest, RefusedKillsLeaveTheEntityAlive) {
  Shell(TT_SOLDIER).cFlags = kDieShellRefuse;
  SEntity* e = w->Spawn(TT_SOLDIER, 10, 10);
  SetTime(10);
  g_pCADie->Kill(e, 0, 0, nullptr, 255);
  g_pCADie->Think();
  EXPECT_EQ(e->DeadTime, 0u);
  EXPECT_EQ(e->fHp, 0.0f);
  EXPECT_EQ(Part(e)->GetState(), CThinker::IDLE);
  EXPECT_EQ(Part(e)->m_dwDeathFrame, 0u);
  EXPECT_FALSE(g_pCADie->IsDead(e));
  EXPECT_EQ(log->Count(kDieMsgKilled), 0);
}

// Follows one soldier through its death and back. 300 ms give 9.9999 - 0.4995 = 9.5004, so 10
// corpse frames; killed at frame 10 and dead at 11, it starts to disappear at 21, and from then on
// it can be resurrected.
TEST_F(DieControllerTest, AResurrectionFromTheDisappearingCorpseBringsTheEntityBack) {
  Shell(TT_SOLDIER).cFlags = kDieShellResurrectable;
  Shell(TT_SOLDIER).dwDieDuration = 300;  // 10 corpse frames
  SEntity* e = w->Spawn(TT_SOLDIER, 10, 10);
  SetTime(10);
  EXPECT_FALSE(g_pCADie->CanBeResurrected(e));
  g_pCADie->Kill(e, 0, 0, nullptr, 255);
  RunFrames(11, 15);
  EXPECT_FALSE(g_pCADie->CanBeResurrected(e));  // still a fresh corpse
  RunFrames(16, 21);
  ASSERT_EQ(Part(e)->m_ucActionState, eThinkDisappear);
  EXPECT_TRUE(g_pCADie->CanBeResurrected(e));
  // The question about the type looks at its shell and needs no corpse; the worker's shell lacks
  // the flag.
  EXPECT_TRUE(CADie::IsTypeResurrectable(&w->World().Type(TT_SOLDIER)));
  EXPECT_FALSE(CADie::IsTypeResurrectable(&w->World().Type(TT_WORKER)));
  log->Take();
  g_pCADie->Resurrect(e);
  EXPECT_EQ(e->DeadTime, 0u);
  EXPECT_EQ(e->fHp, 80.0f);
  // Life and the full 80 hit points are back at once, but the part stays in the resurrecting state
  // for some frames while the entity rises.
  EXPECT_EQ(Part(e)->m_ucActionState, eDieResurrecting);
  EXPECT_EQ(log->Count(kDieMsgResurrected), 1);
  CThinker* targeting = CAAttack::GetAttackPart(e)->m_pTargetingThinker;
  ASSERT_NE(targeting, nullptr);
  // Put to sleep by hand, so that its waking later can only come from the end of the resurrection.
  targeting->SetIdle();
  RunFrames(22, 30);
  EXPECT_EQ(targeting->GetState(), CThinker::IDLE) << "still rising";
  // The span is wide on purpose: the test fixes that the rising ends between frames 31 and 60, not
  // on which frame.
  RunFrames(31, 60);
  // Risen: it looks for targets again.
  EXPECT_NE(targeting->GetState(), CThinker::IDLE);
  EXPECT_EQ(Part(e)->m_ucActionState, eThinkDying);
  EXPECT_EQ(Part(e)->GetState(), CThinker::IDLE);
  EXPECT_FALSE(g_pCADie->IsDead(e));
  // A living entity is not resurrected again.
  g_pCADie->Resurrect(e);
  EXPECT_EQ(Part(e)->m_ucActionState, eThinkDying);
}

// The level is the share of the hit points times the number of steps, with a started step counted
// as whole: 150 of 500 on 4 steps is 1.2, so level 2, and 140 gives 1.12, still level 2. A message
// is posted when the level falls, not when it rises.
TEST_F(DieControllerTest, ABuildingsDamageLevelDropsWithOneMessage) {
  SEntity* b = w->Spawn(TT_BUILDING, 10, 10);
  ASSERT_EQ(b->Id.kind, 2);
  log->Take();
  // An odd value that is easy to recognise when it turns up in the message's object field.
  w->Server()->m_iGameTime = 4321;
  b->SetHp(150.0f);  // 30 % of 500 on 4 steps: level 2
  EXPECT_EQ(Part(b)->m_iDamageLevel, 2);
  std::vector<SDieMessage> messages = log->Take();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].kind, kDieMsgDamageLevel);
  // The stage in the number, the game time in the object field.
  EXPECT_EQ(messages[0].value1, 0);
  EXPECT_EQ(messages[0].value2, 2);
  EXPECT_EQ(messages[0].object, 4321u);
  b->SetHp(140.0f);  // still level 2: no message
  EXPECT_EQ(log->Take().size(), 0u);
  b->SetHp(500.0f);  // rising posts nothing
  EXPECT_EQ(Part(b)->m_iDamageLevel, 4);
  EXPECT_EQ(log->Take().size(), 0u);
  b->SetHp(-5.0f);
  // Hit points below 0 must not give a negative level.
  EXPECT_EQ(Part(b)->m_iDamageLevel, 0);
}

TEST_F(DieControllerTest, DamageStagesSpawnOnTheWayDownOnly) {
  DieShell& shell = Shell(TT_BUILDING);
  // The stages are ordered from the higher limit to the lower, 50 % and then 25 %, and the part
  // keeps a pointer into this vector. Resizing it while an entity uses it would leave that pointer
  // dangling.
  shell.dieItems.resize(2);
  // Flag 2: the stages come even on an unfinished building.
  shell.dieItems[0] = {2, 50.0f, 1.0f, {TT_TREE, 0}, 5000};
  shell.dieItems[1] = {2, 25.0f, 1.0f, {TT_GOLDMINE, 0}, 5000};
  SEntity* b = w->Spawn(TT_BUILDING, 10, 10);
  // Counts the living entities of a type over the entity slots, which shows whether a stage has
  // spawned its entity without asking the part.
  auto countOf = [&](WORD type) {
    int n = 0;
    SEntitySlotIterator it(nullptr);
    while (SEntity* e = it.Next()) n += e->wTypeIndex == type && e->DeadTime == 0;
    return n;
  };
  b->SetHp(200.0f);  // 40 %
  EXPECT_EQ(Part(b)->m_pDamageStage, &shell.dieItems[0]);
  EXPECT_EQ(countOf(TT_TREE), 1);
  b->SetHp(100.0f);  // 20 %
  EXPECT_EQ(Part(b)->m_pDamageStage, &shell.dieItems[1]);
  EXPECT_EQ(countOf(TT_GOLDMINE), 1);
  b->SetHp(300.0f);  // healed to 60 %
  // Above the first limit no stage is current, so a later fall starts from the beginning. What was
  // spawned on the way down stays.
  EXPECT_EQ(Part(b)->m_pDamageStage, nullptr);
  EXPECT_EQ(countOf(TT_TREE), 1);
  EXPECT_EQ(countOf(TT_GOLDMINE), 1);
  // Without flag 2 an unfinished building shows no stage.
  shell.dieItems[0].dwFlags = 0;
  shell.dieItems[1].dwFlags = 0;
  ASSERT_FALSE(g_pCAOnBuild->IsBuilt(b));
  b->SetHp(100.0f);
  EXPECT_EQ(countOf(TT_GOLDMINE), 1);
  // The current stage still moves on although nothing was spawned: tracking the stage and showing
  // it are separate, and the flag holds back the second alone.
  EXPECT_EQ(Part(b)->m_pDamageStage, &shell.dieItems[1]);
}

// Level 0 and negative levels are ignored. Level 3 on a type with two level-ups ends at 2, and the
// experience is raised to the 30 that level needs even though 0 was passed.
TEST_F(DieControllerTest, SetLevelStopsAtTheTypesLastLevel) {
  AttackShell& attack = *w->World().Type(TT_SOLDIER).AttackShell;
  attack.levelUps.resize(2);
  attack.levelUps[0].xpValue = 10.0f;
  attack.levelUps[1].xpValue = 30.0f;
  SEntity* e = w->Spawn(TT_SOLDIER, 10, 10);
  const CAttackPart* part = CAAttack::GetAttackPart(e);
  ASSERT_NE(part, nullptr);
  g_pCADie->SetLevel(e, 0, 0.0f);
  g_pCADie->SetLevel(e, -1, 0.0f);
  EXPECT_EQ(part->m_iLevel, 0);
  g_pCADie->SetLevel(e, 3, 0.0f);
  EXPECT_EQ(part->m_iLevel, 2);
  EXPECT_EQ(part->m_fExperience, 30.0f);
  SEntity* f = w->Spawn(TT_SOLDIER, 12, 12);
  g_pCADie->SetLevel(f, 1, 12.0f);
  EXPECT_EQ(CAAttack::GetAttackPart(f)->m_iLevel, 1);
  // The 12 points passed in are above the 10 that level 1 needs, so they are kept and not replaced
  // by the threshold.
  EXPECT_EQ(CAAttack::GetAttackPart(f)->m_fExperience, 12.0f);
}

TEST_F(DieControllerTest, TheKillerOfAnEnemyGainsTheExperienceValue) {
  Shell(TT_SOLDIER).fXpValue = 7.0f;
  w->World().Type(TT_SOLDIER).AttackShell->levelUps.resize(1);
  // Far above the 7 points a kill brings, so no level-up interferes with the sums checked below.
  w->World().Type(TT_SOLDIER).AttackShell->levelUps[0].xpValue = 100.0f;
  SEntity* killer = w->Spawn(TT_SOLDIER, 20, 20, 2);
  SEntity* victim = w->Spawn(TT_SOLDIER, 10, 10, 1);
  // The killer's player has its statistics history (the player control's).
  CGSPlayer player(nullptr, &g_aPlayerRecords[2]);
  // The statistics take the experience too, so the test gives player 2 a player object with a
  // history. Both are locals and must not be reachable through the global table once the test
  // ends.
  PlayerStatistics history(&player);
  player.m_pStatistics = &history;
  CGSPlayer* players[kPlayerSlotCount] = {};
  players[2] = &player;
  CGSPlayer** const keptPlayers = g_ppGSPlayers;
  g_ppGSPlayers = players;
  // Restores the global player table in a destructor, because a failing ASSERT returns from the
  // test at once. Being declared last, it runs before the player and the history are destroyed.
  struct SKeep {
    CGSPlayer** kept;
    ~SKeep() { g_ppGSPlayers = kept; }
  } keep{keptPlayers};
  // The relation is read from the killer's side: what player 2 thinks of player 1.
  g_aPlayerRecords[2].aucRelations[1] = kRelationEnemy;
  ASSERT_TRUE(IsPlayerEnemyOf(2, 1));
  EXPECT_EQ(g_pCADie->GetXpValue(victim), 7.0f);
  CAAttack::GetAttackPart(victim)->m_LastAttackerId = killer->Id;
  SetTime(10);
  g_pCADie->Kill(victim, 0, 0x08, killer, 255);
  g_pCADie->Think();
  EXPECT_EQ(CAAttack::GetKillCount(killer), 1);
  EXPECT_EQ(CAAttack::GetAttackPart(killer)->m_fExperience, 7.0f);
  EXPECT_EQ(history.GetExperienceGained(), 7.0f);
  EXPECT_EQ(g_aPlayerRecords[2].dwKills, 1u);
  // The victim's player lost one of the type; the killer's player killed
  // one.
  EXPECT_EQ(GetEntityTypeCount(g_aPlayerRecords[1], TT_SOLDIER, kTypeCounterLost), 1);
  EXPECT_EQ(GetEntityTypeCount(g_aPlayerRecords[2], TT_SOLDIER, kTypeCounterKilled), 1);
  // A neutral victim gives nothing.
  SEntity* neutral = w->Spawn(TT_SOLDIER, 14, 14, kEntityOwnerNeutral);
  CAAttack::GetAttackPart(neutral)->m_LastAttackerId = killer->Id;
  g_pCADie->Kill(neutral, 0, 0, killer, 255);
  g_pCADie->Think();
  // The neutral victim has the same worth of 7, so experience, history and kill count staying put
  // must come from its owner.
  EXPECT_EQ(CAAttack::GetAttackPart(killer)->m_fExperience, 7.0f);
  EXPECT_EQ(history.GetExperienceGained(), 7.0f);
  EXPECT_EQ(CAAttack::GetKillCount(killer), 1);
}

// A kill and its experience go to a killer that is still there, whatever
// the victim's or the killer's fight-back record holds: units that fight
// under orders never fill it.
TEST_F(DieControllerTest, AKillCountsForTheLiveKillerWhateverTheLastAttackerRecords) {
  Shell(TT_SOLDIER).fXpValue = 7.0f;
  w->World().Type(TT_SOLDIER).AttackShell->levelUps.resize(1);
  w->World().Type(TT_SOLDIER).AttackShell->levelUps[0].xpValue = 100.0f;
  SEntity* killer = w->Spawn(TT_SOLDIER, 20, 20, 2);
  SEntity* gone = w->Spawn(TT_SOLDIER, 24, 24, 2);
  g_aPlayerRecords[2].aucRelations[1] = kRelationEnemy;
  SetTime(10);
  // Never attacked while idle (no record on either side), and last
  // attacked by one that died since: a kill and the experience each.
  SEntity* first = w->Spawn(TT_SOLDIER, 10, 10, 1);
  // Neither side has a last attacker here; the credit rests on the killer passed to the kill.
  g_pCADie->Kill(first, 0, 0x08, killer, 255);
  SEntity* second = w->Spawn(TT_SOLDIER, 12, 12, 1);
  CAAttack::GetAttackPart(second)->m_LastAttackerId = gone->Id;
  CAAttack::GetAttackPart(killer)->m_LastAttackerId = gone->Id;
  // Dies without a killer, so it adds nothing to the count below. From now on the recorded last
  // attacker of both units is dead.
  g_pCADie->ForceKill(gone, 0);
  g_pCADie->Kill(second, 0, 0x08, killer, 255);
  g_pCADie->Think();
  // Both kills waited for this one step, and each brought 7 points: 14 in all.
  EXPECT_EQ(CAAttack::GetKillCount(killer), 2);
  EXPECT_EQ(CAAttack::GetAttackPart(killer)->m_fExperience, 14.0f);
  // A type worth no experience counts no kill.
  Shell(TT_SOLDIER).fXpValue = 0.0f;
  SEntity* third = w->Spawn(TT_SOLDIER, 14, 14, 1);
  CAAttack::GetAttackPart(third)->m_LastAttackerId = killer->Id;
  g_pCADie->Kill(third, 0, 0x08, killer, 255);
  g_pCADie->Think();
  EXPECT_EQ(CAAttack::GetKillCount(killer), 2);
}

// The worth is the shell's value times the race's factor for the level. The factors run from 1 to
// 5, so a base of 2 gives 2 x 2 = 4 at level 1 and 2 x 5 = 10 at level 4; level 9 uses the last
// factor instead of reading past the five.
TEST_F(DieControllerTest, GetXpValueUsesTheRaceFactorOfTheLevel) {
  CRaceTable races;
  SRace race{"Race", 77};
  for (int i = 0; i < 5; ++i) race.fXpMultiplier[i] = 1.0f + static_cast<float>(i);
  races.Add(race);
  CADie::SetRaceTable(&races);
  Shell(TT_SOLDIER).fXpValue = 2.0f;
  w->World().Type(TT_SOLDIER).dwRaceUniqueId = 77;
  SEntity* e = w->Spawn(TT_SOLDIER, 10, 10);
  CAttackPart* part = CAAttack::GetAttackPart(e);
  const struct {
    LONG level;
    float value;
  } cases[] = {{0, 2.0f}, {1, 4.0f}, {3, 8.0f}, {4, 10.0f}, {9, 10.0f}};
  for (const auto& c : cases) {
    part->m_iLevel = c.level;
    EXPECT_EQ(g_pCADie->GetXpValue(e), c.value) << c.level;
  }
  w->World().Type(TT_SOLDIER).dwRaceUniqueId = 2;
  // No race has this id, so the plain base value counts; the level is still 9 from the last row,
  // which would give 10 with a factor.
  EXPECT_EQ(g_pCADie->GetXpValue(e), 2.0f);
  // The controller keeps a pointer to the local table, so it must be taken back before the table
  // goes out of scope.
  CADie::SetRaceTable(nullptr);
  EXPECT_EQ(g_pCADie->GetXpValue(w->World().MapEntity()), 0.0f);
}

TEST_F(DieControllerTest, ChangeOwnerMovesTheEntityAndWhatItHolds) {
  SEntity* host = w->Spawn(TT_SOLDIER, 10, 10, 1);
  SEntity* held = w->Spawn(TT_WORKER, 11, 11, 1);
  // Puts the worker into the soldier's list, so a change of the host has to reach it without being
  // told.
  host->ListA.AddEntity(held);
  log->Take();
  g_pCADie->ChangeOwner(host, 3);
  EXPECT_EQ(host->Owner, 3);
  EXPECT_EQ(held->Owner, 3);
  // Looks into the entity manager's list of a player, since the Owner field alone could be changed
  // while the entity still hangs in the old player's list.
  auto inList = [](int owner, const SEntity* e) {
    for (SEntityLink* l = g_pEntityManager->GetOwnerList(owner).pHead; l != nullptr; l = l->pNext)
      if (l->pEntity == e) return true;
    return false;
  };
  EXPECT_TRUE(inList(3, host));
  EXPECT_FALSE(inList(1, host));
  EXPECT_TRUE(inList(3, held));
  // One message for the host and one for the worker it holds.
  EXPECT_EQ(log->Count(kDieMsgOwnerChanged), 2);
  g_pCADie->ChangeOwner(host, 3);  // same owner: nothing
  EXPECT_EQ(log->Count(kDieMsgOwnerChanged), 0);
}

// Unlike ChangeOwner, a conversion makes a new entity and copies hit points, direction and type to
// it. A caller has to go on with the returned pointer, because the old entity is removed at the
// controller's next step.
TEST_F(DieControllerTest, ConvertOwnerReplacesTheEntityAndRemovesTheOldOne) {
  SEntity* old = w->World().Manager().CreateEntityAt(1, w->World().MapEntity(), CellPos{20, 20, 0}, TT_SOLDIER, 1,
                                                     nullptr, 0, nullptr, 0.0f);
  ASSERT_NE(old, nullptr);
  old->SetHp(33.0f);
  old->Dir = 45.0f;
  const EntityId oldId = old->Id;
  SetTime(5);
  // The owner is already player 1, so nothing is made and the same entity comes back.
  EXPECT_EQ(g_pCADie->ConvertOwner(old, 1), old);
  SEntity* made = g_pCADie->ConvertOwner(old, 4);
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made, old);
  EXPECT_EQ(made->Owner, 4);
  EXPECT_EQ(made->fHp, 33.0f);
  EXPECT_EQ(made->Dir, 45.0f);
  EXPECT_EQ(made->wTypeIndex, TT_SOLDIER);
  RunFrames(6, 6);
  EXPECT_FALSE(old->Id.SameEntity(oldId));
}

// An entity that survives a refused kill is dropped as the target of attackers, while other parts
// that point at it for their own reasons keep it. A Die target stands for such another part here.
TEST_F(DieControllerTest, ARefusedKillReleasesOnlyTheAttackersAimingAtTheEntity) {
  Shell(TT_SOLDIER).cFlags = kDieShellRefuse;
  SEntity* e = w->Spawn(TT_SOLDIER, 10, 10, 1);
  SEntity* attacker = w->Spawn(TT_SOLDIER, 12, 12, 2);
  SEntity* other = w->Spawn(TT_WORKER, 14, 14, 2);
  CAttributeTarget* attack = CAAttack::GetAttackPart(attacker)->m_pTarget;
  CAttributeTarget* dying = Part(other)->m_pTarget;
  attack->SetTargetEntity(e, 0, 0);
  dying->SetTargetEntity(e, 0, 0);
  SetTime(10);
  g_pCADie->Kill(e, 0, 0, nullptr, 255);
  g_pCADie->Think();
  EXPECT_EQ(e->DeadTime, 0u);
  EXPECT_EQ(attack->GetTargetEntity(), nullptr);
  EXPECT_EQ(dying->GetTargetEntity(), e);
  dying->ClearTarget();
}

TEST_F(DieControllerTest, TheDeathStopsTheTriggersThatGoWithTheEntitysActivities) {
  SEntity* e = w->Spawn(TT_SOLDIER, 10, 10, 1);
  // Two triggers that differ in one flag, so the death's choice between them rests on that flag
  // alone.
  auto* stopping = new _EntityTriggerElement(nullptr, e->Id);
  stopping->m_dwFlags = kTriggerStopsWithActivities;
  auto* staying = new _EntityTriggerElement(nullptr, e->Id);
  ASSERT_TRUE(g_pCAOnTrigger->AddEntityTrigger(e, stopping, false));
  ASSERT_TRUE(g_pCAOnTrigger->AddEntityTrigger(e, staying, false));
  const EntityTriggerPart* triggers = g_pCAOnTrigger->GetTriggerPart(e);
  ASSERT_NE(triggers, nullptr);
  SetTime(10);
  g_pCADie->Kill(e, 0, 0, nullptr, 255);
  // Nothing stops before the Die data's step runs the death.
  EXPECT_EQ(triggers->GetCount(), 2);
  g_pCADie->Think();
  // The trigger part itself outlives the death as long as a trigger is left in it; just the
  // flagged element was taken out.
  ASSERT_EQ(g_pCAOnTrigger->GetTriggerPart(e), triggers);
  ASSERT_EQ(triggers->GetCount(), 1);
  EXPECT_EQ(triggers->GetAt(0), staying);
  // A refused kill stops nothing.
  Shell(TT_SOLDIER).cFlags = kDieShellRefuse;
  SEntity* refused = w->Spawn(TT_SOLDIER, 14, 14, 1);
  auto* kept = new _EntityTriggerElement(nullptr, refused->Id);
  kept->m_dwFlags = kTriggerStopsWithActivities;
  ASSERT_TRUE(g_pCAOnTrigger->AddEntityTrigger(refused, kept, false));
  g_pCADie->Kill(refused, 0, 0, nullptr, 255);
  g_pCADie->Think();
  ASSERT_NE(g_pCAOnTrigger->GetTriggerPart(refused), nullptr);
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerPart(refused)->GetCount(), 1);
}

TEST_F(DieControllerTest, ChangeOwnerRestartsTheWeaponTimers) {
  // The shell outlives the world's weapons.
  static WeaponShell s_Shell;
  AttackShell& attack = *w->World().Type(TT_SOLDIER).AttackShell;
  // Added before the spawn, because the new soldier builds its weapons from the shell's list.
  attack.weapons.emplace_back();
  attack.weapons.back().pWeapon = &s_Shell;
  SEntity* e = w->Spawn(TT_SOLDIER, 10, 10, 1);
  ASSERT_EQ(CAAttack::GetAttackPart(e)->m_apWeapons.size(), 1u);
  SetTime(40);
  g_pCADie->ChangeOwner(e, 2);
  EXPECT_EQ(e->Owner, 2);
  for (const CWeapon* weapon : CAAttack::GetAttackPart(e)->m_apWeapons) {
    // Both timers take the frame of the change, 40, so time waited under the old owner does not
    // count for the new one.
    EXPECT_EQ(weapon->m_dwLastShotFrame, 40u);
    EXPECT_EQ(weapon->m_dwCycleStartFrame, 40u);
  }
}

// The Die tests on the world grid: entities placed through the entity
// manager, found by the area queries.
struct DieWorldTest : DieControllerTest {
  // Placing through the entity manager needs the shape table, which is set up once for the whole
  // suite and not for each test.
  static void SetUpTestSuite() { EnsureShapeTable(); }
  // Creates the entity through the manager on the map entity, so that it stands in the grid and
  // area queries find it. The tests check the result for null before they use it.
  SEntity* Place(WORD type, SHORT x, SHORT y, BYTE owner = 1) {
    return w->World().Manager().CreateEntityAt(1, w->World().MapEntity(), CellPos{x, y, 0}, type, owner, nullptr, 0,
                                               nullptr, 0.0f);
  }
  // A built site with its mark given, as a finished building has it.
  OnBuildPart* Built(SEntity* site) {
    OnBuildPart* part = g_pCAOnBuild->GetOnBuildPart(site);
    part->Progress = kOnBuildComplete;
    g_pCAOnBuild->SetBonus(part, kOnBuildBonusKind, 1.0f);
    return part;
  }
};

TEST_F(DieWorldTest, AResourceThatDiesUpdatesTheViewOfTheUnitsAroundIt) {
  // The near soldier stands 6 away from the mine, inside the 15 cells whose units are updated; the
  // far one is 30 away on both axes.
  SEntity* mine = Place(TT_GOLDMINE, 30, 30);
  SEntity* near = Place(TT_SOLDIER, 36, 30);
  SEntity* far = Place(TT_SOLDIER, 60, 60);
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(near, nullptr);
  ASSERT_NE(far, nullptr);
  ASSERT_NE(g_pCAOnGather->GetPart(mine), nullptr);
  CSightPart* nearSight = CASight::GetSightPart(near);
  CSightPart* farSight = CASight::GetSightPart(far);
  ASSERT_NE(nearSight, nullptr);
  ASSERT_NE(farSight, nullptr);
  // Without a view marker at the start, a marker found later must come from a death in between.
  ASSERT_EQ(nearSight->m_pViewMarker, nullptr);
  SetTime(10);
  // A unit that dies opens nobody's view.
  SEntity* unit = Place(TT_WORKER, 34, 30);
  g_pCADie->Kill(unit, 0, 0, nullptr, 255);
  g_pCADie->Think();
  EXPECT_EQ(nearSight->m_pViewMarker, nullptr);
  g_pCADie->Kill(mine, 0, 0, nullptr, 255);
  g_pCADie->Think();
  EXPECT_NE(nearSight->m_pViewMarker, nullptr);
  EXPECT_EQ(farSight->m_pViewMarker, nullptr);
}

// The mark's strength is 1 minus the frames since the death over 60. With the death at frame 100
// it is 0.5 at 130, 1/60 at 159 and gone at 160. The corpse time of 99 frames is longer than the
// fade, so the fade ends while the corpse still lies.
TEST_F(DieWorldTest, ADeadBuildingsMarkFadesOverSixtyFrames) {
  Shell(TT_BUILDING).dwDieDuration = 3000;  // 99 corpse frames
  SEntity* site = Place(TT_BUILDING, 30, 30, 3);
  ASSERT_NE(site, nullptr);
  ASSERT_EQ(site->Id.kind, 2);
  OnBuildPart* part = Built(site);
  ASSERT_EQ(g_pCAOnBuild->GetOwnerBonus(3, kOnBuildBonusKind), 1.0f);
  SetTime(100);
  g_pCADie->Kill(site, 0, 0, nullptr, 255);
  // Frame 100 again, the frame of the kill, so the death frame is 100 and the later numbers count
  // from there.
  RunFrames(100, 100);
  // The building's own mark gives way to the ruin's at full strength.
  EXPECT_EQ(g_pCAOnBuild->GetOwnerBonus(3, kOnBuildBonusKind), 0.0f);
  EXPECT_EQ(g_pCAOnBuild->GetOwnerBonus(3, kDieRuinMark), 1.0f);
  RunFrames(101, 130);
  EXPECT_EQ(part->BonusKind, kDieRuinMark);
  EXPECT_EQ(part->BonusValue, 0.5f);
  EXPECT_EQ(g_pCAOnBuild->GetOwnerBonus(3, kDieRuinMark), 0.5f);
  RunFrames(131, 159);
  EXPECT_GT(part->BonusValue, 0.0f);
  RunFrames(160, 160);
  // At strength 0 the kind is cleared as well, so no empty mark stays behind on the part.
  EXPECT_EQ(part->BonusKind, 0u);
  EXPECT_EQ(g_pCAOnBuild->GetOwnerBonus(3, kDieRuinMark), 0.0f);
  EXPECT_EQ(g_pCAOnBuild->GetOwnerBonus(3, kOnBuildBonusKind), 0.0f);
}

TEST_F(DieWorldTest, ARefusedKillKeepsTheMarkAndARemovalTakesItAlong) {
  SEntity* refused = Place(TT_BUILDING, 30, 30, 3);
  SEntity* removed = Place(TT_BUILDING, 50, 50, 3);
  ASSERT_NE(refused, nullptr);
  ASSERT_NE(removed, nullptr);
  Built(refused);
  Built(removed);
  ASSERT_EQ(g_pCAOnBuild->GetOwnerBonus(3, kOnBuildBonusKind), 2.0f);
  SetTime(10);
  // Set after both buildings were placed and left on for the rest of the test: the flag is read
  // when the death runs, and the removal further down goes through in spite of it.
  Shell(TT_BUILDING).cFlags = kDieShellRefuse;
  g_pCADie->Kill(refused, 0, 0, nullptr, 255);
  g_pCADie->Think();
  EXPECT_EQ(refused->DeadTime, 0u);
  EXPECT_EQ(g_pCAOnBuild->GetOwnerBonus(3, kOnBuildBonusKind), 2.0f);
  // A removal skips the fade; the mark leaves with the slot.
  const EntityId id = removed->Id;
  g_pCADie->Remove(removed, 0);
  g_pCADie->Think();
  ASSERT_FALSE(removed->Id.SameEntity(id));
  // Of the two marks, the one of the refused building remains.
  EXPECT_EQ(g_pCAOnBuild->GetOwnerBonus(3, kOnBuildBonusKind), 1.0f);
  EXPECT_EQ(g_pCAOnBuild->GetOwnerBonus(3, kDieRuinMark), 0.0f);
}

TEST_F(DieWorldTest, AConvertedBuildingKeepsItsProgressAndMarksItsNewOwner) {
  SEntity* site = Place(TT_BUILDING, 30, 30, 3);
  SEntity* built = Place(TT_BUILDING, 50, 50, 3);
  ASSERT_NE(site, nullptr);
  ASSERT_NE(built, nullptr);
  g_pCAOnBuild->GetOnBuildPart(site)->Progress = 40.0f;
  Built(built);
  SetTime(10);
  // Both conversions leave the old entity in place for now, so player 3's mark disappears only
  // with the step of frame 11.
  SEntity* newSite = g_pCADie->ConvertOwner(site, 4);
  SEntity* newBuilt = g_pCADie->ConvertOwner(built, 4);
  ASSERT_NE(newSite, site);
  ASSERT_NE(newBuilt, built);
  EXPECT_EQ(g_pCAOnBuild->GetProgress(newSite), 40.0f);
  EXPECT_FALSE(g_pCAOnBuild->IsBuilt(newSite));
  EXPECT_EQ(g_pCAOnBuild->GetProgress(newBuilt), kOnBuildComplete);
  // Only a finished building gives its new owner the mark; the old owner's
  // goes with the old entity.
  EXPECT_EQ(g_pCAOnBuild->GetOwnerBonus(4, kOnBuildBonusKind), 1.0f);
  RunFrames(11, 11);
  EXPECT_EQ(g_pCAOnBuild->GetOwnerBonus(3, kOnBuildBonusKind), 0.0f);
  EXPECT_EQ(g_pCAOnBuild->GetOwnerBonus(4, kOnBuildBonusKind), 1.0f);
}

// What a unit takes and a finished building gives of the head count goes
// over to the new owner with it (a capture, a charm, a trigger); an
// unfinished site and a dead unit take nothing along.
TEST_F(DieWorldTest, AChangeOfOwnerTakesTheHeadCountAlong) {
  w->World().Type(TT_SOLDIER).SquareBaseShell->HeadRoom[0] = -2;
  w->World().Type(TT_BUILDING).SquareBaseShell->HeadRoom[0] = 5;
  SEntity* unit = Place(TT_SOLDIER, 20, 20, 1);
  SEntity* dead = Place(TT_SOLDIER, 24, 20, 1);
  SEntity* hall = Place(TT_BUILDING, 30, 30, 1);
  SEntity* site = Place(TT_BUILDING, 50, 50, 1);
  ASSERT_TRUE(unit != nullptr && dead != nullptr && hall != nullptr && site != nullptr);
  g_pCAOnBuild->GetOnBuildPart(site)->Progress = 40.0f;
  const auto count = [](BYTE player) {
    return std::pair<LONG, LONG>{g_aPlayerRecords[player].aiHeadroomUsed[0], g_aPlayerRecords[player].aiHeadroomProvided[0]};
  };
  // Starts both sums from 0 for each player, so the numbers checked below come from the values set
  // by hand and the calls made here.
  for (SPlayerRecord& record : g_aPlayerRecords) {
    record.aiHeadroomUsed[0] = 0;
    record.aiHeadroomProvided[0] = 0;
  }
  // Player 1 as its entities have it: two units and the built hall.
  g_aPlayerRecords[1].aiHeadroomUsed[0] = 4;
  g_aPlayerRecords[1].aiHeadroomProvided[0] = 5;
  SetTime(10);
  g_pCADie->Kill(dead, 0, 0, nullptr, 255);
  g_pCADie->Think();
  // The dead soldier's 2 were given back at its death: 4 - 2 = 2. Its change of owner afterwards
  // must therefore move nothing, or the 2 would be taken off twice.
  ASSERT_EQ(count(1), std::make_pair(2, 5));
  g_pCADie->ChangeOwner(dead, 3);
  EXPECT_EQ(count(1), std::make_pair(2, 5));
  EXPECT_EQ(count(3), std::make_pair(0, 0));
  g_pCADie->ChangeOwner(unit, 3);
  g_pCADie->ChangeOwner(hall, 3);
  g_pCADie->ChangeOwner(site, 3);
  EXPECT_EQ(count(1), std::make_pair(0, 0));
  // One soldier's 2 and the hall's 5 have moved; the unfinished site added nothing.
  EXPECT_EQ(count(3), std::make_pair(2, 5));
  // A conversion makes a new entity: a finished one gives the new owner
  // its headroom, the old one's goes with the old entity; an unfinished
  // site gives nothing until it is built.
  SEntity* newHall = g_pCADie->ConvertOwner(hall, 4);
  SEntity* newSite = g_pCADie->ConvertOwner(site, 4);
  ASSERT_NE(newHall, hall);
  ASSERT_NE(newSite, site);
  RunFrames(11, 11);
  // Checked after the controller's step, because the old hall's 5 leave player 3 when the old
  // entity goes, not when the new one is made.
  EXPECT_EQ(count(3), std::make_pair(2, 0));
  EXPECT_EQ(count(4), std::make_pair(0, 5));
  // The unit's death gives its new owner's count back.
  g_pCADie->Kill(unit, 0, 0, nullptr, 255);
  g_pCADie->Think();
  EXPECT_EQ(count(3), std::make_pair(0, 0));
}

TEST_F(DieControllerTest, KillAllRemovesAllButShelters) {
  SEntity* a = w->Spawn(TT_SOLDIER, 10, 10);
  SEntity* b = w->Spawn(TT_BUILDING, 20, 20);
  const EntityId ida = a->Id;
  const EntityId idb = b->Id;
  // Frees the slots before it returns, without a separate controller step, and resets its own flag
  // at the end. The map entity must stay, since the world goes on using it.
  g_pCADie->KillAll();
  EXPECT_EQ(g_pCADie->m_bKillAll, 0);
  EXPECT_FALSE(a->Id.SameEntity(ida));
  EXPECT_FALSE(b->Id.SameEntity(idb));
  EXPECT_NE(w->World().MapEntity()->Id.uqId, 0u);
}

}  // namespace

namespace {

// Writes the low byte first: 0x11223344 becomes 44 33 22 11. The expected records are put together
// by hand in this way, so a mistake in the stream code cannot hide in both sides of the
// comparison.
void DiePutU32(std::vector<BYTE>& out, DWORD v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}
void DiePutFloat(std::vector<BYTE>& out, float f) {
  DWORD bits = 0;
  // Copies the bits instead of converting the value: 1.5 is stored as 0x3FC00000, so the bytes are
  // 00 00 C0 3F.
  std::memcpy(&bits, &f, 4);
  DiePutU32(out, bits);
}
// Eight bytes: the kind, a zero byte, the 16-bit slot number and the unique id, both low byte
// first.
void DiePutId(std::vector<BYTE>& out, const EntityId& id) {
  out.push_back(static_cast<BYTE>(id.kind));
  out.push_back(0);
  out.push_back(static_cast<BYTE>(id.wId));
  out.push_back(static_cast<BYTE>(id.wId >> 8));
  DiePutU32(out, id.uqId);
}

// A corpse killed at frame 100 by a soldier of player 2, with a bounty.
struct DieRecordTest : DieControllerTest {
  void SetUp() override {
    DieControllerTest::SetUp();
    Shell(TT_WORKER).dwDieDuration = 900;
    Shell(TT_WORKER).afGiveResource.af[0] = 1.5f;
    Shell(TT_WORKER).afGiveResource.af[3] = 4.0f;
    killer = w->Spawn(TT_SOLDIER, 20, 20, 2);
    victim = w->Spawn(TT_WORKER, 10, 10, 1);
    // Four different bytes, so that a wrong byte order or a shifted field shows up in the
    // comparison.
    Part(victim)->m_dwSavedWord = 0x11223344;
    SetTime(99);
    // 100 ms before the kill and so within the 500 ms of the stamp, which fixes the death kind in
    // the record.
    g_pCADie->SetTimeStamp(victim, 99 * 33 - 100);
    g_pCADie->Kill(victim, 6, 0x08, killer, 255);
    RunFrames(100, 100);
  }
  // Writes the victim's Die data with a stream in mode 1; reading uses mode 3. Comparing two of
  // these records shows whether anything that is saved has changed.
  std::vector<BYTE> Record() {
    CWorldStream out(1);
    Part(victim)->SerializePart(out);
    return out.GetBuffer();
  }
  SEntity* killer = nullptr;
  SEntity* victim = nullptr;
};

TEST_F(DieRecordTest, TheDieRecordHasItsByteLayout) {
  const CAttributeTarget* target = Part(victim)->m_pTarget;
  std::vector<BYTE> expected;
  for (float f : {1.5f, 0.0f, 0.0f, 4.0f}) DiePutFloat(expected, f);  // bounty
  expected.push_back(0);                                               // sleep count
  expected.push_back(CThinker::ACTION);                                // a corpse thinks
  DiePutU32(expected, 0x08);                                           // target flags
  expected.push_back(6);                                               // target type: the kill's kind
  DiePutU32(expected, target->uniqueId);
  DiePutU32(expected, 99);  // the kill's frame
  // The remaining 45 bytes of the target record are zero here. With the 13 bytes of flags, type,
  // unique id and frame before them, that makes its 58 bytes.
  expected.insert(expected.end(), 8 + 1 + 28 + 8, 0);
  DiePutU32(expected, 100);       // action-state frame
  expected.push_back(eThinkDead);  // action state
  DiePutFloat(expected, 0.0f);     // stand-by hit points
  DiePutU32(expected, 0x11223344);
  DiePutU32(expected, 99 * 33 - 100);  // time stamp
  expected.push_back(kDeathKindStamp);
  DiePutU32(expected, 30);   // corpse frames
  DiePutU32(expected, 100);  // death frame
  DiePutU32(expected, 0);    // resurrection frame
  DiePutU32(expected, 3);    // damage level
  DiePutId(expected, killer->Id);
  DiePutU32(expected, 0);  // its place: the only corpse of the active chain
  // 16 + 2 + 58 + 4 + 1 + 41 = 122 bytes. The size is checked first, as a missing field would
  // otherwise appear as a long list of differing bytes.
  ASSERT_EQ(expected.size(), kDieRecordSize);
  EXPECT_EQ(Record(), expected);
}

// Tries each length from 0 to one byte short. The reader must take in and check the whole record
// before it stores a value, since the bounty comes first and would otherwise already be changed
// when a later field fails.
TEST_F(DieRecordTest, EveryCutRecordFailsWithTheReadErrorAndChangesNothing) {
  const std::vector<BYTE> full = Record();
  ASSERT_EQ(full.size(), kDieRecordSize);
  std::vector<BYTE> other = full;
  other[0] = 0x3F;  // a different bounty, to see that nothing is taken
  for (std::size_t size = 0; size < full.size(); ++size) {
    CWorldStream in(3, other.data(), size);
    try {
      Part(victim)->SerializePart(in);
      ADD_FAILURE() << "read a cut record of " << size;
    } catch (CXxxException& e) {
      EXPECT_EQ(e.GetCode(), XXX_E_STREAMREAD) << size;
    }
    ASSERT_EQ(Record(), full) << size;
  }
  // The whole record reads.
  CWorldStream in(3, other.data(), other.size());
  Part(victim)->SerializePart(in);
  EXPECT_EQ(Record(), other);
}

// Frames, spans and levels of a loaded record, each at its limit and one
// past: a frame on which something happened may not lie after the save's
// frame, the corpse time stays within the frame range and the damage level
// within the shell's steps (4 for the worker). A refused record changes
// nothing.
TEST_F(DieRecordTest, FramesSpansAndLevelsOutOfRangeAreRefusedAndChangeNothing) {
  const std::vector<BYTE> full = Record();
  ASSERT_EQ(full.size(), kDieRecordSize);
  // The frames already in the record, 99 and 100, must not lie after this one, or the rows meant
  // to be read would be refused for another field.
  const DWORD now = XxxGetGameServerFrame();
  ASSERT_GE(now, 100u);
  // Offsets: bounty 16, thinker 2, target record, then the action-state
  // frame; after it the state (1), stand-by hit points, saved word and
  // time stamp (4 each) and the death kind (1).
  const std::size_t actionFrame = 16 + 2 + kAttributeTargetRecordSize;
  const std::size_t corpse = actionFrame + 4 + 1 + 4 + 4 + 4 + 1;
  const struct {
    const char* name;
    std::size_t at;
    DWORD value;
    bool read;
  } cases[] = {
      {"action-state frame at the save's frame", actionFrame, now, true},
      {"action-state frame one after it", actionFrame, now + 1, false},
      {"corpse time at the limit", corpse, kSavedFrameSpanLimit, true},
      {"corpse time one past", corpse, kSavedFrameSpanLimit + 1, false},
      {"corpse time below 0", corpse, 0xFFFFFFFFu, false},
      {"death frame at the save's frame", corpse + 4, now, true},
      {"death frame one after it", corpse + 4, now + 1, false},
      {"resurrection frame at the save's frame", corpse + 8, now, true},
      {"resurrection frame one after it", corpse + 8, now + 1, false},
      {"damage level at the worker's steps", corpse + 12, 4, true},
      {"damage level one past", corpse + 12, 5, false},
  };
  std::vector<DWORD> remap(kLoadRemapSize, 0);
  DWORD* const before = g_pLoadRemap;
  // Gives the load an id table of its own to work with; the previous pointer is kept and put back
  // after the rows.
  g_pLoadRemap = remap.data();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> record = full;
    // Replaces one field, low byte first, in a copy of the good record, so a refusal can be traced
    // to that field alone.
    for (int i = 0; i < 4; ++i) record[c.at + i] = static_cast<BYTE>(c.value >> (8 * i));
    CWorldStream in(3, record.data(), record.size());
    if (c.read) {
      Part(victim)->SerializePart(in);
      EXPECT_EQ(Record(), record);
    } else {
      try {
        Part(victim)->SerializePart(in);
        ADD_FAILURE() << "read";
      } catch (CXxxException& e) {
        EXPECT_EQ(e.GetCode(), XXX_E_BADFORMAT);
      }
      EXPECT_EQ(Record(), full);
    }
    // Reads the good record back, so each row starts from the same state whether or not the one
    // before was accepted.
    CWorldStream back(3, full.data(), full.size());
    Part(victim)->SerializePart(back);
    ASSERT_EQ(Record(), full);
  }
  // The table is local to this test, so the global must let go of it here.
  g_pLoadRemap = before;
}

// Loading a dead entity must not run its death a second time: that would pay the bounty, count the
// kill, post messages and draw random numbers again, and the loaded game would drift from the
// saved one. Everything outside the corpse is recorded before the load and compared after it.
TEST_F(DieRecordTest, LoadingACorpseRebuildsOnlyItsOwnState) {
  const std::vector<BYTE> saved = CAttributeTestWorld::Save(w->Main());
  // What the load must not touch: the killer, the players, the messages and
  // the synchronised numbers.
  CWorldStream killerBefore(1);
  // The killer's full record, so that any saved field of it that the load touches is noticed.
  w->Main()->SerializeEntity(killer, killerBefore);
  const float resources = g_aPlayerRecords[2].afResources[0];
  const DWORD kills = g_aPlayerRecords[2].dwKills;
  const DWORD posted = w->Server()->m_pMessageControl->m_dwPosted;
  const DWORD pointer = CSyncRand::st_Global.m_dwPointer;
  log->Take();
  // The corpse stood up again in between (as after loading the entity
  // table): the load puts it back down.
  victim->fHp = 40.0f;
  // The load reports success with 0 and has to bring the hit points from 40 back to 0.
  ASSERT_EQ(CAttributeTestWorld::Load(w->Main(), saved), 0u);
  EXPECT_EQ(victim->fHp, 0.0f);
  EXPECT_NE(victim->DeadTime, 0u);
  EXPECT_EQ(Part(victim)->m_ucActionState, eThinkDead);
  EXPECT_EQ(Part(victim)->m_dwDeathFrame, 100u);
  CWorldStream killerAfter(1);
  w->Main()->SerializeEntity(killer, killerAfter);
  EXPECT_EQ(killerAfter.GetBuffer(), killerBefore.GetBuffer());
  EXPECT_EQ(g_aPlayerRecords[2].afResources[0], resources);
  EXPECT_EQ(g_aPlayerRecords[2].dwKills, kills);
  EXPECT_EQ(w->Server()->m_pMessageControl->m_dwPosted, posted);
  EXPECT_EQ(log->Take().size(), 0u);
  EXPECT_EQ(CSyncRand::st_Global.m_dwPointer, pointer);
  // Saving again gives the same bytes, so nothing was lost or added on the way through the load.
  EXPECT_EQ(CAttributeTestWorld::Save(w->Main()), saved);
  // The corpse goes on as it would have.
  RunFrames(101, 129);
  EXPECT_EQ(Part(victim)->m_ucActionState, eThinkDead);
  // The death frame came from the record, so the corpse time still ends at 100 + 30 = 130, as
  // without the load.
  RunFrames(130, 130);
  EXPECT_EQ(Part(victim)->m_ucActionState, eThinkDisappear);
}

}  // namespace

namespace {

// A killer whose readied weapon's shell carries the knock-back flag throws a
// small unit back instead of leaving a corpse: the impulse is the vector
// from the killer to the victim scaled by 0.3 with height 0.25, and the
// physics side ends the entity.
TEST_F(DieWorldTest, AKnockBackWeaponThrowsTheVictimInsteadOfLeavingACorpse) {
  SEntityType& soldier = w->World().Type(TT_SOLDIER);
  // The throw needs a physics shell on the victim's type, so one is made if the test world has
  // none.
  if (soldier.PhysicsShell == nullptr) soldier.PhysicsShell = std::make_unique<PhysicsShell>();
  WeaponShell knockBack;
  knockBack.dwUniqueId = 0x4B42;
  knockBack.fRange = 2.0f;
  knockBack.dwFlags = kDieKnockBackWeaponFlag;
  struct Case {
    DWORD flags;
    bool thrown;
  };
  for (const Case& c : {Case{kDieKnockBackWeaponFlag, true}, Case{0, false}}) {
    SCOPED_TRACE(c.flags);
    knockBack.dwFlags = c.flags;
    SEntity* killer = Place(TT_ARCHER, 20, 20, 2);
    SEntity* victim = Place(TT_SOLDIER, 24, 23, 1);
    ASSERT_NE(killer, nullptr);
    ASSERT_NE(victim, nullptr);
    // The test relies on a victim of kind 1 and size 0, so a change in the test world's soldier
    // stops it here instead of failing further down.
    ASSERT_EQ(victim->Id.kind, 1);
    ASSERT_EQ(victim->cSizeType, 0);
    CWeapon* weapon = CAAttack::AddWeapon(killer, &knockBack);
    ASSERT_NE(weapon, nullptr);
    // The flag is read from the weapon the killer has readied; merely owning such a weapon would
    // not show whether it was used.
    CAAttack::GetAttackPart(killer)->m_pReadiedWeapon = weapon;
    // With centres 4 and 3 apart this gives 1.2 and 0.9. The centres are read before the kill, as
    // the flight moves the victim.
    const float dx = (victim->fpCenterPos.x - killer->fpCenterPos.x) * 0.3f;
    const float dy = (victim->fpCenterPos.y - killer->fpCenterPos.y) * 0.3f;
    SetTime(10);
    g_pCADie->Kill(victim, 0, 0, killer, 2);
    g_pCADie->Think();
    const auto* record = static_cast<const AreaEntity*>(victim->pAreaEntity);
    if (c.thrown) {
      ASSERT_NE(record, nullptr);
      EXPECT_TRUE(g_pCAPhysics->IsFlying(victim));
      EXPECT_FLOAT_EQ(record->Speed[0], dx);
      EXPECT_FLOAT_EQ(record->Speed[1], dy);
      EXPECT_FLOAT_EQ(record->fVerticalSpeed, 0.25f);
      // A thrown victim never enters the corpse states: its part rests idle in state 0 while the
      // physics side has the entity.
      EXPECT_EQ(Part(victim)->m_ucActionState, eThinkDying);
      EXPECT_EQ(Part(victim)->GetState(), CThinker::IDLE);
    } else {
      // A corpse: out of the areas, no impulse.
      EXPECT_FALSE(g_pCAPhysics->IsFlying(victim));
      EXPECT_NE(Part(victim)->m_ucActionState, eThinkDying);
      EXPECT_TRUE(record == nullptr || record->fVerticalSpeed != 0.25f);
    }
    // The readied pointer is cleared before its weapon is taken away, and both happen while the
    // local shell still exists.
    CAAttack::GetAttackPart(killer)->m_pReadiedWeapon = nullptr;
    CAAttack::RemoveWeaponsOfShell(killer, &knockBack);
    // Clears both cells, since the next row places its pair at the same spots.
    g_pCADie->KillAll();
  }
}

// A class-4 entity standing on a cell whose topmost terrain layer is one of
// the two special terrain kinds dies with death kind 4.
TEST_F(DieWorldTest, AClassFourEntityOnASpecialCellDiesWithKindFour) {
  CMap* map = w->World().Map();
  ASSERT_NE(map, nullptr);
  // The kind depends on the terrain layers, so without them there is nothing to test and the test
  // is skipped, not passed.
  if (map->m_pCellStacks == nullptr) GTEST_SKIP() << "the test map has no terrain layers";
  static const STerrainKind kSpecialA{kDieSpecialTerrainA}, kSpecialB{kDieSpecialTerrainB}, kPlain{42};
  struct Case {
    const STerrainKind* top;
    WORD type;
    BYTE cls;
    bool special;
  };
  const Case cases[] = {
      {&kSpecialA, TT_TREE, 4, true},
      {&kSpecialB, TT_TREE, 4, true},
      {&kPlain, TT_TREE, 4, false},
      {&kSpecialA, TT_SOLDIER, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.top->dwUniqueId);
    SEntityType& type = w->World().Type(c.type);
    const BYTE kept = type.cType;
    // The entity takes its kind from the type's class when it is created. The class is therefore
    // changed just for the placing and put back at once, before anything else reads the type.
    type.cType = c.cls;
    SEntity* e = Place(c.type, 20, 20);
    type.cType = kept;
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->Id.kind, c.cls);
    // The layers are kept for cells of twice the size of the position's unit, so the centre is
    // halved to find the stack beneath the entity.
    const LONG x = XxxFloatToInt(e->fpCenterPos.x * 0.5f);
    const LONG y = XxxFloatToInt(e->fpCenterPos.y * 0.5f);
    SCellStack& stack = map->m_pCellStacks[map->GetCellIndex(x, y)];
    // The whole stack is copied, so the map is as it was when the next row starts.
    const SCellStack before = stack;
    stack = {};
    stack.apKinds[stack.ucCount++] = &kPlain;
    // The last entry is the topmost layer. The plain layer beneath it makes sure that the top
    // decides and not the first entry.
    stack.apKinds[stack.ucCount++] = c.top;
    SetTime(100);
    // Also read without a controller step, as the kind is chosen by the kill call.
    g_pCADie->Kill(e, 0, 0, nullptr, 255);
    // Other entities die by the stamp and the recent loss (kinds 0 to 3).
    EXPECT_EQ(g_pCADie->GetDeathKind(e) == kDeathKindSpecialCell, c.special);
    stack = before;
    g_pCADie->Remove(e, 0);
    g_pCADie->Think();
  }
}

}  // namespace
