// The load screen on the recording GUI with the sample data's load
// layouts, over a player table of its own: the layouts and rows by kind of
// game, the progress records between machines and the wait.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/objects/XxxMemStream.h"
#include "files/Console.h"
#include "game/players/Player.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/GuiProgressBar.h"
#include "gui/controls/GuiTextBox.h"
#include "menus/FrontEnd.h"
#include "menus/LoadScreen.h"
#include "menus/MenuFrame.h"
#include "menus/tests/MenuTestSupport.h"
#include "net/NetGamePeer.h"
#include "net/tests/StagingRoomFixture.h"
#include "ui/LoadProgress.h"

namespace {

const char* const kLoadLayouts[] = {"LoadScreen_tutorial.xml",          "LoadScreen_campaign.xml",
                                    "LoadScreen_multiplayer_random.xml", "LoadScreen_multiplayer_human.xml",
                                    "LoadScreen_multiplayer_beast.xml",  "LoadScreen_multiplayer_fallen.xml",
                                    "Load_RemotePlayers.xml",            "Load_hc1.xml",
                                    "Load_hc2.xml",                      "Load_hc3.xml"};

// The record's bytes: total, then value, little-endian.
std::vector<BYTE> RecordBytes(LONG total, LONG value) {
  std::vector<BYTE> bytes;
  // The cast to DWORD keeps the bits of a negative number: -8 becomes 0xFFFFFFF8 and goes out as
  // F8 FF FF FF.
  for (LONG v : {total, value})
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(static_cast<DWORD>(v) >> (8 * i)));
  return bytes;
}

// Tests fill m_aTable and m_Game first and then call Show, which hands them to a new screen. After
// that they drive it through Tracker for the local load, Deliver for records of other machines and
// m_dwNow for time.
class LoadScreenTest : public menus_test::MenuFixture {
  // Public: the table's cases reach the fixture through a reference.
 public:
  void SetUp() override {
    MenuFixture::SetUp();
    for (const char* name : kLoadLayouts)
      m_Files.Put(std::string("Gui\\Load\\") + name, menus_test::SourceBytes(std::string("data/gui/Load/") + name));
    SetPlayerColorTable(&m_Colors.table);
    m_Game.pPlayers = m_aTable;
    m_Game.iLocalSlot = 0;
    m_Game.bDontWait = false;
    // The two halves are joined into one 64-bit id, the second one on top. An id of 0 finds
    // nobody; without that check it would match the first slot whose id was not set. The table is
    // read at the time of the call, not when the function is stored.
    m_Game.findByNetId = [this](QWORD id) -> CPlayer* {
      for (int slot = 0; slot < kPlayerTableSize; ++slot) {
        CPlayer& p = m_aTable[slot];
        if (id != 0 && (p.m_adwNetId[0] | static_cast<QWORD>(p.m_adwNetId[1]) << 32) == id) return &p;
      }
      return nullptr;
    };
    Human(0, "Alda", kPlayerLocal);
  }
  void TearDown() override {
    // The screen is hidden before it is destroyed, also when a failed assertion left a test early.
    if (m_pScreen != nullptr && m_pScreen->IsVisible()) m_pScreen->SetVisible(false);
    m_pScreen.reset();
    ui::DeleteLoadProgress();
    SetPlayerColorTable(nullptr);
    MenuFixture::TearDown();
  }
  // Puts a player into the slot with a net id made from the slot number, so NetId can name the
  // same player without looking at the table. Slot 2 gets 0x102 in the low half and 7 in the high
  // half.
  void Human(int slot, const char* name, DWORD location) {
    CPlayer& p = m_aTable[slot];
    p.SetName(name);
    p.SetType(kPlayerTypeHuman);
    p.SetExisting(true);
    p.SetLocation(location);
    p.SetColorId(slot);
    p.m_adwNetId[0] = 0x100u + static_cast<DWORD>(slot);
    p.m_adwNetId[1] = 7;
  }
  // A computer is set up as a local human first, so it has a colour and a net id too; just its
  // type is then changed.
  void Computer(int slot, const char* name) {
    Human(slot, name, kPlayerLocal);
    m_aTable[slot].SetType(kPlayerTypeSkirmishAI);
  }
  // This must build the same number as Human does, or Deliver's records would find no player.
  static QWORD NetId(int slot) { return (QWORD{7} << 32) | (0x100u + static_cast<DWORD>(slot)); }
  // The game, the peer and the clock are set before Prepare, and the screen is shown last. When a
  // test calls this again, the new screen is constructed before the old one is destroyed, so tests
  // hide the old one first.
  void Show() {
    m_pScreen = std::make_unique<CLoadScreen>();
    GuiGetActiveDesktop()->AddChild(m_pScreen.get());
    m_pScreen->SetGame(m_Game);
    m_pScreen->SetPeer(&m_Peer);
    // The clock reads the member at each call, so a test moves time by adding to m_dwNow.
    m_pScreen->SetClock([this] { return m_dwNow; });
    m_pScreen->Prepare();
    m_pScreen->SetVisible(true);
  }
  // Gives null when no load progress exists, so it is of use between Show and the hiding of the
  // screen.
  CLoadProgress* Tracker() { return dynamic_cast<CLoadProgress*>(g_pLoadProgress); }
  void Deliver(QWORD id, const std::vector<BYTE>& bytes) {
    // The bytes come in as const, so the stream is opened on a copy of its own. Copy and stream
    // end with this call; the record has to be taken while OnCustomRecord runs.
    std::vector<BYTE> copy = bytes;
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeRead, static_cast<DWORD>(copy.size()), copy.data());
    m_pScreen->OnCustomRecord(id, &stream);
  }
  CGuiObject* Sub(const char* name) { return m_pScreen->FindChild(name, true); }

  SStagingColors m_Colors;
  // m_pTable owns the players and m_aTable is the plain view of them. The order of the two
  // declarations matters, as the second is initialised from the first, and whoever replaces the
  // table must set both.
  std::unique_ptr<CPlayer[]> m_pTable = std::make_unique<CPlayer[]>(kPlayerTableSize);
  CPlayer* m_aTable = m_pTable.get();
  SLoadScreenGame m_Game;
  CNetGamePeer m_Peer;
  DWORD m_dwNow = 50000;
  std::unique_ptr<CLoadScreen> m_pScreen;
};

TEST(LoadProgressRecord, IsTotalThenValueLittleEndianAndReadsOnlyEightBytes) {
  BYTE buffer[16] = {};
  CXxxMemStream out;
  // The buffer is twice as long as a record, so a position of 8 after Save shows the record's real
  // size and not the buffer's end.
  out.Open(CXxxMemStream::kModeWrite, sizeof(buffer), buffer);
  CLoadProgressRecord(43, -8).Save(&out);
  ASSERT_EQ(out.GetPosition(), 8u);
  EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 8), (std::vector<BYTE>{43, 0, 0, 0, 0xF8, 0xFF, 0xFF, 0xFF}));
  // The size has to be exactly 8: a stream that is longer is refused just like one that is too
  // short. The 1 and 2 set before the read must survive it, so a refused record leaves no
  // half-read values.
  for (DWORD size : {0u, 7u, 9u, 16u}) {
    SCOPED_TRACE(size);
    CXxxMemStream in;
    in.Open(CXxxMemStream::kModeRead, size, buffer);
    CLoadProgressRecord record(1, 2);
    EXPECT_FALSE(record.Read(in));
    EXPECT_EQ(record.m_iTotal, 1);
    EXPECT_EQ(record.m_iValue, 2);
  }
  CXxxMemStream in;
  // These are the same bytes as above; with the right length they give back the total and the
  // negative value.
  in.Open(CXxxMemStream::kModeRead, 8, buffer);
  CLoadProgressRecord record;
  ASSERT_TRUE(record.Read(in));
  EXPECT_EQ(record.m_iTotal, 43);
  EXPECT_EQ(record.m_iValue, -8);
}

// The number in the layout's name counts stages of the chosen stage's type. With types 3, 5, 3, 3
// and stage 3, type 3 stands at stages 0, 2 and 3, which gives Load_hc3. With 3, 4, 3, 4 and stage
// 3, type 4 stands at 1 and 3, which gives Load_fci2. A stage of -1 falls back to number 1, and
// campaign 5 has no letters in its name.
TEST(LoadScreenLayouts, CampaignStagesCountTheirKindAndRacesHaveTheirLayouts) {
  struct SCase {
    int campaign;
    std::vector<int> types;
    int stage;
    const char* layout;
  };
  const SCase cases[] = {
      {0, {3, 5, 3, 3}, 3, "Gui\\Load\\Load_hc3.xml"},
      {1, {3, 4, 3, 4}, 3, "Gui\\Load\\Load_fci2.xml"},
      {2, {5}, 0, "Gui\\Load\\Load_bc1.xml"},
      {0, {3}, -1, "Gui\\Load\\Load_hc1.xml"},
      {5, {3, 3}, 1, "Gui\\Load\\Load_2.xml"},
  };
  for (const SCase& c : cases) EXPECT_EQ(LoadScreenCampaignSubLayout(c.campaign, c.types, c.stage), c.layout);
  // -1 stands for the random layout; the numbers on both sides of the range, -2 and 3, give null
  // and not a neighbour's layout.
  EXPECT_STREQ(LoadScreenRaceLayout(-1), LOADSCREEN_RANDOM_LAYOUT);
  EXPECT_STREQ(LoadScreenRaceLayout(2), LOADSCREEN_FALLEN_LAYOUT);
  EXPECT_EQ(LoadScreenRaceLayout(3), nullptr);
  EXPECT_EQ(LoadScreenRaceLayout(-2), nullptr);
}

// Each case fills the table and the game, then the screen is shown, then the case checks it. The
// functions capture nothing and work on the fixture they are passed.
TEST_F(LoadScreenTest, TheKindOfGameChoosesTheLayoutAndTheRows) {
  struct SCase {
    const char* name;
    std::function<void(LoadScreenTest&)> setUp;
    std::function<void(LoadScreenTest&)> check;
  };
  const SCase cases[] = {
      {"the fourth stage of the first campaign",
       [](LoadScreenTest& t) {
         t.m_Game.bCampaign = true;
         t.m_Game.iCampaign = 0;
         // Stages count from 0, so 3 is the fourth stage; it is the third of its type, which is
         // why its text speaks of the third battle.
         t.m_Game.iStage = 3;
         t.m_Game.stageTypes = {3, 5, 3, 3};
       },
       [](LoadScreenTest& t) {
         EXPECT_EQ(t.m_pScreen->GetLayout(), LOADSCREEN_CAMPAIGN_LAYOUT);
         EXPECT_EQ(t.m_pScreen->GetSubLayout(), "Gui\\Load\\Load_hc3.xml");
         auto* text = dynamic_cast<CGuiLabel*>(t.Sub("StageText"));
         ASSERT_NE(text, nullptr);
         EXPECT_NE(std::string(text->GetText().GetText()).find("third battle"), std::string::npos);
         // A campaign's screen has no rows for other players.
         for (int row = 0; row < LOADSCREEN_ROWS; ++row) EXPECT_EQ(t.m_pScreen->GetRowWindow(row), nullptr);
       }},
      {"a melee with two computers",
       [](LoadScreenTest& t) {
         t.m_Game.iGameType = 1;
         t.m_aTable[0].SetNationId(1);
         t.Computer(3, "Brun");
         t.Computer(5, "Cora");
       },
       [](LoadScreenTest& t) {
         EXPECT_EQ(t.m_pScreen->GetLayout(), LOADSCREEN_BEAST_LAYOUT);
         // The row is asked for by its number, while the windows are filled in order without gaps.
         // Slots 3 and 5 therefore get player1 and player2, and the local player in slot 0 gets no
         // window.
         EXPECT_EQ(t.m_pScreen->GetRowWindow(3), t.Sub("player1"));
         EXPECT_EQ(t.m_pScreen->GetRowWindow(5), t.Sub("player2"));
         EXPECT_EQ(t.m_pScreen->GetRowWindow(0), nullptr);
         EXPECT_TRUE(t.Sub("player1")->IsVisible());
         EXPECT_TRUE(t.Sub("player2")->IsVisible());
         // The windows that no player took are hidden.
         for (int k = 3; k <= 12; ++k) EXPECT_FALSE(t.Sub(("player" + std::to_string(k)).c_str())->IsVisible()) << k;
         auto* name = dynamic_cast<CGuiLabel*>(t.Sub("player2")->FindChild("PlayerName", true));
         EXPECT_STREQ(name->GetText().GetText(), "Cora");
         // Both computers follow the local load.
         t.Tracker()->Step("Initializing", 0);
         t.Tracker()->Step("Loading objects", 0);
         // The tracker's steps reach the rows and their bars through the frame, so the values are
         // checked after it.
         t.m_pScreen->OnFrame();
         for (int row : {0, 3, 5}) {
           EXPECT_EQ(t.m_pScreen->GetRow(row).iValue, 30) << row;
           EXPECT_EQ(t.m_pScreen->GetRow(row).iTotal, 43) << row;
         }
         auto* bar = dynamic_cast<CGuiProgressBar*>(t.Sub("player1")->FindChild("PlayerLoadProgress", true));
         EXPECT_EQ(bar->GetValue(), 30);
         // Nobody sits in slot 4, so the local load must not reach its row.
         EXPECT_EQ(t.m_pScreen->GetRow(4).iValue, 0);
       }},
      {"a replay",
       [](LoadScreenTest& t) {
         t.m_Game.iGameKind = 2;
         t.m_Game.iGameType = 1;
         // Slot 0, which was filled before the case ran, is emptied; this game's players sit from
         // slot 15 on.
         t.m_aTable[0].SetExisting(false);
         t.m_aTable[0].SetType(kPlayerTypeInvalid);
         t.Human(15, "Alda", kPlayerLocal);
         t.Human(16, "Brun", kPlayerLocal);
         t.Human(26, "Cora", kPlayerLocal);
         t.m_Game.iLocalSlot = 15;
       },
       [](LoadScreenTest& t) {
         EXPECT_EQ(t.m_pScreen->GetFirstRowSlot(), 15);
         // A replay's rows start at slot 15, so a row is the slot less 15: slot 16 is row 1 and
         // slot 26 is row 11. The local player in slot 15 is row 0 and has no window.
         EXPECT_EQ(t.m_pScreen->GetRowWindow(1), t.Sub("player1"));
         EXPECT_EQ(t.m_pScreen->GetRowWindow(11), t.Sub("player2"));
         for (const char* row : {"player1", "player2"}) {
           auto* bar = dynamic_cast<CGuiProgressBar*>(t.Sub(row)->FindChild("PlayerLoadProgress", true));
           // The property comes back as an untyped pointer to the colour, so it is cast before it
           // is compared. In a replay the players' bars and the local one are grey.
           EXPECT_EQ(*static_cast<const DWORD*>(bar->GetPropertyPtr("ProgressColor")), LOADSCREEN_GREY) << row;
         }
         const DWORD* local = static_cast<const DWORD*>(t.m_pScreen->GetLocalBar()->GetPropertyPtr("ProgressColor"));
         EXPECT_EQ(*local, LOADSCREEN_GREY);
       }},
      {"a scenario game lists only the slots the scenario lists",
       [](LoadScreenTest& t) {
         t.Computer(1, "Brun");
         t.Computer(2, "Cora");
         // Clearing this flag takes slot 1 off the list although a computer sits there; slot 2
         // keeps its flag and moves up into the first window.
         t.m_aTable[1].ScenarioDefinition().ucSecondFlag = 0;
         t.m_Game.title = "Two Rivers";
         t.m_Game.preText = "For two";
         t.m_Game.description = "A river on each side.";
       },
       [](LoadScreenTest& t) {
         EXPECT_EQ(t.m_pScreen->GetRowWindow(1), nullptr);
         EXPECT_EQ(t.m_pScreen->GetRowWindow(2), t.Sub("player1"));
         auto* title = dynamic_cast<CGuiLabel*>(t.Sub("Load_Titlelabel"));
         EXPECT_STREQ(title->GetText().GetText(), "Two Rivers");
         auto* box = dynamic_cast<CGuiTextBox*>(t.Sub("Load_mapdescription"));
         ASSERT_NE(box, nullptr);
         // The text before the description and the description itself are parted by a line that
         // holds one space.
         EXPECT_STREQ(box->GetText('\n').GetText(), "For two\n \nA river on each side.");
       }},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new table for each case keeps the players of the case before out of it; m_aTable has to
    // follow, or it would point to the freed one.
    m_pTable = std::make_unique<CPlayer[]>(kPlayerTableSize);
    m_aTable = m_pTable.get();
    // This also drops the lookup by net id that SetUp stored, which these cases can do without, as
    // none of them delivers a record.
    m_Game = SLoadScreenGame{};
    m_Game.pPlayers = m_aTable;
    Human(0, "Alda", kPlayerLocal);
    c.setUp(*this);
    Show();
    c.check(*this);
    m_pScreen->SetVisible(false);
    // Hiding the screen also takes the global load progress away, so the next case starts with its
    // own.
    EXPECT_EQ(g_pLoadProgress, nullptr);
    m_pScreen.reset();
  }
}

// This goes through the front end's own functions instead of Show. No key is pressed, so
// HideLoadGameMenu coming back at all shows that the variable skips the wait.
TEST_F(LoadScreenTest, ALocalGameThatDoesNotWaitHidesAtOnce) {
  ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
  // The console and its variable are made before the load menu, so the setting stands when the
  // screen needs it.
  g_pConsole->RegisterVariable(LOADSCREEN_DONT_WAIT_VARIABLE, "1", 0, nullptr, nullptr, nullptr);
  BuildMenus();
  ui::InitLoadGameMenu();
  ASSERT_NE(ui::GetLoadScreen(), nullptr);
  ui::ShowLoadGameMenu();
  EXPECT_TRUE(ui::GetLoadScreen()->IsVisible());
  ui::HideLoadGameMenu();
  // Hiding does more than make the screen invisible: the front end no longer has one afterwards.
  EXPECT_EQ(ui::GetLoadScreen(), nullptr);
  EXPECT_EQ(g_pLoadProgress, nullptr);
  ui::ReleaseFrontEnd();
  g_pConsole->Shutdown();
}

// A key pressed at the first frame of the wait.
class CKeyAtFirstFrame {
 public:
  explicit CKeyAtFirstFrame(CLoadScreen* screen) : m_pScreen(screen) {}
  INT OnFrame() {
    ++frames;
    // The key is sent at every frame the object sees, so a count of 1 means that the wait ended
    // with the first.
    m_pScreen->OnKeyEvent(SGuiKeyEvent{}, 1);
    return 0;
  }
  int frames = 0;
  // The sink holds this object's address, so the object has to stay in place while the sink is on
  // the frame event.
  CFrontEndFrameSink sink{this, &CKeyAtFirstFrame::OnFrame};

 private:
  CLoadScreen* m_pScreen;
};

TEST_F(LoadScreenTest, WhileALocalGameWaitsItsRowAndTheComputersRowsStandFull) {
  m_Game.iGameType = 1;
  Computer(3, "Brun");
  Show();
  // The load ends before its bar's end ("End" takes a stage off).
  Tracker()->Step("Initializing", 0);
  Tracker()->Step("Loading objects", 0);
  m_pScreen->OnFrame();
  // The row stands at 30 of 43 before the wait, so the 43 found after it can only come from the
  // wait.
  ASSERT_EQ(m_pScreen->GetRow(3).iValue, 30);
  CKeyAtFirstFrame key(m_pScreen.get());
  // The sink is added before the wait starts, because WaitForContinue does not return until
  // something lets it continue.
  FrontEndFrameEvent().Add(&key.sink);
  m_pScreen->WaitForContinue();
  EXPECT_EQ(key.frames, 1);
  EXPECT_TRUE(m_pScreen->IsContinueSet());
  for (int row : {0, 3}) {
    EXPECT_EQ(m_pScreen->GetRow(row).iValue, 43) << row;
    EXPECT_EQ(m_pScreen->GetRow(row).iTotal, 43) << row;
  }
  auto* bar = dynamic_cast<CGuiProgressBar*>(Sub("player1")->FindChild("PlayerLoadProgress", true));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetValue(), 43);
  // A human's row is not the computers'.
  EXPECT_EQ(m_pScreen->GetRow(4).iValue, 0);
}

TEST_F(LoadScreenTest, ALocalGameWaitsForAKeyPress) {
  Show();
  // The second argument tells a press (1) from a release (0). A release is passed on and does not
  // end the wait, so letting go of a key held since earlier changes nothing.
  EXPECT_EQ(m_pScreen->OnKeyEvent(SGuiKeyEvent{}, 0), 0);
  EXPECT_FALSE(m_pScreen->IsContinueSet());
  EXPECT_EQ(m_pScreen->OnKeyEvent(SGuiKeyEvent{}, 1), 1);
  EXPECT_TRUE(m_pScreen->IsContinueSet());
}

// Adds two players on other machines, in slots 1 and 2, to the local one in slot 0. The base SetUp
// has to run first, since it fills the game and the table that are changed here.
class LoadScreenNetworkTest : public LoadScreenTest {
 protected:
  void SetUp() override {
    LoadScreenTest::SetUp();
    m_Game.bNetwork = true;
    m_Game.iGameType = 1;
    Human(1, "Brun", kPlayerRemote);
    Human(2, "Cora", kPlayerRemote);
    m_Peer.EnterGameMode();
  }
};

// The two limits differ at the edge. A changed value goes out once 1000 ms have passed since the
// last record: not at 999, but at 1000. An unchanged one goes out only after more than 10000 ms:
// not at 10000, but at 10001.
TEST_F(LoadScreenNetworkTest, ProgressGoesOutAtMostEverySecondAndUnchangedEveryTenSeconds) {
  Show();
  m_pScreen->OnFrame();
  // The first frame sends without waiting, and the limits count from there.
  EXPECT_EQ(m_pScreen->GetSentRecords(), 1);
  // The progress changes now, but its record has to wait for the rest of the second.
  Tracker()->Step("Initializing", 0);
  m_dwNow += 999;
  m_pScreen->OnFrame();
  EXPECT_EQ(m_pScreen->GetSentRecords(), 1);
  m_dwNow += 1;
  m_pScreen->OnFrame();
  EXPECT_EQ(m_pScreen->GetSentRecords(), 2);
  // Nothing changes: again only after ten seconds.
  m_dwNow += 10000;
  m_pScreen->OnFrame();
  EXPECT_EQ(m_pScreen->GetSentRecords(), 2);
  m_dwNow += 1;
  m_pScreen->OnFrame();
  EXPECT_EQ(m_pScreen->GetSentRecords(), 3);
  // The ten seconds count anew from the last repeat, not from the last change.
  m_dwNow += 10001;
  m_pScreen->OnFrame();
  EXPECT_EQ(m_pScreen->GetSentRecords(), 4);
}

TEST_F(LoadScreenNetworkTest, APeersRecordFillsItsRowAndBadOnesChangeNothing) {
  Show();
  // The row takes the values as soon as the record arrives; the bar is checked after the next
  // frame. Slot 2 has the window player2 because slot 1 holds player1.
  Deliver(NetId(2), RecordBytes(43, 20));
  EXPECT_EQ(m_pScreen->GetRow(2).iTotal, 43);
  EXPECT_EQ(m_pScreen->GetRow(2).iValue, 20);
  m_pScreen->OnFrame();
  auto* bar = dynamic_cast<CGuiProgressBar*>(Sub("player2")->FindChild("PlayerLoadProgress", true));
  EXPECT_EQ(bar->GetValue(), 20);
  EXPECT_EQ(bar->GetTotal(), 43);
  // A record of this machine's own player is not taken from the peer.
  Deliver(NetId(0), RecordBytes(43, 40));
  EXPECT_EQ(m_pScreen->GetRow(0).iValue, 0);
  // This player joins the table after Show. Its net id is found, but slot 27 has no row, so the
  // record must be dropped after the lookup and not written past the rows.
  Human(27, "Extra", kPlayerRemote);
  struct SCase {
    const char* name;
    QWORD id;
    std::vector<BYTE> bytes;
  };
  // One byte too few and one too many around the record's eight; both hold otherwise good values,
  // so only the length can be the reason to refuse them.
  std::vector<BYTE> seven = RecordBytes(43, 30), nine = RecordBytes(43, 30);
  seven.pop_back();
  nine.push_back(0);
  const SCase cases[] = {
      {"seven bytes", NetId(1), seven},
      {"nine bytes", NetId(1), nine},
      {"an unknown net id", 0x123456789ull, RecordBytes(43, 30)},
      {"a slot past the rows", NetId(27), RecordBytes(43, 30)},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    Deliver(c.id, c.bytes);
    // All rows are checked after every bad record, so a value that lands in a wrong row is noticed
    // too. Row 2 keeps its 20 of 43, and the others keep the 0 of 100 they started with.
    for (int row = 0; row < LOADSCREEN_ROWS; ++row) {
      EXPECT_EQ(m_pScreen->GetRow(row).iValue, row == 2 ? 20 : 0) << row;
      EXPECT_EQ(m_pScreen->GetRow(row).iTotal, row == 2 ? 43 : 100) << row;
    }
  }
}

// The rows of a replay start at slot 15, so slot 1 would give row -14. The player is found by its
// net id, and the record must still be dropped.
TEST_F(LoadScreenNetworkTest, AReplaysSlotBelowTheRowsChangesNoRow) {
  m_Game.iGameKind = 2;
  Show();
  Deliver(NetId(1), RecordBytes(43, 30));
  for (int row = 0; row < LOADSCREEN_ROWS; ++row) EXPECT_EQ(m_pScreen->GetRow(row).iValue, 0) << row;
}

// A machine counts as finished by a full record, by its loaded message, by being disconnected or
// gone, or by silence. The test shows the screen three times, so that each part starts with empty
// rows.
TEST_F(LoadScreenNetworkTest, TheWaitEndsWhenEveryMachineIsDoneLostOrSilent) {
  Show();
  EXPECT_FALSE(m_pScreen->AllRowsFinished());
  // Row 1 is full with 43 of 43, but nothing has come from slot 2, so the wait goes on.
  Deliver(NetId(1), RecordBytes(43, 43));
  EXPECT_FALSE(m_pScreen->AllRowsFinished());
  // The loaded message is enough by itself; slot 2 sent no progress record before it.
  m_pScreen->OnPlayerLoaded(NetId(2));
  EXPECT_TRUE(m_pScreen->GetRow(2).bDone);
  EXPECT_TRUE(m_pScreen->AllRowsFinished());
  // A dropped machine holds nobody.
  m_pScreen->SetVisible(false);
  Show();
  m_aTable[1].SetDisconnected(true);
  // Slot 1 is lost and no longer counts, but slot 2 has just said that it is at 10 of 43 and holds
  // the wait until it leaves.
  Deliver(NetId(2), RecordBytes(43, 10));
  EXPECT_FALSE(m_pScreen->AllRowsFinished());
  m_aTable[2].SetLeft(true);
  EXPECT_TRUE(m_pScreen->AllRowsFinished());
  // The wait itself ends at its first frame and tells the others.
  m_pScreen->WaitForContinue();
  EXPECT_TRUE(m_pScreen->IsContinueSet());
  // A machine that says nothing for the drop time-out is taken as lost.
  m_pScreen->SetVisible(false);
  m_aTable[1].SetDisconnected(false);
  m_aTable[2].SetLeft(false);
  // The time-out is set before Show, which passes the game on to the screen.
  m_Game.dwDropTimeout = 15000;
  Show();
  // Slot 1 is done, so slot 2 alone is left. It has said nothing since Show: at 14999 ms it still
  // holds the wait, and at 15000 ms it no longer does.
  Deliver(NetId(1), RecordBytes(43, 43));
  m_dwNow += 14999;
  EXPECT_FALSE(m_pScreen->AllRowsFinished());
  m_dwNow += 1;
  EXPECT_TRUE(m_pScreen->AllRowsFinished());
}

TEST_F(LoadScreenNetworkTest, KeysAndClicksAreSwallowedWhileOthersLoad) {
  Show();
  // The result 1 says that the key was taken. The same press ends the wait in a local game; here
  // it must not, because the other machines are still loading.
  EXPECT_EQ(m_pScreen->OnKeyEvent(SGuiKeyEvent{}, 1), 1);
  SGuiMouseEvent click;
  click.bLeftPressed = 1;
  EXPECT_EQ(m_pScreen->OnMouseEvent(click), 1);
  EXPECT_FALSE(m_pScreen->IsContinueSet());
}

}  // namespace
