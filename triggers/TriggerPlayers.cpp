/*
 * Reads and changes the player records for trigger actions and conditions. Player codes go through
 * ResolveTriggerOwner first; a single player then leads to one record, while the every-player
 * codes are spread over the slots, read as the local player or refused, depending on the function.
 * Results are floats: conditions answer 1 or 0, and input out of range gives 0. Functions in
 * g_TriggerPlayerHooks are optional, so each is tested for null before the call.
 */
#include "triggers/TriggerPlayers.h"

#include <cmath>

#include "core/system/FloatRounding.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/players/PlayerResources.h"
#include "world/entities/EntityTypes.h"

STriggerPlayerHooks g_TriggerPlayerHooks;

namespace {

// Takes an int, so that negative slots from trigger parameters are refused as well as those past
// the array.
bool IsRecordSlot(int id) { return id >= 0 && id < kTriggerRecordSlots; }

// A slot out of range has no flags set, so TriggerPlayerExists and TriggerPlayerActive answer
// false for it without a range check of their own.
DWORD FlagsOf(int slot) { return IsRecordSlot(slot) ? g_aPlayerRecords[slot].dwFlags : 0; }

// A single player's record, or null for every-player codes and ids past
// the slot records.
SPlayerRecord* RecordOf(BYTE resolved) {
  return IsRecordSlot(resolved) ? &g_aPlayerRecords[resolved] : nullptr;
}

// The player a reading of an every-player code takes: the local player.
BYTE ResolveReading(BYTE code) {
  const BYTE resolved = ResolveTriggerOwner(code);
  // The local code is resolved in full, so the impersonation hook applies to this reading too.
  return IsTriggerEveryPlayer(resolved) ? ResolveTriggerOwner(kTriggerPlayerLocal) : resolved;
}

DWORD SlotType(int slot) {
  // An installed hook decides alone; the slot type in the record is used only without it.
  if (g_TriggerPlayerHooks.pfnSlotType != nullptr) return g_TriggerPlayerHooks.pfnSlotType(slot);
  return IsRecordSlot(slot) ? g_aPlayerRecords[slot].dwSlotType : kPlayerTypeInvalid;
}

bool IsComputerType(DWORD type) { return type == kPlayerTypeSkirmishAI || type == kPlayerTypeCampaignAI; }

// Category counter columns (a kill or loss block of five ends with its
// total): every kill or loss, those of type class 1, those of type class 0.
constexpr int kCategoryKills[3] = {8 + 4, 13 + 4, 18 + 4};
constexpr int kCategoryLosses[3] = {3 + 4, 23 + 4, 28 + 4};

}  // namespace

BYTE ResolveTriggerOwner(BYTE code) {
  BYTE id = code;
  // The three tests compare `code` and not `id`, so a slot number that results from one is not
  // translated again by the next.
  if (code == kTriggerPlayerLocal) id = g_ucLocalPlayerSlot;
  if (code == kTriggerPlayerSlot12) id = kTriggerSlotNeutralPassive;
  if (code == kTriggerPlayerSlot13) id = kTriggerSlotNeutralHostile;
  // Ids above kPlayerNoneId bypass the hook. An answer of kPlayerNoneId or more means no
  // replacement, and the id stays as it is.
  if (id <= kPlayerNoneId && g_TriggerPlayerHooks.pfnImpersonated != nullptr) {
    const BYTE other = g_TriggerPlayerHooks.pfnImpersonated(id);
    if (other < kPlayerNoneId) id = other;
  }
  return id;
}

bool IsTriggerEveryPlayer(BYTE code) { return code == kTriggerPlayerAll || code == kTriggerPlayerPlaying; }

bool TriggerPlayerExists(int slot) { return (FlagsOf(slot) & kTriggerFlagExisting) != 0; }

bool TriggerPlayerActive(int slot) {
  const DWORD flags = FlagsOf(slot);
  // An active player exists and is neither an observer nor out; a player who has won still counts
  // as active.
  return (flags & kTriggerFlagExisting) != 0 && (flags & (kTriggerFlagObserver | kTriggerFlagOut)) == 0;
}

void TriggerSetRelation(int a, int b, BYTE relation) {
  if (g_TriggerPlayerHooks.pfnSetRelation != nullptr) {
    g_TriggerPlayerHooks.pfnSetRelation(a, b, relation);
    return;
  }
  // Range checks apply only to the direct write; a hook gets the values as they came. The write is
  // one-way: (3, 5) changes how 3 sees 5, not how 5 sees 3.
  if (!IsRecordSlot(a) || b < 0 || b >= kRelationPlayerCount || relation > kRelationEnemy) return;
  g_aPlayerRecords[a].aucRelations[b] = relation;
}

BYTE TriggerGetRelation(int a, int b) { return GetPlayerRelation(a, b); }

void TriggerUpdateDisplayColor(int player) {
  if (g_TriggerPlayerHooks.pfnUpdateDisplayColor != nullptr) g_TriggerPlayerHooks.pfnUpdateDisplayColor(player);
}

// ---- Actions -------------------------------------------------------------------

void SetTriggerPlayerResources(BYTE code, float gold, float wood, float gems) {
  const BYTE resolved = ResolveTriggerOwner(code);
  // This code writes every record, used or not, whereas kTriggerPlayerPlaying below reaches only
  // active players in the normal slots.
  if (resolved == kTriggerPlayerAll) {
    for (SPlayerRecord& record : g_aPlayerRecords) CPlayerResources::SetResources(record, gold, wood, gems);
    return;
  }
  if (resolved == kTriggerPlayerPlaying) {
    for (int slot = 0; slot < kTriggerNormalSlots; ++slot)
      if (TriggerPlayerActive(slot)) CPlayerResources::SetResources(g_aPlayerRecords[slot], gold, wood, gems);
    return;
  }
  if (SPlayerRecord* record = RecordOf(resolved)) CPlayerResources::SetResources(*record, gold, wood, gems);
}

void TriggerSetPlayerRelation(BYTE a, BYTE b, BYTE relation) {
  const BYTE first = ResolveTriggerOwner(a);
  const BYTE second = ResolveTriggerOwner(b);
  const bool allFirst = IsTriggerEveryPlayer(first);
  const bool allSecond = IsTriggerEveryPlayer(second);
  if (!allFirst && !allSecond) {
    TriggerSetRelation(first, second, relation);
    return;
  }
  for (int i = 0; i < kTriggerNormalSlots; ++i) {
    if (allFirst && !TriggerPlayerExists(i)) continue;
    // With a single first player the outer loop serves for one pass only. For first = 3 and every
    // second player, i = 0 sets 3 towards each existing slot, and i = 1 ends the loop.
    if (!allFirst && i > 0) break;
    const int from = allFirst ? i : first;
    if (!allSecond) {
      TriggerSetRelation(from, second, relation);
      continue;
    }
    for (int j = 0; j < kTriggerNormalSlots; ++j)
      if (TriggerPlayerExists(j)) TriggerSetRelation(from, j, relation);
  }
}

void TriggerSetPlayerColor(BYTE code, LONG color) {
  auto set = [color](int player) {
    if (g_TriggerPlayerHooks.pfnSetColorId != nullptr) g_TriggerPlayerHooks.pfnSetColorId(player, color);
  };
  const BYTE resolved = ResolveTriggerOwner(code);
  if (!IsTriggerEveryPlayer(resolved)) {
    // kPlayerNoneId and above name no player with a colour, so the hook is not called for them.
    if (resolved < kPlayerNoneId) set(resolved);
    return;
  }
  for (int slot = 0; slot < kTriggerNormalSlots; ++slot)
    if (TriggerPlayerExists(slot)) set(slot);
}

// ---- Values ----------------------------------------------------------------------

float TriggerGetResource(BYTE code, LONG resource) {
  const SPlayerRecord* record = RecordOf(ResolveReading(code));
  if (record == nullptr || resource < 0 || resource >= kPlayerResourceCount) return 0.0f;
  // Close to rounding down, but forgiving a tiny shortfall: 10.9 becomes 10.4005 and gives 10,
  // while 10.9996 becomes 10.50009 and gives 11. This relies on the default rounding mode, to
  // nearest.
  return std::nearbyint(record->afResources[resource] - 0.4995112f);
}

void TriggerSetResource(BYTE code, LONG resource, float value) {
  if (resource < 0 || resource >= kPlayerResourceCount) return;
  const BYTE resolved = ResolveTriggerOwner(code);
  if (resolved == kTriggerPlayerAll) {
    for (SPlayerRecord& record : g_aPlayerRecords) CPlayerResources::SetResource(record, resource, value);
    return;
  }
  if (resolved == kTriggerPlayerPlaying) {
    // Existing players are enough here, so one who is out gets the value too;
    // SetTriggerPlayerResources asks for active ones.
    for (int slot = 0; slot < kTriggerNormalSlots; ++slot)
      if (TriggerPlayerExists(slot)) CPlayerResources::SetResource(g_aPlayerRecords[slot], resource, value);
    return;
  }
  if (SPlayerRecord* record = RecordOf(resolved)) CPlayerResources::SetResource(*record, resource, value);
}

float TriggerGetHarvested(BYTE code, LONG resource) {
  const SPlayerRecord* record = RecordOf(ResolveReading(code));
  // The gathered amounts have their own limit of 5 kinds, separate from kPlayerResourceCount.
  if (record == nullptr || resource < 0 || resource >= 5) return 0.0f;
  return record->afResourceGathered[resource];
}

float TriggerGetTypeCounter(BYTE code, WORD typeIndex, int counter) {
  const BYTE resolved = ResolveTriggerOwner(code);
  // Every-player codes add up the existing players here, unlike TriggerGetResource, which reads
  // the local player for them.
  if (IsTriggerEveryPlayer(resolved)) {
    float sum = 0.0f;
    for (int slot = 0; slot < kTriggerNormalSlots; ++slot)
      if (TriggerPlayerExists(slot)) sum += GetEntityTypeCount(g_aPlayerRecords[slot], typeIndex, counter);
    return sum;
  }
  const SPlayerRecord* record = RecordOf(resolved);
  return record != nullptr ? GetEntityTypeCount(*record, typeIndex, counter) : 0.0f;
}

float TriggerGetCategoryCount(BYTE code, LONG category, LONG terrain, bool kills) {
  if (category < 0 || category >= kPlayerCategoryCount) return 0.0f;
  const int* columns = kills ? kCategoryKills : kCategoryLosses;
  const BYTE resolved = ResolveTriggerOwner(code);
  if (IsTriggerEveryPlayer(resolved)) {
    const int used = terrain == 0 ? 3 : terrain == 1 ? 2 : 1;
    float sum = 0.0f;
    for (int slot = 0; slot < kTriggerNormalSlots; ++slot) {
      if (!TriggerPlayerExists(slot)) continue;
      for (int i = 0; i < used; ++i) sum += g_aPlayerRecords[slot].aawCategoryCounters[category][columns[i]];
    }
    return sum;
  }
  const SPlayerRecord* record = RecordOf(resolved);
  if (record == nullptr) return 0.0f;
  // The columns are ordered all, class 1, class 0, so terrain 0 takes the last one. For kills,
  // terrain 0 reads column 22, terrain 1 column 17 and any other value column 12.
  const int column = terrain == 0 ? columns[2] : terrain == 1 ? columns[1] : columns[0];
  return record->aawCategoryCounters[category][column];
}

namespace {

// One player's produced entities of the category by type class (see
// TriggerGetProducedCategoryCount).
float ProducedOfCategory(const SPlayerRecord& record, LONG category, LONG terrain) {
  float sum = 0.0f;
  // Type indexes start at 1 and include g_wEntityTypeCount itself. If the types of a category have
  // made 4 of class 0, 3 of class 1 and 9 of class 2, terrain 0 gives 4, terrain 1 gives 3 and any
  // other terrain 7.
  for (int index = 1; index <= g_wEntityTypeCount; ++index) {
    const SEntityType* type = GetEntityType(index);
    if (type == nullptr || type->cType != category || (type->dwTypeFlags & kTypeFlagNotCounted) != 0) continue;
    // The two tables hold the classes 0 and 1; other classes are in neither.
    if (type->cSizeType > 1 || ((terrain == 0 || terrain == 1) && type->cSizeType != terrain)) continue;
    sum += GetEntityTypeCount(record, index, kTypeCounterTotal);
  }
  return sum;
}

}  // namespace

float TriggerGetProducedCategoryCount(BYTE code, LONG category, LONG terrain) {
  if (category < 0 || category >= kPlayerCategoryCount) return 0.0f;
  const BYTE resolved = ResolveTriggerOwner(code);
  if (IsTriggerEveryPlayer(resolved)) {
    float sum = 0.0f;
    for (int slot = 0; slot < kTriggerNormalSlots; ++slot)
      if (TriggerPlayerExists(slot)) sum += ProducedOfCategory(g_aPlayerRecords[slot], category, terrain);
    return sum;
  }
  const SPlayerRecord* record = RecordOf(resolved);
  return record != nullptr ? ProducedOfCategory(*record, category, terrain) : 0.0f;
}

float TriggerGetNumPlayers(BYTE code, LONG relation) {
  // Tested on the code as given, before it is resolved, so these four answer 0 whatever slot they
  // would lead to.
  if (code >= 251 && code <= 254) return 0.0f;
  const BYTE player = ResolveTriggerOwner(code);
  if (!TriggerPlayerActive(player) || relation < 0 || relation > kRelationEnemy) return 0.0f;
  int count = 0;
  for (int i = 0; i < kTriggerNormalSlots; ++i) {
    if (i == player || !TriggerPlayerActive(i)) continue;
    // Winners pass the active test above, so they are dropped here.
    if ((FlagsOf(i) & (kTriggerFlagWon | kTriggerFlagOut)) != 0) continue;
    // Counts how the other player sees the asked one, not the reverse; the two can differ because
    // relations are stored per player.
    if (TriggerGetRelation(i, player) == relation) ++count;
  }
  return static_cast<float>(count);
}

float TriggerGetCollectiveExperience(BYTE code, WORD typeIndex) {
  auto of = [typeIndex](int player) {
    // No record holds this value, so without the hook the result is 0.
    return g_TriggerPlayerHooks.pfnCollectiveExperience != nullptr
               ? g_TriggerPlayerHooks.pfnCollectiveExperience(player, typeIndex)
               : 0.0f;
  };
  const BYTE resolved = ResolveTriggerOwner(code);
  if (!IsTriggerEveryPlayer(resolved)) return IsRecordSlot(resolved) ? of(resolved) : 0.0f;
  float sum = 0.0f;
  for (int slot = 0; slot < kTriggerNormalSlots; ++slot)
    if (TriggerPlayerExists(slot)) sum += of(slot);
  return sum;
}

float TriggerPlayerSlotUse(LONG slot, LONG usedBy, LONG difficulty) {
  if (!TriggerPlayerActive(slot)) return 0.0f;
  const DWORD type = SlotType(slot);
  switch (usedBy) {
    case 0:
      return 1.0f;
    case 1:
      return type == kPlayerTypeHuman || type == kPlayerTypeHumanOnly ? 1.0f : 0.0f;
    case 2: {
      if (!IsComputerType(type)) return 0.0f;
      if (difficulty == 0) return 1.0f;
      // Difficulties 1 to 5 stand for the levels 0, 1, 2, 3 and -2; 0 was answered above and
      // accepts any computer player. Without the hook the own level counts as 0, so only
      // difficulty 1 matches.
      static constexpr LONG kLevels[5] = {0, 1, 2, 3, -2};
      if (difficulty < 1 || difficulty > 5) return 0.0f;
      const LONG own = g_TriggerPlayerHooks.pfnDifficulty != nullptr ? g_TriggerPlayerHooks.pfnDifficulty(slot) : 0;
      return own == kLevels[difficulty - 1] ? 1.0f : 0.0f;
    }
    default:
      return 0.0f;
  }
}

float TriggerPlayerSlotStatus(LONG slot, LONG status) {
  // Needed although FlagsOf accepts any slot: a bad slot has no flags, and status 0 would then
  // answer 1 for it.
  if (!IsRecordSlot(slot)) return 0.0f;
  const DWORD flags = FlagsOf(slot);
  switch (status) {
    case 0: return (flags & kTriggerFlagStarted) == 0 ? 1.0f : 0.0f;
    case 1: return TriggerPlayerActive(slot) ? 1.0f : 0.0f;
    case 2: return (flags & kTriggerFlagStatus3) != 0 ? 1.0f : 0.0f;
    case 3: return (flags & kTriggerFlagStatus4) != 0 ? 1.0f : 0.0f;
    default: return 0.0f;
  }
}

float TriggerGetPlayerRelation(BYTE a, BYTE b, LONG relation) {
  const BYTE first = ResolveTriggerOwner(a);
  const BYTE second = ResolveTriggerOwner(b);
  const bool allFirst = IsTriggerEveryPlayer(first);
  const bool allSecond = IsTriggerEveryPlayer(second);
  if (!allFirst && !allSecond) return TriggerGetRelation(first, second) == relation ? 1.0f : 0.0f;
  int pairs = 0;
  for (int i = 0; i < kTriggerNormalSlots; ++i) {
    // A side with a single player uses only index 0 as its one pass, and `from` or `to` then holds
    // the real player.
    if (allFirst ? !TriggerPlayerExists(i) : i != 0) continue;
    const int from = allFirst ? i : first;
    for (int j = 0; j < kTriggerNormalSlots; ++j) {
      if (allSecond ? !TriggerPlayerExists(j) : j != 0) continue;
      const int to = allSecond ? j : second;
      // One pair that differs settles the answer. With both sides every player, a slot is also
      // compared with itself: 3 existing slots make 9 pairs.
      if (TriggerGetRelation(from, to) != relation) return 0.0f;
      ++pairs;
    }
  }
  // With no existing player no pair was compared, and the answer is 0 rather than true by default.
  return pairs > 0 ? 1.0f : 0.0f;
}

float TriggerPlayerNation(BYTE code, LONG nation) {
  const BYTE resolved = ResolveTriggerOwner(code);
  const SPlayerRecord* record = RecordOf(resolved);
  // Every-player codes have no record of their own and answer 0.
  return record != nullptr && record->iRaceNumber == nation ? 1.0f : 0.0f;
}

float TriggerGetSupplyMax(BYTE code, LONG kind) {
  const BYTE resolved = ResolveTriggerOwner(code);
  // The existence test also guards the array index below, since it fails for ids past the slot
  // records.
  if (!TriggerPlayerExists(resolved) || kind < 0 || kind >= kHeadroomKindCount) return 0.0f;
  return static_cast<float>(g_aPlayerRecords[resolved].aiHeadroomMax[kind]);
}

void TriggerSetSupplyMax(BYTE code, LONG kind, float value) {
  const BYTE resolved = ResolveTriggerOwner(code);
  if (!TriggerPlayerExists(resolved) || kind < 0 || kind >= kHeadroomKindCount) return;
  // The limit is stored whole, with the fraction cut off: 12.9 is kept as 12.
  g_aPlayerRecords[resolved].aiHeadroomMax[kind] = XxxCheckedFloatToInt(value, EXxxFloatConversion::kTruncate);
}
