// The open scenario's graphics: the global types' models are loaded past
// the variant mark the editor's set-up puts into their second flag word,
// and the players' records of the types take them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "editor/data/EditorEntityTypes.h"
#include "editor/data/ScenarioResources.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorWorldSetup.h"
#include "gamedata/entities/FootprintShells.h"
#include "gamedata/preload/tests/FakePreloadServices.h"
#include "gamedata/tables/GameDataTables.h"
#include "world/entities/EntityTypeHash.h"
#include "world/entities/EntityTypes.h"

namespace {

class CNoEngineLoader : public IScenarioResourceLoader {
 public:
  const char* GetTilesetName(DWORD) override { return nullptr; }
  void LoadTilesetTextures(const STilesetFolders&, SEntityType*, int) override {}
  void UnloadTilesetTextures(DWORD) override {}
  void RequestMapResources(CMap&, CResourceCollector&) override {}
  void FinishMap(CMap&) override {}
};

class EditorDocumentResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseScenarioResources(nullptr);
    tables.m_ObjectPaths.Add(CXxxString("hut.gobj"));
    tables.m_ObjectPaths.Add(CXxxString("knight.gobj"));
    tables.m_ObjectPaths.Add(CXxxString("banner.gobj"));
    types.resize(6);
    for (int i = 1; i <= 5; ++i) types[static_cast<size_t>(i)].etiIndex.dwUniqueId = 7400u + static_cast<DWORD>(i);
    // 3: a named building with a footprint (the set-up marks it for its
    // variant list); 4: a unit without one; 5: a type past the default
    // object limit by the game data's own word.
    types[3].szName = "Hut";
    types[3].SquareBaseShell = std::make_unique<SquareBaseShell>();
    Show(types[3], 1);
    Show(types[4], 2);
    types[5].szName = "Banner";
    types[5].SquareBaseShell = std::make_unique<SquareBaseShell>();
    types[5].dwFlags2 = kEditorVariantFlag2;
    Show(types[5], 3);
    SetGlobalEntityTypes(types.data(), 5);
    ASSERT_EQ(EditorSetupWorld(), 0);
    InitEditorPlayerTypeTables();
    setup.pLoader = &loader;
    setup.collector.pServices = &services;
    setup.collector.pTables = &tables;
  }
  void TearDown() override {
    ReleaseEditorPlayerTypeTables();
    FreeGlobalTypes();
    FreeEntityTypeHash();
    SetGlobalEntityTypes(nullptr, 0);
    ReleaseScenarioResources(nullptr);
  }

  static void Show(SEntityType& type, LONG objectIndex) {
    SVisualItem& item = type.vsDefault.items.emplace_back();
    item.iW3ObjectIndex = objectIndex;
  }

  std::vector<SEntityType> types;
  CFakePreloadServices services;
  CGameDataTables tables;
  CNoEngineLoader loader;
  SScenarioResourceSetup setup;
};

TEST_F(EditorDocumentResourcesTest, ATypeWithTheSetUpsVariantMarkGetsItsModel) {
  ASSERT_NE(types[3].dwFlags2 & kEditorVariantFlag2, 0u);
  ASSERT_EQ(EditorLoadTypeResources(setup), XXX_OK);
  EXPECT_EQ(services.CountObjectLoads("hut.gobj"), 1);
  EXPECT_EQ(services.CountObjectLoads("knight.gobj"), 1);
  ASSERT_NE(types[3].vsDefault.GetFirst(), nullptr);
  EXPECT_NE(types[3].vsDefault.GetFirst(), services.GetDefaultInstance());
  // The mark is back where the set-up put it.
  EXPECT_NE(types[3].dwFlags2 & kEditorVariantFlag2, 0u);
  // The game data's own mark still sends its type to the default object.
  EXPECT_EQ(services.CountObjectLoads("banner.gobj"), 0);
  EXPECT_EQ(types[5].vsDefault.GetFirst(), services.GetDefaultInstance());
  EXPECT_NE(types[5].dwFlags2 & kEditorVariantFlag2, 0u);
}

TEST_F(EditorDocumentResourcesTest, ThePlayersRecordsTakeTheLoadedModels) {
  const SEntityType* own = GetEditorPlayerEntityType(2, 4);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->vsDefault.GetFirst(), nullptr);
  ASSERT_EQ(EditorLoadTypeResources(setup), XXX_OK);
  for (int slot : {0, 2, 13}) {
    for (int index : {3, 4}) {
      const SEntityType* record = GetEditorPlayerEntityType(slot, index);
      ASSERT_NE(record, nullptr);
      EXPECT_EQ(record->vsDefault.GetFirst(), types[static_cast<size_t>(index)].vsDefault.GetFirst())
          << "slot " << slot << " type " << index;
      EXPECT_EQ(record->ucOwner, slot);
    }
  }
}

TEST_F(EditorDocumentResourcesTest, AFailingLoadKeepsTheMarksAndLeavesThePlayersRecords) {
  services.m_dwLoaderFailure = 0x80070002u;
  services.m_strLoaderFailureName = "hut.gobj";
  EXPECT_EQ(EditorLoadTypeResources(setup), 0x80070002u);
  EXPECT_NE(types[3].dwFlags2 & kEditorVariantFlag2, 0u);
  EXPECT_EQ(GetEditorPlayerEntityType(1, 4)->vsDefault.GetFirst(), nullptr);
}

}  // namespace
