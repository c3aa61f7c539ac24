/*
 * Checks the scenario stream itself, without a package around it: header versions, the chain of
 * maps, the environment set up by a load, and saving. Most tests build a stream chunk by chunk
 * with CStreamBuilder and load it, while the save tests fill a scenario in memory and go through
 * SavedBytes. A load that fails on a new scenario must leave it without maps, whereas one that
 * fails on a scenario already loaded must leave its environment working.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/errors/ResultCodes.h"
#include "world/map/MapEnvironment.h"
#include "world/scenario/tests/ScenarioFixture.h"

namespace {

TEST(ScenarioHeader, HeaderVersionsDecideTheLoad) {
  struct SCase {
    DWORD lowest;
    DWORD version;
    DWORD expected;
  };
  // The lowest version is accepted up to 25 and refused at 26; the file's own version is accepted
  // from 15 and refused at 14. The file's version has no upper limit, as the last case shows,
  // since the lowest version alone tells whether a file is too new.
  const SCase cases[] = {
      {23, 25, XXX_OK},
      {25, 15, XXX_OK},
      {23, 14, XXX_E_VERSIONTOOOLD},
      {26, 25, XXX_E_VERSIONTOONEW},
      {0, 0xFFFFFFFFu, XXX_OK},
  };
  for (const SCase& c : cases) {
    CStreamBuilder b;
    // One map stands before the header and one after it, so a good load must find both, and a
    // refused one must also discard the map it had already read.
    b.Map(8, 8, 1);
    b.Header(c.lowest, c.version);
    b.Map(8, 8, 2);
    CScenario scenario(false);
    EXPECT_EQ(LoadBytes(scenario, b.Finish()), c.expected) << c.lowest << " " << c.version;
    if (c.expected == XXX_OK) {
      EXPECT_EQ(scenario.m_dwFileVersion, c.version);
      EXPECT_EQ(scenario.GetMapCount(), 2);
    } else {
      // The map read before the header is deleted with the failure.
      EXPECT_EQ(scenario.GetMapCount(), 0);
      EXPECT_EQ(scenario.GetCurrentMap(), nullptr);
    }
  }
}

TEST(ScenarioHeader, MissingOrShortHeaderFails) {
  {
    CStreamBuilder b;
    CScenario scenario(false);
    EXPECT_EQ(LoadBytes(scenario, b.Finish()), XXX_E_BADFORMAT);
  }
  {
    CStreamBuilder b;
    b.Map(8, 8, 1);
    // Three words are 12 bytes, too short for a header. The chunk is found but refused, and the
    // map read before it is dropped.
    const DWORD words[3] = {0, 0, 23};
    b.ar.WriteChunk(kScenarioChunkHeader, words, sizeof(words));
    CScenario scenario(false);
    EXPECT_EQ(LoadBytes(scenario, b.Finish()), XXX_E_BADFORMAT);
    EXPECT_EQ(scenario.GetMapCount(), 0);
  }
  {
    CScenario scenario(false);
    const BYTE junk[4] = {1, 2, 3, 4};
    EXPECT_EQ(scenario.Load(junk, sizeof(junk)), XXX_E_BADFORMAT);
  }
}

TEST(ScenarioChain, MapsLinkInFileOrderAndSkipUnknownChunks) {
  CStreamBuilder b;
  b.Header(23, 25);
  b.Map(8, 8, 11);
  // An unknown leaf and an unknown block lie between the two maps. The block has to be skipped
  // together with its content, or the second map would not be found.
  b.Leaf<DWORD>(0x9999999, 5);
  b.ar.BeginBlock(0x7777777);
  b.Leaf<DWORD>(1, 2);
  b.ar.EndBlock();
  b.Map(16, 8, 22);
  CScenario scenario(false);
  ASSERT_EQ(LoadBytes(scenario, b.Finish()), XXX_OK);
  CMap* first = scenario.GetFirstMap();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(scenario.GetCurrentMap(), first);
  EXPECT_EQ(first->m_dwMapId, 11u);
  ASSERT_NE(first->m_pNextMap, nullptr);
  EXPECT_EQ(first->m_pNextMap->m_dwMapId, 22u);
  EXPECT_EQ(scenario.GetMapIndex(first->m_pNextMap), 1);
  EXPECT_EQ(first->m_pNextMap->m_iMapIndex, 1);
  EXPECT_EQ(scenario.FindMapById(22), first->m_pNextMap);
  EXPECT_EQ(scenario.FindMapById(33), nullptr);
  EXPECT_EQ(scenario.GetMap(2), nullptr);

  // Wrapping both ways.
  EXPECT_EQ(scenario.SelectPrevMap(), first->m_pNextMap);
  // With two maps, stepping back from the first has already wrapped to the last, so each further
  // step simply alternates between them.
  EXPECT_EQ(scenario.SelectNextMap(), first);
  EXPECT_EQ(scenario.SelectNextMap(), first->m_pNextMap);
  EXPECT_EQ(scenario.SelectNextMap(), first);
}

TEST(ScenarioChain, PrepareForGameChoosesTheStartMap) {
  CScenario scenario(false);
  CMap* a = AddMap(scenario, 16, 8, 1);
  CMap* b = AddMap(scenario, 8, 8, 2);
  // A start place is x, y and map id. Slot 0 names the second map, slot 1 has the x of -1 that
  // marks an unset place, and slot 2 names a map that does not exist.
  scenario.m_aStartLocations[0] = {5, 6, 2};
  scenario.m_aStartLocations[1] = {-1, 0, 0};
  scenario.m_aStartLocations[2] = {3, 3, 99};  // no such map

  scenario.PrepareForGame(0);
  EXPECT_EQ(scenario.GetCurrentMap(), b);
  EXPECT_EQ(b->m_fCameraStartX, 5.0f);
  EXPECT_EQ(b->m_fCameraStartY, 6.0f);
  // A camera start of -1 marks a map that is not the start map.
  EXPECT_EQ(a->m_fCameraStartX, -1.0f);

  // Both slots fall back to the first map with the camera in its middle: 16 / 2 = 8 and 8 / 2 = 4.
  // The second map's values from the earlier call must be reset to -1.
  for (int slot : {1, 2}) {
    scenario.PrepareForGame(slot);
    EXPECT_EQ(scenario.GetCurrentMap(), a) << slot;
    EXPECT_EQ(a->m_fCameraStartX, 8.0f);
    EXPECT_EQ(a->m_fCameraStartY, 4.0f);
    EXPECT_EQ(b->m_fCameraStartX, -1.0f);
    EXPECT_EQ(b->m_fCameraStartY, -1.0f);
  }
}

// A loaded scenario plays its maps' environment: each drawn frame a map
// selects itself and gets its light blended.
TEST(ScenarioEnvironment, ALoadSetsUpTheEnvironmentThatItsMapsSelect) {
  // Maps of a scenario that loaded nothing, and bare maps, play none.
  CScenario empty(false);
  CMap* own = AddMap(empty, 8, 8, 5);
  EXPECT_FALSE(empty.m_Environment.IsReady());
  EXPECT_EQ(own->UpdateEnvironment(1000), nullptr);
  SMapChainOwner bare;
  CMap loose(8, 8, &bare);
  EXPECT_EQ(loose.UpdateEnvironment(1000), nullptr);
  // Neither an environment that is not ready nor a null scenario starts anything; both calls just
  // return.
  EnvironmentPlayForward(&empty, 1000);
  EnvironmentPlayForward(nullptr, 1000);
  EXPECT_EQ(empty.m_Environment.m_bIsPlaying, 0);

  CStreamBuilder b;
  b.Header(23, 25);
  b.Map(8, 8, 11);
  b.Map(16, 8, 22);
  const std::vector<BYTE> bytes = b.Finish();
  CScenario scenario(false);
  ASSERT_EQ(LoadBytes(scenario, bytes), XXX_OK);
  CMap* first = scenario.GetFirstMap();
  CMap* second = first->m_pNextMap;
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(scenario.m_Environment.IsReady());
  ASSERT_EQ(scenario.m_Environment.GetEntries().size(), 2u);
  EXPECT_EQ(scenario.m_Environment.GetEntries()[0].pMap, first);
  EXPECT_EQ(scenario.m_Environment.GetEntries()[1].pMap, second);

  // A value set on the second map alone, so that finding it in the blended entry proves whose
  // light was used.
  second->m_Tracks.m_LightSet[0].Material.fPower = 3.5f;
  const MapEnvironmentEntry* entry = second->UpdateEnvironment(1000);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry, scenario.m_Environment.GetCurrentEntry());
  EXPECT_EQ(entry->pMap, second);
  EXPECT_EQ(entry->Material.fPower, 3.5f);
  // Only the light was blended; the other groups wait for their askers.
  EXPECT_EQ(entry->dwDirty, kEnvGroupsAll & ~kEnvGroupLightSet);
  // Updating the other map makes its entry the one returned, so the selection follows whichever
  // map asked last.
  EXPECT_EQ(first->UpdateEnvironment(1000)->pMap, first);

  // A failed load keeps the environment of the maps already held.
  const std::vector<BYTE> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() - 4));
  // Loads into the scenario that already holds two maps, with the last four bytes cut off. The
  // maps must still be there afterwards, as the checks below go on using the old pointers.
  EXPECT_NE(scenario.Load(cut.data(), static_cast<DWORD>(cut.size())), XXX_OK);
  EXPECT_EQ(scenario.m_Environment.GetEntries().size(), 2u);
  EXPECT_EQ(second->UpdateEnvironment(1100)->pMap, second);

  // The spells' transition starts once the first map has two light keys.
  EnvironmentPlayForward(&scenario, 2000);
  EXPECT_EQ(scenario.m_Environment.m_bIsPlaying, 0);
  // Append adds a further light key to each map. SetupAfterLoad then runs again from the first
  // map, because the environment has to take in the new keys before the transition can start.
  for (CMap* map : {first, second}) CMapObjectLists::DefaultLightSet(*map->m_Tracks.m_LightSet.Append());
  scenario.m_Environment.SetupAfterLoad(first);
  EnvironmentPlayForward(&scenario, 2000);
  EXPECT_EQ(scenario.m_Environment.m_bIsPlaying, 1);
  EXPECT_EQ(scenario.m_Environment.m_dwStartTime, 2000u);
}

// Records the progress calls of a save so that the order of phases and their step totals can be
// compared afterwards.
class CPhaseLog : public CScenarioProgress::IListener {
 public:
  // The parameter hides the member of the same name, so the stored pair holds the announced total
  // and not the count kept by OnStep.
  void OnPhase(const char* text, int, int steps) override { phases.emplace_back(text, steps); }
  void OnStep(int) override { ++steps; }
  std::vector<std::pair<std::string, int>> phases;
  int steps = 0;
};

// Fills many parts of a scenario with distinct values, saves and loads it, and compares them one
// by one. Saving the loaded copy again must give identical bytes, which also covers parts without
// a check of their own.
TEST(ScenarioSave, SaveThenLoadGivesAnEqualScenario) {
  CScenario scenario(false);
  AddMap(scenario, 8, 8, 7);
  AddMap(scenario, 16, 16, 8)->GetVertex(3, 4)->fHeight = 2.5f;
  AddMap(scenario, 8, 16, 9);
  // The last map is current during the save, yet all three must be written in chain order and not
  // from the current one onwards.
  scenario.SetCurrentMap(scenario.GetMap(2));
  scenario.m_strName = "Island";
  // These parts are carried as plain bytes: the values form no valid content and must still come
  // back unchanged.
  scenario.m_PlayerSetup = {1, 2, 3, 4, 5};
  scenario.m_PlacedEntities = {9, 8, 7};
  scenario.m_EntityTypeData = {6, 6};
  scenario.m_NeededTypeIds = {100, 200};
  scenario.m_aPlayerTypeIds[3] = {300};
  scenario.m_ExtraSoundIds = {1, 2};
  scenario.m_aStartLocations[4] = {10, 11, 8};
  scenario.m_WaterMaterials[0].fSpecularSharpness = 12.0f;
  SScenarioCamera camera;
  camera.strName = "Intro";
  camera.dwNumber = 3;
  camera.dwMapId = 8;
  camera.fX = 1.5f;
  camera.fZ = -2.0f;
  camera.fDistance = 30.0f;
  camera.fFourth = 0.25f;
  scenario.m_Cameras.push_back(camera);
  CPhaseLog log;
  scenario.m_pProgress->SetListener(&log);

  const std::vector<BYTE> bytes = SavedBytes(scenario);
  ASSERT_GE(log.phases.size(), 2u);
  // The step total of the first phase is the number of maps, 3 here.
  EXPECT_EQ(log.phases[0], std::make_pair(std::string("Saving map(s)"), 3));
  EXPECT_EQ(log.phases[1].first, "Saving scenario");

  CScenario loaded(false);
  ASSERT_EQ(LoadBytes(loaded, bytes), XXX_OK);
  ASSERT_EQ(loaded.GetMapCount(), 3);
  EXPECT_EQ(loaded.GetMap(0)->m_dwMapId, 7u);
  EXPECT_EQ(loaded.GetMap(1)->m_dwMapId, 8u);
  EXPECT_EQ(loaded.GetMap(2)->m_dwMapId, 9u);
  EXPECT_EQ(loaded.GetMap(1)->GetVertex(3, 4)->fHeight, 2.5f);
  EXPECT_STREQ(loaded.m_strName, "Island");
  EXPECT_EQ(loaded.m_PlayerSetup, scenario.m_PlayerSetup);
  EXPECT_EQ(loaded.m_PlacedEntities, scenario.m_PlacedEntities);
  EXPECT_EQ(loaded.m_EntityTypeData, scenario.m_EntityTypeData);
  EXPECT_EQ(loaded.m_NeededTypeIds, scenario.m_NeededTypeIds);
  EXPECT_EQ(loaded.m_aPlayerTypeIds[3], scenario.m_aPlayerTypeIds[3]);
  EXPECT_EQ(loaded.m_ExtraSoundIds, scenario.m_ExtraSoundIds);
  EXPECT_EQ(loaded.m_aStartLocations[4].iX, 10);
  EXPECT_EQ(loaded.m_aStartLocations[4].dwMapId, 8u);
  // Slot 5 was never set, and after the load it must still read as unset rather than as place 0.
  EXPECT_EQ(loaded.m_aStartLocations[5].iX, -1);
  EXPECT_EQ(loaded.m_WaterMaterials[0].fSpecularSharpness, 12.0f);
  ASSERT_EQ(loaded.m_Cameras.size(), 1u);
  EXPECT_STREQ(loaded.m_Cameras[0].strName, "Intro");
  EXPECT_EQ(loaded.m_Cameras[0].dwNumber, 3u);
  EXPECT_EQ(loaded.m_Cameras[0].fZ, -2.0f);
  EXPECT_EQ(loaded.m_Cameras[0].fFourth, 0.25f);

  // Saving the loaded scenario gives the same bytes again.
  EXPECT_EQ(SavedBytes(loaded), bytes);
}

// Every truncation of a small stream and a seeded set of corrupted copies
// load or fail with a code.
TEST(ScenarioLoad, TruncatedAndCorruptedStreamsFailCleanly) {
  CScenario scenario(false);
  AddMap(scenario, 8, 8, 1);
  scenario.m_Locations.push_back(SMapLocation{1, 2, 3, 1, "Gate", 0});
  scenario.SetTriggerScript("Type: 12");
  const std::vector<BYTE> bytes = SavedBytes(scenario);
  // The first 300 lengths are tried one by one, then every 4099th to keep the time down: 299, 300,
  // 4399, 8498 and so on.
  for (std::size_t n = 0; n < bytes.size(); n += (n < 300 ? 1 : 4099)) {
    CScenario s(false);
    const DWORD code = s.Load(bytes.data(), static_cast<DWORD>(n));
    EXPECT_TRUE(static_cast<LONG>(code) < 0) << n;
    EXPECT_EQ(s.GetMapCount(), 0) << n;
  }
  // The stream is large: each round corrupts one copy in place and puts the
  // original bytes back afterwards rather than copying it again.
  std::uint32_t seed = 12345;
  std::vector<BYTE> copy = bytes;
  for (int round = 0; round < 300; ++round) {
    // The four places are remembered for the repair. They may coincide, which does no harm because
    // each is restored from the original bytes and not from a value saved before the change.
    std::size_t at[4];
    for (int k = 0; k < 4; ++k) {
      seed = seed * 1664525u + 1013904223u;
      at[k] = (seed >> 8) % copy.size();
      copy[at[k]] = static_cast<BYTE>(seed >> 24);
    }
    CScenario s(false);
    // A changed byte can land where the loader does not mind it, or even equal the old one, so
    // either result is accepted.
    s.Load(copy.data(), static_cast<DWORD>(copy.size()));
    for (std::size_t place : at) copy[place] = bytes[place];
  }
}

}  // namespace
