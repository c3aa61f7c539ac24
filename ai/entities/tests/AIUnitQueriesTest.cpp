// The questions the tactics ask of a unit: what its primary weapon hits and
// how far, how it moves, its footprint radius, its cost and its type.
#include <gtest/gtest.h>

#include "ai/AIConsole.h"
#include "ai/entities/AIUnitQueries.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/player/tests/AIRecordTestSupport.h"
#include "ai/tests/AITestWorld.h"
#include "gamedata/actions/ActionElement.h"
#include "gameserver/grid/MoveClasses.h"
#include "spells/damage/StandardHpModify.h"
#include "world/shapes/GridShape.h"

namespace {

// Fixture for the unit queries. The world is a member, so entities spawned in a test outlive the
// locals of the test body; a pointer to a local put into a type or an entity has to be taken out
// again before the body ends.
class AIUnitQueries : public AITest {
 protected:
  // Spawns a new entity on each call, with 7, 7 as its place, binds a record of the player to it
  // and returns the mover element made for that record. Calls in a loop therefore give a different
  // unit each time, all sharing one type.
  CAIE* Element(CAIPlayer& player, DWORD typeId) {
    SAIEntity& record = AIBindTestRecord(player, world.SpawnOf(typeId, kAITestSlot, 7, 7));
    return AIGiveTestElement(player, record, eAIElementMover);
  }
  // Cuts or grows the type's weapon list to one entry and stores a bare pointer to the caller's
  // weapon. The type must have attack data, since AttackShell is used unchecked, and the weapon
  // must outlive the entry.
  void Arm(DWORD typeId, WeaponShell& weapon) {
    auto& weapons = world.TypeOf(typeId).AttackShell->weapons;
    weapons.resize(1);
    weapons[0].pWeapon = &weapon;
  }
  CAITestWorld world;
};

TEST_F(AIUnitQueries, ThePrimaryWeaponsMediaAndRange) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  const struct {
    BYTE media;
    float range;
    BYTE kinds;
    bool air, ground;
    // Half the range, held at 13: range 40 gives 20 and is cut to 13, 26 gives exactly 13, and 25
    // stays below the cap with 12.5.
    float half;
  } cases[] = {
      {kAIHitsGround | kAIHitsAir, 40.0f, kAITargetsBoth, true, true, 13.0f},
      {kAIHitsGround, 10.0f, kAITargetsGround, false, true, 5.0f},
      {kAIHitsAir, 26.0f, kAITargetsAir, true, false, 13.0f},
      {kAIHitsAir, 25.0f, kAITargetsAir, true, false, 12.5f},
      {0, 8.0f, kAITargetsNone, false, false, 4.0f},
      {0x4, 0.0f, kAITargetsNone, false, false, 0.0f},
  };
  // A media byte of 0x4 sets neither the ground nor the air bit, so it must read as no targets,
  // the same as 0.
  for (const auto& k : cases) {
    WeaponShell weapon;
    weapon.cBreakMedia = k.media;
    weapon.fRange = k.range;
    Arm(12, weapon);
    CAIE* unit = Element(player, 12);
    EXPECT_EQ(GetTargetKinds(unit), k.kinds) << int(k.media);
    // The type form has to agree with the unit form, which gets its answer through the element.
    EXPECT_EQ(TypeTargetKinds(&world.TypeOf(12)), k.kinds);
    EXPECT_EQ(CanHitAir(unit), k.air);
    EXPECT_EQ(CanHitGround(unit), k.ground);
    EXPECT_FLOAT_EQ(GetWeaponRange(unit), k.range);
    EXPECT_FLOAT_EQ(GetHalfRangeCapped(unit), k.half) << k.range;
    EXPECT_TRUE(TypeHasWeapon(&world.TypeOf(12)));
    // The weapon dies with this iteration, so its pointer must leave the type now. After the last
    // case this also leaves type 12 with attack data but an empty weapon list, which the checks
    // below rely on.
    world.TypeOf(12).AttackShell->weapons.clear();
  }
  // Without a weapon, or without attack data.
  CAIE* unarmed = Element(player, 12);
  EXPECT_EQ(GetTargetKinds(unarmed), kAITargetsNone);
  EXPECT_FALSE(TypeHasWeapon(&world.TypeOf(12)));
  // Type 15 stands for the case without attack data; type 12 above still has the shell, with no
  // weapon in it.
  EXPECT_FLOAT_EQ(GetWeaponRange(Element(player, 15)), 0.0f);
  EXPECT_FALSE(HasDamage(unarmed));
  EXPECT_FLOAT_EQ(GetWeaponValueA(unarmed), 0.0f);
  // Kind 0 is a real damage kind, so the absence of one is reported as -1.
  EXPECT_EQ(GetDamageKind(unarmed), -1);
  EXPECT_EQ(GetTargetKinds(nullptr), kAITargetsNone);
}

TEST_F(AIUnitQueries, MoveClassRadiusValueAndType) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  EXPECT_EQ(GetMoveClass(Element(player, 75880018)), 2);
  EXPECT_EQ(GetMoveClass(Element(player, 12)), 1);
  // A null unit gives 1, the same as type 12, so the result alone does not tell a missing unit
  // from a real one.
  EXPECT_EQ(GetMoveClass(nullptr), 1);
  // No footprint shape (the shape table is not loaded): 0.5.
  SAIEntity& hall = AIBindTestRecord(player, world.SpawnOf(98, kAITestSlot, 20, 20));
  EXPECT_FLOAT_EQ(GetRadius(&hall), 0.5f);
  EXPECT_FLOAT_EQ(GetRadius(nullptr), 0.5f);
  // The cost of the first shell that has one, its four amounts summed.
  SEntityType& type = world.TypeOf(98);
  type.OnBuildShell->resources.af[0] = 100;
  type.OnBuildShell->resources.af[1] = 50;
  type.OnBuildShell->resources.af[3] = 25;
  // 100 + 50 + 25 = 175; the amount at index 2 was not set and adds nothing.
  EXPECT_EQ(GetValue(&hall), 175u);
  type.OnProduceShell = std::make_unique<OnProduceShell>();
  type.OnProduceShell->resources.af[2] = 60;
  // The produce shell comes first and its sum replaces the build cost: the answer is 60, neither
  // 175 nor 235.
  EXPECT_EQ(GetValue(&hall), 60u);
  type.OnProduceShell.reset();
  SAIEntity& sword = AIBindTestRecord(player, world.SpawnOf(12, kAITestSlot, 21, 21));
  // Neither shell of type 12 gives a cost, so the value is 0.
  EXPECT_EQ(GetValue(&sword), 0u);
  // Same type id, also across two tables.
  SAIEntity& second = AIBindTestRecord(player, world.SpawnOf(98, kAITestEnemySlot, 30, 30));
  EXPECT_TRUE(IsOfType(&hall, &second));
  EXPECT_FALSE(IsOfType(&hall, &sword));
  // A second type object with the same unique id and another address. The match below can hold
  // only if ids are compared and not pointers.
  SEntityType copy;
  copy.etiIndex.dwUniqueId = 98;
  const SEntityType* kept = second.pEntity->pType;
  second.pEntity->pType = &copy;
  EXPECT_TRUE(IsOfType(&hall, &second));
  // The copy is a local while the entity stays in the world, so the entity gets its own type back.
  second.pEntity->pType = kept;
  EXPECT_FALSE(IsOfType(&hall, nullptr));
  // Here the address counts: GetType hands out the world's own type object.
  EXPECT_EQ(GetType(&hall), &type);
  // Where it stands.
  const CellPos cell = GetCell(&hall);
  EXPECT_EQ(cell.x, hall.pEntity->mpPos.GetCell().x);
  EXPECT_EQ(GetHalfCell(&hall).x, hall.pEntity->mpPos.GetHalfCell().x);
  EXPECT_FLOAT_EQ(GetHitPoints(&hall), hall.pEntity->fHp);
  EXPECT_FALSE(IsDead(&hall));
  // Death is read from DeadTime: any hit points the hall has left are not touched here, and it
  // still counts as dead.
  hall.pEntity->DeadTime = 4;
  EXPECT_TRUE(IsDead(&hall));
}

// The three footprints of a unit: the square base first, the world
// footprint, and the shape of the movement class its type walks with; none
// while the tables are not built.
TEST_F(AIUnitQueries, TheFootprintTheWorldFootprintAndTheMoveShape) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  SAIEntity& sword = AIBindTestRecord(player, world.SpawnOf(12, kAITestSlot, 7, 7));
  SAIEntity& glider = AIBindTestRecord(player, world.SpawnOf(75880018, kAITestSlot, 9, 9));
  // No tables: no shape at all.
  if (FindGridShape(0) == nullptr && GetMoveClass(0) == nullptr) {
    EXPECT_EQ(GetFootprintShape(&sword), nullptr);
    EXPECT_EQ(GetGridShape2(&sword), nullptr);
    EXPECT_EQ(GetMoveShape(&sword), nullptr);
  }
  // The tables are reached through free functions and may already have been built elsewhere. These
  // flags remember which ones this test built, so that the end releases those and leaves others
  // standing.
  const bool madeShapes = FindGridShape(0) == nullptr;
  const bool madeClasses = GetMoveClass(0) == nullptr;
  if (madeShapes) InitGridShapes();
  if (madeClasses) InitMoveClasses();
  SEntityType& type = world.TypeOf(12);
  // The two shells get different sizes, so each result shows which of them answered.
  type.SquareBaseShell->cSizeId = 1;
  type.OnWorldShell->cSizeId = 2;
  EXPECT_EQ(GetFootprintShape(&sword), FindGridShape(1));
  EXPECT_EQ(GetGridShape2(&sword), FindGridShape(2));
  // Without a square base the footprint is the world footprint.
  auto base = std::move(type.SquareBaseShell);
  EXPECT_EQ(GetFootprintShape(&sword), FindGridShape(2));
  type.SquareBaseShell = std::move(base);
  auto onWorld = std::move(type.OnWorldShell);
  // The world footprint has no fallback: without its shell the result is null, even though a
  // square base of size 1 is present and still answers the footprint query.
  EXPECT_EQ(GetGridShape2(&sword), nullptr);
  EXPECT_EQ(GetFootprintShape(&sword), FindGridShape(1));
  type.OnWorldShell = std::move(onWorld);
  type.SquareBaseShell->cSizeId = type.OnWorldShell->cSizeId = 0;
  // The move shape follows the type's movement class, whatever its
  // footprint: class 0 walks with shape 0, the glider's class 1 with shape 1.
  const struct {
    SAIEntity* record;
    const SMoveClass* moveClass;
  } kMoves[] = {{&sword, GetMoveClass(0)}, {&glider, GetMoveClass(1)}};
  for (const auto& k : kMoves) {
    if (k.moveClass == nullptr) {
      // A non-fatal failure, so the loop goes on without using the null class and the test still
      // reaches the restoring and releasing steps at its end. A fatal assertion would return
      // before them.
      ADD_FAILURE() << "no movement class";
      continue;
    }
    EXPECT_EQ(GetMoveShape(k.record), FindGridShape(k.moveClass->ucShape)) << k.moveClass->szName;
  }
  EXPECT_EQ(GetMoveShape(&sword), FindGridShape(0));
  EXPECT_EQ(GetMoveShape(&glider), FindGridShape(1));
  // A class number past the table, no type, no record: none.
  const BYTE keptClass = glider.pEntity->pType->cTerrainIndex;
  // Valid class numbers run from 0 to kMoveClassCount - 1, so the count itself is the first one
  // past the table. The type is shared by its units, which is why the old number is put back.
  world.TypeOf(75880018).cTerrainIndex = kMoveClassCount;
  EXPECT_EQ(GetMoveShape(&glider), nullptr);
  world.TypeOf(75880018).cTerrainIndex = keptClass;
  const SEntityType* keptType = glider.pEntity->pType;
  // Clears the type of this one entity, not the shared type; the entity stays in the world, so its
  // pointer is restored after the two checks.
  glider.pEntity->pType = nullptr;
  EXPECT_EQ(GetMoveShape(&glider), nullptr);
  EXPECT_EQ(GetGridShape2(&glider), nullptr);
  glider.pEntity->pType = keptType;
  EXPECT_EQ(GetMoveShape(nullptr), nullptr);
  EXPECT_EQ(GetGridShape2(nullptr), nullptr);
  if (madeClasses) ReleaseMoveClasses();
  if (madeShapes) FreeGridShapes();
}

// A weapon whose hit takes hit points of the damage kind, between the two
// values, every interval (ms).
void AIDamaging(WeaponShell& weapon, DWORD kind, float minimum, float maximum, float interval) {
  auto* chain = XxxNewStruct<_TgActionChain>(0);
  chain->AddElement(XxxNewStruct<_TAE_StandardHpModify>(0, kind, minimum, maximum, BYTE{1}));
  weapon.Shot.pTgAC_TargetAction.pChain = chain;
  weapon.Shot.pTgAC_TargetAction.iIndex = 1;
  weapon.fReloadTime = interval;
}

// Kinds 0 to 11 map to themselves and 12 or higher to -1. With true the type query returns the raw
// kind, so 200 stays 200; with false it returns the mapped one, -1.
TEST_F(AIUnitQueries, TheTypesWeaponValuesAndDamageKinds) {
  const struct {
    DWORD kind;
    LONG mapped;
  } kinds[] = {{0, 0}, {3, 3}, {11, 11}, {12, -1}, {200, -1}};
  for (const auto& k : kinds) {
    WeaponShell weapon;
    AIDamaging(weapon, k.kind, 10.0f, 20.0f, 500.0f);
    Arm(12, weapon);
    const SEntityType* type = &world.TypeOf(12);
    EXPECT_EQ(TypeDamageKind(type, true), static_cast<LONG>(k.kind));
    EXPECT_EQ(TypeDamageKind(type, false), k.mapped) << k.kind;
    EXPECT_EQ(AIMapDamageKind(static_cast<LONG>(k.kind)), k.mapped);
    // Value A is the average hit: (10 + 20) / 2 = 15.
    EXPECT_FLOAT_EQ(TypeWeaponValueA(type), 15.0f);
    // Value B is that average per second: 15 every 500 ms is 30.
    EXPECT_FLOAT_EQ(TypeWeaponValueB(type), 30.0f);
    world.TypeOf(12).AttackShell->weapons.clear();
  }
  // No kind stays no kind when it is mapped.
  EXPECT_EQ(AIMapDamageKind(-1), -1);
  // Every weapon's average hit summed; one without damage adds nothing.
  WeaponShell first, second, harmless;
  AIDamaging(first, 1, 10.0f, 20.0f, 500.0f);
  AIDamaging(second, 2, 4.0f, 4.0f, 500.0f);
  auto& weapons = world.TypeOf(12).AttackShell->weapons;
  weapons.resize(3);
  weapons[0].pWeapon = &first;
  // The weapon without damage sits between the other two, so a sum that ended at it would give 15
  // instead of 19.
  weapons[1].pWeapon = &harmless;
  weapons[2].pWeapon = &second;
  // 15 from the first weapon, 0 from the second and 4 from the third make 19.
  EXPECT_FLOAT_EQ(TypeDamageSum(&world.TypeOf(12)), 19.0f);
  // Value A looks at the first slot alone, so the same list gives 15 here.
  EXPECT_FLOAT_EQ(TypeWeaponValueA(&world.TypeOf(12)), 15.0f);
  weapons.clear();
  // No weapon or no attack data.
  const SEntityType* unarmed[] = {&world.TypeOf(12), &world.TypeOf(15), nullptr};
  for (const SEntityType* type : unarmed) {
    EXPECT_EQ(TypeDamageKind(type, true), -1);
    EXPECT_FLOAT_EQ(TypeWeaponValueA(type), 0.0f);
    EXPECT_FLOAT_EQ(TypeWeaponValueB(type), 0.0f);
    EXPECT_FLOAT_EQ(TypeDamageSum(type), 0.0f);
  }
}

TEST_F(AIUnitQueries, TheArmourOfEachDamageKind) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  SEntityType& type = world.TypeOf(22);
  CAIE* unit = Element(player, 22);
  SAIEntity* record = unit->GetRecord();
  // Without resistances: nothing.
  EXPECT_EQ(GetArmourTable(record), nullptr);
  EXPECT_FLOAT_EQ(GetArmourA(unit, 0), 0.0f);
  EXPECT_FLOAT_EQ(GetArmour(record, 0), 0.0f);
  // Sizing the table to a non-zero count also raises bHasResistances, as the assertion below
  // checks.
  type.onDamage.SizeResistances(static_cast<int>(kAIDamageKindCount));
  for (int k = 0; k < kAIDamageKindCount; ++k) {
    // Each row gets its own pair of values, so a wrong row or a swapped field shows up: kind 5 has
    // armour 2 * 5 + 1 = 11 and hit percentage 50 + 5 = 55.
    type.onDamage.resistances[static_cast<size_t>(k)].fArmour = 2.0f * static_cast<float>(k) + 1.0f;
    type.onDamage.resistances[static_cast<size_t>(k)].fHitPercentage = 50.0f + static_cast<float>(k);
  }
  ASSERT_TRUE(type.onDamage.bHasResistances);
  EXPECT_EQ(GetArmourTable(record), type.onDamage.resistances.data());
  // A is the armour and B the hit percentage. Kinds 12 and -1 lie just outside the rows 0 to 11
  // and must give 0 without reading the table.
  const struct {
    LONG kind;
    float a, b;
  } cases[] = {{0, 1.0f, 50.0f}, {5, 11.0f, 55.0f}, {11, 23.0f, 61.0f}, {12, 0.0f, 0.0f}, {-1, 0.0f, 0.0f}};
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(GetArmourA(unit, c.kind), c.a) << c.kind;
    EXPECT_FLOAT_EQ(GetArmourB(unit, c.kind), c.b) << c.kind;
    EXPECT_FLOAT_EQ(TypeArmourA(&type, c.kind), c.a);
    EXPECT_FLOAT_EQ(TypeArmourB(&type, c.kind), c.b);
    EXPECT_FLOAT_EQ(GetArmour(record, c.kind), c.a);
  }
  EXPECT_FLOAT_EQ(GetArmourA(nullptr, 0), 0.0f);
  type.onDamage.SizeResistances(0);
}

// The entity the interface selects, as the game's hook gives it.
EntityId g_AIQuerySelected;
// What the hook returns: whether anything is selected. Both values are at namespace scope because
// the hook's lambda captures nothing.
bool g_bAIQuerySelects = false;

TEST_F(AIUnitQueries, TheGlobalSubjectIsTheSelectedEntityWhileItsSlotHoldsIt) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  SAIEntity& unit = AIBindTestRecord(player, world.SpawnOf(12, kAITestSlot, 7, 7));
  SAIEntity& other = AIBindTestRecord(player, world.SpawnOf(22, kAITestSlot, 9, 9));
  // A record without an entity: it has no world, and it matches the global subject when there is
  // no valid selection.
  SAIEntity empty{};
  EXPECT_EQ(GetWorld(&unit), unit.pEntity->mpPos.GetWorld());
  EXPECT_EQ(GetWorld(&empty), nullptr);
  AISetSelectedEntityHook([](EntityId* id) {
    *id = g_AIQuerySelected;
    return g_bAIQuerySelects;
  });
  const struct {
    const char* what;
    bool selects;
    bool staleSlot;
    bool unit, other, empty;
  } cases[] = {
      {"the unit selected", true, false, true, false, false},
      {"nothing selected", false, false, false, false, true},
      {"a selection whose slot holds another entity now", true, true, false, false, true},
  };
  for (const auto& c : cases) {
    g_AIQuerySelected = unit.pEntity->Id;
    // The slot part of the id stays and the unique id moves on by one, so the id no longer names
    // the unit standing in that slot. The expected answers are those of an empty selection.
    if (c.staleSlot) g_AIQuerySelected.uqId += 1;
    g_bAIQuerySelects = c.selects;
    EXPECT_EQ(IsGlobalSubject(&unit), c.unit) << c.what;
    EXPECT_EQ(IsGlobalSubject(&other), c.other) << c.what;
    EXPECT_EQ(IsGlobalSubject(&empty), c.empty) << c.what;
    // A null record is treated like one without an entity.
    EXPECT_EQ(IsGlobalSubject(nullptr), c.empty) << c.what;
  }
  // The hook is set through a free function and would outlast this test, so it is taken out.
  // Without a hook the answers are those of nothing selected.
  AISetSelectedEntityHook(nullptr);
  EXPECT_FALSE(IsGlobalSubject(&unit));
  EXPECT_TRUE(IsGlobalSubject(&empty));
}

}  // namespace
