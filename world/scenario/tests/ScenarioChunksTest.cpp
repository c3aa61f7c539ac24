/*
 * Feeds small scenario streams built in memory to a CScenario and checks which fields come out.
 * Some tests save one scenario and load its bytes into a second one; the others write blocks and
 * leaves by hand through StreamWith, so that they can hold missing, unknown, misplaced or
 * unterminated data. In nearly all of these the load still has to return XXX_OK, and the proof
 * lies in the fields that kept their defaults. The season and sound tables are shared state set
 * through free functions: a test sets its table before it creates scenarios and resets it to
 * nullptr afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/errors/ResultCodes.h"
#include "gamedata/tables/SeasonTable.h"
#include "gamedata/sounds/SoundDescTable.h"
#include "gamedata/sounds/SoundEventTable.h"
#include "world/scenario/tests/ScenarioFixture.h"

namespace {

// A stream of a version-25 header and whatever the test adds.
template <typename F>
std::vector<BYTE> StreamWith(F&& add) {
  CStreamBuilder b;
  b.Header(23, 25);
  // The callback must end each block it begins, because the stream is finished right after it
  // returns.
  add(b);
  return b.Finish();
}

TEST(ScenarioSettings, RoundTripWithGuidText) {
  CScenario scenario(false);
  scenario.m_strName = "North";
  scenario.m_strDescription = "Two rivers";
  scenario.m_strSuggestedPlayers = "2-4";
  scenario.m_strAuthor = "Ann";
  scenario.m_strLoadingTitle = "Loading North";
  XxxParseGuid(&scenario.m_ScenarioId, "01234567-89ab-cdef-0123-456789abcdef");
  scenario.m_ucUseScenarioSettings = 1;
  scenario.m_ucGameType = 2;
  scenario.m_dwSelectableOptions = SCENARIO_OPTION_REFEREES | SCENARIO_OPTION_NO_OBSERVERS;
  scenario.SetTriggerScript("Spawn Type: 7");
  // The numbers all differ, so members that were swapped on the way through the stream would show
  // up below.
  SMapLocation gate{4, 5, 6, 2, "Gate", 0};
  scenario.m_Locations.push_back(gate);
  const std::vector<BYTE> bytes = SavedBytes(scenario);

  CScenario loaded(false);
  ASSERT_EQ(LoadBytes(loaded, bytes), XXX_OK);
  EXPECT_STREQ(loaded.m_strName, "North");
  EXPECT_STREQ(loaded.m_strDescription, "Two rivers");
  EXPECT_STREQ(loaded.m_strSuggestedPlayers, "2-4");
  EXPECT_STREQ(loaded.m_strAuthor, "Ann");
  EXPECT_STREQ(loaded.m_strLoadingTitle, "Loading North");
  EXPECT_EQ(std::memcmp(&loaded.m_ScenarioId, &scenario.m_ScenarioId, sizeof(GUID)), 0);
  EXPECT_EQ(loaded.m_ucGameType, 2);
  // The literal is the OR of the two flags set above. It pins their numeric values, which saved
  // streams contain, and not just the round trip.
  EXPECT_EQ(loaded.m_dwSelectableOptions, 0x50u);
  EXPECT_STREQ(loaded.GetTriggerScript(), "Spawn Type: 7");
  ASSERT_EQ(loaded.m_Locations.size(), 1u);
  EXPECT_EQ(loaded.m_Locations[0].iY, 5);
  EXPECT_EQ(loaded.m_Locations[0].ucRange, 6);
  // The search ignores case. Index 0 is a hit and -1 a miss, so the result must not be tested as a
  // truth value.
  EXPECT_EQ(loaded.FindLocationByName("GATE"), 0);
  EXPECT_EQ(loaded.FindLocationByName("Wall"), -1);
}

TEST(ScenarioSettings, DefaultsAndAbsentLeaves) {
  CScenario scenario(false);
  EXPECT_STREQ(scenario.m_strSuggestedPlayers, "Any");
  EXPECT_STREQ(scenario.m_strAuthor, "Unknown");
  EXPECT_EQ(scenario.m_dwSelectableOptions, 127u);
  const std::vector<BYTE> bytes = StreamWith([](CStreamBuilder& b) {
    b.ar.BeginBlock(kScenarioChunkSettings);
    b.Leaf<BYTE>(kSettingsGameType, 1);  // read although scenario settings are off
    b.Leaf<BYTE>(kSettingsDeveloperOnly, 1);
    b.Leaf<BYTE>(kSettingsOption9500, 3);
    // Ten characters and the terminating zero. Text that doesn't parse leaves the id all zero and
    // doesn't fail the load.
    b.Text(kSettingsScenarioId, "not a guid", 11);
    b.ar.EndBlock();
  });
  ASSERT_EQ(LoadBytes(scenario, bytes), XXX_OK);
  EXPECT_EQ(scenario.m_ucGameType, 1);
  EXPECT_EQ(scenario.m_ucDeveloperOnly, 1);
  EXPECT_EQ(scenario.m_ucOption9500, 3);
  EXPECT_EQ(scenario.m_strLoadingTitle.GetLength(), 0);
  EXPECT_EQ(scenario.m_Locations.size(), 0u);
  GUID zero{};
  EXPECT_EQ(std::memcmp(&scenario.m_ScenarioId, &zero, sizeof(GUID)), 0);
}

TEST(ScenarioSettings, TextsEndWithinTheirLeaves) {
  const char script[4] = {'a', 'b', 'c', 'd'};  // no terminator
  char longName[200];
  std::memset(longName, 'n', sizeof(longName));
  const std::vector<BYTE> bytes = StreamWith([&](CStreamBuilder& b) {
    b.ar.BeginBlock(kScenarioChunkSettings);
    // The script keeps all of its bytes, 4 in and 4 characters out, while the name leaf below
    // gives up its last byte: 3 in, 2 out. The two kinds of text must not share one length rule.
    b.Text(kSettingsTriggerScript, script, sizeof(script));
    b.Text(kSettingsName, "xyz", 3);
    b.ar.BeginBlock(kSettingsLocations);
    b.Leaf<DWORD>(1000, 1);
    for (int i = 0; i < 2; ++i) {
      b.ar.BeginBlock(2000);
      b.Text(3000, longName, sizeof(longName));
      b.ar.EndBlock();
    }
    b.ar.EndBlock();
    b.ar.EndBlock();
  });
  CScenario scenario(false);
  ASSERT_EQ(LoadBytes(scenario, bytes), XXX_OK);
  EXPECT_STREQ(scenario.GetTriggerScript(), "abcd");
  EXPECT_EQ(scenario.m_strName.GetLength(), 2);  // the last byte is the terminator's place
  // Two location blocks after a count of 1: both are read.
  ASSERT_EQ(scenario.m_Locations.size(), 2u);
  // 200 bytes without a zero are cut to 127 characters and terminated.
  EXPECT_EQ(std::strlen(scenario.m_Locations[1].szName), 127u);
}

TEST(ScenarioSettings, SeasonsAndTheirIndex) {
  CSeasonTable seasons;
  SSeason summer;
  summer.dwUniqueId = kSeasonSummer;
  SSeason winter;
  winter.dwUniqueId = kSeasonWinter;
  seasons.Add(summer);
  seasons.Add(winter);
  SetScenarioSeasonTable(&seasons);
  // One id is in the table and one is not. Winter is kept as it is; 0x1234 falls back to summer,
  // so the season never holds an unknown id after these loads.
  for (DWORD id : {kSeasonWinter, 0x1234u}) {
    const std::vector<BYTE> bytes = StreamWith([&](CStreamBuilder& b) {
      b.ar.BeginBlock(kScenarioChunkSettings);
      b.Leaf<DWORD>(kSettingsSeason, id);
      b.ar.EndBlock();
    });
    CScenario scenario(false);
    ASSERT_EQ(LoadBytes(scenario, bytes), XXX_OK);
    EXPECT_EQ(scenario.m_dwSeason, id == 0x1234u ? kSeasonSummer : kSeasonWinter);
    EXPECT_EQ(scenario.IsWinterSeason(), id == kSeasonWinter);
  }
  // The table is a local of this test, so the shared pointer has to be cleared before it goes out
  // of scope.
  SetScenarioSeasonTable(nullptr);
  // The index doesn't depend on the table, which is gone by now: winter gives 2 although it was
  // the second of two entries above. An unknown id such as 77 gives 0, the same as summer.
  EXPECT_EQ(SeasonIndexOfId(kSeasonSummer), 0);
  EXPECT_EQ(SeasonIndexOfId(kSeasonFall), 1);
  EXPECT_EQ(SeasonIndexOfId(kSeasonWinter), 2);
  EXPECT_EQ(SeasonIndexOfId(kSeasonSpring), 3);
  EXPECT_EQ(SeasonIndexOfId(77), 0);
}

TEST(ScenarioLevelChunks, StartLocations) {
  const std::vector<BYTE> bytes = StreamWith([](CStreamBuilder& b) {
    b.ar.BeginBlock(kScenarioChunkStartLocations);
    for (int i = 0; i < 15; ++i) {
      b.ar.BeginBlock(10);
      b.Leaf<LONG>(10, i == 0 ? 17 : 100 + i);
      b.Leaf<LONG>(20, 5);
      // Map id 0 marks an entry as unset: its x of 17 is dropped and loads as -1. The entry still
      // takes its place in the array, so block 13 lands at index 13 with x 100 + 13 = 113.
      b.Leaf<DWORD>(30, i == 0 ? 0 : 1);
      b.ar.EndBlock();
    }
    b.ar.EndBlock();
  });
  CScenario scenario(false);
  ASSERT_EQ(LoadBytes(scenario, bytes), XXX_OK);
  EXPECT_EQ(scenario.m_aStartLocations[0].iX, -1);  // map id 0
  EXPECT_EQ(scenario.m_aStartLocations[13].iX, 113);
  EXPECT_EQ(scenario.m_aStartLocations[13].dwMapId, 1u);
}

TEST(ScenarioLevelChunks, WaterMaterialsOnlyUpdateKnownIds) {
  const std::vector<BYTE> bytes = StreamWith([](CStreamBuilder& b) {
    for (DWORD id : {0x10002u, 0x10001u}) {
      b.ar.BeginBlock(kScenarioChunkWater);
      b.ar.BeginBlock(20);  // before leaf 10: skipped
      b.Leaf<float>(10, 99.0f);
      b.ar.EndBlock();
      // This leaf selects the material that the blocks after it write to, so its position in the
      // block matters. Id 0x10002 matches no material and adds none, which the size of 1 below
      // confirms.
      b.Leaf<DWORD>(10, id);
      b.ar.BeginBlock(30);
      b.Leaf<float>(20, id == 0x10001u ? 3.0f : 4.0f);
      b.ar.EndBlock();
      b.ar.BeginBlock(60);
      b.ar.BeginBlock(20);
      b.Leaf<float>(30, 0.9f);
      b.ar.EndBlock();
      b.ar.EndBlock();  // no leaf 50: the sharpness stays
      b.ar.EndBlock();
    }
  });
  CScenario scenario(false);
  ASSERT_EQ(LoadBytes(scenario, bytes), XXX_OK);
  ASSERT_EQ(scenario.m_WaterMaterials.size(), 1u);
  const SWaterMaterial& water = scenario.m_WaterMaterials[0];
  EXPECT_EQ(water.aLayers[0].fScaleX, 10.0f);
  EXPECT_EQ(water.aLayers[1].fScaleY, 3.0f);
  // Not in the stream, so this is the default: loading a layer changes just the values it finds.
  EXPECT_EQ(water.aLayers[1].fDirX, -0.02f);
  EXPECT_EQ(water.ambient.fBlue, 0.9f);
  EXPECT_EQ(water.fSpecularSharpness, 40.0f);
  EXPECT_STREQ(water.pszName, "Water #1");
}

TEST(ScenarioLevelChunks, IdListsAndExtraSoundOrder) {
  const std::vector<BYTE> bytes = StreamWith([](CStreamBuilder& b) {
    const DWORD first[2] = {1, 2};
    const DWORD second[1] = {3};
    b.ar.WriteChunk(kScenarioChunkExtraSounds, first, sizeof(first));
    // A later chunk goes in front of the ids already read, but keeps its own order: {1, 2} and
    // then {3} give {3, 1, 2}.
    b.ar.WriteChunk(kScenarioChunkExtraSounds, second, sizeof(second));
    const DWORD needed[3] = {7, 8, 9};
    b.ar.WriteChunk(kScenarioChunkNeededTypes, needed, sizeof(needed));
    b.ar.BeginBlock(kScenarioChunkPlayerTypes);
    b.Leaf<BYTE>(10, 14);  // no such slot: the next list is skipped
    b.Leaf<DWORD>(20, 55);
    b.Leaf<DWORD>(20, 56);  // no slot selected
    // A valid slot after the bad one is accepted again. The size of the leaf gives the number of
    // ids, so 8 bytes make two.
    b.Leaf<BYTE>(10, 2);
    const DWORD ids[2] = {41, 42};
    b.ar.WriteChunk(20, ids, sizeof(ids));
    b.ar.EndBlock();
  });
  CScenario scenario(false);
  ASSERT_EQ(LoadBytes(scenario, bytes), XXX_OK);
  EXPECT_EQ(scenario.m_ExtraSoundIds, (std::vector<DWORD>{3, 1, 2}));
  EXPECT_EQ(scenario.m_NeededTypeIds, (std::vector<DWORD>{7, 8, 9}));
  EXPECT_EQ(scenario.m_aPlayerTypeIds[2], (std::vector<DWORD>{41, 42}));
  for (int slot = 0; slot < kScenarioPlayerSlots; ++slot) {
    if (slot != 2) {
      EXPECT_TRUE(scenario.m_aPlayerTypeIds[slot].empty()) << slot;
    }
  }
}

class ScenarioSounds : public ::testing::Test {
 protected:
  void SetUp() override {
    SoundDesc standard;
    standard.dwUniqueId = 500;
    standard.pszName = "Bell";
    events.Add(standard);
    SetScenarioSoundTable(&table);
  }
  // Runs even when an ASSERT ends the test body early, so the shared pointer doesn't outlive the
  // fixture's table.
  void TearDown() override { SetScenarioSoundTable(nullptr); }

  CSoundEventTable events;
  // Declared after the events it points to, so they are built first and destroyed last.
  CSoundDescTable table{&events};
};

TEST_F(ScenarioSounds, OnlyTheAttachedScenarioReadsAndWritesThem) {
  std::vector<BYTE> bytes;
  {
    CScenario scenario(true);
    ASSERT_TRUE(scenario.IsSoundTableScenario());
    table.FindByUniqueId(500)->fVolume = 0.5f;
    table.CreateSound()->pszName = "Horn";
    bytes = SavedBytes(scenario);
  }
  {
    // The same bytes load without error in a scenario that isn't attached; the sound data is
    // passed over.
    CScenario other(false);
    ASSERT_EQ(LoadBytes(other, bytes), XXX_OK);
    EXPECT_FALSE(other.IsSoundTableScenario());
  }
  CScenario attached(true);
  EXPECT_EQ(table.FindByUniqueId(500)->fVolume, 0.92f);  // attaching resets the copies
  ASSERT_EQ(LoadBytes(attached, bytes), XXX_OK);
  EXPECT_EQ(table.FindByUniqueId(500)->fVolume, 0.5f);
  // The standard sound and Horn. The stored entry for id 500 updates the existing sound instead of
  // adding a second one.
  ASSERT_EQ(table.GetCount(), 2);
  EXPECT_STREQ(table.GetByIndex(1)->pszName, "Horn");
  EXPECT_TRUE(table.GetByIndex(1)->bMadeInScenario);
}

TEST_F(ScenarioSounds, Block20WithoutIdIsSkipped) {
  const std::vector<BYTE> bytes = StreamWith([](CStreamBuilder& b) {
    b.ar.BeginBlock(kScenarioChunkSounds);
    b.ar.BeginBlock(20);
    // The block's sole leaf is a text, "x" with its zero. With no id there is nothing to match, so
    // the load neither adds a sound nor marks the standard one as modified.
    b.ar.WriteChunk(1, "x", 2);
    b.ar.EndBlock();
    b.ar.EndBlock();
  });
  CScenario scenario(true);
  ASSERT_EQ(LoadBytes(scenario, bytes), XXX_OK);
  EXPECT_EQ(table.GetCount(), 1);
  EXPECT_FALSE(table.FindByUniqueId(500)->IsModified());
}

}  // namespace
