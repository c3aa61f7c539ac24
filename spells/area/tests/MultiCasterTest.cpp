// The cooperative spell's element: its saved form against hand-made bytes,
// the circle's offsets, and the runs that stop, wait, pay and end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/thinkers/MessageControl.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/commands/CommandServices.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/pathfinder/PathRequest.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/rules/EntityTriggers.h"
#include "spells/context/ActionContext.h"
#include "spells/area/MultiCaster.h"
#include "spells/context/SpellContext.h"
#include "spells/tests/SpellTestWorld.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityItemRegistry.h"
#include "world/entities/EntityQuery.h"
#include "world/entities/EntityRefs.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/map/MapEnvironment.h"
#include "world/map/MapObjectLists.h"

namespace multi_caster_test {

using namespace spell_test;

// Appends raw bytes in the order given. The other helpers build on the same vector, so a record is
// written front to back.
void PutBytes(std::vector<BYTE>& out, std::initializer_list<BYTE> bytes) { out.insert(out.end(), bytes); }
void PutZeros(std::vector<BYTE>& out, int n) { out.insert(out.end(), static_cast<std::size_t>(n), 0); }
// Low byte first: 5 becomes 05 00, and 0x0102 becomes 02 01.
void PutWord(std::vector<BYTE>& out, WORD value) { PutBytes(out, {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)}); }

// A map position with no map: the 8 zero bytes of the id, the cell (three
// 16-bit values) and the float position.
void PutPlace(std::vector<BYTE>& out, SHORT x, SHORT y, float fx, float fy) {
  // A place takes 26 bytes: 8 for the id, three 2-byte cell values and three 4-byte floats. The
  // third cell value and the third float are written as zero.
  PutZeros(out, 8);
  PutWord(out, static_cast<WORD>(x));
  PutWord(out, static_cast<WORD>(y));
  PutWord(out, 0);
  PutFloat(out, fx);
  PutFloat(out, fy);
  PutFloat(out, 0.0f);
}

// A mode-3 group in its sustain state, no live entities: the saved form
// made from the layout.
std::vector<BYTE> HandMadeGroup() {
  // The record comes to 413 bytes. Class id, gates and centre take 46, the eight slots 38 each,
  // the caster list and host 12, and the remaining fields 51. The cuts in the test below are
  // chosen against these offsets.
  std::vector<BYTE> b;
  PutDword(b, ClassId("CSpellAction_MultiCaster"));
  PutZeros(b, 16);  // the two gates
  PutPlace(b, 5, 6, 5.0f, 6.0f);
  // A slot is an offset of three floats followed by a place. Its index goes into both x values, so
  // reading slot 7 back proves that the slots before it were read at the right width.
  for (int i = 0; i < kMultiCasterSlots; ++i) {
    PutFloat(b, static_cast<float>(i));
    PutFloat(b, -1.0f);
    PutFloat(b, 0.0f);
    PutPlace(b, static_cast<SHORT>(i), 1, static_cast<float>(i), 1.0f);
  }
  PutDword(b, 0);   // no casters
  PutZeros(b, 8);   // the host
  // The count is stored apart from the caster list, so it can be 3 here while the list is empty.
  PutDword(b, 3);   // the count
  // Three single bytes: leader flag 1, mode 3 and state 4. A mistake in their width would shift
  // all the fields after them.
  PutBytes(b, {1, 3, 4});
  PutDword(b, 4);
  PutFloat(b, 1.5f);
  PutDword(b, 2);
  PutFloat(b, 10.0f);
  PutFloat(b, 1.0f);
  PutZeros(b, 8);
  for (float cost : {100.0f, 0.0f, 50.0f, 0.0f}) PutFloat(b, cost);
  return b;
}

TEST(MultiCasterSaved, TheSavedFormMatchesTheHandMadeBytesAndACutOneFails) {
  const std::vector<BYTE> bytes = HandMadeGroup();
  DWORD code = 0;
  ElementPtr loaded(LoadElement(bytes, &code));
  ASSERT_EQ(code, 0u);
  auto* group = dynamic_cast<CSpellAction_MultiCaster*>(loaded.get());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->m_Centre.sp.x, 5);
  EXPECT_EQ(group->m_avOffsets[7].x, 7.0f);
  EXPECT_EQ(group->m_aSpots[7].fp.x, 7.0f);
  EXPECT_EQ(group->m_iCasterCount, 3);
  EXPECT_EQ(group->m_bLeaderFlag, 1);
  EXPECT_EQ(group->m_bMode, kMultiCasterGates);
  EXPECT_EQ(group->m_bState, kMultiCasterSustain);
  EXPECT_EQ(group->m_iEffectCount, 2);
  EXPECT_EQ(group->m_fStartMana, 10.0f);
  EXPECT_EQ(group->m_afResourceCosts[2], 50.0f);
  // Unlike the area spells' records, this one holds no handle id that changes on loading, so the
  // whole record can be compared directly.
  EXPECT_EQ(SaveElement(group), bytes);
  // The leader's element of a loaded group must not end anything here.
  group->m_bLeaderFlag = 0;

  // The cuts fall in different places: one byte short of the end, at 20 right after the gates and
  // before the centre, and at 400 with three bytes of the first resource cost read. All must give
  // the read error and no element.
  for (std::size_t cut : {bytes.size() - 1, std::size_t{20}, std::size_t{400}}) {
    ElementPtr none(LoadElement(std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<long>(cut)), &code));
    EXPECT_EQ(none, nullptr) << cut;
    EXPECT_EQ(code, XXX_E_STREAMREAD) << cut;
  }
}

TEST(MultiCasterCircle, CastersGetEvenAnglesAtTwiceTheRadius) {
  CAttributeTestWorld world;  // the angle tables
  CSpellAction_MultiCaster group;
  group.m_iCasterCount = 3;
  group.ComputeOffsets();
  // Three casters stand 360 / 3 = 120 degrees apart. The third angle, 240, is given in its signed
  // form, -120.
  const float angles[] = {0.0f, 120.0f, -120.0f};
  for (int i = 0; i < 3; ++i) {
    const Vec3 direction = Vec3::FromAngle(angles[i]);
    // Compared exactly, so ComputeOffsets has to scale the same table direction that FromAngle
    // returns.
    EXPECT_EQ(group.m_avOffsets[i].x, 3.0f * direction.x) << i;
    EXPECT_EQ(group.m_avOffsets[i].y, 3.0f * direction.y) << i;
    const float length = std::sqrt(group.m_avOffsets[i].x * group.m_avOffsets[i].x +
                                   group.m_avOffsets[i].y * group.m_avOffsets[i].y);
    // The length passes through squares and a root, so it is allowed a small rounding error.
    EXPECT_NEAR(length, 3.0f, 1e-4f) << i;
  }
}

// Runs the element directly, without a trigger or an action chain. Three soldiers of player 1 with
// 10 mana form the group, and the first one in m_Casters is its leader.
class MultiCasterRun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      SEntity* unit = m_World.Spawn(TT_SOLDIER, static_cast<SHORT>(4 + i), 4, 1);
      unit->fMaxMana = 50.0f;
      unit->fMana = 10.0f;
      m_Units.push_back(unit);
      m_Group.m_Casters.push_back(unit->Id);
    }
  }
  // Members are destroyed in reverse order, so the group goes while the world still stands. With
  // an empty caster list its destructor has no units to act on.
  void TearDown() override { m_Group.m_Casters.clear(); }

  // One run of the element, returning the flags by which Apply tells its surroundings to stop the
  // chain or end the trigger. The context names no caster: the group finds its units through
  // m_Casters.
  DWORD Run() {
    SActionContext context{};
    context.dwMode = 1;
    context.dwCaster = 0;
    m_Group.Apply(&context);
    return context.dwResultFlags;
  }

  CAttributeTestWorld m_World;
  std::vector<SEntity*> m_Units;
  CSpellAction_MultiCaster m_Group;
};

TEST_F(MultiCasterRun, SustainTooDearForOneCasterEndsTheTriggerAndCostsNothing) {
  m_Group.m_bMode = kMultiCasterChannel;
  m_Group.m_bState = kMultiCasterSustain;
  // The other two could pay 5 out of their 10. That their mana stays whole shows that all casters
  // are checked before one of them pays.
  m_Units[2]->fMana = 2.0f;
  m_Group.m_fSustainMana = 5.0f;
  EXPECT_EQ(Run(), kActionResultEndTrigger | kActionResultEndTriggerToo);
  EXPECT_EQ(m_Units[0]->fMana, 10.0f);
  EXPECT_EQ(m_Units[2]->fMana, 2.0f);
  EXPECT_EQ(m_Group.m_iEffectCount, 0);
  // Within everyone's mana: each pays and the effect steps.
  m_Group.m_fSustainMana = 2.0f;
  EXPECT_EQ(Run(), 0u);
  EXPECT_EQ(m_Units[0]->fMana, 8.0f);
  EXPECT_EQ(m_Units[2]->fMana, 0.0f);
  EXPECT_EQ(m_Group.m_iEffectCount, 1);
  // The fixture never sets this count; the run takes it from the caster list.
  EXPECT_EQ(m_Group.m_iCasterCount, 3);
}

TEST_F(MultiCasterRun, AGroupWithoutItsLeaderStopsTheChain) {
  m_Group.m_bState = kMultiCasterSustain;
  // Slot 0 is the leader's, so an empty id there stops the chain although two casters remain.
  // These are the stop flags and not the end-of-trigger flags of the test above.
  m_Group.m_Casters[0] = EntityId();
  EXPECT_EQ(Run(), kActionResultStop | kActionResultStopOther);
  EXPECT_EQ(m_Units[1]->fMana, 10.0f);
}

TEST_F(MultiCasterRun, ADeadLeaderStopsTheChainInEveryStateAndNothingChanges) {
  m_Units[0]->DeadTime = 1;
  // Both costs are well within each caster's 10 mana, so the unchanged mana below is due to the
  // dead leader and not to a price too high.
  m_Group.m_fStartMana = 1.0f;
  m_Group.m_fSustainMana = 1.0f;
  // Walks the states by their numeric order, so a state added between gathering and sustaining is
  // covered without a change here.
  for (BYTE state = kMultiCasterGather; state <= kMultiCasterSustain; ++state) {
    m_Group.m_bState = state;
    EXPECT_EQ(Run(), kActionResultStop | kActionResultStopOther) << int{state};
    EXPECT_EQ(m_Group.m_bState, state);
    EXPECT_EQ(m_Group.m_iEffectCount, 0);
    EXPECT_EQ(m_Units[1]->fMana, 10.0f);
  }
  m_Units[0]->DeadTime = 0;
}

TEST_F(MultiCasterRun, AModeThreeGroupPaysItsStartManaAtItsFirstRunWithoutMoving) {
  m_Group.m_bMode = kMultiCasterGates;
  // A gate group begins in the start state. One run pays the start mana, steps the effect and
  // leaves the group sustaining: 10 - 4 = 6 for each caster.
  m_Group.m_bState = kMultiCasterStart;
  m_Group.m_fStartMana = 4.0f;
  const Vec3 before = m_Units[1]->fpPos;
  EXPECT_EQ(Run(), 0u);
  EXPECT_EQ(m_Group.m_bState, kMultiCasterSustain);
  EXPECT_EQ(m_Group.m_iEffectCount, 1);
  for (SEntity* unit : m_Units) EXPECT_EQ(unit->fMana, 6.0f);
  EXPECT_EQ(m_Units[1]->fpPos.x, before.x);
}

TEST_F(MultiCasterRun, TheFirstRunGathersAndAGroupOfMoreThanEightKeepsEight) {
  // Seven more soldiers make ten, two over the number of slots. The run shortens the caster list
  // itself and not just the count, so later runs see eight as well.
  for (int i = 0; i < 7; ++i) {
    SEntity* unit = m_World.Spawn(TT_SOLDIER, static_cast<SHORT>(4 + i), 6, 1);
    m_Group.m_Casters.push_back(unit->Id);
  }
  ASSERT_EQ(m_Group.m_Casters.size(), 10u);
  EXPECT_EQ(Run(), 0u);
  EXPECT_EQ(m_Group.m_Casters.size(), static_cast<std::size_t>(kMultiCasterSlots));
  EXPECT_EQ(m_Group.m_iCasterCount, kMultiCasterSlots);
  EXPECT_EQ(m_Group.m_bState, kMultiCasterCloseIn);
}

// Uses the spell test world, since looking for a free spot needs a map. Groups made here are
// locals, so each test empties the caster list before its group goes out of scope.
class MultiCasterCentre : public SpellWorldTest {};

TEST_F(MultiCasterCentre, AFreeCentreIsKeptAndAForeignUnitInItsShapeIsNot) {
  CSpellAction_MultiCaster group;
  std::vector<SEntity*> units;
  for (int i = 0; i < 3; ++i) {
    units.push_back(At(4.0f + static_cast<float>(i), 4.0f, 1));
    group.m_Casters.push_back(units.back()->Id);
  }
  // Copied from a unit to get a valid map id; only the cell is then changed. FloatFromCell must
  // follow, or the float position would still be the unit's.
  MapPos centre = GetEntityMapPos(units[0]);
  centre.sp.x = 20;
  centre.sp.y = 20;
  centre.FloatFromCell();
  ASSERT_TRUE(centre.IsValid());
  group.m_bMode = kMultiCasterChannel;
  group.m_bState = kMultiCasterCircle;
  group.m_fStartMana = 1000.0f;  // never ready: the group stays in its circle state
  group.m_Centre = centre;
  EXPECT_TRUE(group.IsFreeSpot(centre));
  SActionContext context = Context(units[0], units[0]);
  group.Apply(&context);
  EXPECT_TRUE(group.m_Centre.Equals(centre));
  // A caster in the shape keeps it free; a unit of another owner does not,
  // and the next run seeks another centre.
  At(20.0f, 20.0f, 2);
  EXPECT_FALSE(group.IsFreeSpot(centre));
  // Apply writes its results into the context, so the second run gets a new one.
  context = Context(units[0], units[0]);
  group.Apply(&context);
  EXPECT_FALSE(group.m_Centre.Equals(centre));
  group.m_Casters.clear();
}

// The cooperative item: the tree type renumbered to its unique id, its item
// chain holding the group's element.
class CooperativeStart : public ::testing::Test {
 protected:
  // Makes the tree type pass for the cooperative item. StartCooperativeCast and the trigger
  // lookups find it by unique id, so the global type and the players' copies must all carry the
  // number and a record with the group's element.
  void SetUp() override {
    GetEntityItemRegistry().Reset();
    SEntityType& item = w.World().Type(TT_TREE);
    m_dwSavedUid = item.etiIndex.dwUniqueId;
    item.etiIndex.dwUniqueId = kCooperativeItemUniqueId;
    // The same table is set again now that a type in it has a new unique id. TearDown does this
    // once more after putting the old id back.
    SetGlobalEntityTypes(g_pEntityTypes, g_wEntityTypeCount);
    auto record = std::make_unique<EntityItemType>();
    record->pAction.pChain = ChainWith(XxxNewStruct<CSpellAction_MultiCaster>(0));
    // The registry gets the bare pointer while the type takes ownership below. Moving the
    // unique_ptr does not move the record, so the registered address stays valid.
    GetEntityItemRegistry().Register(record.get());
    item.EntityItemType = std::move(record);
    // Each player's copy gets its own copy of the record. The shared type is skipped, since
    // replacing its record would free the one just registered.
    for (int player = 0; player < 4; ++player)
      if (SEntityType* copy = GetPlayerEntityType(TT_TREE, player))
        if (copy != &item) {
          copy->etiIndex.dwUniqueId = kCooperativeItemUniqueId;
          copy->EntityItemType = std::make_unique<EntityItemType>(*item.EntityItemType);
        }
    for (int i = 0; i < 3; ++i) casters.push_back(w.Spawn(TT_SOLDIER, static_cast<SHORT>(4 + i), 4, 1));
  }
  // Undoes the renumbering on the players' copies as well as on the shared type; a copy left
  // behind would still answer to the cooperative item's id in a later test.
  void TearDown() override {
    for (int player = 0; player < 4; ++player)
      if (SEntityType* copy = GetPlayerEntityType(TT_TREE, player)) {
        copy->EntityItemType.reset();
        copy->etiIndex.dwUniqueId = m_dwSavedUid;
      }
    w.World().Type(TT_TREE).EntityItemType.reset();
    w.World().Type(TT_TREE).etiIndex.dwUniqueId = m_dwSavedUid;
    SetGlobalEntityTypes(g_pEntityTypes, g_wEntityTypeCount);
    GetTriggerDefinitionTable().BeginGame(0);
    GetEntityItemRegistry().Reset();
  }
  // Finds the group's element through the trigger the item put on the caster. Null means no
  // trigger, no chain, or a chain without the element. The trigger is handed out before those
  // checks, so it can be set even when the result is null.
  CSpellAction_MultiCaster* ElementOf(SEntity* caster, _EntityTriggerElement** trigger = nullptr) {
    _EntityTriggerElement* found = g_pCAOnTrigger->FindEntityTrigger(caster, kCooperativeItemUniqueId);
    if (trigger != nullptr) *trigger = found;
    if (found == nullptr || found->m_pActionChain == nullptr) return nullptr;
    return dynamic_cast<CSpellAction_MultiCaster*>(found->m_pActionChain->FindByName("CSpellAction_MultiCaster"));
  }

  CAttributeTestWorld w;
  std::vector<SEntity*> casters;
  DWORD m_dwSavedUid = 0;
};

TEST_F(CooperativeStart, EveryCasterGetsTheGroupTheLeaderItsMarkAndAGateGroupStartsInState3) {
  const float costs[4] = {10.0f, 0.0f, 5.0f, 0.0f};
  // The result is the number of casters that joined. Each gets an element of its own with the same
  // caster list, but with itself as host.
  ASSERT_EQ(StartCooperativeCast(casters, kMultiCasterGates, 4.0f, 1.0f, costs), 3);
  for (std::size_t i = 0; i < casters.size(); ++i) {
    _EntityTriggerElement* trigger = nullptr;
    CSpellAction_MultiCaster* element = ElementOf(casters[i], &trigger);
    ASSERT_NE(element, nullptr) << i;
    ASSERT_EQ(element->m_Casters.size(), 3u);
    EXPECT_TRUE(element->m_Casters[0].SameEntity(casters[0]->Id));
    EXPECT_TRUE(element->m_Host.SameEntity(casters[i]->Id));
    EXPECT_EQ(element->m_bLeaderFlag, i == 0 ? 1 : 0);
    EXPECT_EQ(element->m_bMode, kMultiCasterGates);
    // Followers start in the same state as the leader, so the elements agree from the first run
    // on.
    EXPECT_EQ(element->m_bState, kMultiCasterStart);
    EXPECT_EQ(element->m_fStartMana, 4.0f);
    EXPECT_EQ(element->m_afResourceCosts[2], 5.0f);
    EXPECT_EQ(trigger->m_dwStamp1, i == 0 ? kCooperativeLeaderTiming : 0u);
  }
  // The leader's trigger going takes the group's other triggers with it.
  _EntityTriggerElement* leaderTrigger = nullptr;
  ASSERT_NE(ElementOf(casters[0], &leaderTrigger), nullptr);
  // Removing the trigger destroys the leader's element, and its going removes the followers'
  // triggers. One call therefore clears all three casters.
  g_pCAOnTrigger->RemoveEntityTrigger(casters[0], leaderTrigger);
  for (SEntity* caster : casters) EXPECT_EQ(ElementOf(caster), nullptr);
}

TEST_F(CooperativeStart, EveryCasterCountsTheCastUntilItsElementGoes) {
  const float costs[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // The hold word in the attack part works as a counter: joining a cast adds one, and the
  // element's going takes it off again.
  auto count = [](SEntity* caster) { return CAAttack::GetAttackPart(caster)->m_adwWords[kAttackHoldWord]; };
  ASSERT_EQ(StartCooperativeCast(casters, kMultiCasterChannel, 1.0f, 1.0f, costs), 3);
  for (SEntity* caster : casters) EXPECT_EQ(count(caster), 1u);
  _EntityTriggerElement* leaderTrigger = nullptr;
  ASSERT_NE(ElementOf(casters[0], &leaderTrigger), nullptr);
  // Only the leader's trigger is removed by hand, yet the followers' counters return to 0 too,
  // because their elements go with it.
  g_pCAOnTrigger->RemoveEntityTrigger(casters[0], leaderTrigger);
  for (SEntity* caster : casters) EXPECT_EQ(count(caster), 0u);
}

TEST_F(CooperativeStart, ALoadedImageGoesWithoutActingAndTheTriggersCopyOfItEndsTheGroup) {
  const float costs[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  ASSERT_EQ(StartCooperativeCast(casters, kMultiCasterChannel, 1.0f, 1.0f, costs), 3);
  auto count = [](SEntity* caster) { return CAAttack::GetAttackPart(caster)->m_adwWords[kAttackHoldWord]; };
  // What a saved game's trigger reads: the image, which the trigger copies
  // and then frees.
  DWORD code = 0;
  // The bare image is owned by the test, as it would be by a trigger that reads a saved game.
  // Neither loading nor cloning it changes a hold counter, so the counts below are still 1.
  _VirtualStruct* image = LoadElement(SaveElement(ElementOf(casters[0])), &code);
  ASSERT_EQ(code, 0u);
  ASSERT_NE(image, nullptr);
  _VirtualStruct* copy = image->Clone();
  // Deleting the loaded image must leave the running group alone. If it acted like a leader's
  // element, every load would end the cast it had just restored.
  image->Delete();
  for (SEntity* caster : casters) {
    EXPECT_NE(ElementOf(caster), nullptr);
    EXPECT_EQ(count(caster), 1u);
  }
  // The copy is a leader's element that acts when it goes: the followers'
  // triggers go with it.
  copy->Delete();
  EXPECT_EQ(count(casters[0]), 0u);
  for (std::size_t i = 1; i < casters.size(); ++i) {
    EXPECT_EQ(ElementOf(casters[i]), nullptr) << i;
    EXPECT_EQ(count(casters[i]), 0u) << i;
  }
}

TEST_F(CooperativeStart, ALoadedGamesTriggerCountsItsCastersCastAgain) {
  auto count = [](SEntity* caster) { return CAAttack::GetAttackPart(caster)->m_adwWords[kAttackHoldWord]; };
  CSpellAction_MultiCaster element;
  // Outside a load, switching on adds nothing: the cast was counted when the caster joined, and a
  // second count would never be taken off.
  element.SwitchOn(casters[1]);
  EXPECT_EQ(count(casters[1]), 0u);
  {
    // The scope marks a load as running until the closing brace. The counter is not part of what
    // the element restores by itself, so SwitchOn adds the one here.
    const CGameStateLoadingScope loading;
    element.SwitchOn(casters[1]);
  }
  EXPECT_EQ(count(casters[1]), 1u);
  // Switched on after a load (its remap table kept), it counts nothing.
  std::vector<DWORD> remap(kLoadRemapSize, 0);
  DWORD* const kept = g_pLoadRemap;
  g_pLoadRemap = remap.data();
  element.SwitchOn(casters[1]);
  // Put back before the check, so the global never outlives the local vector it points into.
  g_pLoadRemap = kept;
  EXPECT_EQ(count(casters[1]), 1u);
}

TEST_F(CooperativeStart, AnyOtherModeStartsByGathering) {
  const float costs[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // Friends mode stands for the modes that must first bring their casters together; a gate group
  // starts straight away instead. The state is read from a follower, so the setting is shown to
  // reach more than the leader.
  ASSERT_EQ(StartCooperativeCast(casters, kMultiCasterFriends, 1.0f, 1.0f, costs), 3);
  EXPECT_EQ(ElementOf(casters[1])->m_bState, kMultiCasterGather);
}

// An activate-weapon order's cast reaches each caster through the
// commands' services: the weapon's power is the start mana, the cast's
// number the sustain mana, and the group's first caster leads.
TEST_F(CooperativeStart, AnOrderedCastJoinsEachCasterThroughTheCommandServices) {
  // The service takes entity references, while the element stores ids. The checks below compare
  // the stored ids with the units' own, in the same order.
  CEntityRefArray group;
  for (SEntity* caster : casters) group.Add(NEntityRefs::ToRef(caster->Id));
  SCoopCast cast;
  cast.ucMode = kMultiCasterFriends;
  cast.fPower = 30.0f;
  cast.fNumber = 0.2f;
  // One call per caster, each with the complete group, because each caster gets its own element.
  // The last argument marks the leader, true for the first caster alone.
  for (std::size_t i = 0; i < casters.size(); ++i)
    GetCommandServices()->AddCooperativeCast(casters[i], group, cast, i == 0);
  for (std::size_t i = 0; i < casters.size(); ++i) {
    _EntityTriggerElement* trigger = nullptr;
    CSpellAction_MultiCaster* element = ElementOf(casters[i], &trigger);
    ASSERT_NE(element, nullptr) << i;
    ASSERT_EQ(element->m_Casters.size(), 3u);
    for (std::size_t k = 0; k < casters.size(); ++k) EXPECT_TRUE(element->m_Casters[k].SameEntity(casters[k]->Id));
    EXPECT_TRUE(element->m_Host.SameEntity(casters[i]->Id));
    EXPECT_EQ(element->m_bLeaderFlag, i == 0 ? 1 : 0);
    EXPECT_EQ(element->m_bMode, kMultiCasterFriends);
    EXPECT_EQ(element->m_bState, kMultiCasterGather);
    EXPECT_EQ(element->m_fStartMana, 30.0f);
    EXPECT_EQ(element->m_fSustainMana, 0.2f);
    // An ordered cast carries no resource prices, so the four costs must end up as zero.
    for (float cost : element->m_afResourceCosts) EXPECT_EQ(cost, 0.0f);
    EXPECT_EQ(trigger->m_dwStamp1, i == 0 ? kCooperativeLeaderTiming : 0u);
    EXPECT_EQ(CAAttack::GetAttackPart(casters[i])->m_adwWords[kAttackHoldWord], 1u);
  }
}

// A caster without the cooperative item's element joins nothing and counts
// no cast.
TEST_F(CooperativeStart, ACasterWhoseItemHoldsNoGroupElementJoinsNothing) {
  // The chains are released on the shared type and on the players' copies. SetUp gave each copy
  // its own record, so a single release would leave the element reachable through the others.
  w.World().Type(TT_TREE).EntityItemType->pAction.ReleaseChain();
  for (int player = 0; player < 4; ++player)
    if (SEntityType* copy = GetPlayerEntityType(TT_TREE, player))
      if (copy->EntityItemType != nullptr) copy->EntityItemType->pAction.ReleaseChain();
  const std::vector<EntityId> group{casters[0]->Id, casters[1]->Id};
  // Both refusals, for an item without the element and for a null caster, return false before
  // anything is counted.
  EXPECT_FALSE(JoinCooperativeCast(casters[0], group, kMultiCasterChannel, 1.0f, 1.0f, nullptr, true));
  EXPECT_FALSE(JoinCooperativeCast(nullptr, group, kMultiCasterChannel, 1.0f, 1.0f, nullptr, true));
  EXPECT_EQ(CAAttack::GetAttackPart(casters[0])->m_adwWords[kAttackHoldWord], 0u);
}

// ---- the group's runs on a small map

// A test type standing in for one of the cooperative spell's built-in types
// for one test: renumbered to the unique id and, for an item, given an
// item record with an empty chain.
class CTypeAs {
 public:
  // Renumbers the type and its players' copies for the lifetime of this object, so declare it
  // before the run that looks the type up. The world must outlive it, since the destructor reaches
  // the types through the stored reference.
  CTypeAs(CTestWorld& world, WORD index, DWORD uniqueId, bool item) : m_World(world), m_wIndex(index) {
    SEntityType& type = world.Type(index);
    m_dwSavedUid = type.etiIndex.dwUniqueId;
    for (SEntityType* copy : Copies()) {
      copy->etiIndex.dwUniqueId = uniqueId;
      if (!item) continue;
      auto record = std::make_unique<EntityItemType>();
      // The empty chain makes a usable item that does nothing: a test can check that an entity
      // carries its trigger without side effects from actions.
      record->pAction.pChain = XxxNewStruct<_TgActionChain>(0);
      GetEntityItemRegistry().Register(record.get());
      copy->EntityItemType = std::move(record);
    }
    SetGlobalEntityTypes(g_pEntityTypes, g_wEntityTypeCount);
  }
  // Drops the item records and gives all copies the old unique id, which was read from the shared
  // type. The table is then set again, as in the constructor.
  ~CTypeAs() {
    for (SEntityType* copy : Copies()) {
      copy->EntityItemType.reset();
      copy->etiIndex.dwUniqueId = m_dwSavedUid;
    }
    SetGlobalEntityTypes(g_pEntityTypes, g_wEntityTypeCount);
  }
  // A copy would restore the type when it went, while the first object still relied on the new
  // number.
  CTypeAs(const CTypeAs&) = delete;
  CTypeAs& operator=(const CTypeAs&) = delete;

 private:
  // The shared type first, then the copies of players 0 to 4. Null results are skipped, and so are
  // duplicates: handling one type twice would replace, and so free, a record already registered.
  std::vector<SEntityType*> Copies() {
    std::vector<SEntityType*> copies{&m_World.Type(m_wIndex)};
    for (int player = 0; player < 5; ++player)
      if (SEntityType* copy = GetPlayerEntityType(m_wIndex, player))
        if (std::find(copies.begin(), copies.end(), copy) == copies.end()) copies.push_back(copy);
    return copies;
  }
  CTestWorld& m_World;
  WORD m_wIndex;
  DWORD m_dwSavedUid = 0;
};

// Three casters of player 1 round (11, 10) and a group element over them
// whose centre (20, 20) is free: a run in the circle state finds them
// standing and, unless something is missing, starts.
class MultiCasterGroup : public SpellWorldTest {
 protected:
  // Places the group in its circle state, past the gathering. Mana of 10 against a start cost of 4
  // and a free centre mean that a single run starts it; each test then takes away or adds what it
  // examines.
  void SetUp() override {
    SpellWorldTest::SetUp();
    GetEntityItemRegistry().Reset();
    // Subscribed before the first run, so that no refusal message is missed when Posted counts
    // them.
    m_Listener.Subscribe(w.Server()->m_pMessageControl, kCooperativeMorphRefusedMessage);
    for (int i = 0; i < 3; ++i) {
      SEntity* unit = At(10.0f + static_cast<float>(i), 10.0f, 1);
      unit->fMaxMana = 50.0f;
      unit->fMana = 10.0f;
      m_Units.push_back(unit);
      m_Group.m_Casters.push_back(unit->Id);
    }
    m_Group.m_bState = kMultiCasterCircle;
    m_Group.m_bMode = kMultiCasterChannel;
    m_Group.m_fStartMana = 4.0f;
    m_Group.m_fSustainMana = 1.0f;
    // Place copies the map id from the first unit, so this must come after the loop that creates
    // the units.
    m_Group.m_Centre = Place(20, 20);
  }
  // The group is a member and is destroyed only after this function. With no leader flag and no
  // casters, its destructor has nothing to end in a world already torn down.
  void TearDown() override {
    m_Group.m_bLeaderFlag = 0;
    m_Group.m_Casters.clear();
    GetTriggerDefinitionTable().BeginGame(0);
    GetEntityItemRegistry().Reset();
    SpellWorldTest::TearDown();
  }
  MapPos Place(SHORT x, SHORT y) {
    MapPos pos = GetEntityMapPos(m_Units[0]);
    pos.sp.x = x;
    pos.sp.y = y;
    pos.FloatFromCell();
    return pos;
  }
  DWORD Run() {
    SActionContext context = Context(m_Units[0], m_Units[0]);
    m_Group.Apply(&context);
    return context.dwResultFlags;
  }
  // Counting empties the queue, so the result covers the messages since the last call. Called
  // without using the result, it throws away old ones.
  int Posted() {
    int n = 0;
    while (m_Listener.GetNextMessage(w.Server()->m_pMessageControl) != nullptr) ++n;
    return n;
  }
  // Compares the type index and not the type pointer, since a player's entity may point to that
  // player's own copy of the type.
  static std::vector<SEntity*> OfType(WORD type) {
    std::vector<SEntity*> found;
    SEntityIterator entities(nullptr);
    while (SEntity* entity = entities.Next())
      if (entity->pType != nullptr && entity->pType->etiIndex.index == type) found.push_back(entity);
    return found;
  }
  // An item given to an entity shows as a trigger found under the item's unique id.
  static bool Carries(const SEntity* entity, DWORD item) {
    return g_pCAOnTrigger->FindEntityTrigger(entity, item) != nullptr;
  }

  CSpellAction_MultiCaster m_Group;
  std::vector<SEntity*> m_Units;
  CMessageControl m_Listener{"CooperativeTestListener"};
};

TEST_F(MultiCasterGroup, ANewCentreTurnsEveryCasterToItAndATakenCentreIsSoughtAgain) {
  // An empty position is not valid, so the first run has to seek a centre itself and send the
  // casters there.
  m_Group.m_Centre = MapPos();
  m_Group.m_fStartMana = 1000.0f;  // never ready
  // A fatal assertion in this lambda leaves only the lambda; the test goes on with its next
  // statement.
  auto checkSent = [&](const char* when) {
    ASSERT_TRUE(m_Group.m_Centre.IsValid()) << when;
    const Complexid centre(Complexid::KIND_MAPPOS, EntityId(), m_Group.m_Centre);
    for (int i = 0; i < 3; ++i) {
      const MovePart* move = g_pCAMove->GetMovePart(m_Units[static_cast<std::size_t>(i)]);
      ASSERT_NE(move, nullptr);
      const MapPos& spot = m_Group.m_aSpots[i];
      // Each caster is sent to its spot and turned to the centre.
      EXPECT_EQ(spot.sp.x, static_cast<SHORT>(std::floor(m_Group.m_Centre.fp.x + m_Group.m_avOffsets[i].x))) << when << i;
      EXPECT_EQ(move->StopDirValid, 1) << when << i;
      EXPECT_TRUE(move->StopTarget.Equals(centre)) << when << i;
    }
  };
  Run();
  EXPECT_EQ(m_Group.m_bState, kMultiCasterCircle);
  checkSent("first");
  const MapPos first = m_Group.m_Centre;
  // An enemy on the chosen centre forces a second search. The casters must then have new spots and
  // a new stop target, and not keep walking to the old ones.
  At(first.fp.x, first.fp.y, 2);
  Run();
  EXPECT_FALSE(m_Group.m_Centre.Equals(first));
  checkSent("second");
}

TEST_F(MultiCasterGroup, GroundTheLeaderCannotStandOnIsNoFreeSpot) {
  const MapPos centre = m_Group.m_Centre;
  ASSERT_TRUE(m_Group.IsFreeSpot(centre));
  // Ground is judged by the leader's move class, which gives both the grid layer to look in and
  // the steepest level allowed.
  const SMoveClass* moveClass = GetMoveClass(EntityMoveClass(m_Units[0]));
  ASSERT_NE(moveClass, nullptr);
  // One cell beside the centre, so the checks below show that the whole shape is tested and not
  // just its middle.
  SMapGridCell* cell = GridOfPos(centre)->GetCell(moveClass->ucLayer, centre.sp.x + 1, centre.sp.y);
  ASSERT_NE(cell, nullptr);
  const SMapGridCell saved = *cell;
  cell->ucTerrainClass = kTerrainClosed;
  EXPECT_FALSE(m_Group.IsFreeSpot(centre));
  *cell = saved;
  // One above the limit is refused, while the limit itself, set further down, is accepted.
  cell->ucLevel = static_cast<BYTE>(moveClass->ucMaxSlope + 1);
  EXPECT_FALSE(m_Group.IsFreeSpot(centre));
  cell->ucLevel = moveClass->ucMaxSlope;
  EXPECT_TRUE(m_Group.IsFreeSpot(centre));
  *cell = saved;
}

TEST_F(MultiCasterGroup, TheCircleWaitsForMovingCastersResourcesManaAndTheSummoningsRoom) {
  CTypeAs summoned(w.World(), TT_ARCHER, kCooperativeSummonUniqueId, false);
  struct Case {
    const char* name;
    BYTE mode;
    int posted;
  };
  // Each case lacks one thing, and posted is the number of refusal messages expected from one run.
  // Only the missing room for the summoning reports itself; the other three wait silently.
  const Case cases[] = {{"moving", kMultiCasterChannel, 0},
                        {"resources", kMultiCasterChannel, 0},
                        {"mana", kMultiCasterChannel, 0},
                        {"room", kMultiCasterSummon, 1}};
  for (const Case& c : cases) {
    // The group and the type are shared by the cases, so state, mode, costs, resources and head
    // room are set afresh each time.
    m_Group.m_bState = kMultiCasterCircle;
    m_Group.m_bMode = c.mode;
    for (int r = 0; r < 4; ++r) m_Group.m_afResourceCosts[r] = 0.0f;
    g_aPlayerRecords[1].afResources[0] = 10.0f;
    w.World().Type(TT_ARCHER).SquareBaseShell->HeadRoom[0] = 0;
    // A caster whose move part acts is on its way.
    if (std::string(c.name) == "moving") g_pCAMove->GetMovePart(m_Units[2])->SetState(CThinker::ACTION);
    // One more than the 10 the player has.
    if (std::string(c.name) == "resources") m_Group.m_afResourceCosts[0] = 11.0f;
    // One caster with 3 mana against a start cost of 4 holds up the whole group, and the other two
    // pay nothing.
    if (std::string(c.name) == "mana") m_Units[1]->fMana = 3.0f;
    if (std::string(c.name) == "room") w.World().Type(TT_ARCHER).SquareBaseShell->HeadRoom[0] = -1;
    // Empties the queue, so a message from an earlier case is not counted in this one.
    Posted();
    // Two runs show that waiting is repeatable: the state stays, nothing is paid, and the refusal
    // is posted again on the second run.
    for (int run = 1; run <= 2; ++run) {
      EXPECT_EQ(Run(), 0u) << c.name;
      EXPECT_EQ(m_Group.m_bState, kMultiCasterCircle) << c.name;
      EXPECT_EQ(m_Group.m_iEffectCount, 0) << c.name;
      EXPECT_EQ(m_Units[0]->fMana, 10.0f) << c.name;
      EXPECT_EQ(Posted(), c.posted) << c.name << " run " << run;
    }
    g_pCAMove->GetMovePart(m_Units[2])->SetIdle();
    m_Units[1]->fMana = 10.0f;
  }
  w.World().Type(TT_ARCHER).SquareBaseShell->HeadRoom[0] = 0;
  // Nothing missing: the group starts in the same run and pays once.
  m_Group.m_afResourceCosts[0] = 6.0f;
  m_Group.m_bMode = kMultiCasterChannel;
  EXPECT_EQ(Run(), 0u);
  EXPECT_EQ(m_Group.m_bState, kMultiCasterSustain);
  EXPECT_EQ(m_Group.m_iEffectCount, 1);
  EXPECT_EQ(g_aPlayerRecords[1].afResources[0], 4.0f);
  for (SEntity* unit : m_Units) EXPECT_EQ(unit->fMana, 6.0f);
}

TEST_F(MultiCasterGroup, SummoningMakesTheTypeOnTheCastersMeanAndTheCastersGoForGood) {
  CTypeAs summoned(w.World(), TT_ARCHER, kCooperativeSummonUniqueId, false);
  // The summoned type's centre lies off its position.
  OnWorldShell& shell = *w.World().Type(TT_ARCHER).OnWorldShell;
  const float savedOffset = shell.fpCenterOffsetX;
  // The casters' mean is x = (10 + 11 + 12) / 3 = 11. The summoned unit's centre is put there, so
  // with an offset of 0.5 its position is 10.5. Without an offset the two could not be told apart.
  shell.fpCenterOffsetX = 0.5f;
  m_Group.m_bMode = kMultiCasterSummon;
  ASSERT_TRUE(OfType(TT_ARCHER).empty());
  EXPECT_EQ(Run(), 0u);
  // The shell is shared by the type, so it is restored before the first assertion that could leave
  // the test early.
  shell.fpCenterOffsetX = savedOffset;
  EXPECT_EQ(m_Group.m_bState, kMultiCasterSustain);
  const std::vector<SEntity*> made = OfType(TT_ARCHER);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->Owner, 1);
  EXPECT_NEAR(made[0]->fpCenterPos.x, 11.0f, 1e-4f);
  EXPECT_NEAR(made[0]->fpCenterPos.y, 10.0f, 1e-4f);
  EXPECT_NEAR(made[0]->fpPos.x, 10.5f, 1e-4f);
  for (SEntity* unit : m_Units) {
    EXPECT_TRUE(Dying(unit));
    EXPECT_EQ(g_pCADie->GetDiePart(unit)->m_ucFollowUp, 1);
  }
}

TEST_F(MultiCasterGroup, FriendsGetTheirItemEnemiesTheirsAndTheLightChangesWhileTheEnemiesSuffer) {
  CTypeAs friendItem(w.World(), TT_TREE, kCooperativeFriendItemUniqueId, true);
  CTypeAs enemyItem(w.World(), TT_GOLDMINE, kCooperativeEnemyItemUniqueId, true);
  // Players 3, 2 and 4 serve as ally, enemy and neutral to the casters' player 1. The two halls
  // test whether buildings are reached: the friend item passes the allied one by, while the enemy
  // item does get the hostile one.
  SEntity* ally = At(30.0f, 30.0f, 3);
  SEntity* allyHall = At(34.0f, 30.0f, 3, TT_BUILDING);
  SEntity* enemy = At(30.0f, 34.0f, 2);
  SEntity* enemyHall = At(34.0f, 34.0f, 2, TT_BUILDING);
  SEntity* neutral = At(38.0f, 34.0f, 4);
  // The map plays its light change once it has two light keys.
  CMap* map = w.World().Map();
  for (int i = 0; i < 2; ++i) CMapObjectLists::DefaultLightSet(*map->m_Tracks.m_LightSet.Append());
  CMapEnvironment environment;
  environment.SetupAfterLoad(map);
  ASSERT_TRUE(environment.IsReady());
  // The scenario now points to a local object. The pointer must be cleared before the test
  // returns, as the last line does.
  map->m_pScenario->pEnvironment = &environment;
  const DWORD firstKey = map->m_Tracks.m_LightSet[0].dwDuration;

  m_Group.m_bMode = kMultiCasterFriends;
  Run();
  EXPECT_TRUE(Carries(ally, kCooperativeFriendItemUniqueId));
  // The casters are their own friends and receive the item too.
  EXPECT_TRUE(Carries(m_Units[1], kCooperativeFriendItemUniqueId));
  for (SEntity* other : {allyHall, enemy, neutral}) EXPECT_FALSE(Carries(other, kCooperativeFriendItemUniqueId));
  EXPECT_EQ(environment.m_bIsPlaying, 0);

  // A second group over the same casters, already in its circle with a free centre, so one run
  // starts it.
  CSpellAction_MultiCaster enemies;
  enemies.m_Casters = m_Group.m_Casters;
  enemies.m_bState = kMultiCasterCircle;
  enemies.m_bMode = kMultiCasterEnemies;
  enemies.m_Centre = m_Group.m_Centre;
  SActionContext context = Context(m_Units[0], m_Units[0]);
  enemies.Apply(&context);
  EXPECT_TRUE(Carries(enemy, kCooperativeEnemyItemUniqueId));
  EXPECT_TRUE(Carries(enemyHall, kCooperativeEnemyItemUniqueId));
  for (SEntity* other : {ally, allyHall, neutral, m_Units[0]}) EXPECT_FALSE(Carries(other, kCooperativeEnemyItemUniqueId));
  EXPECT_EQ(environment.m_bIsPlaying, 1);
  // The change runs from time 0 to the duration of the first light key. When the group ends, the
  // two values swap.
  EXPECT_EQ(environment.m_dwOffsetTime1, 0u);
  EXPECT_EQ(environment.m_dwOffsetTime2, firstKey);
  // The leader's element ends the group: the light goes back.
  enemies.m_bLeaderFlag = 1;
  enemies.m_Casters.clear();
  // Runs the destructor early, while the environment can still be examined. The new object built
  // in its place gives the end of the scope something valid to destroy.
  enemies.~CSpellAction_MultiCaster();
  new (&enemies) CSpellAction_MultiCaster();
  EXPECT_EQ(environment.m_dwOffsetTime1, firstKey);
  EXPECT_EQ(environment.m_dwOffsetTime2, 0u);
  map->m_pScenario->pEnvironment = nullptr;
}

TEST_F(MultiCasterGroup, AGateGroupMakesItsTwoLinkedGatesOnceAndTheyOutliveItBySixSeconds) {
  CTypeAs gate(w.World(), TT_BUILDING, kCooperativeGateUniqueId, false);
  CTypeAs timedLife(w.World(), TT_TREE, kTimedTriggerTypeUniqueId, true);
  // Made on the heap, so that Delete can end the group in the middle of the test. It is marked as
  // the leader's element, the one whose going affects the gates.
  auto* group = XxxNewStruct<CSpellAction_MultiCaster>(0);
  group->m_Casters = m_Group.m_Casters;
  group->m_bMode = kMultiCasterGates;
  group->m_bState = kMultiCasterStart;
  group->m_fStartMana = 4.0f;
  group->m_fSustainMana = 1.0f;
  group->m_bLeaderFlag = 1;
  SActionContext context = Context(m_Units[0], m_Units[0]);
  group->Apply(&context);
  for (SEntity* unit : m_Units) EXPECT_EQ(unit->fMana, 6.0f);
  // Resolved now because the ids live in the group, which is gone when the gates are checked at
  // the end.
  SEntity* gateA = group->m_GateA.Resolve();
  SEntity* gateB = group->m_GateB.Resolve();
  ASSERT_NE(gateA, nullptr);
  ASSERT_NE(gateB, nullptr);
  EXPECT_NE(gateA, gateB);
  EXPECT_EQ(gateA->Owner, 1);
  // Each gate names the other as its partner, so passage is linked both ways.
  EXPECT_TRUE(g_pCAOnGarrison->GetHostPart(gateA)->m_eidPartner.SameEntity(gateB->Id));
  EXPECT_TRUE(g_pCAOnGarrison->GetHostPart(gateB)->m_eidPartner.SameEntity(gateA->Id));
  // The second run finds the group sustaining. The effect count rises to 2, but there are still
  // two buildings: gates are made at the start and not on every step.
  context = Context(m_Units[0], m_Units[0]);
  group->Apply(&context);
  EXPECT_EQ(group->m_iEffectCount, 2);
  EXPECT_EQ(OfType(TT_BUILDING).size(), 2u);
  // While the group lives the gates have no time limit. The timed trigger is added when the group
  // goes, so their remaining life is measured from its end.
  for (SEntity* g : {gateA, gateB}) EXPECT_FALSE(Carries(g, kTimedTriggerTypeUniqueId));
  group->Delete();
  for (SEntity* g : {gateA, gateB}) {
    const _EntityTriggerElement* life = g_pCAOnTrigger->FindEntityTrigger(g, kTimedTriggerTypeUniqueId);
    ASSERT_NE(life, nullptr);
    EXPECT_EQ(life->m_dwDuration, kCooperativeGateLifeMs);
  }
}

}  // namespace multi_caster_test
