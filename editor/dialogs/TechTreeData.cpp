/*
 * Holds the tech tree's edits in memory: per-player values go into each player's own record, while
 * names, weapons, requirements and the load flag are kept once in the global type table. Select
 * decides which slots the edits reach and rebuilds the list of active records, so selection has to
 * come before any read or write for the selected players. Value edits pass through a check that
 * the type has the property, then reach the field that stores it. Resets copy the global table's
 * figures back into the records. A snapshot taken before editing can put both the per-player and
 * the shared parts back.
 */
#include "editor/dialogs/TechTreeData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>

#include "game/players/Player.h"
#include "gamedata/entities/Requirement.h"
#include "gamedata/tables/RaceTable.h"

namespace {

// The carried resources of a cost vector: gold, wood, gem.
constexpr int kCostSlot[3] = {0, 1, 3};

// Units and researches carry their costs in OnProduceShell, buildings in OnBuildShell. The kind is
// tested along with the pointer, so a type never passes both this check and the building one.
bool HasProductionShell(const SEntityType& type) {
  return (type.cType == kTechKindUnit || type.cType == kTechKindResearch) && type.OnProduceShell != nullptr;
}

bool HasBuildingShell(const SEntityType& type) {
  return type.cType == kTechKindBuilding && type.OnBuildShell != nullptr;
}

// A true result also promises at least one entry, which is what lets callers read or write
// resistances[0] without a further test.
bool HasArmour(const SEntityType& type) {
  return type.onDamage.bHasResistances && !type.onDamage.resistances.empty();
}

// The shell whose costs and build time the type carries; null for none.
SResourceValues* CostOf(SEntityType& type, float** buildTime) {
  // The returned pointer and *buildTime lead into the type's shell, so writing through them
  // changes the type. Both are set or both are null, which is why callers test only the cost
  // before they use the build time.
  if (HasProductionShell(type)) {
    *buildTime = &type.OnProduceShell->fBuildTime;
    return &type.OnProduceShell->resources;
  }
  if (HasBuildingShell(type)) {
    *buildTime = &type.OnBuildShell->fBuildTime;
    return &type.OnBuildShell->resources;
  }
  *buildTime = nullptr;
  return nullptr;
}

// A value whose record holds whole numbers: truncated towards zero, kept
// within the 32-bit range (a value that is no number gives 0).
LONG Whole(float value) {
  if (!(value == value)) return 0;
  // 2147483647 has no exact float and becomes 2147483648 here. The test therefore catches the
  // first float that would overflow the cast; the next lower float, 2147483520, still converts.
  if (value >= 2147483647.0f) return 2147483647;
  // The lowest value is written as a subtraction because 2147483648 does not fit a 32-bit signed
  // literal.
  if (value <= -2147483648.0f) return static_cast<LONG>(-2147483647 - 1);
  return static_cast<LONG>(value);
}

// max x default / default max, rounded to the nearest whole number and
// kept within 0 .. max (the maximum itself when the default max is 0).
float Rescale(float max, float def, float defMax) {
  // A division by a zero default maximum is avoided here. Otherwise a new maximum of 150 with a
  // default of 40 out of 100 gives 150 * 40 / 100 = 60.
  if (defMax == 0.0f) return max > 0.0f ? max : 0.0f;
  float value = std::floor(max * def / defMax + 0.5f);
  // Rounding up can pass a fractional maximum: with max 0.6 and a full default, floor(0.6 + 0.5)
  // is 1, which is cut back to 0.6.
  if (value > max) value = max;
  return value > 0.0f ? value : 0.0f;
}

}  // namespace

// dwRunTime is an integer word that holds the bits of a float. The bytes are copied because a cast
// would convert the number instead: the word 0x3F800000 has to read as 1.0, not as 1065353216.
float ReadBuildTimeModifier(const SEntityType& type) {
  if (type.OnProduceShell == nullptr) return 0.0f;
  float value = 0.0f;
  std::memcpy(&value, &type.OnProduceShell->dwRunTime, sizeof value);
  return value;
}

// Stores the float's bits unchanged, the counterpart of ReadBuildTimeModifier. A type without a
// production shell is left as it is.
void WriteBuildTimeModifier(SEntityType& type, float value) {
  if (type.OnProduceShell != nullptr) std::memcpy(&type.OnProduceShell->dwRunTime, &value, sizeof value);
}

// ---------------------------------------------------------------- slots

BYTE STechTreeSlot::GetNumber() const {
  // The attached player's id wins over the slot number in the record. A slot with neither reports
  // 0, so 0 alone does not prove that a player exists.
  if (pPlayer != nullptr) return pPlayer->GetId();
  return pRecord != nullptr ? pRecord->ucSlot : 0;
}

const char* STechTreeSlot::GetName() const { return pPlayer != nullptr ? pPlayer->GetName() : ""; }

// The pointer leads into the record's own array, so a write through it edits the record directly.
// The same index names the same type in the global table, which the resets and rescaling depend
// on.
SEntityType* STechTreeSlot::GetType(int index) const {
  if (pRecord == nullptr || pRecord->pEntityTypes == nullptr || index < 0 || index > pRecord->wEntityTypeCount)
    return nullptr;
  return &pRecord->pEntityTypes[index];
}

// Slots that fail this test can't be selected and are passed over by the edits for selected
// players. ResetAllPlayers, NormaliseResearched and the snapshots still reach them.
bool STechTreeSlot::IsListable() const {
  const BYTE number = GetNumber();
  return pRecord != nullptr && number != kTechTreeHiddenSlotA && number != kTechTreeHiddenSlotB;
}

// ---------------------------------------------------------------- record

CTechTreeData::CTechTreeData(const CRaceTable* races, SPlayerRecord* const (&records)[kTechTreeSlotCount],
                             const CPlayer* const* players, const DWORD* colours, SEntityType* globalTypes,
                             int typeCount)
    : m_iRaceCount(races != nullptr ? races->GetCount() : 0),
      m_pRaces(races),
      m_iTypeCount(globalTypes != nullptr && typeCount > 0 ? typeCount : 0),
      m_pGlobalTypes(globalTypes) {
  // A null global table or a count below 1 has already made m_iTypeCount 0, so the loops over
  // types then do nothing. players and colours may be null; when given, they need an entry for
  // each of the kTechTreeSlotCount slots.
  for (int i = 0; i < kTechTreeSlotCount; ++i) {
    STechTreeSlot& slot = m_aSlots[i];
    slot.pRecord = records[i];
    slot.pPlayer = players != nullptr ? players[i] : nullptr;
    // Only the low 24 bits are kept: 0xFF336699 becomes 0x00336699.
    slot.dwColour = colours != nullptr ? colours[i] & 0x00FFFFFFu : 0;
    // Every type of the table has its state word.
    if (slot.pRecord != nullptr && slot.pRecord->adwTypeState.size() < static_cast<size_t>(m_iTypeCount))
      slot.pRecord->adwTypeState.resize(static_cast<size_t>(m_iTypeCount), kTechAvailable);
  }
}

// Null for an index outside the table. Callers rely on this as their range check, so an unknown
// type is skipped or gets no default.
SEntityType* CTechTreeData::GetGlobalType(int index) const {
  return m_pGlobalTypes != nullptr && index >= 0 && index < m_iTypeCount ? &m_pGlobalTypes[index] : nullptr;
}

// Changes of selection have to come through here. Setting bSelected directly would leave
// m_apActive out of date, and the availability methods would then work on a different set of
// players than the value methods.
void CTechTreeData::Select(int slot, bool selected) {
  if (slot < 0 || slot >= kTechTreeSlotCount || !m_aSlots[slot].IsListable()) return;
  m_aSlots[slot].bSelected = selected;
  // The records of the editing set, in slot order, for the loops over
  // many types.
  m_iActiveCount = 0;
  // The list is rebuilt from the start, so selecting a slot twice does not enter its record twice.
  for (STechTreeSlot& s : m_aSlots)
    if (s.bSelected && s.IsListable()) m_apActive[m_iActiveCount++] = s.pRecord;
}

void CTechTreeData::SelectAll(bool selected) {
  for (int i = 0; i < kTechTreeSlotCount; ++i) Select(i, selected);
}

bool CTechTreeData::AnySelected() const {
  for (const STechTreeSlot& slot : m_aSlots)
    if (slot.IsListable() && slot.bSelected) return true;
  return false;
}

// With no listable slot the answer is false, not true, so an empty set does not count as fully
// selected.
bool CTechTreeData::AllSelected() const {
  bool any = false;
  for (const STechTreeSlot& slot : m_aSlots) {
    if (!slot.IsListable()) continue;
    if (!slot.bSelected) return false;
    any = true;
  }
  return any;
}

// Decides which properties a type has, and both GetTypeValue and SetTypeValue ask it first. The
// setter uses resistances[0] and OnProduceShell without testing them again, so loosening the
// armour or modifier cases here would break those writes.
bool CTechTreeData::HasProperty(const SEntityType& type, int property) {
  switch (property) {
    case kTechMaxHp: return type.cType != kTechKindResearch;
    case kTechMaxMana: return type.cType == kTechKindUnit;
    case kTechArmour: return type.cType != kTechKindResearch && HasArmour(type);
    case kTechGoldCost:
    case kTechWoodCost:
    case kTechGemCost:
    case kTechBuildTime: return HasProductionShell(type) || HasBuildingShell(type);
    case kTechMaxResearchTimes:
    case kTechResearchTimes: return type.cType == kTechKindResearch;
    case kTechGoldCostModifier:
    case kTechWoodCostModifier:
    case kTechGemCostModifier:
    case kTechBuildTimeModifier: return type.cType == kTechKindResearch && type.OnProduceShell != nullptr;
    // This property hangs on one type id, not on the kind of the type.
    case kTechExperience: return type.etiIndex.dwUniqueId == kTechExperienceTypeId;
    default: return false;
  }
}

namespace {

// The value of a record as stored, without the availability rule of the
// research times.
float ReadStored(SEntityType& type, int property) {
  float* buildTime = nullptr;
  SResourceValues* cost = CostOf(type, &buildTime);
  switch (property) {
    case kTechMaxHp: return type.fP.MaxHp;
    case kTechMaxMana: return type.fP.MaxMana;
    case kTechArmour: return HasArmour(type) ? type.onDamage.resistances[0].fArmour : 0.0f;
    case kTechGoldCost:
    case kTechWoodCost:
    // The subtraction turns the property into an index of kCostSlot, so the gold, wood and gem
    // constants must stay consecutive and in that order. Gem gives 2, which leads to af[3]. The
    // modifiers below use the same scheme.
    case kTechGemCost: return cost != nullptr ? cost->af[kCostSlot[property - kTechGoldCost]] : 0.0f;
    case kTechBuildTime: return buildTime != nullptr ? *buildTime : 0.0f;
    // For a research type iRandomRotate_Delta holds the maximum number of times and
    // iRandomRotate_RangeMin the number already done, whatever the field names suggest.
    case kTechMaxResearchTimes: return static_cast<float>(type.iRandomRotate_Delta);
    case kTechResearchTimes: return static_cast<float>(type.iRandomRotate_RangeMin);
    case kTechGoldCostModifier:
    case kTechWoodCostModifier:
    case kTechGemCostModifier:
      return type.OnProduceShell != nullptr
                 ? type.OnProduceShell->runTimeResources.af[kCostSlot[property - kTechGoldCostModifier]]
                 : 0.0f;
    case kTechBuildTimeModifier: return ReadBuildTimeModifier(type);
    case kTechExperience: return type.fExtraAmount;
    default: return 0.0f;
  }
}

}  // namespace

float CTechTreeData::GetTypeValue(int slot, int index, int property) const {
  if (slot < 0 || slot >= kTechTreeSlotCount) return 0.0f;
  const STechTreeSlot& s = m_aSlots[slot];
  SEntityType* type = s.GetType(index);
  if (type == nullptr || !HasProperty(*type, property)) return 0.0f;
  // A researched type reports its maximum, whatever count is stored: with a maximum of 3 and a
  // stored count of 1 the result is 3. NormaliseResearched later writes the same figure into the
  // record.
  if (property == kTechResearchTimes && GetAvailabilityOf(slot, index) == kTechResearched)
    return static_cast<float>(type->iRandomRotate_Delta);
  return ReadStored(*type, property);
}

void CTechTreeData::SetTypeValue(int slot, int index, int property, float value) {
  if (slot < 0 || slot >= kTechTreeSlotCount) return;
  STechTreeSlot& s = m_aSlots[slot];
  SEntityType* type = s.GetType(index);
  const SEntityType* def = GetGlobalType(index);
  // This check comes before the switch because several cases below write without testing their
  // pointers.
  if (type == nullptr || !HasProperty(*type, property)) return;
  float* buildTime = nullptr;
  SResourceValues* cost = CostOf(*type, &buildTime);
  switch (property) {
    case kTechMaxHp:
      type->fP.SetMaxHp(value);
      // The current hit points follow the new maximum in the default's proportion. The maximum is
      // read back from the record after the setter has run, so the two lines can't be swapped. If
      // the default is 50 of 200, a new maximum of 300 gives 75. Mana is handled the same way.
      if (def != nullptr) type->fP.Hp = Rescale(type->fP.MaxHp, def->fP.Hp, def->fP.MaxHp);
      break;
    case kTechMaxMana:
      type->fP.SetMaxMana(value);
      if (def != nullptr) type->fP.Mana = Rescale(type->fP.MaxMana, def->fP.Mana, def->fP.MaxMana);
      break;
    case kTechArmour: type->onDamage.resistances[0].fArmour = value; break;
    case kTechGoldCost:
    case kTechWoodCost:
    case kTechGemCost:
      if (cost != nullptr) cost->af[kCostSlot[property - kTechGoldCost]] = value;
      break;
    case kTechBuildTime:
      if (buildTime != nullptr) *buildTime = value;
      break;
    case kTechMaxResearchTimes: {
      const LONG max = Whole(value);
      type->iRandomRotate_Delta = max;
      // Lowering the maximum pulls the count down with it: 5 times done with a new maximum of 3
      // becomes 3.
      if (type->iRandomRotate_RangeMin > max) type->iRandomRotate_RangeMin = max;
      break;
    }
    case kTechResearchTimes:
      // While the type is researched the count is tied to the maximum, so an edit is ignored. The
      // availability has to change first.
      if (GetAvailabilityOf(slot, index) == kTechResearched) break;
      // The count can't pass the maximum: 9 with a maximum of 5 is stored as 5.
      type->iRandomRotate_RangeMin = std::min(Whole(value), type->iRandomRotate_Delta);
      break;
    case kTechGoldCostModifier:
    case kTechWoodCostModifier:
    case kTechGemCostModifier:
      type->OnProduceShell->runTimeResources.af[kCostSlot[property - kTechGoldCostModifier]] = value;
      break;
    case kTechBuildTimeModifier: WriteBuildTimeModifier(*type, value); break;
    // Experience is a float field that takes whole numbers here, so 12.9 is stored as 12.
    case kTechExperience: type->fExtraAmount = static_cast<float>(Whole(value)); break;
    default: break;
  }
}

STechValue CTechTreeData::GetValueForSelected(int index, int property) const {
  STechValue result;
  // The default comes from the global table and is filled in even when no player is selected.
  // ReadStored is used because the global table has no slot and so no availability to consult.
  if (SEntityType* def = GetGlobalType(index); def != nullptr && HasProperty(*def, property))
    result.fDefault = ReadStored(*def, property);
  for (int i = 0; i < kTechTreeSlotCount; ++i) {
    if (!m_aSlots[i].IsListable() || !m_aSlots[i].bSelected) continue;
    const float value = GetTypeValue(i, index, property);
    if (!result.bAny) {
      result.bAny = true;
      result.fValue = value;
    } else if (value != result.fValue) {
      // The stored floats are compared as they are.
      result.bMixed = true;
      // One difference settles the answer. fValue stays that of the first selected player: 40, 40,
      // 55 gives bMixed with fValue 40.
      break;
    }
  }
  return result;
}

// The property comes before the index here, the reverse of GetValueForSelected. Both are int, so
// the compiler won't notice swapped arguments.
void CTechTreeData::SetValueForSelected(int property, int index, float value) {
  for (int i = 0; i < kTechTreeSlotCount; ++i)
    if (m_aSlots[i].IsListable() && m_aSlots[i].bSelected) SetTypeValue(i, index, property, value);
}

// The result is at least 1, also with nobody selected. Selected maxima of 2 and 5 give 5.
int CTechTreeData::GetLargestMaxResearchTimes(int index) const {
  LONG largest = 1;
  for (int i = 0; i < kTechTreeSlotCount; ++i) {
    if (!m_aSlots[i].IsListable() || !m_aSlots[i].bSelected) continue;
    if (const SEntityType* type = m_aSlots[i].GetType(index)) largest = std::max(largest, type->iRandomRotate_Delta);
  }
  return static_cast<int>(largest);
}

// False when no player is selected, so a caller can't take an empty selection for a researched
// one.
bool CTechTreeData::ResearchedInEverySelected(int index) const {
  bool any = false;
  for (int i = 0; i < kTechTreeSlotCount; ++i) {
    if (!m_aSlots[i].IsListable() || !m_aSlots[i].bSelected) continue;
    if (GetAvailabilityOf(i, index) != kTechResearched) return false;
    any = true;
  }
  return any;
}

// ---------------------------------------------------------------- availability

DWORD CTechTreeData::GetAvailabilityOf(int slot, int index) const {
  // Anything without a state word counts as available, the same value that fills new words when
  // the vector grows.
  if (slot < 0 || slot >= kTechTreeSlotCount || index < 0) return kTechAvailable;
  const SPlayerRecord* record = m_aSlots[slot].pRecord;
  if (record == nullptr || static_cast<size_t>(index) >= record->adwTypeState.size()) return kTechAvailable;
  return record->adwTypeState[static_cast<size_t>(index)];
}

// The caller passes a valid slot; the index is checked here. A vector that is too short grows up
// to the index, and the words in between become available.
void CTechTreeData::SetAvailabilityOf(int slot, int index, DWORD state) {
  SPlayerRecord* record = m_aSlots[slot].pRecord;
  if (record == nullptr || index < 0 || index >= m_iTypeCount) return;
  if (static_cast<size_t>(index) >= record->adwTypeState.size())
    record->adwTypeState.resize(static_cast<size_t>(index) + 1, kTechAvailable);
  record->adwTypeState[static_cast<size_t>(index)] = state;
}

// Combines the state of the active records into one display value: kTechCombinedNone with no
// active record, kTechCombinedMixed as soon as two differ.
int CTechTreeData::GetAvailability(int index) const {
  int combined = kTechCombinedNone;
  for (int i = 0; i < m_iActiveCount; ++i) {
    const std::vector<DWORD>& states = m_apActive[i]->adwTypeState;
    const DWORD word = index >= 0 && static_cast<size_t>(index) < states.size() ? states[static_cast<size_t>(index)]
                                                                                 : kTechAvailable;
    // Combined values are the stored word plus 1. CycleAvailability returns its result with the
    // same shift, so the two must change together.
    const int state = static_cast<int>(word) + 1;
    if (combined == kTechCombinedNone) {
      combined = state;
    } else if (state != combined) {
      return kTechCombinedMixed;
    }
  }
  return combined;
}

// Moves all active records to the state after the one displayed. Research goes from available to
// researched to not available and back; other kinds skip the researched step. Mixed records become
// available together. The step depends on current, not on the records, so the caller must pass
// what GetAvailability last gave.
int CTechTreeData::CycleAvailability(int index, int current) {
  const SEntityType* type = GetGlobalType(index);
  DWORD next = kTechAvailable;
  switch (current) {
    case kTechCombinedAvailable:
      next = type != nullptr && type->cType == kTechKindResearch ? kTechResearched : kTechNotAvailable;
      break;
    case kTechCombinedResearched: next = kTechNotAvailable; break;
    case kTechCombinedNotAvailable:
    case kTechCombinedMixed: next = kTechAvailable; break;
    default: return current;
  }
  // Checked before any record is touched, so an index outside the table or an empty selection
  // changes nothing.
  if (m_iActiveCount == 0 || index < 0 || index >= m_iTypeCount) return kTechCombinedNone;
  for (int i = 0; i < m_iActiveCount; ++i) {
    std::vector<DWORD>& states = m_apActive[i]->adwTypeState;
    if (static_cast<size_t>(index) >= states.size()) states.resize(static_cast<size_t>(index) + 1, kTechAvailable);
    states[static_cast<size_t>(index)] = next;
  }
  return static_cast<int>(next) + 1;
}

// ---------------------------------------------------------------- resets

void CTechTreeData::ResetSharedProperties(int index) {
  SEntityType* type = GetGlobalType(index);
  if (type == nullptr) return;
  // The parts reset in this method sit in the global type, so the reset shows for every player,
  // selected or not.
  if (type->AttackShell != nullptr) type->AttackShell->overrides.Reset(m_WeaponEnv);
  // The editable flag is rebuilt from dwFlags, which keeps the default because edits go to
  // bDwFlagsBit25.
  type->bDwFlagsBit25 = (type->dwFlags & kTechForceLoadDynamicFlag) != 0 ? 1 : 0;
  type->szShowName = type->strShowNameCopy;
  BuildNeedList* current = GetRequirements(*type);
  const BuildNeedList* def = GetDefaultRequirements(*type);
  // The flags and items are copied into the existing list, which stays the same object. If either
  // list is missing, the requirements stay as they are.
  if (current != nullptr && def != nullptr) {
    current->dwFlags = def->dwFlags;
    current->items = def->items;
  }
}

// Puts one type of one slot back to the global table's figures. The caller passes a valid slot;
// selection and listability are not looked at here, which is how ResetAllPlayers reaches the
// hidden slots too.
void CTechTreeData::CopyPerPlayerValues(int slot, int index) {
  SEntityType* type = m_aSlots[slot].GetType(index);
  SEntityType* def = GetGlobalType(index);
  if (type == nullptr || def == nullptr) return;
  SetAvailabilityOf(slot, index, kTechAvailable);
  type->fP.SetMaxHp(def->fP.MaxHp);
  // The rescaling runs after the maximum is set, as in SetTypeValue. With equal maxima it gives
  // the default's current value rounded to a whole number.
  type->fP.Hp = Rescale(type->fP.MaxHp, def->fP.Hp, def->fP.MaxHp);
  type->fP.SetMaxMana(def->fP.MaxMana);
  type->fP.Mana = Rescale(type->fP.MaxMana, def->fP.Mana, def->fP.MaxMana);
  if (HasArmour(*type) && HasArmour(*def))
    type->onDamage.resistances[0].fArmour = def->onDamage.resistances[0].fArmour;
  float* buildTime = nullptr;
  float* defBuildTime = nullptr;
  SResourceValues* cost = CostOf(*type, &buildTime);
  const SResourceValues* defCost = CostOf(*def, &defBuildTime);
  // Costs are copied only when both types have a shell for them. Only the three slots in kCostSlot
  // are written; the other resource entries keep their values.
  if (cost != nullptr && defCost != nullptr) {
    for (int r : kCostSlot) cost->af[r] = defCost->af[r];
    *buildTime = *defBuildTime;
  }
  if (HasProductionShell(*type) && HasProductionShell(*def)) {
    for (int r : kCostSlot) type->OnProduceShell->runTimeResources.af[r] = def->OnProduceShell->runTimeResources.af[r];
    // The modifier is copied as a raw word, so its float bits arrive unchanged.
    type->OnProduceShell->dwRunTime = def->OnProduceShell->dwRunTime;
  }
  type->iRandomRotate_Delta = def->iRandomRotate_Delta;
  type->iRandomRotate_RangeMin = def->iRandomRotate_RangeMin;
  type->fExtraAmount = 0.0f;
}

// Shared properties are reset once per listed index, even if no player is selected. The per-player
// values follow only for selected slots.
void CTechTreeData::ResetTypes(const std::vector<int>& indices) {
  for (int index : indices) {
    if (GetGlobalType(index) == nullptr) continue;
    ResetSharedProperties(index);
    for (int i = 0; i < kTechTreeSlotCount; ++i)
      if (m_aSlots[i].IsListable() && m_aSlots[i].bSelected) CopyPerPlayerValues(i, index);
  }
}

void CTechTreeData::ResetSelectedPlayers() {
  for (int index = 0; index < m_iTypeCount; ++index) ResetSharedProperties(index);
  for (int i = 0; i < kTechTreeSlotCount; ++i) {
    if (!m_aSlots[i].IsListable() || !m_aSlots[i].bSelected) continue;
    // The first three types keep their per-player values, though their shared properties were
    // reset above. ResetAllPlayers starts at the same index.
    for (int index = 3; index < m_iTypeCount; ++index) CopyPerPlayerValues(i, index);
  }
}

void CTechTreeData::ResetAllPlayers() {
  for (int index = 0; index < m_iTypeCount; ++index) ResetSharedProperties(index);
  for (int i = 0; i < kTechTreeSlotCount; ++i)
    for (int index = 3; index < m_iTypeCount; ++index) CopyPerPlayerValues(i, index);
}

// Brings the stored counts in line with what GetTypeValue reports for researched types: a maximum
// of 3 with a stored count of 1 becomes 3 of 3. Hidden slots are included.
void CTechTreeData::NormaliseResearched() {
  for (int i = 0; i < kTechTreeSlotCount; ++i)
    for (int index = 0; index < m_iTypeCount; ++index) {
      SEntityType* type = m_aSlots[i].GetType(index);
      if (type != nullptr && type->cType == kTechKindResearch && GetAvailabilityOf(i, index) == kTechResearched)
        type->iRandomRotate_RangeMin = type->iRandomRotate_Delta;
    }
}

// ---------------------------------------------------------------- snapshot

CTechTreeSnapshot CTechTreeSnapshot::Take(const CTechTreeData& data) {
  CTechTreeSnapshot snapshot;
  const int count = data.GetTypeCount();
  snapshot.m_iTypeCount = count;
  // One flat array holds the slots one after another. With 100 types, type 5 of slot 2 is at 2 *
  // 100 + 5 = 205.
  snapshot.m_Values.resize(static_cast<size_t>(kTechTreeSlotCount) * static_cast<size_t>(count));
  for (int slot = 0; slot < kTechTreeSlotCount; ++slot) {
    const STechTreeSlot& s = data.Slot(slot);
    for (int index = 0; index < count; ++index) {
      SEntityType* type = s.GetType(index);
      if (type == nullptr) continue;
      SPerPlayer& v = snapshot.m_Values[static_cast<size_t>(slot * count + index)];
      v.afHp[0] = type->fP.Hp;
      v.afHp[1] = type->fP.MaxHp;
      v.afHp[2] = type->fP.Mana;
      v.afHp[3] = type->fP.MaxMana;
      v.fArmour = HasArmour(*type) ? type->onDamage.resistances[0].fArmour : 0.0f;
      float* buildTime = nullptr;
      if (const SResourceValues* cost = CostOf(*type, &buildTime)) {
        for (int i = 0; i < 3; ++i) v.afCost[i] = cost->af[kCostSlot[i]];
        v.fBuildTime = *buildTime;
      }
      // The modifiers are saved whenever the shell exists, without asking for the kind. Restore
      // uses the same condition, and the two have to match for the values to return.
      if (type->OnProduceShell != nullptr) {
        for (int i = 0; i < 3; ++i) v.afModifier[i] = type->OnProduceShell->runTimeResources.af[kCostSlot[i]];
        v.dwRunWord = type->OnProduceShell->dwRunTime;
      }
      v.aiResearch[0] = type->iRandomRotate_Delta;
      v.aiResearch[1] = type->iRandomRotate_RangeMin;
      v.fExperience = type->fExtraAmount;
      v.dwState = data.GetAvailabilityOf(slot, index);
    }
  }
  // The address of type 0 serves as the start of the global array. With an empty table it is null,
  // and the shared part stays empty.
  snapshot.m_Shared = CTechTreeSharedSettings::Take(data.GetGlobalType(0), count);
  return snapshot;
}

void CTechTreeSnapshot::Restore(CTechTreeData& data) const {
  // The smaller count is used, so neither the snapshot nor the current table is read past its end.
  const int count = std::min(m_iTypeCount, data.GetTypeCount());
  for (int slot = 0; slot < kTechTreeSlotCount; ++slot) {
    STechTreeSlot& s = data.Slot(slot);
    for (int index = 0; index < count; ++index) {
      SEntityType* type = s.GetType(index);
      if (type == nullptr) continue;
      // The row length is the snapshot's own m_iTypeCount, not the reduced count; otherwise slots
      // after the first would read another slot's values when the counts differ.
      const SPerPlayer& v = m_Values[static_cast<size_t>(slot * m_iTypeCount + index)];
      // The fields are written directly, without the setters or Rescale, so that current and
      // maximum values return exactly as they were taken.
      type->fP.Hp = v.afHp[0];
      type->fP.MaxHp = v.afHp[1];
      type->fP.Mana = v.afHp[2];
      type->fP.MaxMana = v.afHp[3];
      if (HasArmour(*type)) type->onDamage.resistances[0].fArmour = v.fArmour;
      float* buildTime = nullptr;
      if (SResourceValues* cost = CostOf(*type, &buildTime)) {
        for (int i = 0; i < 3; ++i) cost->af[kCostSlot[i]] = v.afCost[i];
        *buildTime = v.fBuildTime;
      }
      if (type->OnProduceShell != nullptr) {
        for (int i = 0; i < 3; ++i) type->OnProduceShell->runTimeResources.af[kCostSlot[i]] = v.afModifier[i];
        type->OnProduceShell->dwRunTime = v.dwRunWord;
      }
      type->iRandomRotate_Delta = v.aiResearch[0];
      type->iRandomRotate_RangeMin = v.aiResearch[1];
      type->fExtraAmount = v.fExperience;
      // A state word is written only where one exists; the vector does not grow here.
      if (s.pRecord != nullptr && static_cast<size_t>(index) < s.pRecord->adwTypeState.size())
        s.pRecord->adwTypeState[static_cast<size_t>(index)] = v.dwState;
    }
  }
  m_Shared.Restore(data.GetGlobalType(0), count);
}

// ---------------------------------------------------------------- shared settings

namespace {

// A null text and an empty one count as equal, and strcmp never receives null.
bool SameText(const CXxxString& a, const CXxxString& b) {
  const char* x = a.GetText() != nullptr ? a.GetText() : "";
  const char* y = b.GetText() != nullptr ? b.GetText() : "";
  return std::strcmp(x, y) == 0;
}

// pBase and pButton are compared by address and the floats exactly. For pTargetAction only its
// presence counts, so two records with different target actions can still compare as equal.
bool SameWeaponRecord(const SWeaponOverride& a, const SWeaponOverride& b) {
  return a.pBase == b.pBase && a.dwFlags == b.dwFlags && SameText(a.szName, b.szName) &&
         SameText(a.strTooltip, b.strTooltip) && a.fRange == b.fRange && a.fMinRange == b.fMinRange &&
         a.cBreakMedia == b.cBreakMedia && a.cAutoTargetType == b.cAutoTargetType && a.fReloadTime == b.fReloadTime &&
         a.fAttackTime == b.fAttackTime && a.fLaunchTime == b.fLaunchTime && a.fShotAngle == b.fShotAngle &&
         a.fMana == b.fMana && std::equal(std::begin(a.afResourceCost), std::end(a.afResourceCost), b.afResourceCost) &&
         a.dwLaunchSoundId == b.dwLaunchSoundId && a.dwHitSoundId == b.dwHitSoundId && a.pButton == b.pButton &&
         a.cButtonPosition == b.cButtonPosition && a.items == b.items &&
         (a.pTargetAction == nullptr) == (b.pTargetAction == nullptr);
}

}  // namespace

CTechTreeSharedSettings CTechTreeSharedSettings::Take(const SEntityType* types, int count) {
  CTechTreeSharedSettings settings;
  if (types == nullptr || count <= 0) return settings;
  settings.m_Types.resize(static_cast<size_t>(count));
  for (int index = 0; index < count; ++index) {
    const SEntityType& type = types[index];
    SShared& shared = settings.m_Types[static_cast<size_t>(index)];
    shared.strName = type.szShowName;
    shared.bForceLoadDynamic = type.bDwFlagsBit25;
    // The const is cast away because GetRequirements takes a non-const type; the list is only read
    // here.
    if (const BuildNeedList* current = GetRequirements(const_cast<SEntityType&>(type))) {
      shared.bHasRequirements = true;
      shared.dwRequirementFlags = current->dwFlags;
      shared.requirements = current->items;
    }
    if (type.AttackShell != nullptr) {
      shared.bHasWeapons = true;
      // The records are copied by value, so later edits of the chain don't reach the saved ones.
      // Null entries are left out, which can make the saved list shorter than the chain.
      for (const std::unique_ptr<SWeaponOverride>& record : type.AttackShell->overrides.chain)
        if (record != nullptr) shared.weapons.push_back(*record);
    }
  }
  return settings;
}

void CTechTreeSharedSettings::Restore(SEntityType* types, int count) const {
  if (types == nullptr) return;
  count = std::min(count, static_cast<int>(m_Types.size()));
  for (int index = 0; index < count; ++index) {
    SEntityType* type = &types[index];
    const SShared& shared = m_Types[static_cast<size_t>(index)];
    type->szShowName = shared.strName;
    type->bDwFlagsBit25 = shared.bForceLoadDynamic;
    // The list is refilled only if it exists now and also existed when the settings were taken;
    // otherwise it keeps its present contents.
    if (BuildNeedList* current = GetRequirements(*type); current != nullptr && shared.bHasRequirements) {
      current->dwFlags = shared.dwRequirementFlags;
      current->items = shared.requirements;
    }
    if (type->AttackShell != nullptr && shared.bHasWeapons) {
      // Records in place where the count is unchanged, so that what points
      // at them stays good.
      auto& chain = type->AttackShell->overrides.chain;
      bool inPlace = chain.size() == shared.weapons.size();
      // A null entry has no record to assign to, so a single one forces the rebuild even when the
      // counts agree.
      for (const std::unique_ptr<SWeaponOverride>& record : chain) inPlace = inPlace && record != nullptr;
      if (inPlace) {
        for (size_t i = 0; i < chain.size(); ++i) *chain[i] = shared.weapons[i];
      } else {
        // Clearing the chain destroys its records, and the new ones are separate objects. Pointers
        // to the old records must not be used after this branch.
        chain.clear();
        for (const SWeaponOverride& record : shared.weapons) chain.push_back(std::make_unique<SWeaponOverride>(record));
      }
    }
  }
}

// Compares type by type and weapon by weapon in order, so the same records in a different order
// count as a change. The sizes are compared first, which keeps the weapon loop within both lists.
bool CTechTreeSharedSettings::operator==(const CTechTreeSharedSettings& other) const {
  if (m_Types.size() != other.m_Types.size()) return false;
  for (size_t i = 0; i < m_Types.size(); ++i) {
    const SShared& a = m_Types[i];
    const SShared& b = other.m_Types[i];
    if (!SameText(a.strName, b.strName) || a.bForceLoadDynamic != b.bForceLoadDynamic ||
        a.bHasRequirements != b.bHasRequirements || a.dwRequirementFlags != b.dwRequirementFlags ||
        !(a.requirements == b.requirements) || a.bHasWeapons != b.bHasWeapons || a.weapons.size() != b.weapons.size())
      return false;
    for (size_t w = 0; w < a.weapons.size(); ++w)
      if (!SameWeaponRecord(a.weapons[w], b.weapons[w])) return false;
  }
  return true;
}
