// The entity and player call elements and the composite programs on units
// of the test world: area runs, runs on every entity of a type and on a
// player's copy of a type, entity counts, killing, production options,
// morphing and weapons.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gamedata/actions/ActionDefinition.h"
#include "gameserver/grid/CellTests.h"
#include "gameserver/players/PlayerRecords.h"
#include "spells/context/ActionContext.h"
#include "spells/elements/CallElements.h"
#include "spells/elements/CompositeBuilders.h"
#include "spells/elements/ItemElements.h"
#include "spells/researches/Researches.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/control/ActionChain.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/production/MorphController.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityQuery.h"
#include "world/entities/EntityTypes.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/worldgrid/WorldGrid.h"

namespace call_elements_test {

// What one run of the probe saw.
struct SProbeRun {
  SEntity* caster;
  SEntity* target;
  // The target handle is resolved both as an entity and as a type, so a test can tell which of the
  // two a run was given.
  SEntityType* targetType;
  DWORD kind;
  DWORD mode;
  // In this order: the context's player byte, the relation and the caster's owner.
  BYTE bytes[3];
};

// The probes sit inside chains that the tests do not look into, so their runs are gathered in one
// list shared by all of them. It outlives a test: SetUp and TearDown clear it, and a test with
// several cases clears it before each one.
std::vector<SProbeRun>& ProbeRuns() {
  static std::vector<SProbeRun> runs;
  return runs;
}

// Records its runs and reports totals 1 and 2 and its flags.
class CRecordingProbe : public _TgActElement {
 public:
  explicit CRecordingProbe(DWORD flags = 0) : m_dwFlags(flags) {}
  VORNA_ACTION_ELEMENT_CLASS(CRecordingProbe, "CRecordingProbe")
  DWORD Execute(SActionContext* c) override {
    ProbeRuns().push_back({GetContextCaster(c), GetContextTarget(c), ResolveActionEntityType(c->dwTarget), c->dwKind,
                           c->dwMode, {c->bPlayerByte, c->bRelation, c->bCasterOwner}});
    // Totals are added, not set, so n runs whose totals are added give n and 2n. The two differ so
    // that exchanged totals would show.
    c->fTotalA += 1.0f;
    c->fTotalB += 2.0f;
    c->dwResultFlags |= m_dwFlags;
    return 0;
  }
  DWORD m_dwFlags;
};

// The flags given here are what the probe reports on each run; with kActionResultKill an area run
// kills the entity it has just probed.
_TgActionChain* ProbeChain(DWORD flags = 0) {
  auto* chain = XxxNewStruct<_TgActionChain>(0);
  chain->AddElement(XxxNewStruct<CRecordingProbe>(0, flags));
  return chain;
}

// Elements are released through their own Delete and not with the delete operator, so a plain
// unique_ptr would not do for a tree.
struct TreeDeleter {
  void operator()(_TgActElement* e) const {
    if (e != nullptr) e->Delete();
  }
};
using TreePtr = std::unique_ptr<_TgActElement, TreeDeleter>;

// In the texts used here the number after # names a program and the next one says how many
// arguments follow; an argument may itself be a program, as in "#10064 2 #10066 2 ... #10014 4
// ...".
TreePtr Build(const std::string& text) {
  CActionTreeBuilder builder;
  return TreePtr(builder.BuildFromText(text.c_str()));
}

// The unique id comes first and the type index second, the reverse of the braces that fill a type
// reference in the tests below.
std::string Key(WORD type) { return "{" + std::to_string(TestTypeUniqueId(type)) + "," + std::to_string(type) + "}"; }

class CallElementsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureShapeTable(); }
  // The caster's cell (10, 10) is about 14 cells from the target's (20, 20), and no area here
  // reaches further than 3.01, so the caster never falls into an area run. Hostility is entered in
  // both players' records, since each holds only its own view of the other.
  void SetUp() override {
    ProbeRuns().clear();
    CreateQueryMarkBuffers();
    CAreaQuery::InitPool();
    grid = AWorld::CreateWorld(w.World().MapEntity(), kTestMapSize, kTestMapSize);
    caster = Place(TT_SOLDIER, 10, 10, 1);
    target = Place(TT_SOLDIER, 20, 20, 2);
    g_aPlayerRecords[1].aucRelations[2] = kRelationEnemy;
    g_aPlayerRecords[2].aucRelations[1] = kRelationEnemy;
  }
  // World data goes before the world it lies on, and w, with its map entity, is still alive
  // because members are destroyed after TearDown. Player 2's type table is reset here as well: a
  // failed ASSERT leaves its test early, and the record would keep pointing at that test's local
  // vector.
  void TearDown() override {
    ProbeRuns().clear();
    CAreaQuery::FreePool();
    for (SEntity* e : placed) CAOnWorld::DeleteOnWorldData(e);
    AWorld::DeleteWorld(w.World().MapEntity());
    FreeQueryMarkBuffers();
    g_aPlayerRecords[2].pEntityTypes = nullptr;
    g_aPlayerRecords[2].wEntityTypeCount = 0;
    g_pfnMorphFreePlace = &FindFreePositionNear;
  }
  // A unit on the world grid in the cell (x, y): world units are two a cell.
  SEntity* Place(WORD type, SHORT x, SHORT y, BYTE owner) {
    SEntity* e = w.Spawn(type, x, y, owner);
    CAOnWorld::CreateOnWorldData(e, grid);
    // Twice the cell plus one is the middle of the cell: cell 20 covers 40 to 42 and gives 41.
    CAOnWorld::PlaceEntity(e, {2.0f * x + 1.0f, 2.0f * y + 1.0f, 0.0f}, false, grid);
    placed.push_back(e);
    return e;
  }
  // The targets come in the order of the runs. The tests sort both lists before comparing them, so
  // they do not depend on the order in which an area is searched.
  std::vector<SEntity*> Targets() const {
    std::vector<SEntity*> out;
    for (const SProbeRun& run : ProbeRuns()) out.push_back(run.target);
    return out;
  }
  // Runs the element on the context of caster and target.
  SActionContext Run(_TgActElement& element, DWORD mode, DWORD kind = 1) {
    // The context starts as zeros, so totals and result flags read from the returned copy come
    // from this run alone. The player byte 7 is a mark: a probe that sees 7 was handed the outer
    // context's byte, one that sees another value was given a new one.
    SActionContext c;
    std::memset(&c, 0, sizeof c);
    c.dwCaster = ActionEntityHandle(caster);
    c.dwTarget = ActionEntityHandle(target);
    c.dwMode = mode;
    c.dwKind = kind;
    c.bPlayerByte = 7;
    element.Execute(&c);
    return c;
  }

  CAttributeTestWorld w;
  CWorldAttribute* grid = nullptr;
  std::vector<SEntity*> placed;
  SEntity* caster = nullptr;
  SEntity* target = nullptr;
};

TEST_F(CallElementsTest, TheAreaRunTakesDistancesFromTheMinimumUpToButNotTheMaximum) {
  // Cell (22, 22) lies 2.83 cells from the target's (20, 20), (23, 20) 3.0.
  SEntity* near = Place(TT_SOLDIER, 22, 22, 2);
  // Exactly 3.0 cells away, it is left out by a maximum of 3.0 and taken by 3.01.
  SEntity* atMaximum = Place(TT_SOLDIER, 23, 20, 2);
  struct Case {
    float minimum;
    float maximum;
    std::vector<SEntity*> taken;
  } cases[] = {
      {0.0f, 3.0f, {target, near}},
      {1.0f, 3.0f, {near}},
      {0.0f, 3.01f, {target, near, atMaximum}},
      {2.9f, 3.0f, {}},
      {0.0f, 0.0f, {}},
  };
  // The target lies at distance 0, so a minimum of 1.0 drops it. From 2.9 to 3.0 nothing is left:
  // 2.83 is too near and 3.0 is already the excluded maximum. A range from 0.0 to 0.0 is empty
  // even for the target itself.
  for (const Case& c : cases) {
    ProbeRuns().clear();
    _TAE_MPCall_ExecECallActionInArea area(ProbeChain(), c.minimum, c.maximum, 0, 0xFF, 0);
    const SActionContext out = Run(area, 2);
    std::vector<SEntity*> taken = Targets();
    std::sort(taken.begin(), taken.end());
    std::vector<SEntity*> expected = c.taken;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(taken, expected) << c.minimum << " " << c.maximum;
    EXPECT_EQ(out.fTotalA, static_cast<float>(c.taken.size())) << "hostile runs add their totals";
    for (const SProbeRun& run : ProbeRuns()) {
      EXPECT_EQ(run.caster, caster);
      EXPECT_EQ(run.kind, 1u);
      EXPECT_EQ(run.mode, 2u);
      EXPECT_EQ(run.bytes[0], 7) << "the context's kill byte";
      EXPECT_EQ(run.bytes[1], kRelationEnemy);
      EXPECT_EQ(run.bytes[2], 1) << "the caster's owner";
    }
  }
}

// One hostile and one friendly soldier lie in the area. Each probe run reports 1 and 2; the
// hostile one is added and the friendly one subtracted, so both together give 0 and the friend
// alone gives -1 and -2. The list of taken entities is checked too, because totals of 0 also arise
// when nobody is taken.
TEST_F(CallElementsTest, TheAreaFilterSkipsByRelationAndFriendsSubtractTheirTotals) {
  SEntity* friendly = Place(TT_SOLDIER, 21, 20, 1);
  struct Case {
    DWORD filter;
    std::vector<SEntity*> taken;
    float totalA;
    float totalB;
  } cases[] = {
      {0, {target, friendly}, 0.0f, 0.0f},
      {kAreaSkipHostile, {friendly}, -1.0f, -2.0f},
      {kAreaSkipFriendly, {target}, 1.0f, 2.0f},
      {kAreaSkipHostile | kAreaSkipFriendly, {}, 0.0f, 0.0f},
      {kAreaSkipNeutral, {target, friendly}, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    ProbeRuns().clear();
    _TAE_MPCall_ExecECallActionInArea area(ProbeChain(), 0.0f, 2.0f, c.filter, 0xFF, 0);
    const SActionContext out = Run(area, 2);
    std::vector<SEntity*> taken = Targets();
    std::sort(taken.begin(), taken.end());
    std::vector<SEntity*> expected = c.taken;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(taken, expected) << c.filter;
    EXPECT_EQ(out.fTotalA, c.totalA) << c.filter;
    EXPECT_EQ(out.fTotalB, c.totalB) << c.filter;
  }
}

TEST_F(CallElementsTest, AnActingAreaRunClearsTheFlagsOfItsKillsAndAnEvaluatingOneKeepsThem) {
  // Every mode needs a new victim, as the one before is dead. Mode 2, the evaluating one, kills
  // here as well; what sets it apart is that the kill flag stays in the result.
  for (DWORD mode : {1u, 2u, 3u}) {
    SEntity* victim = Place(TT_SOLDIER, 21, 21, 2);
    _TAE_MPCall_ExecECallActionInArea area(ProbeChain(kActionResultKill), 0.0f, 2.0f, 0, 0xFF, 0);
    const SActionContext out = Run(area, mode);
    EXPECT_TRUE(g_pCADie->IsDead(victim)) << mode;
    EXPECT_EQ(out.dwResultFlags, mode == 2 ? kActionResultKill : 0u) << mode;
  }
}

TEST_F(CallElementsTest, FrontOnlyKeepsWhatLiesBeforeTheCasterOrWithinItsToleranceBehindTheLine) {
  // The caster faces +y; the line runs through the centre of the target's
  // cell, (41.5, 41.5) in world units. The footprint radius is 2, so an
  // entity up to 1.5 behind the line still counts.
  for (SEntityType* type : {&w.World().Type(TT_ARCHER), GetPlayerEntityType(TT_ARCHER, 2)})
    if (type != nullptr && type->OnWorldShell) type->OnWorldShell->fRadius = 2.0f;
  // With the line at y = 41.5, the tolerance of 1.5 ends at 40.0. The two entities behind the line
  // are set to 40.1 and 39.9, one on each side of that limit.
  caster->Dir = 0.0f;
  SEntity* ahead = Place(TT_ARCHER, 20, 22, 2);
  SEntity* justBehind = Place(TT_ARCHER, 21, 20, 2);
  SEntity* farBehind = Place(TT_ARCHER, 20, 19, 2);
  // Only the exact position is overwritten, after placing; the entity is not placed anew in the
  // grid.
  justBehind->fpPos.y = 41.5f - 1.4f;
  farBehind->fpPos.y = 41.5f - 1.6f;
  EXPECT_TRUE(IsInFrontOfCaster(caster, ahead, 41.5f, 41.5f));
  EXPECT_TRUE(IsInFrontOfCaster(caster, justBehind, 41.5f, 41.5f));
  EXPECT_FALSE(IsInFrontOfCaster(caster, farBehind, 41.5f, 41.5f));
  _TAE_MPCall_ExecECallActionInArea area(ProbeChain(), 0.0f, 3.0f, 0, 0xFF, 1);
  Run(area, 2);
  std::vector<SEntity*> taken = Targets();
  // Single entities are looked up instead of comparing the whole list, because the target stands
  // in the area too and may be among those taken.
  EXPECT_NE(std::find(taken.begin(), taken.end(), ahead), taken.end());
  EXPECT_NE(std::find(taken.begin(), taken.end(), justBehind), taken.end());
  EXPECT_EQ(std::find(taken.begin(), taken.end(), farBehind), taken.end());
  // Without front only all three are taken.
  ProbeRuns().clear();
  // The arguments are the same except for the last, so it was the front test and not the distance
  // that kept farBehind out before.
  _TAE_MPCall_ExecECallActionInArea around(ProbeChain(), 0.0f, 3.0f, 0, 0xFF, 0);
  Run(around, 2);
  taken = Targets();
  EXPECT_NE(std::find(taken.begin(), taken.end(), farBehind), taken.end());
  // Facing +x instead: the line is vertical.
  caster->Dir = 90.0f;
  // The entity in cell (20, 22) has x = 41. A line at 41.0 runs through it, while one at 44.0
  // leaves it 3 behind, twice the tolerance.
  EXPECT_TRUE(IsInFrontOfCaster(caster, ahead, 41.0f, 41.5f));
  EXPECT_FALSE(IsInFrontOfCaster(caster, ahead, 44.0f, 41.5f));
}

TEST_F(CallElementsTest, TheAreaRunNeedsATargetOfKindOneOrFourAndAGoneTargetStopsIt) {
  _TAE_MPCall_ExecECallActionInArea area(ProbeChain(), 0.0f, 3.0f, 0, 0xFF, 0);
  // Kind 2 is tried while the target still exists, so the kind alone can be what stops the run.
  // The target is released only afterwards.
  Run(area, 2, 2);
  EXPECT_TRUE(ProbeRuns().empty()) << "kind 2";
  g_pEntityManager->ReleaseEntitySlot(target);
  Run(area, 2, 1);
  EXPECT_TRUE(ProbeRuns().empty()) << "gone target";
}

// The archer has the right owner but the wrong type, and the extra soldier of player 1 the
// reverse; neither may be reached. The owner is that of the context's target, not of its caster.
// Distance plays no part: the second soldier stands far outside the areas used above.
TEST_F(CallElementsTest, TheTypeRunReachesEveryEntityOfTheOwnerAndTypeInEveryMode) {
  SEntity* second = Place(TT_SOLDIER, 30, 30, 2);
  Place(TT_ARCHER, 32, 30, 2);
  Place(TT_SOLDIER, 34, 30, 1);
  _TAE_ECall_ERA_OnAPEByT run(0, TT_SOLDIER, ProbeChain());
  for (DWORD mode : {1u, 2u}) {
    ProbeRuns().clear();
    Run(run, mode);
    std::vector<SEntity*> taken = Targets();
    std::sort(taken.begin(), taken.end());
    std::vector<SEntity*> expected = {target, second};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(taken, expected) << mode;
    for (const SProbeRun& r : ProbeRuns()) {
      EXPECT_EQ(r.caster, target) << "the reference is the caster";
      // The inner runs are in mode 1 even when the outer one is in mode 2, and their player byte
      // is 5, not the 7 that Run put into the context.
      EXPECT_EQ(r.mode, 1u);
      EXPECT_EQ(r.bytes[0], 5);
      EXPECT_EQ(r.bytes[2], 2);
    }
  }
}

TEST_F(CallElementsTest, KillingElementsKillInEveryMode) {
  for (DWORD mode : {1u, 2u}) {
    // Each element gets a living target of its own; one that is already dead would pass the check
    // whatever the element did.
    target = Place(TT_SOLDIER, 20, 20, 2);
    _TAE_KillEntity kill(0);
    Run(kill, mode);
    EXPECT_TRUE(g_pCADie->IsDead(target)) << mode;
    target = Place(TT_SOLDIER, 20, 20, 2);
    _TAE_EradicateEntity eradicate(0);
    Run(eradicate, mode);
    EXPECT_TRUE(g_pCADie->IsDead(target)) << mode;
  }
  EXPECT_FALSE(g_pCADie->IsDead(caster));
}

TEST_F(CallElementsTest, AValidEntityNeedsALiveRecordInItsSlot) {
  SEntity* gone = Place(TT_SOLDIER, 40, 40, 1);
  // The handle is taken while the entity still exists and used after its slot has been released.
  const DWORD goneSlot = ActionEntityHandle(gone);
  g_pEntityManager->ReleaseEntitySlot(gone);
  struct Case {
    DWORD slot;
    BYTE expected;
  } cases[] = {{ActionEntityHandle(target), 1}, {goneSlot, 0}, {0, 0}, {kEntityTableSize, 0}, {0xFFFFFFFFu, 0}};
  // Besides a live and a released slot, the cases try slot 0, the first index past the table and
  // the largest DWORD; an index outside the table must answer 0 too.
  for (const Case& c : cases) {
    SActionContext context;
    std::memset(&context, 0, sizeof context);
    std::memcpy(context.abItems, &c.slot, 4);
    // Filled with a value that is neither 0 nor 1, the byte shows whether the element really wrote
    // its answer. The offsets 8 and 12 given to the element are the bytes reached here as
    // abItems[0] and abItems[4].
    context.abItems[4] = 0x55;
    _TAE_CC_ValidEntityByIx valid(8, 12);
    valid.Execute(&context);
    EXPECT_EQ(context.abItems[4], c.expected) << c.slot;
  }
}

TEST_F(CallElementsTest, TheProduceShellChangesOnlyItsFirstMatchingEntry) {
  SEntityType& building = w.World().Type(TT_BUILDING);
  // The worker stands in the list twice, at 0 and 2, so that a replacement going on after its
  // first match would show in the last entry.
  building.ProduceShell->produceableTypes.resize(3);
  building.ProduceShell->produceableTypes[0].eti = {TT_WORKER, TestTypeUniqueId(TT_WORKER)};
  building.ProduceShell->produceableTypes[1].eti = {TT_SOLDIER, TestTypeUniqueId(TT_SOLDIER)};
  building.ProduceShell->produceableTypes[2].eti = {TT_WORKER, TestTypeUniqueId(TT_WORKER)};
  TreePtr tree(BuildProduceReplace(TT_WORKER, TT_ARCHER, true));
  SActionChainResult result;
  RunActionChainOnHandles(&result, ActionEntityHandle(caster), 0, 2, tree.get(), 1, 0, 0, 0, 0, 0, 0);
  // The run's target is no type here: nothing changes.
  EXPECT_EQ(building.ProduceShell->produceableTypes[0].eti.index, TT_WORKER);
  // Through a type application on the building type of the global table.
  SActionContext context;
  std::memset(&context, 0, sizeof context);
  context.dwTarget = MakeEntityTypeItemHandle(TT_BUILDING, kGlobalTypeOwnerByte);
  tree->Execute(&context);
  const auto& entries = building.ProduceShell->produceableTypes;
  EXPECT_EQ(entries[0].eti.index, TT_ARCHER);
  // Index and unique id must change together, or the entry would name two different types.
  EXPECT_EQ(entries[0].eti.dwUniqueId, TestTypeUniqueId(TT_ARCHER));
  EXPECT_EQ(entries[1].eti.index, TT_SOLDIER);
  EXPECT_EQ(entries[2].eti.index, TT_WORKER);
  ResetActionViews();
}

// The morph hook is a plain function pointer and can carry no state of its own, so its answer and
// what it was asked pass through globals. Each case resets them.
bool g_bFreePlace = false;
float g_fAskedRadius = 0.0f;
int g_iAsked = 0;
bool RecordFreePlace(CMapGrid*, MapPos*, const SEntityType*, float radius) {
  ++g_iAsked;
  g_fAskedRadius = radius;
  return g_bFreePlace;
}

// A target on layer 1 asks for a place once, one on layer 0 does not ask. Without a place nothing
// happens in either mode. With one, or with no need of one, mode 2 reports totals of 1 and queues
// nothing, while mode 1 queues one morph and leaves the totals at 0.
TEST_F(CallElementsTest, AFlierMorphingIntoAGroundlessTypeNeedsAFreePlaceFirst) {
  g_pfnMorphFreePlace = &RecordFreePlace;
  w.World().Type(TT_WORKER).cTerrainIndex = 0;
  struct Case {
    BYTE layer;
    bool freePlace;
    DWORD mode;
    int asked;
    float totals;
    std::size_t queued;
  } cases[] = {
      {1, false, 2, 1, 0.0f, 0}, {1, false, 1, 1, 0.0f, 0}, {1, true, 2, 1, 1.0f, 0},
      {1, true, 1, 1, 0.0f, 1},  {0, false, 2, 0, 1.0f, 0}, {0, false, 1, 0, 0.0f, 1},
  };
  for (const Case& c : cases) {
    g_iAsked = 0;
    g_fAskedRadius = 0.0f;
    g_bFreePlace = c.freePlace;
    target->ucLayer = c.layer;
    // Nothing steps the controller in this loop, so morphs queued by earlier cases stay in the
    // count; only the difference belongs to this case.
    const std::size_t before = g_pCAMorph->GetRetryCount();
    _TAE_ECall_MorphToType morph(TT_WORKER, TestTypeUniqueId(TT_WORKER));
    const SActionContext out = Run(morph, c.mode);
    EXPECT_EQ(g_iAsked, c.asked) << int{c.layer} << c.freePlace << c.mode;
    if (c.asked != 0) {
      EXPECT_EQ(g_fAskedRadius, kMorphFreePlaceRadius);
    }
    EXPECT_EQ(out.fTotalA, c.totals);
    EXPECT_EQ(out.fTotalB, c.totals);
    EXPECT_EQ(g_pCAMorph->GetRetryCount() - before, c.queued) << int{c.layer} << c.freePlace << c.mode;
  }
}

TEST_F(CallElementsTest, AQueuedMorphHappensWhenTheMorphControllerSteps) {
  // On layer 0 no free place is asked for, so the morph is queued without one.
  target->ucLayer = 0;
  _TAE_ECall_MorphToType morph(TT_ARCHER, TestTypeUniqueId(TT_ARCHER));
  Run(morph, 1);
  EXPECT_EQ(target->wTypeIndex, TT_SOLDIER) << "only queued";
  g_pCAMorph->Step();
  EXPECT_EQ(target->wTypeIndex, TT_ARCHER);
}

// A morph that is carried out exchanges the morph partners of the present
// type and the new one when both name one, never those of type 64 and
// never in an evaluating run.
TEST_F(CallElementsTest, AMorphExchangesTheTwoTypesMorphPartners) {
  target->ucLayer = 0;
  SEntityType& soldier = w.World().Type(TT_SOLDIER);
  SEntityType& archer = w.World().Type(TT_ARCHER);
  // Kept because the last case puts another unique id on the shared type. It is put back right
  // after the run, before anything is checked.
  const DWORD own = soldier.etiIndex.dwUniqueId;
  // The pairs differ in both fields, so an exchange of only one field would be noticed. An empty
  // reference stands for a type that names no partner.
  const SEntityTypeRef a{7, 700};
  const SEntityTypeRef b{8, 800};
  struct SCase {
    DWORD mode;
    SEntityTypeRef soldierHas;
    SEntityTypeRef archerHas;
    DWORD soldierUniqueId;
    bool swapped;
  } cases[] = {
      {1, a, b, own, true},
      {2, a, b, own, false},
      {1, a, SEntityTypeRef{}, own, false},
      {1, SEntityTypeRef{}, b, own, false},
      {1, a, b, kMorphSwapExemptType, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.mode);
    SCOPED_TRACE(c.soldierUniqueId);
    soldier.etiExchanged = c.soldierHas;
    archer.etiExchanged = c.archerHas;
    // The index stays that of the soldier and only the unique id changes, so the exemption goes by
    // the unique id.
    soldier.etiIndex.dwUniqueId = c.soldierUniqueId;
    _TAE_ECall_MorphToType morph(TT_ARCHER, TestTypeUniqueId(TT_ARCHER));
    Run(morph, c.mode);
    soldier.etiIndex.dwUniqueId = own;
    EXPECT_EQ(soldier.etiExchanged, c.swapped ? c.archerHas : c.soldierHas);
    EXPECT_EQ(archer.etiExchanged, c.swapped ? c.soldierHas : c.archerHas);
    // The partners are exchanged as soon as the element runs in mode 1, while the unit itself
    // changes only when the controller steps.
    EXPECT_EQ(target->wTypeIndex, TT_SOLDIER) << "only queued";
  }
  soldier.etiExchanged = archer.etiExchanged = SEntityTypeRef{};
}

TEST_F(CallElementsTest, WeaponsAreSwitchedOnInEveryMode) {
  SEntityType& type = w.World().Type(TT_TOWER);
  WeaponShell shell;
  shell.dwFlags = kWeaponSwitchedOff | 0x1;
  type.AttackShell->weapons.resize(1);
  // The type now points at a local shell, so its weapon list is cleared again before the shell
  // goes out of scope.
  type.AttackShell->weapons[0].pWeapon = &shell;
  for (DWORD mode : {1u, 2u, 3u}) {
    // The switch is set anew for every mode. The extra bit 0x1 must survive: switching on clears
    // one flag and leaves the others.
    shell.dwFlags = kWeaponSwitchedOff | 0x1;
    SActionContext context;
    std::memset(&context, 0, sizeof context);
    context.dwMode = mode;
    context.dwTarget = MakeEntityTypeItemHandle(TT_TOWER, kGlobalTypeOwnerByte);
    _ETCall_ActivateWeapon on(0);
    on.Execute(&context);
    EXPECT_EQ(shell.dwFlags, 0x1u) << mode;
    // Index 1 is one past the only weapon in the list; the element has to return without touching
    // anything.
    _ETCall_ActivateWeapon past(1);
    past.Execute(&context);
  }
  type.AttackShell->weapons.clear();
  ResetActionViews();
  // An entity's weapon.
  WeaponShell unitShell;
  CWeapon* weapon = CAAttack::AddWeapon(target, &unitShell);
  ASSERT_NE(weapon, nullptr);
  for (DWORD mode : {1u, 2u}) {
    weapon->m_dwFlags |= kWeaponSwitchedOff;
    _ECall_ActivateWeapon on(0);
    Run(on, mode);
    EXPECT_EQ(weapon->m_dwFlags & kWeaponSwitchedOff, 0u) << mode;
  }
  // The weapon was made from a local shell and must be gone before that shell is.
  CAAttack::RemoveWeaponsOfShell(target, &unitShell);
}

// ---- the composite programs on the world

class CountProgramTest : public CallElementsTest {
 protected:
  void SetUp() override {
    CallElementsTest::SetUp();
    SPlayerRecord& player = g_aPlayerRecords[1];
    // The counters are one flat table with a row of kTypeCounterCount words for each type. Type
    // indices start at 1, hence the extra row for index 0.
    player.awTypeCounters.assign((kTestTypeCount + 1) * kTypeCounterCount, 0);
    // Counter 0 holds 2 and counter 1 holds 7, so a program that reads the wrong counter gets a
    // different answer.
    player.awTypeCounters[TT_BUILDING * kTypeCounterCount + 0] = 2;
    player.awTypeCounters[TT_BUILDING * kTypeCounterCount + 1] = 7;
  }
  BYTE Evaluate(const std::string& text) {
    TreePtr tree = Build(text);
    return RunActionChainKind2(caster, target, 1, tree.get());
  }
};

// #10066 compares counter 0 with a minimum: 2 meets 2 but not 3, and the tower's 0 meets 0. #10014
// takes a counter number and a range: counter 1 holds 7, which lies in 5 to 7, so the upper end
// counts, but not in 5 to 6. #10064 needs both its parts to hold, #10065 only one.
TEST_F(CountProgramTest, AtLeastCountsTheCastersPlayersFinishedEntitiesOfTheType) {
  struct Case {
    std::string text;
    BYTE expected;
  } cases[] = {
      {"#10066 2 " + Key(TT_BUILDING) + " 2", 1},
      {"#10066 2 " + Key(TT_BUILDING) + " 1", 1},
      {"#10066 2 " + Key(TT_BUILDING) + " 3", 0},
      {"#10066 2 " + Key(TT_TOWER) + " 1", 0},
      {"#10066 2 " + Key(TT_TOWER) + " 0", 1},
      {"#10014 4 " + Key(TT_BUILDING) + " 1 5 7", 1},
      {"#10014 4 " + Key(TT_BUILDING) + " 1 5 6", 0},
      {"#10014 4 " + Key(TT_BUILDING) + " 1 6 8", 1},
      {"#10064 2 #10066 2 " + Key(TT_BUILDING) + " 2 #10014 4 " + Key(TT_BUILDING) + " 1 5 7", 1},
      {"#10064 2 #10066 2 " + Key(TT_BUILDING) + " 3 #10014 4 " + Key(TT_BUILDING) + " 1 5 7", 0},
      {"#10065 2 #10066 2 " + Key(TT_BUILDING) + " 3 #10014 4 " + Key(TT_BUILDING) + " 1 5 7", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Evaluate(c.text), c.expected) << c.text;
  // The count belongs to the caster's player: player 2 has none.
  std::swap(caster, target);
  EXPECT_EQ(Evaluate("#10066 2 " + Key(TT_BUILDING) + " 1"), 0);
}

TEST_F(CountProgramTest, AProgramReachingOnePastTheCountTableReadsZerosAndIsLoggedOncePerRun) {
  // Counters are words of two bytes. Offset tableBytes - 2 is the last whole word; at tableBytes -
  // 1 the second byte would lie past the end.
  const DWORD tableBytes = (kTestTypeCount + 1) * kTypeCounterCount * 2;
  for (const DWORD offset : {tableBytes - 2, tableBytes - 1}) {
    g_aPlayerRecords[1].awTypeCounters.back() = 9;
    // Type 0 makes the counter number the whole index into the table. Halving the odd offset
    // rounds down to the last word, which is why the exact offset is written into the step
    // afterwards.
    TreePtr tree(BuildEntityCountComparison(0, static_cast<int>(offset / 2), kCompareEqual, 9));
    // The count offset is 2 x count: an odd offset is patched into the
    // last step.
    auto* last = static_cast<_TAE_StpItem_VsItem*>(static_cast<_TgActionChain*>(tree.get())->GetElementAt(4));
    last->iAddend = static_cast<LONG>(offset);
    // The miss counters are global and run on through the tests, so only their growth during this
    // run is compared.
    const DWORD misses = g_dwActionItemMisses;
    const DWORD logged = g_dwActionItemMissesLogged;
    const BYTE outcome = RunActionChainKind2(caster, target, 1, tree.get());
    if (offset == tableBytes - 2) {
      // The last word holds 9 and equals the 9 compared with. The odd offset reads 0 instead, so
      // the comparison fails and one miss is counted.
      EXPECT_EQ(outcome, 1);
      EXPECT_EQ(g_dwActionItemMisses, misses);
    } else {
      EXPECT_EQ(outcome, 0) << "the word one byte past reads zeros";
      EXPECT_EQ(g_dwActionItemMisses, misses + 1);
      EXPECT_EQ(g_dwActionItemMissesLogged, logged + 1);
    }
  }
  EXPECT_EQ(g_aPlayerRecords[1].awTypeCounters.back(), 9) << "nothing was written";
}

TEST_F(CountProgramTest, TheTypeApplicationRunsOnTheTargetOwnersCopyAndTheArmourAdditionChangesIt) {
  // Player 2 gets type records of its own in this local vector, which must outlive every run that
  // resolves its types. Three resistance rows give the damage types 0 to 2.
  std::vector<SEntityType> own(kTestTypeCount + 1);
  for (WORD i = 1; i <= kTestTypeCount; ++i) {
    own[i].etiIndex = {i, TestTypeUniqueId(i)};
    own[i].ucOwner = 2;
    own[i].onDamage.SizeResistances(3);
  }
  g_aPlayerRecords[2].pEntityTypes = own.data();
  g_aPlayerRecords[2].wEntityTypeCount = kTestTypeCount;
  // The target is a soldier, yet the chain runs on the archer type: the target only decides whose
  // copy of that type is used.
  TreePtr tree(BuildTypeApplication(TT_ARCHER, ProbeChain(), 3, 300));
  SActionChainResult result;
  RunActionChain(&result, caster, target, 1, tree.get(), 1, 0, 0, 0, 0, nullptr, nullptr);
  // Checked with ASSERT because the next line takes the first run without looking.
  ASSERT_EQ(ProbeRuns().size(), 1u);
  const SProbeRun& run = ProbeRuns()[0];
  EXPECT_EQ(run.targetType, &own[TT_ARCHER]);
  EXPECT_EQ(run.target, nullptr) << "a type is never read as an entity";
  EXPECT_EQ(run.caster, caster);
  EXPECT_EQ(run.kind, 2u);
  EXPECT_EQ(run.mode, 2u);
  EXPECT_EQ(run.bytes[0], 3);
  // The context keeps a single byte of it: 300 - 256 = 44.
  EXPECT_EQ(run.bytes[1], 300 & 0xFF);
  EXPECT_EQ(run.bytes[2], 2) << "the target's owner";
  // 10076: armour (value 1) of damage type 2 rises by 2.5 on the copy only.
  own[TT_ARCHER].onDamage.resistances[2] = {10.0f, 1.0f, 3.0f};
  TreePtr armour = Build("#10076 3 " + Key(TT_ARCHER) + " {0,2} 2.5");
  RunActionChain(&result, caster, target, 1, armour.get(), 1, 0, 0, 0, 0, nullptr, nullptr);
  // Only the middle value moves, 1.0 + 2.5 = 3.5; its two neighbours in the row keep 10.0 and 3.0.
  EXPECT_EQ(own[TT_ARCHER].onDamage.resistances[2], (SDamageResistance{10.0f, 3.5f, 3.0f}));
  EXPECT_EQ(own[TT_ARCHER].onDamage.resistances[1], (SDamageResistance{0.0f, 0.0f, 0.0f}));
  // The empty check comes first, so row 2 is not read from a global type that has no resistance
  // rows.
  EXPECT_TRUE(w.World().Type(TT_ARCHER).onDamage.resistances.empty() ||
              w.World().Type(TT_ARCHER).onDamage.resistances[2].fArmour == 0.0f);
  // 10075 raises the armour of the damage types 0 to 2 that the type has
  // (3 is past its table: nothing is written there).
  TreePtr all = Build("#10075 3 " + Key(TT_ARCHER) + " 1 0");
  RunActionChain(&result, caster, target, 1, all.get(), 1, 0, 0, 0, 0, nullptr, nullptr);
  EXPECT_EQ(own[TT_ARCHER].onDamage.resistances[0].fArmour, 1.0f);
  // This adds to what #10076 left behind: 3.5 + 1 = 4.5, so the two programs have to run in this
  // order.
  EXPECT_EQ(own[TT_ARCHER].onDamage.resistances[2].fArmour, 4.5f);
  g_aPlayerRecords[2].pEntityTypes = nullptr;
  g_aPlayerRecords[2].wEntityTypeCount = 0;
}

}  // namespace call_elements_test
