/*
 * Drives visual entities through numbered messages in a small test game and checks the state they
 * leave behind. As a rule a test fills in the shells of an entity type, spawns the visual, sends
 * messages with W3Post or a broadcast, and then calls g_W3EntityControl.Think() before it reads
 * any result. Results come from the fields of the visual and from W3Attachments, which returns the
 * attachments carrying all the given flags, stopped ones included as long as they are still
 * listed. The hook functions answer from globals shared by the whole file, so a test that uses one
 * sets or clears its value first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gamedata/tables/BuildPhaseTable.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "gamedata/tables/SlotObjectListTable.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/visual/tests/W3TestGame.h"

namespace {

// A list of effect entries, each showing its own object for its duration
// (100, 200, ... ms).
struct SW3mtList {
  // Builds the phase list and the objects it points to. With entries = 3 the durations are 100,
  // 200 and 300 ms, so an expected duration also tells which entry was used. The transition object
  // is set only on request, and it is built with a different number than the effects.
  explicit SW3mtList(int entries, BYTE flags, bool transitions = false) {
    list.ucFlags = flags;
    for (int i = 0; i < entries; ++i) {
      effects.push_back(std::make_unique<SW3TestObject>(29));
      objects.push_back(std::make_unique<SW3TestObject>(59));
      SBuildPhaseStep step;
      step.dwStartEffectDuration = static_cast<DWORD>(100 * (i + 1));
      step.pStartEffect = &effects.back()->instance;
      if (transitions) step.pObject = &objects.back()->instance;
      list.Phases.Add(step);
    }
  }
  // The steps of the list hold plain pointers into the two vectors below. The objects sit behind
  // unique_ptr so that their addresses stay the same when a vector grows; stored by value, a later
  // push_back could leave earlier steps pointing at freed memory.
  SBuildPhase list;
  std::vector<std::unique_ptr<SW3TestObject>> effects;
  std::vector<std::unique_ptr<SW3TestObject>> objects;
};

// Keeps a DieShell the type already has and replaces only its list. The type stores just the
// address, so the list has to stay alive for as long as messages about that type are handled.
void W3mtGiveDamageList(SEntityType& type, const SBuildPhase* list) {
  if (!type.DieShell) type.DieShell = std::make_unique<DieShell>();
  type.DieShell->pDieByFire = list;
}

// Values the two hook functions return. They ignore their entity argument, so one setting applies
// to every entity that is asked about.
LONG g_W3mtQueued = 0;
LONG W3mtQueued(const SEntity*) { return g_W3mtQueued; }
const SBuildPhase* g_pW3mtUpgrade = nullptr;
const SBuildPhase* W3mtUpgrade(const SEntity*) { return g_pW3mtUpgrade; }

std::vector<int> g_W3mtLights;

// A building whose construction is complete, with its visual entity.
CW3Entity* W3mtBuiltBuilding(CW3TestGame& game, float hpShare = 1.0f) {
  // The order matters: progress and health have to be in place before Think(), because that update
  // creates the visual and picks its damage stages from them. pVisual is read only afterwards for
  // the same reason.
  SEntity* e = game.Spawn(TT_BUILDING);
  if (OnBuildPart* part = g_pCAOnBuild->GetOnBuildPart(e); part != nullptr) part->Progress = kOnBuildComplete;
  e->fHp = e->fMaxHp * hpShare;
  g_W3EntityControl.Think();
  return static_cast<CW3Entity*>(e->pVisual);
}
// Packs both arguments into one number: what = 3 with seen = false is stored as 30, and with seen
// = true it would be 31.
void W3mtLights(int what, const CW3Entity*, bool seen) { g_W3mtLights.push_back(what * 10 + (seen ? 1 : 0)); }

}  // namespace

// Checks one damage message per case in a fresh game. With s stages, stage n writes its time to
// slot s - n and shows entry s - n - 1. For s = 4 and stage 1 that is slot 3 and entry 2; for
// stage s the entry would be -1, so only the time is kept.
TEST(W3EntityMessages, DamageStageZeroAndTheUndamagedStage) {
  struct Case {
    BYTE flags;
    LONG stage;
    std::size_t times;
    LONG shown;
    std::size_t added;
  };
  // Three entries: with flag 2 s = 3 and the last entry is the destruction
  // effect; without it s = 4.
  const Case cases[] = {
      {2, 0, 0, -1, 1},  // destroyed: the destruction effect
      {0, 0, 0, -1, 0},  // destroyed without flag 2: nothing
      {2, 3, 3, -1, 0},  // undamaged stage: only its time
      {0, 4, 4, -1, 0},
      {2, 2, 3, 0, 1},   // the first damage stage: entry 0
      {0, 1, 4, 2, 1},   // s - 1 - 1 = entry 2
      {2, 4, 2, -1, 0},  // above s: not a stage
      {2, -1, 2, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    CW3TestGame game;
    SW3mtList damage(3, c.flags);
    W3mtGiveDamageList(game.World().Type(TT_SOLDIER), &damage.list);
    CW3Entity* visual = game.SpawnVisual(TT_SOLDIER);
    // Two made-up times tell the outcomes apart: stage 0 empties the vector, a valid stage grows
    // it to s slots, and a number outside the range leaves its size at 2.
    visual->m_PhaseTimes = {5, 6};
    game.SetTime(700);
    // The message carries 650 while the game clock stands at 700. The checks below expect 650, so
    // the start of an effect comes from the message and not from the update that handles it.
    W3Post(34, visual->m_Id, c.stage, 650);
    g_W3EntityControl.Think();
    EXPECT_EQ(visual->m_PhaseTimes.size(), c.times);
    EXPECT_EQ(visual->m_iDamageStage, c.shown);
    const std::vector<CW3EntityDummy*> added = W3Attachments(visual, kW3AttAdded | kW3AttTimed);
    ASSERT_EQ(added.size(), c.added);
    if (c.added == 0) continue;
    // The destruction effect leaves m_iDamageStage at -1, so its entry can't be read from there;
    // it is the last of the three, index 2. For the other cases the shown stage is the entry
    // index.
    const int entry = c.stage == 0 ? 2 : static_cast<int>(c.shown);
    EXPECT_EQ(added[0]->pObject, &damage.effects[static_cast<std::size_t>(entry)]->instance);
    EXPECT_EQ(added[0]->StartTime, 650u);
    EXPECT_EQ(added[0]->Fade, static_cast<DWORD>(100 * (entry + 1)));
    if (c.stage > 0) {
      // The index is s - stage written out: flag 2 gives s = 3, no flag gives s = 4. Stage 2 with
      // flag 2 lands in slot 1, stage 1 without it in slot 3.
      EXPECT_EQ(visual->m_PhaseTimes[static_cast<std::size_t>(3 - c.stage + (c.flags == 2 ? 0 : 1))], 650u);
    }
  }
}

// Walks one visual down two damage stages and back up. The clock stays at 1000 throughout, so
// effects that were told to stop are still listed and can be counted by their stopping flag.
TEST(W3EntityMessages, StagesHideDecorationsAndRepairStopsEveryStageEffect) {
  CW3TestGame game;
  SW3mtList damage(3, 0);  // s = 4
  SEntityType& type = game.World().Type(TT_SOLDIER);
  W3mtGiveDamageList(type, &damage.list);
  SW3TestObject rubble(29);
  SSlotObjectList slot;
  slot.objects.resize(1);
  slot.objects[0].pObject = &rubble.instance;
  type.SlotShell = std::make_unique<SlotShell>();
  // Group i belongs to damage entry i. The groups differ in size, one list against two, so the
  // number of stage effects shows which group was used.
  type.SlotShell->destroySlotGroups.resize(2);
  type.SlotShell->destroySlotGroups[0].lists = {&slot};
  type.SlotShell->destroySlotGroups[1].lists = {&slot, &slot};
  CW3Entity* visual = game.SpawnVisual(TT_SOLDIER);
  CW3EntityDummy* flag = visual->NewAttachment(&rubble.instance, 0, 0);
  // The number given to MarkDecoration is the damage entry that hides the decoration. This one
  // goes at entry 1; the one marked 0 below stays visible even when entries 0 and 1 have both been
  // reached.
  flag->MarkDecoration(1);
  CW3EntityDummy* banner = visual->NewAttachment(&rubble.instance, 0, 0);
  banner->MarkDecoration(0);

  game.SetTime(1000);
  W3Post(34, visual->m_Id, 3, 1000);  // entry 0: one stage effect of group 0
  g_W3EntityControl.Think();
  EXPECT_EQ(W3Attachments(visual, kW3AttStage).size(), 1u);
  EXPECT_EQ(flag->Flags & kW3AttHidden, 0u);
  W3Post(34, visual->m_Id, 2, 1100);  // entry 1: two more, the decoration of stage 1 hides
  g_W3EntityControl.Think();
  ASSERT_EQ(W3Attachments(visual, kW3AttStage).size(), 3u);
  // Stage on the attachment holds the number from the message, 2, whereas m_iDamageStage holds the
  // entry index, 4 - 2 - 1 = 1.
  EXPECT_EQ(W3Attachments(visual, kW3AttStage)[2]->Stage, 2);
  EXPECT_NE(flag->Flags & kW3AttHidden, 0u);
  EXPECT_EQ(banner->Flags & kW3AttHidden, 0u);
  EXPECT_EQ(visual->m_iDamageStage, 1);
  // The same stage again changes nothing.
  W3Post(34, visual->m_Id, 2, 1150);
  g_W3EntityControl.Think();
  EXPECT_EQ(W3Attachments(visual, kW3AttStage).size(), 3u);

  // Repair to stage 3: the stage-2 effects go, the decoration shows.
  W3Post(36, visual->m_Id, 3);
  g_W3EntityControl.Think();
  EXPECT_EQ(visual->m_iDamageStage, 0);
  // Only the two effects of stage 2 are stopping. The effect of stage 3 runs on, because the unit
  // is still at that stage.
  EXPECT_EQ(W3Attachments(visual, kW3AttStage | kW3AttStopping).size(), 2u);
  EXPECT_EQ(flag->Flags & kW3AttHidden, 0u);
  // Repaired fully: every stage effect stops, the times are freed.
  W3Post(36, visual->m_Id, 4);
  g_W3EntityControl.Think();
  EXPECT_EQ(visual->m_iDamageStage, -1);
  EXPECT_TRUE(visual->m_PhaseTimes.empty());
  // The count is cumulative: the two effects stopped by the first repair are joined by the one
  // from stage 3.
  EXPECT_EQ(W3Attachments(visual, kW3AttStage | kW3AttStopping).size(), 3u);
}

// A visual created for an entity that is already damaged catches up on its stages without any
// damage message. The same health share is tried three times, and only the game mode or the build
// state changes between the tries.
TEST(W3EntityMessages, DamagedUnitGetsItsStagesWhenAttached) {
  CW3TestGame game;
  SW3mtList damage(3, 0);
  SEntityType& type = game.World().Type(TT_BUILDING);
  W3mtGiveDamageList(type, &damage.list);
  game.SetTime(800);
  CW3Entity* visual = W3mtBuiltBuilding(game, 0.3f);  // f = ceil(0.3 x 4) = 2
  ASSERT_NE(visual, nullptr);
  EXPECT_EQ(visual->m_iDamageStage, 1);
  // With s = 4 and f = 2 the stages 4, 3 and 2 fill slots 0 to 2 with the current time. Stage 1
  // has not been reached, so slot 3 stays 0.
  EXPECT_EQ(visual->m_PhaseTimes, (std::vector<DWORD>{800, 800, 800, 0}));
  // Game mode 1 leaves them out.
  g_iGameModeValue = 1;
  EXPECT_EQ(W3mtBuiltBuilding(game, 0.3f)->m_iDamageStage, -1);
  // Not built: no stages.
  g_iGameModeValue = 0;
  // The game mode is back at 0 here, otherwise the mode alone would explain the missing stages.
  // Health is the same 0.3 as above and the construction progress is left as spawned, so the
  // unfinished construction is what makes the difference.
  SEntity* site = game.Spawn(TT_BUILDING);
  site->fHp = site->fMaxHp * 0.3f;
  g_W3EntityControl.Think();
  ASSERT_FALSE(g_pCAOnBuild->IsBuilt(site));
  EXPECT_EQ(static_cast<CW3Entity*>(site->pVisual)->m_iDamageStage, -1);
}

TEST(W3EntityMessages, ProductionShowsOneEffectUntilItEnds) {
  CW3TestGame game;
  SW3TestObject glow(29);
  SEntityType& type = game.World().Type(TT_BUILDING);
  W3SetSingle(type.ProduceShell->vsEffect, &glow.instance);
  // The end animation keeps the end's time while it plays (990 ms).
  W3SetSingle(type.ProduceShell->vsEnd, &glow.instance);
  g_W3ServerHooks.pfnQueuedCount = &W3mtQueued;
  g_W3mtQueued = 0;
  CW3Entity* visual = game.SpawnVisual(TT_BUILDING);
  const EntityId producer = visual->m_Id;
  const EntityId product = game.Spawn(TT_SOLDIER)->Id;
  // The messages carry no time: the game time of their dispatch counts.
  game.SetTime(1000);
  // Two start messages must still give one effect. The first one carries 700, yet the produce time
  // is expected to be 1000, the clock at the update.
  W3Post(19, producer, 0, 700);
  W3Post(19, producer);
  g_W3EntityControl.Think();
  EXPECT_EQ(W3Attachments(visual, kW3AttProduce).size(), 1u);
  EXPECT_EQ(visual->m_ProduceTime, 1000);
  EXPECT_EQ(visual->m_bProduceEnded, 0);

  // Still queued: nothing ends.
  g_W3mtQueued = 2;
  game.SetTime(1500);
  // An end message names the product first and passes the producer through the last argument. It
  // is ignored here because the queue hook still reports 2 items.
  W3Post(20, product, 0, 0, &producer);
  g_W3EntityControl.Think();
  EXPECT_EQ(visual->m_bProduceEnded, 0);
  g_W3mtQueued = 0;
  game.SetTime(1600);
  // Message 21 ends a production just as 20 does, once the queue hook reports 0.
  W3Post(21, product, 0, 0, &producer);
  g_W3EntityControl.Think();
  EXPECT_EQ(visual->m_bProduceEnded, 1);
  EXPECT_EQ(visual->m_ProduceTime, 1600);
  ASSERT_EQ(W3Attachments(visual, kW3AttProduce | kW3AttStopping).size(), 1u);
  EXPECT_EQ(W3Attachments(visual, kW3AttProduce)[0]->Fade, 1000u);
  // An end while already ended does nothing.
  game.SetTime(1900);
  W3Post(20, product, 0, 0, &producer);
  g_W3EntityControl.Think();
  // The clock stood at 1900 for the repeated end. A second pass through the ending code would have
  // moved the time away from 1600.
  EXPECT_EQ(visual->m_ProduceTime, 1600);
}

// Runs a construction to its end on a building that is already damaged. With flag 2 the third
// entry is not a phase, so phase number 2 means that the construction is complete.
TEST(W3EntityMessages, LastBuildPhaseAtHalfHealthEntersTheStagesDownToHalf) {
  CW3TestGame game;
  SW3mtList phases(3, 2);  // two phases and the closing effect
  SW3mtList damage(3, 0);  // s = 4
  SW3TestObject idle(29);
  SEntityType& type = game.World().Type(TT_BUILDING);
  type.OnBuildShell->pBuildPhase = &phases.list;
  W3mtGiveDamageList(type, &damage.list);
  W3SetSingle(type.vsLiving, &idle.instance);
  CW3Entity* visual = game.SpawnVisual(TT_BUILDING);
  SEntity* e = visual->GetServerEntity();
  visual->m_Flags |= kW3TypeFootprintExtent;
  W3Post(35, visual->m_Id, 0, 100);
  W3Post(35, visual->m_Id, 1, 300);
  g_W3EntityControl.Think();
  EXPECT_EQ(visual->m_BuildTimes, (std::vector<DWORD>{100, 300}));
  EXPECT_EQ(W3Attachments(visual, kW3AttBuild | kW3AttBuildCurrent).size(), 2u);

  // Health has to drop before the last phase message is handled, since that step works out the
  // stages from it: ceil(0.5 x 4) = 2.
  e->fHp = e->fMaxHp * 0.5f;
  game.SetTime(900);
  W3Post(35, visual->m_Id, 2, 900);
  g_W3EntityControl.Think();
  EXPECT_TRUE(visual->m_BuildTimes.empty());
  EXPECT_NE(visual->m_Flags & kW3TypeConstructionFinished, 0);
  // Completion doesn't remove the phase effects at once. Both are marked as stopping while the
  // idle effect already runs beside them.
  EXPECT_EQ(W3Attachments(visual, kW3AttBuild | kW3AttStopping).size(), 2u);
  EXPECT_EQ(W3Attachments(visual, kW3AttIdle).size(), 1u);
  // The closing effect of the phase list.
  bool closing = false;
  // Looks for the closing effect by its object instead of its position, because the effect of the
  // damage stage is an added attachment too and is on the list at the same time.
  for (CW3EntityDummy* d : W3Attachments(visual, kW3AttAdded)) closing |= d->pObject == &phases.effects[2]->instance;
  EXPECT_TRUE(closing);
  // Stages 4, 3 and 2 (f = 2): the damage entry of stage 2 shows.
  EXPECT_EQ(visual->m_iDamageStage, 1);
  EXPECT_EQ(visual->m_PhaseTimes, (std::vector<DWORD>{900, 900, 900, 0}));
}

TEST(W3EntityMessages, TransitionGoesBeforeTheFirstCurrentPhaseEffect) {
  CW3TestGame game;
  SW3mtList phases(3, 1, true);  // flag 1: every phase keeps its transition
  SEntityType& type = game.World().Type(TT_BUILDING);
  type.OnBuildShell->pBuildPhase = &phases.list;
  CW3Entity* visual = game.SpawnVisual(TT_BUILDING);
  CW3EntityDummy* decoration = visual->NewAttachment(nullptr, 0, 0);
  decoration->MarkDecoration(0);
  W3Post(35, visual->m_Id, 0, 100);
  g_W3EntityControl.Think();
  // The build times appear: the decorations hide.
  EXPECT_NE(decoration->Flags & kW3AttHidden, 0u);
  W3Post(35, visual->m_Id, 1, 400);
  g_W3EntityControl.Think();
  std::vector<CW3EntityDummy*> all = W3Attachments(visual);
  // Checks the order of the list after two phases: the decoration, the transition object of phase
  // 0, the effect of phase 0, the effect of phase 1. Phase 1 has no transition object in the list
  // yet.
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0], decoration);
  EXPECT_EQ(all[1]->pObject, &phases.objects[0]->instance);
  EXPECT_EQ(all[1]->Flags, kW3AttLoop | kW3AttBuild);
  // The transition object carries the start time of its own phase, 100, and not the 400 at which
  // phase 1 began.
  EXPECT_EQ(all[1]->StartTime, 100u);
  EXPECT_EQ(all[1]->Stage, 0);
  EXPECT_EQ(all[2]->Flags & kW3AttBuildCurrent, kW3AttBuildCurrent);
  EXPECT_EQ(all[2]->Stage, 0);
  EXPECT_EQ(all[3]->Stage, 1);
}

// Takes a finished building through an upgrade, its completion, a cancelled product and an upgrade
// without a list. Completion is the phase number that equals m_nUpgradePhases.
TEST(W3EntityMessages, UpgradePhases) {
  CW3TestGame game;
  SW3mtList upgrade(3, 2, true);  // two phases and the closing effect
  SW3TestObject idle(29);
  SEntityType& type = game.World().Type(TT_BUILDING);
  W3SetSingle(type.vsLiving, &idle.instance);
  g_W3ServerHooks.pfnUpgradePhases = &W3mtUpgrade;
  g_pW3mtUpgrade = &upgrade.list;
  CW3Entity* visual = W3mtBuiltBuilding(game);
  ASSERT_EQ(W3Attachments(visual, kW3AttIdle).size(), 1u);
  // A marker without an object gives the completion step a decoration to end, so its immediate
  // stop can be compared with the short fade of the upgrade effects.
  visual->NewAttachment(nullptr, 0, 0)->MarkDecoration(0);

  W3Post(37, visual->m_Id, 0, 100);
  g_W3EntityControl.Think();
  // The list has three entries, but flag 2 turns the last one into the closing effect, which
  // leaves 3 - 1 = 2 phases.
  EXPECT_EQ(visual->m_nUpgradePhases, 2);
  EXPECT_EQ(W3Attachments(visual, kW3AttIdle | kW3AttStopping).size(), 1u);
  EXPECT_EQ(W3Attachments(visual, kW3AttUpgradeCurrent).size(), 1u);
  W3Post(37, visual->m_Id, 1, 300);
  g_W3EntityControl.Think();
  EXPECT_NE(visual->m_Flags & kW3TypeUpgrading, 0);
  // Phase 1's effect and its transition object.
  ASSERT_EQ(W3Attachments(visual, kW3AttUpgrade).size(), 4u);
  EXPECT_EQ(W3Attachments(visual, kW3AttUpgradeCurrent).size(), 2u);

  // Complete: upgrade effects fade at most 100 ms, markers end at once.
  W3Post(37, visual->m_Id, 2, 600);
  g_W3EntityControl.Think();
  EXPECT_EQ(visual->m_nUpgradePhases, 0);
  EXPECT_EQ(visual->m_pUpgradeSet, nullptr);
  EXPECT_EQ(visual->m_Flags & kW3TypeUpgrading, 0);
  for (CW3EntityDummy* d : W3Attachments(visual, kW3AttUpgrade)) {
    EXPECT_NE(d->Flags & kW3AttStopping, 0u);
    // The effects stopped in other tests fade over 1000 ms; here the limit of 100 applies instead.
    EXPECT_EQ(d->Fade, 100u);
  }
  // The marker ended at once (the update pass after the message may have
  // dropped it already).
  for (CW3EntityDummy* d : W3Attachments(visual, kW3AttDecoration)) {
    EXPECT_NE(d->Flags & kW3AttStopping, 0u);
    EXPECT_EQ(d->Fade, 0u);
  }
  // The count includes the idle effect stopped at the start of the upgrade. Each return to idle
  // adds a new attachment, so it goes from 1 to 2 here and to 3 after the cancelled product.
  EXPECT_EQ(W3Attachments(visual, kW3AttIdle).size(), 2u);

  // Above 255 (the shown product cancelled): idle again.
  W3Post(37, visual->m_Id, 65535, 900);
  g_W3EntityControl.Think();
  EXPECT_EQ(W3Attachments(visual, kW3AttIdle).size(), 3u);
  // Without a phase list an upgrade has three phases.
  g_pW3mtUpgrade = nullptr;
  W3Post(37, visual->m_Id, 0, 1000);
  g_W3EntityControl.Think();
  EXPECT_EQ(visual->m_nUpgradePhases, 3);
}

TEST(W3EntityMessages, TriggerEffectsPulseLoopAndRestart) {
  CW3TestGame game;
  SW3TestObject marker(29);
  SEntityType item;
  item.EntityItemType = std::make_unique<EntityItemType>();
  // Supplies the pulse colour. The byte in bits 16 to 23 is the first colour component, so 0xFF
  // there becomes 255 / 255 = 1.0 in m_PulseColour[0].
  item.EntityItemType->dwLightColor = 0x00FF0000u;
  W3SetSingle(item.EntityItemType->VisualShell, &marker.instance);
  CW3Entity* visual = game.SpawnVisual(TT_SOLDIER);
  SEntity* e = visual->GetServerEntity();
  auto* trigger = new _EntityTriggerElement(&item, e->Id);
  trigger->m_dwFlags = 0x8000;
  ASSERT_TRUE(g_pCAOnTrigger->AddEntityTrigger(e, trigger, true));
  // Messages 31, 32 and 33 identify the trigger by this number. The handler finds the element on
  // the entity through it and takes the flags and the definition from there.
  const DWORD uid = trigger->m_Handle.id;
  game.SetTime(500);
  W3Post(31, e->Id, static_cast<LONG>(uid));
  W3Post(31, e->Id, static_cast<LONG>(uid));  // a second one replaces the first
  g_W3EntityControl.Think();
  ASSERT_EQ(W3Attachments(visual, kW3AttTrigger).size(), 1u);
  CW3EntityDummy* d = W3Attachments(visual, kW3AttTrigger)[0];
  EXPECT_EQ(d->Flags, kW3AttTrigger | kW3AttAdded);
  EXPECT_EQ(d->TriggerUid, uid);
  EXPECT_EQ(d->TriggerFlags, 0x8000u);
  EXPECT_EQ(d->pTriggerDef, &item);
  EXPECT_NE(visual->m_Flags & kW3HasPulse, 0);
  EXPECT_FLOAT_EQ(visual->m_PulseColour[0], 1.0f);

  // Refreshed: restarted now.
  d->Stop(0);
  // The effect was stopped by hand just before, so a cleared stopping flag and a start time of 800
  // can only come from the refresh.
  game.SetTime(800);
  W3Post(33, e->Id, static_cast<LONG>(uid));
  g_W3EntityControl.Think();
  EXPECT_EQ(d->Flags & kW3AttStopping, 0u);
  EXPECT_EQ(d->StartTime, 800u);
  // Detached: the pulse ends, the effect fades over its own length.
  W3Post(32, e->Id, static_cast<LONG>(uid));
  g_W3EntityControl.Think();
  EXPECT_EQ(visual->m_Flags & kW3HasPulse, 0);
  EXPECT_EQ(d->Fade, 1000u);

  // Flag 0x40 loops, and a looping one is not restarted.
  trigger->m_dwFlags = 0x40;
  // The flags are changed on the element itself and are read when the next attach message is
  // handled. That message also replaces the fading effect, so the count stays at 1.
  W3Post(31, e->Id, static_cast<LONG>(uid));
  g_W3EntityControl.Think();
  ASSERT_EQ(W3Attachments(visual, kW3AttTrigger).size(), 1u);
  // The pointer has to be fetched again, because the attach message put a new attachment in place
  // of the one d referred to.
  d = W3Attachments(visual, kW3AttTrigger)[0];
  EXPECT_EQ(d->Flags, kW3AttTrigger | kW3AttLoop);
  d->Stop(0);
  W3Post(33, e->Id, static_cast<LONG>(uid));
  g_W3EntityControl.Think();
  // The stop made by hand is still in force, which shows that the refresh passed over a looping
  // effect.
  EXPECT_NE(d->Flags & kW3AttStopping, 0u);
  // An unknown uid attaches nothing.
  W3Post(31, e->Id, static_cast<LONG>(uid + 1000));
  g_W3EntityControl.Think();
  EXPECT_EQ(W3Attachments(visual, kW3AttTrigger).size(), 1u);
}

TEST(W3EntityMessages, GarrisonEffectOnAndOff) {
  CW3TestGame game;
  SW3TestObject smoke(89);  // 3,000 ms
  SW3TestObject longSmoke(149);
  SEntityType& type = game.World().Type(TT_BUILDING);
  W3SetSingle(type.OnGarrisonShell->vsEffect, &longSmoke.instance);
  CW3Entity* visual = game.SpawnVisual(TT_BUILDING);
  game.SetTime(300);
  W3Post(43, visual->m_Id);
  g_W3EntityControl.Think();
  ASSERT_EQ(W3Attachments(visual, kW3AttGarrison).size(), 1u);
  EXPECT_EQ(W3Attachments(visual, kW3AttGarrison)[0]->Flags, kW3AttGarrison | kW3AttLoop);
  EXPECT_EQ(W3Attachments(visual, kW3AttGarrison)[0]->StartTime, 300u);
  W3Post(44, visual->m_Id);
  g_W3EntityControl.Think();
  // The effect object is longer than one of 3,000 ms, so a fade of exactly 3000 shows an upper
  // limit and not the length of the object.
  EXPECT_EQ(W3Attachments(visual, kW3AttGarrison)[0]->Fade, 3000u);
  // A soldier has no garrison shell.
  CW3Entity* soldier = game.SpawnVisual(TT_SOLDIER);
  W3Post(43, soldier->m_Id);
  g_W3EntityControl.Think();
  EXPECT_TRUE(W3Attachments(soldier).empty());
}

// Sends relation changes that must have no effect, then one that must. The last send is what gives
// the earlier checks their meaning: it proves that the views and the hook do react under the same
// setup.
TEST(W3EntityMessages, RelationChangeOfAnObserverOrABadPlayerChangesNothing) {
  CW3TestGame game;
  g_W3ServerHooks.pfnStaticLights = &W3mtLights;
  CW3Entity* building = game.SpawnVisual(TT_BUILDING);
  ASSERT_TRUE(building->IsRemembered());
  ASSERT_EQ(building->GetViewCount(), 4);
  const auto send = [](BYTE a, BYTE b, LONG shared) {
    CNetMsgRelation* m = new CNetMsgRelation();
    m->playerA = a;
    m->playerB = b;
    m->shared = shared;
    g_NetGameMessageControl.Broadcast(m);
    g_W3EntityControl.Think();
  };
  const auto reset = [&] {
    // Gives the views rising times and distinct colours. A copy from one view to another then
    // shows in the colour, and view 1 counts as newer than view 0 because 200 is above 100.
    for (std::size_t i = 0; i < 3; ++i) {
      building->m_Views[i].LastUpdate = static_cast<DWORD>(100 * (i + 1));
      building->m_Views[i].Colour = static_cast<DWORD>(i + 1);
    }
    g_W3mtLights.clear();
  };
  struct Case {
    BYTE a;
    BYTE b;
    DWORD observerFlags;
    BYTE observer;
  };
  // The first two cases put the flags 0x104 on one side of the relation, first on player 1 and
  // then on player 0. The others leave the records as they are and vary the player numbers.
  const Case cases[] = {{1, 0, 0x104, 1}, {1, 0, 0x104, 0}, {15, 0, 0, 0}, {1, 200, 0, 0}, {1, 7, 0, 0}};
  for (const Case& c : cases) {
    reset();
    // The record is restored after each case. Flags left on player 0 or 1 would also block the
    // change expected at the end of the test.
    const DWORD saved = g_aPlayerRecords[c.observer].dwFlags;
    g_aPlayerRecords[c.observer].dwFlags |= c.observerFlags;
    send(c.a, c.b, 1);
    g_aPlayerRecords[c.observer].dwFlags = saved;
    EXPECT_EQ(building->m_Views[0].Colour, 1u);
    EXPECT_TRUE(g_W3mtLights.empty());
  }
  // Player 1 now shares with player 0, who gives the local vision: view 0
  // (older) takes view 1, and the static lights hear of the entity.
  reset();
  g_aPlayerRecords[0].abVisionGives[0] = 1;
  send(1, 0, 1);
  EXPECT_EQ(building->m_Views[0].Colour, 2u);
  ASSERT_EQ(g_W3mtLights.size(), 3u);
  // 10 and 30 decode to the first and the last of three calls, what = 1 and what = 3, both with
  // seen = false.
  EXPECT_EQ(g_W3mtLights[0], 10);
  EXPECT_EQ(g_W3mtLights[2], 30);
}

// Bit n of m_SelectedBy stands for player n, and players up to 14 are accepted. Numbers from
// outside have to be dropped before the shift, since shifting an int by 255 is undefined in C++.
TEST(W3EntityMessages, SelectionSetsAndClearsTheBitOfValidPlayersOnly) {
  CW3TestGame game;
  CW3Entity* a = game.SpawnVisual(TT_SOLDIER);
  CW3Entity* b = game.SpawnVisual(TT_ARCHER);
  const auto send = [](BYTE player, LONG added, std::vector<EntityId> ids) {
    CNetMsgSelection* m = new CNetMsgSelection();
    m->player = player;
    m->added = added;
    m->ids = std::move(ids);
    g_NetGameMessageControl.Broadcast(m);
    g_W3EntityControl.Think();
  };
  // The empty id at the end of the list must be passed over without disturbing the two real ones.
  send(2, 1, {a->m_Id, b->m_Id, EntityId()});
  EXPECT_EQ(a->m_SelectedBy, 1 << 2);
  EXPECT_EQ(b->m_SelectedBy, 1 << 2);
  send(14, 1, {a->m_Id});
  EXPECT_EQ(a->m_SelectedBy, (1 << 2) | (1 << 14));
  send(15, 1, {a->m_Id});  // not a player slot
  send(255, 1, {a->m_Id});
  EXPECT_EQ(a->m_SelectedBy, (1 << 2) | (1 << 14));
  send(2, 0, {a->m_Id});
  EXPECT_EQ(a->m_SelectedBy, 1 << 14);
  // Clearing touches only the entities named in the message, so the other one keeps the bit of
  // player 2.
  EXPECT_EQ(b->m_SelectedBy, 1 << 2);
}

TEST(W3EntityMessages, DeathOfAnEntityWithoutCorpseGoesToTheDyingList) {
  CW3TestGame game;
  g_W3ServerHooks.pfnStaticLights = &W3mtLights;
  g_W3mtLights.clear();
  CW3Entity* visual = game.SpawnVisual(TT_SOLDIER);
  // This flag marks the entity as one that leaves no corpse. It is set on the visual itself, so
  // the second soldier below does not have it and takes the other path.
  visual->m_TypeFlags |= 0x04;
  const EntityId id = visual->m_Id;
  game.SetTime(2000);
  W3Post(1, id);
  g_W3EntityControl.Think();
  EXPECT_EQ(g_W3EntityControl.GetDyingList().count, 1);
  EXPECT_EQ(g_W3EntityControl.GetMobileList().count, 0);
  // Once on the dying list the visual is cut off from the server entity's record, but the object
  // still exists and can be read here.
  EXPECT_EQ(id.GetRecord()->pVisual, nullptr);
  EXPECT_TRUE(visual->IsDying());
  EXPECT_EQ(visual->m_DeathTime, 2000u);
  EXPECT_EQ(g_W3mtLights, std::vector<int>{0});
  // A unit with a corpse stays where it is and dies.
  CW3Entity* other = game.SpawnVisual(TT_SOLDIER);
  W3Post(10, other->m_Id);
  g_W3EntityControl.Think();
  EXPECT_EQ(g_W3EntityControl.GetMobileList().count, 1);
  EXPECT_TRUE(other->IsDying());
}

TEST(W3EntityMessages, RememberedAndDroppedAndMorphed) {
  CW3TestGame game;
  SW3TestObject idle(29);
  CW3Entity* soldier = game.SpawnVisual(TT_SOLDIER);
  W3Post(25, soldier->m_Id);
  g_W3EntityControl.Think();
  EXPECT_TRUE(soldier->IsRemembered());
  EXPECT_EQ(soldier->GetViewCount(), 4);
  // Being remembered moves the visual from the mobile to the static list and gives it four views.
  EXPECT_EQ(soldier->m_pList, g_W3EntityControl.GetStaticList());
  // A remembered one is not dropped; a mobile one is.
  W3Post(39, soldier->m_Id);
  CW3Entity* archer = game.SpawnVisual(TT_ARCHER);
  W3Post(39, archer->m_Id);
  g_W3EntityControl.Think();
  EXPECT_EQ(g_W3EntityControl.FindVisual(soldier->m_Id), soldier);
  EXPECT_EQ(g_W3EntityControl.GetMobileList().count, 0);

  // A morph takes the new type's flags and idle effect.
  CW3Entity* worker = game.SpawnVisual(TT_WORKER);
  SEntity* e = worker->GetServerEntity();
  // Gives the worker an idle effect of its own, so the morph has something to stop. Afterwards two
  // are listed, the old one fading and the new one running.
  worker->NewAttachment(&idle.instance, 0, kW3AttIdle);
  game.World().Type(TT_SOLDIER).dwFlags = 0x1234;
  W3SetSingle(game.World().Type(TT_SOLDIER).vsLiving, &idle.instance);
  // The type is switched before the message, because the morph reads the flags and the idle effect
  // from the type the entity has by then.
  e->pType = &game.World().Type(TT_SOLDIER);
  W3Post(7, e->Id);
  g_W3EntityControl.Think();
  EXPECT_EQ(worker->m_TypeFlags, 0x1234u);
  EXPECT_EQ(W3Attachments(worker, kW3AttIdle | kW3AttStopping).size(), 1u);
  EXPECT_EQ(W3Attachments(worker, kW3AttIdle).size(), 2u);
}

namespace {

// In the hook below 0 means that the viewer sees the cell now and 1 that it does not. With -1 no
// viewer matches.
int g_W3mtSeeing = -1;
// Viewer g_W3mtSeeing sees every cell now; the others see none.
int W3mtCellTest(int viewer, const SW3EntityView&) { return viewer == g_W3mtSeeing ? 0 : 1; }

}  // namespace

TEST(W3EntityMessages, RemovedBuildingStaysUntilItsViewerSeesItGone) {
  CW3TestGame game;
  g_W3mtSeeing = -1;
  CW3Entity* building = game.SpawnVisual(TT_BUILDING, 1);
  ASSERT_EQ(building->m_Views[1].bSeen, 1);
  // Installed after the spawn, once view 1 is already marked as seen. From here on no player sees
  // the place until g_W3mtSeeing changes.
  g_W3FogHooks.pfnCellTest = &W3mtCellTest;
  const EntityId id = building->m_Id;
  W3Post(3, id);
  // The slot is released before the next update, so that update has to keep the image alive with
  // no server entity behind it. The id was copied earlier and still finds the visual.
  game.World().Manager().ReleaseEntitySlot(id.GetRecord());
  game.SetFrame(2);
  g_W3EntityControl.Think();
  // Player 1 saw it and has not seen it gone: the image stays.
  ASSERT_EQ(g_W3EntityControl.FindVisual(id), building);
  EXPECT_NE(building->m_Flags & kW3Removed, 0);
  EXPECT_EQ(building->m_Views[1].bGone, 0);
  game.SetFrame(40);
  g_W3EntityControl.Think();
  EXPECT_EQ(g_W3EntityControl.FindVisual(id), building);
  // Player 1 looks at the place: the image goes.
  g_W3mtSeeing = 1;
  game.SetFrame(80);
  g_W3EntityControl.Think();
  EXPECT_EQ(g_W3EntityControl.FindVisual(id), nullptr);
  EXPECT_EQ(g_W3EntityControl.GetStaticList()->count, 0);
}

TEST(W3EntityMessages, RestoredEntityGetsItsVisualAndTriggerEffects) {
  CW3TestGame game;
  SW3TestObject marker(29);
  SEntityType item;
  item.EntityItemType = std::make_unique<EntityItemType>();
  W3SetSingle(item.EntityItemType->VisualShell, &marker.instance);
  CW3Entity* visual = game.SpawnVisual(TT_SOLDIER);
  SEntity* e = visual->GetServerEntity();
  auto* trigger = new _EntityTriggerElement(&item, e->Id);
  ASSERT_TRUE(g_pCAOnTrigger->AddEntityTrigger(e, trigger, true));
  // The server entity lost its pointer; the id map still knows the visual.
  e->pVisual = nullptr;
  // Restoring has to find the existing visual through the id and link it again. Making a second
  // one would fail the pointer comparison below.
  W3Post(13, e->Id);
  g_W3EntityControl.Think();
  EXPECT_EQ(e->pVisual, visual);
  ASSERT_EQ(W3Attachments(visual, kW3AttTrigger).size(), 1u);
  EXPECT_EQ(W3Attachments(visual, kW3AttTrigger)[0]->TriggerUid, trigger->m_Handle.id);
  // Without any visual one is made.
  g_W3EntityControl.RemoveVisual(visual);
  W3Post(13, e->Id);
  g_W3EntityControl.Think();
  ASSERT_NE(e->pVisual, nullptr);
  // The old pointer is not used after RemoveVisual; the new visual is reached through the entity.
  EXPECT_EQ(W3Attachments(static_cast<CW3Entity*>(e->pVisual), kW3AttTrigger).size(), 1u);
}

TEST(W3EntityMessages, DeadResourceIsRememberedAndDecaysWhenItDiedByItsDieData) {
  struct Case {
    DWORD deadTime;
    DWORD stamp;
    bool decays;
  };
  // The resource decays when both times lie less than 100 ms apart, in either order: 99 passes and
  // 100 does not. Both orders are tried because these are unsigned values, where 1000 - 1099 would
  // wrap to a huge number. Two zeros are equal but do not count as a death.
  const Case cases[] = {{1000, 1000, true}, {1000, 1099, true}, {1099, 1000, true}, {1000, 1100, false}, {0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stamp);
    CW3TestGame game;
    CW3Entity* tree = game.SpawnVisual(TT_TREE);
    ASSERT_NE(tree, nullptr);
    ASSERT_FALSE(tree->IsRemembered());
    SEntity* e = tree->GetServerEntity();
    ASSERT_NE(g_pCAOnGather->GetPart(e), nullptr);
    e->DeadTime = c.deadTime;
    g_pCADie->SetTimeStamp(e, c.stamp);
    game.SetTime(1200);
    // The same message sends a soldier without a corpse to the dying list. A resource goes to the
    // static list instead and is remembered, whether it decays or not.
    W3Post(1, e->Id);
    g_W3EntityControl.Think();
    EXPECT_TRUE(tree->IsRemembered());
    EXPECT_TRUE(tree->IsDying());
    EXPECT_EQ(tree->GetViewCount(), 4);
    EXPECT_EQ(tree->m_pList, g_W3EntityControl.GetStaticList());
    EXPECT_EQ((tree->m_Flags & kW3Decays) != 0, c.decays);
  }
}

// The end of a production names its producer second (the message record) or
// first (the production queue): either way the producer's production ends.
TEST(W3EntityMessages, ProductionEndFindsItsProducerFirstOrSecond) {
  for (bool producerFirst : {false, true}) {
    SCOPED_TRACE(producerFirst);
    CW3TestGame game;
    g_W3ServerHooks.pfnQueuedCount = &W3mtQueued;
    g_W3mtQueued = 0;
    CW3Entity* visual = game.SpawnVisual(TT_BUILDING);
    const EntityId producer = visual->m_Id;
    // The product gets a visual as well, so having a visual is not enough to tell which of the two
    // ids is the producer.
    const EntityId product = game.SpawnVisual(TT_SOLDIER)->m_Id;
    W3Post(19, producer);
    g_W3EntityControl.Think();
    // Makes sure the production is running first, so that the final value of 1 must come from the
    // end message.
    ASSERT_EQ(visual->m_bProduceEnded, 0);
    if (producerFirst) {
      W3Post(20, producer, 0, 0, &product);
    } else {
      W3Post(20, product, 0, 0, &producer);
    }
    g_W3EntityControl.Think();
    EXPECT_EQ(visual->m_bProduceEnded, 1);
  }
}
