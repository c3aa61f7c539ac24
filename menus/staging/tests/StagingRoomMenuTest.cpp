// The staging room screen on the recording device with small fixture
// layouts, over the local room and over a loopback pair of managers.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/players/Player.h"
#include "game/settings/GameSettings.h"
#include "gamedata/tables/ColorTable.h"
#include "gamedata/tables/GameData.h"
#include "gui/Gui.h"
#include "core/errors/ResultCodes.h"
#include "gui/controls/GuiProgressBar.h"
#include "ai/AIComponent.h"
#include "core/errors/ErrorMessages.h"
#include "engine/texture/W3Texture.h"
#include "gui/controls/GuiLabel.h"
#include "menus/staging/StagingRoomMenu.h"
#include "menus/tests/MenuTestSupport.h"
#include "net/GameStagingRoom.h"
#include "net/RoomKeys.h"
#include "net/StagingRoomMgr.h"
#include "net/StagingRules.h"
#include "net/tests/StagingRoomFixture.h"
#include "platform/win32/Win32Keyboard.h"

namespace {

class StagingRoomMenuTest : public menus_test::MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    SetPlayerColorTable(&m_Colors.table);
    for (const char* name : {STAGINGROOM_LAN_LAYOUT, STAGINGROOM_INET_LAYOUT})
      m_Files.Put(name, menus_test::SourceBytes("menus/staging/tests/fixtures/Room.xml"));
    for (const char* name : {STAGINGROOM_FORCE_LAYOUT, STAGINGROOM_INET_FORCE_LAYOUT})
      m_Files.Put(name, menus_test::SourceBytes("menus/staging/tests/fixtures/Force.xml"));
    for (const char* name : {STAGINGROOM_ROW_LAYOUT, STAGINGROOM_INET_ROW_LAYOUT})
      m_Files.Put(name, menus_test::SourceBytes("menus/staging/tests/fixtures/Row.xml"));
    CPlayer::SetMaxNumNormalPlayers(8);
    CPlayer::SetTeamGroupCount(1);
    for (const char* race : {"Human", "Beast", "Fallen"}) {
      SRace r;
      std::snprintf(r.szName, sizeof(r.szName), "%s", race);
      g_GameData.m_Races.Add(r);
    }
    SStagingRoomExits exits;
    exits.showLanDesktop = [this] { ++m_nLanDesktop; };
    exits.showSkirmishCreate = [this] { ++m_nSkirmishCreate; };
    exits.endGame = [this] { ++m_nEndGame; };
    SetStagingRoomExits(exits);
  }
  void TearDown() override {
    m_pGuestScreen.reset();
    m_pScreen.reset();
    m_pGuest.reset();
    m_pHost.reset();
    SetStagingRoomExits(SStagingRoomExits{});
    SetPlayerColorTable(nullptr);
    CPlayer::SetMaxNumNormalPlayers(0);
    CPlayer::SetTeamGroupCount(0);
    g_GameData.m_Races.Reset();
    MenuFixture::TearDown();
  }
  // A local room of that many slots and game type, the screen shown on it.
  void OpenLocal(int slots, int type, int teams = 2, int kind = 0, bool skirmish = false) {
    m_pHost = std::make_unique<SStagingSide>(&m_dwNow, "Alda", false);
    m_pHost->UseSlots(slots);
    m_pHost->settings.SetType(type);
    m_pHost->settings.SetNumTeams(teams);
    m_pHost->mgr.SetGameKind(kind);
    ASSERT_EQ(m_pHost->mgr.OpenRoom("Evening", -1, "", false, 0, nullptr), 0u);
    Show(skirmish);
  }
  void Show(bool skirmish = false) {
    m_pScreen = std::make_unique<CStagingRoomMenu>(skirmish, false);
    GuiGetActiveDesktop()->AddChild(m_pScreen.get());
    m_pScreen->AttachToRoom(&m_pHost->mgr);
    m_pScreen->SetVisible(true);
    // The fade between screens would hold the keys.
    g_pGui->m_FadeAnimator.Stop();
  }
  void Pump(int rounds = 8) {
    for (int i = 0; i < rounds; ++i) {
      ++m_dwNow;
      for (SStagingSide* side : {m_pHost.get(), m_pGuest.get()})
        if (side != nullptr) side->mgr.Think();
    }
  }
  // A LAN room hosted by one manager and joined by another on 127.0.0.1,
  // each with its screen.
  void OpenLoopback(int slots, int type) {
    m_pHost = std::make_unique<SStagingSide>(&m_dwNow, "Alda", true);
    m_pGuest = std::make_unique<SStagingSide>(&m_dwNow, "Brun", true);
    ASSERT_EQ(m_pHost->mgr.OpenTransport(0), 0u);
    ASSERT_EQ(m_pGuest->mgr.OpenTransport(0), 0u);
    for (SStagingSide* side : {m_pHost.get(), m_pGuest.get()}) {
      side->UseSlots(slots);
      side->settings.SetType(type);
    }
    ASSERT_EQ(m_pHost->mgr.OpenRoom("Evening", -1, "", false, 0, nullptr), 0u);
    ASSERT_EQ(m_pGuest->mgr.JoinRoom(m_pHost->Address().c_str(), nullptr), 0u);
    Pump(20);
    ASSERT_NE(m_pGuest->mgr.m_pRoom, nullptr);
    ASSERT_EQ(m_pGuest->mgr.LocalSlot(), 1);
    Show();
    m_pGuestScreen = std::make_unique<CStagingRoomMenu>(false, false);
    GuiGetActiveDesktop()->AddChild(m_pGuestScreen.get());
    m_pGuestScreen->AttachToRoom(&m_pGuest->mgr);
    m_pGuestScreen->SetVisible(true);
  }
  // Chooses the entry of that data in the box as a player's click does.
  static void Choose(CGuiComboBox* box, DWORD data) {
    ASSERT_TRUE(box->SelectByData(data));
    box->m_OnChange.Broadcast<CCollectAll<INT>>(box, box->GetSelectedItem()->GetText().GetText());
  }
  SGuiKeyEvent Escape(bool repeat) {
    SGuiKeyEvent event;
    event.dwVirtualKey = VK_ESCAPE;
    event.bRepeat = repeat ? 1 : 0;
    return event;
  }

  SStagingColors m_Colors;
  DWORD m_dwNow = 1000;
  std::unique_ptr<SStagingSide> m_pHost;
  std::unique_ptr<SStagingSide> m_pGuest;
  std::unique_ptr<CStagingRoomMenu> m_pScreen;
  std::unique_ptr<CStagingRoomMenu> m_pGuestScreen;
  int m_nLanDesktop = 0;
  int m_nSkirmishCreate = 0;
  int m_nEndGame = 0;
};

TEST_F(StagingRoomMenuTest, TeamMeleeHeadersStandAboveTheirRows) {
  CPlayer::SetTeamGroupCount(4);
  OpenLocal(8, 2, 4);
  ASSERT_EQ(m_pScreen->GetTeamRowCount(), 4);
  // A header is 22 high and each team holds two rows of 30.
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(m_pScreen->GetTeamRow(i)->IsVisible());
    EXPECT_EQ(m_pScreen->GetTeamRow(i)->GetObjectRect().top, i * 82) << i;
  }
  EXPECT_FALSE(m_pScreen->GetTeamRow(4)->IsVisible());
  const int tops[8] = {22, 52, 104, 134, 186, 216, 268, 298};
  for (int s = 0; s < 8; ++s) {
    EXPECT_TRUE(m_pScreen->GetPlayerRow(s)->IsVisible()) << s;
    EXPECT_EQ(m_pScreen->GetPlayerRow(s)->GetObjectRect().top, tops[s]) << s;
  }
  EXPECT_FALSE(m_pScreen->GetPlayerRow(8)->IsVisible());
}

TEST_F(StagingRoomMenuTest, AMeleeGameHasNoHeadersAndRowsWithoutGaps) {
  OpenLocal(5, 1);
  EXPECT_EQ(m_pScreen->GetTeamRowCount(), 0);
  for (int i = 0; i < STAGINGROOM_TEAM_ROWS; ++i) EXPECT_FALSE(m_pScreen->GetTeamRow(i)->IsVisible());
  for (int s = 0; s < 5; ++s) EXPECT_EQ(m_pScreen->GetPlayerRow(s)->GetObjectRect().top, s * 30) << s;
  for (int s = 5; s < 12; ++s) EXPECT_FALSE(m_pScreen->GetPlayerRow(s)->IsVisible()) << s;
}

TEST_F(StagingRoomMenuTest, AReplayShowsTheExtraRecordsWithOnlyOpenAndClosed) {
  m_pHost = std::make_unique<SStagingSide>(&m_dwNow, "Alda", false);
  for (int s = 15; s < 18; ++s) m_pHost->aTable[s].SetType(kPlayerTypeOpen);
  m_pHost->aTable[15].SetName("Viewer");
  m_pHost->aTable[15].SetType(kPlayerTypeHuman);
  m_pHost->aTable[15].SetExisting(true);
  m_pHost->settings.SetType(2);
  m_pHost->mgr.SetGameKind(2);
  ASSERT_EQ(m_pHost->mgr.OpenRoom("Replay", -1, "", false, 0, nullptr), 0u);
  Show();
  EXPECT_EQ(m_pScreen->GetFirstSlot(), 15);
  EXPECT_EQ(m_pScreen->GetLastSlot(), 26);
  EXPECT_EQ(m_pScreen->GetTeamRowCount(), 0);
  EXPECT_TRUE(m_pScreen->GetPreviewWindow(2)->IsVisible());
  EXPECT_FALSE(m_pScreen->GetPreviewWindow(0)->IsVisible());
  CPlayerSettingsWnd* row = m_pScreen->GetPlayerRow(1);
  EXPECT_EQ(row->m_ucSlot, 16);
  ASSERT_EQ(row->m_pTypeCmb->GetItemCount(), 2);
  EXPECT_EQ(row->m_pTypeCmb->GetRoot()->GetSubItem(0)->GetUserData(), 0u);
  EXPECT_EQ(row->m_pTypeCmb->GetRoot()->GetSubItem(1)->GetUserData(), 1u);
  CPlayerSettingsWnd* viewer = m_pScreen->GetPlayerRow(0);
  for (CGuiComboBox* box : {viewer->m_pNationCmb, viewer->m_pTeamCmb, viewer->m_pColorCmb, viewer->m_pHandicapCmb})
    EXPECT_TRUE(box->IsDisabled());
}

TEST_F(StagingRoomMenuTest, TheSwatchTextureHoldsACellPerColour) {
  SColorItem items[10];
  for (int i = 0; i < 10; ++i) items[i].dwColor = 0x00102030u + static_cast<DWORD>(i);
  const SPlayerColorTable ten{items, 10, 8, 10};
  SetPlayerColorTable(&ten);
  OpenLocal(2, 1);
  CW3Texture* texture = m_pScreen->GetSwatchTexture();
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetWidth(), 128);
  EXPECT_EQ(texture->GetHeight(), 8);
  ASSERT_EQ(m_pScreen->GetSwatchFrames().size(), 10u);
  CW3Texture* icon = m_pScreen->GetSwatchFrames()[3];
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->GetWidth(), 5);
  EXPECT_EQ(icon->GetHeight(), 5);
  SW3TextureLock lock;
  ASSERT_FALSE(XxxFailed(texture->LockRect(true, &lock, nullptr)));
  const auto pixel = [&lock](int x, int y) {
    return reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(lock.pBits) + y * lock.nPitch)[x];
  };
  EXPECT_EQ(pixel(21, 0), 0xFF000000u);
  EXPECT_EQ(pixel(22, 1), 0xFF102033u);
  EXPECT_EQ(pixel(26, 5), 0xFF102033u);
  EXPECT_EQ(pixel(27, 6), 0xFF000000u);
  texture->UnlockRect(0);
  SetPlayerColorTable(&m_Colors.table);
  m_pScreen.reset();
}

TEST_F(StagingRoomMenuTest, AColourPastTheSelectableOnesShowsOneExtraEntryUntilAColourIsTaken) {
  OpenLocal(2, 1);
  CPlayer* host = &m_pHost->aTable[0];
  CGuiComboBox* box = m_pScreen->GetPlayerRow(0)->m_pColorCmb;
  ASSERT_TRUE(m_pHost->mgr.StorePlayerKey(0, RoomKeys::kColor, "9"));
  EXPECT_EQ(box->GetItemCount(), 9);
  ASSERT_NE(box->GetSelectedItem(), nullptr);
  EXPECT_EQ(box->GetSelectedItem()->GetUserData(), 8u);
  ASSERT_TRUE(m_pHost->mgr.StorePlayerKey(0, RoomKeys::kColor, "2"));
  EXPECT_EQ(box->GetItemCount(), 8);
  EXPECT_EQ(box->GetSelectedItem()->GetUserData(), 2u);
  EXPECT_EQ(host->GetColorId(), 2);
}

TEST_F(StagingRoomMenuTest, TheTypeBoxListsTheComputersAndAMustFillSlotOnlyOpen) {
  OpenLocal(3, 1);
  CGuiComboBox* box = m_pScreen->GetPlayerRow(1)->m_pTypeCmb;
  // Single player: closed and the four computers.
  ASSERT_EQ(box->GetItemCount(), 5);
  EXPECT_EQ(box->GetRoot()->GetSubItem(0)->GetUserData(), 1u);
  for (int d = 0; d < 4; ++d) {
    const CGuiItem* item = box->GetRoot()->GetSubItem(1 + d);
    EXPECT_EQ(item->GetUserData(), static_cast<DWORD>(d << 8 | 3)) << d;
    const std::string text = item->GetText().GetText();
    EXPECT_EQ(text, std::string(STAGINGROOM_WHITE) + CPlayer::GetDifficultyName(d) + " Player.Type.Ai.Name");
  }
  m_pScreen.reset();
  m_pHost.reset();
  m_pHost = std::make_unique<SStagingSide>(&m_dwNow, "Alda", false);
  m_pHost->UseSlots(3);
  m_pHost->settings.SetType(0);
  m_pHost->aTable[2].ScenarioDefinition().ucHumanPlayable = 1;
  ASSERT_EQ(m_pHost->mgr.OpenRoom("Evening", -1, "", false, 0, nullptr), 0u);
  Show();
  CGuiComboBox* mustFill = m_pScreen->GetPlayerRow(2)->m_pTypeCmb;
  ASSERT_EQ(mustFill->GetItemCount(), 1);
  EXPECT_EQ(mustFill->GetRoot()->GetSubItem(0)->GetUserData(), 0u);
  EXPECT_STREQ(mustFill->GetShownText().GetText(), "Menu.StagingRoom.PlayerSlot_MustFill");
}

TEST_F(StagingRoomMenuTest, ATeamWithAHumanGreysTheComputerEntriesOfItsRows) {
  CPlayer::SetTeamGroupCount(2);
  OpenLocal(4, 2, 2);
  // Slot 1 shares team 0 with the host.
  m_pHost->aTable[1].SetTeam(0);
  m_pScreen->RefreshRows(nullptr);
  m_pScreen->UpdatePlayerRow(&m_pHost->aTable[0]);
  const CGuiItem* entry = m_pScreen->GetPlayerRow(1)->m_pTypeCmb->FindComboItemByData(0 << 8 | 3);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(std::string(entry->GetText().GetText()).substr(0, 9), STAGINGROOM_GREY);
  EXPECT_TRUE(entry->IsDisabled());
}

TEST_F(StagingRoomMenuTest, AStrategyPastTheRacesChoicesBecomesTheLast) {
  OpenLocal(2, 1);
  CPlayer& host = m_pHost->aTable[0];
  host.m_iAiScriptId = kAIStrategyChoiceCount;
  m_pScreen->UpdatePlayerRow(&host);
  EXPECT_EQ(host.m_iAiScriptId, kAIStrategyChoiceCount - 1);
  host.m_iAiScriptId = kAIStrategyChoiceCount - 1;
  m_pScreen->UpdatePlayerRow(&host);
  EXPECT_EQ(host.m_iAiScriptId, kAIStrategyChoiceCount - 1);
}

TEST_F(StagingRoomMenuTest, TheTypeTextShortensOnlyThePartBeforeTheSeparator) {
  OpenLocal(2, 1);
  CPlayerSettingsWnd* row = m_pScreen->GetPlayerRow(1);
  m_pScreen->SetTypeText(row, (std::string(200, 'W') + "\a [Hard AI]").c_str());
  const std::string shown = row->m_pTypeCmb->GetShownText().GetText();
  ASSERT_GT(shown.size(), 13u);
  EXPECT_EQ(shown.substr(shown.size() - 10), " [Hard AI]");
  EXPECT_EQ(shown.substr(shown.size() - 13, 3), "...");
  EXPECT_EQ(shown.find('\a'), std::string::npos);
  EXPECT_EQ(shown.substr(0, 4), "WWWW");
  // A short text stays whole.
  m_pScreen->SetTypeText(row, "Sela\a [Easy AI]");
  EXPECT_STREQ(row->m_pTypeCmb->GetShownText().GetText(), "Sela [Easy AI]");
}

// ---------------------------------------------------------------- the rules

struct SRuleCase {
  const char* name;
  int type;       // game type
  bool host;      // the asker hosts
  int asker;      // the asker's slot
  int slot;       // the record asked about
  int key;
  bool editable;
  bool countdown;
  bool expected;
};

class StagingRulesTest : public ::testing::TestWithParam<SRuleCase> {};

TEST_P(StagingRulesTest, OneRuleForTheScreenAndTheHost) {
  const SRuleCase& c = GetParam();
  SStagingColors colors;
  SetPlayerColorTable(&colors.table);
  CPlayer::SetMaxNumNormalPlayers(4);
  CPlayer::SetTeamGroupCount(2);
  DWORD now = 0;
  SStagingSide side(&now, "Alda", false);
  side.UseSlots(4);
  side.settings.SetType(c.type);
  side.settings.SetNumTeams(2);
  ASSERT_EQ(side.mgr.OpenRoom("Evening", -1, "", false, 0, nullptr), 0u);
  // Slot 1 a second human (a guest), slot 2 a computer leading team 1,
  // slot 3 a human of team 1.
  side.mgr.AdmitPlayer(1, "Brun", 7, true, false);
  side.mgr.StorePlayerKey(2, RoomKeys::kType, "3");
  side.mgr.AdmitPlayer(3, "Cato", 9, true, false);
  side.aTable[0].SetTeam(0);
  side.aTable[0].SetTeamLeader(true);
  side.aTable[1].SetTeam(0);
  side.aTable[2].SetTeam(1);
  side.aTable[2].SetTeamLeader(true);
  side.aTable[3].SetTeam(1);
  if (c.countdown) ASSERT_EQ(side.mgr.StartCountdown(5000, 1000), 0u);
  EXPECT_EQ(StagingMayChange(side.mgr, SStagingRole{c.host, c.asker, c.editable}, c.slot, c.key), c.expected);
  SetPlayerColorTable(nullptr);
  CPlayer::SetMaxNumNormalPlayers(0);
  CPlayer::SetTeamGroupCount(0);
}

using namespace RoomKeys;
INSTANTIATE_TEST_SUITE_P(
    Table, StagingRulesTest,
    ::testing::Values(
        SRuleCase{"HostOwnType", 1, true, 0, 0, kType, true, false, false},
        SRuleCase{"HostGuestType", 1, true, 0, 1, kType, true, false, true},
        SRuleCase{"GuestOwnType", 1, false, 1, 1, kType, true, false, false},
        SRuleCase{"GuestOwnNation", 1, false, 1, 1, kNation, true, false, true},
        SRuleCase{"GuestOwnTeam", 1, false, 1, 1, kTeam, true, false, true},
        SRuleCase{"GuestOwnColor", 1, false, 1, 1, kColor, true, false, true},
        SRuleCase{"GuestOwnHandicap", 1, false, 1, 1, kHandicap, true, false, true},
        SRuleCase{"GuestOtherNation", 1, false, 1, 0, kNation, true, false, false},
        SRuleCase{"GuestOtherColor", 1, false, 1, 3, kColor, true, false, false},
        SRuleCase{"HostGuestNation", 1, true, 0, 1, kNation, true, false, false},
        SRuleCase{"HostComputerNation", 1, true, 0, 2, kNation, true, false, true},
        SRuleCase{"NonLeaderNation", 2, false, 1, 1, kNation, true, false, false},
        SRuleCase{"NonLeaderColor", 2, false, 1, 1, kColor, true, false, false},
        SRuleCase{"NonLeaderHandicap", 2, false, 1, 1, kHandicap, true, false, false},
        SRuleCase{"LeaderNation", 2, true, 0, 0, kNation, true, false, true},
        SRuleCase{"ComputerLedTeamMember", 2, false, 3, 3, kTeam, true, false, false},
        SRuleCase{"ComputerLeaderTeam", 2, true, 0, 2, kTeam, true, false, true},
        SRuleCase{"HumanLedTeamMember", 2, false, 1, 1, kTeam, true, false, true},
        SRuleCase{"CountdownTeam", 1, false, 1, 1, kTeam, true, true, false},
        SRuleCase{"CountdownColor", 1, false, 1, 1, kColor, true, true, true},
        SRuleCase{"LockedColor", 1, false, 1, 1, kColor, false, true, false},
        SRuleCase{"LockedType", 1, true, 0, 1, kType, false, true, false},
        SRuleCase{"OtherKey", 1, true, 0, 0, kHasGameFiles, true, false, false}),
    [](const ::testing::TestParamInfo<SRuleCase>& info) { return std::string(info.param.name); });

TEST_F(StagingRoomMenuTest, TheBoxesFollowTheRules) {
  OpenLocal(3, 1);
  // The host on its own row: no type box, its nation and the rest.
  CPlayerSettingsWnd* own = m_pScreen->GetPlayerRow(0);
  EXPECT_TRUE(own->m_pTypeCmb->IsDisabled());
  EXPECT_FALSE(own->m_pNationCmb->IsDisabled());
  EXPECT_FALSE(own->m_pColorCmb->IsDisabled());
  EXPECT_TRUE(own->m_pTypeCmb->IsDisabled());
  // An open slot's type box is the host's.
  EXPECT_FALSE(m_pScreen->GetPlayerRow(1)->m_pTypeCmb->IsDisabled());
  m_pScreen->SetEditable(false);
  for (CGuiComboBox* box : {own->m_pNationCmb, own->m_pTeamCmb, own->m_pColorCmb, own->m_pHandicapCmb})
    EXPECT_TRUE(box->IsDisabled());
  EXPECT_TRUE(m_pScreen->GetPlayerRow(1)->m_pTypeCmb->IsDisabled());
  EXPECT_TRUE(m_pScreen->GetCancelButton()->IsDisabled());
}

// ---------------------------------------------------------------- requests

TEST_F(StagingRoomMenuTest, ATypeChoiceMakesAComputerAndADifficultyChoiceSendsTheTypeAgain) {
  OpenLocal(3, 1);
  CGuiComboBox* box = m_pScreen->GetPlayerRow(1)->m_pTypeCmb;
  Choose(box, 1 << 8 | 3);
  CPlayer& slot = m_pHost->aTable[1];
  EXPECT_EQ(slot.GetType(), 3u);
  EXPECT_EQ(slot.m_iDifficulty, 1);
  EXPECT_TRUE(slot.HasFlag(kPlayerFlagExisting));
  EXPECT_TRUE(m_pScreen->GetPlayerRow(1)->m_pNationCmb->IsVisible());
  const size_t before = m_pHost->events.size();
  Choose(box, 2 << 8 | 3);
  EXPECT_EQ(slot.m_iDifficulty, 2);
  EXPECT_TRUE(m_pHost->Has("player 1 83 515 259"));
  // The same entry again sends nothing.
  const size_t after = m_pHost->events.size();
  Choose(box, 2 << 8 | 3);
  EXPECT_EQ(m_pHost->events.size(), after);
  EXPECT_GT(after, before);
}

// The type box, as the other boxes, shows the record after a change went
// out: the new entry once the host took it, the old one when the host
// refused it (an entry whose difficulty lies past the range, which no box
// offers, stands for any refusal), its shown text with it.
TEST_F(StagingRoomMenuTest, TheTypeBoxShowsTheRecordsTypeAfterAChangeIsSent) {
  OpenLocal(3, 1);
  CPlayerSettingsWnd* row = m_pScreen->GetPlayerRow(1);
  CGuiComboBox* box = row->m_pTypeCmb;
  CPlayer& slot = m_pHost->aTable[1];
  ASSERT_NE(box->GetSelectedItem(), nullptr);
  const DWORD open = box->GetSelectedItem()->GetUserData();
  const std::string openText = box->GetShownText().GetText();
  CGuiItem* refused = box->AddItem("Past the range", nullptr);
  ASSERT_NE(refused, nullptr);
  refused->SetUserData(4u << 8 | 3u);
  struct SCase {
    const char* what;
    DWORD chosen;
    DWORD shown;
    DWORD type;
  };
  const SCase cases[] = {
      {"refused while open", 4u << 8 | 3u, open, slot.GetType()},
      {"taken: a computer", 1u << 8 | 3u, 1u << 8 | 3u, 3u},
      {"refused while a computer", 4u << 8 | 3u, 1u << 8 | 3u, 3u},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    Choose(box, c.chosen);
    EXPECT_EQ(slot.GetType(), c.type);
    ASSERT_NE(box->GetSelectedItem(), nullptr);
    EXPECT_EQ(box->GetSelectedItem()->GetUserData(), c.shown);
    if (c.shown == open) EXPECT_EQ(std::string(box->GetShownText().GetText()), openText);
  }
  EXPECT_EQ(slot.m_iDifficulty, 1);
  EXPECT_NE(std::string(box->GetShownText().GetText()).find(CPlayer::GetDifficultyName(1)), std::string::npos)
      << box->GetShownText().GetText();
}

TEST_F(StagingRoomMenuTest, RequestsAreSentAndTheBoxShowsTheStoredValue) {
  OpenLocal(2, 1);
  CPlayerSettingsWnd* row = m_pScreen->GetPlayerRow(0);
  Choose(row->m_pHandicapCmb, 70);
  EXPECT_EQ(m_pHost->aTable[0].m_iHandicap, 70);
  EXPECT_EQ(row->m_pHandicapCmb->GetSelectedItem()->GetUserData(), 70u);
  Choose(row->m_pNationCmb, 1);
  EXPECT_EQ(m_pHost->aTable[0].GetNationId(), 1);
  Choose(row->m_pTeamCmb, 1);
  EXPECT_EQ(m_pHost->aTable[0].GetTeam(), 1);
}

TEST_F(StagingRoomMenuTest, AGuestsColourReachesTheHostAndBothScreensRedrawTheRowOnce) {
  OpenLoopback(3, 1);
  m_pGuest->mgr.SendPlayerKey(&m_pGuest->aTable[1], RoomKeys::kColor, "%d", 4);
  Pump(20);
  ASSERT_EQ(m_pGuest->aTable[1].GetColorId(), 4);
  const int hostBefore = m_pScreen->GetRowUpdateCount(1);
  const int guestBefore = m_pGuestScreen->GetRowUpdateCount(1);
  Choose(m_pGuestScreen->GetPlayerRow(1)->m_pColorCmb, 2);
  // Nothing changes before the host answers: the box shows the record.
  EXPECT_EQ(m_pGuest->aTable[1].GetColorId(), 4);
  EXPECT_EQ(m_pGuestScreen->GetPlayerRow(1)->m_pColorCmb->GetSelectedItem()->GetUserData(), 4u);
  Pump(20);
  EXPECT_EQ(m_pHost->aTable[1].GetColorId(), 2);
  EXPECT_EQ(m_pGuest->aTable[1].GetColorId(), 2);
  EXPECT_EQ(m_pScreen->GetRowUpdateCount(1) - hostBefore, 1);
  EXPECT_EQ(m_pGuestScreen->GetRowUpdateCount(1) - guestBefore, 1);
  EXPECT_EQ(m_pGuestScreen->GetPlayerRow(1)->m_pColorCmb->GetSelectedItem()->GetUserData(), 2u);
  EXPECT_EQ(m_pScreen->GetPlayerRow(1)->m_pColorCmb->GetSelectedItem()->GetUserData(), 2u);
}

TEST_F(StagingRoomMenuTest, AForgedRequestForTheHostsSlotIsRefused) {
  OpenLoopback(3, 1);
  const LONG hostColor = m_pHost->aTable[0].GetColorId();
  const size_t hostEvents = m_pHost->events.size();
  const int hostRedraws = m_pScreen->GetRowUpdateCount(0);
  const int guestRedraws = m_pGuestScreen->GetRowUpdateCount(0);
  // Past the screen: the guest asks for the host's colour.
  m_pGuest->mgr.m_pRoom->SetPlayerKey(0, RoomKeys::kColor, "5");
  Pump(20);
  EXPECT_EQ(m_pHost->aTable[0].GetColorId(), hostColor);
  EXPECT_EQ(m_pGuest->aTable[0].GetColorId(), hostColor);
  for (size_t i = hostEvents; i < m_pHost->events.size(); ++i)
    EXPECT_EQ(m_pHost->events[i].rfind("player", 0), std::string::npos) << m_pHost->events[i];
  EXPECT_EQ(m_pScreen->GetRowUpdateCount(0), hostRedraws);
  EXPECT_EQ(m_pGuestScreen->GetRowUpdateCount(0), guestRedraws);
  std::vector<SRoomKeyChange> changes;
  EXPECT_EQ(m_pHost->mgr.HostChangePlayerKey(SRoomAsker{false, 1}, 0, RoomKeys::kColor, "5", changes),
            kRoomErrorRefused);
  EXPECT_TRUE(changes.empty());
}

TEST_F(StagingRoomMenuTest, TheHostRefusesWhatTheGuestsScreenDoesNotOffer) {
  CPlayer::SetTeamGroupCount(2);
  OpenLoopback(4, 2);
  // Team 0: the host leads, the guest is a member: its nation box is off.
  for (SStagingSide* side : {m_pHost.get(), m_pGuest.get()}) {
    side->aTable[0].SetTeam(0);
    side->aTable[0].SetTeamLeader(true);
    side->aTable[1].SetTeam(0);
  }
  m_pGuestScreen->RefreshRows(nullptr);
  EXPECT_TRUE(m_pGuestScreen->GetPlayerRow(1)->m_pNationCmb->IsDisabled());
  m_pGuest->events.clear();
  m_pGuest->mgr.SendPlayerKey(&m_pGuest->aTable[1], RoomKeys::kNation, "%d", 2);
  Pump(20);
  EXPECT_NE(m_pHost->aTable[1].GetNationId(), 2);
  EXPECT_TRUE(m_pGuest->Has("error 8004A035 79"));
}

TEST_F(StagingRoomMenuTest, AHostsTypeChoiceOnAGuestKicksItBeforeTheTypeKey) {
  OpenLoopback(3, 1);
  Choose(m_pScreen->GetPlayerRow(1)->m_pTypeCmb, 0 << 8 | 3);
  Pump(40);
  EXPECT_EQ(m_pHost->aTable[1].GetType(), 3u);
  const auto at = [this](const std::string& line) {
    for (size_t i = 0; i < m_pHost->events.size(); ++i)
      if (m_pHost->events[i].rfind(line, 0) == 0) return static_cast<int>(i);
    return -1;
  };
  ASSERT_GE(at("left 1 8004A010"), 0);
  ASSERT_GE(at("player 1 83 3 "), 0);
  EXPECT_LT(at("left 1 8004A010"), at("player 1 83 3 "));
  // The guest's screen shows why and leaves when the box is closed.
  ASSERT_TRUE(m_pGuestScreen->GetMessageBox().IsOpen());
  EXPECT_STREQ(m_pGuestScreen->GetMessageBox().GetTextLabel()->GetText().GetText(), XxxGetErrorText(kRoomKicked));
  ASSERT_TRUE(m_pGuestScreen->GetMessageBox().Close(MENUMB_OK));
  EXPECT_FALSE(m_pGuestScreen->IsShown());
  EXPECT_EQ(m_nLanDesktop, 1);
}

// A guest with no file of the host's scenario does not start: its screen
// shows the refusal's text (0x8004A037) and goes back to the LAN desktop
// when the box is closed; the host's room goes on without it.
TEST_F(StagingRoomMenuTest, AGuestWithoutTheHostsScenarioShowsWhyAndLeaves) {
  OpenLoopback(3, 1);
  // The host's block names its scenario; the guest's game is on none.
  m_pGuest->mgr.SetStartBlockReader([](const std::vector<BYTE>&, GUID& named) {
    named = GUID{0x5CE7A810u, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    return DWORD{0};
  });
  m_pGuest->mgr.SetLocalScenarioSource([] { return GUID{}; });
  int loads = 0;
  m_pGuest->mgr.SetScenarioLoader([&](const GUID&, const std::vector<BYTE>&) {
    ++loads;
    return kRoomErrorNoGameFile;
  });
  ASSERT_EQ(m_pHost->mgr.StartCountdown(300, 100), 0u);
  for (int i = 0; i < 800 && !m_pGuestScreen->GetMessageBox().IsOpen(); ++i) Pump(1);
  EXPECT_EQ(loads, 1);
  EXPECT_FALSE(m_pGuest->Has("starts"));
  ASSERT_TRUE(m_pGuestScreen->GetMessageBox().IsOpen());
  EXPECT_STREQ(m_pGuestScreen->GetMessageBox().GetTextLabel()->GetText().GetText(),
               XxxGetErrorText(kRoomErrorNoGameFile));
  ASSERT_TRUE(m_pGuestScreen->GetMessageBox().Close(MENUMB_OK));
  EXPECT_FALSE(m_pGuestScreen->IsShown());
  EXPECT_EQ(m_nLanDesktop, 1);
  Pump(20);
  EXPECT_TRUE(m_pHost->Has("left 1 8004A034"));
  EXPECT_FALSE(m_pHost->aTable[1].HasFlag(kPlayerFlagExisting));
}

class StagingTeamMeleeTest : public StagingRoomMenuTest {
 protected:
  // Team 0: the host (leader) and the guest Brun; team 1: the human Cato
  // (leader) and an open slot; team 2: a computer (leader) and an open slot.
  void SetUp() override {
    StagingRoomMenuTest::SetUp();
    CPlayer::SetMaxNumNormalPlayers(6);
    CPlayer::SetTeamGroupCount(3);
    OpenLocal(6, 2, 3);
    m_pHost->mgr.AdmitPlayer(1, "Brun", 7, true, false);
    m_pHost->mgr.AdmitPlayer(2, "Cato", 9, true, false);
    ASSERT_TRUE(m_pHost->mgr.StorePlayerKey(4, RoomKeys::kType, "3"));
    const int teams[6] = {0, 0, 1, 1, 2, 2};
    for (int s = 0; s < 6; ++s) m_pHost->aTable[s].SetTeam(teams[s]);
    for (int s : {0, 2, 4}) m_pHost->aTable[s].SetTeamLeader(true);
    m_pScreen->RefreshRows(nullptr);
  }
  CPlayer& Rec(int slot) { return m_pHost->aTable[slot]; }
};

TEST_F(StagingTeamMeleeTest, AHeaderOfAnotherHumanLedTeamTakesTheLocalPlayerThere) {
  m_pScreen->GetTeamRow(1)->m_pNameBtn->Click();
  EXPECT_EQ(Rec(0).GetTeam(), 1);
  EXPECT_TRUE(m_pHost->Has("player 0 25 1 28"));
}

TEST_F(StagingTeamMeleeTest, TheOwnHeaderAsLeaderPassesTheLeadership) {
  m_pScreen->GetTeamRow(0)->m_pNameBtn->Click();
  EXPECT_FALSE(Rec(0).HasFlag(kPlayerFlagTeamLeader));
  EXPECT_TRUE(Rec(1).HasFlag(kPlayerFlagTeamLeader));
  // Now a member: its own header does nothing.
  const size_t events = m_pHost->events.size();
  m_pScreen->GetTeamRow(0)->m_pNameBtn->Click();
  EXPECT_EQ(m_pHost->events.size(), events);
}

TEST_F(StagingTeamMeleeTest, TheHostOnAComputerLedHeaderActsForTheComputer) {
  // The computer is its team's only member: nobody takes the lead.
  m_pScreen->GetTeamRow(2)->m_pNameBtn->Click();
  EXPECT_EQ(Rec(0).GetTeam(), 0);
  EXPECT_TRUE(Rec(4).HasFlag(kPlayerFlagTeamLeader));
  // With a second computer in the team the lead passes to it.
  ASSERT_TRUE(m_pHost->mgr.StorePlayerKey(5, RoomKeys::kType, "3"));
  Rec(5).SetTeam(2);
  m_pScreen->GetTeamRow(2)->m_pNameBtn->Click();
  EXPECT_FALSE(Rec(4).HasFlag(kPlayerFlagTeamLeader));
  EXPECT_TRUE(Rec(5).HasFlag(kPlayerFlagTeamLeader));
}

TEST_F(StagingTeamMeleeTest, ReselectingTheOwnTeamSendsTheComplementOnlyForTheLeader) {
  Choose(m_pScreen->GetPlayerRow(0)->m_pTeamCmb, 0);
  EXPECT_TRUE(Rec(1).HasFlag(kPlayerFlagTeamLeader));
  EXPECT_EQ(m_pScreen->GetPlayerRow(0)->m_pTeamCmb->GetSelectedItem()->GetUserData(), 0u);
  const size_t events = m_pHost->events.size();
  Choose(m_pScreen->GetPlayerRow(0)->m_pTeamCmb, 0);
  EXPECT_EQ(m_pHost->events.size(), events);
}

TEST_F(StagingTeamMeleeTest, TheLeaderCarriesTheMarkAndOnlyLeadersPickColours) {
  const std::string mark = STAGINGROOM_LEADER_MARK;
  m_pScreen->UpdatePlayerRow(&Rec(0));
  EXPECT_EQ(std::string(m_pScreen->GetPlayerRow(0)->m_pTypeCmb->GetShownText().GetText()).substr(0, 20), mark);
  EXPECT_EQ(std::string(m_pScreen->GetPlayerRow(1)->m_pTypeCmb->GetShownText().GetText()), "Brun");
  EXPECT_FALSE(m_pScreen->GetPlayerRow(0)->m_pColorCmb->IsDisabled());
  // The computer-led team's box only on the leader's row (the host's).
  EXPECT_FALSE(m_pScreen->GetPlayerRow(4)->m_pTeamCmb->IsDisabled());
}

// ---------------------------------------------------------------- keys and leaving

TEST_F(StagingRoomMenuTest, EscapePressesCancelUnlessDisabledOrRepeated) {
  OpenLocal(2, 1);
  m_pScreen->SetEditable(false);
  EXPECT_EQ(m_pScreen->OnKeyEvent(Escape(false), 1), 1);
  EXPECT_EQ(m_nLanDesktop, 0);
  m_pScreen->SetEditable(true);
  m_pScreen->OnKeyEvent(Escape(true), 1);
  EXPECT_EQ(m_nLanDesktop, 0);
  m_pScreen->OnKeyEvent(Escape(false), 1);
  EXPECT_EQ(m_nLanDesktop, 1);
  EXPECT_EQ(m_nEndGame, 1);
  EXPECT_FALSE(m_pScreen->IsShown());
  EXPECT_EQ(m_pHost->mgr.m_pRoom, nullptr);
}

TEST_F(StagingRoomMenuTest, TheSkirmishCancelEndsTheGameOnceAndShowsTheCreateWindow) {
  OpenLocal(2, 1, 2, 0, true);
  m_pScreen->GetCancelButton()->Click();
  EXPECT_EQ(m_nSkirmishCreate, 1);
  EXPECT_EQ(m_nLanDesktop, 0);
  EXPECT_EQ(m_nEndGame, 1);
  EXPECT_FALSE(m_pScreen->IsShown());
}

TEST_F(StagingRoomMenuTest, ARoomErrorShowsTheBoxAndClosingItLeaves) {
  OpenLocal(2, 1);
  m_pHost->mgr.RaiseRoomError(0x00000001u, "");
  EXPECT_FALSE(m_pScreen->GetMessageBox().IsOpen());
  m_pHost->mgr.RaiseRoomError(kRoomErrorLost, "");
  ASSERT_TRUE(m_pScreen->GetMessageBox().IsOpen());
  EXPECT_TRUE(m_pScreen->LeavesAfterBox());
  EXPECT_NE(std::string(m_pScreen->GetMessageBox().GetTextLabel()->GetText().GetText()).find(
                std::string(XxxGetErrorText(kRoomErrorLost)).substr(0, 8)),
            std::string::npos);
  ASSERT_TRUE(m_pScreen->GetMessageBox().Close(MENUMB_OK));
  EXPECT_EQ(m_nLanDesktop, 1);
  EXPECT_FALSE(m_pScreen->IsShown());
}

// The internet screens as the online issues will fill them: a log.
class CInternetScreensLog final : public IInternetScreens {
 public:
  INT AddChatTab(const char* title, const char* tooltip) override {
    lines.push_back(std::string("add ") + title + " | " + tooltip);
    return ++next;
  }
  void RemoveChatTab(INT tab) override { lines.push_back("remove " + std::to_string(tab)); }
  void UpdateCloseButton(INT tab) override { lines.push_back("close " + std::to_string(tab)); }
  void SetCurrentPanel(CGuiObject* screen) override { lines.push_back(screen != nullptr ? "panel" : "no panel"); }
  std::vector<std::string> lines;
  INT next = 0;
};

TEST_F(StagingRoomMenuTest, TheInternetRoomHasAChatTabWhileShown) {
  CInternetScreensLog screens;
  SetInternetScreens(&screens);
  m_pHost = std::make_unique<SStagingSide>(&m_dwNow, "Alda", false);
  m_pHost->UseSlots(2);
  m_pHost->settings.SetGameName("Even\bing");
  ASSERT_EQ(m_pHost->mgr.OpenRoom("Evening", -1, "", false, 0, nullptr), 0u);
  m_pScreen = std::make_unique<CStagingRoomMenu>(false, true);
  GuiGetActiveDesktop()->AddChild(m_pScreen.get());
  m_pScreen->AttachToRoom(&m_pHost->mgr);
  m_pScreen->SetVisible(true);
  EXPECT_EQ(m_pScreen->GetChatTab(), 1);
  m_pScreen->SetVisible(false);
  EXPECT_EQ(m_pScreen->GetChatTab(), 0);
  // The room was left with the hiding: a new one for the second visit.
  ASSERT_EQ(m_pHost->mgr.OpenRoom("Evening", -1, "", false, 0, nullptr), 0u);
  m_pScreen->SetVisible(true);
  EXPECT_EQ(m_pScreen->GetChatTab(), 2);
  const std::vector<std::string> expected{"add Evening | Menu.StagingRoom.SendBtn.Tooltip Evening",
                                          "close 1", "panel", "remove 1", "no panel",
                                          "add Evening | Menu.StagingRoom.SendBtn.Tooltip Evening",
                                          "close 2", "panel"};
  EXPECT_EQ(screens.lines, expected);
  m_pScreen.reset();
  SetInternetScreens(nullptr);
}

// ---------------------------------------------------------------- texts

TEST(StagingRoomTexts, NamesLoseControlBytesAndSlotTextsAreStrict) {
  EXPECT_EQ(StagingCleanName("Al\bda\x01\x1f!"), "Alda!");
  int slot = -1;
  for (const char* bad : {"", "-1", "27", "1a", " 3", "0x1", "100"}) EXPECT_FALSE(StagingParseSlot(bad, slot)) << bad;
  EXPECT_EQ(slot, -1);
  ASSERT_TRUE(StagingParseSlot("26", slot));
  EXPECT_EQ(slot, 26);
  ASSERT_TRUE(StagingParseSlot("0", slot));
  EXPECT_EQ(slot, 0);
}

TEST_F(StagingRoomMenuTest, AnExistingHumansRowShowsItsNameWithoutControlBytes) {
  OpenLocal(2, 1);
  m_pHost->aTable[0].SetName("Al\bda");
  m_pScreen->UpdatePlayerRow(&m_pHost->aTable[0]);
  EXPECT_STREQ(m_pScreen->GetPlayerRow(0)->m_pTypeCmb->GetShownText().GetText(), "Alda");
}

}  // namespace
