// The objects that saved visual entities name: loaded at game start
// through the device's object manager and given back by the visual entity
// (or attachment) that holds them, so the manager's use counts return to
// what they were.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/objects/W3ObjectManager.h"
#include "engine/objects/tests/W3ObjectFixture.h"
#include "gamedata/tables/GameData.h"
#include "world/visual/W3ObjectUses.h"
#include "world/visual/tests/W3TestGame.h"

namespace {

bool W3otKnown(const char*) { return true; }

class W3EntityObjectsTest : public W3ObjectFixture {
 protected:
  void SetUp() override {
    W3ObjectFixture::SetUp();
    m_Main.Put("unit.gobj", ObjectFileOf(ModelWithValue(1)));
  }
  void TearDown() override {
    g_W3EntityControl.SetDevice(nullptr);
    W3ObjectFixture::TearDown();
  }
  CW3ObjectManager* Manager() { return m_pDevice->GetObjectManager(); }
  // A game whose object source is this device, with the test's folder as
  // the game data's third location.
  std::unique_ptr<CW3TestGame> StartGame() {
    auto game = std::make_unique<CW3TestGame>(std::vector<int>{0, 1, 2}, false);
    g_W3EntityControl.SetDevice(m_pDevice);
    game->Start();
    g_W3ObjectSource.apLocations[2] = &m_Main;
    g_W3ObjectSource.pfnKnownName = &W3otKnown;
    return game;
  }
  CW3Object* LoadUnit() {
    CW3Object* object = nullptr;
    EXPECT_EQ(m_pDevice->LoadObject(&object, &m_Main, "unit.gobj", true, 0, false, nullptr), XXX_OK);
    return object;
  }
  // A soldier whose view shows the object (current and previous animation)
  // with an animation-bound attachment of it; its saved entry.
  std::vector<BYTE> SaveSoldierShowing(CW3TestGame& game, CW3Object* object, EntityId* id) {
    CW3Entity* soldier = game.SpawnVisual(TT_SOLDIER);
    EXPECT_NE(soldier, nullptr);
    *id = soldier->m_Id;
    CW3ObjectInstance* shown = object->AddInstance();
    soldier->m_Views[0].pAnim = shown;
    soldier->m_Views[0].pPrevAnim = shown;
    soldier->NewAttachment(object->AddInstance(), 0, 0)->MarkAnimationBound(1.0f);
    std::vector<BYTE> bytes = CW3TestGame::Save();
    soldier->m_Views[0].pAnim = nullptr;
    soldier->m_Views[0].pPrevAnim = nullptr;
    soldier->m_Attachments.DeleteAll();
    id->Resolve()->pVisual = nullptr;
    return bytes;
  }
};

TEST_F(W3EntityObjectsTest, TheGameStartMakesTheDeviceTheObjectSourceAndTheEndTakesItAway) {
  auto game = StartGame();
  EXPECT_EQ(g_W3ObjectSource.pDevice, m_pDevice);
  EXPECT_EQ(g_W3ObjectSource.apLocations[0], &g_GameData.m_SeasonSource);
  EXPECT_EQ(g_W3ObjectSource.apLocations[1], &g_GameData.m_GuiSource);
  EXPECT_EQ(g_W3ObjectSource.apLocations[3], &g_GameData.m_LanguageSource);
  g_W3EntityControl.EndGame();
  EXPECT_EQ(g_W3ObjectSource.pDevice, nullptr);
  for (CResourceSource* location : g_W3ObjectSource.apLocations) EXPECT_EQ(location, nullptr);
  // Without a device the game start leaves a test's source alone.
  g_W3EntityControl.SetDevice(nullptr);
  CW3TestGame plain({0, 1}, false);
  g_W3ObjectSource.apLocations[1] = &m_Main;
  plain.Start();
  EXPECT_EQ(g_W3ObjectSource.pDevice, nullptr);
  EXPECT_EQ(g_W3ObjectSource.apLocations[1], &m_Main);
}

TEST_F(W3EntityObjectsTest, ALoadedEntityAndItsCopyGiveTheirObjectsBack) {
  auto game = StartGame();
  CW3Object* object = LoadUnit();
  ASSERT_NE(object, nullptr);
  EntityId id;
  const std::vector<BYTE> bytes = SaveSoldierShowing(*game, object, &id);
  ASSERT_EQ(Manager()->GetUseCount(object), 1);

  ASSERT_EQ(CW3TestGame::Load(bytes), 0u);
  CW3Entity* loaded = g_W3EntityControl.FindVisual(id);
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(loaded->m_Views[0].pAnim, nullptr);
  EXPECT_EQ(loaded->m_Views[0].pAnim->pObject, object);
  const std::vector<CW3EntityDummy*> bound = W3Attachments(loaded, kW3AttAnimBound);
  ASSERT_EQ(bound.size(), 1u);
  EXPECT_EQ(bound[0]->pObject->pObject, object);
  // The current and the previous animation and the attachment: one use each.
  EXPECT_EQ(loaded->m_ObjectUses.GetCount(), 2u);
  EXPECT_EQ(bound[0]->Uses.GetCount(), 1u);
  EXPECT_EQ(Manager()->GetUseCount(object), 4);

  // A detached copy keeps the views and the animation-bound attachment:
  // uses of its own, which outlive the source.
  CW3Entity* copy = g_W3EntityControl.AddDetachedCopy(loaded);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Manager()->GetUseCount(object), 7);
  g_W3EntityControl.RemoveVisual(loaded);
  EXPECT_EQ(Manager()->GetUseCount(object), 4);
  EXPECT_EQ(copy->m_Views[0].pAnim->pObject, object);
  // The purge deletes the copy 5,000 ms after its death.
  game->SetTime(copy->m_DeathTime + 5000);
  g_W3EntityControl.Think();
  EXPECT_EQ(g_W3EntityControl.GetDyingList().count, 0);
  EXPECT_EQ(Manager()->GetUseCount(object), 1);

  // Loaded again, the game's end gives everything back.
  ASSERT_EQ(CW3TestGame::Load(bytes), 0u);
  EXPECT_EQ(Manager()->GetUseCount(object), 4);
  g_W3EntityControl.EndGame();
  EXPECT_EQ(Manager()->GetUseCount(object), 1);
  EXPECT_EQ(object->Release(), XXX_OK);
  EXPECT_EQ(Manager()->GetEntryCount(), 0);
}

TEST_F(W3EntityObjectsTest, ADroppedAttachmentGivesItsObjectBack) {
  auto game = StartGame();
  CW3Object* object = LoadUnit();
  EntityId id;
  const std::vector<BYTE> bytes = SaveSoldierShowing(*game, object, &id);
  ASSERT_EQ(CW3TestGame::Load(bytes), 0u);
  CW3Entity* loaded = g_W3EntityControl.FindVisual(id);
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(Manager()->GetUseCount(object), 4);
  W3Attachments(loaded, kW3AttAnimBound)[0]->Stop(kW3FadeAtOnce);
  loaded->DropFinished();
  EXPECT_TRUE(W3Attachments(loaded).empty());
  EXPECT_EQ(Manager()->GetUseCount(object), 3);
  g_W3EntityControl.EndGame();
  EXPECT_EQ(Manager()->GetUseCount(object), 1);
  object->Release();
}

TEST_F(W3EntityObjectsTest, AnEntryCutAfterItsObjectsLeavesNoUseBehind) {
  auto game = StartGame();
  CW3Object* object = LoadUnit();
  EntityId id;
  const std::vector<BYTE> bytes = SaveSoldierShowing(*game, object, &id);
  DWORD tableAt = 0;
  std::memcpy(&tableAt, bytes.data() + 9, 4);
  const std::vector<BYTE> table(bytes.begin() + tableAt, bytes.end());
  // Every cut of the records (the string table kept behind the cut) fails
  // with the code of a cut record, whatever was loaded before the cut.
  int failures = 0;
  for (DWORD cut = 21; cut < tableAt; ++cut) {
    std::vector<BYTE> entry(bytes.begin(), bytes.begin() + cut);
    entry.insert(entry.end(), table.begin(), table.end());
    std::memcpy(entry.data() + 9, &cut, 4);
    id.Resolve()->pVisual = nullptr;
    const DWORD code = CW3TestGame::Load(entry);
    if (code != 0) ++failures;
    EXPECT_TRUE(code == 0 || code == XXX_E_STREAMREAD || code == XXX_E_BADFORMAT) << cut << " " << std::hex << code;
    g_W3EntityControl.EndGame();
    ASSERT_EQ(Manager()->GetUseCount(object), 1) << cut;
    game->Start();
    g_W3ObjectSource.apLocations[2] = &m_Main;
    g_W3ObjectSource.pfnKnownName = &W3otKnown;
  }
  EXPECT_GT(failures, 0);
  object->Release();
  EXPECT_EQ(Manager()->GetEntryCount(), 0);
}

TEST_F(W3EntityObjectsTest, ACopyOfAHolderCountsOnceMoreAndTheLastReleaseDestroysTheObject) {
  CW3Object* object = LoadUnit();
  {
    W3ObjectUses uses;
    uses.Adopt(object);
    W3ObjectUses copy;
    copy.AddUsesOf(uses);
    EXPECT_TRUE(copy.Holds(object));
    EXPECT_EQ(Manager()->GetUseCount(object), 2);
    uses.ReleaseAll();
    EXPECT_EQ(uses.GetCount(), 0u);
    EXPECT_EQ(Manager()->GetUseCount(object), 1);
  }
  EXPECT_EQ(Manager()->GetEntryCount(), 0);
}

}  // namespace
