/*
 * Fills a player's type information from constant data: stage chains, type flags, and then one
 * registered spell entry per table row. Type ids are resolved to the player's own types on the
 * way, and the spell objects come from an exchangeable maker function. The steps run in a fixed
 * order, ending with the two passes that complete the records.
 */
#include "ai/tactics/AISpellSetUp.h"

#include "ai/analysis/AITypeInfo.h"
#include "ai/objects/AIWeaponShell.h"
#include "ai/player/AIPlayer.h"
#include "ai/spells/AISpellType.h"
#include "world/entities/EntityTypes.h"

// Row positions carry meaning: kAIPlayerOptionRow names row 10, and kSpellListsBefore names rows 9
// and 11. Inserting or moving a row means adjusting those numbers and kAISpellRowCount.
const SAISpellRow kAISpellRows[kAISpellRowCount] = {
    {145550143, 1, eAISpellArea, 0, 2, 0, nullptr, 1},
    {65, 1, eAISpellActivate, 0, 2, 0, nullptr, 4},
    {23, 1, eAISpellActivate, 209210119, 1, 0, nullptr, 4},
    {27, 1, eAISpellActivate, 209210113, 1, 0, nullptr, 4},
    {34, 2, eAISpellResurrect, 0, 1, 0, nullptr, 3},
    {34, 1, eAISpellArea, 209210035, 1, 0, nullptr, 3},
    {72, 1, eAISpellSacrifice, 0, 1, 0, nullptr, 1},
    {35, 1, eAISpellArea, 209210065, 1, 1, nullptr, 3},
    {35, 2, eAISpellArea, 0, 2, 0, nullptr, 3},
    {28, 2, eAISpellActivate, 0, 1, 0, nullptr, 32},
    {28, 3, eAISpellArea, 208980126, 2, kAIPlayerOptionOther, nullptr, 1},
    {70, 2, eAISpellArea, 0, 2, 0, nullptr, 3},
    {70, 1, eAISpellSummon, 0, 0, 0, nullptr, 32},
    {103320016, 1, eAISpellArea, 209210102, 2, 0, nullptr, 1},
    {6612466, 1, eAISpellArea, 209210102, 2, 0, nullptr, 1},
    {82, 1, eAISpellArea, 0, 2, 256, "CSpellManaBurn", 1},
    {82, 2, eAISpellArea, 0, 2, 96, "CSpellRaiseSkeleton", 1},
    {75880676, 1, eAISpellArea, 0, 2, 256, "CSpellManaBurn", 1},
    {75880676, 2, eAISpellArea, 0, 2, 96, "CSpellRaiseSkeleton", 1},
    {75880018, 0, eAISpellArea, 312450090, 2, 0, nullptr, 3},
    {81, 1, eAISpellArea, 312450211, 1, 3, nullptr, 1},
    {83, 1, eAISpellArea, 312450548, 2, 0, nullptr, 3},
    {272030106, 1, eAISpellSummon, 0, 0, 0, nullptr, 32},
};

namespace {
PFN_AINEWSPELLTYPE g_pfnAINewSpellType = &AINewSpellTypeOfRow;

// The slot of the player that owns the auto-cast tactic.
constexpr BYTE kSpellAutoCastSlot = 12;
// The spell lists made with the head of slot -1 before their rows.
struct SSpellListBefore {
  int iRow;
  DWORD dwType;
};
// Each pair names the first row of its caster: row 9 is the first for 28, row 11 the first for 70.
// The list has to exist before that row is added.
constexpr SSpellListBefore kSpellListsBefore[] = {{9, 28}, {11, 70}};

// The player's own type of the id; null when the game data lacks it.
const SEntityType* SpellOwnType(const CAIPlayer* player, DWORD id) {
  // Index 0 stands for an unknown id. Without a player the general type is returned instead of a
  // player's own.
  const WORD index = GetEntityTypeIndexByUniqueId(id);
  if (index == 0) return nullptr;
  return player != nullptr ? GetPlayerEntityType(index, player->GetSlot()) : GetEntityType(index);
}

// Flags are only ever set here, never cleared, and the record is asked for with creation allowed.
void SpellSetFlag(CAIP_TypeInfo& info, const CAIPlayer* player, DWORD id, int flag) {
  SAITypeInfo* record = info.GetTypeRecord(SpellOwnType(player, id), true);
  if (record == nullptr) return;
  if (flag == 1) record->ucTypeFlag1 = 1;
  if (flag == 2) record->ucTypeFlag2 = 1;
  if (flag == 3) record->ucTypeFlag3 = 1;
}
}  // namespace

void AISetSpellTypeMaker(PFN_AINEWSPELLTYPE maker) { g_pfnAINewSpellType = maker; }
PFN_AINEWSPELLTYPE AIGetSpellTypeMaker() { return g_pfnAINewSpellType; }

// A row outside the table gives 0. Row 10 gives 0 for slot 12 and 12 for any other player, also
// for a null one; the rest return their table value, such as 256 for row 15.
DWORD AISpellRowOptions(const CAIPlayer* player, int row) {
  if (row < 0 || row >= kAISpellRowCount) return 0;
  if (row == kAIPlayerOptionRow) return player != nullptr && player->GetSlot() == kSpellAutoCastSlot ? 0 : kAIPlayerOptionOther;
  return kAISpellRows[row].dwOptions;
}

void AISetUpSpells(CAIPlayer* player, CAIP_TypeInfo* info) {
  if (info == nullptr) return;
  auto type = [&](DWORD id) { return SpellOwnType(player, id); };
  // 1. The stage chains.
  info->SetStageChain3(type(75880519), type(75881146), type(75881153));
  info->SetStageChain3(type(74), type(75880018), type(15684192));
  info->SetStageChain3(type(40), type(272030062), type(272030063));
  info->SetStageChain5(type(42), type(75881109), type(75881113), type(75881116), type(75881117));
  info->SetStageChain5(type(98), type(213420013), type(103320012), type(213420015), type(213420016));
  // 2. The type flags.
  for (DWORD id : {55u, 42u, 75881109u, 75881113u, 75880519u, 75881146u}) SpellSetFlag(*info, player, id, 1);
  SpellSetFlag(*info, player, 46, 2);
  for (DWORD id : {34u, 35u}) SpellSetFlag(*info, player, id, 3);
  // 3. The spell types, in table order.
  for (int row = 0; row < kAISpellRowCount; ++row) {
    for (const SSpellListBefore& list : kSpellListsBefore)
      if (list.iRow == row) (void)info->EnsureSpellList(list.dwType, -1);
    // The row is registered even if its spell type ends up null, with no maker installed or after
    // an exception, so the caster's entry and its flags exist either way.
    const SAISpellRow& entry = kAISpellRows[row];
    CAIP* spellType = nullptr;
    if (g_pfnAINewSpellType != nullptr) {
      try {
        spellType = g_pfnAINewSpellType(player, entry, CAIP_TypeInfo::GetTypeById(entry.dwCaster),
                                        AISpellRowOptions(player, row));
      } catch (...) {
        // A failed allocation registers a null spell type.
        spellType = nullptr;
      }
    }
    (void)info->AddSpellType(entry.dwCaster, entry.lSpell, spellType, entry.dwFlags);
  }
  // 4. Every type a record, every record an equivalent.
  info->FillMissingTypes();
  // Comes after the filling, so that the records just added get their equivalent too.
  info->ListSelfAsEquivalent();
}
