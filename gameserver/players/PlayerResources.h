// What a player pays and earns: the four resource amounts with the economy
// score, the cost and headroom checks of entity types, and the money notes
// of the local player.
#pragma once

#include "gameserver/players/PlayerRecords.h"
#include "platform/win32/Win32Types.h"

class CRaceTable;
struct SEntity;
struct SEntityType;

// Weights of the resources in the economy score.
inline constexpr float kResourceWeights[kPlayerResourceCount] = {0.11f, 0.1f, 0.09f, 0.12f};
// Bits of AddResource's flags: a harvested amount, an amount received. A
// worker's delivery and a bounty come with both (reason 10), a refund with
// neither.
inline constexpr DWORD kResourceFlagHarvested = 0x2;
inline constexpr DWORD kResourceFlagReceived = 0x8;
// Types with headroom rules of their own.
inline constexpr DWORD kHeadroomLimitedTypeId = 103320017;
inline constexpr DWORD kHeadroomDoubleTypeIds[3] = {62371518, 260800173, 260800181};

// A type's cost (the build cost) and its alternative cost (the production
// cost); null when the type has none.
const float* GetEntityTypeCost(const SEntityType* type);
const float* GetEntityTypeAltCost(const SEntityType* type);

class CPlayerResources {
 public:
  // True when every amount covers its cost; otherwise index is the first
  // resource that does not.
  static bool CanAfford(const SPlayerRecord& player, const float cost[kPlayerResourceCount], BYTE* index);
  // The type's build cost (OnBuildShell): false without one; an upgrade
  // needs its own cost plus the cost of the type it upgrades.
  static bool CanAffordEntityType(const SPlayerRecord& player, const SEntityType* type, BYTE* index);
  // The type's production cost (OnProduceShell): false without one, the
  // index left as it was.
  static bool CanAffordProduction(const SPlayerRecord& player, const SEntityType* type, BYTE* index);

  // False when a kind the record uses (negative byte) would pass the
  // smaller of provided and maximum.
  static bool HasHeadroom(const SPlayerRecord& player, const signed char headroom[kHeadroomKindCount]);
  static bool HasHeadroom(const SPlayerRecord& player, const SEntityType* type);
  static bool HasHeadroom(const SPlayerRecord& player, const SEntity* entity);
  static void AddHeadroom(SPlayerRecord& player, const SEntityType* type);
  static void RemoveHeadroom(SPlayerRecord& player, const SEntityType* type);
  static void AddHeadroom(SPlayerRecord& player, const SEntity* entity);
  static void RemoveHeadroom(SPlayerRecord& player, const SEntity* entity);
  // The used counters plus (minus) the three bytes.
  static void AddUsedHeadroom(SPlayerRecord& player, const BYTE used[kHeadroomKindCount]);
  static void SubtractUsedHeadroom(SPlayerRecord& player, const BYTE used[kHeadroomKindCount]);
  static bool HasHeadroomProvider(const SEntityType* type);
  // Every playing record's used and provided headroom made again from what
  // stands (the race's own provision, each built entity of the player and
  // each product its buildings are making): a loaded game's, whose entities
  // and queues come back from the save.
  static void RecountHeadroom(const CRaceTable* races);

  // Amounts minus the cost, the score minus the weighted cost, and a
  // negative money note at the entity.
  static void Spend(SPlayerRecord& player, const float cost[kPlayerResourceCount], const SEntity* entity);
  static void SubtractResource(SPlayerRecord& player, int index, float amount);
  static void AddResource(SPlayerRecord& player, int index, float amount, DWORD flags, const SEntity* entity);
  static void Add(SPlayerRecord& player, const float amounts[kPlayerResourceCount], DWORD flags,
                  const SEntity* entity);
  static void SetResource(SPlayerRecord& player, int index, float value);
  static void SetResources(SPlayerRecord& player, float value0, float value1, float value3);

  static float GetWeightedCost(const SEntityType* type);
  static float GetWeightedValue(const float amounts[kPlayerResourceCount]);
};
