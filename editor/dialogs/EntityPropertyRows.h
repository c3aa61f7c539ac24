// The rows of the entity property list and their edits, on the values of
// the filtered units (no list control here): which rows are present, the
// common value of each or its mark when the units differ ("Multiple" for a
// list row, "?" for a number row), the percent form of the hit-point and
// mana rows for units of different maxima, the hints, and what an edited
// value does to each unit.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

// Row kinds.
inline constexpr int kEntityRowPlayer = 27;
inline constexpr int kEntityRowColor = 28;
inline constexpr int kEntityRowName = 29;
inline constexpr int kEntityRowState = 30;
inline constexpr int kEntityRowVulnerable = 31;
inline constexpr int kEntityRowComplete = 32;
inline constexpr int kEntityRowGarrison = 33;
inline constexpr int kEntityRowFacing = 34;
inline constexpr int kEntityRowHeightType = 35;
inline constexpr int kEntityRowHeight = 36;
inline constexpr int kEntityRowHp = 37;
inline constexpr int kEntityRowMana = 38;
inline constexpr int kEntityRowGold = 39;
inline constexpr int kEntityRowWood = 40;
inline constexpr int kEntityRowGem = 41;
inline constexpr int kEntityRowGiveGold = 42;
inline constexpr int kEntityRowGiveWood = 43;
inline constexpr int kEntityRowGiveGem = 44;
inline constexpr int kEntityRowLevel = 45;
inline constexpr int kEntityRowGate = 46;

// The override flags of a placed unit.
inline constexpr DWORD kEntityOverrideDisabled = 0x01;
inline constexpr DWORD kEntityOverrideInvulnerable = 0x02;
inline constexpr DWORD kEntityOverrideNotComplete = 0x04;
inline constexpr DWORD kEntityOverrideNoGarrison = 0x08;
inline constexpr DWORD kEntityOverrideAbsoluteHeight = 0x10;

// The list values: the mark of differing units, and the values of the
// tables ("Enabled" = -1, "Disabled" = 0 and so on).
inline constexpr int kEntityValueMultiple = -2;
inline constexpr int kEntityValueSet = -1;
inline constexpr int kEntityValueClear = 0;
// The stored colour of "Use player color".
inline constexpr int kEntityPlayerColour = 255;
// The colour swatches of the list.
inline constexpr int kEntitySwatchCount = 14;
inline constexpr int kEntitySwatchSize = 14;
// The race whose units keep their level.
inline constexpr DWORD kEntityFixedLevelRace = 0x0CB88AD3;
inline constexpr float kEntityMostResource = 999999.0f;
inline constexpr DWORD kEntityRowGrey = 0x808080;

// What a unit shows and takes, read from the unit and its type.
struct SEntityPropertyValues {
  int owner = 0;
  int colour = kEntityPlayerColour;  // 0 .. 254, or 255 for the player's
  std::string name;
  DWORD flags = 0;  // override flags
  bool hasFacing = false;
  float facing = 0.0f;  // degrees
  bool heightAdjustable = false;
  bool freeHeight = false;
  float relativeHeight = 0.0f;
  float heightPosition = 0.0f;
  float hp = 0.0f, maxHp = 0.0f, typeHp = 0.0f;
  bool hasMana = false;  // the type's MaxHp and MaxMana are not 0
  float mana = 0.0f, maxMana = 0.0f, typeMana = 0.0f;
  int resourceKind = -1;  // 0 gold, 1 wood, 3 gem; -1 none
  float resourceAmount = 0.0f, resourceDefault = 0.0f;
  bool hasDieShell = false;
  std::array<float, 3> bounty{}, typeBounty{};  // gold, wood, gem
  int levelCount = 1;
  int level = 0;  // 0-based
  bool fixedLevel = false;
  bool building = false;      // cType 2
  bool hasGarrison = false;   // a garrison shell with room
  int gate = -1;              // -1 no wall piece, 0 a gate, 1 a wall

  // The height the "height" row shows.
  float Height() const;
};

struct SEntityPropertyRow {
  int kind = 0;
  std::string name;
  std::string text;
  int value = 0;  // a list row's table value
  bool percent = false;
  std::string hint;
  bool grey = false;
};

// The aggregates of the last build (-1 where the units disagree).
struct SEntityRowAggregates {
  float typeHp = -1, typeMana = -1, resourceDefault[3] = {-1, -1, -1}, typeBounty[3] = {-1, -1, -1};
  float maxHp = -1, maxMana = -1;
  int mostLevels = 0;
};

// playerNames: the 15 texts of the player row ("Multiple" first);
// colourNames: the game data's colours by index.
std::vector<SEntityPropertyRow> BuildEntityPropertyRows(const std::vector<const SEntityPropertyValues*>& units,
                                                        const std::vector<std::string>& playerNames,
                                                        const std::vector<std::string>& colourNames,
                                                        SEntityRowAggregates* aggregates = nullptr);

// A number row's value of a unit, and the value written (kinds 34, 36 to
// 45; a resource row of a unit without that resource reads 0 and takes
// nothing).
float GetUnitValue(const SEntityPropertyValues& unit, int kind);
void SetUnitValue(SEntityPropertyValues& unit, int kind, float value);
// The unit's target of a number edit: in percent form the maximum times
// value / 100; false when the unit has it already.
bool NumberTarget(const SEntityPropertyValues& unit, int kind, float value, bool percent, float* target);
// A list row's choice into the unit (kinds 28, 30 to 33, 35, 46); false
// when it changes nothing. Gate: -1 makes a wall, 0 a gate.
bool ApplyListValue(SEntityPropertyValues& unit, int kind, int value);
// An entered facing brought into [-180, 180).
float NormaliseFacing(float degrees);
// The image-list swatch of a colour value, -1 for none (the player's
// colour, the mark of differing units, or past the 14 swatches).
int ColourSwatch(int value);
// "%g" as the list shows numbers.
std::string FormatEntityNumber(float value);
