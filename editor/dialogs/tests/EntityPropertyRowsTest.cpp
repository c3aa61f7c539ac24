// The rows of the entity property list on unit values made in memory:
// which rows a selection shows and in what order, the marks of differing
// units, the percent form of the hit points, and what the edits store.
#include "editor/dialogs/EntityPropertyRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Puts property values made in memory through BuildEntityPropertyRows and compares the rows as
// "name=text" strings or one at a time by kind. Edits go through NumberTarget, SetUnitValue or
// ApplyListValue, and the rows are then built again from the changed values, so a row fetched
// before an edit does not show it. Tests share nothing but the two name tables. The player table
// is one ahead of the owner, because entry 0 is the text for mixed owners: owner 0 reads "Red".
const std::vector<std::string> kPlayerNames = {"Multiple", "Red", "Blue", "Teal"};
const std::vector<std::string> kColourNames = {"Red", "Blue", "Teal", "Purple"};

// The current, maximum and type hit points are all 100, so a lone soldier gets the plain "hp" row.
// Everything not set here keeps the struct's defaults, and several tests count on them, such as
// the colour that reads "Use player color" and level 0.
SEntityPropertyValues Soldier() {
  SEntityPropertyValues u;
  u.owner = 0;
  u.name = "Soldier";
  u.hasFacing = true;
  u.hp = u.maxHp = u.typeHp = 100.0f;
  return u;
}

// The copy is needed because a vector of pointers does not convert to a vector of const pointers.
// It lets the tests pass units they go on editing.
std::vector<SEntityPropertyRow> Rows(const std::vector<SEntityPropertyValues*>& units) {
  std::vector<const SEntityPropertyValues*> in(units.begin(), units.end());
  return BuildEntityPropertyRows(in, kPlayerNames, kColourNames);
}

// The result points into the given vector, so with a temporary such as Find(Rows(...), kind) it
// may be used only within that same expression. Null means the selection has no row of that kind.
const SEntityPropertyRow* Find(const std::vector<SEntityPropertyRow>& rows, int kind) {
  for (const SEntityPropertyRow& row : rows)
    if (row.kind == kind) return &row;
  return nullptr;
}

// Joining name and text lets one comparison check which rows exist, their order and what they
// show.
std::vector<std::string> Names(const std::vector<SEntityPropertyRow>& rows) {
  std::vector<std::string> names;
  for (const SEntityPropertyRow& row : rows) names.push_back(row.name + "=" + row.text);
  return names;
}

TEST(EntityPropertyRowsTest, NoUnitGivesNoRowAndOneUnitAloneShowsItsName) {
  EXPECT_TRUE(Rows({}).empty());
  SEntityPropertyValues a = Soldier(), b = Soldier();
  EXPECT_EQ(Names(Rows({&a})), (std::vector<std::string>{"player=Red", "color=Use player color", "name=Soldier",
                                                         "state=Enabled", "vulnerable=Yes", "facing=0", "hp=100"}));
  // Two units lose the name row even though both are called "Soldier": the count decides, not a
  // difference in the names.
  EXPECT_EQ(Find(Rows({&a, &b}), kEntityRowName), nullptr);
}

TEST(EntityPropertyRowsTest, DifferingUnitsShowTheMarksAndEveryRowKeepsItsPlaceInTheOrder) {
  SEntityPropertyValues a = Soldier(), b = Soldier();
  // Both units get the same abilities, so the optional rows appear for the pair. Only the fields
  // changed after this loop differ.
  for (SEntityPropertyValues* u : {&a, &b}) {
    u->hasFacing = false;
    u->heightAdjustable = true;
    u->hasMana = true;
    u->maxMana = u->typeMana = 50.0f;
    u->hasDieShell = true;
    u->levelCount = 3;
    u->gate = 1;
    u->building = true;
    u->hasGarrison = true;
    u->resourceKind = 1;
    u->resourceAmount = 400.0f;
  }
  b.owner = 2;
  b.colour = 1;
  // These two bits make "state" and "garrison" mixed. "vulnerable" and "complete" depend on other
  // bits, so they still read "Yes".
  b.flags = kEntityOverrideDisabled | kEntityOverrideNoGarrison;
  b.hp = 60.0f;
  b.gate = 0;
  // A mixed list row reads "Multiple" while a mixed number row reads "?". The hit points stay in
  // plain form because both maxima are 100. The level is shown counting from one, so the stored 0
  // reads "1".
  EXPECT_EQ(Names(Rows({&a, &b})),
            (std::vector<std::string>{"player=Multiple", "color=Multiple", "state=Multiple", "vulnerable=Yes",
                                      "height type=Relative", "height=0", "hp=?", "mana=0", "wood=400",
                                      "give gold at death=0", "give wood at death=0", "give gem at death=0",
                                      "level=1", "gate=Multiple", "complete=Yes", "garrison=Multiple"}));
  const std::vector<SEntityPropertyRow> rows = Rows({&a, &b});
  EXPECT_EQ(Find(rows, kEntityRowPlayer)->value, -1);
  EXPECT_EQ(Find(rows, kEntityRowState)->value, kEntityValueMultiple);
  EXPECT_EQ(Find(rows, kEntityRowHp)->hint, "Default: 100\nMaximum: 100");
  EXPECT_EQ(Find(rows, kEntityRowWood)->hint, "Default: 0\nMaximum: 999999");
  EXPECT_EQ(Find(rows, kEntityRowLevel)->hint, "Default: 1\nMaximum: 3");
  EXPECT_FALSE(Find(rows, kEntityRowLevel)->grey);
  // A fixed level greys the row but does not remove it.
  a.fixedLevel = b.fixedLevel = true;
  EXPECT_TRUE(Find(Rows({&a, &b}), kEntityRowLevel)->grey);
}

TEST(EntityPropertyRowsTest, DifferentMaximaGiveThePercentRowAndFiftySetsEachToHalfItsOwn) {
  SEntityPropertyValues a = Soldier(), b = Soldier();
  // Unequal maxima are what switch the row to percent. With 10 points the units stand at 5% and
  // 12.5%, so 50% is a real change for both.
  a.maxHp = 200.0f;
  b.maxHp = 80.0f;
  a.hp = b.hp = 10.0f;
  const SEntityPropertyRow* hp = nullptr;
  const std::vector<SEntityPropertyRow> rows = Rows({&a, &b});
  hp = Find(rows, kEntityRowHp);
  ASSERT_NE(hp, nullptr);
  EXPECT_EQ(hp->name, "hp%");
  EXPECT_TRUE(hp->percent);
  EXPECT_EQ(hp->hint, "Default: 100\nMaximum: varies");
  for (SEntityPropertyValues* u : {&a, &b}) {
    float target = 0.0f;
    // NumberTarget turns the percentage into points of this unit, 50% of 200 being 100 and 50% of
    // 80 being 40. SetUnitValue then gets points, not a percentage.
    ASSERT_TRUE(NumberTarget(*u, kEntityRowHp, 50.0f, true, &target));
    SetUnitValue(*u, kEntityRowHp, target);
  }
  EXPECT_EQ(a.hp, 100.0f);
  EXPECT_EQ(b.hp, 40.0f);
  // A unit that has the value already is left alone.
  float target = 0.0f;
  EXPECT_FALSE(NumberTarget(a, kEntityRowHp, 50.0f, true, &target));
}

TEST(EntityPropertyRowsTest, NumberEditsStoreWhatTheRowsRuleSays) {
  struct SCase {
    const char* what;
    int kind;
    float entered;
    float stored;
  };
  // Facing wraps into the range from -180 up to but not including 180, so 270 becomes 270 - 360 =
  // -90. Level and mana are held at their limits. The unit carries wood, so a gold amount does not
  // stick and reads back as 0.
  const SCase cases[] = {
      {"facing 270 turns to -90", kEntityRowFacing, 270.0f, -90.0f},
      {"facing 180 is -180", kEntityRowFacing, 180.0f, -180.0f},
      {"facing -360 is 0", kEntityRowFacing, -360.0f, 0.0f},
      {"facing 179 stays", kEntityRowFacing, 179.0f, 179.0f},
      {"level at the count is the top level", kEntityRowLevel, 3.0f, 3.0f},
      {"level past the count is the top level", kEntityRowLevel, 4.0f, 3.0f},
      {"level one below the count", kEntityRowLevel, 2.0f, 2.0f},
      {"mana above the maximum is the maximum", kEntityRowMana, 500.0f, 50.0f},
      {"mana below 0 is 0", kEntityRowMana, -5.0f, 0.0f},
      {"gold of a unit without gold reads 0", kEntityRowGold, 300.0f, 0.0f},
      {"wood of a unit with wood", kEntityRowWood, 300.0f, 300.0f},
      {"gem bounty", kEntityRowGiveGem, 12.0f, 12.0f},
  };
  for (const SCase& c : cases) {
    // A new unit for each case keeps one edit from leaking into the next.
    SEntityPropertyValues u = Soldier();
    u.levelCount = 3;
    u.maxMana = 50.0f;
    u.resourceKind = 1;
    SetUnitValue(u, c.kind, c.entered);
    EXPECT_EQ(GetUnitValue(u, c.kind), c.stored) << c.what;
  }
  SEntityPropertyValues u = Soldier();
  SetUnitValue(u, kEntityRowFacing, 270.0f);
  // The row shows the wrapped value that was stored, not the 270 that was entered.
  EXPECT_EQ(Find(Rows({&u}), kEntityRowFacing)->text, "-90");
  // A unit of the race that keeps its level.
  u.levelCount = 3;
  u.fixedLevel = true;
  // Level 3 would be accepted with three levels, but the fixed level makes the edit do nothing and
  // the stored level stays 0.
  SetUnitValue(u, kEntityRowLevel, 3.0f);
  EXPECT_EQ(u.level, 0);
}

TEST(EntityPropertyRowsTest, RelativeHeightTypeResetsTheHeightAndTheRowShowsIt) {
  SEntityPropertyValues u = Soldier();
  u.heightAdjustable = true;
  u.flags = kEntityOverrideAbsoluteHeight;
  // The two heights are separate fields and the flag picks the one shown. The 3 must be gone after
  // the switch to relative, while the 7.5 has to survive for the switch back.
  u.relativeHeight = 3.0f;
  u.heightPosition = 7.5f;
  EXPECT_EQ(Find(Rows({&u}), kEntityRowHeight)->text, "7.5");
  EXPECT_EQ(Find(Rows({&u}), kEntityRowHeightType)->text, "Absolute");
  EXPECT_TRUE(ApplyListValue(u, kEntityRowHeightType, kEntityValueSet));
  EXPECT_EQ(u.flags & kEntityOverrideAbsoluteHeight, 0u);
  EXPECT_EQ(u.relativeHeight, 0.0f);
  EXPECT_EQ(Find(Rows({&u}), kEntityRowHeight)->text, "0");
  // The type is relative already, so the second call reports no change.
  EXPECT_FALSE(ApplyListValue(u, kEntityRowHeightType, kEntityValueSet));
  EXPECT_TRUE(ApplyListValue(u, kEntityRowHeightType, kEntityValueClear));
  EXPECT_EQ(Find(Rows({&u}), kEntityRowHeight)->text, "7.5");
}

TEST(EntityPropertyRowsTest, ListChoicesChangeTheirFlagAndMultipleChangesNothing) {
  struct SCase {
    int kind;
    int value;
    DWORD flags;
  };
  // The flags record the exception, not the normal state: choosing the "clear" value sets the bit,
  // and choosing "set" leaves it off.
  const SCase cases[] = {{kEntityRowState, kEntityValueClear, kEntityOverrideDisabled},
                         {kEntityRowVulnerable, kEntityValueClear, kEntityOverrideInvulnerable},
                         {kEntityRowComplete, kEntityValueClear, kEntityOverrideNotComplete},
                         {kEntityRowGarrison, kEntityValueClear, kEntityOverrideNoGarrison},
                         {kEntityRowState, kEntityValueSet, 0},
                         {kEntityRowState, kEntityValueMultiple, 0}};
  for (const SCase& c : cases) {
    SEntityPropertyValues u = Soldier();
    ApplyListValue(u, c.kind, c.value);
    EXPECT_EQ(u.flags, c.flags) << c.kind << " " << c.value;
  }
  SEntityPropertyValues u = Soldier();
  EXPECT_TRUE(ApplyListValue(u, kEntityRowColor, 2));
  EXPECT_EQ(u.colour, 2);
  // In the colour row the "set" value means the player's own colour and is stored as
  // kEntityPlayerColour. Other values are colour numbers, such as the 2 above.
  EXPECT_TRUE(ApplyListValue(u, kEntityRowColor, kEntityValueSet));
  EXPECT_EQ(u.colour, kEntityPlayerColour);
  EXPECT_FALSE(ApplyListValue(u, kEntityRowColor, kEntityValueMultiple));
  // Only a wall piece switches.
  EXPECT_FALSE(ApplyListValue(u, kEntityRowGate, kEntityValueClear));
  u.gate = 1;
  EXPECT_TRUE(ApplyListValue(u, kEntityRowGate, kEntityValueClear));
  EXPECT_EQ(u.gate, 0);
}

TEST(EntityPropertyRowsTest, ColoursPastTheFourteenSwatchesDrawNone) {
  EXPECT_EQ(ColourSwatch(0), 0);
  // 13 is the last colour with a swatch. The two special list values also give -1, so they draw
  // none either.
  EXPECT_EQ(ColourSwatch(13), 13);
  EXPECT_EQ(ColourSwatch(14), -1);
  EXPECT_EQ(ColourSwatch(20), -1);
  EXPECT_EQ(ColourSwatch(kEntityValueSet), -1);
  EXPECT_EQ(ColourSwatch(kEntityValueMultiple), -1);
  // A colour past the game data's table shows no name.
  SEntityPropertyValues u = Soldier();
  // The name table has four entries, so 20 has no text, but the row still carries the number and
  // the stored colour is not lost.
  u.colour = 20;
  EXPECT_EQ(Find(Rows({&u}), kEntityRowColor)->text, "");
  EXPECT_EQ(Find(Rows({&u}), kEntityRowColor)->value, 20);
}

}  // namespace
