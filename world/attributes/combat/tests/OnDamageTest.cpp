// The damage points of the AOnDamage controller.
#include <gtest/gtest.h>

#include "world/attributes/combat/OnDamage.h"
#include "world/attributes/control/tests/ActionTestElements.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/EntityTypes.h"
#include "world/math/WorldStream.h"

namespace {

// Checks the per-entity damage records: base points read from the entity's type, plus offsets kept
// for that one entity. The fixture sets three damage kinds, which bound the valid indices and fix
// the length of an offset list, while the type's own list bounds the base points. Tests spawn a
// unit, often replace its type's points, then read through the static AOnDamage functions. The
// last two cover saving and the hook that hands out trigger items.
class OnDamageTest : public ::testing::Test {
 protected:
  DamageKindsScope kinds{3};
  CAttributeTestWorld w;
};

TEST_F(OnDamageTest, EveryEntityGetsARecordThatTheContainerDoesNotSee) {
  SEntity* unit = w.Spawn(TT_SOLDIER, 4, 4, 1);
  SOnDamageRecord* record = AOnDamage::GetRecord(unit);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->pOnDamage, &unit->pType->onDamage);
  EXPECT_EQ(record->dwValue, 0u);
  // The record is reached only through AOnDamage; the controller's general lookups give null for
  // the same unit, so code using those must not expect it.
  EXPECT_EQ(g_pAOnDamage->GetEntityData(unit), nullptr);
  EXPECT_EQ(g_pAOnDamage->GetPart(unit), nullptr);
  // The controller is idle: the container never runs it.
  EXPECT_EQ(g_pAOnDamage->GetState(), CThinker::IDLE);
  EXPECT_STREQ(g_pAOnDamage->GetStateName(0), "AOnDamage: no action state name!");
}

TEST_F(OnDamageTest, ATypeWithoutPointsGivesAnEmptyList) {
  SEntity* unit = w.Spawn(TT_SOLDIER, 4, 4, 1);
  // The record points at the type's data, so clearing the list after the spawn is seen at once.
  const_cast<SEntityType*>(unit->pType)->onDamage.resistances.clear();
  SOnDamageRecord* record = AOnDamage::GetRecord(unit);
  EXPECT_EQ(record->GetPointCount(), 0);
  Vec3 point{9.0f, 9.0f, 9.0f};
  // A failed lookup returns false and also overwrites the output: the 9s become 0, so no old value
  // survives a missed check.
  EXPECT_FALSE(AOnDamage::GetDamagePoint(&point, record, 0));
  EXPECT_EQ(point.z, 0.0f);
  EXPECT_FALSE(AOnDamage::IsFirstPointRaised(unit));
  EXPECT_FALSE(AOnDamage::IsPointRaised(nullptr, 0));
}

TEST_F(OnDamageTest, TheFirstOffsetMakesTheListWithTheGlobalCount) {
  SEntity* unit = w.Spawn(TT_SOLDIER, 4, 4, 1);
  auto& points = const_cast<SEntityType*>(unit->pType)->onDamage.resistances;
  points.assign(3, SDamageResistance{0.0f, 2.0f, 1.0f});
  SOnDamageRecord* record = AOnDamage::GetRecord(unit);
  EXPECT_TRUE(record->Offsets.empty());
  Vec3 offset{7.0f, 7.0f, 7.0f};
  EXPECT_FALSE(AOnDamage::GetOffset(&offset, record, 1));
  EXPECT_EQ(offset.x, 0.0f);
  // The first offset allocates entries for all three kinds and zeroes the others, so only index 1
  // holds a value.
  AOnDamage::AddOffset(record, 1, {0.0f, 3.0f, -0.5f});
  ASSERT_EQ(record->Offsets.size(), 3u);
  EXPECT_EQ(record->iOffsetsInUse, 1);
  EXPECT_EQ(record->Offsets[0].y, 0.0f);
  EXPECT_EQ(record->Offsets[2].z, 0.0f);
  Vec3 point;
  // GetDamagePoint adds the offset to the type's point: y is 2 + 3 = 5 and z is 1 - 0.5 = 0.5.
  // GetPoint below returns the type's value alone, with z still 1.
  ASSERT_TRUE(AOnDamage::GetDamagePoint(&point, record, 1));
  EXPECT_EQ(point.y, 5.0f);
  EXPECT_EQ(point.z, 0.5f);
  ASSERT_TRUE(AOnDamage::GetPoint(&point, record, 1));
  EXPECT_EQ(point.z, 1.0f);
  AOnDamage::RemoveOffset(record, 1, {0.0f, 3.0f, -0.5f});
  // Removal subtracts the same values again and lowers the count, so it must be given exactly what
  // was added.
  EXPECT_EQ(record->iOffsetsInUse, 0);
  ASSERT_TRUE(AOnDamage::GetDamagePoint(&point, record, 1));
  EXPECT_EQ(point.y, 2.0f);
  EXPECT_EQ(point.z, 1.0f);
}

TEST_F(OnDamageTest, IndicesAreCheckedAtTheLimitAndOnePast) {
  SEntity* unit = w.Spawn(TT_SOLDIER, 4, 4, 1);
  const_cast<SEntityType*>(unit->pType)->onDamage.resistances.assign(2, SDamageResistance{0.0f, 0.0f, 1.0f});
  SOnDamageRecord* record = AOnDamage::GetRecord(unit);
  // Three kinds in the game data.
  EXPECT_TRUE(AOnDamage::IsValidIndex(2));
  EXPECT_FALSE(AOnDamage::IsValidIndex(3));
  EXPECT_FALSE(AOnDamage::IsValidIndex(-1));
  // Two points on the type: index 1 is the last.
  Vec3 point;
  EXPECT_TRUE(AOnDamage::GetPoint(&point, record, 1));
  EXPECT_FALSE(AOnDamage::GetPoint(&point, record, 2));
  EXPECT_TRUE(AOnDamage::IsPointRaised(unit, 1));
  EXPECT_FALSE(AOnDamage::IsPointRaised(unit, 2));
  // Offsets: kind 2 is taken, kind 3 changes nothing.
  AOnDamage::AddOffset(record, 3, {1.0f, 1.0f, 1.0f});
  EXPECT_TRUE(record->Offsets.empty());
  EXPECT_EQ(record->iOffsetsInUse, 0);
  // Kind 2 is valid for offsets although the type has only two points: the list follows the global
  // count of three. Kind 3 is then tried again with the list present, and its removal must not
  // lower the count for kind 2.
  AOnDamage::AddOffset(record, 2, {1.0f, 1.0f, 1.0f});
  AOnDamage::AddOffset(record, 3, {1.0f, 1.0f, 1.0f});
  AOnDamage::RemoveOffset(record, 3, {1.0f, 1.0f, 1.0f});
  EXPECT_EQ(record->iOffsetsInUse, 1);
  EXPECT_EQ(record->Offsets[2].x, 1.0f);
}

TEST_F(OnDamageTest, NothingIsSavedAndALoadMakesEmptyRecords) {
  SEntity* unit = w.Spawn(TT_SOLDIER, 4, 4, 1);
  AOnDamage::AddOffset(AOnDamage::GetRecord(unit), 0, {1.0f, 1.0f, 1.0f});
  CWorldStream stream(1);
  // The unit has an offset at this point, so the eight zero bytes below show that even a record in
  // use writes nothing.
  g_pAOnDamage->SerializeEntityData(unit, stream);
  g_pAOnDamage->SerializeBlock(stream, true);
  // The block is its terminator alone.
  EXPECT_EQ(stream.GetBuffer(), std::vector<BYTE>(8, 0));
  // A record made again (as after a load) starts without offsets.
  g_pAOnDamage->ReleaseEntityData(unit);
  EXPECT_EQ(AOnDamage::GetRecord(unit), nullptr);
  g_pAOnDamage->CreateEntityData(unit, unit->pType);
  EXPECT_TRUE(AOnDamage::GetRecord(unit)->Offsets.empty());
}

TEST_F(OnDamageTest, TheTriggersGoThroughTheTriggerControllersHook) {
  // The hook is a plain function pointer, so the lambda cannot capture; a static list is reachable
  // without that. It outlives the test, hence the clear before use.
  static std::vector<std::pair<SEntity*, DWORD>> given;
  given.clear();
  const PFN_OnDamageAddItemTrigger saved = g_pfnOnDamageAddItemTrigger;
  g_pfnOnDamageAddItemTrigger = [](SEntity* entity, SEntityType& item) {
    given.emplace_back(entity, item.etiIndex.dwUniqueId);
  };
  // Item types with the two unique ids.
  w.World().Type(TT_TREE).etiIndex.dwUniqueId = kDamageTriggerTypeUniqueId;
  w.World().Type(TT_GOLDMINE).etiIndex.dwUniqueId = kKindTriggerTypeUniqueId;
  // The types must be published after their unique ids are set and before the first trigger call,
  // which has to find the item types by those ids.
  SetGlobalEntityTypes(w.World().Types().data(), kTestTypeCount);
  SEntity* unit = w.Spawn(TT_SOLDIER, 4, 4, 1);  // kind 1
  SEntity* mine = w.Spawn(TT_GOLDMINE, 8, 8, 12);  // kind 3
  ASSERT_EQ(unit->Id.kind, 1);
  ASSERT_EQ(mine->Id.kind, 3);
  AOnDamage::AddDamageTrigger(unit);
  AOnDamage::AddKindTrigger(unit);
  AOnDamage::AddKindTrigger(mine);
  AOnDamage::AddDamageTrigger(nullptr);
  // The hook is global, so the saved one goes back before the results are compared.
  g_pfnOnDamageAddItemTrigger = saved;
  // Four calls leave two entries: the kind trigger takes the unit of kind 1 but not the mine of
  // kind 3, and a null entity adds nothing.
  const std::vector<std::pair<SEntity*, DWORD>> expected{{unit, kDamageTriggerTypeUniqueId},
                                                         {unit, kKindTriggerTypeUniqueId}};
  EXPECT_EQ(given, expected);
}

}  // namespace
