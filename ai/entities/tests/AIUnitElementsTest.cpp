// The army-unit filter and the kind tests over units of the test world, the
// power value of a type, and the mover and world-unit elements' start.
#include <gtest/gtest.h>

#include <algorithm>

#include <initializer_list>
#include <vector>

#include "ai/analysis/AIRaceTables.h"
#include "ai/analysis/AISettings.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/entities/AIUnitQueries.h"
#include "ai/entities/AIUnitTests.h"
#include "ai/entities/AIWorldUnitElement.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/player/tests/AIRecordTestSupport.h"
#include "ai/tests/AITestWorld.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/math/FastMath.h"
#include "world/entities/Entity.h"

namespace {

// A critter guide that counts what it is handed.
class CAITestCritterGuide : public CAITactics, public IAICritterGuide {
 public:
  explicit CAITestCritterGuide(CAIPlayer* player) { InitThink(player, 1000); }
  AI_DECLARE_UNREGISTERED_CLASS(CAITestCritterGuide, "CAITactics_GuideCritters")
  void AddCritter(SAIEntity* record) override { m_Critters.push_back(record); }
  // Holds the records in the order they came, repeats included, so the size shows a missed critter
  // as well as one handed over twice.
  std::vector<SAIEntity*> m_Critters;
};

// Units here get their kinds from filled apData slots: a pointer to one shared block stands for
// each kind of data. That serves code that asks whether a slot is set; no real Move or Attack data
// lies behind it.
class AIUnitElements : public AITest {
 protected:
  // The world is a member and is destroyed after TearDown, so the markers must leave its entities
  // here. Comparing with the marker's address leaves data that came from elsewhere in place, and
  // the reference to the slot is what lets the loop clear it.
  void TearDown() override {
    AITest::TearDown();
    for (SEntity* e : m_Given)
      for (void*& d : e->apData)
        if (d == &m_Marker) d = nullptr;
  }
  // A unit of the type and owner carrying the data (markers), with a plain
  // element in its mover's slot.
  CAIE* Unit(CAIPlayer& player, DWORD typeId, BYTE owner, std::initializer_list<int> data) {
    // Every unit starts at cell 8, 8; the distances in the hostile reach test are counted from
    // there.
    SEntity* entity = world.SpawnOf(typeId, owner, 8, 8);
    for (int d : data) entity->apData[d] = &m_Marker;
    m_Given.push_back(entity);
    SAIEntity& record = AIBindTestRecord(player, entity);
    return AIGiveTestElement(player, record, eAIElementMover);
  }

  CAITestWorld world;
  // Zeroed, so a read through a marker finds zeros as long as it stays within these 64 values.
  long long m_Marker[64] = {};
  // The entities whose slots TearDown must clear. A unit spawned straight from the world carries
  // no marker and need not be listed.
  std::vector<SEntity*> m_Given;
};

// Each row makes a fresh unit, so no marker or death time carries over from the row before. The
// dead row has both Move and Attack data and the widest flag, which leaves its death as the reason
// for the refusal.
TEST_F(AIUnitElements, TheArmyUnitFilter) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  const struct {
    const char* what;
    DWORD typeId;
    std::vector<int> data;
    bool dead;
    DWORD flags;
    bool accepted;
  } cases[] = {
      {"dead, any", 12, {ED_MOVE, ED_ATTACK}, true, kAIArmyAny, false},
      {"fighter", 12, {ED_MOVE, ED_ATTACK}, false, 0, true},
      {"tower", 46, {ED_ATTACK}, false, 0, false},
      {"tower, static", 46, {ED_ATTACK}, false, kAIArmyStatic, true},
      {"tower, any", 46, {ED_ATTACK}, false, kAIArmyAny, true},
      {"transport", 12, {ED_MOVE, ED_ONGARRISON}, false, kAIArmyStatic | kAIArmyWorkers, false},
      {"transport, any", 12, {ED_MOVE, ED_ONGARRISON}, false, kAIArmyAny, true},
      // Without a harvester element no worker is available.
      {"worker", 15, {ED_MOVE, ED_BUILD, ED_HARVEST}, false, kAIArmyWorkers, false},
      {"worker, 0x04", 15, {ED_MOVE, ED_BUILD, ED_HARVEST}, false, kAIArmyWorkersToo, false},
      {"worker, any", 15, {ED_MOVE, ED_BUILD, ED_HARVEST}, false, kAIArmyAny, true},
      // Entry 27 of the Horde table, whatever the flags; entry 15 of the
      // Daravezaz table unless any unit counts.
      {"horde 27, any", 14643888, {ED_MOVE, ED_ATTACK}, false, kAIArmyAny, false},
      {"horde 27", 14643888, {ED_MOVE, ED_ATTACK}, false, 0, false},
      {"daravezaz 15", 74, {ED_MOVE}, false, 0, false},
      {"daravezaz 15, any", 74, {ED_MOVE}, false, kAIArmyAny, true},
  };
  for (const auto& k : cases) {
    // Unit takes an initializer list, which cannot be made from the row's vector, so the unit is
    // made bare and marked in the next step. It is already in m_Given, so these markers are
    // cleared too.
    CAIE* unit = Unit(player, k.typeId, kAITestSlot, {});
    for (int d : k.data) unit->GetEntity()->apData[d] = &m_Marker;
    // A death time other than 0 makes the unit dead to the filter.
    unit->GetEntity()->DeadTime = k.dead ? 5 : 0;
    EXPECT_EQ(IsArmyUnit(unit, k.flags), k.accepted) << k.what;
  }
}

TEST_F(AIUnitElements, TheKindTests) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  CAIE* worker = Unit(player, 15, kAITestSlot, {ED_MOVE, ED_HARVEST});
  // Harvest data on one unit and build data on the other: either is enough for a worker.
  CAIE* builder = Unit(player, 15, kAITestSlot, {ED_MOVE, ED_BUILD});
  CAIE* fighter = Unit(player, 12, kAITestSlot, {ED_MOVE, ED_ATTACK});
  // Same type and data as the fighter plus the two garrison slots, so these alone turn
  // IsMobileFighter to false and IsGarrisonHost to true.
  CAIE* host = Unit(player, 12, kAITestSlot, {ED_MOVE, ED_ATTACK, ED_ONGARRISON, ED_GARRISON});
  EXPECT_TRUE(IsWorker(worker));
  EXPECT_TRUE(IsWorker(builder));
  EXPECT_FALSE(IsWorker(fighter));
  EXPECT_TRUE(IsMobileFighter(fighter));
  EXPECT_FALSE(IsMobileFighter(host));
  EXPECT_FALSE(IsMobileFighter(worker));
  EXPECT_TRUE(IsGarrisonHost(host));
  EXPECT_FALSE(IsGarrisonHost(fighter));
  EXPECT_TRUE(CanGarrison(host));
  EXPECT_FALSE(IsWorkerAvailable(worker));
  EXPECT_FALSE(IsDead(fighter));
  EXPECT_FALSE(IsCritter(fighter));
  EXPECT_EQ(GetFreeGarrisonPlaces(fighter), 0);
  EXPECT_FALSE(IsHiddenUndetected(fighter));
  EXPECT_FALSE(IsHiddenDetected(fighter));
  // No hostile within 20.
  EXPECT_FLOAT_EQ(GetNearestHostileReach(fighter), kAINoHostileReach);
  // 32 cells from the fighter at 8, 8, so the answer stays the one for no hostile.
  SEntity* far = world.SpawnOf(12, kAITestEnemySlot, 40, 8);
  EXPECT_FLOAT_EQ(GetNearestHostileReach(fighter), kAINoHostileReach);
  far->DeadTime = 1;
}

// The nearest hostile's reach: the living armed enemies within 20 cells,
// each its distance less half its weapon's range; the cells' distance on
// the map is the table distance of MapPos::CellDistance. The hostile list
// of an owner gives the same answers.
TEST_F(AIUnitElements, TheNearestHostileReachCountsLivingArmedEnemiesWithinTwentyCells) {
  // The distance table as the game fills it.
  InitFastMathTables();
  InitDistanceTable();
  CAIPlayer& player = NewPlayer(kAITestSlot);
  CAIE* fighter = Unit(player, 12, kAITestSlot, {ED_MOVE, ED_ATTACK});
  SEntity* self = fighter->GetEntity();
  // The test data's swordsman carries no weapon: one of range 6 for the
  // test, given back at the end.
  auto* type = const_cast<SEntityType*>(self->pType);
  // Remembered so that the end of the test removes the shell only if it was made here.
  const bool madeShell = type->AttackShell == nullptr;
  if (madeShell) type->AttackShell = std::make_unique<AttackShell>();
  WeaponShell shell;
  shell.fRange = 6.0f;
  SAttackWeapon armed;
  armed.pWeapon = &shell;
  // Put in front, so this is the type's first weapon and any others move back by one; erasing the
  // first entry at the end takes out exactly this one.
  type->AttackShell->weapons.insert(type->AttackShell->weapons.begin(), std::move(armed));
  // Half of the weapon's range of 6: an enemy at distance 20 would have a reach of 17.
  const float half = 3.0f;
  // The two slots enemies of each other for the test.
  BYTE& relation = g_aPlayerRecords[kAITestEnemySlot].aucRelations[kAITestSlot];
  BYTE& back = g_aPlayerRecords[kAITestSlot].aucRelations[kAITestEnemySlot];
  // The records are global and outlive the test, so both directions of the relation are kept and
  // written back.
  const BYTE kept[2] = {relation, back};
  relation = kRelationEnemy;
  back = kRelationEnemy;
  // With the fighter at 8, 8, x = 28 is 20 cells away and the last to count, x = 29 is 21 and out.
  // The diagonal unit is 12 cells off on both axes, about 17 in all. The dead enemy and the own
  // unit stand 4 and 2 cells away, so distance cannot be what excludes them.
  const struct {
    const char* what;
    BYTE owner;
    SHORT x, y;
    bool dead;
    bool counts;
  } cases[] = {
      {"an enemy 20 cells away", kAITestEnemySlot, 28, 8, false, true},
      {"an enemy 21 cells away", kAITestEnemySlot, 29, 8, false, false},
      {"an enemy on the diagonal", kAITestEnemySlot, 20, 20, false, true},
      {"an enemy 41 cells away", kAITestEnemySlot, 49, 8, false, false},
      {"an enemy far on both axes", kAITestEnemySlot, 60, 60, false, false},
      {"a dead enemy", kAITestEnemySlot, 12, 8, true, false},
      {"a unit of its own", kAITestSlot, 10, 8, false, false},
  };
  for (const auto& c : cases) {
    SEntity* other = world.SpawnOf(12, c.owner, c.x, c.y);
    if (c.dead) other->DeadTime = 1;
    const float distance = MapPos::CellDistance(self->mpPos, other->mpPos);
    // A distance of 0 would turn the expected reach of a counting row into 0 and make the
    // comparison say little, so the test stops here instead.
    ASSERT_GT(distance, 1.0f) << c.what;
    // The reach does not go below 0: at distance 2 it would be 2 - 3, which becomes 0.
    const float expected = c.counts ? std::max(distance - half, 0.0f) : kAINoHostileReach;
    EXPECT_FLOAT_EQ(GetNearestHostileReach(fighter), expected) << c.what;
    // The list gathered once answers alike, also one of another owner.
    EXPECT_FLOAT_EQ(CAIHostileList(kAITestSlot).NearestReach(fighter), expected) << c.what;
    EXPECT_FLOAT_EQ(CAIHostileList(kAITestEnemySlot).NearestReach(fighter), expected) << c.what;
    // The unit stays in the world, so it is made dead before the next row. Otherwise the enemy at
    // 20 cells would still be the nearest when the one at 21 is tested.
    other->DeadTime = 1;
  }
  relation = kept[0];
  back = kept[1];
  // The entry points to the local weapon shell, while the type belongs to the world and lives on
  // after this function.
  type->AttackShell->weapons.erase(type->AttackShell->weapons.begin());
  if (madeShell) type->AttackShell.reset();
}

TEST_F(AIUnitElements, TheExtraRangeTypesAreTheSameForEveryRace) {
  const BYTE slot = kAITestSlot;
  for (BYTE race = 0; race < kAIRaceCount; ++race) {
    CAIPlayer& player = NewPlayer(slot);
    // The race is overwritten before any unit is asked, so the same type ids are tried under each
    // race value.
    player.m_ucRace = race;
    CAIE* plain = Unit(player, 12, slot, {ED_MOVE});
    auto mover = [&](CAIE* element) {
      // A temporary element is enough for the question; it is not put into the record's slots.
      return CAIE_Mover(element->GetRecord(), element->GetEntity()).IsExtraRangeType();
    };
    EXPECT_FALSE(mover(plain));
    for (DWORD id : {30u, 64u, 80u}) EXPECT_TRUE(mover(Unit(player, id, slot, {ED_MOVE}))) << id;
    EXPECT_FALSE(mover(Unit(player, 14643888, slot, {ED_MOVE})));
  }
}

TEST_F(AIUnitElements, ThePowerValueOfAType) {
  SEntityType& type = world.TypeOf(12);
  // The type has no OnProduceShell yet, so there is no cost to value.
  EXPECT_FLOAT_EQ(AITypePowerValue(&type), 0.0f);
  type.OnProduceShell = std::make_unique<OnProduceShell>();
  type.OnProduceShell->resources.af[0] = 60.0f;
  type.OnProduceShell->resources.af[2] = 40.0f;
  WeaponShell weapon;
  type.AttackShell->weapons.resize(2);
  for (auto& w : type.AttackShell->weapons) w.pWeapon = &weapon;
  type.AttackShell->levelUps.resize(3);
  // The resources add up to 60 + 40 = 100; with two weapons and three level-ups the factor is 1.5,
  // which gives 150.
  EXPECT_FLOAT_EQ(AITypePowerValue(&type), (1.0f + 0.2f + 0.3f) * 100.0f);
  CAIPlayer& player = NewPlayer(kAITestSlot);
  // Without Attack data, and with a death time: nothing.
  CAIE* unarmed = Unit(player, 12, kAITestEnemySlot, {ED_MOVE});
  // Starting at -1 shows that the zeros below were written by the call and not just left there.
  float ground = -1.0f;
  float air = -1.0f;
  GetPowerWeights(unarmed, &ground, &air);
  EXPECT_EQ(ground, 0.0f);
  EXPECT_EQ(air, 0.0f);
  CAIE* dead = Unit(player, 12, kAITestEnemySlot, {ED_MOVE, ED_ATTACK});
  dead->GetEntity()->DeadTime = 3;
  GetPowerWeights(dead, &ground, &air);
  EXPECT_EQ(ground + air, 0.0f);
  // Both weapon entries point to the local weapon, so they go before it does.
  type.AttackShell->weapons.clear();
  type.AttackShell->levelUps.clear();
}

TEST_F(AIUnitElements, ACritterOfTheNeutralPlayerGoesToTheGuideOnce) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  auto* guide = AINew<CAITestCritterGuide>(&player, &player);
  // The guide must be among the player's nodes before the first world-unit element is made,
  // because the critters are handed over during that creation; the test runs no think step.
  player.AddThinkNode(guide);
  // The fixture's types stand in for the six critter types by id.
  SEntityType& type = world.TypeOf(22);
  // The id is changed in the type itself while spawning still asks for 22, so the type gets its
  // own id back at the end.
  const DWORD kept = type.etiIndex.dwUniqueId;
  for (DWORD id : kAICritterTypeIds) {
    type.etiIndex.dwUniqueId = id;
    SEntity* critter = world.SpawnOf(22, kSpecialPlayerKindA, 9, 9);
    SAIEntity& record = AIBindTestRecord(player, critter);
    record.apElements[eAIElementWorldUnit] = AICreateWorldUnitElement(player, record, critter);
    // Owned by another player: not handed over.
    SEntity* other = world.SpawnOf(22, kAITestEnemySlot, 9, 9);
    SAIEntity& otherRecord = AIBindTestRecord(player, other);
    otherRecord.apElements[eAIElementWorldUnit] = AICreateWorldUnitElement(player, otherRecord, other);
  }
  // Six ids with two units each make twelve elements, but just the neutral player's six units
  // arrive, each once.
  EXPECT_EQ(guide->m_Critters.size(), 6u);
  // The same neutral owner with another id: the count stays at 6, so the owner alone does not make
  // a critter.
  type.etiIndex.dwUniqueId = 213420475;
  SEntity* seventh = world.SpawnOf(22, kSpecialPlayerKindA, 9, 9);
  SAIEntity& record = AIBindTestRecord(player, seventh);
  record.apElements[eAIElementWorldUnit] = AICreateWorldUnitElement(player, record, seventh);
  EXPECT_EQ(guide->m_Critters.size(), 6u);
  type.etiIndex.dwUniqueId = kept;
}

TEST_F(AIUnitElements, TheSettingsMakeTheOwnUnitsAggressiveByTheirClass) {
  // Static, so the lambda without captures can read it and still convert to a plain function
  // pointer; the facts are static as well because they are handed over by address.
  static LONG s_handicap = 5;
  static const SAIPlayerFacts facts = [] {
    SAIPlayerFacts f;
    f.pfnDifficulty = [](int) { return s_handicap; };
    return f;
  }();
  AISetPlayerFacts(&facts);
  WeaponShell weapon;
  weapon.cBreakMedia = kAIHitsGround;
  weapon.fRange = 6.0f;
  world.TypeOf(12).AttackShell->weapons.resize(1);
  world.TypeOf(12).AttackShell->weapons[0].pWeapon = &weapon;
  CAIPlayer& player = NewPlayer(kAITestSlot);
  player.SetMode(kAIModeSelfDriven);
  CAIP_Settings& settings = *AIGetSettings(&player);
  // Makes a unit with its mover element and returns the aggression of the first event this
  // creation added, or -1 if it added none.
  auto mover = [&](DWORD typeId, BYTE owner, std::initializer_list<int> data) {
    SEntity* entity = world.SpawnOf(typeId, owner, 8, 8);
    for (int d : data) entity->apData[d] = &m_Marker;
    m_Given.push_back(entity);
    SAIEntity& record = *player.GetEntityRecord(entity);
    record.Bind(&player, entity);
    // Events pile up over the rows, so the old count is also the index of the first new one: with
    // 3 events before, the new one is at 3.
    const size_t before = player.GetEvents().GetCount();
    record.apElements[eAIElementMover] = AICreateMoverElement(player, record, entity);
    if (player.GetEvents().GetCount() == before) return -1;
    return static_cast<int>(player.GetEvents().GetAt(before)->ucAggression);
  };
  // Type 12 follows the fighters' setting and type 15 the others' setting, although both get the
  // same data. With both settings on, another player's unit still causes no event.
  const struct {
    BYTE others, fighters;
    DWORD typeId;
    BYTE owner;
    int aggression;
  } cases[] = {
      {1, 1, 12, kAITestSlot, 2},       {0, 1, 12, kAITestSlot, 2},      {1, 0, 12, kAITestSlot, -1},
      {1, 0, 15, kAITestSlot, 2},       {0, 1, 15, kAITestSlot, -1},     {1, 1, 12, kAITestEnemySlot, -1},
  };
  for (const auto& k : cases) {
    // Both settings are written before the unit is made, since the mover's creation is what acts
    // on them.
    settings.m_bAggressiveOthers = k.others;
    settings.m_bAggressiveFighters = k.fighters;
    const std::initializer_list<int> data = {ED_MOVE, ED_ATTACK};
    EXPECT_EQ(mover(k.typeId, k.owner, data), k.aggression) << k.typeId << " " << int(k.others) << int(k.fighters);
  }
  world.TypeOf(12).AttackShell->weapons.clear();
}

}  // namespace
