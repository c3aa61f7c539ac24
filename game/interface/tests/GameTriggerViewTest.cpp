// What the interface does with the trigger actions that change only one
// machine's view: a transmission's sound mix and its return, its length
// read from the sound file alone, its talking portrait, and another
// player's selection sent to the peers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/objects/W3Object.h"
#include "game/interface/GameTriggerPresentation.h"
#include "game/interface/GameTriggerView.h"
#include "game/interface/UiCommander.h"
#include "game/interface/tests/GameUiTestSupport.h"
#include "game/panels/UnitPortrait.h"
#include "game/panels/tests/PortraitHeadSupport.h"
#include "game/players/Player.h"
#include "game/session/GameMessageDispatch.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/sounds/SoundDescTable.h"
#include "gui/GuiTextureCache.h"
#include "net/NetGameMessages.h"
#include "net/NetGamePeer.h"
#include "platform/win32/Win32Time.h"
#include "sound/SoundInterface.h"
#include "sound/engine/tests/HandMadeSoundFiles.h"
#include "sound/engine/tests/SoundEngineFixture.h"
#include "triggers/TriggerPresentation.h"
#include "triggers/TriggerTransmission.h"
#include "triggers/TriggerViewActions.h"
#include "triggers/tests/TriggerWorldSupport.h"
#include "world/entities/EntityTypes.h"

namespace {

TEST(GameTriggerView, ATransmissionMixesTheSoundGroupsUntilItsEnd) {
  const LONG groups[] = {0, 3, 5, 7, 1};
  float before[5] = {};
  for (int i = 0; i < 5; ++i) {
    se::g_Interface.SetGroupVolume(groups[i], 0.5f, 0);
    before[i] = se::g_Interface.GetGroupVolume(groups[i]);
  }
  STriggerTransmissionShow show;
  show.iTotalMs = 4200;
  show.bLast = true;
  show.iSound = 3;
  show.iVariant = 1;
  ShowGameTransmission(show);
  // The sound plays the entry whose length was counted, cross-faded.
  EXPECT_EQ(se::g_Interface.GetRecordedCalls().back(), "transmission 3 1 500");
  // A second one while the mode is on keeps the volumes it found first.
  ShowGameTransmission(show);
  const float mixed[5] = {0.75f, 0.75f, 0.75f, 1.0f, 0.5f};
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(se::g_Interface.GetGroupVolume(groups[i]), mixed[i]) << groups[i];
  ASSERT_TRUE(GetGameTransmissionMix().bOn);
  // Not yet over: nothing changes; over: the volumes come back.
  const DWORD end = GetGameTransmissionMix().dwEndTick;
  StepGameTransmissionMix(end - 1);
  EXPECT_TRUE(GetGameTransmissionMix().bOn);
  StepGameTransmissionMix(end);
  EXPECT_FALSE(GetGameTransmissionMix().bOn);
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(se::g_Interface.GetGroupVolume(groups[i]), before[i]) << groups[i];
  se::g_Interface.ResetScenarioSounds();
}

// The length of a transmission comes from its sample's file through the
// installed reader: no sound device or sample store takes part, so a
// machine without sound splits the trigger where one with sound does.
TEST(GameTriggerView, ATransmissionIsAsLongAsItsSoundFileWithoutASoundDevice) {
  soundenginetest::CCountingSource files;
  // 33,600 bytes at 8,000 bytes a second: 4,200 ms.
  files.Add("Sounds\\Speech.wav", soundfiletest::HandMadeWave(33600));
  files.Add("Sounds\\Noise.wav", std::vector<BYTE>{'R', 'I', 'F', 'F', 0, 0, 0, 0});
  CSoundDescTable table(nullptr);
  for (const char* name : {"Sounds\\Speech.wav", "Sounds\\Noise.wav", "Sounds\\Missing.wav"}) {
    SSoundItem item;
    item.iSoundIndex = name;
    table.CreateSound()->AppendSound(item);
  }
  InstallGameTriggerView(true);
  g_pfnTriggerShowTransmission = nullptr;
  SetGameTriggerSampleSource(&files);
  SetTriggerSoundTable(&table);
  TriggerTransmissionState& state = GetTriggerTransmissionState();
  state = TriggerTransmissionState{};
  EXPECT_EQ(PerformTriggerTransmission(false, 1, 0, "", 0, false, false), 4200);
  state.iDelayMs = 1000;
  state.dwFlags |= kTransmissionDelaySet;
  EXPECT_EQ(PerformTriggerTransmission(false, 1, 0, "", 0, false, false), 5200);
  // A file no sample kind takes, a missing file and ids outside the table
  // count 0 ms; a duration given holds over the file's.
  struct Case {
    LONG sound;
    LONG duration;
    LONG total;
  };
  for (const Case& c : {Case{2, 0, 0}, Case{3, 0, 0}, Case{4, 0, 0}, Case{0, 0, 0}, Case{1, 700, 700}}) {
    EXPECT_EQ(PerformTriggerTransmission(false, c.sound, 0, "", c.duration, false, false), c.total) << c.sound;
  }
  EXPECT_EQ(files.References("Sounds\\Speech.wav"), 0);
  state = TriggerTransmissionState{};
  SetTriggerSoundTable(nullptr);
  SetGameTriggerSampleSource(nullptr);
  InstallGameTriggerView(false);
}

// ---- The talking portrait of a transmission.

constexpr char kHeadFile[] = "Models\\KeeperHead.gobj";
// Type 2 has a head, type 3 none.
constexpr LONG kKeeper = 2;
constexpr LONG kStone = 3;

class GameTriggerPortraitTest : public gameui_test::GameUiFixture {
 protected:
  void SetUp() override {
    GameUiFixture::SetUp();
    m_Files.Put(kHeadFile, portrait_test::PortraitObjectFile({30, 20}));
    ASSERT_GE(static_cast<INT>(GuiLoadObject(&m_pHead, kHeadFile)), 0);
    m_Head.pObject = m_pHead;
    m_Types[kKeeper].szName = "Keeper";
    m_Types[kKeeper].vsHead.items.resize(1);
    m_Types[kKeeper].vsHead.items[0].pObject = &m_Head;
    m_Types[kStone].szName = "Stone";
    m_pSavedTypes = g_pEntityTypes;
    m_wSavedCount = g_wEntityTypeCount;
    SetGlobalEntityTypes(m_Types, 3);
    m_pPresentation = std::make_unique<GameTriggerPresentation>();
    InstallGameTriggerView(true);
    m_dwNow = UnitPortraitCalls().GameTime();
  }
  void TearDown() override {
    InstallGameTriggerView(false);
    for (LONG group : {0, 3, 5, 7}) se::g_Interface.SetGroupVolume(group, 1.0f, 0);
    m_pPresentation.reset();
    for (const char* name : {kTransmissionPortraitName, UNITPORTRAIT_NAME})
      while (CGuiObject* window = GuiGetActiveDesktop()->FindChild(name, false)) delete window;
    SetGlobalEntityTypes(m_pSavedTypes, m_wSavedCount);
    if (m_pHead != nullptr) m_pHead->Release();
    GameUiFixture::TearDown();
  }
  static CUnitPortrait* Window(const char* name) {
    return dynamic_cast<CUnitPortrait*>(GuiGetActiveDesktop()->FindChild(name, false));
  }
  static int WindowsNamed(const char* name) {
    int count = 0;
    CGuiDesktop* desktop = GuiGetActiveDesktop();
    for (INT i = 0; i < desktop->GetChildCount(); ++i)
      if (std::strcmp(desktop->GetChildAt(i)->GetName().GetText(), name) == 0) ++count;
    return count;
  }
  static void Show(bool inGame, LONG type, LONG totalMs, bool last) {
    STriggerTransmissionShow show;
    show.bInGame = inGame;
    show.iPortraitType = type;
    show.iTotalMs = totalMs;
    show.bLast = last;
    ShowGameTransmission(show);
  }

  CW3Object* m_pHead = nullptr;
  CW3ObjectInstance m_Head;
  SEntityType m_Types[4];
  SEntityType* m_pSavedTypes = nullptr;
  WORD m_wSavedCount = 0;
  std::unique_ptr<GameTriggerPresentation> m_pPresentation;
  DWORD m_dwNow = 0;
};

TEST_F(GameTriggerPortraitTest, AnInGameTransmissionMakesItsPortraitWindowAndTalksThere) {
  ASSERT_EQ(Window(kTransmissionPortraitName), nullptr);
  Show(true, kKeeper, 5200, true);
  CUnitPortrait* window = Window(kTransmissionPortraitName);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetObjectRect(), kTransmissionPortraitRect);
  EXPECT_EQ(window->GetWorldObject(), m_pHead);
  EXPECT_TRUE(window->IsTalking());
  EXPECT_EQ(window->GetAnimation(), UNITPORTRAIT_ANIM_TALK);
  EXPECT_EQ(window->GetTalkDuration(), 5200u);
  // Held on the speaker's type for the whole transmission; the last one
  // also closes the window then.
  EXPECT_EQ(window->GetHoldUntil(), m_dwNow + 5200);
  EXPECT_EQ(window->GetHoldType(), &m_Types[kKeeper]);
  EXPECT_EQ(window->GetCloseTime(), m_dwNow + 5200);
  // The next one talks in the same window.
  Show(true, kKeeper, 3000, false);
  EXPECT_EQ(WindowsNamed(kTransmissionPortraitName), 1);
  EXPECT_EQ(Window(kTransmissionPortraitName), window);
  EXPECT_TRUE(window->IsTalking());
  EXPECT_EQ(window->GetTalkDuration(), 3000u);
  EXPECT_EQ(window->GetHoldUntil(), m_dwNow + 3000);
}

TEST_F(GameTriggerPortraitTest, OutOfGameOnlyTheHudPortraitTalks) {
  // No HUD portrait: nothing shows and no window is made.
  Show(false, kKeeper, 4200, false);
  EXPECT_EQ(Window(UNITPORTRAIT_NAME), nullptr);
  EXPECT_EQ(Window(kTransmissionPortraitName), nullptr);
  CUnitPortrait* hud = CreateUnitPortrait(GuiGetActiveDesktop());
  Show(false, kKeeper, 4200, false);
  EXPECT_TRUE(hud->IsTalking());
  EXPECT_EQ(hud->GetTalkDuration(), 4200u);
  // Held a day unless it is the last transmission.
  EXPECT_EQ(hud->GetHoldUntil(), m_dwNow + 86400000u);
  EXPECT_EQ(hud->GetHoldType(), &m_Types[kKeeper]);
  Show(false, kKeeper, 4200, true);
  EXPECT_EQ(hud->GetHoldUntil(), m_dwNow + 4200u);
  EXPECT_EQ(hud->GetCloseTime(), 0u);
  EXPECT_EQ(Window(kTransmissionPortraitName), nullptr);
  // A speaker without a head shows nothing.
  Show(true, kStone, 4200, true);
  EXPECT_EQ(Window(kTransmissionPortraitName), nullptr);
}

// The portrait actions: kind 4 holds the HUD portrait on the type; another
// kind replaces the talking-portrait window with one of the type's head,
// closing and held after the time; the animation action makes it talk
// through its hold.
TEST_F(GameTriggerPortraitTest, ThePortraitActionsHoldTheHudPortraitAndReplaceTheirWindow) {
  // Without a HUD portrait nothing is held.
  ShowIngameUnitPortrait(4, kKeeper, 6, false, false);
  EXPECT_EQ(Window(UNITPORTRAIT_NAME), nullptr);
  CUnitPortrait* hud = CreateUnitPortrait(GuiGetActiveDesktop());
  ShowIngameUnitPortrait(4, kKeeper, 6, false, false);
  EXPECT_EQ(hud->GetHoldUntil(), m_dwNow + 6000u);
  EXPECT_EQ(hud->GetHoldType(), &m_Types[kKeeper]);
  EXPECT_EQ(Window(kTransmissionPortraitName), nullptr);

  // Talking before any window is open does nothing.
  AnimateIngameUnitPortrait(0, 2500);
  ShowIngameUnitPortrait(1, kKeeper, 5, false, false);
  CUnitPortrait* window = Window(kTransmissionPortraitName);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetWorldObject(), m_pHead);
  EXPECT_EQ(window->GetCloseTime(), m_dwNow + 5000u);
  EXPECT_EQ(window->GetHoldUntil(), m_dwNow + 5000u);
  EXPECT_EQ(window->GetHoldType(), &m_Types[kKeeper]);
  EXPECT_FALSE(window->IsTalking());
  AnimateIngameUnitPortrait(0, 2500);
  EXPECT_TRUE(window->IsTalking());
  EXPECT_EQ(window->GetTalkDuration(), 2500u);
  EXPECT_FALSE(hud->IsTalking());

  // The next one replaces it: one window, of a type without a head, which
  // never closes by itself.
  ShowIngameUnitPortrait(2, kStone, 0, false, false);
  EXPECT_EQ(WindowsNamed(kTransmissionPortraitName), 1);
  window = Window(kTransmissionPortraitName);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetWorldObject(), nullptr);
  EXPECT_EQ(window->GetCloseTime(), 0u);
  EXPECT_EQ(window->GetHoldType(), &m_Types[kStone]);
}

// ---- Another player's selection.

class GameTriggerSelectionTest : public TriggerWorldTest {
 protected:
  void SetUp() override {
    TriggerWorldTest::SetUp();
    SetGlobalEntityTypes(w->World().Types().data(), kTestTypeCount);
    m_ucLocal = g_ucLocalPlayerSlot;
    g_ucLocalPlayerSlot = 0;
    CPlayer::InitGame();
    for (int id : {0, 1}) CPlayer::Get(id)->SetExisting(true);
    g_GameMessageDispatcher.Reset();
    g_UiCommander.Reset();
    s_Sent.clear();
    CNetGamePeer::SetMessageSink(&Catch);
    InstallGameTriggerView(true);
  }
  void TearDown() override {
    InstallGameTriggerView(false);
    CNetGamePeer::SetMessageSink(nullptr);
    g_GameMessageDispatcher.Reset();
    g_UiCommander.Reset();
    CPlayer::InitGame();
    g_ucLocalPlayerSlot = m_ucLocal;
    SetGlobalEntityTypes(nullptr, 0);
    TriggerWorldTest::TearDown();
  }
  struct SSent {
    BYTE player;
    std::vector<BYTE> record;
  };
  static void Catch(BYTE player, const BYTE* record, DWORD size, DWORD) {
    s_Sent.push_back({player, std::vector<BYTE>(record, record + size)});
  }
  // The selection message laid out by hand: kind 9, the count (32 bits),
  // then per unit its kind, a zero byte, the slot (16 bits) and the unique
  // number (32 bits).
  static std::vector<BYTE> SelectionBytes(const std::vector<SEntity*>& units) {
    std::vector<BYTE> out{9};
    auto dword = [&out](DWORD v) {
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
    };
    dword(static_cast<DWORD>(units.size()));
    for (const SEntity* unit : units) {
      out.push_back(static_cast<BYTE>(unit->Id.kind));
      out.push_back(0);
      out.push_back(static_cast<BYTE>(unit->Id.wId));
      out.push_back(static_cast<BYTE>(unit->Id.wId >> 8));
      dword(unit->Id.uqId);
    }
    return out;
  }
  // The units in the order the message lists them (null: the record holds
  // others or is not a selection of them).
  static std::vector<SEntity*> ListedOrder(const std::vector<BYTE>& record, const std::vector<SEntity*>& units) {
    std::vector<SEntity*> order;
    for (std::size_t at = 5; at + 8 <= record.size(); at += 8) {
      const WORD slot = static_cast<WORD>(record[at + 2] | record[at + 3] << 8);
      for (SEntity* unit : units)
        if (unit->Id.wId == slot) order.push_back(unit);
    }
    return order;
  }

  static inline std::vector<SSent> s_Sent;
  BYTE m_ucLocal = 0;
};

TEST_F(GameTriggerSelectionTest, AnotherPlayersSelectionIsSentAndTakenOnThatPlayersPeer) {
  std::vector<SEntity*> soldiers;
  for (SHORT x : {20, 21, 22}) soldiers.push_back(Place(TT_SOLDIER, 1, x, 21));
  SEntity* own = Place(TT_SOLDIER, 0, 21, 22);
  for (SEntity* unit : soldiers) ASSERT_NE(unit, nullptr);
  ASSERT_NE(own, nullptr);
  // On player 0's machine: one message of player 1, nothing selected here.
  EXPECT_EQ(TriggerSelectUnits(1, TT_SOLDIER, At(21, 21, 5)), 3);
  ASSERT_EQ(s_Sent.size(), 1u);
  EXPECT_EQ(s_Sent[0].player, 1);
  // The units in the order the place was searched.
  const std::vector<SEntity*> listed = ListedOrder(s_Sent[0].record, soldiers);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_TRUE(std::is_permutation(listed.begin(), listed.end(), soldiers.begin()));
  EXPECT_EQ(s_Sent[0].record, SelectionBytes(listed));
  EXPECT_EQ(g_UiCommander.GetSelection().iCount, 0);
  // Player 1's peer takes it as player 1's selection.
  g_ucLocalPlayerSlot = 1;
  CNetGamePeer peer;
  peer.SetOwnedPlayers(1u << 1);
  peer.SetDispatcher(&g_GameMessageDispatcher);
  const std::vector<BYTE>& record = s_Sent[0].record;
  ASSERT_EQ(peer.DispatchMessage(1, record.data(), static_cast<DWORD>(record.size()), false), 0u);
  const std::vector<EntityId>& selected = g_GameMessageDispatcher.GetSelection(1);
  ASSERT_EQ(selected.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(selected[i].SameEntity(listed[i]->Id)) << i;
  EXPECT_TRUE(g_GameMessageDispatcher.GetSelection(0).empty());
}

}  // namespace
