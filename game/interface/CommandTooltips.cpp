/*
 * Builds the tool tip strings of the command card and of units and resources on the map, appending
 * colour marks, icons, costs and reasons to a caller's string. BuildSpecToolTip splits a button
 * code and hands it to one of three builders on a new CCommandCard; each sets the unit and player
 * first, because the requirement, hotkey and cost helpers read those members. The two builders for
 * types then evaluate the requirements, which leave their results in the card's flags and
 * m_Missing for the text that follows. Ownership, production and resource questions go through
 * TipGameFacts, so a replacement object can answer them, while stocks, supply and race come
 * straight from the player records.
 */
#include "game/interface/CommandTooltips.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/containers/XxxString.h"
#include "files/Console.h"
#include "game/interface/GameUiCommandCard.h"
#include "game/interface/HotkeyCommands.h"
#include "game/interface/HudNotices.h"
#include "game/interface/UiSend.h"
#include "game/players/Player.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/entities/WeaponShell.h"
#include "gamedata/tables/GameData.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/players/PlayerResources.h"
#include "gui/GuiText.h"
#include "ui/UiTextTable.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/OnDamage.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/attributes/production/ProduceController.h"
#include "world/attributes/production/ProductionQueue.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"

namespace {

// Four icons with three variants each fill the twelve codes 0xE000 to 0xE00B, which is why the
// time icon can start at 0xE00C. A fifth icon kind or a fourth variant would run into the time and
// mana icons.
constexpr unsigned kTipFirstIcon = 0xE000;
constexpr unsigned kTipTimeIcon = 0xE00C;
constexpr unsigned kTipManaIcon = 0xE00D;
// The spell classes that need the type numbers 53 and 61.
constexpr DWORD kTipSpellClassNeeds53A = 6610471;
constexpr DWORD kTipSpellClassNeeds53B = 6610475;
constexpr DWORD kTipSpellClassNeeds61 = 260800616;
constexpr int kTipRequiredTypeA = 53;
constexpr int kTipRequiredTypeB = 61;
// Level chains are walked at most this far.
constexpr int kTipMaxLevels = 64;

// Not owned here: whoever installs an object must keep it alive until it is replaced or set back
// to null.
ITipGameFacts* g_pTipFacts = nullptr;

// Writes the three-byte UTF-8 form only, which is right for codes from 0x0800 to 0xFFFF, the range
// the icons lie in. For example 0xE00C becomes the bytes EE 80 8C.
std::string Utf8(unsigned code) {
  std::string out;
  out += static_cast<char>(0xE0 | (code >> 12));
  out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (code & 0x3F));
  return out;
}

std::string TipText(int number) {
  CXxxString text;
  CUiTextTable::Get(text, number);
  // std::string must not be built from a null pointer, so a text without a buffer becomes an empty
  // string.
  return text.GetText() != nullptr ? text.GetText() : "";
}

std::string Decimal(long long value) { return std::to_string(value); }
// Rounds down, so a fraction of a resource never shows or counts as a whole one: 99.9 becomes 99.
long long Floor(float value) { return static_cast<long long>(std::floor(static_cast<double>(value))); }

std::string ReplaceAll(std::string text, const char* mark, const std::string& value) {
  const std::size_t length = std::strlen(mark);
  // The search goes on behind the inserted value, so a value that itself contains the mark is not
  // replaced again. The mark must not be empty, since an empty one is found at each position and
  // the loop would not end.
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size())) {
    text.replace(at, length, value);
  }
  return text;
}

const char* TextOrEmpty(const CXxxString& text) { return text.GetText() != nullptr ? text.GetText() : ""; }

DWORD UniqueIdOf(const SEntityType* type) { return type != nullptr ? type->etiIndex.dwUniqueId : 0; }

const SEntityType* NextLevel(const SEntityType* type) {
  // A unique id of 0 in the level-up reference marks the end of the level chain.
  if (type == nullptr || type->etiLevelUp.dwUniqueId == 0) return nullptr;
  return GetEntityTypeByUniqueId(type->etiLevelUp.dwUniqueId);
}

// Finds the player's block of kTypeCounterCount counters for a type. The pointer goes into the
// player's vector, so use it at once and don't keep it: a resize of the vector would leave it
// dangling.
const WORD* TypeCounters(BYTE player, const SEntityType* type) {
  if (player >= kPlayerSlotCount || type == nullptr) return nullptr;
  const WORD index = GetEntityTypeIndexByUniqueId(UniqueIdOf(type));
  const std::vector<WORD>& counters = g_aPlayerRecords[player].awTypeCounters;
  const std::size_t first = static_cast<std::size_t>(index) * kTypeCounterCount;
  // Index 0 is treated as no type. The size check covers the whole block, so callers may read each
  // counter below kTypeCounterCount without a check of their own, also when the player's vector is
  // still empty.
  if (index == 0 || first + kTypeCounterCount > counters.size()) return nullptr;
  return &counters[first];
}

// Skips blanks (never past the end of the text).
const char* SkipBlanks(const char* p) {
  while (*p != 0 && std::isspace(static_cast<unsigned char>(*p)) != 0) ++p;
  return p;
}

// A decimal number with an optional sign after optional blanks; null when
// there are no digits. Numbers out of range are clamped.
const char* ReadNumber(const char* p, long long* value) {
  p = SkipBlanks(p);
  bool negative = false;
  if (*p == '-' || *p == '+') {
    negative = *p == '-';
    ++p;
  }
  if (std::isdigit(static_cast<unsigned char>(*p)) == 0) return nullptr;
  long long v = 0;
  while (std::isdigit(static_cast<unsigned char>(*p)) != 0) {
    // The bound leaves room for one more digit, so v * 10 + 9 cannot overflow. Digits beyond it
    // are still consumed, which keeps the position right for whatever follows the number.
    if (v < LLONG_MAX / 16) v = v * 10 + (*p - '0');
    ++p;
  }
  *value = negative ? -v : v;
  return p;
}

// "{index,unique id}" and the blanks after it.
const char* ReadTypeReference(const char* p, SEntityTypeRef* ref) {
  if (*p != '{') return nullptr;
  long long index = 0;
  long long id = 0;
  // ReadNumber skips blanks before a number but not after it, so "{ 12, 345}" is accepted while a
  // blank before the comma or the closing brace fails the parse.
  p = ReadNumber(p + 1, &index);
  if (p == nullptr || *p != ',') return nullptr;
  p = ReadNumber(p + 1, &id);
  if (p == nullptr || *p != '}') return nullptr;
  ref->index = static_cast<LONG>(index);
  ref->dwUniqueId = static_cast<DWORD>(id);
  return SkipBlanks(p + 1);
}

const SEntityType* ResolveForPlayer(const SEntityTypeRef& ref, BYTE player) {
  // The unique id wins over the index when both are given: {12,345} is looked up by 345 and the 12
  // is ignored. The index counts only when the id is 0.
  const int index = ref.dwUniqueId != 0 ? GetEntityTypeIndexByUniqueId(ref.dwUniqueId) : ref.index;
  if (index <= 0) return nullptr;
  return GetPlayerEntityType(index, player);
}

const char* RequirementText(const SActionTreeRef& ref) {
  // Index 0 means that the type has no requirement text. EvaluateRequirements tests the same value
  // to choose the requirement list instead.
  if (ref.iIndex == 0) return nullptr;
  auto* table = dynamic_cast<CEntityTypeTable*>(g_GameData.GetEntityTypes());
  return table != nullptr ? table->GetActionChainText(ref.iIndex) : nullptr;
}

std::string KeyName(const std::string& command, const std::string& group) {
  if (g_pConsole == nullptr) return "";
  CXxxString key;
  g_pConsole->GetCommandKeyName(&key, command.c_str(), group.c_str(), false, false);
  const char* text = TextOrEmpty(key);
  while (*text == '+') ++text;
  return text;
}

void AppendHotkeyLine(const std::string& key, std::string& out) {
  // An unbound command adds no line at all, so callers can pass on the result of KeyName without
  // testing it.
  if (key.empty()) return;
  out += "\n" + TipText(181) + "  " + key;
}

}  // namespace

// ---- the game facts --------------------------------------------------------------------

bool ITipGameFacts::OwnsType(BYTE player, const SEntityType* type) {
  // Counters that cannot be found, for a bad player slot or an unknown type, count as not owned.
  const WORD* counters = TypeCounters(player, type);
  return counters != nullptr && counters[kTypeCounterAlive] > 0;
}
bool ITipGameFacts::IsResearching(BYTE player, const SEntityType* type) {
  const WORD* counters = TypeCounters(player, type);
  return counters != nullptr && counters[kTypeCounterInProduction] > 0;
}
bool ITipGameFacts::QueueHolds(const SEntity* unit, const SEntityType* type) {
  if (g_pCAProduce == nullptr || unit == nullptr || type == nullptr) return false;
  // Compares the unit's current item by unique id. BuildProductionToolTip uses the answer to
  // choose between texts 167 and 166.
  const ProduceItem* item = g_pCAProduce->GetCurrentItem(unit);
  return item != nullptr && item->product.dwUniqueId == UniqueIdOf(type);
}
// Without the build component nothing can be under construction, so the unit counts as built and
// no tool tip shows the unbuilt warning.
bool ITipGameFacts::IsBuilt(const SEntity* unit) { return g_pCAOnBuild == nullptr || g_pCAOnBuild->IsBuilt(unit); }
int ITipGameFacts::ResurrectableCount(const SEntity* unit, const SEntityType* type, int* level) {
  *level = 1;
  if (unit == nullptr || type == nullptr) return 0;
  int count = 0;
  // The list belongs to the unit's owner rather than to the unit, and each entry of the type
  // counts, so three entries with the same id give 3.
  for (const SEntityTypeRef& ref : GameUiResurrectionList(unit->Owner))
    if (ref.dwUniqueId == UniqueIdOf(type)) ++count;
  return count;
}
bool ITipGameFacts::IsResurrector(const SEntity* unit) {
  return g_pCAProduce != nullptr && unit != nullptr && g_pCAProduce->IsResurrector(unit);
}
bool ITipGameFacts::IsInvulnerable(const SEntity* unit) { return AOnDamage::IsInvulnerable(unit); }
LONG ITipGameFacts::ResourceKind(const SEntity* unit) {
  return g_pCAOnGather != nullptr ? g_pCAOnGather->GetResourceKind(unit) : -1;
}
float ITipGameFacts::ResourceAmount(const SEntity* unit) {
  return g_pCAOnGather != nullptr ? g_pCAOnGather->GetAmount(unit) : 0.0f;
}
float ITipGameFacts::SupplyCost(const SEntity* unit, const SEntityType* type) {
  return g_pCAProduce != nullptr && unit != nullptr ? static_cast<float>(g_pCAProduce->GetHeadroomCost(unit, type)) : 0.0f;
}

void SetTipGameFacts(ITipGameFacts* facts) { g_pTipFacts = facts; }
ITipGameFacts& TipGameFacts() {
  // The default object is created on the first call and stays for the rest of the program, so the
  // returned reference remains valid. It has no state of its own.
  static ITipGameFacts defaults;
  return g_pTipFacts != nullptr ? *g_pTipFacts : defaults;
}

// ---- icons and names ---------------------------------------------------------------------

std::string TipIcon(int icon, int variant) {
  // Values out of range fall back to gold and to variant 0 instead of reaching a code that belongs
  // to another icon. The supply icon in variant 2 gives 3 * 3 + 2 = 11, the code 0xE00B.
  if (icon < 0 || icon > kTipIconSupply) icon = kTipIconGold;
  if (variant < 0 || variant > 2) variant = 0;
  return Utf8(kTipFirstIcon + static_cast<unsigned>(icon * 3 + variant));
}
std::string TipTimeIcon() { return Utf8(kTipTimeIcon); }
std::string TipManaIcon() { return Utf8(kTipManaIcon); }

std::string TipTypeName(const SEntityType* type) {
  if (type == nullptr) return "";
  // The order is the preference: the localised name, then the show name, then the internal name.
  // The first that is not empty is used.
  for (const CXxxString* name : {&type->strLocalisedName, &type->szShowName, &type->szName}) {
    if (!name->IsEmpty()) return TextOrEmpty(*name);
  }
  return "";
}

std::string TipTypeDescription(const SEntityType* type) {
  if (type == nullptr) return "";
  return TextOrEmpty(type->strLocalisedTooltip.IsEmpty() ? type->strTooltip : type->strLocalisedTooltip);
}

namespace {
std::string WeaponName(const WeaponShell* weapon) {
  if (weapon == nullptr) return "";
  return TextOrEmpty(weapon->strLocalisedName.IsEmpty() ? weapon->szName : weapon->strLocalisedName);
}
std::string WeaponDescription(const WeaponShell* weapon) {
  if (weapon == nullptr) return "";
  return TextOrEmpty(weapon->strLocalisedTooltip.IsEmpty() ? weapon->strTooltip : weapon->strLocalisedTooltip);
}
}  // namespace

// ---- the card ---------------------------------------------------------------------------

CCommandCard::CCommandCard() : m_strRequired(TipText(161)) {}

// Clears only the results of a requirement check. m_pUnit and m_Player stay, because
// EvaluateRequirements calls this after the builders have set them and still needs the player.
void CCommandCard::ResetRequirements() {
  m_bConditionFailed = false;
  m_bCannotUse = false;
  m_bAlreadyBuilt = false;
  m_bInProgress = false;
  m_Missing.clear();
}

std::string CCommandCard::BuildCostText(const float stock[3], const float cost[3], float supplyCost, float supplyLimit,
                                        float supplyUsed, float seconds, int variant) {
  // Costs are rounded down before they are compared, so the colour agrees with the whole numbers
  // shown: a stock of 99.9 against a cost of 100 is compared as 99 and marked as lacking.
  const long long costs[3] = {Floor(cost[0]), Floor(cost[1]), Floor(cost[2])};
  const long long supply = Floor(supplyCost);
  // With nothing to pay the whole line is dropped, the time included. Callers rely on the empty
  // string to leave out the line.
  if (costs[0] <= 0 && costs[1] <= 0 && costs[2] <= 0 && supply <= 0) return "";
  std::string line;
  for (int i = 0; i < 3; ++i) {
    if (costs[i] <= 0) continue;
    line += kTipTitle + TipIcon(i, variant);
    line += Floor(stock[i]) < costs[i] ? kTipLacking : kTipNormal;
    line += Decimal(costs[i]) + "   ";
  }
  if (supply > 0) {
    line += kTipTitle + TipIcon(kTipIconSupply, variant);
    // Reaching the limit exactly is still allowed: with 7 used, a cost of 3 and a limit of 10 the
    // number stays normal, and with 8 used it is marked as lacking.
    line += Floor(supplyUsed) + supply > Floor(supplyLimit) ? kTipLacking : kTipNormal;
    line += Decimal(supply) + "   ";
  }
  if (seconds >= 0.0f) line += kTipTitle + TipTimeIcon() + kTipNormal + Decimal(Floor(seconds));
  line += kTipNormal;
  return line;
}

// A higher level satisfies a requirement for a lower one, so the walk goes up the level chain from
// the needed type. The step limit ends it even if the level data forms a loop.
bool CCommandCard::OwnsTypeOrLevel(const SEntityType* type) {
  for (int steps = 0; type != nullptr && steps < kTipMaxLevels; ++steps, type = NextLevel(type)) {
    if (TipGameFacts().OwnsType(m_Player, type)) return true;
  }
  return false;
}

const char* CCommandCard::ParseRequirements(const char* text, std::vector<const SEntityType*>* missing,
                                            const SEntityType*) {
  if (text == nullptr) return nullptr;
  // Results are added to what is already there, since nothing is reset here. With a null list the
  // types go to m_Missing; m_bInProgress is set on the card whichever list is passed.
  return ParseExpression(text, missing != nullptr ? missing : &m_Missing, 0);
}

// Recursive descent over prefix notation: '#', a code, a count, then the operands. Each call
// returns the position behind its own expression, which is where the next operand starts. For
// "#10067 1 {12,345}" it reads code 10067 and count 1, resolves id 345 and adds that type to the
// list if the player owns neither it nor a higher level.
const char* CCommandCard::ParseExpression(const char* p, std::vector<const SEntityType*>* missing, int depth) {
  if (depth > kRequireMaxDepth || *p != '#') return nullptr;
  long long code = 0;
  long long count = 0;
  p = ReadNumber(p + 1, &code);
  if (p == nullptr) return nullptr;
  p = ReadNumber(p, &count);
  if (p == nullptr) return nullptr;
  p = SkipBlanks(p);
  switch (code) {
    case kRequireAll:
      // The two operands stand one after the other, so the second can only be parsed from where
      // the first ended. Both write to the same list, which then holds the missing types of both
      // sides in text order.
      p = ParseExpression(p, missing, depth + 1);
      return p != nullptr ? ParseExpression(p, missing, depth + 1) : nullptr;
    case kRequireEither: {
      std::vector<const SEntityType*> scratch;
      p = ParseExpression(p, missing, depth + 1);
      return p != nullptr ? ParseExpression(p, &scratch, depth + 1) : nullptr;
    }
    case kRequireType:
    case kRequireResearching:
    case kRequireUsable: {
      SEntityTypeRef ref;
      p = ReadTypeReference(p, &ref);
      if (p == nullptr) return nullptr;
      const SEntityType* type = ResolveForPlayer(ref, m_Player);
      // A reference to a type that does not resolve is passed over and counts as met, so the rest
      // of the expression is still read.
      if (type == nullptr) return p;
      if (code == kRequireType && !OwnsTypeOrLevel(type)) missing->push_back(type);
      if (code == kRequireResearching && TipGameFacts().IsResearching(m_Player, type)) m_bInProgress = true;
      // Whether a unit can use a type is the spells' to say: until they
      // do, every type is usable.
      return p;
    }
    case kRequireCondition:
      // Scripted conditions of commands hold until the spells judge them.
      return p;
    // An unknown code fails the whole parse, because the length of its operands is not known and
    // the next expression could not be found.
    default: return nullptr;
  }
}

void CCommandCard::EvaluateRequirements(const SEntityType* type, bool fromBuild) {
  ResetRequirements();
  if (type == nullptr) return;
  const BuildNeedList* record = nullptr;
  const char* text = nullptr;
  // A type whose condition index is 0 has its needs in the runTimeNeeds list; otherwise the needs
  // come from a requirement text. The fromBuild flag matters only for the text, where it picks the
  // build or the production condition.
  if ((type->cType == 1 || type->cType == ui::kEntityClassResearch) && type->OnProduceShell &&
      type->OnProduceShell->pTg_Condition.iIndex == 0) {
    record = &type->OnProduceShell->runTimeNeeds;
  } else if (type->cType == 2 && type->OnBuildShell && type->OnBuildShell->pTgAC_Condition.iIndex == 0) {
    record = &type->OnBuildShell->runTimeNeeds;
  } else if (fromBuild && type->OnBuildShell) {
    text = RequirementText(type->OnBuildShell->pTgAC_Condition);
  } else if (!fromBuild && type->OnProduceShell) {
    text = RequirementText(type->OnProduceShell->pTg_Condition);
  }
  if (record != nullptr) {
    if ((record->dwFlags & 1) != 0 && TipGameFacts().IsResearching(m_Player, type)) m_bInProgress = true;
    if ((record->dwFlags & 4) != 0 && TipGameFacts().OwnsType(m_Player, type)) m_bAlreadyBuilt = true;
    for (const SEntityTypeRef& ref : record->items) {
      const SEntityType* needed = ResolveForPlayer(ref, m_Player);
      // The list asks for the exact type, while requirement texts go through OwnsTypeOrLevel and
      // accept higher levels too. A type that does not resolve is passed over here as well.
      if (needed != nullptr && !TipGameFacts().OwnsType(m_Player, needed)) m_Missing.push_back(needed);
    }
    return;
  }
  if (text != nullptr) ParseRequirements(text, &m_Missing, type);
}

std::string CCommandCard::UnitGroupName() const {
  if (m_pUnit == nullptr || m_pUnit->pType == nullptr) return "";
  // The group is taken from the internal name and not from the one TipTypeName shows, so a change
  // of the displayed name does not affect the key lookup.
  return ui::ValidText(m_pUnit->pType->szName.GetText());
}

void CCommandCard::AppendHotkeyText(const SEntityType* type, std::string& out) {
  if (type == nullptr || m_pUnit == nullptr) return;
  CXxxString command;
  ui::GetProductionCommandName(type, &command);
  const std::string text = TextOrEmpty(command);
  const std::string group = UnitGroupName();
  std::string key;
  // A type that is only built takes two keys, first the one that opens the build commands and then
  // its own, shown for example as "B,F". If either is unbound the sequence cannot be typed, so no
  // hotkey is shown.
  if (type->OnBuildShell && !type->OnProduceShell) {
    const std::string first = KeyName("set ui_BuildCommand 2", group);
    if (first.empty()) return;
    const std::string second = KeyName(text, "BuildCommands_" + ui::ValidText(m_pUnit->strName.GetText()));
    if (second.empty()) return;
    key = first + "," + second;
  } else if (type->OnProduceShell && type->etiLevelUpFrom.dwUniqueId != 0) {
    char number[16];
    // Types that come from a lower level have a group of their own, made of the unit's group and
    // the type's id: group "Hall" and id 345 give "Hall345". The buffer holds the longest int with
    // its sign.
    std::snprintf(number, sizeof(number), "%i", static_cast<int>(UniqueIdOf(type)));
    key = KeyName(text, group + number);
  } else {
    key = KeyName(text, group);
  }
  AppendHotkeyLine(key, out);
}

void CCommandCard::AppendCommandHotkey(const WeaponShell* weapon, std::string& out) {
  if (weapon == nullptr || m_pUnit == nullptr) return;
  CXxxString command;
  ui::GetCommandName(weapon, &command, m_pUnit->pType);
  const DWORD id = weapon->dwUniqueId;
  // These three abilities have their keys in the shared group "BasicCommands"; the others are
  // looked up in the group of the unit's type.
  const bool basic = id == ui::kWeaponNormalForm || id == ui::kWeaponNormalFormAlt || id == ui::kWeaponLeakThrough;
  AppendHotkeyLine(KeyName(TextOrEmpty(command), basic ? "BasicCommands" : UnitGroupName()), out);
}

int CCommandCard::VariantOf(const SEntityType* type, BYTE player) {
  // A missing type is treated like the own class, so passing null asks for the player's own
  // variant. BuildResourceToolTip uses this, as resources have no race to go by.
  const DWORD race = type != nullptr ? type->dwRaceUniqueId : kTipVariantOwnClass;
  if (race == kTipVariant1Class) return 1;
  if (race == kTipVariant2Class) return 2;
  if (race == kTipVariantOwnClass && player < kPlayerSlotCount) {
    const LONG own = g_aPlayerRecords[player].iRaceNumber;
    // The race number is limited to 0 to 2 because the result is used as an icon variant and, in
    // TypeCostText, as an index into the supply arrays.
    return own >= 0 && own <= 2 ? static_cast<int>(own) : 0;
  }
  return 0;
}

std::string CCommandCard::TypeCostText(SEntity* unit, const SEntityType* type, bool produced) {
  if (type == nullptr) return "";
  const BYTE player = unit != nullptr ? unit->Owner : m_Player;
  float cost[4] = {0, 0, 0, 0};
  // When the type has no cost table the costs stay zero, and the line then depends on the supply
  // cost alone.
  if (const float* own = produced ? GetEntityTypeAltCost(type) : GetEntityTypeCost(type)) {
    for (int i = 0; i < 4; ++i) cost[i] = own[i];
  }
  // A higher level that is only built also includes the price of the level directly below it: a
  // base of 200 gold and an own cost of 100 show 300. Levels further down are not added.
  if (!produced && type->etiLevelUpFrom.dwUniqueId != 0 && type->OnBuildShell && !type->OnProduceShell) {
    if (const float* base = GetEntityTypeCost(GetEntityTypeByUniqueId(type->etiLevelUpFrom.dwUniqueId))) {
      for (int i = 0; i < 4; ++i) cost[i] += base[i];
    }
  }
  float stock[3] = {0, 0, 0};
  float used = 0;
  float limit = 0;
  const int variant = VariantOf(type, player);
  if (player < kPlayerSlotCount) {
    const SPlayerRecord& record = g_aPlayerRecords[player];
    for (int i = 0; i < 3; ++i) stock[i] = record.afResources[i];
    // The variant also selects the kind of supply, so used and limit belong to the race of the
    // type and not always to that of the player. The limit is the smaller of what is provided and
    // the maximum.
    if (variant < kHeadroomKindCount) {
      used = static_cast<float>(record.aiHeadroomUsed[variant]);
      limit = static_cast<float>(std::min(record.aiHeadroomProvided[variant], record.aiHeadroomMax[variant]));
    }
  }
  float seconds = 0.0f;
  // The production time is in milliseconds and the build time in seconds, so only the first is
  // scaled: 12600 gives 13. A production time that rounds to 0 falls through to the build time.
  if (type->OnProduceShell) seconds = std::nearbyint(type->OnProduceShell->fBuildTime * 0.001f);
  if (seconds == 0.0f && type->OnBuildShell) seconds = std::nearbyint(type->OnBuildShell->fBuildTime);
  return BuildCostText(stock, cost, TipGameFacts().SupplyCost(unit, type), limit, used, seconds, variant);
}

void CCommandCard::AppendDescription(const char* text, std::string& out) {
  if (text == nullptr || text[0] == 0) return;
  if (g_pConsole == nullptr) return;
  const int index = g_pConsole->FindVariable("ui_DetailedTooltip");
  // Descriptions appear only while the console variable ui_DetailedTooltip exists and is not zero.
  // Without a console nothing is added.
  if (index <= 0 || g_pConsole->GetVariableFloat(index) == 0.0f) return;
  CXxxString wrapped(text);
  WrapTextByCharCount(wrapped, kTipWrapColumn, true);
  std::string body = TextOrEmpty(wrapped);
  while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.pop_back();
  out += "\n\v";
  out += kTipNormal + body;
}

void CCommandCard::BuildBuildingToolTip(SEntity* unit, const SEntityType* type, std::string& out) {
  // The unit and the player must be set before the calls below: the requirements are checked for
  // m_Player, and the hotkey text needs m_pUnit.
  m_pUnit = unit;
  m_Player = unit != nullptr ? unit->Owner : 0;
  EvaluateRequirements(type, true);
  out += kTipTitle + TipTypeName(type);
  AppendHotkeyText(type, out);
  out += kTipNormal;
  if (m_bInProgress || m_bCannotUse) {
    // While the type is in progress this notice replaces the costs, the missing types and the
    // description.
    out += "\n\v\n" + TipText(166);
    return;
  }
  out += "\n\v" + TypeCostText(unit, type);
  if (m_bAlreadyBuilt) out += std::string("\n\v") + kTipLacking + TipText(168);
  for (std::size_t i = 0; i < m_Missing.size(); ++i) {
    out += "\n";
    if (i == 0) {
      // The half-line gap separates the block from the costs. The already built line has brought
      // its own gap, so a second one is left out.
      if (!m_bAlreadyBuilt) out += "\v";
      out += kTipLacking + m_strRequired + "\t";
    } else {
      // Only the first missing type has the label in front of it; the others start with the tab
      // alone so that the names line up in one column.
      out += "\t";
    }
    out += TipTypeName(m_Missing[i]);
  }
  if (!m_Missing.empty() || m_bAlreadyBuilt) out += kTipGrey;
  AppendDescription(TipTypeDescription(type).c_str(), out);
}

void CCommandCard::BuildProductionToolTip(SEntity* unit, const SEntityType* type, std::string& out,
                                          bool showProgress) {
  m_pUnit = unit;
  m_Player = unit != nullptr ? unit->Owner : 0;
  ResetRequirements();
  // A producer whose production data has flag value 4 skips the
  // requirements (resurrection altars and the like).
  EvaluateRequirements(type, false);
  out += kTipTitle + TipTypeName(type) + kTipNormal;
  ITipGameFacts& facts = TipGameFacts();
  if ((m_bInProgress || m_bCannotUse) && showProgress) {
    // Text 167 is for the unit that is making the type itself, and 166 for work on it elsewhere.
    // Nothing else is shown then, but only if the caller asked for progress; without showProgress
    // the full tool tip is built.
    out += "\n\v" + TipText(facts.QueueHolds(unit, type) ? 167 : 166);
    return;
  }
  out += kTipTitle;
  AppendHotkeyText(type, out);
  out += kTipNormal;
  // The costs on a line of their own, as a building's tool tip has them
  // (written straight after, they would run on from the name or the key).
  const std::string costs = TypeCostText(unit, type, true);
  if (!costs.empty()) out += "\n\v" + costs;
  const bool built = facts.IsBuilt(unit);
  // A resurrector offers what is in its owner's resurrection list, so its tool tip reports the
  // count of those units and leaves out the missing types, although they still turn the block to
  // the lacking colour.
  const bool resurrects = facts.IsResurrector(unit);
  int level = 0;
  const int resurrectable = resurrects ? facts.ResurrectableCount(unit, type, &level) : 0;
  const bool red = !built || !m_Missing.empty() || (resurrects && resurrectable == 0) || m_bConditionFailed;
  if (red) {
    out += std::string("\v\n") + kTipLacking;
    if (!built) out += TipText(169);
  }
  if (m_bConditionFailed) {
    out += TipText(170);
  } else if (resurrects) {
    if (resurrectable == 0) {
      out += TipText(171);
    } else {
      const bool armed = type->AttackShell && !type->AttackShell->weapons.empty();
      // The number is chosen by armed or not and by one or several: three armed units take text
      // 175, with {0} replaced by 3 and {1} by the level, while a single unarmed one takes 172.
      const int number = armed ? (resurrectable == 1 ? 173 : 175) : (resurrectable == 1 ? 172 : 174);
      out += "\v\n" + ReplaceAll(ReplaceAll(TipText(number), "{0}", Decimal(resurrectable)), "{1}", Decimal(level));
    }
  }
  if (!built && !m_Missing.empty()) out += "\n";
  if (!resurrects) {
    for (std::size_t i = 0; i < m_Missing.size(); ++i) {
      if (i == 0) out += m_strRequired;
      if (i > 0) out += "\n";
      out += "\t" + TipTypeName(m_Missing[i]);
    }
  }
  if (red) out += kTipGrey;
  AppendDescription(TipTypeDescription(type).c_str(), out);
}

void CCommandCard::BuildToolTip(SEntity* unit, const WeaponShell* spell, std::string& out, bool enoughMana,
                                int autocast) {
  m_pUnit = unit;
  m_Player = unit != nullptr ? unit->Owner : 0;
  ResetRequirements();
  if (spell == nullptr) return;
  out += kTipTitle + WeaponName(spell);
  AppendCommandHotkey(spell, out);
  out += "\n\v";
  if (spell->fMana > 0.0f) {
    out += kTipTitle + TipManaIcon() + kTipNormal;
    if (!enoughMana) out += std::string(kTipLacking) + " ";
    out += Decimal(Floor(spell->fMana)) + kTipNormal + "   ";
  }
  float stock[3] = {0, 0, 0};
  if (m_Player < kPlayerSlotCount) {
    for (int i = 0; i < 3; ++i) stock[i] = g_aPlayerRecords[m_Player].afResources[i];
  }
  // The supply values are zero and the time is -1, so only resources can appear. The icons follow
  // the race of the caster's type, because the spell's own data is not asked for a race.
  out += BuildCostText(stock, spell->resources.af, 0.0f, 0.0f, 0.0f, -1.0f,
                       VariantOf(unit != nullptr ? unit->pType : nullptr, m_Player));
  if (!TipGameFacts().IsBuilt(unit)) out += kTipLacking + TipText(169) + kTipNormal + " ";
  // Charges, research and the required types of spells are the spells'
  // to report: until they do, a spell is charged, researched and allowed.
  if (!enoughMana) out += kTipGrey;
  AppendDescription(WeaponDescription(spell).c_str(), out);
  (void)autocast;
  // With no mana line, no costs and no description, the text would end in a line break and a
  // colour mark with nothing behind them. That ending is cut off so the tool tip has no blank last
  // line.
  const std::string greyEnd = std::string("\n\v") + kTipGrey;
  if (out.size() >= greyEnd.size() && out.compare(out.size() - greyEnd.size(), greyEnd.size(), greyEnd) == 0) {
    out.erase(out.size() - greyEnd.size());
  }
}

bool CCommandCard::BuildEntityToolTip(SEntity* unit, std::string& out) {
  if (unit == nullptr) return false;
  ITipGameFacts& facts = TipGameFacts();
  const LONG kind = facts.ResourceKind(unit);
  if (unit->Owner == kTipResourceOwner) {
    // These tests stand before the first write, so a false result leaves the caller's string as it
    // was. A resource of kind 1 with nothing left has no tool tip either.
    if (kind < 0) return false;
    if (kind == 1 && facts.ResourceAmount(unit) <= 0.0f) return false;
  }
  const BYTE viewer = ui::ViewPlayer();
  m_Player = viewer;
  // The relation colour stays only for units of other players. The branches for resources and own
  // units clear the string again, and with it anything the caller had put there.
  switch (CPlayer::GetRelation(viewer, unit->Owner)) {
    case kRelationAlly: out += kTipGreen; break;
    case kRelationNeutral: out += kTipNeutral; break;
    default: out += kTipLacking; break;
  }
  if (kind >= 0) {
    out.clear();
    BuildResourceToolTip(unit, out);
    return true;
  }
  if (unit->Owner == viewer) {
    out.clear();
    // An own unit without the flag gives an empty text but still returns true, so callers must not
    // take true as a promise that there is something to draw.
    if ((unit->dwFlags2 & kTipOwnNameFlag) != 0) out += TipTypeName(unit->pType);
    return true;
  }
  if (unit->Owner == kTipNeutralHostileOwner) {
    out += TipText(177);
  } else {
    const CPlayer* owner = CPlayer::Get(unit->Owner);
    const std::string name = ui::StripControlCharacters(owner != nullptr ? owner->GetName() : "");
    const bool hostile = CPlayer::GetRelation(viewer, unit->Owner) == kRelationEnemy;
    // rfind with position 0 only tests the start of the string. An enemy whose name begins with
    // "Player " is shown as text 179; other names, and allies with such a name, appear as they
    // are.
    out += hostile && name.rfind("Player ", 0) == 0 ? TipText(179) : name;
  }
  out += "\n";
  if (facts.IsInvulnerable(unit)) {
    out += TipText(74);
  } else {
    out += TipText(77) + ": " + Decimal(static_cast<long long>(unit->fHp)) + " /" +
           Decimal(static_cast<long long>(unit->fMaxHp));
  }
  // Units with a maximum mana of zero get no mana line.
  if (unit->fMaxMana != 0.0f) {
    out += "\n" + TipText(88) + ": " + Decimal(Floor(unit->fMana)) + " /" + Decimal(Floor(unit->fMaxMana));
  }
  return true;
}

void CCommandCard::BuildResourceToolTip(SEntity* unit, std::string& out) {
  if (unit == nullptr) return;
  ITipGameFacts& facts = TipGameFacts();
  const LONG kind = facts.ResourceKind(unit);
  const float amount = facts.ResourceAmount(unit);
  const int variant = VariantOf(nullptr, ui::ViewPlayer());
  // Kinds other than 1 and 3 are shown with the gold icon.
  const int icon = kind == 1 ? kTipIconWood : kind == 3 ? kTipIconGem : kTipIconGold;
  out += kTipTitle + TipTypeName(unit->pType) + "\n\v" + TipIcon(icon, variant) + " " + kTipNormal +
         Decimal(Floor(amount));
  const DWORD id = UniqueIdOf(unit->pType);
  // The extra lines are fixed shares of the same amount: 500 left shows 500 on the main line, 300
  // wood and 150 gem. The second resource type below gets only the gem line.
  if (id == kTipWoodAndGemResource) {
    out += std::string("\n") + kTipTitle + TipIcon(kTipIconWood, variant) + " " + kTipNormal +
           Decimal(Floor(0.6f * amount));
  }
  if (id == kTipWoodAndGemResource || id == kTipGemResource) {
    out += std::string("\n") + kTipTitle + TipIcon(kTipIconGem, variant) + " " + kTipNormal +
           Decimal(Floor(0.3f * amount));
  }
}

std::string BuildSpecToolTip(SEntity* unit, DWORD code, const SEntityType* type) {
  std::string text;
  if (unit == nullptr) return text;
  // A new card for each call means that no flags or missing types from an earlier button can show
  // up in this one.
  CCommandCard card;
  // The low three bits hold the kind and the rest the value: code 803 is kind 3 with value 100.
  // For the two weapon kinds the value is what FindWeapon looks up; the build and production kinds
  // use the type passed in instead.
  switch (code % 8) {
    case kSpecKindInstant:
    case kSpecKindAimed: {
      const CWeapon* weapon = CAAttack::FindWeapon(unit, code / 8);
      const WeaponShell* shell = weapon != nullptr ? weapon->m_pShell : nullptr;
      // A weapon the unit does not have, a null type or an unknown kind leaves the text empty.
      // Mana equal to the cost is enough.
      if (shell != nullptr) card.BuildToolTip(unit, shell, text, unit->fMana >= shell->fMana, 0);
      break;
    }
    case kSpecKindBuild:
      if (type != nullptr) card.BuildBuildingToolTip(unit, type, text);
      break;
    case kSpecKindProduce:
      if (type != nullptr) card.BuildProductionToolTip(unit, type, text, true);
      break;
    default: break;
  }
  return text;
}
