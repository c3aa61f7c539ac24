/*
 * Follows triggers on an entity from being added, refused or renewed, through stepping, ending,
 * conversion and death, to saving and loading. Tests call the controller through g_pCAOnTrigger
 * and attach either a watched trigger, which logs its hooks and gives preset answers, or an item
 * trigger built from an EntityItemType record. The entity's triggers live in a part in its
 * ED_ONTRIGGER slot, which also holds the item bits that recognise an item already held. The clock
 * moves only by SetTime, so it must be set before the call that stamps or compares a time. The
 * later fixture adds byte-exact checks of the saved record.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/objects/VirtualClassType.h"
#include "core/thinkers/MessageControl.h"
#include "core/errors/XxxLog.h"
#include "core/system/XxxSystem.h"
#include "engine/objects/W3Object.h"
#include "gameserver/server/GameServerComponent.h"
#include "gameserver/rules/EntityTriggers.h"
#include "spells/damage/ManaActions.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/combat/OnDamage.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/EntityItemRegistry.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntitySave.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/WorldStream.h"

namespace {

// A trigger whose hooks and step the test watches and steers.
class CWatchedTrigger : public _EntityTriggerElement {
 public:
  // Keeps a raw pointer to the fixture's log, so the log must outlive the trigger. The creator is
  // left as an empty id.
  CWatchedTrigger(const SEntityType* definition, std::vector<int>* log, int tag)
      : _EntityTriggerElement(definition, EntityId()), m_pLog(log), m_iTag(tag) {}
  // Logs the bare tag and hands back what the test preset. By default it asks for neither a kill
  // nor an end and lets the walk go on.
  bool Step(SEntity*, bool* kill, bool* ended) override {
    m_pLog->push_back(m_iTag);
    *kill = m_bKill;
    *ended = m_bEnd;
    // False stops the walk, so triggers after this one are not stepped in that frame.
    return m_bGoOn;
  }
  // The offsets let one log tell the hooks apart: tag 4 logs 4 for a step, 104 when attached and
  // 204 when detached. Tests that read the log therefore keep their tags below 100.
  void OnAttach(SEntity*) override { m_pLog->push_back(100 + m_iTag); }
  void OnDetach(SEntity*) override { m_pLog->push_back(200 + m_iTag); }
  // True means the death was taken. With 2 charges the first call leaves 1 and reports usedUp
  // false; the second leaves 0, reports it true and still takes the death. At zero, the default,
  // the guard declines and leaves usedUp untouched.
  bool RunDeathGuard(SEntity*, bool* usedUp) override {
    if (m_iCharges == 0) return false;
    *usedUp = --m_iCharges == 0;
    return true;
  }
  std::vector<int>* m_pLog;
  int m_iTag;
  bool m_bKill = false;
  bool m_bEnd = false;
  bool m_bGoOn = true;
  int m_iCharges = 0;
};

// Sets up a fresh world for each test, with four item records lent to ordinary entity types and a
// listener on the server's messages. Derived fixtures must call this SetUp first.
struct OnTriggerTest : ::testing::Test {
  void SetUp() override {
    w = std::make_unique<CAttributeTestWorld>();
    GetEntityItemRegistry().Reset();
    // Registration order matters to tests that look at item bits, since an item's bit follows from
    // its place among those registered.
    for (BYTE kind : {kTriggerKindUnique, kTriggerKindRenew, BYTE(3), kTriggerKindToggle}) MakeItem(ItemOfKind(kind), kind);
    // As the tests below read them, 31 reports a trigger added, 32 one taken away and 33 one
    // renewed. Subscribing before an entity exists means no message of a test is missed.
    for (BYTE b : {BYTE(31), BYTE(32), BYTE(33)}) listener.Subscribe(w->Server()->m_pMessageControl, b);
  }
  void TearDown() override {
    // Frees only the four records made in SetUp. A test that lends a record to another type has to
    // take it back itself.
    for (WORD t : {TT_TREE, TT_GOLDMINE, TT_TOWER, TT_FLYER}) w->World().Type(t).EntityItemType.reset();
    GetTriggerDefinitionTable().BeginGame(0);
    GetEntityItemRegistry().Reset();
    // Triggers registered on a type are given up while the world that holds the types still
    // exists; the world goes last.
    CAOnTrigger::ReleaseTypeTriggers();
    listener.Clear();
    w.reset();
  }
  // Four item types, one per kind, borrowed from the test world's types.
  static WORD ItemOfKind(BYTE kind) {
    switch (kind) {
      case kTriggerKindUnique: return TT_TREE;
      case kTriggerKindRenew: return TT_GOLDMINE;
      case kTriggerKindToggle: return TT_FLYER;
      // Kind 3 has no case of its own and lands here.
      default: return TT_TOWER;
    }
  }
  const SEntityType* Item(BYTE kind) { return &w->World().Type(ItemOfKind(kind)); }
  // The type owns the record while the registry gets a raw pointer to it. Moving the unique_ptr
  // does not move the record, so the returned reference stays valid until the type's
  // EntityItemType is reset or replaced.
  EntityItemType& MakeItem(WORD type, BYTE kind) {
    auto record = std::make_unique<EntityItemType>();
    record->SettleType = kind;
    EntityItemType& ref = *record;
    w->World().Type(type).EntityItemType = std::move(record);
    GetEntityItemRegistry().Register(&ref);
    return ref;
  }
  // Drains the listener, so a call returns just the messages since the previous one. Calling it
  // and dropping the result discards what is pending.
  std::vector<BYTE> Messages() {
    std::vector<BYTE> kinds;
    while (CMessage* m = listener.GetNextMessage(w->Server()->m_pMessageControl)) kinds.push_back(m->type);
    return kinds;
  }
  void SetTime(DWORD ms) { w->Server()->m_iGameTime = static_cast<LONG>(ms); }
  // The bare pointer is meant to be handed straight to AddEntityTrigger; the tests do not delete
  // it, not even when the call answers false.
  CWatchedTrigger* Watched(BYTE kind, int tag) { return new CWatchedTrigger(Item(kind), &log, tag); }

  std::unique_ptr<CAttributeTestWorld> w;
  CMessageControl listener{"TriggerTestListener"};
  // Watched triggers write here through a pointer. Members are destroyed in reverse order, which
  // would take the log before the world, so TearDown resets the world explicitly.
  std::vector<int> log;
};

// The damage and kind triggers of the AOnDamage controller and the arrival
// trigger of creation kind 7 are this controller's item triggers, made with
// the entity's own id; the arrival one lasts as long as the animation of the
// first object of the type's default visual set.
TEST_F(OnTriggerTest, TheDamageKindAndArrivalTriggersAreItemTriggers) {
  w->World().Type(TT_TREE).etiIndex.dwUniqueId = kDamageTriggerTypeUniqueId;
  w->World().Type(TT_TOWER).etiIndex.dwUniqueId = kKindTriggerTypeUniqueId;
  w->World().Type(TT_GOLDMINE).etiIndex.dwUniqueId = kArrivalTriggerTypeUniqueId;
  // Set again after the ids were rewritten, so that the calls below, which name types by unique
  // id, find the borrowed ones.
  SetGlobalEntityTypes(w->World().Types().data(), kTestTypeCount);
  SEntity* unit = w->Spawn(TT_SOLDIER, 5, 5);
  ASSERT_EQ(unit->Id.kind, 1);
  AOnDamage::AddDamageTrigger(unit);
  AOnDamage::AddKindTrigger(unit);
  _EntityTriggerElement* damage = g_pCAOnTrigger->FindEntityTrigger(unit, kDamageTriggerTypeUniqueId);
  ASSERT_NE(damage, nullptr);
  EXPECT_TRUE(damage->m_Creator.SameEntity(unit->Id));
  EXPECT_NE(g_pCAOnTrigger->FindEntityTrigger(unit, kKindTriggerTypeUniqueId), nullptr);
  // A map object (kind 3) gets no kind trigger.
  SEntity* mine = w->Spawn(TT_GOLDMINE, 9, 9, 12);
  ASSERT_EQ(mine->Id.kind, 3);
  AOnDamage::AddKindTrigger(mine);
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerCount(mine), 0);
  // Creation kind 7 with an object of one frame (66 ms).
  CW3Object unloadable;
  CW3ObjectInstance object{&unloadable, 0};
  w->World().Type(TT_SOLDIER).vsDefault.items.resize(1);
  // Points at a local object, so the visual set has to be emptied again before the test returns.
  // It is filled before the creation because the arrival trigger's duration is taken from it then.
  w->World().Type(TT_SOLDIER).vsDefault.items[0].pObject = &object;
  SEntity* arriving = w->World().Manager().CreateEntity(7, w->World().MapEntity(), CellPos{20, 10, 0}, TT_SOLDIER, 1,
                                                        nullptr, 0, nullptr, nullptr, 0.0f);
  ASSERT_NE(arriving, nullptr);
  _EntityTriggerElement* arrival = g_pCAOnTrigger->FindEntityTrigger(arriving, kArrivalTriggerTypeUniqueId);
  ASSERT_NE(arrival, nullptr);
  EXPECT_EQ(arrival->m_dwDuration, 66u);
  // Same type and same visual, but creation kind 1: the arrival trigger hangs on the creation
  // kind, not on the type having an animation.
  SEntity* plain = w->World().Manager().CreateEntity(1, w->World().MapEntity(), CellPos{30, 10, 0}, TT_SOLDIER, 1,
                                                     nullptr, 0, nullptr, nullptr, 0.0f);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(g_pCAOnTrigger->FindEntityTrigger(plain, kArrivalTriggerTypeUniqueId), nullptr);
  w->World().Type(TT_SOLDIER).vsDefault.items.clear();
}

TEST_F(OnTriggerTest, ASecondItemOfEachKindIsRefusedRenewedOrTakesBothAway) {
  SEntity* e = w->Spawn(TT_SOLDIER, 5, 5);
  SetTime(1000);
  ASSERT_TRUE(g_pCAOnTrigger->AddEntityTrigger(e, Watched(kTriggerKindUnique, 1), false));
  ASSERT_TRUE(g_pCAOnTrigger->AddEntityTrigger(e, Watched(kTriggerKindRenew, 2), false));
  ASSERT_TRUE(g_pCAOnTrigger->AddEntityTrigger(e, Watched(kTriggerKindToggle, 4), false));
  EXPECT_EQ(Messages(), (std::vector<BYTE>{31, 31, 31}));
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerCount(e), 3);
  // The clock moves on so that a renewed start time can be told from the original 1000.
  SetTime(1800);
  // Kind 1: refused without a message.
  EXPECT_FALSE(g_pCAOnTrigger->AddEntityTrigger(e, Watched(kTriggerKindUnique, 11), false));
  EXPECT_EQ(Messages(), std::vector<BYTE>{});
  // Kind 2: the held one starts again.
  EXPECT_FALSE(g_pCAOnTrigger->AddEntityTrigger(e, Watched(kTriggerKindRenew, 12), false));
  EXPECT_EQ(Messages(), std::vector<BYTE>{33});
  _EntityTriggerElement* renewed = g_pCAOnTrigger->FindEntityTrigger(e, Item(kTriggerKindRenew)->etiIndex.dwUniqueId);
  ASSERT_NE(renewed, nullptr);
  EXPECT_EQ(renewed->m_dwStartTime, 1800u);
  // Kind 4: the second takes both away.
  EXPECT_FALSE(g_pCAOnTrigger->AddEntityTrigger(e, Watched(kTriggerKindToggle, 14), false));
  EXPECT_EQ(Messages(), std::vector<BYTE>{32});
  // Three were held; the toggle item is gone, while the refused and the renewing attempts changed
  // no count.
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerCount(e), 2);
  // Tags 11, 12 and 14 never appear: a trigger that is refused, that renews another or that
  // cancels another is itself not attached. The 204 is the held toggle trigger being detached.
  EXPECT_EQ(log, (std::vector<int>{101, 102, 104, 204}));
  // Kind 3 keeps no bit: two of them stand side by side.
  EXPECT_TRUE(g_pCAOnTrigger->AddEntityTrigger(e, Watched(3, 5), false));
  EXPECT_TRUE(g_pCAOnTrigger->AddEntityTrigger(e, Watched(3, 6), false));
  EXPECT_EQ(g_pCAOnTrigger->CountEntityTriggers(e, Item(3)->etiIndex.dwUniqueId), 2);
}

TEST_F(OnTriggerTest, RemovingTheLastTriggerReleasesThePart) {
  SEntity* e = w->Spawn(TT_SOLDIER, 5, 5);
  CWatchedTrigger* t = Watched(kTriggerKindUnique, 1);
  g_pCAOnTrigger->AddEntityTrigger(e, t, false);
  ASSERT_NE(g_pCAOnTrigger->GetTriggerPart(e), nullptr);
  g_pCAOnTrigger->RemoveEntityTrigger(e, t);
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerPart(e), nullptr);
  // No empty part stays behind, so code asking for the part of an entity without triggers must be
  // ready for null.
  EXPECT_EQ(e->apData[ED_ONTRIGGER], nullptr);
  // The bit went with it: the same item can be added again.
  EXPECT_TRUE(g_pCAOnTrigger->AddEntityTrigger(e, Watched(kTriggerKindUnique, 2), false));
  EXPECT_NE(g_pCAOnTrigger->GetTriggerPart(e), nullptr);
}

TEST_F(OnTriggerTest, AnAuraNotRenewedWithinATickGoes) {
  SEntity* e = w->Spawn(TT_SOLDIER, 5, 5);
  SetTime(0);
  g_pCAOnTrigger->Run();  // the first check at 0
  SetTime(100);
  CWatchedTrigger* aura = Watched(3, 1);
  aura->m_dwFlags |= kTriggerAura;
  g_pCAOnTrigger->AddEntityTrigger(e, aura, false);
  // Just 499 ms after the check at 0, one short of the 500 ms aura tick, so the auras are not
  // looked at yet.
  SetTime(499);
  g_pCAOnTrigger->Run();
  EXPECT_EQ(g_pCAOnTrigger->m_bAuraTick, 0);
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerCount(e), 1);
  SetTime(500);
  aura->m_dwStartTime = 500;  // renewed in this tick
  g_pCAOnTrigger->Run();
  EXPECT_EQ(g_pCAOnTrigger->m_bAuraTick, 1);
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerCount(e), 1);
  // The start time still reads 500, a whole tick ago, so this tick takes the aura away and, as it
  // was the last trigger, the part with it.
  SetTime(1000);
  g_pCAOnTrigger->Run();
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerCount(e), 0);
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerPart(e), nullptr);
}

// Both item types name the same group in etiStack, so their auras compete by iStackLevel; kind 3
// alone would let them stand side by side.
TEST_F(OnTriggerTest, OfTwoAurasOfOneGroupOnlyTheHigherLevelStays) {
  EntityItemType& low = *w->World().Type(TT_TOWER).EntityItemType;
  low.etiStack = {TT_WORKER, 4242};
  low.iStackLevel = 1;
  EntityItemType& high = MakeItem(TT_ARCHER, 3);
  high.etiStack = {TT_WORKER, 4242};
  high.iStackLevel = 2;
  SEntity* e = w->Spawn(TT_SOLDIER, 5, 5);
  // Both auras are added at the very time of the Run, so age cannot be what removes one of them;
  // only the level differs.
  SetTime(700);
  for (WORD type : {TT_TOWER, TT_ARCHER}) {
    auto* aura = new CWatchedTrigger(&w->World().Type(type), &log, type);
    aura->m_dwFlags |= kTriggerAura;
    g_pCAOnTrigger->AddEntityTrigger(e, aura, false);
  }
  // The group is looked up by the second number of etiStack. A group with no trigger on the entity
  // answers -1, which is below the levels used here.
  EXPECT_EQ(g_pCAOnTrigger->HighestLevel(e, 4242), 2);
  EXPECT_EQ(g_pCAOnTrigger->HighestLevel(e, 99), -1);
  g_pCAOnTrigger->Run();
  ASSERT_EQ(g_pCAOnTrigger->GetTriggerCount(e), 1);
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerPart(e)->GetAt(0)->GetLevel(), 2);
  // TearDown does not cover this type, so the extra record is taken back here.
  w->World().Type(TT_ARCHER).EntityItemType.reset();
}

TEST_F(OnTriggerTest, ATriggerThatEndsStopsTheWalkUntilTheNextFrame) {
  SEntity* e = w->Spawn(TT_SOLDIER, 5, 5);
  CWatchedTrigger* first = Watched(3, 1);
  CWatchedTrigger* second = Watched(3, 2);
  g_pCAOnTrigger->AddEntityTrigger(e, first, false);
  g_pCAOnTrigger->AddEntityTrigger(e, second, false);
  first->m_bEnd = true;
  // Drops the attach entries 101 and 102, leaving only what the walk logs.
  log.clear();
  g_pCAOnTrigger->StepTriggers(e);
  // The first trigger is stepped and then detached; the missing 2 shows that the walk stopped
  // there rather than going on over a list that had just changed.
  EXPECT_EQ(log, (std::vector<int>{1, 201}));
  log.clear();
  g_pCAOnTrigger->StepTriggers(e);
  EXPECT_EQ(log, std::vector<int>{2});
  // A false answer ends the walk too, and a kill request kills the entity.
  second->m_bGoOn = false;
  // Added behind the second one, so a 3 in the log would mean the walk went on after the false
  // answer.
  CWatchedTrigger* third = Watched(3, 3);
  g_pCAOnTrigger->AddEntityTrigger(e, third, false);
  log.clear();
  g_pCAOnTrigger->StepTriggers(e);
  EXPECT_EQ(log, std::vector<int>{2});
  second->m_bGoOn = true;
  second->m_bKill = true;
  g_pCAOnTrigger->StepTriggers(e);
  EXPECT_TRUE(g_pCADie->IsDying(e));
  // The kill carries a kind of its own, which the death controller keeps and which tells this
  // death from others.
  EXPECT_EQ(g_pCADie->GetTargetType(e), kTriggerKillKind);
}

TEST_F(OnTriggerTest, ATimedTriggerEndsAfterItsDuration) {
  MakeItem(TT_WORKER, 3);
  // AddTimedItemTrigger takes no item type; it relies on the type with this unique id, which must
  // also have an item record. Both are in place before the call.
  w->World().Type(TT_WORKER).etiIndex.dwUniqueId = kTimedTriggerTypeUniqueId;
  SetGlobalEntityTypes(&w->World().Type(0), kTestTypeCount);
  SEntity* e = w->Spawn(TT_SOLDIER, 5, 5);
  SetTime(2000);
  _EntityTriggerElement* timed = g_pCAOnTrigger->AddTimedItemTrigger(e, 1000);
  ASSERT_NE(timed, nullptr);
  EXPECT_EQ(timed->m_dwDuration, 1000u);
  // The end is 2000 + 1000 = 3000. At 2999 the trigger still stands, and at exactly 3000 it goes,
  // so the limit itself counts as over.
  SetTime(2999);
  g_pCAOnTrigger->StepTriggers(e);
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerCount(e), 1);
  SetTime(3000);
  g_pCAOnTrigger->StepTriggers(e);
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerCount(e), 0);
  // The borrowed worker type gets its old id back and loses its record, and the global table is
  // set once more so that it agrees.
  w->World().Type(TT_WORKER).EntityItemType.reset();
  w->World().Type(TT_WORKER).etiIndex.dwUniqueId = TestTypeUniqueId(TT_WORKER);
  SetGlobalEntityTypes(&w->World().Type(0), kTestTypeCount);
}

TEST_F(OnTriggerTest, NewEntitiesGetCopiesOfTheTypesTriggersUnlessLoading) {
  SEntityType& type = w->World().Type(TT_SOLDIER);
  ASSERT_NE(g_pCAOnTrigger->AddItemTypeTrigger(&type, Item(kTriggerKindUnique)), nullptr);
  XxxStaticSystem().log.TearDown();
  // A type without an EntityItemType cannot become a trigger: the call answers null and adds
  // nothing, so the soldier below still gets one copy.
  EXPECT_EQ(g_pCAOnTrigger->AddItemTypeTrigger(&type, &w->World().Type(TT_WORKER)), nullptr);  // no record
  // The designer's message names both types in the log.
  EXPECT_NE(XxxMainLogText().find("Soldier re akarsz ratenni Worker -t akinek nincs EntityItemType -ja"),
            std::string::npos);
  XxxStaticSystem().log.TearDown();
  SEntity* e = w->Spawn(TT_SOLDIER, 5, 5);
  ASSERT_EQ(g_pCAOnTrigger->GetTriggerCount(e), 1);
  const _EntityTriggerElement* copy = g_pCAOnTrigger->GetTriggerPart(e)->GetAt(0);
  EXPECT_NE(copy->m_dwFlags & kTriggerCopiedFromType, 0u);
  EXPECT_TRUE(copy->m_Creator.SameEntity(e->Id));
  // This flag is global, so it is raised only around the one Spawn; left on, entities made later
  // would get no copies either.
  g_bLoadingGameState = true;
  SEntity* loaded = w->Spawn(TT_SOLDIER, 6, 6);
  g_bLoadingGameState = false;
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerCount(loaded), 0);
  // Nor does an entity a save makes again: its triggers are the saved ones.
  g_bRecreatingEntity = true;
  SEntity* recreated = w->Spawn(TT_SOLDIER, 7, 7);
  g_bRecreatingEntity = false;
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerCount(recreated), 0);
}

// After a load the remap table stays for what reads saved ids later, but
// the game is loading no more: an entity made then gets copies of its
// type's triggers as in a game never saved. The entity the load made
// again holds only what it held at the save.
TEST_F(OnTriggerTest, AnEntityMadeAfterALoadGetsCopiesOfTheTypesTriggers) {
  SEntityType& type = w->World().Type(TT_SOLDIER);
  ASSERT_NE(g_pCAOnTrigger->AddItemTypeTrigger(&type, Item(kTriggerKindUnique)), nullptr);
  SEntity* kept = w->Spawn(TT_SOLDIER, 5, 5);
  ASSERT_EQ(g_pCAOnTrigger->GetTriggerCount(kept), 1);
  // Taking the copy off before the save is what makes the test tell: a trigger on the loaded
  // entity could then come only from copying the type's triggers again.
  g_pCAOnTrigger->RemoveEntityTrigger(kept, g_pCAOnTrigger->GetTriggerPart(kept)->GetAt(0));
  // The id is copied out because the reload makes the entity again; from then on the old pointer
  // is not used.
  const EntityId keptId = kept->Id;
  ASSERT_EQ(w->ReloadServer(), 0u);
  ASSERT_NE(g_pLoadRemap, nullptr);
  EXPECT_FALSE(g_bLoadingGameState);
  EntityId loadedId = keptId;
  // Turns the saved id into the id of the remade entity, in place, and Resolve then finds that
  // entity.
  RemapEntityId(g_pLoadRemap, &loadedId);
  SEntity* loaded = loadedId.Resolve();
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerCount(loaded), 0);
  SEntity* made = w->Spawn(TT_SOLDIER, 8, 8);
  ASSERT_EQ(g_pCAOnTrigger->GetTriggerCount(made), 1);
  EXPECT_NE(g_pCAOnTrigger->GetTriggerPart(made)->GetAt(0)->m_dwFlags & kTriggerCopiedFromType, 0u);
}

TEST_F(OnTriggerTest, TheDeathGuardTakesTheDeathWhileItHasCharges) {
  SEntity* e = w->Spawn(TT_SOLDIER, 5, 5);
  CWatchedTrigger* guard = Watched(3, 1);
  guard->m_iCharges = 2;
  g_pCAOnTrigger->AddEntityTrigger(e, guard, false);
  g_pCADie->Kill(e, 0, 0, nullptr, 255);
  EXPECT_FALSE(g_pCADie->IsDying(e));
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerCount(e), 1);
  // The guard takes this death as well, although it spends the last charge; only the third Kill
  // goes through.
  g_pCADie->Kill(e, 0, 0, nullptr, 255);  // the last charge: the trigger goes
  EXPECT_FALSE(g_pCADie->IsDying(e));
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerCount(e), 0);
  g_pCADie->Kill(e, 0, 0, nullptr, 255);
  EXPECT_TRUE(g_pCADie->IsDying(e));
  // A forced kill never asks the guard.
  SEntity* f = w->Spawn(TT_SOLDIER, 7, 7);
  CWatchedTrigger* other = Watched(3, 2);
  other->m_iCharges = 5;
  g_pCAOnTrigger->AddEntityTrigger(f, other, false);
  g_pCADie->ForceKill(f, 0);
  EXPECT_TRUE(g_pCADie->IsDying(f));
  // Still five charges, so the forced kill passed the guard by instead of using it up.
  EXPECT_EQ(other->m_iCharges, 5);
}

TEST_F(OnTriggerTest, ConvertingCarriesTheTriggersNotCopiedFromTheType) {
  SEntity* e = w->World().Manager().CreateEntityAt(1, w->World().MapEntity(), CellPos{20, 20, 0}, TT_SOLDIER, 1,
                                                   nullptr, 0, nullptr, 0.0f);
  ASSERT_NE(e, nullptr);
  CWatchedTrigger* carried = Watched(kTriggerKindUnique, 1);
  // Marked as a type copy by hand. The soldier type has no triggers of its own in this test, so
  // the new entity's count of one can only be the carried trigger.
  CWatchedTrigger* copied = Watched(3, 2);
  copied->m_dwFlags |= kTriggerCopiedFromType;
  g_pCAOnTrigger->AddEntityTrigger(e, carried, false);
  g_pCAOnTrigger->AddEntityTrigger(e, copied, false);
  SEntity* made = g_pCADie->ConvertOwner(e, 3);
  ASSERT_NE(made, e);
  ASSERT_EQ(g_pCAOnTrigger->GetTriggerCount(made), 1);
  // The very same object moves over; it is not cloned. That is why its owner has to be set anew.
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerPart(made)->GetAt(0), carried);
  EXPECT_EQ(carried->m_pOwner, made);
  // The bit must be set in the new part too, or a second item of kind 1 would be accepted on the
  // converted entity.
  EXPECT_TRUE(g_pCAOnTrigger->GetTriggerPart(made)->HasItemBit(carried->GetItemKey()));
}

TEST_F(OnTriggerTest, CancelTriggersTakesThoseMarkedToStopOrAllWhileMorphing) {
  SEntity* e = w->Spawn(TT_SOLDIER, 5, 5);
  CWatchedTrigger* stops = Watched(3, 1);
  stops->m_dwFlags |= kTriggerStopsWithActivities;
  g_pCAOnTrigger->AddEntityTrigger(e, stops, false);
  g_pCAOnTrigger->AddEntityTrigger(e, Watched(3, 2), false);
  g_pCAOnTrigger->CancelTriggers(e);
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerCount(e), 1);
  // The switch sits on the controller and not on the entity, so it is put back right after the
  // call. While it is set, the unmarked trigger goes as well.
  g_pCAOnTrigger->m_bMorphing = 1;
  g_pCAOnTrigger->CancelTriggers(e);
  g_pCAOnTrigger->m_bMorphing = 0;
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerCount(e), 0);
}

// The item bits are the positions of the table of trigger definitions:
// its fixed definitions first, then the item types in the order they were
// registered.
TEST_F(OnTriggerTest, ItemBitsAreThePositionsOfTheTriggerDefinitionTable) {
  GetTriggerDefinitionTable().BeginGame(5);
  // Registered again after BeginGame(5), in this order, which gives them positions 5, 6, 7 and 8.
  for (BYTE kind : {kTriggerKindUnique, kTriggerKindRenew, BYTE(3), kTriggerKindToggle})
    GetEntityItemRegistry().Register(Item(kind)->EntityItemType.get());
  SEntity* e = w->Spawn(TT_SOLDIER, 5, 5);
  _EntityTriggerElement* held = g_pCAOnTrigger->AddItemTrigger(e, Item(kTriggerKindUnique), e->Id, nullptr, nullptr);
  ASSERT_NE(held, nullptr);
  // Bits 0 to 4 belong to the fixed definitions: the first item has bit 5.
  EXPECT_EQ(held->GetItemKey(), 0x2000);
  // Bit 5 lies in byte 5 / 8 = 0 with mask 1 << 5 = 0x20. The key puts the mask in its high byte
  // and the byte index in the low one, hence 0x2000.
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerPart(e)->m_abItemBits[0], 0x20);
  EXPECT_EQ(g_pCAOnTrigger->AddItemTrigger(e, Item(kTriggerKindUnique), e->Id, nullptr, nullptr), nullptr);
  _EntityTriggerElement* toggle = g_pCAOnTrigger->AddItemTrigger(e, Item(kTriggerKindToggle), e->Id, nullptr, nullptr);
  ASSERT_NE(toggle, nullptr);
  // Position 8 gives byte 8 / 8 = 1 and mask 1 << 0 = 1.
  EXPECT_EQ(toggle->GetItemKey(), 0x0101);  // the fourth item: byte 1, mask 1
}

// The set holds 1,024 bits: the item that gets the last one is told apart
// as before; the next gets none, so it can be held more than once.
TEST_F(OnTriggerTest, AnItemPastTheLastBitGetsNoneAndIsNotRefused) {
  // With 1,023 fixed definitions the next registered item takes position 1023, the last one that
  // fits, and the one after it would need 1024.
  GetTriggerDefinitionTable().BeginGame(1023);
  GetEntityItemRegistry().Register(Item(kTriggerKindUnique)->EntityItemType.get());
  auto beyond = std::make_unique<EntityItemType>();
  beyond->SettleType = kTriggerKindUnique;
  SEntityType& late = w->World().Type(TT_GOLDMINE);
  // Holds the type's original record aside, since assigning the new one would otherwise free it;
  // it goes back at the end of the test.
  std::unique_ptr<EntityItemType> kept = std::move(late.EntityItemType);
  late.EntityItemType = std::move(beyond);
  GetEntityItemRegistry().Register(late.EntityItemType.get());
  DWORD byteIndex = 0;
  BYTE mask = 0;
  ASSERT_TRUE(GetEntityItemRegistry().GetBit(Item(kTriggerKindUnique)->EntityItemType.get(), &byteIndex, &mask));
  // 1023 = 127 * 8 + 7, so the bit is the top one of the last byte.
  EXPECT_EQ(byteIndex, 127u);
  EXPECT_EQ(mask, 0x80);
  EXPECT_FALSE(GetEntityItemRegistry().GetBit(late.EntityItemType.get(), &byteIndex, &mask));
  SEntity* e = w->Spawn(TT_SOLDIER, 5, 5);
  ASSERT_NE(g_pCAOnTrigger->AddItemTrigger(e, Item(kTriggerKindUnique), e->Id, nullptr, nullptr), nullptr);
  EXPECT_EQ(g_pCAOnTrigger->AddItemTrigger(e, Item(kTriggerKindUnique), e->Id, nullptr, nullptr), nullptr);
  EXPECT_NE(g_pCAOnTrigger->AddItemTrigger(e, &late, e->Id, nullptr, nullptr), nullptr);
  EXPECT_NE(g_pCAOnTrigger->AddItemTrigger(e, &late, e->Id, nullptr, nullptr), nullptr);
  // One trigger of the item with a bit, whose second try was refused, and two of the item without
  // one, although both items are of kind 1.
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerCount(e), 3);
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerPart(e)->m_abItemBits[127], 0x80);
  late.EntityItemType = std::move(kept);
}

}  // namespace

namespace {

// Appends the low byte first: 0xA1A2A3A4 becomes A4, A3, A2, A1.
void TriggerPutU32(std::vector<BYTE>& out, DWORD v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// Adds one soldier holding a single item trigger of kind 1, stamped at 1000, along with helpers
// that save and load that entity's data. The trigger pointer must not be used once the trigger is
// removed, so tests copy what they need beforehand.
struct TriggerRecordTest : OnTriggerTest {
  void SetUp() override {
    OnTriggerTest::SetUp();
    e = w->Spawn(TT_SOLDIER, 5, 5);
    // Two different words with four different bytes each, so that a swapped order or a dropped
    // word shows in the saved bytes.
    e->dwSavedWord = 0xA1A2A3A4;
    e->dwKeptWord = 0xB1B2B3B4;
    SetTime(1000);
    trigger = g_pCAOnTrigger->AddItemTrigger(e, Item(kTriggerKindUnique), e->Id, nullptr, nullptr);
  }
  std::vector<BYTE> Record() {
    CWorldStream out(1);
    g_pCAOnTrigger->SerializeEntityData(e, out);
    return out.GetBuffer();
  }
  // Loads over the fixture's entity and returns 0, or the code of the exception thrown. A size
  // below that of the vector cuts the record short.
  DWORD Read(const std::vector<BYTE>& bytes, std::size_t size) {
    CWorldStream in(3, bytes.data(), size);
    try {
      g_pCAOnTrigger->SerializeEntityData(e, in);
    } catch (CXxxException& x) {
      return x.GetCode();
    }
    return 0;
  }
  SEntity* e = nullptr;
  _EntityTriggerElement* trigger = nullptr;
};

TEST_F(TriggerRecordTest, TheTriggerChainHasItsByteLayout) {
  ASSERT_NE(trigger, nullptr);
  // LastId (the entity's own id here).
  std::vector<BYTE> expected = {static_cast<BYTE>(e->LastId.kind), 0, static_cast<BYTE>(e->LastId.wId),
                                static_cast<BYTE>(e->LastId.wId >> 8)};
  TriggerPutU32(expected, e->LastId.uqId);
  TriggerPutU32(expected, 0xA1A2A3A4);
  TriggerPutU32(expected, 0xB1B2B3B4);
  expected.push_back(1);  // has triggers
  // The text has 21 characters; the array fills the remaining three bytes with zeros, which are
  // part of the fixed 24-byte field.
  const char name[24] = "_EntityTriggerChain()";
  expected.insert(expected.end(), name, name + 24);
  TriggerPutU32(expected, 1000);  // version
  TriggerPutU32(expected, 1);     // count
  TriggerPutU32(expected, trigger->m_Handle.id);
  for (int i = 0; i < 4; ++i) TriggerPutU32(expected, 1000);  // created, start, two stamps
  expected.insert(expected.end(), 4 * 6, 0);  // last firing, interval, limit, count, flags, duration
  expected.push_back(static_cast<BYTE>(e->Id.kind));  // creator
  expected.push_back(0);
  expected.push_back(static_cast<BYTE>(e->Id.wId));
  expected.push_back(static_cast<BYTE>(e->Id.wId >> 8));
  TriggerPutU32(expected, e->Id.uqId);
  TriggerPutU32(expected, 0);  // no action chain
  TriggerPutU32(expected, TestTypeUniqueId(TT_TREE));  // the item type
  TriggerPutU32(expected, TT_TREE);
  // 17 is the id (8), two words (8) and the flag byte; 32 is the name (24), version and count. The
  // rest is the one trigger record.
  ASSERT_EQ(expected.size(), 17u + 32u + kTriggerRecordSize);
  EXPECT_EQ(Record(), expected);
  // Without triggers: the entity words and a zero flag.
  g_pCAOnTrigger->RemoveEntityTrigger(e, trigger);
  g_pCAOnTrigger->AddEntityTrigger(e, Watched(3, 1), false);
  g_pCAOnTrigger->RemoveEntityTrigger(e, g_pCAOnTrigger->GetTriggerPart(e)->GetAt(0));
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerPart(e), nullptr);
}

TEST_F(TriggerRecordTest, ReloadingRebuildsTheItemBits) {
  const std::vector<BYTE> saved = Record();
  const DWORD uid = trigger->m_Handle.id;
  const WORD key = trigger->GetItemKey();
  g_pCAOnTrigger->RemoveEntityTrigger(e, trigger);
  ASSERT_EQ(g_pCAOnTrigger->GetTriggerPart(e), nullptr);
  Messages();
  // A later clock, so that a start time taken anew on loading would read 5000.
  SetTime(5000);
  ASSERT_EQ(Read(saved, saved.size()), 0u);
  ASSERT_EQ(g_pCAOnTrigger->GetTriggerCount(e), 1);
  const _EntityTriggerElement* loaded = g_pCAOnTrigger->GetTriggerPart(e)->GetAt(0);
  EXPECT_EQ(loaded->m_dwStartTime, 1000u);  // kept, not restarted
  EXPECT_EQ(loaded->m_Handle.id, uid);
  // The record holds no item bits, so this one must have been worked out again from the loaded
  // item type.
  EXPECT_TRUE(g_pCAOnTrigger->GetTriggerPart(e)->HasItemBit(key));
  EXPECT_EQ(Record(), saved);
  // The bit refuses a second one of kind 1 again.
  EXPECT_EQ(g_pCAOnTrigger->AddItemTrigger(e, Item(kTriggerKindUnique), e->Id, nullptr, nullptr), nullptr);
}

TEST_F(TriggerRecordTest, EveryCutOrBadRecordFailsWithItsCodeAndAttachesNothing) {
  const std::vector<BYTE> saved = Record();
  // Loaded over an entity holding another trigger, which a bad record must
  // leave in place.
  g_pCAOnTrigger->RemoveEntityTrigger(e, trigger);
  g_pCAOnTrigger->AddEntityTrigger(e, Watched(3, 7), false);
  const std::vector<BYTE> before = Record();
  // Tries every shorter length, from no bytes at all to one byte missing.
  for (std::size_t size = 0; size < saved.size(); ++size) {
    ASSERT_EQ(Read(saved, size), XXX_E_STREAMREAD) << size;
    // An unchanged record after each failure shows that the held trigger was neither dropped nor
    // partly overwritten by the read.
    ASSERT_EQ(Record(), before) << size;
  }
  const struct {
    const char* what;
    // Offset into the saved bytes: the flag follows 8 + 4 + 4 = 16 bytes, the name starts at 17,
    // the version at 17 + 24 = 41 and the count at 45. The version's low byte 0xE8 becomes 0xE9,
    // making 1001 out of 1000. A count of 2 promises a second record, so the read runs out of
    // bytes.
    std::size_t at;
    BYTE value;
    DWORD code;
  } bad[] = {
      {"has-triggers flag 3", 16, 3, XXX_E_BADFORMAT},
      {"class name", 17, 'x', XXX_E_BADFORMAT},
      {"version", 41, 0xE9, XXX_E_BADVERSION},
      {"count past the bytes", 45, 2, XXX_E_STREAMREAD},
  };
  for (const auto& c : bad) {
    std::vector<BYTE> bytes = saved;
    bytes[c.at] = c.value;
    EXPECT_EQ(Read(bytes, bytes.size()), c.code) << c.what;
    EXPECT_EQ(Record(), before) << c.what;
  }
}

// A trigger holding a visual of its own (an effect's) saves it behind its
// record, flagged by the "has triggers" byte 2; loading gives it back.
TEST_F(TriggerRecordTest, AnEffectsOwnVisualIsSavedBehindItsRecord) {
  ASSERT_NE(trigger, nullptr);
  const std::vector<BYTE> plain = Record();
  trigger->m_pVisual = std::make_unique<SVisualSet>();
  trigger->m_pVisual->iLightSource = 7;
  trigger->m_pVisual->dwFlags = SVisualSet::kRandomItem;
  // The item must exist before items[0] is written to below.
  trigger->m_pVisual->ResizeItems(1, false);
  trigger->m_pVisual->items[0].iAnimIndex = 3;
  trigger->m_pVisual->items[0].fChance = 0.5f;
  trigger->m_pVisual->items[0].ucFlags = 1;
  // The entry without a visual, its flag byte 2, then the visual part.
  std::vector<BYTE> expected = plain;
  expected[16] = kEntityTriggersWithVisuals;
  expected.push_back(0xAA);
  TriggerPutU32(expected, 7);           // light source
  TriggerPutU32(expected, 2);           // flags
  TriggerPutU32(expected, 1);           // one item
  TriggerPutU32(expected, 3);           // its animation
  TriggerPutU32(expected, 0);           // no object name
  TriggerPutU32(expected, 0x3F000000);  // chance 0.5
  expected.push_back(1);                // item flags
  TriggerPutU32(expected, 0);           // no sub-items
  const std::vector<BYTE> saved = Record();
  ASSERT_EQ(saved, expected);
  g_pCAOnTrigger->RemoveEntityTrigger(e, trigger);
  ASSERT_EQ(Read(saved, saved.size()), 0u);
  ASSERT_EQ(g_pCAOnTrigger->GetTriggerCount(e), 1);
  const _EntityTriggerElement* loaded = g_pCAOnTrigger->GetTriggerPart(e)->GetAt(0);
  ASSERT_NE(loaded->m_pVisual, nullptr);
  EXPECT_EQ(loaded->m_pVisual->iLightSource, 7);
  ASSERT_EQ(loaded->m_pVisual->GetCount(), 1);
  EXPECT_EQ(loaded->m_pVisual->items[0].iAnimIndex, 3);
  EXPECT_EQ(loaded->m_pVisual->items[0].fChance, 0.5f);
  EXPECT_EQ(Record(), saved);
  // An entry of the old form (flag 1) loads without a visual.
  ASSERT_EQ(Read(plain, plain.size()), 0u);
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerPart(e)->GetAt(0)->m_pVisual, nullptr);
  EXPECT_EQ(Record(), plain);
  // A cut visual part, another tag and a flag byte of 3 fail and leave the
  // loaded trigger as it was.
  for (std::size_t size = plain.size(); size < saved.size(); ++size) {
    // This starts with the complete trigger record and nothing behind it. Flag byte 2 promises a
    // visual part, so even that length counts as cut.
    ASSERT_EQ(Read(saved, size), XXX_E_STREAMREAD) << size;
    ASSERT_EQ(Record(), plain) << size;
  }
  std::vector<BYTE> bad = saved;
  // The index equal to the plain size is the first byte past the ordinary entry, where the visual
  // part's tag sits.
  bad[plain.size()] = 0xA9;
  EXPECT_EQ(Read(bad, bad.size()), XXX_E_BADFORMAT);
  bad = saved;
  bad[16] = 3;
  EXPECT_EQ(Read(bad, bad.size()), XXX_E_BADFORMAT);
  EXPECT_EQ(Record(), plain);
}

TEST_F(TriggerRecordTest, TheActionChainIsSavedInPlaceWithWhatItsElementsKeep) {
  ASSERT_NE(trigger, nullptr);
  // The chain is replaced by a new one. Deleting is fine when there is none, as delete does
  // nothing on null.
  delete trigger->m_pActionChain;
  trigger->m_pActionChain = new _TgActionChain();
  auto* mana = XxxNewStruct<CSpellAction_ManaChange>(0, -4.0f);
  trigger->m_pActionChain->AddElement(mana);
  trigger->m_pActionChain->dwChainKind = 6;
  // Changed after it was given: the saved game keeps the change.
  mana->fAmount = -9.0f;
  const std::vector<BYTE> saved = Record();
  // The chain sits between the creator's id and the item type.
  std::vector<BYTE> chain;
  TriggerPutU32(chain, 1);  // present
  TriggerPutU32(chain, 6);  // kind
  // Classes are saved as positions in the virtual class table, so the expected numbers are looked
  // up and not written out.
  TriggerPutU32(chain, g_VirtualClassTypes.FindIndex("_VElementChain"));
  TriggerPutU32(chain, 1);
  TriggerPutU32(chain, g_VirtualClassTypes.FindIndex("CSpellAction_ManaChange"));
  for (int i = 0; i < 3; ++i) TriggerPutU32(chain, 0);
  // Exponent 130 gives 2^3 = 8, and 8 * 1.125 = 9 with the sign bit set.
  TriggerPutU32(chain, 0xC1100000u);  // -9.0f
  // Minus 4 because the record size already counts the word saying whether a chain is present, and
  // the expected chain bytes include that word again.
  ASSERT_EQ(saved.size(), 17u + 32u + kTriggerRecordSize + chain.size() - 4);
  // 49 is the 17 + 32 bytes ahead of the record. Within it the chain follows the handle (4), four
  // times (16), six further words (24) and the creator's id (8), which is 52.
  EXPECT_EQ(std::vector<BYTE>(saved.begin() + 49 + 52, saved.begin() + 49 + 52 + static_cast<long>(chain.size())),
            chain);
  g_pCAOnTrigger->RemoveEntityTrigger(e, trigger);
  ASSERT_EQ(Read(saved, saved.size()), 0u);
  ASSERT_EQ(g_pCAOnTrigger->GetTriggerCount(e), 1);
  const _EntityTriggerElement* loaded = g_pCAOnTrigger->GetTriggerPart(e)->GetAt(0);
  ASSERT_NE(loaded->m_pActionChain, nullptr);
  EXPECT_EQ(loaded->m_pActionChain->dwChainKind, 6u);
  auto* again = dynamic_cast<CSpellAction_ManaChange*>(loaded->m_pActionChain->GetElementAt(0));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->fAmount, -9.0f);
  EXPECT_EQ(Record(), saved);
  // A chain whose element class names nothing fails the whole block.
  std::vector<BYTE> bad = saved;
  // Sixteen bytes into the chain, after the present word, the kind, the chain's class and the
  // element count, stands the class of the first element.
  bad[49 + 52 + 16] = 0xEE;
  bad[49 + 52 + 17] = 0xEE;
  const std::vector<BYTE> before = Record();
  EXPECT_EQ(Read(bad, bad.size()), XXX_E_BADFORMAT);
  EXPECT_EQ(Record(), before);
}

// A saved definition that names no item type of this game loads as a
// trigger without one: the entity keeps it with its id, and it neither holds
// a bit nor fires.
TEST_F(TriggerRecordTest, ADefinitionNamingNoItemTypeLoadsAsNone) {
  std::vector<BYTE> saved = Record();
  const DWORD uid = trigger->m_Handle.id;
  g_pCAOnTrigger->RemoveEntityTrigger(e, trigger);
  // With no action chain its word takes the four bytes at 52, so the item type's unique id and
  // index are the eight bytes from 56. Both are overwritten.
  for (std::size_t i = 0; i < 8; ++i) saved[49 + 56 + i] = 0x77;
  ASSERT_EQ(Read(saved, saved.size()), 0u);
  ASSERT_EQ(g_pCAOnTrigger->GetTriggerCount(e), 1);
  const _EntityTriggerElement* loaded = g_pCAOnTrigger->GetTriggerPart(e)->GetAt(0);
  EXPECT_EQ(loaded->m_pDefinition, nullptr);
  EXPECT_EQ(loaded->m_pActionChain, nullptr);
  EXPECT_EQ(loaded->m_Handle.id, uid);
  EXPECT_EQ(loaded->m_dwStartTime, 1000u);
  // The whole set must be clear: without a definition there is no item to mark as held.
  for (BYTE byte : g_pCAOnTrigger->GetTriggerPart(e)->m_abItemBits) ASSERT_EQ(byte, 0);
  // Saved again, it names no definition.
  const std::vector<BYTE> again = Record();
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(again[49 + 52 + i], 0) << i;
  // The item of kind 1 is not held: it is taken.
  EXPECT_NE(g_pCAOnTrigger->AddItemTrigger(e, Item(kTriggerKindUnique), e->Id, nullptr, nullptr), nullptr);
}

}  // namespace

namespace {

TEST_F(OnTriggerTest, TheRemovableItemAndTheAttackTargetsMarkAreTakenOffByTheirIds) {
  // Two item types take over the unique ids that the two removal calls look for, so the watched
  // triggers made from them below count as those items.
  w->World().Type(TT_TREE).etiIndex.dwUniqueId = kRemovableItemUniqueId;
  w->World().Type(TT_GOLDMINE).etiIndex.dwUniqueId = kAttackTargetTriggerUniqueId;
  SetGlobalEntityTypes(&w->World().Type(0), kTestTypeCount);
  SEntity* holder = w->Spawn(TT_SOLDIER, 5, 5);
  SEntity* attacker = w->Spawn(TT_SOLDIER, 8, 8, 2);
  SEntity* marked = w->Spawn(TT_SOLDIER, 11, 11);
  SetTime(1000);
  ASSERT_TRUE(g_pCAOnTrigger->AddEntityTrigger(holder, Watched(kTriggerKindUnique, 1), false));
  // A trigger of another item on the same entity, to show that only the one with the named id is
  // taken off.
  ASSERT_TRUE(g_pCAOnTrigger->AddEntityTrigger(holder, Watched(3, 2), false));
  g_pCAOnTrigger->RemoveItemOfUniqueId(holder);
  ASSERT_EQ(g_pCAOnTrigger->GetTriggerCount(holder), 1);
  EXPECT_EQ(g_pCAOnTrigger->FindEntityTrigger(holder, kRemovableItemUniqueId), nullptr);
  // Held no more: nothing.
  g_pCAOnTrigger->RemoveItemOfUniqueId(holder);
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerCount(holder), 1);
  ASSERT_TRUE(g_pCAOnTrigger->AddEntityTrigger(marked, Watched(kTriggerKindRenew, 3), false));
  ASSERT_TRUE(g_pCAOnTrigger->AddEntityTrigger(marked, Watched(3, 4), false));
  // Without a target the attacker takes nothing away.
  g_pCAOnTrigger->RemoveFromAttackTarget(attacker);
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerCount(marked), 2);
  // The attack target is set directly, without an attack being run; the call below then takes the
  // mark off the target and not off the attacker.
  CAAttack::GetAttackPart(attacker)->m_pTarget->SetTargetEntity(marked, 0, 0);
  g_pCAOnTrigger->RemoveFromAttackTarget(attacker);
  ASSERT_EQ(g_pCAOnTrigger->GetTriggerCount(marked), 1);
  EXPECT_EQ(g_pCAOnTrigger->FindEntityTrigger(marked, kAttackTargetTriggerUniqueId), nullptr);
  CAAttack::GetAttackPart(attacker)->m_pTarget->ClearTarget();
  // The ids are put back and the global table set again, as in the other tests that borrow types
  // by id.
  for (WORD t : {TT_TREE, TT_GOLDMINE}) w->World().Type(t).etiIndex.dwUniqueId = TestTypeUniqueId(t);
  SetGlobalEntityTypes(&w->World().Type(0), kTestTypeCount);
}

}  // namespace
