/*
 * Drives ChooseAnimation and its helpers with hand-set data and checks which animation, position
 * and state come out. A typical test builds a game, hangs test objects on an entity type's visual
 * sets, spawns an entity and sets the clock, the frame number and the entity's fields itself. A
 * choice also writes bookkeeping back to the entity, so successive calls act as steps in time and
 * their order matters. SW3TestObject(29) stands for 30 frames of 33 ms, 990 ms in all.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/thinkers/Thinker.h"
#include "gamedata/tables/BuildPhaseTable.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/MovementShells.h"
#include "gamedata/entities/WeaponShell.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/death/DiePart.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/building/OnBuild.h"
#include "world/visual/W3EntityAnimation.h"
#include "world/visual/tests/W3TestGame.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"
#include "gameserver/grid/MapGrid.h"
#include "world/map/Map.h"

namespace {

// A 3D object whose animations have the given names and frame counts.
struct SW3atNamedObject {
  SW3atNamedObject(std::vector<std::pair<const char*, LONG>> anims) {
    std::vector<SW3Animation> animations(anims.size());
    for (std::size_t i = 0; i < anims.size(); ++i) {
      animations[i].strName = anims[i].first;
      animations[i].iFrameCount = anims[i].second;
    }
    object.InitFromModel(nullptr, nullptr, "named object", CW3ModelData(), animations, false, 0, nullptr);
  }
  CW3Object object;
  // Holds the address of the member above, so the struct has to stay where it was built; a copy's
  // instance would still point at the first one's object.
  CW3ObjectInstance instance{&object, 0};
};

BYTE W3atState(SEntity* e) {
  // Goes through W3AnimBytes because the bytes are not always the visual's own: an entity with
  // OnWorld data keeps them there.
  return W3AnimBytes(static_cast<CW3Entity*>(e->pVisual), e)[kW3AnimByteState];
}

SW3AnimChoice W3atChoose(CW3Entity* visual) {
  SW3AnimChoice choice;
  // The return value is dropped, so a test that cares whether an animation was found calls
  // ChooseAnimation directly. The choice starts fresh on each call and carries nothing over from
  // the one before.
  ChooseAnimation(visual, visual->GetServerEntity(), &choice);
  return choice;
}

// Sets a set's items to the objects.
void W3atItems(SVisualSet& set, std::vector<CW3ObjectInstance*> objects) {
  // Replaces the whole list, so earlier items and their sub-items are gone.
  set.items.assign(objects.size(), SVisualItem{});
  for (std::size_t i = 0; i < objects.size(); ++i) set.items[i].pObject = objects[i];
}

// A building type whose default set stands still and whose damage list
// has four entries, each with an object.
struct SW3atDamageList {
  explicit SW3atDamageList(SEntityType& type) {
    damage.SetPhaseCount(4, false);
    // Each entry gets an object of its own, so that a test can tell by address which entry was
    // chosen. The phases point into this struct, which therefore has to outlive their use by the
    // type.
    for (int i = 0; i < 4; ++i) damage.Phases[i].pObject = &stages[i].instance;
    W3SetSingle(type.vsDefault, &stand.instance);
  }
  SW3TestObject stand{9};
  SW3TestObject stages[4] = {SW3TestObject(9), SW3TestObject(9), SW3TestObject(9), SW3TestObject(9)};
  SBuildPhase damage;
};

}  // namespace

TEST(W3EntityAnimation, AnimPositionOfEachModeAfterOneAndAHalfRuns) {
  SW3TestObject thirty(29);
  struct Case {
    int mode;
    float expected;
  };
  // 45 frames of a 30-frame animation are one and a half runs. Modes 0, 2 and 5 wrap to 0.5, as
  // does 9; mode 1 holds the end and mode 3 goes back to the start. Mode 4 gives 0.5 in either
  // direction, so its turning is checked further down.
  const Case cases[] = {{0, 0.5f}, {1, 1.0f}, {2, 0.5f}, {3, 0.0f}, {4, 0.5f}, {5, 0.5f}, {9, 0.5f}};
  for (const Case& c : cases) {
    const SW3AnimPosition p = AnimPosition(&thirty.instance, 45, c.mode);
    EXPECT_FLOAT_EQ(p.fPos, c.expected) << "mode " << c.mode;
    EXPECT_TRUE(p.bFinished) << "mode " << c.mode;
  }
  // Within the first run: not finished; ping-pong runs forwards on even runs
  // and backwards on odd ones.
  EXPECT_FALSE(AnimPosition(&thirty.instance, 30, 0).bFinished);
  EXPECT_FLOAT_EQ(AnimPosition(&thirty.instance, 15, 3).fPos, 0.5f);
  // 69 frames are two runs and 9 frames, an even run: 9 / 30 = 0.3. 39 frames are one run and 9
  // frames, an odd run: 1 - 0.3 = 0.7.
  EXPECT_NEAR(AnimPosition(&thirty.instance, 69, 4).fPos, 0.3f, 1e-5f);
  EXPECT_NEAR(AnimPosition(&thirty.instance, 39, 4).fPos, 0.7f, 1e-5f);
  // No animation, or a frame count of -1: position 0, never finished.
  SW3TestObject none(-1);
  for (const CW3ObjectInstance* anim : {static_cast<const CW3ObjectInstance*>(nullptr), static_cast<const CW3ObjectInstance*>(&none.instance)}) {
    EXPECT_EQ(AnimPosition(anim, 1000, 0).fPos, 0.0f);
    EXPECT_FALSE(AnimPosition(anim, 1000, 0).bFinished);
  }
}

TEST(W3EntityAnimation, LengthIsFramesPlusOneTimesThirtyThree) {
  SW3TestObject thirty(29);
  SW3TestObject one(0);
  // The stored count is one below the number of frames: (29 + 1) x 33 = 990 and (0 + 1) x 33 = 33.
  EXPECT_EQ(GetAnimLengthMs(&thirty.instance), 990u);
  EXPECT_EQ(GetAnimLengthMs(&one.instance), 33u);
  EXPECT_EQ(GetAnimLengthMs(nullptr), 0u);
  // An object that cannot be loaded counts one frame.
  CW3Object missing;
  CW3ObjectInstance unloadable{&missing, 0};
  // A count of one goes through the same sum, (1 + 1) x 33 = 66, so a missing object still has a
  // length, unlike a null instance.
  EXPECT_EQ(GetAnimLengthMs(&unloadable), 66u);
}

TEST(W3EntityAnimation, FindAnimByNameIsCaseSensitive) {
  SW3atNamedObject object({{"Stand", 9}, {"Wave", 29}});
  SVisualItem item;
  item.pObject = &object.instance;
  // The result is the position in the object's animation list. -1 covers both an unknown name and
  // an item that has no object.
  EXPECT_EQ(FindAnimByName(item, "Wave"), 1);
  EXPECT_EQ(FindAnimByName(item, "Stand"), 0);
  EXPECT_EQ(FindAnimByName(item, "wave"), -1);
  EXPECT_EQ(FindAnimByName(item, "Jump"), -1);
  EXPECT_EQ(FindAnimByName(SVisualItem{}, "Wave"), -1);
}

TEST(W3EntityAnimation, SpawnShowsStateTwoForTheSpawnAnimationsLength) {
  CW3TestGame game;
  SW3TestObject summon(29);
  SW3TestObject stand(9);
  SEntityType& type = game.World().Type(TT_SOLDIER);
  W3SetSingle(type.vsSummon, &summon.instance);
  W3SetSingle(type.vsDefault, &stand.instance);
  CW3Entity* visual = game.SpawnVisual(TT_SOLDIER);
  SEntity* e = visual->GetServerEntity();
  e->BoreTime = 10000;
  // The start, the middle and the last millisecond of the 990. The position here follows
  // milliseconds and not whole frames: 989 gives 989 / 990.
  for (DWORD t : {0u, 495u, 989u}) {
    game.SetTime(10000 + t);
    const SW3AnimChoice c = W3atChoose(visual);
    EXPECT_EQ(W3atState(e), kW3ActSpawn) << t;
    EXPECT_EQ(c.pAnim, &summon.instance);
    EXPECT_FLOAT_EQ(c.fPos, static_cast<float>(t) / 990.0f);
  }
  // At exactly 990 ms the spawn is over. The state byte goes from spawn to idle in this call,
  // which is what sets bStateChanged.
  game.SetTime(10990);
  const SW3AnimChoice c = W3atChoose(visual);
  EXPECT_EQ(W3atState(e), kW3ActIdle);
  EXPECT_EQ(c.pAnim, &stand.instance);
  EXPECT_TRUE(c.bStateChanged);
}

// Every condition at once, then taken away one at a time in the order of
// the choice: each step shows the next branch.
TEST(W3EntityAnimation, BranchesAreTakenInOrderFirstMatchWinning) {
  CW3TestGame game;
  SW3atNamedObject named({{"Stand", 9}, {"Wave", 29}});
  SW3TestObject summon(29);
  SW3TestObject death(29);
  SW3TestObject walk(9);
  SEntityType& type = game.World().Type(TT_SOLDIER);
  W3SetSingle(type.vsDefault, &named.instance);
  W3SetSingle(type.vsSummon, &summon.instance);
  W3SetSingle(type.DieShell->VisualShell, &death.instance);
  W3SetSingle(type.MoveShell->VisualShell, &walk.instance);
  CW3Entity* visual = game.SpawnVisual(TT_SOLDIER);
  SEntity* e = visual->GetServerEntity();
  // A phase of zero keeps the entity's random offset out of the expected positions.
  e->fRandomPhase = 0.0f;
  ASSERT_NE(g_pCAMove->GetMovePart(e), nullptr);
  const DWORD now = 20000;
  game.SetTime(now);
  game.SetFrame(600);
  // From here on the conditions for a named animation, freeze, spawn, death and move all hold
  // together, so what is chosen shows their rank alone.
  visual->m_NamedAnim = "Wave";
  visual->m_NamedAnimStart = static_cast<LONG>(now - 495);
  e->FreezeCount = 1;
  e->BoreTime = now - 100;
  e->DeadTime = now - 330;
  g_pCAMove->GetMovePart(e)->SetState(CThinker::ACTION);

  SW3AnimChoice c = W3atChoose(visual);
  // A named animation plays through an instance inside the visual, not through the type's own. Its
  // lUserValue is the index of the name, 1 for Wave.
  EXPECT_EQ(c.pAnim, &visual->m_NamedInstance);
  EXPECT_EQ(c.pAnim->lUserValue, 1);
  EXPECT_FLOAT_EQ(c.fPos, 14.0f / 30.0f);

  // The named animation is over: it is forgotten and the entity is frozen.
  visual->m_NamedAnimStart = static_cast<LONG>(now - 990);
  c = W3atChoose(visual);
  // The choice itself clears the start time, and -1 stands for no named animation. The frozen
  // entity then holds its default object at position 1.
  EXPECT_EQ(visual->m_NamedAnimStart, -1);
  EXPECT_EQ(c.pAnim, &named.instance);
  EXPECT_FLOAT_EQ(c.fPos, 1.0f);

  // Spawn ranks above death: the entity was born 100 ms ago, within the summon animation's 990 ms,
  // while DeadTime is set as well.
  e->FreezeCount = 0;
  c = W3atChoose(visual);
  EXPECT_EQ(W3atState(e), kW3ActSpawn);
  EXPECT_EQ(c.pAnim, &summon.instance);

  // Zero means that there is no birth time to count from, so the spawn branch drops out whatever
  // the clock says.
  e->BoreTime = 0;
  c = W3atChoose(visual);
  EXPECT_EQ(W3atState(e), kW3ActDeath);
  EXPECT_EQ(c.pAnim, &death.instance);
  // Dead for 330 ms, which is 10 frames of 33 ms out of 30.
  EXPECT_FLOAT_EQ(c.fPos, 10.0f / 30.0f);

  // A zero DeadTime means alive, which lets the move through; its part has been in ACTION since
  // the setup.
  e->DeadTime = 0;
  c = W3atChoose(visual);
  EXPECT_EQ(W3atState(e), kW3ActMove);
  EXPECT_EQ(c.pAnim, &walk.instance);

  g_pCAMove->GetMovePart(e)->SetState(CThinker::IDLE);
  c = W3atChoose(visual);
  EXPECT_EQ(W3atState(e), kW3ActIdle);
  EXPECT_EQ(c.pAnim, &named.instance);
  EXPECT_TRUE(c.bStateChanged);
  // Leaving the move reset the idle bookkeeping.
  EXPECT_EQ(e->dwSavedWord, 600u);
  EXPECT_EQ(e->dwKeptWord, 0u);
}

TEST(W3EntityAnimation, EveryDeathKindWithoutItsOwnSetShowsTheDeathSet) {
  CW3TestGame game;
  SW3TestObject death(29);
  SW3TestObject ice(29);
  SEntityType& type = game.World().Type(TT_SOLDIER);
  W3SetSingle(type.DieShell->VisualShell, &death.instance);
  CW3Entity* visual = game.SpawnVisual(TT_SOLDIER);
  SEntity* e = visual->GetServerEntity();
  game.SetTime(5000);
  // The death is 1000 ms old, longer than its 990-ms animation, and the object has to stay visible
  // all the same.
  e->DeadTime = 4000;
  // Only the death set: every kind shows it.
  EXPECT_EQ(W3atChoose(visual).pAnim, &death.instance);
  // With an ice set, a plain death still shows the death set.
  W3SetSingle(type.DieShell->vsIce, &ice.instance);
  EXPECT_EQ(W3atChoose(visual).pAnim, &death.instance);
  EXPECT_EQ(W3atState(e), kW3ActDeath);
}

TEST(W3EntityAnimation, BuildingUnderConstructionShowsItsProgressThenItsIdle) {
  CW3TestGame game;
  SW3TestObject stand(9);
  SEntityType& type = game.World().Type(TT_BUILDING);
  W3SetSingle(type.vsDefault, &stand.instance);
  CW3Entity* visual = game.SpawnVisual(TT_BUILDING);
  SEntity* e = visual->GetServerEntity();
  ASSERT_NE(g_pCAOnBuild->GetOnBuildPart(e), nullptr);
  g_pCAOnBuild->GetOnBuildPart(e)->Progress = 40.0f;
  game.SetTime(1000);
  SW3AnimChoice c;
  // Called directly because the return value is part of the check: without a phase list there is
  // no object to show, so the result is false, yet state and position are still filled in.
  // Progress 40 of 100 gives 0.4.
  EXPECT_FALSE(ChooseAnimation(visual, e, &c));
  EXPECT_EQ(W3atState(e), kW3ActConstruction);
  EXPECT_EQ(c.pAnim, nullptr);
  EXPECT_FLOAT_EQ(c.fPos, 0.4f);
  g_pCAOnBuild->GetOnBuildPart(e)->Progress = 100.0f;
  c = W3atChoose(visual);
  EXPECT_EQ(W3atState(e), kW3ActIdle);
  EXPECT_EQ(c.pAnim, &stand.instance);
}

// With a phase list the site shows the object of its progress's phase.
TEST(W3EntityAnimation, SiteShowsThePhaseOfItsProgress) {
  CW3TestGame game;
  SW3TestObject phases[3] = {SW3TestObject(9), SW3TestObject(9), SW3TestObject(9)};
  SBuildPhase list;
  list.SetPhaseCount(3, false);
  for (int i = 0; i < 3; ++i) list.Phases[i].pObject = &phases[i].instance;
  SEntityType& type = game.World().Type(TT_BUILDING);
  type.OnBuildShell->pBuildPhase = &list;
  CW3Entity* visual = game.SpawnVisual(TT_BUILDING);
  SEntity* e = visual->GetServerEntity();
  struct Case {
    float progress;
    int phase;
  };
  // floor(progress x 3), at most 2.
  const Case cases[] = {{10.0f, 0}, {34.0f, 1}, {66.0f, 1}, {67.0f, 2}, {99.0f, 2}};
  // The cases lie on both sides of the borders: 34 percent gives 1.02 and 66 percent 1.98, both
  // phase 1, while 67 percent gives 2.01, phase 2.
  for (const Case& c : cases) {
    g_pCAOnBuild->GetOnBuildPart(e)->Progress = c.progress;
    EXPECT_EQ(W3atChoose(visual).pAnim, &phases[c.phase].instance) << c.progress;
  }
  // A phase entered at 3300 ms (frame 100) has run 5 of its 10 frames at
  // frame 105.
  visual->m_BuildTimes.assign(3, 0);
  // Progress is still 99 from the last case, so the site is in phase 2 and this entry is the one
  // that counts.
  visual->m_BuildTimes[2] = 3300;
  game.SetTime(4000);
  game.SetFrame(105);
  const SW3AnimChoice c = W3atChoose(visual);
  // Age and position use different clocks, which the test sets apart on purpose: 4000 - 3300 = 700
  // ms, but frame 105 - 100 = 5 of 10 frames.
  EXPECT_EQ(c.Age, 700u);
  EXPECT_FLOAT_EQ(c.fPos, 0.5f);
  // With the closing flag the last entry is no phase of the site.
  list.ucFlags = 2;
  // Only entries 0 and 1 are left to the site, so the same 99 percent that showed entry 2 now
  // shows entry 1.
  EXPECT_EQ(W3atChoose(visual).pAnim, &phases[1].instance);
  // The list is destroyed before the game, which was declared earlier, so the type must let go of
  // it here.
  type.OnBuildShell->pBuildPhase = nullptr;
}

// A walk cycle of 10 frames: the variation may change only when a cycle
// has completed, never with one variation.
TEST(W3EntityAnimation, WalkVariationsChangeOnlyAfterACompletedCycle) {
  for (int variations : {1, 3}) {
    CW3TestGame game;
    SW3TestObject a(9), b(9), c(9);
    SEntityType& type = game.World().Type(TT_SOLDIER);
    std::vector<CW3ObjectInstance*> items = {&a.instance, &b.instance, &c.instance};
    items.resize(static_cast<std::size_t>(variations));
    W3atItems(type.MoveShell->VisualShell, items);
    CW3Entity* visual = game.SpawnVisual(TT_SOLDIER);
    SEntity* e = visual->GetServerEntity();
    e->fRandomPhase = 0.0f;
    g_pCAMove->GetMovePart(e)->SetState(CThinker::ACTION);
    // A fixed seed makes the picks, and with them the frames of change, the same on each run.
    SeedVisualSetRandom(7);
    std::set<BYTE> seen;
    BYTE previous = 0;
    // 300 frames hold 30 cycles, enough picks for a second variation to turn up.
    for (LONG frame = 100; frame < 400; ++frame) {
      game.SetFrame(frame);
      const SW3AnimChoice choice = W3atChoose(visual);
      const BYTE v = W3AnimBytes(visual, e)[kW3AnimByteMove];
      ASSERT_EQ(choice.pAnim, items[v]);
      if (v != previous) {
        // A cycle begun at frame 100 has run its 10 frames at 110, and the new variation shows one
        // frame later, at 111, 121 and so on. A change at another frame would make the walk jump
        // in mid-cycle.
        EXPECT_EQ((frame - 100) % 10, 1) << "changed at frame " << frame;
      }
      seen.insert(v);
      previous = v;
    }
    if (variations == 1) {
      EXPECT_EQ(seen.size(), 1u);
    } else {
      // Two of the three are enough, since which variations come up is left to the random picks.
      EXPECT_GE(seen.size(), 2u);
    }
  }
}

TEST(W3EntityAnimation, IdleVariationIsPickedAfterTheLoopCounterPassesTwo) {
  CW3TestGame game;
  SW3TestObject a(9), b(9);
  SEntityType& type = game.World().Type(TT_SOLDIER);
  W3atItems(type.vsDefault, {&a.instance, &b.instance});
  CW3Entity* visual = game.SpawnVisual(TT_SOLDIER);
  SEntity* e = visual->GetServerEntity();
  e->fRandomPhase = 0.0f;
  game.SetFrame(100);
  W3atChoose(visual);
  ASSERT_EQ(W3atState(e), kW3ActIdle);
  // The first choice only brings the entity into the idle state. Run start and loop counter are
  // then set by hand, so that the counting begins at frame 100.
  e->dwSavedWord = 100;
  visual->m_IdleLoops = 0;
  std::vector<BYTE> loops;
  // Each step lands one frame past a completed run: 101 is still in the first run, 111 and 121
  // count 1 and 2, 131 picks and starts again at 0, and 141 counts 1.
  for (LONG frame = 101; frame <= 141; frame += 10) {
    game.SetFrame(frame);
    W3atChoose(visual);
    loops.push_back(visual->m_IdleLoops);
  }
  // A run is 10 frames; each completed run counts, the third one picks.
  EXPECT_EQ(loops, (std::vector<BYTE>{0, 1, 2, 0, 1}));
}

TEST(W3EntityAnimation, ProductionPlaysStartIdleAndEndByTheirLengths) {
  CW3TestGame game;
  SW3TestObject stand(9), start(29), idle(9), end(14);
  SEntityType& type = game.World().Type(TT_BUILDING);
  W3SetSingle(type.vsDefault, &stand.instance);
  W3SetSingle(type.ProduceShell->vsStart, &start.instance);
  W3SetSingle(type.ProduceShell->vsIdle, &idle.instance);
  W3SetSingle(type.ProduceShell->vsEnd, &end.instance);
  CW3Entity* visual = game.SpawnVisual(TT_BUILDING);
  visual->m_ProduceTime = 1000;
  visual->m_bProduceEnded = 0;
  struct Case {
    DWORD time;
    BYTE ended;
    const CW3ObjectInstance* anim;
    float pos;
  };
  const Case cases[] = {
      {1495, 0, &start.instance, 0.5f},   // 15 of 30 frames
      {2155, 0, &idle.instance, 0.5f},    // 5 frames past the start's 990 ms
      {1330, 1, &end.instance, 10.0f / 15.0f},
  };
  // While production runs, m_ProduceTime is the start of the start animation: at 2155 ms, 1155
  // have passed, 165 beyond its 990, which is 5 of the idle's 10 frames. Once the ended flag is
  // set, the same field counts as the start of the end animation: 330 ms are 10 of 15 frames.
  for (const Case& c : cases) {
    game.SetTime(c.time);
    visual->m_bProduceEnded = c.ended;
    const SW3AnimChoice choice = W3atChoose(visual);
    EXPECT_EQ(choice.pAnim, c.anim) << c.time;
    EXPECT_FLOAT_EQ(choice.fPos, c.pos) << c.time;
  }
  // The end's 495 ms are over: the production time is forgotten.
  game.SetTime(1495);
  // The first case showed the start animation at this very time. The ended flag left by the last
  // case makes the difference: 495 ms are now the full length of the 15-frame end.
  EXPECT_EQ(W3atChoose(visual).pAnim, &stand.instance);
  EXPECT_EQ(visual->m_ProduceTime, -1);
}

TEST(W3EntityAnimation, DamagedBuildingShowsTheEntryOfItsHealth) {
  CW3TestGame game;
  SEntityType& type = game.World().Type(TT_BUILDING);
  SW3atDamageList list(type);
  type.DieShell->pDieByFire = &list.damage;
  CW3Entity* visual = game.SpawnVisual(TT_BUILDING);
  SEntity* e = visual->GetServerEntity();
  // An unfinished building would show its construction instead, so it has to be complete before
  // its damage can show.
  g_pCAOnBuild->GetOnBuildPart(e)->Progress = 100.0f;
  e->fMaxHp = 100.0f;
  struct Case {
    float hp;
    const CW3ObjectInstance* anim;
  };
  // ceil(hp x 4 / 100): 30 -> 2, 50 -> 2, 51 -> 3, 1 -> 1; full health idles.
  const Case cases[] = {{30.0f, &list.stages[2].instance}, {50.0f, &list.stages[2].instance}, {51.0f, &list.stages[3].instance},
                        {1.0f, &list.stages[1].instance},  {100.0f, &list.stand.instance}};
  // 30 points give 1.2, rounded up to entry 2, 51 give 2.04, entry 3, and 1 gives 0.04, entry 1.
  // Full health gives 4, one past the last entry, and shows the default set.
  for (const Case& c : cases) {
    e->fHp = c.hp;
    EXPECT_EQ(W3atChoose(visual).pAnim, c.anim) << c.hp;
  }
  type.DieShell->pDieByFire = nullptr;
}

TEST(W3EntityAnimation, SpecialWorldAnimationPlaysTheDeathSetOnce) {
  CW3TestGame game;
  SW3TestObject special(29);
  SEntityType& type = game.World().Type(TT_BUILDING);
  W3SetSingle(type.DieShell->VisualShell, &special.instance);
  CW3Entity* visual = game.SpawnVisual(TT_BUILDING);
  SEntity* e = visual->GetServerEntity();
  CWorldAttribute* world = nullptr;
  // OnWorld data needs the world that belongs to the test's map, which is found by comparing map
  // entities.
  for (CWorldAttribute* each : GetWorldAttributes()) {
    if (each->GetMapEntity() == game.World().MapEntity()) world = each;
  }
  ASSERT_NE(world, nullptr);
  // With OnWorld data the bookkeeping moves there.
  COnWorldAttribute* onWorld = CAOnWorld::CreateOnWorldData(e, world);
  ASSERT_NE(onWorld, nullptr);
  onWorld->m_dwSpecialAnimStart = 3000;
  game.SetTime(3500);  // 15 frames of 30
  const SW3AnimChoice c = W3atChoose(visual);
  // Read straight from the OnWorld data, because the next check is what shows that W3AnimBytes
  // leads to the same bytes.
  EXPECT_EQ(onWorld->m_aAnimBytes[kW3AnimByteState], kW3ActSpecial);
  EXPECT_EQ(W3AnimBytes(visual, e), onWorld->m_aAnimBytes);
  EXPECT_EQ(c.pAnim, &special.instance);
  // 500 ms hold 15 whole frames, and 15 / 30 is 0.5; counted in milliseconds it would be about
  // 0.505.
  EXPECT_FLOAT_EQ(c.fPos, 0.5f);
  CAOnWorld::DeleteOnWorldData(e);
}

// An attacking soldier shows its readied weapon's set at the weapon's
// progress through its cycle, ahead of its move.
TEST(W3EntityAnimation, AttackShowsTheReadiedWeaponsSetAtItsCycleProgress) {
  CW3TestGame game;
  SW3TestObject swing(29);
  SW3TestObject walk(9);
  SEntityType& type = game.World().Type(TT_SOLDIER);
  W3SetSingle(type.MoveShell->VisualShell, &walk.instance);
  CW3Entity* visual = game.SpawnVisual(TT_SOLDIER);
  SEntity* e = visual->GetServerEntity();
  CAttackPart* part = CAAttack::GetAttackPart(e);
  ASSERT_NE(part, nullptr);
  WeaponShell shell;
  W3SetSingle(shell.Client.VisualShell, &swing.instance);
  // Declared after its shell, so the shell, which the weapon is given by address, is destroyed
  // later than the weapon.
  CWeapon weapon(e, &shell, 0);
  weapon.m_dwBaseReload = 1000;
  weapon.m_fCycleStartTime = 2000.0f;
  part->m_pReadiedWeapon = &weapon;
  // The move runs during the whole test, so the first choice shows that an attack ranks above it.
  g_pCAMove->GetMovePart(e)->SetState(CThinker::ACTION);
  game.SetTime(2250);
  SW3AnimChoice c = W3atChoose(visual);
  EXPECT_EQ(W3atState(e), kW3ActAttack);
  EXPECT_EQ(c.pAnim, &swing.instance);
  // 2250 - 2000 = 250 ms of a 1000-ms cycle. The swing's own length of 990 ms plays no part in the
  // position.
  EXPECT_FLOAT_EQ(c.fPos, 0.25f);
  // The cycle is over: the move shows again.
  game.SetTime(3100);
  c = W3atChoose(visual);
  EXPECT_EQ(W3atState(e), kW3ActMove);
  EXPECT_EQ(c.pAnim, &walk.instance);
  // The part belongs to an entity that outlives the weapon on this stack, so the pointer is taken
  // out before the weapon goes.
  part->m_pReadiedWeapon = nullptr;
}

// A gold mine shows how much is left once something was taken from it.
TEST(W3EntityAnimation, GatheredResourceShowsWhatIsLeft) {
  CW3TestGame game;
  SW3TestObject stand(9), full66(9), full33(9), depleted(9);
  SEntityType& type = game.World().Type(TT_GOLDMINE);
  W3SetSingle(type.vsDefault, &stand.instance);
  W3SetSingle(type.OnHarvestShell->vsFull66, &full66.instance);
  W3SetSingle(type.OnHarvestShell->vsFull33, &full33.instance);
  W3SetSingle(type.OnHarvestShell->vsDepleted, &depleted.instance);
  type.OnHarvestShell->fResourceAmount = 300.0f;
  type.OnHarvestShell->cResourceType = 0;
  CW3Entity* visual = game.SpawnVisual(TT_GOLDMINE);
  SEntity* e = visual->GetServerEntity();
  ASSERT_NE(g_pCAOnGather->GetResourcePart(e), nullptr);
  const float initial = g_pCAOnGather->GetAmount(e);
  ASSERT_GT(initial, 0.0f);
  struct Case {
    float left;  // of the initial amount
    const CW3ObjectInstance* anim;
    BYTE state;
  };
  const Case cases[] = {{1.0f, &stand.instance, kW3ActIdle},     {0.9f, &stand.instance, kW3ActIdle},
                        {0.5f, &full66.instance, kW3ActGathered}, {0.2f, &full33.instance, kW3ActGathered},
                        {0.0f, &depleted.instance, kW3ActGathered}};
  for (const Case& c : cases) {
    // Amounts are shares of what the mine reported at the start, so the cases do not depend on how
    // the type's amount is turned into an initial one. At 0.9 the mine still idles: a small loss
    // does not show yet.
    g_pCAOnGather->SetAmount(e, initial * c.left);
    EXPECT_EQ(W3atChoose(visual).pAnim, c.anim) << c.left;
    EXPECT_EQ(W3atState(e), c.state) << c.left;
  }
}

TEST(W3EntityAnimation, AnimatingTriggerShowsItsItemByTheTimeSinceItStarted) {
  CW3TestGame game;
  SW3TestObject marker(29);
  SW3TestObject stand(9);
  SEntityType item;
  item.EntityItemType = std::make_unique<EntityItemType>();
  W3SetSingle(item.EntityItemType->VisualShell, &marker.instance);
  W3SetSingle(game.World().Type(TT_SOLDIER).vsDefault, &stand.instance);
  CW3Entity* visual = game.SpawnVisual(TT_SOLDIER);
  SEntity* e = visual->GetServerEntity();
  auto* plain = new _EntityTriggerElement(&item, e->Id);
  ASSERT_TRUE(g_pCAOnTrigger->AddEntityTrigger(e, plain, true));
  game.SetTime(1495);
  // A trigger without the animation flag changes nothing.
  EXPECT_EQ(W3atChoose(visual).pAnim, &stand.instance);
  // The plain trigger stays on the entity, so the choice has to pass over it to reach this one.
  auto* animating = new _EntityTriggerElement(&item, e->Id);
  animating->m_dwFlags = 0x200;
  ASSERT_TRUE(g_pCAOnTrigger->AddEntityTrigger(e, animating, true));
  // Set after the add, so that the start used below is the test's own: 1495 - 1000 = 495 ms, half
  // of 990.
  animating->m_dwStartTime = 1000;
  SW3AnimChoice c = W3atChoose(visual);
  EXPECT_EQ(c.pAnim, &marker.instance);
  EXPECT_FLOAT_EQ(c.fPos, 0.5f);
  // Past its length the position runs on beyond 1.
  game.SetTime(2980);
  // 2980 - 1000 = 1980 ms are two full lengths. The position is neither wrapped nor held at the
  // end, so code that uses it has to cope with values above 1.
  EXPECT_FLOAT_EQ(W3atChoose(visual).fPos, 2.0f);
}

// The objects shown with an animation start when its action begins.
TEST(W3EntityAnimation, NewActionStartsTheEffectsBoundToItsAnimation) {
  CW3TestGame game;
  SW3TestObject walk(9);
  SW3TestObject dust(9);
  SEntityType& type = game.World().Type(TT_SOLDIER);
  W3SetSingle(type.MoveShell->VisualShell, &walk.instance);
  // Sub-items are the effects shown along with their item's animation, here one dust object for
  // the walk.
  type.MoveShell->VisualShell.items[0].subItems.resize(1);
  type.MoveShell->VisualShell.items[0].subItems[0].pObject = &dust.instance;
  CW3Entity* visual = game.SpawnVisual(TT_SOLDIER);
  SEntity* e = visual->GetServerEntity();
  EXPECT_TRUE(W3Attachments(visual, kW3AttAnimBound).empty());
  game.SetFrame(30);
  g_pCAMove->GetMovePart(e)->SetState(CThinker::ACTION);
  // Update is used instead of a bare choice because the bound attachments are started there.
  visual->Update(kW3UpdAnimation);
  ASSERT_EQ(W3Attachments(visual, kW3AttAnimBound).size(), 1u);
  EXPECT_EQ(visual->m_pView->pAnim, &walk.instance);
  // The same action goes on: nothing new is started.
  game.SetFrame(31);
  visual->Update(kW3UpdAnimation);
  // Still one: were effects started on each update, a walking unit would gather one more per
  // frame.
  EXPECT_EQ(W3Attachments(visual, kW3AttAnimBound).size(), 1u);
}

// A decaying corpse shows the last phase at or below its age's phase that
// has an object.
TEST(W3EntityAnimation, DecayShowsTheLastPhaseWithAnObject) {
  CW3TestGame game;
  SW3TestObject fresh(29), bones(29);
  SBuildPhase ruin;
  ruin.SetPhaseCount(3, false);
  // Phase 1 is left without an object on purpose, to force the step back to phase 0.
  ruin.Phases[0].pObject = &fresh.instance;
  ruin.Phases[2].pObject = &bones.instance;
  SEntityType& type = game.World().Type(TT_SOLDIER);
  type.DieShell->pRuin = &ruin;
  CW3Entity* visual = game.SpawnVisual(TT_SOLDIER);
  SEntity* e = visual->GetServerEntity();
  visual->m_Flags |= kW3Decays;
  e->DeadTime = 1000;
  struct Case {
    DWORD time;
    const CW3ObjectInstance* anim;
  };
  // Phase round(age / 6000 x 2): 0, 1 (no object: phase 0), 2, and 2 at most.
  const Case cases[] = {{1000, &fresh.instance}, {4000, &fresh.instance}, {5600, &bones.instance},
                        {60000, &bones.instance}};
  // Age 3000 gives phase 1, which falls back to the fresh object; age 4600 gives 1.53, rounded to
  // 2; age 59000 gives far more than 2 and is held at the last phase.
  for (const Case& c : cases) {
    game.SetTime(c.time);
    EXPECT_EQ(W3atChoose(visual).pAnim, c.anim) << c.time;
    EXPECT_EQ(W3atState(e), kW3ActDeath);
  }
  type.DieShell->pRuin = nullptr;
}

// The walk cycle runs on the frame number times the Move controller's speed
// factor (its speed plus one).
TEST(W3EntityAnimation, WalkCycleRunsWithTheMoveSpeedFactor) {
  struct Case {
    float speed;
    LONG start;
    float pos;
  };
  // At frame 100 the walk starts at 100 x factor; two frames later the
  // 10-frame cycle has run 2 x factor frames.
  const Case cases[] = {{0.0f, 100, 0.2f}, {1.0f, 200, 0.4f}, {-0.5f, 50, 0.1f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.speed);
    // A new game per case, so that each walk begins afresh instead of going on with the start
    // stored by the case before.
    CW3TestGame game;
    SW3TestObject walk(9);
    W3SetSingle(game.World().Type(TT_SOLDIER).MoveShell->VisualShell, &walk.instance);
    CW3Entity* visual = game.SpawnVisual(TT_SOLDIER);
    SEntity* e = visual->GetServerEntity();
    e->fRandomPhase = 0.0f;
    MovePart* move = g_pCAMove->GetMovePart(e);
    move->Speed = k.speed;
    move->SetState(CThinker::ACTION);
    game.SetFrame(100);
    W3atChoose(visual);
    EXPECT_EQ(W3atState(e), kW3ActMove);
    // The start is stored already multiplied. At factor 0.5 it is 50, and frame 102 counts as 51,
    // one frame of ten; an unscaled start of 100 would lie ahead of the count.
    EXPECT_EQ(static_cast<LONG>(e->dwSavedWord), k.start);
    game.SetFrame(102);
    EXPECT_NEAR(W3atChoose(visual).fPos, k.pos, 1e-5f);
  }
}

// A sheltered entity (a level of its own, no world data) counts as under
// construction before any progress, and as complete for its damage entries
// once its construction was seen to finish.
TEST(W3EntityAnimation, ShelteredEntitiesAreBuiltAndDamagedByTheirOwnTests) {
  CW3TestGame game;
  SEntityType& type = game.World().Type(TT_BUILDING);
  SW3atDamageList list(type);
  CW3Entity* visual = game.SpawnVisual(TT_BUILDING);
  SEntity* e = visual->GetServerEntity();
  ASSERT_EQ(e->apData[ED_WORLD], nullptr);
  CMap level(8, 8, nullptr);
  CMapGrid grid(&level);
  SOnShelterData shelter{&level, &grid, EntityId(), EntityId()};

  // Not built, no progress: idle, unless sheltered.
  g_pCAOnBuild->GetOnBuildPart(e)->Progress = 0.0f;
  SW3AnimChoice c;
  ChooseAnimation(visual, e, &c);
  EXPECT_EQ(W3atState(e), kW3ActIdle);
  // Points at a local that is destroyed before the game, so each part of the test sets this entry
  // back to null when it is done.
  e->apData[ED_ONSHELTER] = &shelter;
  ASSERT_TRUE(e->IsShelterWorld());
  // Cleared before reuse, so that a result left from the earlier call cannot pass for a new one.
  c = SW3AnimChoice();
  ChooseAnimation(visual, e, &c);
  EXPECT_EQ(W3atState(e), kW3ActConstruction);
  e->apData[ED_ONSHELTER] = nullptr;

  // Damaged at 30 of 100 hit points: entry ceil(30 x 4 / 100) = 2 only
  // when complete.
  type.DieShell->pDieByFire = &list.damage;
  e->fMaxHp = 100.0f;
  e->fHp = 30.0f;
  struct Case {
    const char* what;
    bool onBuild;
    float progress;
    bool sheltered;
    bool finishedFlag;
    const CW3ObjectInstance* anim;
  };
  // A null animation stands for a case that is expected to show construction, where the state is
  // checked instead of an object.
  const Case cases[] = {
      {"built", true, 100.0f, false, false, &list.stages[2].instance},
      {"not built", true, 50.0f, false, false, nullptr},
      {"no OnBuild data", false, 0.0f, false, false, &list.stand.instance},
      {"sheltered, finish not seen", false, 0.0f, true, false, &list.stand.instance},
      {"sheltered, finish seen", false, 0.0f, true, true, &list.stages[2].instance},
  };
  // Kept because some cases take the entity's OnBuild data away; it is put back at the end, so the
  // game finds its entity complete.
  void* onBuild = e->apData[ED_ONBUILD];
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Cases with OnBuild data stand first for a reason: the part is asked for before the next line
    // puts the pointer back, so such a case after one without the data would ask while the pointer
    // is still null.
    if (k.onBuild) g_pCAOnBuild->GetOnBuildPart(e)->Progress = k.progress;
    e->apData[ED_ONBUILD] = k.onBuild ? onBuild : nullptr;
    e->apData[ED_ONSHELTER] = k.sheltered ? &shelter : nullptr;
    // The flag is set or cleared in each case, so none inherits it from the one before.
    visual->m_Flags = static_cast<WORD>(k.finishedFlag ? (visual->m_Flags | kW3TypeConstructionFinished)
                                                       : (visual->m_Flags & ~kW3TypeConstructionFinished));
    c = SW3AnimChoice();
    ChooseAnimation(visual, e, &c);
    if (k.anim != nullptr) {
      EXPECT_EQ(c.pAnim, k.anim);
    } else {
      EXPECT_EQ(W3atState(e), kW3ActConstruction);
    }
  }
  e->apData[ED_ONBUILD] = onBuild;
  e->apData[ED_ONSHELTER] = nullptr;
  type.DieShell->pDieByFire = nullptr;
}

// A resurrected unit plays its death backwards while its die part runs the
// resurrection and the corpse time has not passed.
TEST(W3EntityAnimation, RisingPlaysTheDeathBackwardsForTheCorpseTime) {
  CW3TestGame game;
  SW3TestObject stand(9);
  SW3TestObject death(29);
  SEntityType& type = game.World().Type(TT_SOLDIER);
  W3SetSingle(type.vsDefault, &stand.instance);
  W3SetSingle(type.DieShell->VisualShell, &death.instance);
  const DWORD corpse = type.DieShell->dwDieDuration;
  // Matches the corpse time to the 30-frame death animation, so that both run out at the same
  // frame. The old value is restored at the end.
  type.DieShell->dwDieDuration = 990;
  CW3Entity* visual = game.SpawnVisual(TT_SOLDIER);
  SEntity* e = visual->GetServerEntity();
  CDiePart* die = g_pCADie->GetDiePart(e);
  ASSERT_NE(die, nullptr);
  die->m_dwResurrectFrame = 100;
  struct Case {
    BYTE dieState;
    LONG frame;
    BYTE state;
    const CW3ObjectInstance* anim;
    float pos;
  };
  // 15 frames = 495 ms: 15 of 30 frames backwards; 30 frames = 990 ms: over.
  const Case cases[] = {{eDieResurrecting, 100, kW3ActRising, &death.instance, 1.0f},
                        {eDieResurrecting, 115, kW3ActRising, &death.instance, 0.5f},
                        {eDieResurrecting, 129, kW3ActRising, &death.instance, 1.0f - 29.0f / 30.0f},
                        {eDieResurrecting, 130, kW3ActIdle, &stand.instance, -1.0f},
                        {0, 115, kW3ActIdle, &stand.instance, -1.0f}};
  // At frame 129, 29 frames or 957 ms have passed and the unit is almost up; at 130 the 990 ms are
  // reached and it idles. The last case has the time of a rise but not the die state, so time
  // alone is not enough. A position of -1 marks cases where it is not checked.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.frame);
    die->m_ucActionState = k.dieState;
    game.SetFrame(k.frame);
    const SW3AnimChoice c = W3atChoose(visual);
    EXPECT_EQ(W3atState(e), k.state);
    EXPECT_EQ(c.pAnim, k.anim);
    if (k.pos >= 0.0f) {
      EXPECT_NEAR(c.fPos, k.pos, 1e-5f);
    }
  }
  die->m_ucActionState = 0;
  type.DieShell->dwDieDuration = corpse;
}

// The effects bound to an attack animation start with the weapon's cycle,
// or, between two cycles, with the frame the weapon was last readied.
TEST(W3EntityAnimation, AttackEffectsStartWithTheWeaponsCycle) {
  struct Case {
    float cycleStart;
    DWORD now;
    DWORD start;
  };
  const Case cases[] = {{2000.0f, 2250, 2000}, {0.0f, 500, 330}};
  // In the first case a cycle runs and its start at 2000 ms is taken. In the second the cycle
  // start is 0, so the readied frame counts instead: 10 x 33 = 330 ms.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.now);
    CW3TestGame game;
    SW3TestObject swing(29);
    SW3TestObject spark(9);
    CW3Entity* visual = game.SpawnVisual(TT_SOLDIER);
    SEntity* e = visual->GetServerEntity();
    CAttackPart* part = CAAttack::GetAttackPart(e);
    ASSERT_NE(part, nullptr);
    WeaponShell shell;
    W3SetSingle(shell.Client.VisualShell, &swing.instance);
    shell.Client.VisualShell.items[0].subItems.resize(1);
    shell.Client.VisualShell.items[0].subItems[0].pObject = &spark.instance;
    CWeapon weapon(e, &shell, 0);
    weapon.m_dwBaseReload = 1000;
    weapon.m_fCycleStartTime = k.cycleStart;
    part->m_pReadiedWeapon = &weapon;
    part->m_dwReadiedFrame = 10;
    game.SetTime(k.now);
    visual->Update(kW3UpdAnimation);
    EXPECT_EQ(W3atState(e), kW3ActAttack);
    const std::vector<CW3EntityDummy*> bound = W3Attachments(visual, kW3AttAnimBound);
    ASSERT_EQ(bound.size(), 1u);
    EXPECT_EQ(bound[0]->StartTime, k.start);
    // The 990-ms swing fits the 1,000-ms cycle.
    EXPECT_FLOAT_EQ(bound[0]->fSpeed, 0.99f);
    part->m_pReadiedWeapon = nullptr;
  }
}
