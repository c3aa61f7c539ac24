/*
 * Turns the value records of several units into one set of rows, and an entered value back into a
 * change of one record. BuildEntityPropertyRows compares the units property by property: equal
 * values are shown, differing ones become "Multiple" or "?", and rows that do not suit all units
 * are left out. For edits, NumberTarget and ApplyListValue decide whether a unit changes at all,
 * and SetUnitValue stores a number. The functions touch nothing but the records passed to them;
 * reading and writing the real units is the caller's work.
 */
#include "editor/dialogs/EntityPropertyRows.h"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <functional>

namespace {

// The property list compares cells with this text and with the "?" below to recognise mixed rows,
// so its own constants must be equal to these.
constexpr char kMultiple[] = "Multiple";
constexpr char kVaries[] = "varies";
constexpr char kUnknownNumber[] = "?";

// A flag row's table: the text of the clear and the set flag.
struct SFlagRow {
  // Flag rows differ just in these fields, so FlagRow can build any of them from a table entry.
  int kind;
  const char* name;
  DWORD flag;
  const char* clear;
  const char* set;
};
constexpr SFlagRow kStateRow{kEntityRowState, "state", kEntityOverrideDisabled, "Enabled", "Disabled"};
// The bit says invulnerable while the row asks for vulnerable, so a cleared bit reads "Yes". The
// complete row is reversed in the same way.
constexpr SFlagRow kVulnerableRow{kEntityRowVulnerable, "vulnerable", kEntityOverrideInvulnerable, "Yes", "No"};
constexpr SFlagRow kHeightTypeRow{kEntityRowHeightType, "height type", kEntityOverrideAbsoluteHeight, "Relative",
                                  "Absolute"};
constexpr SFlagRow kCompleteRow{kEntityRowComplete, "complete", kEntityOverrideNotComplete, "Yes", "No"};
constexpr SFlagRow kGarrisonRow{kEntityRowGarrison, "garrison", kEntityOverrideNoGarrison, "Enabled", "Disabled"};

using Units = std::vector<const SEntityPropertyValues*>;

// True for an empty list too; the row builder returns before it could ask about no units.
template <class Test>
bool Every(const Units& units, const Test& test) {
  for (const SEntityPropertyValues* unit : units)
    if (!test(*unit)) return false;
  return true;
}

// The common value of the units, or -1 when they differ.
template <class Read>
float Common(const Units& units, const Read& read) {
  // Needs at least one unit. Values are compared exactly: 100 and 100 give 100, 100 and 250 give
  // -1. The -1 is thus reserved and cannot be told from a real value of -1.
  const float first = read(*units.front());
  for (const SEntityPropertyValues* unit : units)
    if (read(*unit) != first) return -1.0f;
  return first;
}

std::string OrVaries(float value) { return value == -1.0f ? kVaries : FormatEntityNumber(value); }

std::string DefaultAndMaximum(const std::string& defaultText, const std::string& maximumText) {
  return "Default: " + defaultText + "\nMaximum: " + maximumText;
}

std::string Range(float minimum, float maximum) {
  return "Minimum: " + FormatEntityNumber(minimum) + "\nMaximum: " + FormatEntityNumber(maximum);
}

// The resource kind stored in a unit is not the row's position: gold is 0, wood 1, but gem 3. The
// slot function below counts rows instead, for the three-element arrays, and needs the row kinds
// to follow one another.
int ResourceKindOfRow(int kind) { return kind == kEntityRowGold ? 0 : (kind == kEntityRowWood ? 1 : 3); }
int ResourceSlotOfRow(int kind) { return kind - kEntityRowGold; }

// Compares one bit across the units. A set bit yields kEntityValueClear, the reverse of what the
// names suggest, since the bits are negative ones: the disabled bit set gives "Disabled" with
// kEntityValueClear. ApplyListValue undoes the same reversal.
SEntityPropertyRow FlagRow(const Units& units, const SFlagRow& table) {
  SEntityPropertyRow row;
  row.kind = table.kind;
  row.name = table.name;
  const bool first = (units.front()->flags & table.flag) != 0;
  const bool same = Every(units, [&](const SEntityPropertyValues& u) { return ((u.flags & table.flag) != 0) == first; });
  row.value = !same ? kEntityValueMultiple : (first ? kEntityValueClear : kEntityValueSet);
  row.text = !same ? kMultiple : (first ? table.set : table.clear);
  return row;
}

// Goes through GetUnitValue, so the row shows the number that NumberTarget later compares an entry
// with.
SEntityPropertyRow NumberRow(const Units& units, int kind, const char* name) {
  SEntityPropertyRow row;
  row.kind = kind;
  row.name = name;
  const float first = GetUnitValue(*units.front(), kind);
  const bool same = Every(units, [&](const SEntityPropertyValues& u) { return GetUnitValue(u, kind) == first; });
  row.text = same ? FormatEntityNumber(first) : kUnknownNumber;
  return row;
}

}  // namespace

// The relative height counts only for an adjustable unit whose absolute flag is clear; any other
// unit shows its height position. SetUnitValue must choose the field by the same test.
float SEntityPropertyValues::Height() const {
  return heightAdjustable && (flags & kEntityOverrideAbsoluteHeight) == 0 ? relativeHeight : heightPosition;
}

std::string FormatEntityNumber(float value) {
  char text[48];
  // Six significant digits without trailing zeros: 100.0 gives "100" and 2.50 gives "2.5".
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

// Folds an angle into -180 up to, but not including, 180. The 3780 is ten turns plus 180: 270
// gives 4050, the remainder 90 and so -90, while 180 gives -180.
float NormaliseFacing(float degrees) {
  float turned = std::fmod(degrees + 3780.0f, 360.0f);
  // fmod keeps the sign of its first operand, so angles below -3780 need one more turn.
  if (turned < 0.0f) turned += 360.0f;
  return turned - 180.0f;
}

int ColourSwatch(int value) { return value >= 0 && value < kEntitySwatchCount ? value : -1; }

float GetUnitValue(const SEntityPropertyValues& unit, int kind) {
  switch (kind) {
    case kEntityRowFacing: return unit.facing;
    case kEntityRowHeight: return unit.Height();
    case kEntityRowHp: return unit.hp;
    case kEntityRowMana: return unit.mana;
    case kEntityRowGold:
    case kEntityRowWood:
    // A unit holds a single resource, and asking for another one gives 0.
    case kEntityRowGem: return unit.resourceKind == ResourceKindOfRow(kind) ? unit.resourceAmount : 0.0f;
    case kEntityRowGiveGold:
    case kEntityRowGiveWood:
    case kEntityRowGiveGem: return unit.bounty[static_cast<std::size_t>(kind - kEntityRowGiveGold)];
    // Stored from 0 but shown from 1; SetUnitValue subtracts the 1 again.
    case kEntityRowLevel: return static_cast<float>(unit.level + 1);
    default: return 0.0f;
  }
}

void SetUnitValue(SEntityPropertyValues& unit, int kind, float value) {
  switch (kind) {
    case kEntityRowFacing: unit.facing = NormaliseFacing(value); break;
    case kEntityRowHeight:
      // Mirrors Height(), so a height that was set is the one read back.
      if (unit.heightAdjustable && (unit.flags & kEntityOverrideAbsoluteHeight) == 0)
        unit.relativeHeight = value;
      else
        unit.heightPosition = value;
      break;
    case kEntityRowHp: unit.hp = value; break;
    // Kept between 0 and the unit's own maximum: 250 on a unit with 200 stores 200.
    case kEntityRowMana: unit.mana = std::fmin(std::fmax(value, 0.0f), unit.maxMana); break;
    case kEntityRowGold:
    case kEntityRowWood:
    case kEntityRowGem:
      // An amount meant for another resource is dropped instead of overwriting the one the unit
      // has.
      if (unit.resourceKind == ResourceKindOfRow(kind)) unit.resourceAmount = value;
      break;
    case kEntityRowGiveGold:
    case kEntityRowGiveWood:
    case kEntityRowGiveGem: unit.bounty[static_cast<std::size_t>(kind - kEntityRowGiveGold)] = value; break;
    case kEntityRowLevel: {
      // A fixed level ignores the entry. Otherwise it is limited to this unit's levels: 10 on a
      // unit with 5 levels stores 4, shown as 5. The lower limit comes second, so even a level
      // count of 0 stores 0.
      if (unit.fixedLevel) break;
      int level = static_cast<int>(value);
      if (level >= unit.levelCount) level = unit.levelCount;
      if (level < 1) level = 1;
      unit.level = level - 1;
      break;
    }
    default: break;
  }
}

// Turns the entry into this unit's own amount and tells whether that differs from the present one.
// 50 percent of 400 hp is 200, of 100 hp it is 50. The target is written in either case and must
// not be null.
bool NumberTarget(const SEntityPropertyValues& unit, int kind, float value, bool percent, float* target) {
  float wanted = value;
  if (percent && kind == kEntityRowHp) wanted = unit.maxHp * value * 0.01f;
  if (percent && kind == kEntityRowMana) wanted = unit.maxMana * value * 0.01f;
  *target = wanted;
  return GetUnitValue(unit, kind) != wanted;
}

bool ApplyListValue(SEntityPropertyValues& unit, int kind, int value) {
  // The mixed entry stands for "leave the units as they are".
  if (value == kEntityValueMultiple) return false;
  // Setting the row's value clears the override bit, the counterpart of FlagRow. Returns whether
  // the bit really changed, so unchanged units are not stored.
  auto flag = [&](DWORD bit) {
    const DWORD before = unit.flags;
    if (value == kEntityValueSet)
      unit.flags &= ~bit;
    else
      unit.flags |= bit;
    return unit.flags != before;
  };
  switch (kind) {
    case kEntityRowColor: {
      // The player colour has its own list value; other values are colour indices. Anything
      // outside 0 to kEntityPlayerColour is refused.
      const int colour = value == kEntityValueSet ? kEntityPlayerColour : value;
      if (colour < 0 || colour > kEntityPlayerColour || colour == unit.colour) return false;
      unit.colour = colour;
      return true;
    }
    case kEntityRowState: return flag(kEntityOverrideDisabled);
    case kEntityRowVulnerable: return flag(kEntityOverrideInvulnerable);
    case kEntityRowComplete: return flag(kEntityOverrideNotComplete);
    case kEntityRowGarrison: return flag(kEntityOverrideNoGarrison);
    case kEntityRowHeightType: {
      const bool changed = flag(kEntityOverrideAbsoluteHeight);
      // Choosing relative also puts the offset back to 0, which counts as a change even if the
      // flag was already clear.
      if (value == kEntityValueSet && unit.relativeHeight != 0.0f) {
        unit.relativeHeight = 0.0f;
        return true;
      }
      return changed;
    }
    case kEntityRowGate: {
      // A unit without a switching piece has -1 and cannot become a gate or a wall.
      if (unit.gate < 0) return false;
      const int piece = value == kEntityValueSet ? 1 : 0;
      if (piece == unit.gate) return false;
      unit.gate = piece;
      return true;
    }
    default: return false;
  }
}

// Rows come out in the order of the blocks below, which is also their order in the list. The
// aggregates are optional; callers that need just the rows leave them out.
std::vector<SEntityPropertyRow> BuildEntityPropertyRows(const Units& units, const std::vector<std::string>& playerNames,
                                                        const std::vector<std::string>& colourNames,
                                                        SEntityRowAggregates* aggregates) {
  std::vector<SEntityPropertyRow> rows;
  SEntityRowAggregates a;
  // The code below reads units.front(), so an empty selection has to leave here, with the
  // aggregates reset to their defaults.
  if (units.empty()) {
    if (aggregates != nullptr) *aggregates = a;
    return rows;
  }
  a.typeHp = Common(units, [](const SEntityPropertyValues& u) { return u.typeHp; });
  a.typeMana = Common(units, [](const SEntityPropertyValues& u) { return u.typeMana; });
  for (int k = 0; k < 3; ++k) {
    // A unit has one default for its one resource, so the three slots get the same number. The
    // slot of a row is read just when the units share that row's resource.
    a.resourceDefault[k] = Common(units, [](const SEntityPropertyValues& u) { return u.resourceDefault; });
    a.typeBounty[k] = Common(units, [k](const SEntityPropertyValues& u) { return u.typeBounty[std::size_t(k)]; });
  }
  a.maxHp = Common(units, [](const SEntityPropertyValues& u) { return u.maxHp; });
  a.maxMana = Common(units, [](const SEntityPropertyValues& u) { return u.maxMana; });
  // The largest count, not a common one: units with 3 and 5 levels allow up to 5, and SetUnitValue
  // limits each to its own.
  for (const SEntityPropertyValues* unit : units) a.mostLevels = std::max(a.mostLevels, unit->levelCount);
  if (aggregates != nullptr) *aggregates = a;

  // player
  {
    SEntityPropertyRow row;
    row.kind = kEntityRowPlayer;
    row.name = "player";
    const int owner = units.front()->owner;
    const bool same = Every(units, [&](const SEntityPropertyValues& u) { return u.owner == owner; });
    row.value = same ? owner : -1;
    // Index 0 of the names is the mixed text and owner n sits at n + 1. An index past the end
    // gives an empty text.
    const std::size_t at = same ? static_cast<std::size_t>(owner + 1) : 0;
    row.text = at < playerNames.size() ? playerNames[at] : std::string();
    rows.push_back(row);
  }
  // color
  {
    SEntityPropertyRow row;
    row.kind = kEntityRowColor;
    row.name = "color";
    const int colour = units.front()->colour;
    const bool same = Every(units, [&](const SEntityPropertyValues& u) { return u.colour == colour; });
    // The value goes to the swatch lookup and the text to the cell; a colour index beyond the
    // names keeps its value but shows no text.
    if (!same) {
      row.value = kEntityValueMultiple;
      row.text = kMultiple;
    } else if (colour == kEntityPlayerColour) {
      row.value = kEntityValueSet;
      row.text = "Use player color";
    } else {
      row.value = colour;
      row.text = colour >= 0 && static_cast<std::size_t>(colour) < colourNames.size()
                     ? colourNames[static_cast<std::size_t>(colour)]
                     : std::string();
    }
    rows.push_back(row);
  }
  // A name belongs to one unit, so the row is missing for a larger selection.
  if (units.size() == 1) {
    SEntityPropertyRow row;
    row.kind = kEntityRowName;
    row.name = "name";
    row.text = units.front()->name;
    rows.push_back(row);
  }
  rows.push_back(FlagRow(units, kStateRow));
  rows.push_back(FlagRow(units, kVulnerableRow));
  if (Every(units, [](const SEntityPropertyValues& u) { return u.hasFacing; })) {
    SEntityPropertyRow row = NumberRow(units, kEntityRowFacing, "facing");
    row.hint = Range(-360.0f, 360.0f);
    rows.push_back(row);
  }
  if (Every(units, [](const SEntityPropertyValues& u) { return u.heightAdjustable; }))
    rows.push_back(FlagRow(units, kHeightTypeRow));
  // Wider than the test for the height type: adjustable and free-height units may be mixed here,
  // and Height() picks the right field for each.
  if (Every(units, [](const SEntityPropertyValues& u) { return u.heightAdjustable || u.freeHeight; })) {
    SEntityPropertyRow row = NumberRow(units, kEntityRowHeight, "height");
    row.hint = Range(-15.0f, 15.0f);
    rows.push_back(row);
  }
  {
    SEntityPropertyRow row = NumberRow(units, kEntityRowHp, "hp");
    // Differing maxima turn the row into a percentage. Maxima of 100 and 250 give "hp%", and an
    // entry of 50 then stores 50 and 125.
    row.percent = a.maxHp == -1.0f;
    if (row.percent) row.name += "%";
    row.hint = DefaultAndMaximum(OrVaries(a.typeHp), row.percent ? kVaries : OrVaries(a.maxHp));
    rows.push_back(row);
  }
  if (Every(units, [](const SEntityPropertyValues& u) { return u.hasMana; })) {
    SEntityPropertyRow row = NumberRow(units, kEntityRowMana, "mana");
    row.percent = a.maxMana == -1.0f;
    if (row.percent) row.name += "%";
    row.hint = DefaultAndMaximum(OrVaries(a.typeMana), row.percent ? kVaries : OrVaries(a.maxMana));
    rows.push_back(row);
  }
  const struct {
    int kind;
    const char* name;
  } resources[] = {{kEntityRowGold, "gold"}, {kEntityRowWood, "wood"}, {kEntityRowGem, "gem"}};
  for (const auto& resource : resources) {
    const int want = ResourceKindOfRow(resource.kind);
    // One unit with another resource, or with none of the three, removes the row.
    if (!Every(units, [want](const SEntityPropertyValues& u) { return u.resourceKind == want; })) continue;
    SEntityPropertyRow row = NumberRow(units, resource.kind, resource.name);
    row.hint = DefaultAndMaximum(OrVaries(a.resourceDefault[ResourceSlotOfRow(resource.kind)]),
                                 FormatEntityNumber(kEntityMostResource));
    rows.push_back(row);
  }
  // Units without a die shell have no bounty rows, and one of them is enough to hide these for the
  // selection.
  if (Every(units, [](const SEntityPropertyValues& u) { return u.hasDieShell; })) {
    const struct {
      int kind;
      const char* name;
    } bounties[] = {{kEntityRowGiveGold, "give gold at death"},
                    {kEntityRowGiveWood, "give wood at death"},
                    {kEntityRowGiveGem, "give gem at death"}};
    for (const auto& bounty : bounties) {
      SEntityPropertyRow row = NumberRow(units, bounty.kind, bounty.name);
      row.hint = DefaultAndMaximum(OrVaries(a.typeBounty[bounty.kind - kEntityRowGiveGold]),
                                   FormatEntityNumber(kEntityMostResource));
      rows.push_back(row);
    }
  }
  // With a single level there is nothing to choose, so one such unit hides the row.
  if (Every(units, [](const SEntityPropertyValues& u) { return u.levelCount >= 2; })) {
    SEntityPropertyRow row = NumberRow(units, kEntityRowLevel, "level");
    row.hint = DefaultAndMaximum("1", FormatEntityNumber(static_cast<float>(a.mostLevels)));
    // Grey only if no unit can change its level; in a mixed selection the row stays normal and
    // SetUnitValue passes over the fixed units.
    row.grey = Every(units, [](const SEntityPropertyValues& u) { return u.fixedLevel; });
    rows.push_back(row);
  }
  if (Every(units, [](const SEntityPropertyValues& u) { return u.gate >= 0; })) {
    SEntityPropertyRow row;
    row.kind = kEntityRowGate;
    row.name = "gate";
    const int gate = units.front()->gate;
    const bool same = Every(units, [&](const SEntityPropertyValues& u) { return u.gate == gate; });
    // Uses the numbering of ApplyListValue: 0 is a gate with kEntityValueClear, 1 a wall with
    // kEntityValueSet.
    row.value = !same ? kEntityValueMultiple : (gate == 0 ? kEntityValueClear : kEntityValueSet);
    row.text = !same ? kMultiple : (gate == 0 ? "Gate" : "Wall");
    rows.push_back(row);
  }
  // Completion applies to buildings alone, so a selection that also holds other units does not get
  // the row.
  if (Every(units, [](const SEntityPropertyValues& u) { return u.building; })) rows.push_back(FlagRow(units, kCompleteRow));
  if (Every(units, [](const SEntityPropertyValues& u) { return u.hasGarrison; }))
    rows.push_back(FlagRow(units, kGarrisonRow));
  return rows;
}
