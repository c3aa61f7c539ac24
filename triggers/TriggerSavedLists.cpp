/*
 * Copies the collected trap units and the players' weapon switches out of the running game, writes
 * them as one tagged block, and puts them back on load. Saving goes from Collect to Write. Loading
 * peeks for the tag, then goes through Read, Check and Apply. Read judges the bytes alone, Check
 * holds the result against the type table, and Apply tests nothing, so it relies on both having
 * returned XXX_OK. The player records change only in Apply, so a load refused earlier leaves them
 * as they were.
 */
#include "triggers/TriggerSavedLists.h"

#include "core/errors/ResultCodes.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityWorldAccess.h"

namespace {

constexpr DWORD kSwitchBits = kPlayerWeaponEnabled | kPlayerWeaponAutoCast;
// Bytes of one trap entry and of a switch entry's head.
constexpr DWORD kTrapEntryBytes = 12;
constexpr DWORD kSwitchHeadBytes = 12;

// A count the part may hold: over the limit refused, one that the bytes
// left cannot hold ends early.
DWORD ReadCount(CXxxMemStream& stream, DWORD limit, DWORD entryBytes, DWORD* result) {
  const DWORD count = XxxReadDword(stream);
  if (count > limit) {
    *result = XXX_E_BADFORMAT;
  } else if (static_cast<unsigned long long>(count) * entryBytes > stream.GetRemaining()) {
    *result = XXX_E_STREAMREAD;
  }
  return count;
}

}  // namespace

TriggerSavedLists CollectTriggerSavedLists(const std::vector<EntityId>& trapList) {
  TriggerSavedLists lists;
  lists.trapList = trapList;
  // Slots and types are walked upwards, which gives the rising order that the reader insists on.
  for (int slot = 0; slot < kPlayerSlotCount; ++slot) {
    const auto& perType = g_aPlayerRecords[slot].aadwWeaponSwitches;
    for (std::size_t type = 0; type < perType.size(); ++type) {
      // An entry with no words would be refused on load as a weapon count of 0.
      if (perType[type].empty()) continue;
      TriggerSavedSwitches entry;
      entry.dwPlayer = static_cast<DWORD>(slot);
      entry.dwTypeIndex = static_cast<DWORD>(type);
      entry.words = perType[type];
      lists.switches.push_back(std::move(entry));
    }
  }
  return lists;
}

void WriteTriggerSavedLists(CXxxMemStream& stream, const TriggerSavedLists& lists) {
  const BYTE tag = kTriggerSavedListsTag;
  stream.Write(&tag, 1);
  XxxWriteDword(stream, static_cast<DWORD>(lists.trapList.size()));
  for (const EntityId& id : lists.trapList) {
    // Through LONG the sign is kept: a kind of -1 is written as 0xFFFFFFFF and reads back as -1.
    XxxWriteDword(stream, static_cast<DWORD>(static_cast<LONG>(id.kind)));
    XxxWriteDword(stream, id.wId);
    XxxWriteDword(stream, id.uqId);
  }
  XxxWriteDword(stream, static_cast<DWORD>(lists.switches.size()));
  for (const TriggerSavedSwitches& entry : lists.switches) {
    XxxWriteDword(stream, entry.dwPlayer);
    XxxWriteDword(stream, entry.dwTypeIndex);
    XxxWriteDword(stream, static_cast<DWORD>(entry.words.size()));
    for (DWORD word : entry.words) XxxWriteDword(stream, word);
  }
}

bool TriggerSavedListsFollow(const CXxxMemStream& stream) {
  // Peeks without moving the position, so the tag is still there for the reader. The remaining
  // count is tested first, as at the end there is no byte to look at.
  return stream.GetRemaining() != 0 && stream.GetBase()[stream.GetPosition()] == kTriggerSavedListsTag;
}

DWORD ReadTriggerSavedLists(CXxxMemStream& stream, TriggerSavedLists& lists) {
  lists = TriggerSavedLists{};
  // Starts at a value other than the tag, so a read that stores nothing is refused below.
  BYTE tag = 0;
  stream.Read(&tag, 1);
  if (tag != kTriggerSavedListsTag) return XXX_E_BADFORMAT;
  DWORD result = XXX_OK;
  const DWORD traps = ReadCount(stream, kTriggerSavedTrapLimit, kTrapEntryBytes, &result);
  if (result != XXX_OK) return result;
  lists.trapList.resize(traps);
  for (EntityId& id : lists.trapList) {
    const DWORD kind = XxxReadDword(stream);
    const DWORD slot = XxxReadDword(stream);
    id.uqId = XxxReadDword(stream);
    const LONG signedKind = static_cast<LONG>(kind);
    // Tested before narrowing, which would drop the high bits: slot 65536 would turn into 0. A
    // failure here or later leaves `lists` partly filled, and the caller must not apply it.
    if (signedKind < -128 || signedKind > 127 || slot > 0xFFFF) return XXX_E_BADFORMAT;
    id.kind = static_cast<signed char>(signedKind);
    id.wId = static_cast<WORD>(slot);
  }
  // An entry takes at least 16 bytes, its head of 12 and one word of 4, which bounds the reserve
  // below by the bytes left.
  const DWORD switches = ReadCount(stream, kTriggerSavedSwitchLimit, kSwitchHeadBytes + 4, &result);
  if (result != XXX_OK) return result;
  lists.switches.reserve(switches);
  for (DWORD i = 0; i < switches; ++i) {
    TriggerSavedSwitches entry;
    entry.dwPlayer = XxxReadDword(stream);
    entry.dwTypeIndex = XxxReadDword(stream);
    const DWORD weapons = ReadCount(stream, kTriggerSavedWeaponLimit, 4, &result);
    if (result != XXX_OK) return result;
    // Apply indexes the player records with this slot unchecked. The type index gets no upper
    // bound here; that is left to CheckTriggerSavedLists.
    if (entry.dwPlayer >= static_cast<DWORD>(kPlayerSlotCount) || entry.dwTypeIndex < 2 || weapons == 0)
      return XXX_E_BADFORMAT;
    if (!lists.switches.empty()) {
      const TriggerSavedSwitches& last = lists.switches.back();
      // Strictly rising, so duplicates fail too: after player 3, type 12, the pair 3, 12 is
      // refused, while 3, 13 and 4, 2 pass.
      if (entry.dwPlayer < last.dwPlayer || (entry.dwPlayer == last.dwPlayer && entry.dwTypeIndex <= last.dwTypeIndex))
        return XXX_E_BADFORMAT;
    }
    entry.words.resize(weapons);
    for (DWORD& word : entry.words) {
      word = XxxReadDword(stream);
      if ((word & ~kSwitchBits) != 0) return XXX_E_BADFORMAT;
    }
    lists.switches.push_back(std::move(entry));
  }
  return XXX_OK;
}

DWORD CheckTriggerSavedLists(const TriggerSavedLists& lists) {
  for (const TriggerSavedSwitches& entry : lists.switches) {
    const SEntityType* type = GetEntityType(static_cast<int>(entry.dwTypeIndex));
    // Fewer words than the type has weapons is accepted; only a surplus fails.
    if (type == nullptr || !type->AttackShell || entry.words.size() > type->AttackShell->weapons.size())
      return XXX_E_BADFORMAT;
  }
  return XXX_OK;
}

void ApplyTriggerSavedLists(TriggerSavedLists&& lists, std::vector<EntityId>& trapList) {
  // The saved ids are remapped before they reach the game's list, so g_pLoadRemap must still be
  // the one of this load.
  for (EntityId& id : lists.trapList) RemapEntityId(g_pLoadRemap, &id);
  trapList = std::move(lists.trapList);
  // Every slot is cleared first, so a player without a saved entry ends up with no switches.
  for (SPlayerRecord& record : g_aPlayerRecords) record.aadwWeaponSwitches.clear();
  for (TriggerSavedSwitches& entry : lists.switches) {
    auto& perType = g_aPlayerRecords[entry.dwPlayer].aadwWeaponSwitches;
    // Grows only as far as needed: type 5 on an empty table makes 6 rows, and rows 0 to 4 stay
    // empty, which Collect skips.
    if (perType.size() <= entry.dwTypeIndex) perType.resize(entry.dwTypeIndex + 1);
    perType[entry.dwTypeIndex] = std::move(entry.words);
  }
}
