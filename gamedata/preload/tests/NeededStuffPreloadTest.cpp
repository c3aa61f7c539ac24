// The game start's preload through LoadNeededStuff: the needed types of the
// global table load each named file once, the load screen sees the three
// phases, and a failing object loader fails the start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "gameserver/players/PlayerRecords.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/preload/GamePreload.h"
#include "gamedata/preload/tests/FakePreloadServices.h"
#include "gamedata/sounds/SoundDescTable.h"
#include "gamedata/tables/CommandButtonRegistry.h"
#include "gamedata/tables/GameData.h"
#include "world/entities/EntityItemRegistry.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/NeededTypes.h"

namespace {

// Types 1 .. 3 (unique ids 101 .. 103): player 3 starts with type 1, which
// produces type 2; both show "knight.gobj" and select with sound 10; type 3
// (class 3, not listed) shows "tree.gobj" and is not needed.
class CNeededStuffPreloadTest : public ::testing::Test {
 protected:
  // Objects are named by position in the global path list, counted from 1, so index 1 is
  // "knight.gobj" and index 2 is "tree.gobj". The tables and globals are filled before the start
  // is described, since the start only names a player and a unique id and the rest is looked up
  // through them.
  void SetUp() override {
    m_ucSavedDynamic = g_bLoadDynamic;
    g_bLoadDynamic = 0;
    // The path list is a process-wide global, so its old content is copied aside before it is
    // emptied, and TearDown assigns it back. Saving after DestroyAll would restore an empty list.
    m_SavedObjects.Assign(g_GameData.m_ObjectPaths);
    g_GameData.m_ObjectPaths.DestroyAll();
    g_GameData.m_ObjectPaths.Add(CXxxString("knight.gobj"));
    g_GameData.m_ObjectPaths.Add(CXxxString("tree.gobj"));
    for (WORD i = 1; i <= 3; ++i) {
      SEntityType& type = m_Types[i];
      type.etiIndex = {i, 100u + i};
      type.cType = i == 3 ? 3 : 5;
      type.dwRaceUniqueId = kPreloadRaceIds[0];
      type.vsDefault.items.resize(1);
      type.vsDefault.items[0].iW3ObjectIndex = i == 3 ? 2 : 1;
      type.SelectShell = std::make_unique<SelectShell>();
      type.SelectShell->wSelectSound = 1;  // the descriptor 10, the first
    }
    m_Types[1].ProduceShell = std::make_unique<ProduceShell>();
    m_Types[1].ProduceShell->produceableTypes.resize(1);
    // Index and unique id must name the same entry: 2 and 102 are what the loop above gave the
    // second type.
    m_Types[1].ProduceShell->produceableTypes[0].eti = {2, 102};
    // The global table gets the address of the vector's storage, so m_Types must not be resized
    // while it is set. The count is 3 although the vector holds four elements, because element 0
    // is only a placeholder.
    SetGlobalEntityTypes(m_Types.data(), 3);
    ResetPlayerRecords();
    g_aPlayerRecords[3].dwFlags |= kPlayerFlagActive;
    GetEntityItemRegistry().Reset();

    SoundDesc desc;
    desc.dwUniqueId = 10;
    desc.sounds.Add(SSoundItem())->iSoundIndex = "select.wav";
    m_Events.Add(desc);
    m_Sounds.InitFromGameData(nullptr);

    m_Game.pServices = &m_Services;
    m_Game.pProgress = &m_Progress;
    m_Game.pSounds = &m_Sounds;
    m_Game.pCommandButtons = &m_Buttons;
    m_Game.iLocalRace = 0;
    m_Game.abRaceInPlay[0] = true;
    SetNeededTypesPreload(&m_Game);
    m_Start.types.abActive[3] = true;
    // The start unit is given by unique id, not by index: 101 is type 1. Type 2 becomes needed
    // only through type 1's produce shell.
    m_Start.types.startUnits[3] = {101};
    m_Start.pfnLoadResources = &PreloadNeededTypes;
  }
  void TearDown() override {
    // The preload's game and the entity table are pointers to members of this fixture, so both
    // globals are cleared here, before those members are destroyed.
    SetNeededTypesPreload(nullptr);
    ReleasePlayerEntityTypes();
    ResetPlayerRecords();
    GetEntityItemRegistry().Reset();
    SetGlobalEntityTypes(nullptr, 0);
    g_GameData.m_ObjectPaths.Assign(m_SavedObjects);
    g_bLoadDynamic = m_ucSavedDynamic;
  }

  BYTE m_ucSavedDynamic = 0;
  CXxxDArray<CXxxString> m_SavedObjects;
  // Four elements let types 1 to 3 sit at their own index.
  std::vector<SEntityType> m_Types = std::vector<SEntityType>(4);
  CSoundEventTable m_Events;
  // Built on the address of m_Events, which therefore has to be declared first and so outlives
  // this table.
  CSoundDescTable m_Sounds{&m_Events};
  CCommandButtonRegistry m_Buttons;
  CFakePreloadServices m_Services;
  CRecordingPreloadProgress m_Progress;
  SPreloadGame m_Game;
  SNeededStuffStart m_Start;
};

TEST_F(CNeededStuffPreloadTest, EveryFileTheNeededTypesNameLoadsOnceAndTheLoadScreenSeesThePhases) {
  CEntityCollection collection;
  // LoadNeededStuff reaches the resource loading through m_Start.pfnLoadResources, and that
  // function works on the game registered in SetUp.
  ASSERT_EQ(collection.LoadNeededStuff(m_Start), XXX_OK);
  EXPECT_TRUE(collection.IsLoaded());
  EXPECT_EQ(m_Services.CountObjectLoads("knight.gobj"), 1);
  EXPECT_EQ(m_Services.CountObjectLoads("tree.gobj"), 0);
  EXPECT_EQ(m_Types[3].vsDefault.items[0].pObject, nullptr);
  ASSERT_NE(m_Types[1].vsDefault.items[0].pObject, nullptr);
  // The two types hold the same loaded object behind their items, which is how one read of the
  // file serves both.
  EXPECT_EQ(m_Types[1].vsDefault.items[0].pObject->pObject, m_Types[2].vsDefault.items[0].pObject->pObject);
  ASSERT_EQ(m_Services.m_SampleLoads.size(), 1u);
  EXPECT_EQ(m_Services.m_SampleLoads[0].strName, "select.wav");
  EXPECT_FALSE(m_Services.m_SampleLoads[0].bDynamic);
  // The two select shells request the descriptor's item: two references.
  EXPECT_EQ(m_Services.m_SampleRefs[m_Services.FakeSample("select.wav")], 2);
  const std::vector<std::string> phases = {"Loading objects 1", "Loading textures 0", "Finalizing objects 1"};
  EXPECT_EQ(m_Progress.m_Lines, phases);
  // One step per object loaded, per texture and per object finalized: 1 + 0 + 1 = 2. The loaded
  // sample adds none.
  EXPECT_EQ(m_Progress.m_iSteps, 2);
  // The usage table is the preload's only for the call.
  EXPECT_EQ(m_Game.pUsage, nullptr);
}

TEST_F(CNeededStuffPreloadTest, TheObjectLoadersFailureFailsTheStart) {
  m_Services.m_dwLoaderFailure = 0x80048008u;
  m_Services.m_strLoaderFailureName = "knight.gobj";
  CEntityCollection collection;
  // The loader's code comes back unchanged through the collector and the callback. The collection
  // then stays unloaded and player 3 is left without entity types.
  EXPECT_EQ(collection.LoadNeededStuff(m_Start), 0x80048008u);
  EXPECT_FALSE(collection.IsLoaded());
  EXPECT_EQ(g_aPlayerRecords[3].pEntityTypes, nullptr);
}

}  // namespace
