/*
 * Tests the game control entry by writing it and reading it back, in binary and XML form, and by
 * reading XML written by hand. The fixture puts two stages into the global campaign catalogue,
 * because the reader turns a stored campaign index into a pointer to one of them. Many tests fill
 * the outputs with wrong values before the read, so that a field the reader leaves alone shows up
 * as a failure. Refusals arrive as a CXxxException, whose code is compared with the expected one.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "game/gamefiles/GameControlEntry.h"
#include "game/gamefiles/GameFileArchive.h"
#include "game/gamefiles/tests/GameFileTestSupport.h"
#include "gamedata/tables/GameData.h"

namespace {

const GUID kScenario = TestGuid("{0B5E0000-1111-4222-8333-444455556666}");
const GUID kCampaign = TestGuid("{CA3B0000-1111-4222-8333-444455556666}");

// The entry keeps a pointer to the settings, so they must outlive it; the tests pass the fixture's
// member. Custom game is on and tutorial off, so both flag values are covered.
SGameControlEntry FullEntry(const CGameSettings& settings) {
  SGameControlEntry entry;
  entry.bCustomGame = true;
  entry.bTutorial = false;
  entry.strScenarioName = "$DataPath$\\Scenario\\Hills.scn";
  entry.scenarioUuid = kScenario;
  entry.pSettings = &settings;
  entry.startParams = {9, 8, 7, 6};
  entry.bCampaign = true;
  entry.ucCampaignIndex = 1;
  entry.strCampaignPathRel = "$InstallPath$\\Campaign\\Tale.cmp";
  entry.campaignUuid = kCampaign;
  entry.ucStageIndex = 3;
  entry.iTotalNumGSFrames = 12345;
  return entry;
}

// Values of the entry written one by one, leaving out the id given.
std::vector<BYTE> EntryWithout(bool xml, DWORD left) {
  return WriteArchiveBytes(xml, [&](IPropertyArchive& ar) {
    ar.WriteBool(100, "CustomGame", true);
    if (left != 200) {
      ar.BeginBlock(200, "Scenario");
      ar.WriteString(100, "Name", "Hills.scn");
      ar.EndBlock();
    }
    if (left != 300) {
      ar.BeginBlock(300, "GameSettings");
      ar.EndBlock();
    }
    if (left != 400) ar.WriteData(400, "StartData", "ab", 2);
    if (left != 600) {
      ar.BeginBlock(600, "GameStats");
      ar.WriteInt32(100, "TotalNumGSFrames", 5);
      ar.EndBlock();
    }
  });
}

class GameControlEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The catalogue is global, so it is cleared before use and again in TearDown; otherwise stages
    // would carry over into other tests.
    g_GameData.m_CampaignRoot.Clear();
    g_GameData.m_CampaignRoot.AddStage()->SetTitle("First");
    g_GameData.m_CampaignRoot.AddStage()->SetTitle("Second");
    settings.SetGameName("Control", true);
    settings.SetVisibility(2, true);
  }
  void TearDown() override { g_GameData.m_CampaignRoot.Clear(); }
  CGameSettings settings;
};

TEST_F(GameControlEntryTest, WrittenEntryGivesEveryOutput) {
  for (bool xml : {false, true}) {
    const std::vector<BYTE> bytes =
        WriteArchiveBytes(xml, [&](IPropertyArchive& ar) { XxxWriteGameControlEntry(ar, FullEntry(settings)); });
    SGameControlState state;
    // The entry is no tutorial, so the read must clear this flag; the exact comparison of dwFlags
    // below would show it if it stayed.
    state.dwFlags = kGameSessionTutorial;
    CXxxString name, campaignPath;
    GUID scenarioUuid{}, campaignUuid{};
    CGameSettings read;
    int stage = -1;
    ReadArchiveBytes(bytes, xml, [&](IPropertyArchive& ar) {
      EXPECT_TRUE(ReadGameControlEntry(ar, &state, &name, &scenarioUuid, &campaignPath, &campaignUuid, &read, false,
                                       &stage));
    });
    EXPECT_STREQ(name.GetText(), "$DataPath$\\Scenario\\Hills.scn");
    EXPECT_EQ(std::memcmp(&scenarioUuid, &kScenario, sizeof(GUID)), 0);
    EXPECT_STREQ(campaignPath.GetText(), "$InstallPath$\\Campaign\\Tale.cmp");
    EXPECT_EQ(std::memcmp(&campaignUuid, &kCampaign, sizeof(GUID)), 0);
    EXPECT_STREQ(read.GetGameName(), "Control");
    EXPECT_EQ(read.GetVisibility(), 2);
    EXPECT_EQ(stage, 3);
    EXPECT_EQ(state.dwFlags, kGameSessionCustomGame | kGameSessionCampaign);
    EXPECT_EQ(state.startParams, (std::vector<BYTE>{9, 8, 7, 6}));
    // Index 1 leads to the catalogue's second stage. Pointers are compared, so it must be that
    // very object and not a copy.
    EXPECT_EQ(state.pCampaign, g_GameData.m_CampaignRoot.GetStage(1));
    EXPECT_EQ(state.iStageIndex, 3);
    EXPECT_EQ(state.iTotalNumGSFrames, 12345);
  }
}

// In preview mode the session state takes the custom game flag but no campaign, stage index or
// frame count, although the entry stores all three. Outputs asked for through pointers are still
// filled, as the stage and campaign path show.
TEST_F(GameControlEntryTest, PreviewLeavesTheSessionsCampaignAndFramesAlone) {
  const std::vector<BYTE> bytes =
      WriteArchiveBytes(false, [&](IPropertyArchive& ar) { XxxWriteGameControlEntry(ar, FullEntry(settings)); });
  SGameControlState state;
  int stage = -1;
  CXxxString campaignPath;
  ReadArchiveBytes(bytes, false, [&](IPropertyArchive& ar) {
    ReadGameControlEntry(ar, &state, nullptr, nullptr, &campaignPath, nullptr, nullptr, true, &stage);
  });
  // An exact comparison: the campaign flag must be absent as well.
  EXPECT_EQ(state.dwFlags, kGameSessionCustomGame);
  EXPECT_EQ(state.pCampaign, nullptr);
  EXPECT_EQ(state.iStageIndex, -1);
  EXPECT_EQ(state.iTotalNumGSFrames, 0);
  EXPECT_EQ(stage, 3);
  EXPECT_STREQ(campaignPath.GetText(), "$InstallPath$\\Campaign\\Tale.cmp");
}

TEST_F(GameControlEntryTest, CampaignIndexOutsideTheCatalogueRestoresNoCampaign) {
  struct Case {
    BYTE index;
    int stage;  // expected position in the catalogue, -1 none
  };
  // The catalogue holds two stages, so 0 and 1 are the valid positions, 2 is the first one past
  // the end and 255 the largest a BYTE can store.
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, -1}, Case{255, -1}}) {
    SGameControlEntry entry = FullEntry(settings);
    entry.ucCampaignIndex = c.index;
    const std::vector<BYTE> bytes =
        WriteArchiveBytes(false, [&](IPropertyArchive& ar) { XxxWriteGameControlEntry(ar, entry); });
    SGameControlState state;
    // Set to something other than null, so the test proves that the reader clears the pointer for
    // an index outside the catalogue.
    state.pCampaign = &g_GameData.m_CampaignRoot;
    ReadArchiveBytes(bytes, false, [&](IPropertyArchive& ar) {
      ReadGameControlEntry(ar, &state, nullptr, nullptr, nullptr, nullptr, nullptr, false, nullptr);
    });
    EXPECT_EQ(state.pCampaign, c.stage < 0 ? nullptr : g_GameData.m_CampaignRoot.GetStage(c.stage)) << int(c.index);
    // The flag follows the stored campaign block, not the lookup, so it is set even when no stage
    // is found.
    EXPECT_NE(state.dwFlags & kGameSessionCampaign, 0u);
  }
}

// Which parts are required depends on the call. The scenario (200) and settings (300) blocks are
// required when their outputs are asked for, even in a preview. Start data (400) and game
// statistics (600) are required unless it is a preview.
TEST_F(GameControlEntryTest, MissingRequiredPartsAreRefused) {
  struct Case {
    DWORD left;
    bool askScenario;
    bool askSettings;
    bool previewOnly;
    bool refused;
  };
  // Each omitted part has one row that must be refused and one that must pass. The rows for 400
  // and 600 ask for no outputs, so the missing part is the one possible cause of the refusal. The
  // first row omits nothing and checks that the complete entry is accepted.
  const Case cases[] = {
      {0, true, true, false, false},      {200, true, false, true, true},  {200, false, false, true, false},
      {300, false, true, true, true},     {300, false, false, true, false}, {400, false, false, false, true},
      {400, false, false, true, false},   {600, false, false, false, true}, {600, false, false, true, false},
  };
  for (bool xml : {false, true}) {
    for (const Case& c : cases) {
      const std::vector<BYTE> bytes = EntryWithout(xml, c.left);
      CXxxString name;
      CGameSettings read;
      SGameControlState state;
      DWORD code = 0;
      try {
        ReadArchiveBytes(bytes, xml, [&](IPropertyArchive& ar) {
          // A null pointer means that the output is not wanted; this is how a row turns off the
          // need for its block.
          ReadGameControlEntry(ar, &state, c.askScenario ? &name : nullptr, nullptr, nullptr, nullptr,
                               c.askSettings ? &read : nullptr, c.previewOnly, nullptr);
        });
      } catch (CXxxException& e) {
        code = e.GetCode();
      }
      // The message names the form, the omitted id and the preview flag, since 18 combinations
      // share this line.
      EXPECT_EQ(code, c.refused ? kGameFileEntryMissing : 0u) << xml << " " << c.left << " " << c.previewOnly;
    }
  }
}

TEST_F(GameControlEntryTest, EmptyStartDataReadsBackInBothForms) {
  for (bool xml : {false, true}) {
    SGameControlEntry entry = FullEntry(settings);
    entry.startParams.clear();
    const std::vector<BYTE> bytes =
        WriteArchiveBytes(xml, [&](IPropertyArchive& ar) { XxxWriteGameControlEntry(ar, entry); });
    SGameControlState state;
    // Old bytes that the empty value must replace; if the reader skipped it, they would remain.
    state.startParams = {1, 2, 3};
    CGameSettings read;
    DWORD code = 0;
    try {
      ReadArchiveBytes(bytes, xml, [&](IPropertyArchive& ar) {
        ReadGameControlEntry(ar, &state, nullptr, nullptr, nullptr, nullptr, &read, false, nullptr);
      });
    } catch (CXxxException& e) {
      code = e.GetCode();
    }
    EXPECT_EQ(code, 0u) << xml;
    EXPECT_TRUE(state.startParams.empty()) << xml;
    // The frame count is stored after the start data, so its value shows that reading goes on
    // correctly past the empty data.
    EXPECT_EQ(state.iTotalNumGSFrames, 12345) << xml;
    EXPECT_STREQ(read.GetGameName(), "Control") << xml;
  }
}

// An empty start data value as the XML layout gives it, written by hand.
const char kHandMadeEmptyStartData[] =
    "<?xml version=\"1.0\"?>\n"
    "<root>"
    "<CustomGame nid=\"100\" value=\"1\"/>"
    "<Scenario pid=\"200\"><Name nid=\"100\" value=\"Scenario\\Bay.scn\"/></Scenario>"
    "<GameSettings pid=\"300\"><GameName nid=\"100\" value=\"Bay\"/></GameSettings>"
    "<StartData nid=\"400\" value=\"\" length=\"0\"/>"
    "<GameStats pid=\"600\"><TotalNumGSFrames nid=\"100\" value=\"3\"/></GameStats>"
    "</root>\n";

TEST_F(GameControlEntryTest, HandMadeEmptyStartDataReads) {
  // The array's size includes the closing zero of the literal, which is not part of the XML and is
  // left off.
  const std::vector<BYTE> bytes(kHandMadeEmptyStartData,
                                kHandMadeEmptyStartData + sizeof(kHandMadeEmptyStartData) - 1);
  SGameControlState state;
  state.startParams = {4};
  CXxxString name;
  CGameSettings read;
  ReadArchiveBytes(bytes, true, [&](IPropertyArchive& ar) {
    ReadGameControlEntry(ar, &state, &name, nullptr, nullptr, nullptr, &read, false, nullptr);
  });
  EXPECT_STREQ(name.GetText(), "Scenario\\Bay.scn");
  EXPECT_STREQ(read.GetGameName(), "Bay");
  EXPECT_TRUE(state.startParams.empty());
  EXPECT_EQ(state.iTotalNumGSFrames, 3);
}

TEST_F(GameControlEntryTest, StartDataLongerThanTheLimitIsRefused) {
  const std::vector<BYTE> bytes =
      WriteArchiveBytes(false, [&](IPropertyArchive& ar) { XxxWriteGameControlEntry(ar, FullEntry(settings)); });
  // The start data has four bytes, so a limit of 4 is just enough and 3 is one too few.
  for (const DWORD limit : {4u, 3u}) {
    SGameControlState state;
    DWORD code = 0;
    try {
      ReadArchiveBytes(bytes, false, [&](IPropertyArchive& ar) {
        // This is a preview read, and the refusal still comes: the length is checked even where
        // the start data is not required.
        ReadGameControlEntry(ar, &state, nullptr, nullptr, nullptr, nullptr, nullptr, true, nullptr, limit);
      });
    } catch (CXxxException& e) {
      code = e.GetCode();
    }
    EXPECT_EQ(code, limit == 4u ? 0u : XXX_E_BADFORMAT);
  }
}

// The entry as the layout describes it, written by hand (XML form).
const char kHandMadeControl[] =
    "<?xml version=\"1.0\"?>\n"
    "<root>"
    "<CustomGame nid=\"100\" value=\"0\"/>"
    "<Tutorial nid=\"150\" value=\"1\"/>"
    "<Scenario pid=\"200\"><Name nid=\"100\" value=\"Scenario\\Coast.scn\"/>"
    "<Uuid nid=\"200\" value=\"0b5e0000-1111-4222-8333-444455556666\"/></Scenario>"
    "<GameSettings pid=\"300\"><GameName nid=\"100\" value=\"Coast\"/><Speed nid=\"500\" value=\"4\"/>"
    "<Observers nid=\"600\" value=\"-3\"/></GameSettings>"
    "<StartData nid=\"400\" value=\"0a0b\" length=\"2\"/>"
    "<Campaign pid=\"500\"><Index nid=\"100\" value=\"0\"/><PathRel nid=\"140\" value=\"\"/>"
    "<StageIndex nid=\"200\" value=\"2\"/></Campaign>"
    "<GameStats pid=\"600\"><TotalNumGSFrames nid=\"100\" value=\"77\"/></GameStats>"
    "</root>\n";

TEST_F(GameControlEntryTest, HandMadeEntryReads) {
  const std::vector<BYTE> bytes(kHandMadeControl, kHandMadeControl + sizeof(kHandMadeControl) - 1);
  SGameControlState state;
  // Starts with a flag that the entry stores as 0, so the read has to clear it and set the
  // tutorial flag from the stored 1.
  state.dwFlags = kGameSessionCustomGame;
  CXxxString name;
  GUID uuid{};
  CGameSettings read;
  ReadArchiveBytes(bytes, true, [&](IPropertyArchive& ar) {
    ReadGameControlEntry(ar, &state, &name, &uuid, nullptr, nullptr, &read, false, nullptr);
  });
  EXPECT_STREQ(name.GetText(), "Scenario\\Coast.scn");
  // The XML has the id in small letters without braces, while the constant was made from capitals
  // with braces; both must give the same GUID.
  EXPECT_EQ(std::memcmp(&uuid, &kScenario, sizeof(GUID)), 0);
  EXPECT_STREQ(read.GetGameName(), "Coast");
  EXPECT_EQ(read.GetSpeed(), 4);
  // The stored -3 is out of range and comes back as 1 instead of causing a refusal.
  EXPECT_EQ(read.GetObservers(), 1);  // corrected
  EXPECT_EQ(read.GetType(), -1);      // not in the block
  // The campaign flag is set although PathRel is empty: the block alone is enough.
  EXPECT_EQ(state.dwFlags, kGameSessionTutorial | kGameSessionCampaign);
  // Start data is stored as hex text with its length in bytes, so "0a0b" with length 2 gives 0x0a
  // and 0x0b.
  EXPECT_EQ(state.startParams, (std::vector<BYTE>{0x0a, 0x0b}));
  // Index 0 is a real stage and does not stand for "no campaign".
  EXPECT_EQ(state.pCampaign, g_GameData.m_CampaignRoot.GetStage(0));
  EXPECT_EQ(state.iStageIndex, 2);
  EXPECT_EQ(state.iTotalNumGSFrames, 77);
}

}  // namespace
