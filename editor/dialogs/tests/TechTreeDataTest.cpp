// The tech-tree record: the editing set, per-player values over it, the
// availability cycle, the resets, and a save of the changed values through
// the scenario's player set-up and type settings read back by the game.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "core/errors/ResultCodes.h"
#include "editor/data/EditorMap.h"
#include "editor/data/EditorScenarioFile.h"
#include "editor/dialogs/tests/TechTreeFixture.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "gamedata/tables/ScenarioTypeSettings.h"
#include "world/scenario/PlayerSetup.h"
#include "world/scenario/Scenario.h"

namespace {

using namespace techtreetest;

using TechTreeDataTest = TechTreeFixture;

// Selecting slot 12 or 13 is accepted as a call but leaves bSelected false, so AllSelected needs
// just slots 0 to 11. Dropping slot 11 at the end separates the two queries: eleven selected slots
// still satisfy AnySelected but no longer AllSelected.
TEST_F(TechTreeDataTest, SlotsTwelveAndThirteenNeverCount) {
  EXPECT_FALSE(Data().AnySelected());
  EXPECT_FALSE(Data().AllSelected());
  Data().Select(12, true);
  Data().Select(13, true);
  EXPECT_FALSE(Data().Slot(12).bSelected);
  EXPECT_FALSE(Data().AnySelected());
  for (int i = 0; i < 12; ++i) Data().Select(i, true);
  EXPECT_TRUE(Data().AllSelected());
  Data().Select(11, false);
  EXPECT_TRUE(Data().AnySelected());
  EXPECT_FALSE(Data().AllSelected());
  // A record numbered 12 in another place is hidden too.
  m_Records[3].ucSlot = 12;
  EXPECT_FALSE(Data().Slot(3).IsListable());
}

// GetValueForSelected folds the selected slots into one STechValue: bAny says that something was
// found, bMixed that the slots disagree, and fDefault stays at the game's value whatever the slots
// hold.
TEST_F(TechTreeDataTest, OneSlotShowsItsValueTwoDifferentSlotsAreMixed) {
  Own(2, kSwordsman).fP.MaxHp = 250.0f;
  Data().Select(2, true);
  STechValue value = Data().GetValueForSelected(kSwordsman, kTechMaxHp);
  EXPECT_TRUE(value.bAny);
  EXPECT_FALSE(value.bMixed);
  EXPECT_EQ(value.fValue, 250.0f);
  EXPECT_EQ(value.fDefault, 200.0f);

  // Slot 0 still holds 200 while slot 2 holds 250, so the pair is mixed. The reported 200 equals
  // both slot 0's own value and the default; it is not an average, which would be 225.
  Data().Select(0, true);
  value = Data().GetValueForSelected(kSwordsman, kTechMaxHp);
  EXPECT_TRUE(value.bMixed);
  EXPECT_EQ(value.fValue, 200.0f);
  EXPECT_EQ(value.fDefault, 200.0f);
  // The floats are compared exactly.
  Own(2, kSwordsman).fP.MaxHp = std::nextafter(200.0f, 300.0f);
  // nextafter gives the closest float above 200, about 0.000015 higher. A comparison with a
  // tolerance would call the two slots equal and fail here.
  EXPECT_TRUE(Data().GetValueForSelected(kSwordsman, kTechMaxHp).bMixed);
  Own(2, kSwordsman).fP.MaxHp = 200.0f;
  EXPECT_FALSE(Data().GetValueForSelected(kSwordsman, kTechMaxHp).bMixed);
}

// Which per-player rows a type has.
TEST_F(TechTreeDataTest, PropertiesFollowTheKindAndShells) {
  // Each row pairs a type and a property with whether the dialog should show it. Rows come in
  // pairs where possible, one type that has the property and one that lacks it. The bare numbers
  // 27 and 42 must give no row on a swordsman.
  struct SCase {
    int type;
    int property;
    bool shown;
  } const cases[] = {
      {kSwordsman, kTechMaxHp, true},          {kForging, kTechMaxHp, false},
      {kSwordsman, kTechMaxMana, true},        {kTower, kTechMaxMana, false},
      {kSwordsman, kTechArmour, true},         {kPeasant, kTechArmour, false},
      {kTower, kTechGoldCost, true},           {kForging, kTechBuildTime, true},
      {kForging, kTechMaxResearchTimes, true}, {kSwordsman, kTechResearchTimes, false},
      {kForging, kTechGemCostModifier, true},  {kSwordsman, kTechGoldCostModifier, false},
      {kVeteran, kTechExperience, true},       {kSwordsman, kTechExperience, false},
      {kSwordsman, 27, false},                 {kSwordsman, 42, false},
  };
  // HasProperty works on a type record alone, so the shared table is enough here and no slot needs
  // to be selected.
  for (const SCase& c : cases)
    EXPECT_EQ(CTechTreeData::HasProperty(m_Global[static_cast<size_t>(c.type)], c.property), c.shown)
        << c.type << " " << c.property;
  // A unit without a production shell has no cost rows.
  m_Global[kPeasant].OnProduceShell.reset();
  // The answer depends on the shell being present at the time of the call, so an empty
  // OnProduceShell must give false and not be read through.
  EXPECT_FALSE(CTechTreeData::HasProperty(m_Global[kPeasant], kTechGoldCost));
}

// Only slot 1 is selected. Slot 0 acts as the control that must keep its value, and fDefault must
// not follow the write.
TEST_F(TechTreeDataTest, ValuesReadAndWriteTheirFields) {
  Data().Select(1, true);
  struct SCase {
    int type;
    int property;
    // The value expected before the write, which is also the default. No type and property pair
    // occurs twice, so an earlier row cannot disturb the starting value of a later one.
    float before;
    float written;
  } const cases[] = {
      {kSwordsman, kTechArmour, 3.0f, 7.5f},         {kSwordsman, kTechGoldCost, 50.0f, 60.0f},
      {kSwordsman, kTechWoodCost, 20.0f, 21.0f},     {kSwordsman, kTechGemCost, 5.0f, 6.0f},
      {kSwordsman, kTechBuildTime, 12.0f, 13.0f},    {kTower, kTechGoldCost, 100.0f, 1.0f},
      {kTower, kTechBuildTime, 30.0f, 31.0f},        {kForging, kTechGoldCostModifier, 1.5f, 2.0f},
      {kForging, kTechGemCostModifier, 1.5f, 2.5f},  {kForging, kTechBuildTimeModifier, 0.75f, 0.5f},
      {kVeteran, kTechExperience, 0.0f, 12.0f},      {kForging, kTechMaxResearchTimes, 5.0f, 7.0f},
  };
  // Each row is read, written and read back in slot 1, then checked in slot 0 and in the default.
  // A write that reached the shared table would show up in fDefault.
  for (const SCase& c : cases) {
    EXPECT_EQ(Data().GetTypeValue(1, c.type, c.property), c.before) << c.property;
    Data().SetValueForSelected(c.property, c.type, c.written);
    EXPECT_EQ(Data().GetTypeValue(1, c.type, c.property), c.written) << c.property;
    EXPECT_EQ(Data().GetTypeValue(0, c.type, c.property), c.before) << c.property;
    EXPECT_EQ(Data().GetValueForSelected(c.type, c.property).fDefault, c.before) << c.property;
  }
  // Where they live: the gem cost is resource 3, the wood modifier the
  // run-time cost 1; the global table is never written.
  EXPECT_EQ(Own(1, kSwordsman).OnProduceShell->resources.af[3], 6.0f);
  // No row writes index 2. Gold, wood and gem costs use indices 0, 1 and 3, so a gem write landing
  // one place too low would be caught here.
  EXPECT_EQ(Own(1, kSwordsman).OnProduceShell->resources.af[2], 0.0f);
  EXPECT_EQ(Own(1, kForging).OnProduceShell->runTimeResources.af[1], 1.5f);
  // The maximum number of research times is kept in iRandomRotate_Delta; 7 is what the last row
  // wrote. The current count is in iRandomRotate_RangeMin.
  EXPECT_EQ(Own(1, kForging).iRandomRotate_Delta, 7);
  EXPECT_EQ(m_Global[kSwordsman].OnProduceShell->resources.af[0], 50.0f);
  // Whole-number values are truncated.
  Data().SetValueForSelected(kTechExperience, kVeteran, 3.9f);
  EXPECT_EQ(Data().GetTypeValue(1, kVeteran, kTechExperience), 3.0f);
  // A property the type lacks reads 0 and writes nothing.
  Data().SetValueForSelected(kTechMaxMana, kTower, 9.0f);
  EXPECT_EQ(Own(1, kTower).fP.MaxMana, 0.0f);
  EXPECT_EQ(Data().GetTypeValue(1, kTower, kTechMaxMana), 0.0f);
  EXPECT_EQ(Data().GetTypeValue(1, kSwordsman, 99), 0.0f);
}

// Writing a maximum also writes the current value, as the default current value over the default
// maximum, times the new maximum. For health that is 100 / 200 * 301 = 150.5, stored as 151.
TEST_F(TechTreeDataTest, NewMaximumRescalesTheCurrentValueFromTheDefaults) {
  Data().Select(0, true);
  // Default 100 of 200: half of the new maximum, rounded.
  Data().SetValueForSelected(kTechMaxHp, kSwordsman, 301.0f);
  EXPECT_EQ(Own(0, kSwordsman).fP.MaxHp, 301.0f);
  EXPECT_EQ(Own(0, kSwordsman).fP.Hp, 151.0f);
  // Mana keeps a different share from health: 5 of 20 is a quarter, so each current value must be
  // scaled by its own pair of defaults.
  Data().SetValueForSelected(kTechMaxMana, kSwordsman, 20.0f);
  EXPECT_EQ(Own(0, kSwordsman).fP.Mana, 5.0f);
  // A maximum of 0 is accepted and takes the current value to 0 with it.
  Data().SetValueForSelected(kTechMaxHp, kSwordsman, 0.0f);
  EXPECT_EQ(Own(0, kSwordsman).fP.Hp, 0.0f);
}

// A slot's count may not exceed its maximum, whichever of the two is written. A researched slot is
// a special case: its stored count is left alone by edits, it is displayed as the maximum, and
// NormaliseResearched later makes the stored count agree.
TEST_F(TechTreeDataTest, ResearchTimesKeepToTheirMaximum) {
  Data().Select(0, true);
  Data().Select(1, true);
  Own(0, kForging).iRandomRotate_RangeMin = 5;
  // Lowering the maximum to 3 pulls slot 0's count down from 5 to 3. Slot 1's count of 0 already
  // fits, so it must not be raised.
  Data().SetValueForSelected(kTechMaxResearchTimes, kForging, 3.0f);
  EXPECT_EQ(Own(0, kForging).iRandomRotate_RangeMin, 3);
  EXPECT_EQ(Own(1, kForging).iRandomRotate_RangeMin, 0);

  // Above the maximum stores the maximum; a researched slot keeps its count.
  m_Records[1].adwTypeState[kForging] = kTechResearched;
  Own(1, kForging).iRandomRotate_RangeMin = 1;
  // One call, two outcomes: slot 0 asks for 9 and gets its maximum of 3, while slot 1 is
  // researched and keeps the 1 set just above.
  Data().SetValueForSelected(kTechResearchTimes, kForging, 9.0f);
  EXPECT_EQ(Own(0, kForging).iRandomRotate_RangeMin, 3);
  EXPECT_EQ(Own(1, kForging).iRandomRotate_RangeMin, 1);
  // The researched slot shows its maximum.
  EXPECT_EQ(Data().GetTypeValue(1, kForging, kTechResearchTimes), 3.0f);
  // Both selected slots have a maximum of 3 while the unselected ones still hold the default 5, so
  // a result of 3 shows that only the selection is looked at.
  EXPECT_EQ(Data().GetLargestMaxResearchTimes(kForging), 3);
  // One researched slot out of two is not enough; the answer turns true once slot 0 is marked as
  // well.
  EXPECT_FALSE(Data().ResearchedInEverySelected(kForging));
  m_Records[0].adwTypeState[kForging] = kTechResearched;
  EXPECT_TRUE(Data().ResearchedInEverySelected(kForging));

  // Raises the stored count of researched slots to their maximum, so slot 1 goes from 1 to 3. Slot
  // 2 is not researched and keeps 0.
  Data().NormaliseResearched();
  EXPECT_EQ(Own(1, kForging).iRandomRotate_RangeMin, 3);
  EXPECT_EQ(Own(2, kForging).iRandomRotate_RangeMin, 0);
}

// CycleAvailability takes the combined state now shown, writes the next one to the selected slots
// and returns it. The caller passes that result back in for the following step.
TEST_F(TechTreeDataTest, AvailabilityCycles) {
  Data().Select(4, true);
  EXPECT_EQ(Data().GetAvailability(kSwordsman), kTechCombinedAvailable);
  // A unit: available, not available, available.
  int state = Data().CycleAvailability(kSwordsman, Data().GetAvailability(kSwordsman));
  EXPECT_EQ(state, kTechCombinedNotAvailable);
  EXPECT_EQ(m_Records[4].adwTypeState[kSwordsman], kTechNotAvailable);
  // Units have no researched step, so the second call is already back at available.
  state = Data().CycleAvailability(kSwordsman, state);
  EXPECT_EQ(state, kTechCombinedAvailable);
  EXPECT_EQ(m_Records[4].adwTypeState[kSwordsman], kTechAvailable);
  // A research: available, researched, not available, available.
  const int expected[] = {kTechCombinedResearched, kTechCombinedNotAvailable, kTechCombinedAvailable};
  state = Data().GetAvailability(kForging);
  // The returned state and a fresh GetAvailability must agree at each step, which ties the return
  // value to what was really written in the records.
  for (int next : expected) {
    state = Data().CycleAvailability(kForging, state);
    EXPECT_EQ(state, next);
    EXPECT_EQ(Data().GetAvailability(kForging), next);
  }
  // Slot 3 was not selected, so three cycles on slot 4 must leave it as it was.
  EXPECT_EQ(m_Records[3].adwTypeState[kForging], kTechAvailable);
}

// With an empty selection the combined state is kTechCombinedNone, and cycling from it returns the
// same state, so there is no next step to write.
TEST_F(TechTreeDataTest, MixedAvailabilityGoesToAvailableAndNothingSelectedChangesNothing) {
  EXPECT_EQ(Data().GetAvailability(kSwordsman), kTechCombinedNone);
  EXPECT_EQ(Data().CycleAvailability(kSwordsman, kTechCombinedNone), kTechCombinedNone);
  // Slot 0 is researched, slot 1 not available and slot 2 untouched, so the three selected slots
  // all differ and the combined state is mixed.
  m_Records[0].adwTypeState[kForging] = kTechResearched;
  m_Records[1].adwTypeState[kForging] = kTechNotAvailable;
  // Not selected: never changed; 12 never counts.
  m_Records[5].adwTypeState[kForging] = kTechNotAvailable;
  m_Records[12].adwTypeState[kForging] = kTechResearched;
  Data().Select(0, true);
  Data().Select(1, true);
  Data().Select(2, true);
  EXPECT_EQ(Data().GetAvailability(kForging), kTechCombinedMixed);
  // From a mixed state the cycle does not advance each slot by its own step. All selected slots
  // are set to available, which brings them back into agreement.
  EXPECT_EQ(Data().CycleAvailability(kForging, kTechCombinedMixed), kTechCombinedAvailable);
  for (int slot : {0, 1, 2}) EXPECT_EQ(m_Records[slot].adwTypeState[kForging], kTechAvailable) << slot;
  EXPECT_EQ(m_Records[5].adwTypeState[kForging], kTechNotAvailable);
  EXPECT_EQ(m_Records[12].adwTypeState[kForging], kTechResearched);
}

// Changes of shared and per-player values in every slot.
class TechTreeResetTest : public TechTreeFixture {
 protected:
  // Dirties both halves of the data: the slots' own copies and records first, then the shared
  // table. The reset tests can then tell which half, which slots and which types a reset reached.
  // No slot is selected here, so each test picks its own.
  void Change() {
    for (int slot = 0; slot < kTechTreeSlotCount; ++slot) {
      Own(slot, kSwordsman).fP.MaxHp = 999.0f;
      Own(slot, kPeasant).fP.MaxHp = 999.0f;
      Own(slot, kKeep).OnBuildShell->fBuildTime = 1.0f;
      Own(slot, kForging).iRandomRotate_RangeMin = 4;
      m_Records[slot].adwTypeState[kForging] = kTechResearched;
    }
    m_Global[kSwordsman].szShowName = "Renamed";
    m_Global[kSwordsman].bDwFlagsBit25 = 0;
    // Emptying the run-time needs and dropping the last weapon record checks that a reset puts
    // removed list entries back, not just changed numbers. ExpectSharedReset wants one need and
    // three records again.
    m_Global[kSwordsman].OnProduceShell->runTimeNeeds.items.clear();
    m_Global[kSwordsman].AttackShell->overrides.chain.pop_back();
    m_Global[kPeasant].szShowName = "Renamed too";
  }
  // Checks the shared half for one type. The name is compared with strShowNameCopy, which Change
  // leaves alone. The other checks are limited to the swordsman because Change edits those fields
  // on no other type.
  void ExpectSharedReset(int index) {
    const SEntityType& t = m_Global[static_cast<size_t>(index)];
    EXPECT_STREQ(t.szShowName.GetText(), t.strShowNameCopy.GetText()) << index;
    if (index == kSwordsman) {
      EXPECT_EQ(t.bDwFlagsBit25, 1);
      EXPECT_EQ(t.OnProduceShell->runTimeNeeds.items.size(), 1u);
      EXPECT_EQ(t.AttackShell->overrides.GetCount(), 3);
    }
  }
  // Returns a bool instead of asserting, so a test can also require that a slot was not reset. It
  // looks at the swordsman and the forging only, the types on which the resets are expected to
  // act.
  bool PerPlayerReset(int slot) {
    return Own(slot, kSwordsman).fP.MaxHp == 200.0f && Own(slot, kSwordsman).fP.Hp == 100.0f &&
           Own(slot, kForging).iRandomRotate_RangeMin == 0 && m_Records[slot].adwTypeState[kForging] == 0;
  }
};

// The shared part has one copy, so it is reset whatever the selection. The per-player part is
// reset only where a listed type meets a selected slot: slot 3 is restored and slot 4 stays
// changed.
TEST_F(TechTreeResetTest, ResetTypesResetsTheSharedPartAndTheSelectedSlots) {
  Change();
  Data().Select(3, true);
  Data().ResetTypes({kSwordsman, kForging});
  ExpectSharedReset(kSwordsman);
  EXPECT_TRUE(PerPlayerReset(3));
  EXPECT_FALSE(PerPlayerReset(4));
  // Not listed: left alone.
  EXPECT_STREQ(m_Global[kPeasant].szShowName.GetText(), "Renamed too");
  // Slot 3 is selected, but the keep is not in the list, so its changed build time stays.
  EXPECT_EQ(Own(3, kKeep).OnBuildShell->fBuildTime, 1.0f);
}

// This reset takes no type list. The shared half is restored for the peasant too, yet the
// per-player half skips the first three types.
TEST_F(TechTreeResetTest, ResetSelectedPlayersLeavesOthersAndTheFirstThreeTypes) {
  Change();
  Data().Select(0, true);
  Data().ResetSelectedPlayers();
  ExpectSharedReset(kSwordsman);
  ExpectSharedReset(kPeasant);
  EXPECT_TRUE(PerPlayerReset(0));
  EXPECT_FALSE(PerPlayerReset(1));
  // Slot 0 is selected and still keeps 999 for the peasant and 1 for the keep, because the
  // per-player pass does not touch these types.
  EXPECT_EQ(Own(0, kPeasant).fP.MaxHp, 999.0f);
  EXPECT_EQ(Own(0, kKeep).OnBuildShell->fBuildTime, 1.0f);
}

// Nothing is selected here, so the per-player reset must reach every slot by itself. The first
// three types are skipped as in the reset of selected players.
TEST_F(TechTreeResetTest, ResetAllPlayersResetsUnselectedSlotsButNotTheFirstThreeTypes) {
  Change();
  Own(5, kVeteran).fP.MaxHp = 1.0f;
  // The experience counter is separate from the type's properties and must be cleared along with
  // them.
  Own(5, kVeteran).fExtraAmount = 40.0f;
  Data().ResetAllPlayers();
  for (int slot = 0; slot < kTechTreeSlotCount; ++slot) {
    EXPECT_TRUE(PerPlayerReset(slot)) << slot;
    EXPECT_EQ(Own(slot, kPeasant).fP.MaxHp, 999.0f) << slot;
    EXPECT_EQ(Own(slot, kKeep).OnBuildShell->fBuildTime, 1.0f) << slot;
  }
  EXPECT_EQ(Own(5, kVeteran).fP.MaxHp, 50.0f);
  EXPECT_EQ(Own(5, kVeteran).fExtraAmount, 0.0f);
  ExpectSharedReset(kSwordsman);
}

// Unlike a reset, Restore goes back to the state at the time of Take, for per-player values,
// availability and the shared table alike.
TEST_F(TechTreeResetTest, ASnapshotTakesEveryEditBack) {
  // Made before Take, so Restore must bring back 220 and not the default 200. This is what tells a
  // restore from a reset, and why slot 4 is treated apart below.
  Own(4, kSwordsman).fP.MaxHp = 220.0f;
  const CTechTreeSnapshot before = CTechTreeSnapshot::Take(Data());
  // A plain pointer into a record owned by the chain. Change pops only the last of three records,
  // so the first is still alive when its flag is set. Restore rebuilds the chain, so the pointer
  // must not be used after it; the final check fetches chain[0] again.
  SWeaponOverride* sword = m_Global[kSwordsman].AttackShell->overrides.chain[0].get();
  Own(0, kVeteran).fExtraAmount = 5.0f;
  Change();
  sword->dwFlags |= kOverrideSetFlag100;
  Data().SelectAll(true);
  Data().SetValueForSelected(kTechArmour, kSwordsman, 9.0f);
  Data().SetValueForSelected(kTechGoldCostModifier, kForging, 4.0f);
  Data().SetValueForSelected(kTechBuildTimeModifier, kForging, 4.0f);
  Data().CycleAvailability(kSwordsman, Data().GetAvailability(kSwordsman));

  before.Restore(Data());
  for (int slot = 0; slot < kTechTreeSlotCount; ++slot) {
    EXPECT_EQ(Own(slot, kSwordsman).fP.MaxHp, slot == 4 ? 220.0f : 200.0f) << slot;
    EXPECT_EQ(Own(slot, kSwordsman).fP.Hp, 100.0f) << slot;
    EXPECT_EQ(Own(slot, kPeasant).fP.MaxHp, 50.0f) << slot;
    EXPECT_EQ(Own(slot, kKeep).OnBuildShell->fBuildTime, 20.0f) << slot;
    EXPECT_EQ(Own(slot, kSwordsman).onDamage.resistances[0].fArmour, 3.0f) << slot;
    EXPECT_EQ(Own(slot, kForging).OnProduceShell->runTimeResources.af[0], 1.5f) << slot;
    EXPECT_EQ(ReadBuildTimeModifier(Own(slot, kForging)), 0.75f) << slot;
    // PerPlayerReset wants 200 health, which slot 4 rightly does not have after the restore, so
    // that slot is let through here and checked by the line for 220 above.
    EXPECT_TRUE(PerPlayerReset(slot) || slot == 4) << slot;
    EXPECT_EQ(m_Records[slot].adwTypeState[kSwordsman], kTechAvailable) << slot;
  }
  EXPECT_EQ(Own(0, kVeteran).fExtraAmount, 0.0f);
  ExpectSharedReset(kSwordsman);
  ExpectSharedReset(kPeasant);
  // The edit took a record away, so the chain is made anew from the saved
  // records: the disabled flag is gone.
  EXPECT_EQ(m_Global[kSwordsman].AttackShell->overrides.chain[0]->dwFlags, 0u);
}

// The record's values saved into a scenario through the player set-up and
// type settings writers, the scenario read by the game's reader, and a
// game start's reading of the set-up into fresh copies of the tables.
class TechTreeSaveTest : public TechTreeFixture {
 protected:
  // The type copies are released while the records still hold their pEntityTypes pointers, and
  // only then are the records reset. This also covers a failed ASSERT, which leaves the test body
  // before its own clean-up.
  void TearDown() override {
    ReleasePlayerEntityTypes();
    ResetPlayerRecords();
    TechTreeFixture::TearDown();
  }
  // The least an editor save needs: no trigger text, no entities, no lights or cliffs. Only the
  // type overrides carry data, and the test fills them beforehand.
  class CSource : public IEditorScenarioSource {
   public:
    explicit CSource(CEntityTypeTable* types) : m_pTypes(types) {}
    const char* GetTriggerText() override { return ""; }
    void CollectEntities(std::vector<SEditorEntityInfo>& out) override { out.clear(); }
    int GetEntityTypeCount() override { return kTypeCount - 1; }
    void WriteTypeOverrides(std::vector<BYTE>& out) override { out = overrides; }
    void WriteEntityList(std::vector<BYTE>& out) override { out.clear(); }
    void RecalcLights(CEditorMap&) override {}
    bool HasCliffEntityInCell(CEditorMap&, LONG, LONG) override { return false; }
    std::vector<BYTE> overrides;
    CEntityTypeTable* m_pTypes;
  };
};

// Values travel by two routes. Per-player values go through the player set-up block and shared
// ones through the type settings block; both are saved in one scenario file, loaded into a second
// scenario and applied separately.
TEST_F(TechTreeSaveTest, ChangedValuesOfTwoPlayersSurviveASaveAndTheGamesRead) {
  Data().Select(0, true);
  Data().Select(2, true);
  Data().SetValueForSelected(kTechMaxHp, kSwordsman, 300.0f);
  Data().SetValueForSelected(kTechGoldCost, kTower, 75.0f);
  Data().SetValueForSelected(kTechMaxResearchTimes, kForging, 3.0f);
  Data().SetValueForSelected(kTechResearchTimes, kForging, 2.0f);
  Data().SetValueForSelected(kTechBuildTimeModifier, kForging, 0.25f);
  Data().SetValueForSelected(kTechExperience, kVeteran, 40.0f);
  Data().CycleAvailability(kTactics, Data().GetAvailability(kTactics));
  // From here only slot 0 is selected, so the tower's availability changes for it alone. That
  // gives slots 0 and 2 one difference to keep through the save.
  Data().Select(2, false);
  Data().CycleAvailability(kTower, Data().GetAvailability(kTower));
  Data().NormaliseResearched();

  // The set-up block as the scenario keeps it, and the shared settings.
  SPlayerSetupTable table(m_Records);
  CScenario scenario(false);
  scenario.WritePlayerSetupFrom(table);
  // The shared part: a new name and a disabled default weapon.
  Data().SelectAll(true);
  m_Global[kSwordsman].szShowName = "Knight";
  m_Global[kSwordsman].AttackShell->overrides.chain[0]->dwFlags |= kOverrideSetFlag100;
  CSource source(&m_Table);
  {
    CMemoryStream stream;
    stream.OpenWrite(0x1000, 0x1000);
    // The settings are written to memory first and the bytes copied out, because the stream ends
    // with this block while the source needs them during SaveToFile.
    CEntityTypeScenarioSettings settings(&m_Table, m_Table.GetCount());
    settings.SetShellEnvironment(m_Env);
    settings.Write(&stream);
    source.overrides.assign(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
  }
  namespace fs = std::filesystem;
  // The process id in the folder name keeps test runs at the same time from sharing a file.
  const fs::path folder = fs::temp_directory_path() / ("vorna-techtree-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string path = (folder / "TechTree.scn").string();
  // Saving reaches the source through this global setting, so it must be in place before
  // SaveToFile. It is cleared before the ASSERT, since a failed ASSERT returns at once and would
  // leave a pointer to a local object behind.
  SetEditorScenarioSource(&source);
  auto* map = new CEditorMap(16, 16, &scenario);
  map->m_dwMapId = 1;
  scenario.AppendMap(map);
  const DWORD saved = scenario.SaveToFile(path.c_str());
  SetEditorScenarioSource(nullptr);
  ASSERT_EQ(saved, XXX_OK);

  CScenario loaded(false);
  ASSERT_EQ(loaded.LoadFromFile(path.c_str()), XXX_OK);
  fs::remove_all(folder);

  // A game start: every active slot gets its own copy of the game's
  // table, then the scenario's changes.
  ResetPlayerRecords();
  // The flags must be set before InitPlayerEntityTypes, which makes copies for active slots only.
  for (int i = 0; i < kTechTreeSlotCount; ++i) g_aPlayerRecords[i].dwFlags = kPlayerFlagActive | kPlayerFlagExisting;
  InitPlayerEntityTypes();
  SPlayerRecord* fresh = g_aPlayerRecords;
  SPlayerSetupTable read(fresh);
  // The experience counters as the game's OnBuild controller is handed them.
  static std::vector<std::pair<int, float>> handed;
  handed.clear();
  read.pfnExtraAmount = [](SPlayerRecord& record, SEntityType* type, float amount) {
    // The slot number is recovered from the record's position in g_aPlayerRecords. Calls without a
    // type are not recorded.
    if (type != nullptr) handed.emplace_back(static_cast<int>(&record - g_aPlayerRecords), amount);
  };
  EXPECT_EQ(loaded.ReadPlayerSetupInto(read, kPlayerSetupApplyTypes), XXX_OK);
  // Exactly two calls, in slot order: a counter is handed over only for the slots whose experience
  // was changed, not as 0 for the rest.
  EXPECT_EQ(handed, (std::vector<std::pair<int, float>>{{0, 40.0f}, {2, 40.0f}}));
  SEntityType* tables[kTechTreeSlotCount];
  for (int i = 0; i < kTechTreeSlotCount; ++i) tables[i] = fresh[i].pEntityTypes;
  // Makes sure slot 0 works on a copy. If it were the shared table itself, changes for one player
  // would show up in all of them.
  ASSERT_NE(tables[0], m_Global.data());

  for (int slot : {0, 2}) {
    SEntityType* t = tables[slot];
    EXPECT_EQ(t[kSwordsman].fP.MaxHp, 300.0f) << slot;
    // Health was rescaled when the maximum was set, 100 / 200 * 300 = 150, and must arrive with
    // it.
    EXPECT_EQ(t[kSwordsman].fP.Hp, 150.0f) << slot;
    EXPECT_EQ(t[kTower].OnBuildShell->resources.af[0], 75.0f) << slot;
    EXPECT_EQ(t[kForging].iRandomRotate_Delta, 3) << slot;
    EXPECT_EQ(t[kForging].iRandomRotate_RangeMin, 2) << slot;
    EXPECT_EQ(ReadBuildTimeModifier(t[kForging]), 0.25f) << slot;
    EXPECT_EQ(fresh[slot].adwTypeState[kTactics], kTechResearched) << slot;
    EXPECT_EQ(t[kVeteran].fExtraAmount, 40.0f) << slot;
  }
  // Slot 2 was deselected before the tower was cycled, so the two changed players must differ
  // here.
  EXPECT_EQ(fresh[0].adwTypeState[kTower], kTechNotAvailable);
  EXPECT_EQ(fresh[2].adwTypeState[kTower], kTechAvailable);
  // The other players keep the game's values.
  for (int slot : {1, 3, 11}) {
    // Slot 1 lies between the two changed slots, slot 3 just after them and slot 11 is the last,
    // so a change read into a neighbouring slot would show.
    SEntityType* t = tables[slot];
    EXPECT_EQ(t[kSwordsman].fP.MaxHp, 200.0f) << slot;
    EXPECT_EQ(t[kTower].OnBuildShell->resources.af[0], 100.0f) << slot;
    EXPECT_EQ(t[kForging].iRandomRotate_Delta, 5) << slot;
    EXPECT_EQ(fresh[slot].adwTypeState[kTactics], kTechAvailable) << slot;
    EXPECT_EQ(t[kVeteran].fExtraAmount, 0.0f) << slot;
  }
  // The per-player part is finished; what follows works on the shared table alone.
  ReleasePlayerEntityTypes();
  ResetPlayerRecords();

  // The shared settings as the game start applies them to its table.
  m_Global[kSwordsman].AttackShell->overrides.Reset(m_Env);
  CEntityTypeScenarioSettings settings(&m_Table, m_Table.GetCount());
  settings.SetShellEnvironment(m_Env);
  // Apply takes the raw block that the loaded scenario kept from the file, the same bytes the
  // source supplied when saving.
  settings.Apply(loaded.m_EntityTypeData.data(), static_cast<DWORD>(loaded.m_EntityTypeData.size()));
  EXPECT_STREQ(m_Global[kSwordsman].szShowName.GetText(), "Knight");
  ASSERT_EQ(m_Global[kSwordsman].AttackShell->overrides.GetCount(), 3);
  // The overrides were reset just before Apply, so the flag has to come from the loaded block, and
  // the count of three shows that no record was added or lost.
  EXPECT_EQ(m_Global[kSwordsman].AttackShell->overrides.chain[0]->dwFlags & kOverrideSetFlag100, kOverrideSetFlag100);
  EXPECT_STREQ(m_Global[kTower].szShowName.GetText(), "Tower");
}

}  // namespace
