// The game's resource preload over the game data: which entity types are
// needed and how dynamic their resources are, the race-dependent sounds,
// the terrain textures and their working rectangles, and the whole run.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/preload/GamePreload.h"
#include "gamedata/preload/ResourceCollector.h"
#include "gamedata/preload/tests/FakePreloadServices.h"
#include "gamedata/sounds/SoundDescTable.h"
#include "gamedata/tables/CommandButtonRegistry.h"
#include "gamedata/tables/GameData.h"
#include "gamedata/tables/TilesetTable.h"

namespace {

// Runs the game data's preload, whole or one stage at a time, against fake services, and checks
// the slots it fills and the loads it asks for. The fixture sets up short path lists and sound
// descriptors that the test types name by 1-based index, and SPreloadGame carries raw pointers to
// the fixture's members. Stage tests call IsEntityTypeNeeded, CollectEntityType or
// ComputeTerrainTexCoords directly, so they set by hand what an earlier stage would have left
// behind. The last test replaces the small fixture with the sample data set and counts loads per
// file.
class CFakeUsage : public IPreloadUsage {
 public:
  // Presence of the key decides, not the stored bool: an entry set to false would still count as
  // available. IsNeeded works the same way.
  bool IsAvailable(int i) const override { return m_Available.count(i) != 0; }
  bool IsNeeded(int i) const override { return m_Needed.count(i) != 0; }
  int GetLevel(int i) const override {
    auto it = m_Levels.find(i);
    return it != m_Levels.end() ? it->second : 0;
  }
  // The array has three entries, so race must be 0 to 2.
  bool HasStartRace(int race) const override { return m_abStartRaces[race]; }
  void ReleaseNeeded() override { ++m_iReleases; }

  std::map<int, bool> m_Available;
  std::map<int, bool> m_Needed;
  std::map<int, int> m_Levels;
  bool m_abStartRaces[3] = {false, false, false};
  int m_iReleases = 0;
};

// The three load switches, restored after each test.
class CLoadSwitches {
 public:
  // The order of the saved values must match the indexes that the destructor writes back.
  CLoadSwitches() : m_Saved{g_bLoadDynamic, g_bLoadEntityHeads, g_bLoadTilesetTextures} {}
  ~CLoadSwitches() {
    g_bLoadDynamic = m_Saved[0];
    g_bLoadEntityHeads = m_Saved[1];
    g_bLoadTilesetTextures = m_Saved[2];
  }

 private:
  BYTE m_Saved[3];
};

constexpr DWORD kRace0 = 213420753u;
constexpr DWORD kRace1 = 213420754u;
constexpr DWORD kRace2 = 213420755u;

class CGamePreloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The switches are globals, so they are given known values here; a test that needs another
    // value sets it after SetUp.
    g_bLoadDynamic = 0;
    g_bLoadEntityHeads = 1;
    g_bLoadTilesetTextures = 1;
    // The order gives the 1-based indexes used below: objects 1 knight, 2 head, 3 corpse; textures
    // 1 grass, 2 border, 3 icon.
    for (const char* path : {"knight.gobj", "head.gobj", "corpse.gobj"}) m_Data.m_ObjectPaths.Add(CXxxString(path));
    for (const char* path : {"grass.tga", "border.tga", "icon.tga"}) m_Data.m_TexturePaths.Add(CXxxString(path));
    // The first value is the world level and the third the GUI level; CollectorSetup repeats both,
    // so direct collection and a whole run use the same levels.
    m_Data.SetTextureLevels(1, 0, 4);
    // Descriptors 10 (select), 20 (garrison) and 30 (die), each with a file
    // of its own; and the first fixed and the race-1 music descriptors.
    const std::pair<DWORD, const char*> sounds[] = {
        {10, "select.wav"}, {20, "garrison.wav"}, {30, "die.wav"}, {75882201u, "fixed.wav"},
        {0x3B7B5C3, "music1.wav"}, {0xCB887F5, "music0.wav"}, {40, "scenario.wav"}};
    // The place in this array matters as well as the identifier: shells name select, garrison and
    // die as 1, 2 and 3, while soundIds names the scenario sound by its identifier 40.
    for (const auto& [id, file] : sounds) {
      SoundDesc desc;
      desc.dwUniqueId = id;
      desc.sounds.Add(SSoundItem())->iSoundIndex = file;
      m_Events.Add(desc);
    }
    // m_Sounds was built over m_Events, so the descriptors are added before this call.
    m_Sounds.InitFromGameData(nullptr);
    m_Game.pServices = &m_Services;
    m_Game.pProgress = &m_Progress;
    m_Game.pUsage = &m_Usage;
    m_Game.pSounds = &m_Sounds;
    m_Game.pCommandButtons = &m_Buttons;
    m_Game.pUsedTerrainIds = &m_UsedTerrains;
  }
  SPreloadCollectorSetup CollectorSetup() {
    SPreloadCollectorSetup setup;
    setup.pServices = &m_Services;
    setup.pProgress = &m_Progress;
    setup.pTables = &m_Data;
    setup.pSounds = &m_Sounds;
    setup.pSeasonSource = &m_Data.m_SeasonSource;
    setup.pGuiSource = &m_Data.m_GuiSource;
    setup.pParticleSource = &m_Data.m_ParticleSource;
    setup.iWorldLevel = 1;
    setup.iGuiLevel = 4;
    return setup;
  }
  // A type at table index `index` with one default object, a select sound
  // (descriptor 10, the first) and a garrison sound (descriptor 20, the
  // second): shells name descriptors by their 1-based place.
  static void MakeType(SEntityType& type, LONG index, DWORD uniqueId, BYTE cType, DWORD race) {
    type.etiIndex = {index, uniqueId};
    type.cType = cType;
    type.dwRaceUniqueId = race;
    type.vsDefault.items.resize(1);
    type.vsDefault.items[0].iW3ObjectIndex = 1;
    type.SelectShell = std::make_unique<SelectShell>();
    type.SelectShell->wSelectSound = 1;
    type.GarrisonShell = std::make_unique<GarrisonShell>();
    type.GarrisonShell->wGarrisonSound = 2;
  }

  // Built with the fixture, before SetUp writes the switches, so it saves the values from before
  // the test.
  CLoadSwitches m_Switches;
  CGameData m_Data;
  CSoundEventTable m_Events;
  CSoundDescTable m_Sounds{&m_Events};
  CCommandButtonRegistry m_Buttons;
  CFakePreloadServices m_Services;
  CRecordingPreloadProgress m_Progress;
  CFakeUsage m_Usage;
  std::vector<DWORD> m_UsedTerrains;
  SPreloadGame m_Game;
};

TEST_F(CGamePreloadTest, WhichTypesAreNeededAndWhichLoadOnDemand) {
  // A byte value that no rule is expected to write: a row expecting 7 says that the call left
  // ucLoadOnDemand alone, which 0 or 1 could not show.
  constexpr int kUntouched = 7;
  struct SCase {
    const char* what;
    bool bTutorial;
    bool bAvailable;
    int iLevel;
    bool bNeeded;
    BYTE cType;
    DWORD dwRace;
    DWORD dwFlagsExtra;
    int iStartRace;  // -1: none
    int iRaceInPlay;  // -1: none
    bool bListed;
    bool bAnswer;
    int iByte;
  };
  // The answer and the byte are separate results: level 12 sets the byte to 1 even for an unlisted
  // class 3 type whose answer is false. Class 1 with the race value 2 follows the needed flag,
  // while class 1 with kRace2 follows the races at the start or in play. The flag 0x10 on class 2
  // also goes by need: race 1 is both at the start and in play there, yet the byte becomes 1.
  const SCase cases[] = {
      {"tutorial, not available", true, false, 0, true, 0, kRace0, 0, -1, -1, false, true, 1},
      {"tutorial, available", true, true, 0, true, 0, kRace0, 0, -1, -1, false, true, kUntouched},
      {"level 12", false, false, 12, true, 0, kRace0, 0, -1, -1, false, true, 1},
      {"level 11", false, false, 11, true, 0, kRace0, 0, -1, -1, false, true, kUntouched},
      {"level 12, class 3 not listed", false, false, 12, false, 3, kRace0, 0, -1, -1, false, false, 1},
      {"race 2 building, needed", false, false, 0, true, 1, 2, 0, -1, -1, false, true, 0},
      {"race 2 building, not needed", false, false, 0, false, 1, 2, 0, -1, -1, false, true, 1},
      {"flag bit 4 class 2, not needed", false, false, 0, false, 2, kRace1, 0x10, 1, 1, false, true, 1},
      {"flag bit 4 class 2, needed", false, false, 0, true, 2, kRace1, 0x10, -1, -1, false, true, 0},
      {"class 0", false, false, 0, false, 0, kRace1, 0, -1, -1, false, true, kUntouched},
      {"class 4", false, false, 0, false, 4, kRace1, 0, -1, -1, false, true, kUntouched},
      {"class 3 listed", false, false, 0, false, 3, kRace1, 0, -1, -1, true, true, kUntouched},
      {"class 3 not listed", false, false, 0, true, 3, kRace1, 0, -1, -1, false, false, kUntouched},
      {"class 5 race 1 nowhere", false, false, 0, true, 5, kRace1, 0, 0, 2, false, true, 1},
      {"class 5 race 1 at the start", false, false, 0, false, 5, kRace1, 0, 1, -1, false, true, 0},
      {"class 5 race 1 played", false, false, 0, false, 5, kRace1, 0, -1, 1, false, true, 0},
      {"class 1 race 2 id, played", false, false, 0, false, 1, kRace2, 0, -1, 2, false, true, 0},
      {"class 1 unknown race counts as 0", false, false, 0, false, 1, 99, 0, -1, 0, false, true, 0},
  };
  for (const SCase& c : cases) {
    // Usage and game are new for each row, so a flag set for one row cannot reach the next.
    CFakeUsage usage;
    SPreloadGame game;
    game.pUsage = &usage;
    game.bTutorial = c.bTutorial;
    // Usage is asked by table index, here the 5 of etiIndex, while the list of types further down
    // holds unique identifiers.
    if (c.bAvailable) usage.m_Available[5] = true;
    if (c.bNeeded) usage.m_Needed[5] = true;
    usage.m_Levels[5] = c.iLevel;
    if (c.iStartRace >= 0) usage.m_abStartRaces[c.iStartRace] = true;
    if (c.iRaceInPlay >= 0) game.abRaceInPlay[c.iRaceInPlay] = true;
    // The type's identifier comes second, so a search that looked only at the first entry would
    // fail the listed row.
    if (c.bListed) game.entityTypeIds = {8, 500};
    SEntityType type;
    type.etiIndex = {5, 500};
    type.cType = c.cType;
    type.dwRaceUniqueId = c.dwRace;
    type.dwFlagsExtra = c.dwFlagsExtra;
    type.ucLoadOnDemand = kUntouched;
    EXPECT_EQ(m_Data.IsEntityTypeNeeded(type, game), c.bAnswer) << c.what;
    EXPECT_EQ(type.ucLoadOnDemand, c.iByte) << c.what;
  }
}

TEST_F(CGamePreloadTest, TheDynamicAndSoundFlagsOfATypesResources) {
  struct SCase {
    const char* what;
    BYTE ucLoadDynamic;
    BYTE ucOnDemand;
    DWORD dwRace;
    BYTE cType;
    bool bNeeded;
    int iLevel;
    bool bTutorial;
    bool bDynamic;
    bool bSoundDynamic;
  };
  // With local race 1, the sound flag is set wherever the dynamic flag is, and also for a type of
  // another race. The needed building is the exception: its select sound is not dynamic, but
  // becomes so when the building is not needed.
  const SCase cases[] = {
      {"the local player's race", 0, 0, kRace1, 5, false, 0, false, false, false},
      {"another race", 0, 0, kRace0, 5, false, 0, false, false, true},
      {"another race's needed building", 0, 0, 2, 1, true, 0, false, false, false},
      {"another race's building not needed", 0, 0, 2, 1, false, 0, false, false, true},
      {"load_Dynamic", 1, 0, kRace1, 5, false, 0, false, true, true},
      {"load on demand", 0, 1, kRace1, 5, false, 0, false, true, true},
      {"level 12", 0, 0, kRace1, 5, true, 12, false, true, true},
      {"tutorial, not available", 0, 0, kRace1, 5, true, 0, true, true, true},
  };
  for (const SCase& c : cases) {
    g_bLoadDynamic = c.ucLoadDynamic;
    CFakeUsage usage;
    if (c.bNeeded) usage.m_Needed[1] = true;
    usage.m_Levels[1] = c.iLevel;
    SPreloadGame game;
    game.pUsage = &usage;
    game.iLocalRace = 1;
    game.bTutorial = c.bTutorial;
    SEntityType type;
    MakeType(type, 1, 100, c.cType, c.dwRace);
    // CollectEntityType is called alone here, so the byte that IsEntityTypeNeeded can write is set
    // by hand. It must follow MakeType to belong to the finished type.
    type.ucLoadOnDemand = c.ucOnDemand;
    // Each row needs its own collector: requests for one file are merged and the first object
    // request fixes the dynamic flag, so a shared collector would carry the first row's result
    // into the others.
    CResourceCollector collector(CollectorSetup());
    m_Data.CollectEntityType(collector, type, game, &type, 1);
    // Stops the test before the next line would read through a null request.
    ASSERT_NE(collector.FindObjectRequest("knight.gobj"), nullptr) << c.what;
    EXPECT_EQ(collector.FindObjectRequest("knight.gobj")->bDynamic, c.bDynamic) << c.what;
    // The select sound takes the sound flag, the garrison sound the dynamic one.
    EXPECT_EQ(collector.FindSoundRequest("select.wav")->bDynamic, c.bSoundDynamic) << c.what;
    EXPECT_EQ(collector.FindSoundRequest("garrison.wav")->bDynamic, c.bDynamic) << c.what;
    EXPECT_NE(type.dwFlags2 & kEntityTypePreloaded, 0u) << c.what;
  }
}

TEST_F(CGamePreloadTest, ADieItemOfTheTypeItselfDoesNotRecurseAndOtherDieTypesAreCollected) {
  std::vector<SEntityType> types(2);
  MakeType(types[0], 1, 100, 5, kRace0);
  MakeType(types[1], 2, 200, 3, kRace0);
  // Gives the second type an object that the first does not use, so a request for corpse.gobj can
  // only come from following the die items.
  types[1].vsDefault.items[0].iW3ObjectIndex = 3;
  types[0].DieShell = std::make_unique<DieShell>();
  types[0].DieShell->wDieSound = 3;
  types[0].DieShell->dieItems.resize(3);
  // The item names the type that is being collected, which would recurse without end if the type
  // were not marked before its die items are followed.
  types[0].DieShell->dieItems[0].eti = {1, 100};
  types[0].DieShell->dieItems[1].eti = {2, 200};
  types[0].DieShell->dieItems[2].eti = {0, 9999};  // no such type
  // A second item for type 200: its records must still be registered once, which the requester
  // count of 1 for corpse.gobj shows.
  types[0].DieShell->dieItems.push_back(types[0].DieShell->dieItems[1]);
  CResourceCollector collector(CollectorSetup());
  m_Data.CollectEntityType(collector, types[0], m_Game, types.data(), 2);
  // Only the first type was passed for collection, so this mark proves that the second was reached
  // through a die item.
  EXPECT_NE(types[1].dwFlags2 & kEntityTypePreloaded, 0u);
  ASSERT_NE(collector.FindObjectRequest("corpse.gobj"), nullptr);
  // Each type's records are registered once.
  EXPECT_EQ(collector.FindObjectRequest("knight.gobj")->requesters.size(), 1u);
  EXPECT_EQ(collector.FindObjectRequest("corpse.gobj")->requesters.size(), 1u);
  // Both types select with the same descriptor: one item each.
  EXPECT_EQ(collector.FindSoundRequest("select.wav")->items.size(), 2u);
  EXPECT_NE(collector.FindSoundRequest("die.wav"), nullptr);
}

TEST_F(CGamePreloadTest, WithoutEntityHeadsTheHeadItemsGetTheDefaultObjectWithoutALoad) {
  for (BYTE heads : {BYTE{0}, BYTE{1}}) {
    // Set after SetUp, which had turned the switch on. Both values run through the same type, so
    // the switch alone explains the difference.
    g_bLoadEntityHeads = heads;
    SEntityType type;
    MakeType(type, 1, 100, 5, kRace0);
    type.vsHead.items.resize(2);
    type.vsHead.items[0].iW3ObjectIndex = 2;
    type.vsHead.items[1].iW3ObjectIndex = 2;
    CResourceCollector collector(CollectorSetup());
    m_Data.CollectEntityType(collector, type, m_Game, &type, 1);
    if (heads == 0) {
      EXPECT_EQ(collector.FindObjectRequest("head.gobj"), nullptr);
      // The slots are filled during collection, before any load phase has run.
      EXPECT_EQ(type.vsHead.items[0].pObject, m_Services.GetDefaultInstance());
      EXPECT_EQ(type.vsHead.items[1].pObject, m_Services.GetDefaultInstance());
    } else {
      ASSERT_NE(collector.FindObjectRequest("head.gobj"), nullptr);
      // Two items that name one object share one request and appear in it as two requesters.
      EXPECT_EQ(collector.FindObjectRequest("head.gobj")->requesters.size(), 2u);
    }
  }
}

TEST_F(CGamePreloadTest, AnImageIndexOfZeroStoresNullAndRegistersNothing) {
  SEntityType type;
  MakeType(type, 1, 100, 5, kRace0);
  // A stale pointer is planted so that the null found later must have been written by the
  // collection and not merely left from the start.
  type.pHeadImage = m_Services.FakeTexture("stale");
  type.iMinimapImage = 3;
  type.SelectShell->iIcon = 3;
  type.SelectShell->pSelectionImage = m_Services.FakeTexture("stale");
  CResourceCollector collector(CollectorSetup());
  m_Data.CollectEntityType(collector, type, m_Game, &type, 1);
  EXPECT_EQ(type.pHeadImage, nullptr);
  EXPECT_EQ(type.SelectShell->pSelectionImage, nullptr);
  // The minimap image (world level, GUI source) was registered first and
  // fixes the request.
  const CResourceCollector::STextureRequest* icon = collector.FindTextureRequest("icon.tga");
  ASSERT_NE(icon, nullptr);
  // The minimap image and the select icon both use index 3, so they make one request with two
  // slots; the two null images add none.
  EXPECT_EQ(collector.GetTextureRequestCount(), 1);
  EXPECT_EQ(icon->slots.size(), 2u);
  EXPECT_EQ(icon->iLevel, 1);
  EXPECT_FALSE(icon->bGui);
  EXPECT_EQ(icon->pSource, &m_Data.m_GuiSource);
}

TEST_F(CGamePreloadTest, RaceSoundsAreWrittenForTheLocalPlayersRaceOnly) {
  DWORD slots[kPreloadRaceSoundSlots];
  // Races 0 to 2 have a column in the sound table; 3 and -1 lie just outside it and must leave the
  // slots as they were.
  for (int race : {0, 1, 2, 3, -1}) {
    for (int i = 0; i < kPreloadRaceSoundSlots; ++i) {
      // Each slot starts with a value of its own, so a slot that was left alone can be told from
      // one that was written or swapped with another.
      slots[i] = 0xAB00 + static_cast<DWORD>(i);
      m_Game.apRaceSoundSlots[i] = &slots[i];
    }
    m_Game.iLocalRace = race;
    // New services for each race, so that the sample loads checked below belong to this run alone.
    CFakePreloadServices services;
    m_Game.pServices = &services;
    ASSERT_EQ(m_Data.PreloadGameResources(m_Game, nullptr, 0), XXX_OK);
    for (int i = 0; i < kPreloadRaceSoundSlots; ++i) {
      // For example, with race 1 slot 0 must hold the table's entry [0][1], and with race 3 it
      // keeps 0xAB00.
      const DWORD expected = race >= 0 && race < 3 ? g_adwPreloadRaceSounds[i][race] : 0xAB00 + static_cast<DWORD>(i);
      EXPECT_EQ(slots[i], expected) << race << " " << i;
    }
    // The music of race 1 (slot 0) loads only for race 1.
    bool bMusic1 = false;
    for (const auto& load : services.m_SampleLoads) bMusic1 = bMusic1 || load.strName == "music1.wav";
    EXPECT_EQ(bMusic1, race == 1) << race;
  }
  // Ties the table entry to the descriptor of music1.wav in SetUp; if the two differed, the music
  // check above would fail for race 1.
  EXPECT_EQ(g_adwPreloadRaceSounds[0][1], 0x3B7B5C3u);
}

// Adds two terrains to the fixture. The first has an identifier that the preload adds for each map
// by itself; the second, 555, is used only when a test lists it.
class CGamePreloadTerrainTest : public CGamePreloadTest {
 protected:
  void SetUp() override {
    // Runs first because the terrain textures name entries of the path list that it fills.
    CGamePreloadTest::SetUp();
    m_Data.m_Tilesets.SetNumTerrains(2);
    for (int i = 0; i < 2; ++i) {
      STerrain& terrain = *m_Data.m_Tilesets.GetTerrain(i);
      terrain.dwId = i == 0 ? 40560009u : 555u;
      terrain.Texture.iTextureIndex = 1;
      terrain.BorderTextures[3].Items.Add(SBorderTextureItem())->Texture.iTextureIndex = 2;
      // Index 0 names no texture; this item shows what a slot without a path ends up holding.
      terrain.BorderTextures[13].Items.Add(SBorderTextureItem())->Texture.iTextureIndex = 0;
    }
  }
  STerrain& Terrain(int i) { return *m_Data.m_Tilesets.GetTerrain(i); }
};

TEST_F(CGamePreloadTerrainTest, WithoutTilesetTexturesEveryUsedTerrainSlotHoldsTheDefaultTexture) {
  g_bLoadTilesetTextures = 0;
  // One map is enough to bring in the always loaded terrains, and with them the first terrain,
  // although the used list starts empty.
  m_Game.iMapCount = 1;
  ASSERT_EQ(m_Data.PreloadGameResources(m_Game, nullptr, 0), XXX_OK);
  CW3Texture* def = m_Services.GetDefaultTexture();
  EXPECT_EQ(Terrain(0).Texture.pTexture, def);
  EXPECT_EQ(Terrain(0).BorderTextures[3].Items[0].Texture.pTexture, def);
  // This item has index 0, yet it keeps the default here; with the switch on, the same item ends
  // as null.
  EXPECT_EQ(Terrain(0).BorderTextures[13].Items[0].Texture.pTexture, def);
  // A terrain that no map uses is left alone.
  EXPECT_EQ(Terrain(1).Texture.pTexture, nullptr);
  // The fake hands out its default texture without recording a load, so an empty list means that
  // no file was asked for.
  EXPECT_TRUE(m_Services.m_TextureLoads.empty());
}

TEST_F(CGamePreloadTerrainTest, UsedTerrainsLoadTheirTexturesAndEveryMapAppendsTheAlwaysLoadedOnes) {
  m_UsedTerrains = {555u};
  m_Game.iMapCount = 2;
  int loadedMaps = 0;
  m_Game.pMapContext = &loadedMaps;
  // The callback is a plain function pointer, so the lambda captures nothing and reaches the
  // counter through pMapContext.
  m_Game.pfnMapLoaded = [](void* context, int) { ++*static_cast<int*>(context); };
  ASSERT_EQ(m_Data.PreloadGameResources(m_Game, nullptr, 0), XXX_OK);
  // The listed 555 plus five identifiers for each of the two maps: 1 + 2 * 5 = 11. The second
  // map's repeats are kept in the list.
  EXPECT_EQ(m_UsedTerrains.size(), 11u);
  EXPECT_EQ(loadedMaps, 2);
  EXPECT_EQ(Terrain(1).Texture.pTexture, m_Services.FakeTexture("grass.tga"));
  // The first terrain was not listed by the test; it loads because its identifier is among those
  // appended for each map.
  EXPECT_EQ(Terrain(0).BorderTextures[3].Items[0].Texture.pTexture, m_Services.FakeTexture("border.tga"));
  // Index 0 stores null after the default.
  EXPECT_EQ(Terrain(0).BorderTextures[13].Items[0].Texture.pTexture, nullptr);
  // Both terrains name grass.tga and border.tga, four slots in all, but each file loads once.
  EXPECT_EQ(m_Services.m_TextureLoads.size(), 2u);
  EXPECT_EQ(m_Services.m_TextureLoads[0].pSource, &m_Data.m_SeasonSource);
  EXPECT_EQ(Terrain(1).Texture.pTerrain, &Terrain(1));
}

TEST_F(CGamePreloadTerrainTest, WorkingRectanglesFollowTheFileSizeAndBorderItemsLoseATexel) {
  STerrainTexture& main = Terrain(0).Texture;
  STerrainTexture& border = Terrain(0).BorderTextures[3].Items[0].Texture;
  STerrainTexture& plain = Terrain(1).Texture;
  main.pTexture = m_Services.FakeTexture("shrunk");
  border.pTexture = m_Services.FakeTexture("shrunk");
  plain.pTexture = m_Services.FakeTexture("full");
  // File size first, then surface size: a 512 by 256 file on a 256 by 64 surface gives the factors
  // 512 / 256 = 2 across and 256 / 64 = 4 down.
  m_Services.m_TextureSizes["shrunk"] = {512, 256, 256, 64};
  m_Services.m_TextureSizes["full"] = {128, 128, 128, 128};
  for (STerrainTexture* texture : {&main, &border, &plain}) {
    // The three textures start from the same rectangle, so differences in the results come only
    // from the sizes and from being a border item.
    texture->fX = 0.25f;
    texture->fY = 0.125f;
    texture->fWidth = 0.5f;
    texture->fHeight = 0.25f;
  }
  m_Data.ComputeTerrainTexCoords(m_Services);
  // File / surface: 2 across, 4 down.
  EXPECT_FLOAT_EQ(main.fWorkX, 0.5f);
  EXPECT_FLOAT_EQ(main.fWorkY, 0.5f);
  EXPECT_FLOAT_EQ(main.fWorkWidth, 1.0f);
  EXPECT_FLOAT_EQ(main.fWorkHeight, 1.0f);
  // The border rectangle moves in by one surface texel on each side: X grows by 1 / 256, and the
  // width shrinks by 2 / 256 to 254 / 256. Down, the texel is 1 / 64.
  EXPECT_FLOAT_EQ(border.fWorkX, 0.5f + 1.0f / 256.0f);
  EXPECT_FLOAT_EQ(border.fWorkY, 0.5f + 1.0f / 64.0f);
  EXPECT_FLOAT_EQ(border.fWorkWidth, 1.0f - 2.0f / 256.0f);
  EXPECT_FLOAT_EQ(border.fWorkHeight, 1.0f - 2.0f / 64.0f);
  // File and surface are both 128 wide, so the factor is 1 and the rectangle stays as it was.
  EXPECT_FLOAT_EQ(plain.fWorkX, 0.25f);
  EXPECT_FLOAT_EQ(plain.fWorkWidth, 0.5f);
  EXPECT_EQ(main.pTerrain, &Terrain(0));
  EXPECT_EQ(border.pTerrain, &Terrain(0));
}

TEST_F(CGamePreloadTest, TheWholePreloadRegistersEverySourceAndMarksEachTypeOnce) {
  std::vector<SEntityType> types(3);
  MakeType(types[0], 1, 100, 5, kRace1);
  MakeType(types[1], 2, 200, 5, kRace0);
  MakeType(types[2], 3, 300, 3, kRace0);  // class 3, not listed: not needed
  // No other type names the corpse, so a load count of 0 for it later proves that this type was
  // skipped.
  types[2].vsDefault.items[0].iW3ObjectIndex = 3;
  // The old mark must be cleared at the start of the run. If it were not, the type would pass for
  // already collected and its object slot would stay empty.
  types[0].dwFlags2 = kEntityTypePreloaded;  // left over from an earlier game
  m_Game.iLocalRace = 1;
  DWORD raceSounds[kPreloadRaceSoundSlots] = {};
  for (int i = 0; i < kPreloadRaceSoundSlots; ++i) m_Game.apRaceSoundSlots[i] = &raceSounds[i];
  // The scenario sound is named by its unique identifier, not by its place in the descriptor
  // table.
  m_Game.soundIds = {40};
  m_Game.iGameKind = 1;
  m_Game.abRaceInPlay[1] = true;
  SVisualSet dynamicSet;
  dynamicSet.items.resize(1);
  dynamicSet.items[0].iW3ObjectIndex = 2;
  // The list gets the address of a local, so it is emptied below while that local still exists.
  m_Data.m_DynamicVisualSets.Add(&dynamicSet);
  m_Data.m_DamageResistances.Resize(1)->Icon.iTextureIndex = 3;
  // This type is not in the table passed to the preload, so its icon can be requested only through
  // the button registry.
  SEntityType buttonType;
  buttonType.etiIndex = {9, 900};
  buttonType.SelectShell = std::make_unique<SelectShell>();
  buttonType.SelectShell->iIcon = 2;
  m_Buttons.RegisterEntityType(buttonType);
  ASSERT_EQ(m_Buttons.GetRecords().GetCount(), 1);
  ASSERT_EQ(m_Data.PreloadGameResources(m_Game, types.data(), 3), XXX_OK);
  m_Data.m_DynamicVisualSets.DestroyAll();

  // Race marks: race 1 plays, race 0 does not.
  EXPECT_EQ(types[0].ucLoadOnDemand, 0);
  EXPECT_EQ(types[1].ucLoadOnDemand, 1);
  EXPECT_NE(types[0].dwFlags2 & kEntityTypePreloaded, 0u);
  EXPECT_EQ(types[2].dwFlags2 & kEntityTypePreloaded, 0u);
  // One knight object for both types, the head object of the dynamic set,
  // no corpse; the icon loads at the GUI level.
  EXPECT_EQ(m_Services.CountObjectLoads("knight.gobj"), 1);
  EXPECT_EQ(m_Services.CountObjectLoads("head.gobj"), 1);
  EXPECT_EQ(m_Services.CountObjectLoads("corpse.gobj"), 0);
  // The objects behind the two instances are compared, since each requester may have an instance
  // of its own on the one loaded object.
  EXPECT_EQ(types[0].vsDefault.items[0].pObject->pObject, types[1].vsDefault.items[0].pObject->pObject);
  EXPECT_NE(dynamicSet.items[0].pObject, nullptr);
  // The two files are icon.tga from the damage resistance and border.tga from the command button;
  // both are GUI images, which is why each load must show level 4.
  ASSERT_EQ(m_Services.m_TextureLoads.size(), 2u);
  for (const auto& load : m_Services.m_TextureLoads) {
    EXPECT_EQ(load.iLevel, 4);
    EXPECT_TRUE(load.bGui);
    EXPECT_EQ(load.pSource, &m_Data.m_GuiSource);
  }
  EXPECT_EQ(m_Data.m_DamageResistances.GetAt(0)->Icon.pTexture, m_Services.FakeTexture("icon.tga"));
  EXPECT_EQ(m_Buttons.GetRecords()[0]->pImage, m_Services.FakeTexture("border.tga"));
  // Sounds: the fixed one, the race-1 music, the scenario's, and the types'.
  std::vector<std::string> files;
  for (const auto& load : m_Services.m_SampleLoads) files.push_back(load.strName);
  // Sorting makes the check independent of load order. Comparing whole lists also catches a file
  // loaded twice and an unwanted one, such as music0.wav or die.wav.
  std::sort(files.begin(), files.end());
  const std::vector<std::string> expected = {"fixed.wav", "garrison.wav", "music1.wav", "scenario.wav", "select.wav"};
  EXPECT_EQ(files, expected);
  EXPECT_EQ(m_Usage.m_iReleases, 1);
  // The numbers are distinct files, not slots: knight and head for the objects, border and icon
  // for the textures, then the two objects again. The sounds report no phase.
  const std::vector<std::string> phases = {"Loading objects 2", "Loading textures 2", "Finalizing objects 2"};
  EXPECT_EQ(m_Progress.m_Lines, phases);
}

}  // namespace

namespace {

TEST_F(CGamePreloadTest, AnObjectOutsideAPreloadLoadsAtTheWorldLevelOrGivesTheDefault) {
  EXPECT_EQ(m_Data.LoadObjectInstance("knight.gobj", 2), nullptr);  // no services yet
  SetPreloadServices(&m_Services);
  // World level 3 differs from the fixture's 1, so the level recorded with the load must come from
  // this call.
  m_Data.SetTextureLevels(3, 0, 4);
  g_bLoadDynamic = 1;
  m_Services.m_MissingFiles.insert("gone.gobj");
  CW3ObjectInstance* knight = m_Data.LoadObjectInstance("knight.gobj", 2);
  CW3ObjectInstance* gone = m_Data.LoadObjectInstance("gone.gobj", 2);
  // Reset before the assertions: a failed ASSERT leaves the test at once, and the global pointer
  // would then outlive the fixture's services.
  SetPreloadServices(nullptr);
  ASSERT_NE(knight, nullptr);
  EXPECT_EQ(knight->pObject, m_Services.FakeObject("knight.gobj"));
  EXPECT_EQ(knight->lUserValue, 2);
  ASSERT_NE(gone, nullptr);
  EXPECT_EQ(gone->pObject, m_Services.DefaultObject());
  // The requested animation 2 is not carried over to the default object.
  EXPECT_EQ(gone->lUserValue, 0);
  ASSERT_EQ(m_Services.m_ObjectLoads.size(), 2u);
  EXPECT_EQ(m_Services.m_ObjectLoads[0].pSource, &m_Data.m_SeasonSource);
  EXPECT_EQ(m_Services.m_ObjectLoads[0].pParticleSource, &m_Data.m_ParticleSource);
  EXPECT_TRUE(m_Services.m_ObjectLoads[0].bDynamic);
  EXPECT_EQ(m_Services.m_ObjectLoads[0].iTextureLevel, 3);
  // Each call sets the world level 3 for its load and then 1, also when the file is missing. That
  // 1 is none of the three levels set in this test.
  EXPECT_EQ(m_Services.m_TextureLevels, (std::vector<int>{3, 1, 3, 1}));
  // Only the loaded object is realised.
  EXPECT_EQ(m_Services.m_Realized, std::vector<std::string>{"knight.gobj"});
}

}  // namespace

#include <cctype>
#include <fstream>
#include <iterator>

#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/tables/tests/GameOrcTestSupport.h"

#include "VornaTestPaths.h"

namespace {

// The sample data set's "Game.orc" (its readable source), preloaded whole:
// every file it names for the collected types loads exactly once.
TEST(SampleDataPreloadTest, EveryFileTheSampleDataNamesLoadsOnce) {
  // This test has no fixture, so it keeps its own guard; it must come before the assignments that
  // follow.
  CLoadSwitches switches;
  g_bLoadDynamic = 0;
  g_bLoadEntityHeads = 1;
  g_bLoadTilesetTextures = 1;
  const std::string source = VornaGameXmlPath();
  std::ifstream in(source, std::ios::binary);
  // The extra parentheses around the first iterator keep the line from being parsed as a function
  // declaration.
  const Bytes xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CGameData data;
  auto table = std::make_unique<CEntityTypeTable>();
  // The raw pointer is taken before ownership moves into data, and is valid only as long as data
  // keeps this table.
  CEntityTypeTable* types = table.get();
  data.SetEntityTypes(std::move(table));
  data.Reset(GAMEDATA_LOAD_TABLES | GAMEDATA_LOAD_ENTITY_TYPES);
  ASSERT_EQ(LoadImage(data, xml, true), 0u) << source;
  ASSERT_GT(types->GetCount(), 0);
  // The table points into data, so it is declared after data and destroyed before it. It is
  // initialised only once the image has been loaded.
  CSoundDescTable sounds(&data.m_SoundEvents);
  sounds.InitFromGameData(nullptr);
  CFakePreloadServices services;
  CRecordingPreloadProgress progress;
  std::vector<DWORD> usedTerrains;
  SPreloadGame game;
  game.pServices = &services;
  game.pProgress = &progress;
  game.pSounds = &sounds;
  game.iLocalRace = 0;
  game.abRaceInPlay[0] = game.abRaceInPlay[1] = game.abRaceInPlay[2] = true;
  game.pUsedTerrainIds = &usedTerrains;
  game.iMapCount = 1;
  // Listing each type's identifier lets class 3 types through as well, since those are needed only
  // when listed. The check at the end relies on this, as it expects the mark on each type.
  for (int i = 0; i < types->GetCount(); ++i) game.entityTypeIds.push_back(types->GetAt(i)->etiIndex.dwUniqueId);
  // The preload takes a first element and a count, so the table's entries must lie next to each
  // other in memory.
  ASSERT_EQ(data.PreloadGameResources(game, types->GetAt(0), types->GetCount()), XXX_OK);

  auto lower = [](std::string text) {
    // The cast matters: tolower is undefined for negative values, which a plain char can hold for
    // non-ASCII text.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  std::map<std::string, int> objects;
  std::map<std::string, int> textures;
  std::map<std::string, int> samples;
  // Names are counted in lower case, so "A.gobj" and "a.gobj" add up to 2 and fail the check, as
  // one file requested in two spellings must load once.
  for (const auto& load : services.m_ObjectLoads) ++objects[lower(load.strName)];
  for (const auto& load : services.m_TextureLoads) ++textures[lower(load.strName)];
  for (const auto& load : services.m_SampleLoads) ++samples[lower(load.strName)];
  // Without these two checks the loops below would also pass if nothing had been loaded.
  EXPECT_FALSE(objects.empty());
  EXPECT_FALSE(textures.empty());
  // (The sample data's sound events are the menu's; its types name none.)
  for (const auto* files : {&objects, &textures, &samples}) {
    for (const auto& [name, count] : *files) EXPECT_EQ(count, 1) << name;
  }
  const std::vector<std::string> phases = {"Loading objects " + std::to_string(objects.size()),
                                           "Loading textures " + std::to_string(textures.size()),
                                           "Finalizing objects " + std::to_string(objects.size())};
  EXPECT_EQ(progress.m_Lines, phases);
  // Every item of every type's default look has its object.
  for (int i = 0; i < types->GetCount(); ++i) {
    const SEntityType& type = *types->GetAt(i);
    EXPECT_NE(type.dwFlags2 & kEntityTypePreloaded, 0u) << type.szName.GetText();
    for (const SVisualItem& item : type.vsDefault.items) {
      // An index of 0 or less names no object, so such items are left out of the check.
      if (item.iW3ObjectIndex > 0) {
        EXPECT_NE(item.pObject, nullptr) << type.szName.GetText();
      }
    }
  }
}

}  // namespace
