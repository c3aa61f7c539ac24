/*
 * Shows one entity type as rows of a two-column tree list and writes the edits back into the type,
 * its weapon overrides or the per-player tech values. ShowType builds the rows, the Show methods
 * give each its text, colour and tooltip, and CreateEditor opens an in-place editor or runs a
 * chooser. SetCellText takes an editor's text and commits it, while the choosers and key and menu
 * commands change the data themselves. Rows hold raw pointers to weapon records, effect fields and
 * default values, so rows must be rebuilt or removed whenever what they point to is replaced.
 * Apart from the per-player values, data is edited only while AllSelected holds.
 */
#include "editor/dialogs/EntityTypePropertyList.h"

#include <cfloat>
#include <cmath>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/errors/XxxLog.h"
#include "editor/dialogs/WeaponEffectAction.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/Requirement.h"
#include "platform/mfc/MfcMessageMap.h"
#include "platform/win32/Win32Keyboard.h"
#include "spells/elements/SpellEffectKinds.h"

namespace {

// A number's text as "%g" writes it, in a buffer of its own. Whole numbers
// below a million (most values of the game data) are written digit by
// digit; "%g" gives them as plain digits too. Every other value, -0 among
// them, goes through snprintf (the C locale's point).
struct SNumberText {
  char text[64];
  const char* c_str() const { return text; }
};

// Writes a whole number's digits at out; the end.
char* WriteWhole(long long value, char* out) {
  // Negating in unsigned arithmetic keeps the lowest long long defined, whose positive counterpart
  // does not fit the signed type.
  unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                           : static_cast<unsigned long long>(value);
  if (value < 0) *out++ = '-';
  char digits[24];
  int count = 0;
  // The digits come out last first and are copied back in reverse: 120 is collected as 0, 2, 1.
  // Testing at the end of the loop gives 0 its one digit. A 64-bit value has at most 20 digits, so
  // 24 places are enough.
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (count > 0) *out++ = digits[--count];
  *out = '\0';
  return out;
}

// Writes value as "%g" does into room characters at out.
void WriteNumber(double value, char* out, std::size_t room) {
  // The limit is where "%g" with its six significant digits turns to an exponent: 999999 stays
  // plain, 1000000 becomes 1e+06. NaN fails the first test and infinity the second, so neither
  // reaches the cast to an integer.
  if (value == std::floor(value) && std::fabs(value) < 1e6 && !(value == 0.0 && std::signbit(value))) {
    WriteWhole(static_cast<long long>(value), out);
    return;
  }
  std::snprintf(out, room, "%g", value);
}

SNumberText Format(double value) {
  SNumberText number;
  WriteNumber(value, number.text, sizeof number.text);
  return number;
}

// The prefix is copied without a length check, so it must leave room for the number in the 64
// characters. "default value: " takes 15 and leaves 49.
SNumberText FormatWithPrefix(const char* prefix, double value) {
  SNumberText number;
  const std::size_t length = std::strlen(prefix);
  std::memcpy(number.text, prefix, length);
  WriteNumber(value, number.text + length, sizeof number.text - length);
  return number;
}

SNumberText FormatInt(LONG value) {
  SNumberText number;
  WriteWhole(value, number.text);
  return number;
}

struct SPropertyText {
  int id;
  const char* text;
};
// Each per-player property that HasProperty can report needs an entry here, since BuildTypeRows
// passes the text found straight on to its row.
constexpr SPropertyText kPropertyTexts[] = {
    {kTechMaxHp, "max. hp"},
    {kTechMaxMana, "max. mana"},
    {kTechArmour, "armour"},
    {kTechGoldCost, "gold cost"},
    {kTechWoodCost, "wood cost"},
    {kTechGemCost, "gem cost"},
    {kTechBuildTime, "build time"},
    {kTechMaxResearchTimes, "max. research times"},
    {kTechResearchTimes, "research times"},
    {kTechGoldCostModifier, "gold cost modifier"},
    {kTechWoodCostModifier, "wood cost modifier"},
    {kTechGemCostModifier, "gem cost modifier"},
    {kTechBuildTimeModifier, "build time modifier"},
    {kTechExperience, "xp"},
};

// The weapon's float rows: kind, text and field.
struct SWeaponFloatRow {
  int kind;
  const char* text;
  // A pointer to member, so that one table serves any record: WeaponFloat applies it to the record
  // it is given.
  float SWeaponOverride::*field;
};
constexpr SWeaponFloatRow kWeaponFloatRows[] = {
    {kTypeRowRange, "Range", &SWeaponOverride::fRange},
    {kTypeRowMinimumRange, "Minimum range", &SWeaponOverride::fMinRange},
    {kTypeRowReloadTime, "Reload time", &SWeaponOverride::fReloadTime},
    {kTypeRowAttackTime, "Attack time", &SWeaponOverride::fAttackTime},
    {kTypeRowLaunchTime, "Launch time", &SWeaponOverride::fLaunchTime},
    {kTypeRowShotAngle, "Shot angle", &SWeaponOverride::fShotAngle},
    {kTypeRowMana, "Mana", &SWeaponOverride::fMana},
};

// Gives the address of the float behind a row kind, for both showing and committing. Null means
// the kind is no weapon float, which CommitWeaponField uses to go on to the effect fields.
float* WeaponFloat(SWeaponOverride& record, int kind) {
  for (const SWeaponFloatRow& row : kWeaponFloatRows)
    if (row.kind == kind) return &(record.*row.field);
  // The costs lie in an array, so the gold, wood and gem kinds must be numbered in the order of
  // its elements.
  if (kind >= kTypeRowGoldCost && kind <= kTypeRowGemCost) return &record.afResourceCost[kind - kTypeRowGoldCost];
  return nullptr;
}

// The rows of an effect's fields by its kind, in field order.
struct SEffectRows {
  DWORD kind;
  // Unused places are null, and ShowEffect ends its rows at the first null name.
  const char* names[6];
};
constexpr SEffectRows kEffectRows[] = {
    {10001, {"Type", "Amount"}},
    {10044, {"Type", "Amount"}},
    {10002, {"Type", "Damage"}},
    {10003, {"Amount"}},
    {10034, {"Unit"}},
    {10047, {"Range", "Maximum HP.", "Units"}},
    {10088, {"Type", "Inner damage", "Inner range", "Outer damage", "Outer range", "Affected"}},
    {10089, {"Type", "Inner damage", "Inner range", "Outer damage", "Outer range", "Affected"}},
    {10091, {"Unit", "Amount", "Lifetime"}},
    {10099, {"Location", "Relation", "Range", "Type", "Affected"}},
    {10101, {"Type", "Range", "Multiplier"}},
    {10105, {"Lifetime"}},
    {10111, {"Range", "Garrison space"}},
    {10212, {"Maximum"}},
    {12000, {"Type", "Amount", "Drain ratio"}},
    {12001, {"Type", "Amount", "Damage ratio"}},
};

// Null for a kind without an entry; such an effect gets its own row but no field rows.
const SEffectRows* EffectRowsOf(DWORD kind) {
  for (const SEffectRows& rows : kEffectRows)
    if (rows.kind == kind) return &rows;
  return nullptr;
}

// The row kind of an effect field.
int EffectFieldRow(DWORD effectKind, int field, ESpellEffectFieldType type) {
  // The row kind decides the editor, the value list and the member of the field that is read and
  // written, so it has to agree with the field's type. Only byte fields depend on the effect's
  // kind too: in the special kind field 0 is the location and any other byte field the relation.
  switch (type) {
    case kEffectFieldDamageType: return kTypeRowDamageType;
    case kEffectFieldEntityType: return kTypeRowEntityType;
    case kEffectFieldFloat: return kTypeRowEffectFloat;
    case kEffectFieldInt: return kTypeRowEffectInt;
    case kEffectFieldUnsigned: return kTypeRowAffected;
    case kEffectFieldByte:
      if (effectKind == kSpecialKindId) return field == 0 ? kTypeRowLocation : kTypeRowRelation;
      return kTypeRowEffectMedia;
  }
  return kTypeRowEffectInt;
}

// Gives the index into m_aLists of a row's value list. Callers use the result as an index without
// a test, so a new row kind edited through a list needs its case here.
int EffectListOf(int row) {
  switch (row) {
    case kTypeRowEffectMedia: return kTypeListEffectMedia;
    case kTypeRowLocation: return kTypeListLocation;
    case kTypeRowRelation: return kTypeListRelation;
    case kTypeRowAffected: return kTypeListAffected;
    case kTypeRowDamageType: return kTypeListDamageTypes;
    case kTypeRowBreakMedia: return kTypeListMedia;
    case kTypeRowAutoTarget: return kTypeListAutoTarget;
    case kTypeRowIconPosition: return kTypeListIconPosition;
    default: return -1;
  }
}

// Reload time to Gem cost must stay one unbroken range of kinds that WeaponFloat knows. A foreign
// kind numbered in between would be offered a number editor.
bool IsWeaponFloatRow(int kind) {
  return kind == kTypeRowRange || kind == kTypeRowMinimumRange || (kind >= kTypeRowReloadTime && kind <= kTypeRowGemCost);
}

// m_afDefaults is indexed by the kind minus kTechFirstProperty, so this test has to come before
// any such index.
bool IsPerPlayerRow(int kind) { return kind >= kTechFirstProperty && kind <= kTechLastProperty; }

// Tells the rows whose m_pValue is an SSpellEffectField from rows that point at something else, so
// these kinds must stay together in one range.
bool IsEffectValueRow(int kind) { return kind >= kTypeRowEffectInt && kind <= kTypeRowAffected; }

// Compares the length first and then the bytes, so a change of case alone counts as a different
// name.
bool SameText(const CXxxString& a, const CXxxString& b) {
  return a.GetLength() == b.GetLength() &&
         std::memcmp(a.GetText(), b.GetText(), static_cast<size_t>(a.GetLength())) == 0;
}

bool ListHasType(const BuildNeedList& list, int index) {
  for (const SEntityTypeRef& ref : list.items)
    if (ref.index == index) return true;
  return false;
}

}  // namespace

const char* TechPropertyText(int property) {
  for (const SPropertyText& p : kPropertyTexts)
    if (p.id == property) return p.text;
  return nullptr;
}

XXX_BEGIN_MESSAGE_TABLE(CEntityTypePropertyList, CTreeListCtrl)
XXX_ON_WM_KEYDOWN()
XXX_END_MESSAGE_TABLE()

CEntityTypePropertyList::CEntityTypePropertyList(CWnd* raceList, CTechTreeData* data)
    : m_pRaceList(raceList), m_pData(data) {}

CEntityTypePropertyList::~CEntityTypePropertyList() = default;

// Sets up the control, the columns and the value lists. The lists must be filled before weapon
// rows are shown, because the rows find their texts in them. The damage types come from the
// chooser, and without one this call leaves that list empty.
void CEntityTypePropertyList::InitPropertyList() {
  Init(2, static_cast<WORD>(GetTreeStyle() | TLS_DOUBLECLICKEDIT), kCheckPicturesBitmap, 14, 14, false, nullptr);
  InsertColumn(nullptr, 0, "property", 240);
  InsertColumn(nullptr, 1, "value", 160);
  // Lets a second call fill the lists afresh instead of doubling their entries.
  for (DefineFile& list : m_aLists) list.RemoveAll();
  m_aLists[kTypeListMedia].Add("Ground", 1);
  m_aLists[kTypeListMedia].Add("Air", 2);
  m_aLists[kTypeListAutoTarget].Add("Disabled", 0);
  m_aLists[kTypeListAutoTarget].Add("Standard", 1);
  char text[48];
  for (int i = 1; i <= 11; ++i) {
    std::snprintf(text, sizeof text, "%d. (First page)", i);
    // The first page has the values 0 to 10 and the second 12 to 22: "1. (First page)" is 0 and
    // "1. (Second page)" is 12. The value 11 has no entry.
    m_aLists[kTypeListIconPosition].Add(text, i - 1);
  }
  for (int i = 1; i <= 11; ++i) {
    std::snprintf(text, sizeof text, "%d. (Second page)", i);
    m_aLists[kTypeListIconPosition].Add(text, i + 11);
  }
  m_aLists[kTypeListEffectMedia].Add("All", 0);
  m_aLists[kTypeListEffectMedia].Add("Ground", 1);
  m_aLists[kTypeListEffectMedia].Add("Air", 2);
  const char* locations[] = {"Direct entity", "Area", "World", "All world"};
  // Locations and relations are stored from 1, so "Direct entity" is 1 and "Any" is 5.
  for (int i = 0; i < 4; ++i) m_aLists[kTypeListLocation].Add(locations[i], i + 1);
  const char* relations[] = {"Enemy", "Allied", "Neutral", "Self", "Any"};
  for (int i = 0; i < 5; ++i) m_aLists[kTypeListRelation].Add(relations[i], i + 1);
  m_aLists[kTypeListAffected].Add("None", 0);
  // The value for "All" is the sum of the ones for "Ground" and "Air", 8 + 16 = 24.
  m_aLists[kTypeListAffected].Add("All", 24);
  m_aLists[kTypeListAffected].Add("Ground", 8);
  m_aLists[kTypeListAffected].Add("Air", 16);
  m_aLists[kTypeListNoYes].Add("No", 0);
  m_aLists[kTypeListNoYes].Add("Yes", 1);
  if (m_pChooser != nullptr) m_pChooser->GetDamageTypes(m_aLists[kTypeListDamageTypes]);
  Redraw();
}

// Looks the type up anew at each call instead of keeping a pointer. It is null with no data or a
// negative index, and the methods that change the type test for that first.
SEntityType* CEntityTypePropertyList::ShownType() const {
  return m_pData != nullptr && m_iType >= 0 ? m_pData->GetGlobalType(m_iType) : nullptr;
}

// Repaints the race list as well, since it is drawn from the same data; before its window exists
// that part is skipped.
void CEntityTypePropertyList::Redraw() {
  Refresh(true, false);
  if (m_pRaceList != nullptr && m_pRaceList->GetSafeHwnd() != nullptr) m_pRaceList->Invalidate(FALSE);
}

void CEntityTypePropertyList::Colour(TLitem* row, COLORREF colour) {
  row->SetTextColor(0, colour);
  row->SetTextColor(1, colour);
}

TLitem* CEntityTypePropertyList::AddRow(TLitem* parent, const char* text, int kind, void* value) {
  return InsertItem(nullptr, text, parent, false, kind, 0, value);
}

// Removes the old rows before the index changes, so no row of the former type is ever read against
// the new one. A negative index leaves the list empty.
void CEntityTypePropertyList::ShowType(int index) {
  DeleteAllItems();
  m_iType = index;
  if (index >= 0) {
    // Ends the bulk insert in its destructor, on each way out of the block and before the Redraw
    // below.
    struct SBulk {
      CTreeListCtrl& list;
      explicit SBulk(CTreeListCtrl& l) : list(l) { list.BeginBulkInsert(); }
      ~SBulk() { list.EndBulkInsert(); }
    } bulk(*this);
    BuildTypeRows();
  }
  Redraw();
}

// Builds the top-level rows in their display order. With no player selected there is no value to
// show, and the list stays empty.
void CEntityTypePropertyList::BuildTypeRows() {
  SEntityType* type = ShownType();
  if (type == nullptr || !m_pData->AnySelected()) return;
  ShowName(AddRow(nullptr, "Name", kTypeRowName));
  for (int property = kTechFirstProperty; property <= kTechLastProperty; ++property) {
    // A property the type does not have gets no row, so code that looks for a row by kind must
    // expect null.
    if (!CTechTreeData::HasProperty(*type, property)) continue;
    ShowValue(AddRow(nullptr, TechPropertyText(property), property,
                     &m_afDefaults[property - kTechFirstProperty]));
  }
  ShowForceLoadDynamic(AddRow(nullptr, "Force load dynamic", kTypeRowForceLoadDynamic));
  // Both lists are needed, because the colours and the tooltip come from comparing the current
  // list with the default one.
  if (GetRequirements(*type) != nullptr && GetDefaultRequirements(*type) != nullptr)
    ShowRequirements(AddRow(nullptr, "Requires", kTypeRowRequires));
  if (type->AttackShell != nullptr) ShowWeapons(AddRow(nullptr, "Weapons", kTypeRowWeapons));
}

// ---------------------------------------------------------------- type rows

void CEntityTypePropertyList::ShowName(TLitem* row) {
  SEntityType* type = ShownType();
  if (row == nullptr || type == nullptr) return;
  row->SetText(1, type->szShowName.GetText());
  // The name belongs to the type and not to a player, so it can be edited only with all players
  // selected. Otherwise the row is greyed and its tooltip says why.
  if (AllSelected()) {
    Colour(row, SameText(type->szShowName, type->strShowNameCopy) ? Normal() : kTypeRowChanged);
    row->m_ToolTip = (std::string("default value: ") + type->strShowNameCopy.GetText()).c_str();
  } else {
    Colour(row, kTypeRowDisabled);
    row->m_ToolTip = kSelectAllPlayersText;
  }
}

// Reads the value afresh for the selected players and rewrites the row's text, colour and tooltip.
// A mixed value is shown as "?" in the changed colour, with its default still in the tooltip.
void CEntityTypePropertyList::ShowValue(TLitem* row) {
  if (row == nullptr || !IsPerPlayerRow(row->m_nKind)) return;
  const STechValue value = m_pData->GetValueForSelected(m_iType, row->m_nKind);
  // The default is kept in the member array because the row points at it, while the STechValue is
  // gone after this call. CreateEditor starts from this number when the cell shows "?".
  m_afDefaults[row->m_nKind - kTechFirstProperty] = value.fDefault;
  row->m_pValue = &m_afDefaults[row->m_nKind - kTechFirstProperty];
  if (value.bMixed) {
    row->SetText(1, "?");
    Colour(row, kTypeRowChanged);
  } else {
    row->SetText(1, Format(value.fValue).c_str());
    Colour(row, value.fValue != value.fDefault ? kTypeRowChanged : Normal());
  }
  row->m_ToolTip = FormatWithPrefix("default value: ", value.fDefault).c_str();
}

void CEntityTypePropertyList::ShowForceLoadDynamic(TLitem* row) {
  SEntityType* type = ShownType();
  if (row == nullptr || type == nullptr) return;
  // The current setting and the default are two separate fields: bDwFlagsBit25 is edited, while
  // the bit in dwFlags is only read as the default.
  const bool on = type->bDwFlagsBit25 != 0;
  const bool def = (type->dwFlags & kTechForceLoadDynamicFlag) != 0;
  row->SetText(1, on ? "Yes" : "No");
  if (AllSelected()) {
    Colour(row, on != def ? kTypeRowChanged : Normal());
    row->m_ToolTip = def ? "default value: Yes" : "default value: No";
  } else {
    Colour(row, kTypeRowDisabled);
    row->m_ToolTip = kSelectAllPlayersText;
  }
}

// Adds the child rows without removing earlier ones, so a caller refreshing the group must delete
// its children first, as RefreshAll and RunRowCommand do.
void CEntityTypePropertyList::ShowRequirements(TLitem* group) {
  SEntityType* type = ShownType();
  if (group == nullptr || type == nullptr) return;
  BuildNeedList* current = GetRequirements(*type);
  BuildNeedList* def = GetDefaultRequirements(*type);
  if (current == nullptr || def == nullptr) return;
  if (!AllSelected()) {
    group->m_ToolTip = kSelectAllPlayersText;
  } else if (def->items.empty()) {
    group->m_ToolTip = "By default it isn't requires anything.";
  } else {
    std::string info = "Default requires:";
    for (const SEntityTypeRef& ref : def->items) {
      const SEntityType* required = m_pData->GetGlobalType(ref.index);
      info += "\n    ";
      info += required != nullptr ? required->szShowName.GetText() : "";
    }
    group->m_ToolTip = info.c_str();
  }
  // The "..." row comes first and carries index 0, by which the other methods know it: choosing on
  // it adds a requirement, and it cannot be deleted.
  TLitem* add = InsertItemEx(nullptr, TLINSERT_FIRST, nullptr, "...", group, false, kTypeRowRequirement, 0, nullptr);
  add->m_nUserData = 0;
  for (const SEntityTypeRef& ref : current->items) {
    const SEntityType* required = ref.index != 0 ? m_pData->GetGlobalType(ref.index) : nullptr;
    // The row keeps the stored index even when no type is found for it, so that its entry can
    // still be replaced or deleted.
    TLitem* row = AddRow(group, required != nullptr ? required->szShowName.GetText() : "...", kTypeRowRequirement);
    row->m_nUserData = ref.index;
  }
  ColourRequirements(group);
}

void CEntityTypePropertyList::ColourRequirements(TLitem* group) {
  SEntityType* type = ShownType();
  if (group == nullptr || type == nullptr) return;
  BuildNeedList* current = GetRequirements(*type);
  BuildNeedList* def = GetDefaultRequirements(*type);
  if (current == nullptr || def == nullptr) return;
  const bool all = AllSelected();
  for (int i = 0; i < group->GetChildCount(); ++i) {
    TLitem* row = group->GetChild(i);
    // The "..." row stands for no requirement, so it keeps the normal colour even while the other
    // rows are greyed.
    if (row->m_nUserData == 0) {
      Colour(row, Normal());
    } else {
      Colour(row, !all ? kTypeRowDisabled : ListHasType(*def, row->m_nUserData) ? Normal() : kTypeRowChanged);
    }
  }
  // A requirement taken out of the default list has no row of its own to colour. Only the group,
  // which compares the whole lists, shows that change.
  Colour(group, !all ? kTypeRowDisabled : RequirementsEqual(*current, *def) ? Normal() : kTypeRowChanged);
}

// Replaces the requirement of an ordinary row or appends one from the "..." row. Index 0, an
// unknown type and a type already in the list are refused, which also covers choosing the row's
// present type again.
void CEntityTypePropertyList::ChooseRequirement(TLitem* row) {
  SEntityType* type = ShownType();
  if (row == nullptr || type == nullptr || !AllSelected() || m_pChooser == nullptr) return;
  BuildNeedList* current = GetRequirements(*type);
  if (current == nullptr) return;
  int chosen = -1;
  if (!m_pChooser->ChooseEntityType(row->m_nUserData, &chosen)) return;
  const SEntityType* required = m_pData->GetGlobalType(chosen);
  if (required == nullptr || chosen == 0 || ListHasType(*current, chosen)) return;
  const SEntityTypeRef ref{chosen, required->etiIndex.dwUniqueId};
  if (row->m_nUserData != 0) {
    // The entry is overwritten where it stands, so the order of the list and of the rows stays the
    // same. Rows find their entry by type index, which works because duplicates are refused above.
    for (SEntityTypeRef& entry : current->items)
      if (entry.index == row->m_nUserData) entry = ref;
    row->SetText(0, required->szShowName.GetText());
    row->m_nUserData = chosen;
  } else {
    current->items.push_back(ref);
    AddRow(row->m_pParent, required->szShowName.GetText(), kTypeRowRequirement)->m_nUserData = chosen;
  }
  ColourRequirements(row->m_pParent);
  Redraw();
}

// ---------------------------------------------------------------- weapons

SWeaponOverride* CEntityTypePropertyList::RecordOf(TLitem* row) const {
  // Null for a row of another kind and also for the "..." weapon row, which has no record. Callers
  // that must tell the two apart look at the row as well.
  return row != nullptr && row->m_nKind == kTypeRowWeapon ? static_cast<SWeaponOverride*>(row->m_pValue) : nullptr;
}

// Climbs from a field, effect or animation row to the weapon it belongs to. A weapon row is its
// own answer, and a row outside any weapon gives null.
TLitem* CEntityTypePropertyList::WeaponRowOf(TLitem* row) const {
  while (row != nullptr && row->m_nKind != kTypeRowWeapon) row = row->m_pParent;
  return row;
}

// Fills the tooltip with the type's default weapons and adds a row for each override. Locked
// weapons are left out of both.
void CEntityTypePropertyList::ShowWeapons(TLitem* group) {
  SEntityType* type = ShownType();
  if (group == nullptr || type == nullptr || type->AttackShell == nullptr) return;
  AttackShell& shell = *type->AttackShell;
  if (AllSelected()) {
    std::string info = "Default weapons:";
    for (const SAttackWeapon& weapon : shell.weapons) {
      if (weapon.pWeapon == nullptr || weapon.pWeapon->IsLocked()) continue;
      info += "\n    ";
      info += weapon.pWeapon->szName.GetText();
    }
    group->m_ToolTip = info.c_str();
  } else {
    group->m_ToolTip = kSelectAllPlayersText;
  }
  // The group is coloured once, after all its weapons.
  m_bShowingWeapons = true;
  // A null record makes the "..." row that adds a weapon.
  ShowWeapon(group, nullptr, false, nullptr);
  for (const std::unique_ptr<SWeaponOverride>& record : shell.overrides.chain) {
    if (record == nullptr || record->pBase == nullptr || record->pBase->IsLocked()) continue;
    ShowWeapon(group, record.get(), false, nullptr);
  }
  m_bShowingWeapons = false;
  ColourWeapons(group);
}

// Serves three cases: a null record makes the "..." row, addToSet first stores a copy of the
// record in the type, and an existing row is filled again in place. In the last case the caller
// has to delete the old children first.
TLitem* CEntityTypePropertyList::ShowWeapon(TLitem* group, SWeaponOverride* record, bool addToSet, TLitem* existing) {
  SEntityType* type = ShownType();
  if (group == nullptr || type == nullptr || type->AttackShell == nullptr) return nullptr;
  if (record == nullptr) {
    TLitem* add = InsertItemEx(nullptr, TLINSERT_FIRST, nullptr, "...", group, false, kTypeRowWeapon, 0, nullptr);
    ColourWeapon(add);
    return add;
  }
  if (addToSet) {
    // ChangeWeapon passes a local record, so the row must point at the stored copy. The chain
    // holds its records by unique_ptr, which keeps their addresses when it grows or loses another
    // entry.
    type->AttackShell->overrides.chain.push_back(std::make_unique<SWeaponOverride>(*record));
    record = type->AttackShell->overrides.chain.back().get();
  }
  TLitem* row = existing;
  if (row == nullptr) {
    row = AddRow(group, record->szName.GetText(), kTypeRowWeapon, record);
  } else {
    row->SetText(0, record->szName.GetText());
    row->m_pValue = record;
  }
  // Image 0 means no check box, and OnImageClick ignores such a row. Only a record without
  // kOverrideMarked gets a box, ticked while kOverrideSetFlag100 is clear.
  row->m_wImage = 0;
  if (AllSelected()) {
    if ((record->dwFlags & kOverrideMarked) == 0)
      row->m_wImage = (record->dwFlags & kOverrideSetFlag100) != 0 ? kCheckEmpty : kCheckTicked;
    // The field rows exist only while all players are selected; otherwise the weapon is just a
    // greyed name.
    ShowWeaponRows(row, *record);
  }
  ColourWeapon(row);
  return row;
}

// Adds the weapon's field rows, then its animations and its action tree. The list rows show an
// empty text when the stored value has no entry in their list.
void CEntityTypePropertyList::ShowWeaponRows(TLitem* row, SWeaponOverride& record) {
  TLitem* tooltip = AddRow(row, "Tooltip", kTypeRowTooltip);
  tooltip->SetText(1, record.strTooltip.GetText());
  tooltip->m_ToolTip = record.strTooltip.GetText();
  // The result of WeaponFloat is used without a test, so only kinds it knows may be passed.
  auto floatRow = [&](int kind, const char* text) {
    AddRow(row, text, kind)->SetText(1, Format(*WeaponFloat(record, kind)).c_str());
  };
  floatRow(kTypeRowRange, "Range");
  floatRow(kTypeRowMinimumRange, "Minimum range");
  const char* media = m_aLists[kTypeListMedia].FindName(record.cBreakMedia);
  AddRow(row, "Break media", kTypeRowBreakMedia)->SetText(1, media != nullptr ? media : "");
  const char* target = m_aLists[kTypeListAutoTarget].FindName(record.cAutoTargetType);
  AddRow(row, "Auto target type", kTypeRowAutoTarget)->SetText(1, target != nullptr ? target : "");
  floatRow(kTypeRowReloadTime, "Reload time");
  floatRow(kTypeRowAttackTime, "Attack time");
  floatRow(kTypeRowLaunchTime, "Launch time");
  floatRow(kTypeRowShotAngle, "Shot angle");
  floatRow(kTypeRowMana, "Mana");
  floatRow(kTypeRowGoldCost, "Gold cost");
  floatRow(kTypeRowWoodCost, "Wood cost");
  floatRow(kTypeRowGemCost, "Gem cost");
  auto soundRow = [&](int kind, const char* text, DWORD id) {
    // Without a chooser a sound's name is not known and the cell stays empty; "No sound" is kept
    // for id 0.
    const std::string name = id != 0 && m_pChooser != nullptr ? m_pChooser->GetSoundName(id) : std::string();
    AddRow(row, text, kind)->SetText(1, id == 0 ? "No sound" : name.c_str());
  };
  soundRow(kTypeRowLaunchSound, "Launch sound", record.dwLaunchSoundId);
  soundRow(kTypeRowHitSound, "Hit sound", record.dwHitSoundId);
  TLitem* icon = AddRow(row, "Icon", kTypeRowIcon, const_cast<SEntityCommandButton*>(record.pButton));
  if (m_pChooser != nullptr && record.pButton != nullptr) {
    icon->SetText(1, m_pChooser->GetIconName(record.pButton).c_str());
    icon->m_ToolTip = m_pChooser->GetIconInfo(record.pButton).c_str();
  }
  const char* position = m_aLists[kTypeListIconPosition].FindName(record.cButtonPosition);
  AddRow(row, "Icon position", kTypeRowIconPosition)->SetText(1, position != nullptr ? position : "");
  TLitem* animations = AddRow(row, "Animation", kTypeRowAnimations);
  // This row takes the first place, so the animation at items[i] is child i + 1. ChooseAnimation
  // and DeleteAnimation count on that shift.
  AddRow(animations, "...", kTypeRowAnimation);
  for (const SVisualItem* item : record.items) {
    const std::string name =
        m_pChooser != nullptr ? m_pChooser->GetAnimationName(item) : std::string(item ? item->strAnimName : "");
    TLitem* animation = AddRow(animations, name.c_str(), kTypeRowAnimation, const_cast<SVisualItem*>(item));
    if (m_pChooser != nullptr) animation->m_ToolTip = m_pChooser->GetAnimationInfo(item).c_str();
  }
  if (CSpellEffectKind* root = WeaponActionRoot(record)) {
    // Cleared for each weapon, so a chain that is too deep is logged once per weapon and not once
    // per branch.
    m_bLoggedDeepChain = false;
    ShowEffect(AddRow(row, "Action", kTypeRowAction), root, 0);
  }
}

// Adds a row for the effect and walks down from it: an array's elements become child rows, other
// effects get a row per named field, and a nested effect follows below an "Action" row. Each level
// raises depth by one, and the limit ends the recursion.
void CEntityTypePropertyList::ShowEffect(TLitem* parent, CSpellEffectKind* effect, int depth) {
  if (effect == nullptr) return;
  if (depth >= kEffectRowMaxDepth) {
    if (!m_bLoggedDeepChain) {
      XxxLog("The effect chain of a weapon is deeper than %d; the rows end there.", kEffectRowMaxDepth);
      m_bLoggedDeepChain = true;
    }
    return;
  }
  TLitem* row = AddRow(parent, effect->GetName(), kTypeRowEffect, effect);
  // An element with fields is never an array (the two kinds are siblings).
  auto* fields = dynamic_cast<CFieldEffectKind*>(effect);
  if (fields == nullptr) {
    if (auto* array = dynamic_cast<CArrayEffectKind*>(effect)) {
      for (int i = 0; i < array->GetCount(); ++i) ShowEffect(row, array->GetAt(i), depth + 1);
    }
    return;
  }
  const SEffectRows* names = EffectRowsOf(effect->GetKindId());
  if (names == nullptr) return;
  // Stops at whichever comes first: the last field, the sixth name or a null name. Kind 10003 has
  // one name and so gets at most one field row.
  for (int i = 0; i < fields->GetFieldCount() && i < 6 && names->names[i] != nullptr; ++i) {
    SSpellEffectField& field = fields->m_aFields[i];
    const int kind = EffectFieldRow(effect->GetKindId(), i, fields->LayoutOf(i).eType);
    // The row points straight at the field inside the effect, and the editors write through that
    // pointer. It is valid only as long as the effect object lives, hence the rebuilding after a
    // weapon is changed or reset.
    TLitem* value = AddRow(row, names->names[i], kind, &field);
    // Only the entity type's text is put together; the others are set
    // straight from their buffer or list.
    SNumberText number;
    const char* text = "";
    std::string joined;
    switch (kind) {
      case kTypeRowEffectInt: number = FormatInt(field.iValue); text = number.c_str(); break;
      case kTypeRowEffectFloat: number = Format(field.fValue); text = number.c_str(); break;
      case kTypeRowDamageType: {
        const char* name = m_aLists[kTypeListDamageTypes].FindName(static_cast<int>(field.dwUniqueId));
        if (name != nullptr) text = name;
        break;
      }
      case kTypeRowEntityType: {
        const SEntityType* type = nullptr;
        // The type is found by its unique id and not by the stored index. An id of 0 stands for no
        // type: the loop does not run and the cell stays empty.
        for (int t = 0; m_pData != nullptr && t < m_pData->GetTypeCount() && field.dwUniqueId != 0; ++t)
          if (m_pData->GetGlobalType(t)->etiIndex.dwUniqueId == field.dwUniqueId) type = m_pData->GetGlobalType(t);
        if (type != nullptr) {
          joined = std::string(type->strGroupName.GetText()) + "\\" + type->szShowName.GetText();
          text = joined.c_str();
        }
        break;
      }
      // The kinds that get here are effect media, location, relation and affected, each of which
      // has a list in EffectListOf.
      default: {
        const char* name = m_aLists[EffectListOf(kind)].FindName(static_cast<int>(field.iValue));
        if (name != nullptr) text = name;
        break;
      }
    }
    value->SetText(1, text);
  }
  if (auto* special = dynamic_cast<CSpecialEffectKind*>(fields); special != nullptr && special->m_pNested != nullptr)
    ShowEffect(AddRow(row, "Action", kTypeRowEffect), special->m_pNested.get(), depth + 1);
}

// Compares the record with its base weapon and colours the row, then its group, as one differing
// weapon changes the group too. A disabled list takes precedence over a change.
void CEntityTypePropertyList::ColourWeapon(TLitem* row) {
  if (row == nullptr) return;
  SWeaponOverride* record = RecordOf(row);
  COLORREF colour = Normal();
  if (!AllSelected())
    colour = kTypeRowDisabled;
  else if (record != nullptr && record->Differs(m_pData->GetWeaponEnvironment()))
    colour = kTypeRowChanged;
  Colour(row, colour);
  if (!m_bShowingWeapons) ColourWeapons(row->m_pParent);
}

void CEntityTypePropertyList::ColourWeapons(TLitem* group) {
  SEntityType* type = ShownType();
  // The kind is tested because the argument is usually the parent of some weapon row and may be
  // null.
  if (group == nullptr || group->m_nKind != kTypeRowWeapons || type == nullptr || type->AttackShell == nullptr) return;
  COLORREF colour = Normal();
  if (!AllSelected())
    colour = kTypeRowDisabled;
  else if (type->AttackShell->overrides.Differs(m_pData->GetWeaponEnvironment()))
    colour = kTypeRowChanged;
  Colour(group, colour);
}

// Puts a chosen weapon in place of a row's record, or adds one when the row is "...". The new
// record starts from the chosen weapon, so earlier edits of the replaced record are lost.
void CEntityTypePropertyList::ChangeWeapon(TLitem* row) {
  SEntityType* type = ShownType();
  if (row == nullptr || type == nullptr || type->AttackShell == nullptr || !AllSelected() || m_pChooser == nullptr)
    return;
  SWeaponOverride* record = RecordOf(row);
  // A record without kOverrideMarked cannot be exchanged or deleted, only edited and reset.
  if (record != nullptr && (record->dwFlags & kOverrideMarked) == 0) return;
  const WeaponShell* chosen = nullptr;
  if (!m_pChooser->ChooseWeapon(record != nullptr ? record->pBase : nullptr, &chosen) || chosen == nullptr) return;
  SWeaponOverride made(chosen, true, m_pData->GetWeaponEnvironment());
  // The record is overwritten where it is, so the chain keeps its order and the row's pointer
  // remains good. The children still show the former contents and may point into them, so they are
  // deleted before the rows are built again.
  if (record != nullptr) {
    *record = made;
    DeleteChildren(row, false);
    ShowWeapon(row->m_pParent, record, false, row);
  } else {
    ShowWeapon(row->m_pParent, &made, true, nullptr);
  }
  ColourWeapons(row->m_pParent);
  Redraw();
}

void CEntityTypePropertyList::ResetWeapon(TLitem* row) {
  SWeaponOverride* record = RecordOf(row);
  if (record == nullptr || !AllSelected()) return;
  // Refills the same record from its base weapon, so the weapon row can be used again while its
  // children must be rebuilt.
  record->InitFromBase(record->pBase, true, m_pData->GetWeaponEnvironment());
  DeleteChildren(row, false);
  ShowWeapon(row->m_pParent, record, false, row);
  Redraw();
}

void CEntityTypePropertyList::DeleteWeapon(TLitem* row) {
  SEntityType* type = ShownType();
  SWeaponOverride* record = RecordOf(row);
  if (record == nullptr || type == nullptr || type->AttackShell == nullptr || !AllSelected()) return;
  if ((record->dwFlags & kOverrideMarked) == 0) return;
  // The parent is read now because the row is gone by the time the group is coloured.
  TLitem* group = row->m_pParent;
  auto& chain = type->AttackShell->overrides.chain;
  for (auto it = chain.begin(); it != chain.end(); ++it) {
    if (it->get() != record) continue;
    // Erasing destroys the record and ends the use of the iterator, hence the break. Until
    // DeleteItem below, the row's pointer is stale and must not be read.
    chain.erase(it);
    break;
  }
  DeleteItem(row, false);
  ColourWeapons(group);
  Redraw();
}

void CEntityTypePropertyList::ResetWeapons(TLitem* group) {
  SEntityType* type = ShownType();
  if (group == nullptr || type == nullptr || type->AttackShell == nullptr || !AllSelected()) return;
  type->AttackShell->overrides.Reset(m_pData->GetWeaponEnvironment());
  // The reset may replace the records, so the weapon rows go without being read and are made again
  // from the chain.
  DeleteChildren(group, false);
  ShowWeapons(group);
  Redraw();
}

void CEntityTypePropertyList::ChooseSound(TLitem* row) {
  TLitem* weapon = WeaponRowOf(row);
  SWeaponOverride* record = RecordOf(weapon);
  if (record == nullptr || !AllSelected() || m_pChooser == nullptr) return;
  // A reference to the id the row stands for, so the rest of the method is the same for the launch
  // and the hit sound.
  DWORD& id = row->m_nKind == kTypeRowLaunchSound ? record->dwLaunchSoundId : record->dwHitSoundId;
  DWORD chosen = 0;
  // A choice of 0 counts as no choice; a sound is removed with the Delete key instead.
  if (!m_pChooser->ChooseSound(id, &chosen) || chosen == 0) return;
  id = chosen;
  row->SetText(1, m_pChooser->GetSoundName(chosen).c_str());
  ColourWeapon(weapon);
  Redraw();
}

void CEntityTypePropertyList::ChooseIcon(TLitem* row) {
  TLitem* weapon = WeaponRowOf(row);
  SWeaponOverride* record = RecordOf(weapon);
  if (record == nullptr || !AllSelected() || m_pChooser == nullptr) return;
  const SEntityCommandButton* chosen = nullptr;
  if (!m_pChooser->ChooseIcon(record->pButton, &chosen) || chosen == nullptr) return;
  record->pButton = chosen;
  // The row's pointer is kept equal to the record's button. The const is cast away only because
  // rows store a plain void pointer.
  row->m_pValue = const_cast<SEntityCommandButton*>(chosen);
  row->SetText(1, m_pChooser->GetIconName(chosen).c_str());
  row->m_ToolTip = m_pChooser->GetIconInfo(chosen).c_str();
  ColourWeapon(weapon);
  Redraw();
}

void CEntityTypePropertyList::ChooseAnimation(TLitem* row) {
  TLitem* weapon = WeaponRowOf(row);
  SWeaponOverride* record = RecordOf(weapon);
  if (record == nullptr || row->m_pParent == nullptr || !AllSelected() || m_pChooser == nullptr) return;
  const SVisualItem* chosen = nullptr;
  if (!m_pChooser->ChooseAnimation(static_cast<const SVisualItem*>(row->m_pValue), &chosen) || chosen == nullptr)
    return;
  TLitem* group = row->m_pParent;
  // Turns the child's place into an index of items by leaving out the "..." row: child 2 is
  // items[1], while "..." itself gives -1.
  int position = -1;
  for (int i = 0; i < group->GetChildCount(); ++i)
    if (group->GetChild(i) == row) position = i - 1;
  // An animation row replaces its own entry. The "..." row, with no pointer and position -1,
  // appends instead.
  if (row->m_pValue != nullptr && position >= 0 && position < static_cast<int>(record->items.size())) {
    record->items[static_cast<size_t>(position)] = chosen;
    row->m_pValue = const_cast<SVisualItem*>(chosen);
    row->SetText(0, m_pChooser->GetAnimationName(chosen).c_str());
    row->m_ToolTip = m_pChooser->GetAnimationInfo(chosen).c_str();
  } else {
    record->items.push_back(chosen);
    TLitem* added = AddRow(group, m_pChooser->GetAnimationName(chosen).c_str(), kTypeRowAnimation,
                           const_cast<SVisualItem*>(chosen));
    added->m_ToolTip = m_pChooser->GetAnimationInfo(chosen).c_str();
  }
  ColourWeapon(weapon);
  Redraw();
}

void CEntityTypePropertyList::DeleteAnimation(TLitem* row) {
  TLitem* weapon = WeaponRowOf(row);
  SWeaponOverride* record = RecordOf(weapon);
  if (record == nullptr || row->m_pValue == nullptr || row->m_pParent == nullptr || !AllSelected()) return;
  TLitem* group = row->m_pParent;
  // Starts at 1 to pass over the "..." row. Deleting child 3 erases items[2], and the later rows
  // and entries both move up by one, so the two stay in step.
  for (int i = 1; i < group->GetChildCount(); ++i) {
    if (group->GetChild(i) != row) continue;
    // The entry is erased before the row, as the index comes from the row's place among its
    // siblings.
    if (static_cast<size_t>(i - 1) < record->items.size())
      record->items.erase(record->items.begin() + (i - 1));
    break;
  }
  DeleteItem(row, false);
  ColourWeapon(weapon);
  Redraw();
}

// ---------------------------------------------------------------- refresh

void CEntityTypePropertyList::RefreshAll() {
  TLitem* root = GetRoot();
  // Updates the top-level rows in place and rebuilds only the children of the requirement and
  // weapon groups. Needed when the selected players change, since texts, colours and the presence
  // of the weapon fields depend on them.
  for (int i = 0; i < root->GetChildCount(); ++i) {
    TLitem* row = root->GetChild(i);
    switch (row->m_nKind) {
      case kTypeRowForceLoadDynamic: ShowForceLoadDynamic(row); break;
      case kTypeRowName: ShowName(row); break;
      case kTypeRowRequires:
        DeleteChildren(row, false);
        ShowRequirements(row);
        break;
      case kTypeRowWeapons:
        DeleteChildren(row, false);
        ShowWeapons(row);
        break;
      default:
        if (IsPerPlayerRow(row->m_nKind)) ShowValue(row);
        break;
    }
  }
  Redraw();
}

// Updates one top-level row by its kind and does nothing when the type has no such row. The
// requirement and weapon groups are not refreshed here.
void CEntityTypePropertyList::RefreshRow(int kind) {
  TLitem* row = FindChildByKind(GetRoot(), kind);
  if (row == nullptr) return;
  if (IsPerPlayerRow(kind)) ShowValue(row);
  if (kind == kTypeRowName) ShowName(row);
  if (kind == kTypeRowForceLoadDynamic) ShowForceLoadDynamic(row);
  Redraw();
}

// ---------------------------------------------------------------- editing

void CEntityTypePropertyList::SortByColumn(int) {}

// Returns the in-place editor for a cell, or null when the cell cannot be edited. For rows chosen
// in a dialog it runs the chooser, which stores the result itself, and also returns null, so
// SetCellText takes no part there.
CWnd* CEntityTypePropertyList::CreateEditor(int row, int column, TLitem* item, int kind, UINT modifiers) {
  if (item == nullptr) return nullptr;
  const bool all = AllSelected();
  // The number editors start from the shown value, or from the default
  // when the value is mixed.
  auto start = [&]() -> float {
    // For a per-player row m_pValue is the default that ShowValue stored, while "?" itself would
    // parse as 0.
    if (std::strcmp(item->GetText(1), "?") == 0 && item->m_pValue != nullptr)
      return *static_cast<const float*>(item->m_pValue);
    return static_cast<float>(std::strtod(item->GetText(1), nullptr));
  };
  switch (kind) {
    case kTypeRowName: return all ? CTreeListCtrl::CreateEditor(row, 1, item, 15, modifiers) : nullptr;
    case kTechMaxHp: case kTechMaxMana: case kTechArmour: case kTechGoldCost: case kTechWoodCost:
    case kTechGemCost: case kTechBuildTime: case kTechGoldCostModifier: case kTechWoodCostModifier:
    case kTechGemCostModifier: case kTechBuildTimeModifier:
      return OpenFloatEditor(row, 1, item, start(), 0.0f, FLT_MAX);
    case kTechMaxResearchTimes: return OpenIntEditor(row, 1, item, static_cast<int>(start()), 1, 10000);
    case kTechResearchTimes:
      // Once the type is researched for every selected player the count can no longer be edited.
      // Otherwise the largest maximum among them is the upper limit.
      if (m_pData->ResearchedInEverySelected(m_iType)) return nullptr;
      return OpenIntEditor(row, 1, item, static_cast<int>(start()), 0, m_pData->GetLargestMaxResearchTimes(m_iType));
    case kTechExperience: return OpenIntEditor(row, 1, item, static_cast<int>(start()), 0, INT_MAX);
    case kTypeRowForceLoadDynamic:
      return all ? OpenListEditor(row, 1, item, &m_aLists[kTypeListNoYes], false) : nullptr;
    case kTypeRowRequirement:
      ChooseRequirement(item);
      return nullptr;
    default: break;
  }
  // The kinds from kTypeRowWeapon up, and the effect row, go on to the test of the selection
  // below. A new weapon field numbered lower would get an editor without that test.
  if (kind < kTypeRowWeapon && kind != kTypeRowEffect) return CTreeListCtrl::CreateEditor(row, column, item, kind, modifiers);
  // Weapon and effect rows: only while every listable slot is selected and
  // on a real weapon.
  if (!all) return nullptr;
  switch (kind) {
    case kTypeRowWeapon:
      // The "..." row has no record: opening it chooses a weapon to add.
      if (RecordOf(item) == nullptr) {
        ChangeWeapon(item);
        return nullptr;
      }
      // A weapon's name stands in column 0, unlike the other rows, whose value is in column 1.
      return column == 0 ? CTreeListCtrl::CreateEditor(row, 0, item, 15, modifiers) : nullptr;
    case kTypeRowTooltip: return CTreeListCtrl::CreateEditor(row, 1, item, 15, modifiers);
    case kTypeRowBreakMedia: case kTypeRowAutoTarget: case kTypeRowIconPosition: case kTypeRowDamageType:
    case kTypeRowEffectMedia: case kTypeRowLocation: case kTypeRowRelation: case kTypeRowAffected:
      return OpenListEditor(row, 1, item, &m_aLists[EffectListOf(kind)], false);
    case kTypeRowLaunchSound: case kTypeRowHitSound: ChooseSound(item); return nullptr;
    case kTypeRowIcon: ChooseIcon(item); return nullptr;
    case kTypeRowAnimation: ChooseAnimation(item); return nullptr;
    case kTypeRowEffectInt:
      // Effect numbers may be negative, unlike the weapon's own floats, which start at 0.
      return OpenIntEditor(row, 1, item, static_cast<int>(std::strtol(item->GetText(1), nullptr, 10)), INT_MIN,
                           INT_MAX);
    case kTypeRowEffectFloat: return OpenFloatEditor(row, 1, item, start(), -FLT_MAX, FLT_MAX);
    case kTypeRowEntityType: {
      auto* field = static_cast<SSpellEffectField*>(item->m_pValue);
      int chosen = -1;
      if (field == nullptr || m_pChooser == nullptr) return nullptr;
      // The chooser starts at index 0 when no type has the stored unique id.
      int current = 0;
      for (int t = 0; t < m_pData->GetTypeCount(); ++t)
        if (m_pData->GetGlobalType(t)->etiIndex.dwUniqueId == field->dwUniqueId) current = t;
      if (!m_pChooser->ChooseEntityType(current, &chosen)) return nullptr;
      const SEntityType* type = m_pData->GetGlobalType(chosen);
      if (type == nullptr) return nullptr;
      // Index and unique id are written together so that both name the same type; ShowEffect looks
      // it up by the id alone.
      field->dwIndex = static_cast<DWORD>(chosen);
      field->dwUniqueId = type->etiIndex.dwUniqueId;
      item->SetText(1, (std::string(type->strGroupName.GetText()) + "\\" + type->szShowName.GetText()).c_str());
      ColourWeapon(WeaponRowOf(item));
      Redraw();
      return nullptr;
    }
    default:
      if (IsWeaponFloatRow(kind)) return OpenFloatEditor(row, 1, item, start(), 0.0f, FLT_MAX);
      return nullptr;
  }
}

// Receives the text of a finished editor and passes it on by row kind: the name, a per-player
// value, the dynamic flag, or else a weapon field.
void CEntityTypePropertyList::SetCellText(TLitem* item, int column, const char* text) {
  if (item == nullptr || text == nullptr) return;
  // An unchanged text writes nothing. This matters for "?": leaving the cell as it is keeps the
  // players' differing values instead of setting them all to 0.
  if (std::strcmp(item->GetText(column), text) == 0) return;
  CTreeListCtrl::SetCellText(item, column, text);
  SEntityType* type = ShownType();
  if (type == nullptr) return;
  const int kind = item->m_nKind;
  if (kind == kTypeRowName) {
    type->szShowName = text;
    ShowName(item);
    Redraw();
    return;
  }
  if (IsPerPlayerRow(kind)) {
    m_pData->SetValueForSelected(kind, m_iType, static_cast<float>(std::strtod(text, nullptr)));
    // Reads the value back from the data, so the cell shows what was stored and not what was
    // typed.
    ShowValue(item);
    // The research count is bounded by this maximum, so its row is read again as well.
    if (kind == kTechMaxResearchTimes) RefreshRow(kTechResearchTimes);
    Redraw();
    return;
  }
  if (kind == kTypeRowForceLoadDynamic) {
    int value = 0;
    m_aLists[kTypeListNoYes].FindValue(text, &value);
    type->bDwFlagsBit25 = value != 0 ? 1 : 0;
    ShowForceLoadDynamic(item);
    Redraw();
    return;
  }
  CommitWeaponField(item, text);
}

// Writes the text into the weapon record, or into the effect field the row points at, and colours
// the weapon again. A list text that is not found leaves the stored value as it was.
void CEntityTypePropertyList::CommitWeaponField(TLitem* item, const char* text) {
  TLitem* weapon = WeaponRowOf(item);
  SWeaponOverride* record = RecordOf(weapon);
  if (record == nullptr) return;
  const int kind = item->m_nKind;
  int value = 0;
  switch (kind) {
    case kTypeRowWeapon: record->szName = text; break;
    case kTypeRowTooltip:
      record->strTooltip = text;
      item->m_ToolTip = text;
      break;
    case kTypeRowBreakMedia:
      if (m_aLists[kTypeListMedia].FindValue(text, &value)) record->cBreakMedia = static_cast<BYTE>(value);
      item->m_nUserData = value;
      break;
    case kTypeRowAutoTarget:
      if (m_aLists[kTypeListAutoTarget].FindValue(text, &value)) record->cAutoTargetType = static_cast<BYTE>(value);
      break;
    case kTypeRowIconPosition:
      if (m_aLists[kTypeListIconPosition].FindValue(text, &value)) record->cButtonPosition = static_cast<BYTE>(value);
      break;
    default: {
      // Takes the ranges, times, costs and other floats of the record in one step; null means the
      // row is none of them.
      if (float* field = WeaponFloat(*record, kind)) {
        *field = static_cast<float>(std::strtod(text, nullptr));
        break;
      }
      auto* effect = static_cast<SSpellEffectField*>(item->m_pValue);
      // The pointer is of the assumed type only for effect value rows, so the kind must be tested
      // before anything is written through it.
      if (effect == nullptr || !IsEffectValueRow(kind)) break;
      if (kind == kTypeRowEffectInt) {
        effect->iValue = static_cast<LONG>(std::strtol(text, nullptr, 10));
      } else if (kind == kTypeRowEffectFloat) {
        effect->fValue = static_cast<float>(std::strtod(text, nullptr));
      } else if (kind == kTypeRowDamageType) {
        // A damage type is stored by its unique id, the other list choices as the plain value in
        // iValue.
        if (m_aLists[kTypeListDamageTypes].FindValue(text, &value)) effect->dwUniqueId = static_cast<DWORD>(value);
      } else if (m_aLists[EffectListOf(kind)].FindValue(text, &value)) {
        effect->iValue = value;
      }
      break;
    }
  }
  ColourWeapon(weapon);
  Redraw();
}

// Toggles the check box of a weapon. Rows without a record or a box are ignored, so SpaceKey can
// pass on whatever row is selected.
bool CEntityTypePropertyList::OnImageClick(TLitem* item, int, int) {
  SWeaponOverride* record = RecordOf(item);
  if (record == nullptr || item->m_wImage == 0 || !AllSelected()) return true;
  if (item->m_wImage == kCheckTicked) {
    item->m_wImage = kCheckEmpty;
    // The flag works the other way round from the tick: setting it clears the box.
    record->dwFlags |= kOverrideSetFlag100;
  } else {
    item->m_wImage = kCheckTicked;
    record->dwFlags &= ~kOverrideSetFlag100;
  }
  ColourWeapon(item);
  Redraw();
  return true;
}

const char* CEntityTypePropertyList::GetToolTipText(TLitem* item, int) {
  // The pointer leads into the row's own string, so it is good only until the tooltip changes or
  // the row is deleted.
  return item != nullptr ? item->m_ToolTip.GetString() : "";
}

// ---------------------------------------------------------------- menus and keys

void CEntityTypePropertyList::RunRowCommand(TLitem* row, UINT command) {
  SEntityType* type = ShownType();
  if (row == nullptr || type == nullptr || !AllSelected()) return;
  if (command == kTypeListChangeWeaponCommand) {
    if (row->m_nKind == kTypeRowWeapon) ChangeWeapon(row);
    return;
  }
  // Closing the menu without a choice gives command 0, which ends here.
  if (command != kTypeListResetCommand) return;
  switch (row->m_nKind) {
    case kTypeRowName:
      type->szShowName = type->strShowNameCopy;
      ShowName(row);
      break;
    case kTypeRowForceLoadDynamic:
      type->bDwFlagsBit25 = (type->dwFlags & kTechForceLoadDynamicFlag) != 0 ? 1 : 0;
      ShowForceLoadDynamic(row);
      break;
    case kTypeRowRequires: {
      BuildNeedList* current = GetRequirements(*type);
      const BuildNeedList* def = GetDefaultRequirements(*type);
      if (current == nullptr || def == nullptr) return;
      // The default list is copied, so later edits of the current one leave it untouched.
      current->dwFlags = def->dwFlags;
      current->items = def->items;
      DeleteChildren(row, false);
      ShowRequirements(row);
      break;
    }
    // The two weapon resets redraw the list themselves, hence the return instead of a break.
    case kTypeRowWeapons: ResetWeapons(row); return;
    case kTypeRowWeapon: ResetWeapon(row); return;
    default: return;
  }
  Redraw();
}

void CEntityTypePropertyList::OnContextMenu(TLitem* item, int x, int y) {
  if (item == nullptr || !AllSelected() || ShownType() == nullptr) return;
  const int kind = item->m_nKind;
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  if (kind == kTypeRowWeapon) {
    SWeaponOverride* record = RecordOf(item);
    // The "..." row has no record: a weapon can be chosen for it, but there is nothing to reset.
    const bool changeable = record == nullptr || (record->dwFlags & kOverrideMarked) != 0;
    menu.AppendMenu(MF_STRING | (changeable ? 0u : MF_GRAYED), kTypeListChangeWeaponCommand, "Change weapon");
    menu.AppendMenu(MF_STRING | (record != nullptr ? 0u : MF_GRAYED), kTypeListResetCommand, "Reset");
  } else if (kind == kTypeRowName || kind == kTypeRowForceLoadDynamic || kind == kTypeRowRequires ||
             kind == kTypeRowWeapons) {
    menu.AppendMenu(MF_STRING, kTypeListResetCommand, "Reset");
  } else {
    return;
  }
  // With TPM_RETURNCMD the choice comes back as the result and no command message is sent, so it
  // has to be run here.
  const UINT command = static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY, x, y, this));
  RunRowCommand(item, command);
}

// Removes what the row stands for: a requirement, a weapon, a sound or an animation. Other rows
// ignore the key, as does everything while not all players are selected.
void CEntityTypePropertyList::DeleteKey(TLitem* row) {
  SEntityType* type = ShownType();
  if (row == nullptr || type == nullptr || !AllSelected()) return;
  switch (row->m_nKind) {
    case kTypeRowRequirement: {
      BuildNeedList* current = GetRequirements(*type);
      // The "..." row stays, since it is the way to add a requirement.
      if (current == nullptr || row->m_nUserData == 0) return;
      for (auto it = current->items.begin(); it != current->items.end(); ++it) {
        if (it->index != row->m_nUserData) continue;
        current->items.erase(it);
        break;
      }
      // Read before the row is deleted, as the group still has to be coloured.
      TLitem* group = row->m_pParent;
      DeleteItem(row, false);
      ColourRequirements(group);
      Redraw();
      return;
    }
    case kTypeRowWeapon: DeleteWeapon(row); return;
    case kTypeRowLaunchSound:
    case kTypeRowHitSound: {
      TLitem* weapon = WeaponRowOf(row);
      SWeaponOverride* record = RecordOf(weapon);
      if (record == nullptr) return;
      (row->m_nKind == kTypeRowLaunchSound ? record->dwLaunchSoundId : record->dwHitSoundId) = 0;
      // A sound row remains in the list and shows the same text ShowWeaponRows uses for id 0.
      row->SetText(1, "No sound");
      ColourWeapon(weapon);
      Redraw();
      return;
    }
    case kTypeRowAnimation: DeleteAnimation(row); return;
    default: return;
  }
}

void CEntityTypePropertyList::SpaceKey(TLitem* row) {
  if (row != nullptr) OnImageClick(row, 0, 0);
}

void CEntityTypePropertyList::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  // Delete and Space end here and do not reach the base class; the other keys, such as those for
  // moving in the list, are passed on. With no row selected both do nothing.
  if (key == VK_DELETE) {
    DeleteKey(GetSelectedItem());
    return;
  }
  if (key == VK_SPACE) {
    SpaceKey(GetSelectedItem());
    return;
  }
  CTreeListCtrl::OnKeyDown(key, repeat, flags);
}
