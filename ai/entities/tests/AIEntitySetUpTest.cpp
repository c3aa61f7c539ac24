// Binding a computer player's records and the element set-up: binding is
// idempotent and follows a new unique number, each element comes with its
// role and goes with it or with death, a second set-up makes nothing new;
// the builder's busy and idle answers and its links; the snapshot of a
// chain that shrinks while it is walked; the guard of the steps.
#include <gtest/gtest.h>

#include <map>

#include "ai/entities/AIBuilder.h"
#include "ai/entities/AIEntity.h"
#include "ai/AIPlayerHolder.h"
#include "world/entities/EntityManager.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/player/tests/AIRecordTestSupport.h"
#include "ai/tests/AITestWorld.h"
#include "gamedata/actions/ActionElement.h"
#include "gameserver/server/GameServerComponent.h"
#include "spells/damage/ManaActions.h"
#include "world/attributes/control/ActionChain.h"

namespace {

// Stand-ins for the element kinds whose issues have not come: each makes a
// test element.
CAIE* AITestFactory(CAIPlayer& player, SAIEntity& record, SEntity* entity) {
  auto* element = AINew<CAITestRoleElement>(&player);
  element->m_pRecord = &record;
  element->m_pEntity = entity;
  return element;
}

struct SAIBuilderCalls {
  // A running sum per site: SetSite adds 1, ClearSite takes 1 off. Reading a site that was never
  // reported gives 0, since operator[] makes the entry.
  static inline std::map<SAIEntity*, LONG> siteBuilders;
  static inline int lost = 0, lostClearingBusy = 0, givenBack = 0;
  static const SAIBuilderLinks& Links() {
    // The third link stays null, so no test here may depend on it. `lost` counts every report of a
    // lost builder, lostClearingBusy just those with the flag set.
    static const SAIBuilderLinks s_Links = {
        [](SAIEntity& site, LONG change) { siteBuilders[&site] += change; },
        [](CAIP&, bool clearBusy) {
          ++lost;
          if (clearBusy) ++lostClearingBusy;
        },
        nullptr, [](CAIPlayer&, SAIEntity&) { ++givenBack; }};
    return s_Links;
  }
  static void Clear() {
    siteBuilders.clear();
    lost = lostClearingBusy = givenBack = 0;
  }
};

class AIEntitySetUp : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    // The builder is not in this list: it keeps its real factory, which is why the tests can cast
    // that slot to CAIE_Builder. The test elements in the other slots count their updates and
    // answer as they are told.
    for (EAIEntityElement kind : {eAIElementProducer, eAIElementConstruction, eAIElementMover, eAIElementHarvester})
      AISetElementFactory(kind, &AITestFactory);
    SAITestActivity::Clear();
    AISetEntityActivity(&SAITestActivity::Answers());
    SAIBuilderCalls::Clear();
    AISetBuilderLinks(&SAIBuilderCalls::Links());
    // A throw in a set-up leaves this global at 0, so it is put back before and after each test
    // lest one test's exception carry over into the next.
    g_bAIHealthy = 1;
  }
  void TearDown() override {
    m_Players.clear();
    AIResetElementFactories();
    AISetEntityActivity(nullptr);
    AISetBuilderLinks(nullptr);
    g_bAIHealthy = 1;
    AITest::TearDown();
  }
  // The entity carries the controllers' data named (a marker, never read).
  void Give(SEntity* entity, std::initializer_list<int> data) {
    // Presence is what decides: the set-up needs a pointer that is not null, so the address of one
    // int serves for every kind of data. This adds to what the entity has and clears nothing.
    for (int d : data) entity->apData[d] = &m_Marker;
  }
  // Takes back just what Give put in, by comparing with the marker's address; data the world gave
  // the entity stays. Called before a test ends, so no entity keeps a pointer into the fixture.
  void Strip(SEntity* entity) {
    for (void*& d : entity->apData)
      if (d == &m_Marker) d = nullptr;
  }
  // Records are indexed by the entity's slot number, so an entity that takes over a slot gets the
  // same record whatever its unique number.
  SAIEntity& Record(CAIPlayer& player, SEntity* entity) { return player.GetEntityRecords()[entity->Id.wId]; }
  // Lists the filled slots by rising index, so the expected lists in the tests must follow the
  // order of the enum.
  static std::vector<int> Slots(const SAIEntity& record) {
    std::vector<int> set;
    for (int i = 0; i < kAIEntityElementCount; ++i)
      if (record.apElements[i] != nullptr) set.push_back(i);
    return set;
  }
  CAITestWorld world;
  int m_Marker = 0;
  std::vector<SEntity*> m_Spawned;
};

TEST_F(AIEntitySetUp, BindingTwiceChangesNothingAndANewNumberRebinds) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  SEntity* unit = world.SpawnOf(12, kAITestSlot, 3, 3);
  SAIEntity& record = Record(player, unit);
  record.Bind(&player, unit);
  EXPECT_EQ(record.pEntity, unit);
  EXPECT_TRUE(record.eid.SameEntity(unit->Id));
  EXPECT_EQ(record.hSelf.pRecord, &record);
  EXPECT_EQ(record.hSelf.dwUnique, unit->Id.uqId);
  EXPECT_EQ(record.ucOwner, kAITestSlot);
  EXPECT_EQ(player.GetFirstBoundRecord(), &record);
  Give(unit, {ED_MOVE, ED_ATTACK, ED_SQUAREBASE});
  record.SetUpElements();
  CAIE* mover = record.apElements[eAIElementMover];
  ASSERT_NE(mover, nullptr);
  // Same entity, same number: the mover must survive as the same object, and the record must not
  // enter the bound chain a second time, which would show in pBoundNext.
  record.Bind(&player, unit);
  EXPECT_EQ(record.apElements[eAIElementMover], mover);
  EXPECT_EQ(player.GetFirstBoundRecord(), &record);
  EXPECT_EQ(record.pBoundNext, nullptr);
  // The slot holds a new unique number: the record lets the old go.
  unit->Id.uqId += 100;
  record.Bind(&player, unit);
  EXPECT_EQ(record.eid.uqId, unit->Id.uqId);
  EXPECT_EQ(record.hSelf.dwUnique, unit->Id.uqId);
  // Rebinding drops the old entity's elements but makes none for the new one; that takes another
  // SetUpElements.
  EXPECT_EQ(record.apElements[eAIElementMover], nullptr);
  EXPECT_EQ(player.GetFirstBoundRecord(), &record);
  unit->Id.uqId -= 100;
  Strip(unit);
}

TEST_F(AIEntitySetUp, EachRoleGetsItsElementsAndASecondSetUpMakesNoneNew) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  struct SCase {
    DWORD type;
    BYTE owner;
    std::vector<int> data;
    std::vector<int> slots;
  };
  // Roles follow from the data an entity carries, not from its type alone: type 12 stands here
  // twice, and ED_SQUAREBASE makes the difference between no element and a mover.
  const SCase cases[] = {
      // A worker: builder and mover (and its harvester).
      {15, kAITestSlot, {ED_MOVE, ED_BUILD, ED_HARVEST}, {eAIElementHarvester, eAIElementBuilder, eAIElementMover}},
      // A building that trains units, under construction.
      {98, kAITestSlot, {ED_PRODUCE, ED_ONBUILD}, {eAIElementProducer, eAIElementConstruction}},
      // Attack data without a square base: nothing.
      {12, kAITestSlot, {ED_MOVE, ED_ATTACK}, {}},
      {12, kAITestSlot, {ED_MOVE, ED_ATTACK, ED_SQUAREBASE}, {eAIElementMover}},
  };
  for (const SCase& k : cases) {
    SEntity* entity = world.SpawnOf(k.type, k.owner, 5, 5);
    Give(entity, {});
    for (int d : k.data) entity->apData[d] = &m_Marker;
    SAIEntity& record = Record(player, entity);
    record.Bind(&player, entity);
    record.SetUpElements();
    EXPECT_EQ(Slots(record), k.slots) << k.type;
    // The pointers are compared, not just the slot numbers: a second set-up that deleted and
    // remade an element would fill the same slots and still be wrong.
    CAIE* before[kAIEntityElementCount];
    std::copy(std::begin(record.apElements), std::end(record.apElements), before);
    record.SetUpElements();
    for (int i = 0; i < kAIEntityElementCount; ++i) EXPECT_EQ(record.apElements[i], before[i]) << k.type << " " << i;
    if (k.type == 15) {
      EXPECT_NE(dynamic_cast<CAIE_Builder*>(record.apElements[eAIElementBuilder]), nullptr);
    }
    record.Unbind();
    EXPECT_EQ(Slots(record), std::vector<int>{});
    EXPECT_EQ(record.pEntity, nullptr);
    Strip(entity);
  }
}

TEST_F(AIEntitySetUp, KindTwoOfSlotTwelveAndKindThreeWithoutRoles) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  SEntity* neutral = world.SpawnOf(46, 12, 8, 8);
  // The test gives this entity no data, and the construction element comes all the same, from its
  // kind and owner. The kind is set after the spawn but before Bind, which takes the id over into
  // the record.
  neutral->Id.kind = 2;
  SAIEntity& record = Record(player, neutral);
  record.Bind(&player, neutral);
  record.SetUpElements();
  EXPECT_EQ(Slots(record), std::vector<int>{eAIElementConstruction});
  // Kind 3 without OnGather, OnShelter and Move data: nothing, even with
  // Produce data.
  SEntity* object = world.SpawnOf(46, kAITestSlot, 9, 9);
  object->Id.kind = 3;
  Give(object, {ED_PRODUCE});
  SAIEntity& other = Record(player, object);
  other.Bind(&player, object);
  other.SetUpElements();
  EXPECT_EQ(Slots(other), std::vector<int>{});
  Strip(object);
}

TEST_F(AIEntitySetUp, ADeadEntityLosesEveryElementAndGetsNone) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  SEntity* worker = world.SpawnOf(15, kAITestSlot, 6, 6);
  Give(worker, {ED_MOVE, ED_BUILD});
  SAIEntity& record = Record(player, worker);
  record.Bind(&player, worker);
  record.SetUpElements();
  EXPECT_EQ(Slots(record), (std::vector<int>{eAIElementBuilder, eAIElementMover}));
  // A non-zero DeadTime marks the entity dead. The controllers' data is still there, so death
  // overrules the roles that the data would give.
  worker->DeadTime = 10;
  record.SetUpElements();
  EXPECT_EQ(Slots(record), std::vector<int>{});
  record.SetUpElements();
  EXPECT_EQ(Slots(record), std::vector<int>{});
  // A record whose slot holds another unique number is left alone.
  worker->DeadTime = 0;
  // The entity lives again and has its data, but its number no longer fits the one the record was
  // bound to, so the set-up makes nothing for it.
  worker->Id.uqId += 1;
  record.SetUpElements();
  EXPECT_EQ(Slots(record), std::vector<int>{});
  worker->Id.uqId -= 1;
  Strip(worker);
}

TEST_F(AIEntitySetUp, TheBuilderIsBusyWithAJobOrAnAssignment) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  SEntity* worker = world.SpawnOf(15, kAITestSlot, 6, 6);
  SEntity* site = world.SpawnOf(98, kAITestSlot, 12, 12);
  Give(worker, {ED_MOVE, ED_BUILD});
  SAIEntity& record = Record(player, worker);
  record.Bind(&player, worker);
  record.SetUpElements();
  SAIEntity& siteRecord = Record(player, site);
  siteRecord.Bind(&player, site);
  auto* builder = dynamic_cast<CAIE_Builder*>(record.apElements[eAIElementBuilder]);
  ASSERT_NE(builder, nullptr);
  EXPECT_FALSE(builder->IsBusy());
  EXPECT_TRUE(builder->IsIdle());
  // A pending build assignment, no job.
  SAIEntityRef assignment{};
  assignment.ucKind = kAIRefBuildAssignment;
  // The reference lives on the stack, so it has to leave the record's list before the test ends
  // and must never be released or freed.
  AIAddReference(record, &assignment);
  EXPECT_TRUE(builder->IsBusy());
  EXPECT_FALSE(builder->IsIdle());
  AIRemoveReference(record, &assignment);
  EXPECT_FALSE(builder->IsBusy());
  // Being in the idle pool is a reference too, so the busy answer has to look at the kind and not
  // at whether the list is empty.
  SAIEntityRef idle{};
  idle.ucKind = kAIRefIdleWorker;
  AIAddReference(record, &idle);
  EXPECT_FALSE(builder->IsBusy());
  AIRemoveReference(record, &idle);
  // A job.
  SAITestActivity::buildTarget[worker] = site;
  // The current job is asked from the installed activity answers and not kept in the builder, so
  // clearing the map ends the job at once.
  EXPECT_EQ(builder->GetCurrentJob(), site);
  EXPECT_TRUE(builder->IsBusy());
  SAITestActivity::buildTarget.clear();
  // Blocked or a state byte set: not idle.
  builder->SetBlocked(true);
  EXPECT_FALSE(builder->IsIdle());
  EXPECT_FALSE(builder->CanBuild(&world.TypeOf(98)));
  builder->SetBlocked(false);
  record.ucState = 1;
  EXPECT_FALSE(builder->IsIdle());
  record.ucState = 0;
  // The site's builder count follows the link.
  builder->SetSite(&siteRecord);
  EXPECT_EQ(SAIBuilderCalls::siteBuilders[&siteRecord], 1);
  builder->ClearSite();
  EXPECT_EQ(SAIBuilderCalls::siteBuilders[&siteRecord], 0);
  // A second clear has no site to leave, so the count must stay at 0 and not fall to -1.
  builder->ClearSite();
  EXPECT_EQ(SAIBuilderCalls::siteBuilders[&siteRecord], 0);
  // Release hands the worker back only when asked.
  builder->SetSite(&siteRecord);
  // Release gives up the site even with false; the flag decides whether the worker is handed back.
  // The call with true shows that this happens even when no site is left.
  builder->Release(false);
  EXPECT_EQ(SAIBuilderCalls::givenBack, 0);
  EXPECT_EQ(SAIBuilderCalls::siteBuilders[&siteRecord], 0);
  builder->Release(true);
  EXPECT_EQ(SAIBuilderCalls::givenBack, 1);
  // Destroyed with a live owner: the owner hears of it once.
  auto* plan = AINew<CAITestModule>(&player, &player, 100u);
  builder->SetOwner(plan);
  builder->SetSite(&siteRecord);
  // Death makes the next set-up delete the builder, so `builder` must not be used from here on.
  // Its end reports the loss once, without clearing busy, and takes it off the site's count; the
  // second set-up finds the slot empty and reports nothing.
  worker->DeadTime = 3;
  record.SetUpElements();
  EXPECT_EQ(SAIBuilderCalls::lost, 1);
  EXPECT_EQ(SAIBuilderCalls::lostClearingBusy, 0);
  EXPECT_EQ(SAIBuilderCalls::siteBuilders[&siteRecord], 0);
  record.SetUpElements();
  EXPECT_EQ(SAIBuilderCalls::lost, 1);
  plan->Delete();
  Strip(worker);
}

TEST_F(AIEntitySetUp, TheBuilderBuildsTheTypesItsDataListAndStartsThoseItsRequirementsAllow) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  SEntityType& peasant = world.TypeOf(15);
  // A type is shared by the entities spawned from it, so the list is filled here and emptied again
  // at the end of the test.
  peasant.BuildShell->buildableTypes.resize(1);
  peasant.BuildShell->buildableTypes[0].eti.dwUniqueId = 98;
  SEntity* worker = world.SpawnOf(15, kAITestSlot, 6, 6);
  Give(worker, {ED_MOVE, ED_BUILD});
  SAIEntity& record = Record(player, worker);
  record.Bind(&player, worker);
  record.SetUpElements();
  auto* builder = dynamic_cast<CAIE_Builder*>(record.apElements[eAIElementBuilder]);
  ASSERT_NE(builder, nullptr);
  EXPECT_TRUE(builder->CanBuild(&world.TypeOf(98)));
  EXPECT_FALSE(builder->CanBuild(&world.TypeOf(42)));
  EXPECT_FALSE(builder->CanBuild(nullptr));
  SEntityType& hall = world.TypeOf(98);
  // No requirement: what it can build it can start.
  EXPECT_TRUE(builder->CanStartBuild(&hall));
  EXPECT_FALSE(builder->CanStartBuild(&world.TypeOf(42)));
  // The requirement (30 mana) holds for the worker, or not.
  auto* chain = XxxNewStruct<_TgActionChain>(0);
  chain->AddElement(XxxNewStruct<CSpellAction_ManaCheck>(0, 30.0f));
  // The type's shell now holds the chain made here. DeleteActionChain below takes it away through
  // the same pointer, so the type does not carry the requirement further.
  hall.OnBuildShell->pTgAC_Condition.pChain = chain;
  worker->fMaxMana = 100.0f;
  // Exactly the 30 asked for is enough, 29 is not: the check includes its limit.
  worker->fMana = 30.0f;
  EXPECT_TRUE(builder->CanStartBuild(&hall));
  worker->fMana = 29.0f;
  EXPECT_FALSE(builder->CanStartBuild(&hall));
  // CanBuild goes by the list and ignores the requirement; CanStartBuild needs both, and a builder
  // that is not blocked.
  EXPECT_TRUE(builder->CanBuild(&hall));
  // Blocked: never.
  worker->fMana = 30.0f;
  builder->SetBlocked(true);
  EXPECT_FALSE(builder->CanStartBuild(&hall));
  DeleteActionChain(&hall.OnBuildShell->pTgAC_Condition.pChain);
  peasant.BuildShell->buildableTypes.clear();
  Strip(worker);
}

TEST_F(AIEntitySetUp, ASnapshotWalksTheLivingObjectsOfAShrinkingChain) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  CAILinkChain chain;
  std::vector<CAITestModule*> objects;
  for (int i = 0; i < 1200; ++i) {
    auto* object = AINew<CAITestModule>(&player, &player, 100u);
    object->m_dwValue = static_cast<DWORD>(i);
    chain.AddTail(object);
    objects.push_back(object);
  }
  SAIHandleSnapshot snapshot;
  snapshot.Take(chain);
  EXPECT_EQ(snapshot.GetCount(), 1200u);
  std::vector<DWORD> seen;
  int walked = 0;
  // Null starts the walk; NextAlive moves the node on and sets it back to null at the end, which
  // the check after the loop confirms.
  _VElement* node = nullptr;
  while (CAIMassObject* object = snapshot.NextAlive(&node)) {
    auto* module = static_cast<CAITestModule*>(object);
    EXPECT_EQ(node, module);
    seen.push_back(module->m_dwValue);
    // From inside the walk: every third object from here on goes.
    if (walked++ % 2 == 0) {
      // Steps 0, 2, 4 and so on delete the object right after the current one. The walk visits 0
      // and deletes 1, visits 2, visits 3 and deletes 4, visits 5: of every three in a row the
      // middle one goes before the walk reaches it.
      const DWORD doomed = module->m_dwValue + 1;
      if (doomed < objects.size() && objects[doomed] != nullptr) {
        chain.Remove(objects[doomed]);
        objects[doomed]->Delete();
        objects[doomed] = nullptr;
      }
    }
  }
  EXPECT_EQ(node, nullptr);
  // 1200 objects less the 400 middle ones. The formula below gives the values that remain: for i =
  // 5 it is 5 / 2 * 3 + 1 * 2 = 8, the sixth of 0, 2, 3, 5, 6, 8.
  ASSERT_EQ(seen.size(), 800u);
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], static_cast<DWORD>(i / 2 * 3 + i % 2 * 2)) << i;
  for (CAITestModule* object : objects)
    if (object != nullptr) {
      chain.Remove(object);
      object->Delete();
    }
}

// An element factory that throws.
CAIE* AIThrowingFactory(CAIPlayer&, SAIEntity&, SEntity*) { throw CXxxException(XXX_E_FAIL); }

TEST_F(AIEntitySetUp, AnExceptionInTheSetUpIsCountedAndGoesOn) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  SEntity* worker = world.SpawnOf(15, kAITestSlot, 6, 6);
  Give(worker, {ED_MOVE, ED_BUILD});
  AISetElementFactory(eAIElementMover, &AIThrowingFactory);
  SAIEntity& record = Record(player, worker);
  record.Bind(&player, worker);
  const DWORD before = g_dwAIExceptionCount;
  // The guard counts the exception and clears the health flag, then lets it through to the caller;
  // a swallowed exception would fail here.
  EXPECT_THROW(record.SetUpElements(), CXxxException);
  EXPECT_EQ(g_dwAIExceptionCount, before + 1);
  EXPECT_EQ(g_bAIHealthy, 0);
  // The builder made before the throw stands whole; the mover slot is
  // empty.
  EXPECT_NE(dynamic_cast<CAIE_Builder*>(record.apElements[eAIElementBuilder]), nullptr);
  EXPECT_EQ(record.apElements[eAIElementMover], nullptr);
  AISetElementFactory(eAIElementMover, &AITestFactory);
  // The health flag is still 0 here, and the set-up works all the same. It fills the empty mover
  // slot.
  record.SetUpElements();
  EXPECT_EQ(Slots(record), (std::vector<int>{eAIElementBuilder, eAIElementMover}));
  Strip(worker);
}

TEST_F(AIEntitySetUp, ALoadedPlayerHasItsRecordsAndTheBuildersLinksBack) {
  ASSERT_TRUE(LoadTestSyncTable());
  g_aPlayerRecords[kAITestSlot].dwFlags |= kPlayerFlagExisting;
  // The holder is made by hand and hangs in the global table, outside m_Players, so clearing that
  // list does not reach it; DeleteAIPlayers at the end of the test does.
  g_aPlayerRecords[kAITestSlot].pAIHolder = new CAIPlayerHolder(kAITestSlot, nullptr);
  CAIPlayer& saving = *g_aPlayerRecords[kAITestSlot].pAIHolder->GetPlayer();
  AIInstallRecordSteps();
  SEntity* worker = world.SpawnOf(15, kAITestSlot, 6, 6);
  SEntity* site = world.SpawnOf(98, kAITestSlot, 12, 12);
  Give(worker, {ED_MOVE, ED_BUILD});
  Give(site, {ED_ONBUILD});
  // As the first think gives them: every entity its record.
  SEntitySlotIterator all(nullptr);
  while (SEntity* entity = all.Next()) {
    SAIEntity& record = Record(saving, entity);
    record.Bind(&saving, entity);
    record.SetUpElements();
  }
  auto* builder = dynamic_cast<CAIE_Builder*>(Record(saving, worker).apElements[eAIElementBuilder]);
  ASSERT_NE(builder, nullptr);
  builder->SetBlocked(true);
  builder->SetSite(&Record(saving, site));
  const std::vector<BYTE> entry = WrittenEntry();
  ASSERT_EQ(ReadEntry(entry), XXX_OK);
  // The player is taken afresh from the table; `saving` and `builder` belong to the time before
  // the read and are not used after it.
  CAIPlayer& loaded = *g_aPlayerRecords[kAITestSlot].pAIHolder->GetPlayer();
  SAIEntity& record = Record(loaded, worker);
  EXPECT_EQ(record.pEntity, worker);
  EXPECT_EQ(Slots(record), (std::vector<int>{eAIElementBuilder, eAIElementMover}));
  EXPECT_EQ(Slots(Record(loaded, site)), std::vector<int>{eAIElementConstruction});
  auto* again = dynamic_cast<CAIE_Builder*>(record.apElements[eAIElementBuilder]);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->IsBlocked());
  // The site is kept as a handle, which must lead to the loaded player's own record of the site
  // and not to the one it was saved from.
  EXPECT_EQ(again->GetSite().Resolve(), &Record(loaded, site));
  // The bound records in the saved order, and the same bytes again.
  std::vector<SAIEntity*> after;
  for (SAIEntity* at = loaded.GetFirstBoundRecord(); at != nullptr; at = at->pBoundNext) after.push_back(at);
  EXPECT_GE(after.size(), 2u);
  EXPECT_EQ(WrittenEntry(), entry);
  DeleteAIPlayers();
  Strip(worker);
  Strip(site);
}

// The load's walk of the entities starts at slot 2, so the entity in slot
// 1 (which a running game binds from its "created" message) is given its
// saved record by the read of the bound records: bound again, with its
// elements and its place in the saved order, and the same bytes again.
TEST_F(AIEntitySetUp, TheEntityTheLoadsWalkPassesOverGetsItsSavedRecord) {
  ASSERT_TRUE(LoadTestSyncTable());
  g_aPlayerRecords[kAITestSlot].dwFlags |= kPlayerFlagExisting;
  g_aPlayerRecords[kAITestSlot].pAIHolder = new CAIPlayerHolder(kAITestSlot, nullptr);
  CAIPlayer& saving = *g_aPlayerRecords[kAITestSlot].pAIHolder->GetPlayer();
  AIInstallRecordSteps();
  // The world's entity in slot 1, and one the walk visits.
  SEntity* first = &g_pEntityTable[1];
  ASSERT_NE(first->Id.uqId, 0u);
  ASSERT_EQ(first->Id.wId, 1);
  SEntity* second = world.SpawnOf(98, kAITestSlot, 20, 12);
  Give(first, {ED_ONBUILD});
  Give(second, {ED_ONBUILD});
  // The running game: the walk's entities first, slot 1 later from its
  // message.
  SEntitySlotIterator all(nullptr);
  while (SEntity* entity = all.Next()) {
    SAIEntity& record = Record(saving, entity);
    record.Bind(&saving, entity);
    record.SetUpElements();
  }
  // Bound after the walk, so it stands last in the bound chain, which the assertion on
  // saved.back() below makes sure of. A load that simply bound entities by slot would put it
  // elsewhere.
  SAIEntity& late = Record(saving, first);
  late.Bind(&saving, first);
  late.SetUpElements();
  std::vector<WORD> saved;
  // A record's distance from the start of the table is its slot number, so the two orders can be
  // compared across two players whose records lie at different addresses.
  for (SAIEntity* at = saving.GetFirstBoundRecord(); at != nullptr; at = at->pBoundNext)
    saved.push_back(static_cast<WORD>(at - saving.GetEntityRecords()));
  ASSERT_EQ(saved.back(), 1);
  const std::vector<int> elements = Slots(Record(saving, first));
  ASSERT_FALSE(elements.empty());
  const std::vector<BYTE> entry = WrittenEntry();
  ASSERT_EQ(ReadEntry(entry), XXX_OK);
  CAIPlayer& loaded = *g_aPlayerRecords[kAITestSlot].pAIHolder->GetPlayer();
  SAIEntity& record = Record(loaded, first);
  EXPECT_EQ(record.pEntity, first);
  EXPECT_TRUE(record.IsCurrent());
  EXPECT_EQ(Slots(record), elements);
  std::vector<WORD> order;
  for (SAIEntity* at = loaded.GetFirstBoundRecord(); at != nullptr; at = at->pBoundNext)
    order.push_back(static_cast<WORD>(at - loaded.GetEntityRecords()));
  EXPECT_EQ(order, saved);
  EXPECT_EQ(WrittenEntry(), entry);
  DeleteAIPlayers();
  Strip(first);
  Strip(second);
}

// What the set-up hands to the map and power parts, counted.
struct SAISetUpCalls {
  static inline std::vector<SAIEntity*> footprints;
  static inline std::vector<CAIE*> tracked;
  static const SAISetUpLinks& Links() {
    static const SAISetUpLinks s_Links = {[](CAIPlayer&, SAIEntity& record) { footprints.push_back(&record); },
                                          [](CAIPlayer&, CAIE& unit) { tracked.push_back(&unit); }};
    return s_Links;
  }
};

class AIEntitySetUpSteps : public AIEntitySetUp {
 protected:
  void SetUp() override {
    AIEntitySetUp::SetUp();
    AISetElementFactory(eAIElementWorldUnit, &AITestFactory);
    SAISetUpCalls::footprints.clear();
    SAISetUpCalls::tracked.clear();
    AISetSetUpLinks(&SAISetUpCalls::Links());
  }
  void TearDown() override {
    AISetSetUpLinks(nullptr);
    AIEntitySetUp::TearDown();
  }
};

TEST_F(AIEntitySetUpSteps, AChangedSourceHasItsFootprintQueuedAndTheMoverIsUpdated) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  SEntity* unit = world.SpawnOf(12, kAITestSlot, 3, 3);
  Give(unit, {ED_MOVE, ED_PRODUCE});
  SAIEntity& record = Record(player, unit);
  record.Bind(&player, unit);
  record.SetUpElements();
  auto* mover = static_cast<CAITestRoleElement*>(record.apElements[eAIElementMover]);
  auto* producer = static_cast<CAITestRoleElement*>(record.apElements[eAIElementProducer]);
  ASSERT_NE(mover, nullptr);
  ASSERT_NE(producer, nullptr);
  record.SetUpElements();
  // The mover is updated in both set-ups, the one that made it included, which gives 2. The
  // producer is updated in neither.
  EXPECT_EQ(mover->m_iUpdates, 2);
  EXPECT_EQ(producer->m_iUpdates, 0);
  EXPECT_TRUE(SAISetUpCalls::footprints.empty());
  // A source element that reports no change queues nothing.
  AIGiveTestElement(player, record, eAIElementResourceSource);
  record.SetUpElements();
  EXPECT_TRUE(SAISetUpCalls::footprints.empty());
  // One that reports a change has the footprint queued, then goes with the
  // source's data (the entity has none).
  AIGiveTestElement(player, record, eAIElementResourceSource)->m_bSourceChanged = true;
  record.SetUpElements();
  EXPECT_EQ(SAISetUpCalls::footprints, std::vector<SAIEntity*>{&record});
  EXPECT_EQ(record.apElements[eAIElementResourceSource], nullptr);
  record.SetUpElements();
  EXPECT_EQ(SAISetUpCalls::footprints.size(), 1u);
  Strip(unit);
}

// The record step of a new or changed entity queues the footprint of a
// live one once (after its elements); an update and a dead entity queue
// nothing.
TEST_F(AIEntitySetUpSteps, TheSetUpStepOfALiveEntityQueuesItsFootprintOnce) {
  AIInstallRecordSteps();
  CAIPlayer& player = NewPlayer(kAITestSlot);
  SEntity* unit = world.SpawnOf(12, kAITestSlot, 3, 3);
  Give(unit, {ED_MOVE});
  SAIEntity& record = Record(player, unit);
  auto notify = [&](LONG code) {
    // The queue is handed a clone, since `message` ends with this lambda. Processing follows at
    // once, so the counts can be checked after each call.
    CSvMsg_1Entity1Param message(1);
    message.m_eidEntity = unit->Id;
    message.m_lValue = code;
    player.QueueNotification(dynamic_cast<CSvMsg_1Entity1Param*>(message.Clone()));
    player.ProcessNotifications();
  };
  const struct {
    LONG code;
    DWORD deadTime;
    // A running total, not a count per step: 1 after the creation, still 1 after codes 3 and 9, 2
    // after the change, and still 2 when the same change comes for a dead entity.
    std::size_t queued;
  } steps[] = {
      {kAINotifyCreated, 0, 1}, {3, 0, 1}, {9, 0, 1}, {kAINotifyChanged, 0, 2}, {kAINotifyChanged, 5, 2},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.code);
    unit->DeadTime = step.deadTime;
    notify(step.code);
    EXPECT_EQ(SAISetUpCalls::footprints.size(), step.queued);
    for (SAIEntity* queued : SAISetUpCalls::footprints) EXPECT_EQ(queued, &record);
  }
  EXPECT_EQ(record.apElements[eAIElementMover], nullptr);
  unit->DeadTime = 0;
  // Alive again: set up anew and queued.
  notify(kAINotifyCreated);
  EXPECT_EQ(SAISetUpCalls::footprints.size(), 3u);
  EXPECT_NE(record.apElements[eAIElementMover], nullptr);
  record.Unbind();
  Strip(unit);
}

TEST_F(AIEntitySetUpSteps, ARunningPlayersFightingUnitIsTrackedByThePowerPart) {
  const struct {
    const char* what;
    DWORD mode;
    bool fighting;
    bool onWorld;
    bool tracked;
  } cases[] = {
      {"a fighting unit of a running player", kAIModeSelfDriven, true, true, true},
      {"a unit that does not fight", kAIModeSelfDriven, false, true, false},
      {"no world-unit element", kAIModeSelfDriven, true, false, false},
      {"a player of mode 2", kAIModeScenarioDriven, true, true, false},
  };
  for (const auto& c : cases) {
    SAISetUpCalls::tracked.clear();
    CAIPlayer& player = NewPlayer(kAITestSlot);
    player.SetMode(c.mode);
    SEntity* unit = world.SpawnOf(12, kAITestSlot, 3, 3);
    Give(unit, {ED_MOVE});
    if (c.onWorld) Give(unit, {ED_ONWORLD});
    SAIEntity& record = Record(player, unit);
    record.Bind(&player, unit);
    record.SetUpElements();
    // Nothing can be tracked yet: m_bFighting is a flag of the test mover, which this first set-up
    // makes. The flag is set after it, and the second set-up acts on it.
    EXPECT_TRUE(SAISetUpCalls::tracked.empty()) << c.what;
    static_cast<CAITestRoleElement*>(record.apElements[eAIElementMover])->m_bFighting = c.fighting;
    record.SetUpElements();
    // What is handed over is the world-unit element, not the mover that says it fights; a unit
    // without ED_ONWORLD has none to hand over.
    const std::vector<CAIE*> expected =
        c.tracked ? std::vector<CAIE*>{record.apElements[eAIElementWorldUnit]} : std::vector<CAIE*>{};
    EXPECT_EQ(SAISetUpCalls::tracked, expected) << c.what;
    record.Unbind();
    Strip(unit);
    m_Players.clear();
  }
}


}  // namespace
