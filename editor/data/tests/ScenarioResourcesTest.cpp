// Loading the open scenario's resources: each terrain set and each type
// once, the two progress stages of the object loading, and the scenario's
// settings of single types.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "editor/data/ScenarioResources.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/preload/tests/FakePreloadServices.h"
#include "gamedata/tables/GameDataTables.h"
#include "gamedata/tables/ScenarioTypeSettings.h"
#include "world/map/Map.h"
#include "world/map/MapGameData.h"
#include "world/shapes/GridShape.h"

namespace {

// Counts what the loading asks of the engine. Each map asks for the types
// it places (the same one on every map here).
class CCountingLoader : public IScenarioResourceLoader {
 public:
  // An id without a name answers with a null pointer. A found name points into the map's own
  // string, so it stays valid while names is left alone.
  const char* GetTilesetName(DWORD dwTilesetId) override {
    auto it = names.find(dwTilesetId);
    return it != names.end() ? it->second.c_str() : nullptr;
  }
  // Records the set's id and appends its folder names. lastFolders is not cleared between calls,
  // so a test compares it before a second set is loaded.
  void LoadTilesetTextures(const STilesetFolders& folders, SEntityType*, int) override {
    loaded.push_back(folders.dwTilesetId);
    for (const CXxxString& folder : folders.astrFolders) lastFolders.push_back(folder.GetText());
  }
  void UnloadTilesetTextures(DWORD dwTilesetId) override { unloaded.push_back(dwTilesetId); }
  // Stands in for a map's placed entities by passing the same type to the collector for each map,
  // which makes repeated requests for one type visible in the load counts.
  void RequestMapResources(CMap&, CResourceCollector& collector) override {
    ++mapRequests;
    if (placed != nullptr) RequestTypeResources(collector, *placed, false);
  }
  void FinishMap(CMap&) override { ++finished; }

  std::map<DWORD, std::string> names = {{31, "Summer"}, {32, "Winter"}};
  std::vector<DWORD> loaded, unloaded;
  std::vector<std::string> lastFolders;
  SEntityType* placed = nullptr;
  int mapRequests = 0;
  int finished = 0;
};

// The counting stand-in of the document's progress meter: the share
// reached after every step, in percent.
class CCountingMeter : public IEditorProgressMeter {
 public:
  // Adds the share of the stage before to the base, so the percentages run on over the stages.
  // After a first stage of 30 the second one starts at 30, not at 0.
  void BeginStage(const char* pszText, int iPercent, int iSteps) override {
    m_iBase += m_iStage;
    m_iStage = iPercent;
    m_iSteps = iSteps;
    m_iDone = 0;
    stages.push_back(pszText);
  }
  void Step() override {
    ++m_iDone;
    // Integer arithmetic: a stage of 30 with three steps reaches 10, 20 and 30 above the base. A
    // stage without steps counts as its whole share, which also avoids a division by zero.
    reached.push_back(m_iBase + (m_iSteps > 0 ? m_iStage * m_iDone / m_iSteps : m_iStage));
  }
  std::vector<std::string> stages;
  std::vector<int> reached;

 private:
  int m_iBase = 0, m_iStage = 0, m_iSteps = 0, m_iDone = 0;
};

// The loaded terrain set is remembered outside the setup object, so the fixture releases it before
// and after every test. Otherwise a set loaded by one test would make the next one skip its
// texture load.
class ScenarioResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseScenarioResources(nullptr);
    // The order matters to the tests: object index 1 leads to knight.gobj and index 2 to
    // tower.gobj.
    for (const char* path : {"knight.gobj", "tower.gobj", "tree.gobj"}) tables.m_ObjectPaths.Add(CXxxString(path));
    setup.pLoader = &loader;
    setup.pMeter = &meter;
    setup.collector.pServices = &services;
    setup.collector.pTables = &tables;
  }
  void TearDown() override { ReleaseScenarioResources(nullptr); }

  // Gives the type one default visual item that names an object by index. Its pObject is what the
  // loading has to fill in.
  static void Show(SEntityType& type, LONG objectIndex) {
    SVisualItem& item = type.vsDefault.items.emplace_back();
    item.iW3ObjectIndex = objectIndex;
  }

  CFakePreloadServices services;
  CGameDataTables tables;
  CCountingLoader loader;
  CCountingMeter meter;
  SScenarioResourceSetup setup;
  // The maps of the tests keep a pointer to this owner. As a fixture member it outlives the maps,
  // which are locals of the test bodies.
  SMapChainOwner owner;
};

TEST_F(ScenarioResourcesTest, ASecondScenarioOnTheSameTerrainSetLoadsNoTextureAgain) {
  const STilesetRecord summer{31, 0}, winter{32, 0};
  CMap first(16, 16, &owner), second(16, 16, &owner), third(16, 16, &owner);
  first.SetTileset(&summer);
  second.SetTileset(&summer);
  third.SetTileset(&winter);
  setup.maps = {&first};
  ASSERT_EQ(LoadScenarioResources(setup, nullptr, 0), 0u);
  // The shared default folder comes before the set's own, and the same pair follows under high.
  EXPECT_EQ(loader.lastFolders, (std::vector<std::string>{"default\\", "Summer\\", "high\\default\\", "high\\Summer\\"}));
  setup.maps = {&second};
  ASSERT_EQ(LoadScenarioResources(setup, nullptr, 0), 0u);
  EXPECT_EQ(loader.loaded, std::vector<DWORD>{31});
  EXPECT_TRUE(loader.unloaded.empty());
  // With two maps the first in the list decides the set: winter (32) is loaded and summer (31) is
  // unloaded, although the second map still uses summer.
  setup.maps = {&third, &first};
  ASSERT_EQ(LoadScenarioResources(setup, nullptr, 0), 0u);
  EXPECT_EQ(loader.loaded, (std::vector<DWORD>{31, 32}));
  EXPECT_EQ(loader.unloaded, std::vector<DWORD>{31});
  EXPECT_EQ(GetSelectedTilesetFolders().dwTilesetId, 32u);
  // One call for each map of each load: 1 + 1 + 2 = 4. The second load counts too, even though it
  // loaded no textures.
  EXPECT_EQ(loader.finished, 4);
  // Releasing with a loader unloads the current set, here 32, and puts the selected id back to 0.
  ReleaseScenarioResources(&loader);
  EXPECT_EQ(loader.unloaded, (std::vector<DWORD>{31, 32}));
  EXPECT_EQ(GetSelectedTilesetFolders().dwTilesetId, 0u);
}

TEST_F(ScenarioResourcesTest, ATypeOfSeveralMapsIsRequestedOnce) {
  std::vector<SEntityType> types(2);
  Show(types[0], 1);
  Show(types[1], 2);
  // If the loading honoured this old mark, the type would be passed over and knight.gobj would
  // show 0 loads instead of 1.
  types[0].dwFlags2 = kTypeResourcesRequested;  // left from an earlier load
  loader.placed = &types[0];
  CMap a(16, 16, &owner), b(16, 16, &owner);
  // types[0] can be asked for three times, by both maps and through the type array. types[1] is
  // placed on no map and is reached through the array alone.
  setup.maps = {&a, &b};
  ASSERT_EQ(LoadScenarioResources(setup, types.data(), 2), 0u);
  EXPECT_EQ(loader.mapRequests, 2);
  EXPECT_EQ(services.CountObjectLoads("knight.gobj"), 1);
  EXPECT_EQ(services.CountObjectLoads("tower.gobj"), 1);
  EXPECT_NE(types[0].vsDefault.items[0].pObject, nullptr);
  EXPECT_NE(types[0].dwFlags2 & kTypeResourcesRequested, 0u);
}

// The item names index 1, which would be knight.gobj, yet that file is not loaded. The item
// receives the services' default instance, so its object pointer does not stay null.
TEST_F(ScenarioResourcesTest, TypesPastTheVisualLimitTakeTheDefaultObject) {
  std::vector<SEntityType> types(1);
  Show(types[0], 1);
  types[0].dwFlags2 = 0x80u << 8;  // (0x80 | 0x20) = 160
  setup.maps = {};
  ASSERT_EQ(LoadScenarioResources(setup, types.data(), 1), 0u);
  EXPECT_EQ(services.CountObjectLoads("knight.gobj"), 0);
  EXPECT_EQ(types[0].vsDefault.items[0].pObject, services.GetDefaultInstance());
}

TEST_F(ScenarioResourcesTest, ObjectLoadingRunsTwoStagesOfThirtyPercent) {
  std::vector<SEntityType> types(3);
  Show(types[0], 1);
  Show(types[1], 2);
  Show(types[2], 3);
  ASSERT_EQ(LoadScenarioResources(setup, types.data(), 3), 0u);
  EXPECT_EQ(meter.stages, (std::vector<std::string>{"Loading objects", "Finalizing objects"}));
  // Each stage has three steps of 30 / 3 = 10 percent. The second starts from the 30 the first has
  // reached and so ends at 60.
  EXPECT_EQ(meter.reached, (std::vector<int>{10, 20, 30, 40, 50, 60}));
  // The editor's build sets no compression switch around the textures and
  // loads no sounds.
  EXPECT_TRUE(services.m_Compress.empty());
  EXPECT_TRUE(services.m_SampleLoads.empty());
}

// The loader's code comes back unchanged, and the map is not finished after the failure.
TEST_F(ScenarioResourcesTest, AFailingObjectLoadEndsTheLoading) {
  std::vector<SEntityType> types(1);
  Show(types[0], 1);
  services.m_dwLoaderFailure = 0x80070002u;
  services.m_strLoaderFailureName = "knight.gobj";
  CMap map(16, 16, &owner);
  setup.maps = {&map};
  EXPECT_EQ(LoadScenarioResources(setup, types.data(), 1), 0x80070002u);
  EXPECT_EQ(loader.finished, 0);
}

// A settings block of chunks: per type block 10 with the unique id (10)
// and the always-load byte (15).
std::vector<BYTE> SettingsBlock(const std::vector<std::pair<DWORD, BYTE>>& entries) {
  // Writes the archive into memory and returns a copy of its bytes, since the stream's buffer goes
  // away with the stream. The archive is closed before the bytes are taken.
  CMemoryStream s;
  s.OpenWrite(0, 256);
  s.Open(STREAM_WRITE);
  CChunkArchive a(&s);
  a.WriteHeader();
  for (const auto& [id, always] : entries) {
    a.BeginBlock(kTypeSettingsBlockId);
    a.WriteChunk(10, &id, 4);
    a.WriteChunk(15, &always, 1);
    a.EndBlock();
  }
  a.Close();
  return std::vector<BYTE>(s.GetBuffer(), s.GetBuffer() + s.GetSize());
}

// One table serves all the calls in turn, so each expectation also depends on what the call before
// left behind.
TEST(EditorTypeSettings, UnknownTypesSkipTheirLeavesAndDamageIsRefused) {
  CEntityTypeTable table;
  table.Types().resize(kReservedEntityTypes + 2);
  table.Types()[3].etiIndex.dwUniqueId = 100;
  table.Types()[4].etiIndex.dwUniqueId = 200;
  // The default follows this bit of the type's own flags: type 200 falls back to 1, type 100 to 0.
  table.Types()[4].dwFlags = 1u << 25;
  // 7 is neither default nor setting, so a value that the call fails to reset is noticed.
  for (SEntityType& t : table.Types()) t.bDwFlagsBit25 = 7;

  // Id 999 belongs to no type here. Its always-load byte of 1 must not land on type 100, which has
  // to end at its default 0.
  std::vector<BYTE> unknown = SettingsBlock({{999, 1}});
  ASSERT_EQ(ApplyEntityTypeSettings(table, unknown.data(), static_cast<DWORD>(unknown.size())), 0u);
  EXPECT_EQ(table.Types()[3].bDwFlagsBit25, 0);
  EXPECT_EQ(table.Types()[4].bDwFlagsBit25, 1);

  // The unknown block comes first, to show that reading goes on behind it and still reaches the
  // block of type 100.
  std::vector<BYTE> known = SettingsBlock({{999, 1}, {100, 1}});
  ASSERT_EQ(ApplyEntityTypeSettings(table, known.data(), static_cast<DWORD>(known.size())), 0u);
  EXPECT_EQ(table.Types()[3].bDwFlagsBit25, 1);
  EXPECT_EQ(table.Types()[4].bDwFlagsBit25, 1);

  // No block: every type back at its defaults.
  ASSERT_EQ(ApplyEntityTypeSettings(table, nullptr, 0), 0u);
  EXPECT_EQ(table.Types()[3].bDwFlagsBit25, 0);

  // Cut inside the second block: refused, the types reset and the first
  // block's setting kept.
  std::vector<BYTE> cut = SettingsBlock({{100, 1}, {200, 0}});
  cut.resize(cut.size() - 4);
  EXPECT_EQ(ApplyEntityTypeSettings(table, cut.data(), static_cast<DWORD>(cut.size())), XXX_E_BADFORMAT);
  EXPECT_EQ(table.Types()[3].bDwFlagsBit25, 1);
  // Input that is no archive at all is refused as well, but the reset has already happened: type
  // 100 drops from 1 to its default 0.
  const BYTE notArchive[] = {1, 2, 3};
  EXPECT_EQ(ApplyEntityTypeSettings(table, notArchive, sizeof(notArchive)), XXX_E_BADFORMAT);
  EXPECT_EQ(table.Types()[3].bDwFlagsBit25, 0);
}

TEST(EditorWorldGrid, ShapeTableOfTwelveHundredFiftyNumberedShapes) {
  InitEditorWorldGrid();
  // Stops the test here when there is no table, as the loops below index straight into it.
  ASSERT_NE(g_GridShapes, nullptr);
  for (int n = 0; n < kGridShapeTableSize; ++n) {
    const CGridShape& shape = g_GridShapes[n];
    ASSERT_EQ(shape.iNumber, n);
    EXPECT_EQ(shape.bWantsRangeVector, n < 16 ? 1 : 0) << n;
  }
  // Squares of sides 1 to 24, then circles of sizes 2 to 25.
  for (int n = 0; n < 24; ++n) {
    EXPECT_EQ(g_GridShapes[n].iKind, GRIDSHAPE_SQUARE) << n;
    // Index n has side n + 1: index 0 covers 1 cell and index 23 covers 24 * 24 = 576.
    EXPECT_EQ(g_GridShapes[n].iNumCells, (n + 1) * (n + 1)) << n;
    EXPECT_EQ(g_GridShapes[24 + n].iKind, GRIDSHAPE_DIAMOND) << n;
  }
  for (int n = 96; n < 100; ++n) EXPECT_EQ(g_GridShapes[n].iKind, GRIDSHAPE_BOX) << n;
  // The table is global, so the test gives it back itself.
  FreeGridShapes();
}

TEST(EditorWorldGrid, FourNeighbourOffsets) {
  const SNeighbourOffset* offsets = InitNeighbourOffsets();
  // The order is part of the contract: entries 0 and 2 are opposite directions, and so are 1 and
  // 3.
  const SNeighbourOffset expected[] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
  for (int i = 0; i < kNeighbourOffsetCount; ++i) {
    EXPECT_EQ(offsets[i].sX, expected[i].sX) << i;
    EXPECT_EQ(offsets[i].sY, expected[i].sY) << i;
  }
}

}  // namespace
