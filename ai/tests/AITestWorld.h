// The world of the computer players' tests of units and records: the small
// test world (a 64 x 64 map) with the computer player's slot 1, its enemy
// in slot 0 and the neutral slot 13 active, and beside the world's own
// types the types that the race tables name, made in code with those unique
// ids. Later tests place their units on it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "gamedata/entities/EntityType.h"
#include "world/entities/EntityTypes.h"
#include "world/tests/TestWorld.h"
#include "world/attributes/control/Controllers.h"

inline constexpr int kAITestSlot = 1;
inline constexpr int kAITestEnemySlot = 0;
inline constexpr int kAITestNeutralSlot = 13;

// What a type of the fixture carries.
enum EAITestTypeRole : BYTE {
  eAITestWorker,    // moves, builds and harvests
  eAITestFighter,   // moves and attacks
  eAITestFlyer,     // moves, attacks and flies
  eAITestHall,      // is built and trains units
  eAITestBuilding,  // is built
};

struct SAITestTypeRecipe {
  DWORD dwUniqueId;
  const char* pszName;
  EAITestTypeRole eRole;
};

// The race-table types of the fixture, by unique id.
inline constexpr SAITestTypeRecipe kAITestTypes[] = {
    {12, "Swordsman", eAITestFighter},         {15, "Peasant", eAITestWorker},
    {22, "Ranger", eAITestFighter},            {27, "Barracks", eAITestHall},
    {42, "Outpost", eAITestHall},              {46, "Tower", eAITestBuilding},
    {74, "Drone", eAITestWorker},              {98, "Town Hall", eAITestHall},
    {75880018, "Glider", eAITestFlyer},        {75881109, "Farm", eAITestBuilding},
    {15684192, "Hive", eAITestHall},           {55, "Stronghold", eAITestHall},
    {75880519, "Nest", eAITestHall},
    // The extra-range types of the three races and the type the army
    // filter always refuses.
    {30, "Mortar", eAITestFighter},            {64, "Catapult", eAITestFighter},
    {80, "Spitter", eAITestFighter},           {14643888, "Wagon", eAITestFighter},
    // The Human race's siege building.
    {43, "Workshop", eAITestBuilding},
};

class CAITestWorld : public CTestWorld {
 public:
  CAITestWorld()
      : CTestWorld({kAITestEnemySlot, kAITestSlot, kAITestNeutralSlot}, kTestMapSize, &CAITestWorld::AddTypes) {}
  // The same world on a square map of another side.
  explicit CAITestWorld(LONG mapSide)
      : CTestWorld({kAITestEnemySlot, kAITestSlot, kAITestNeutralSlot}, mapSide, &CAITestWorld::AddTypes) {}

  // The same world with more types after the fixture's (a test's own,
  // made with AddRecipe or by hand).
  CAITestWorld(LONG mapSide, const std::function<void(std::vector<SEntityType>&)>& moreTypes)
      : CTestWorld({kAITestEnemySlot, kAITestSlot, kAITestNeutralSlot}, mapSide,
                   [moreTypes](std::vector<SEntityType>& types) {
                     AddTypes(types);
                     moreTypes(types);
                   }) {}

  // The table index of the fixture type of that unique id; 0 for none.
  static WORD IndexOf(DWORD uniqueId) { return GetEntityTypeIndexByUniqueId(uniqueId); }
  SEntityType& TypeOf(DWORD uniqueId) { return Type(IndexOf(uniqueId)); }
  SEntity* SpawnOf(DWORD uniqueId, BYTE owner, SHORT x, SHORT y) { return Spawn(IndexOf(uniqueId), owner, x, y); }

 public:
  // Appends a type made as the fixture's types of its role are.
  static SEntityType& AddRecipe(std::vector<SEntityType>& types, const SAITestTypeRecipe& recipe) {
    SEntityType& type = types.emplace_back();
    type.szName = recipe.pszName;
    type.etiIndex.index = static_cast<WORD>(types.size() - 1);
    type.etiIndex.dwUniqueId = recipe.dwUniqueId;
    const bool unit = recipe.eRole <= eAITestFlyer;
    type.cType = unit ? 1 : 2;
    type.fP.MaxHp = type.fP.Hp = unit ? 50.0f : 400.0f;
    if (unit) type.MoveShell = std::make_unique<MoveShell>();
    switch (recipe.eRole) {
      case eAITestWorker:
        type.BuildShell = std::make_unique<BuildShell>();
        type.HarvestShell = std::make_unique<HarvestShell>();
        break;
      case eAITestFlyer:
        type.fFlyHeight = 4.0f;
        type.cTerrainIndex = 1;
        [[fallthrough]];
      case eAITestFighter:
        type.AttackShell = std::make_unique<AttackShell>();
        break;
      case eAITestHall:
        type.ProduceShell = std::make_unique<ProduceShell>();
        [[fallthrough]];
      case eAITestBuilding:
        type.OnBuildShell = std::make_unique<OnBuildShell>();
        break;
    }
    type.SquareBaseShell = std::make_unique<SquareBaseShell>();
    type.OnWorldShell = std::make_unique<OnWorldShell>();
    type.DieShell = std::make_unique<DieShell>();
    CAOnWorld::InitShellCentreOffset(type);
    return type;
  }

 private:
  static void AddTypes(std::vector<SEntityType>& types) {
    for (const SAITestTypeRecipe& recipe : kAITestTypes) AddRecipe(types, recipe);
  }
};
