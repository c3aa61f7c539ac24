/*
 * Tests how GameModeParams is saved to and loaded from a property archive, how it is copied, and
 * which keys name its game modes. A test writes a record or hand-picked ids into a byte vector
 * with WriteArchiveBytes and reads them into another record through ReadArchiveBytes. FillParams
 * supplies the sample record, and TopLevelIds shows which ids reached the archive. Together the
 * cases fix three rules of Load: an absent id leaves its field alone, an unknown id is skipped,
 * and the player array is bounded by a limit.
 */
#include <gtest/gtest.h>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/ChunkArchive.h"
#include "game/gamefiles/tests/GameFileTestSupport.h"
#include "game/settings/GameModeParams.h"

namespace {

// A failed ASSERT_TRUE here ends only this helper, not the calling test, which goes on with a
// half-filled record. The game settings are set with bNoMirror true, so no console variable is
// written.
void FillParams(GameModeParams& params, bool withPlayers) {
  ASSERT_TRUE(params.AppVersion.Parse("1.0b.2762"));
  ASSERT_TRUE(params.AppLowVersion.Parse("1.0.2500"));
  params.GameMode = 1;
  params.CustomGame = true;
  params.GameFilePath = "$ProfilePath$\\SavedGame\\Singleplayer\\Morning.sav";
  params.CampaignIndex = 2;
  params.CampaignStageIndex = 5;
  params.GameSettings.SetGameName("Morning", true);
  params.GameSettings.SetSpeed(3, true);
  // 0 and 255 are the ends of a byte's range. Without players the array stays empty and Save
  // leaves out id 900.
  if (withPlayers) params.Players = {1, 2, 3, 0, 255};
  params.LocalPlayerId = 4;
}

// The ids of the top level of a chunk archive, in order.
std::vector<DWORD> TopLevelIds(const std::vector<BYTE>& bytes) {
  std::vector<DWORD> ids;
  ReadArchiveBytes(bytes, false, [&](IPropertyArchive& ar) {
    // ReadNextId gives 0 at the end. Skip passes over the whole value, so the ids nested inside
    // the game settings do not show up in the list.
    for (DWORD id = ar.ReadNextId(); id != 0; id = ar.ReadNextId()) {
      ids.push_back(id);
      ar.Skip();
    }
  });
  return ids;
}

TEST(GameModeParamsTest, RecordReadsBackInBothFormsWithItsVersionTexts) {
  GameModeParams written;
  FillParams(written, true);
  for (bool xml : {false, true}) {
    // The same record goes through the binary and the XML form, since both must give back equal
    // values.
    const std::vector<BYTE> bytes = WriteArchiveBytes(xml, [&](IPropertyArchive& ar) { written.Save(ar); });
    GameModeParams read;
    ReadArchiveBytes(bytes, xml, [&](IPropertyArchive& ar) { EXPECT_EQ(read.Load(ar), 0u); });
    char text[32];
    // The versions are compared as text, which shows that the letter in "1.0b.2762" survives and
    // that "1.0.2500" does not gain one.
    read.AppVersion.Format(text, sizeof(text), true);
    EXPECT_STREQ(text, "1.0b.2762");
    read.AppLowVersion.Format(text, sizeof(text), true);
    EXPECT_STREQ(text, "1.0.2500");
    EXPECT_EQ(read.GameMode, 1);
    EXPECT_TRUE(read.CustomGame);
    EXPECT_STREQ(read.GameFilePath.GetText(), "$ProfilePath$\\SavedGame\\Singleplayer\\Morning.sav");
    EXPECT_EQ(read.CampaignIndex, 2);
    EXPECT_EQ(read.CampaignStageIndex, 5);
    EXPECT_STREQ(read.GameSettings.GetGameName(), "Morning");
    EXPECT_EQ(read.GameSettings.GetSpeed(), 3);
    EXPECT_EQ(read.Players, (std::vector<BYTE>{1, 2, 3, 0, 255}));
    EXPECT_EQ(read.LocalPlayerId, 4);
    EXPECT_TRUE(read.IsSet());
  }
  // The written order counts as well: ten ids from 100 to 1000, with 900 for the players.
  EXPECT_EQ(TopLevelIds(WriteArchiveBytes(false, [&](IPropertyArchive& ar) { written.Save(ar); })),
            (std::vector<DWORD>{100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}));
}

TEST(GameModeParamsTest, EmptyPlayerArrayIsNotWrittenAndReadsBackEmpty) {
  GameModeParams written;
  FillParams(written, false);
  const std::vector<BYTE> bytes = WriteArchiveBytes(false, [&](IPropertyArchive& ar) { written.Save(ar); });
  EXPECT_EQ(TopLevelIds(bytes), (std::vector<DWORD>{100, 200, 300, 400, 500, 600, 700, 800, 1000}));
  GameModeParams read;
  // Load does not clear the record first: the 9 put in before loading is still there afterwards,
  // so only a fresh record ends up with no players.
  read.Players = {9};
  ReadArchiveBytes(bytes, false, [&](IPropertyArchive& ar) { read.Load(ar); });
  EXPECT_EQ(read.Players, (std::vector<BYTE>{9}));  // id 900 absent: the field stays
  GameModeParams fresh;
  ReadArchiveBytes(bytes, false, [&](IPropertyArchive& ar) { fresh.Load(ar); });
  EXPECT_TRUE(fresh.Players.empty());
}

TEST(GameModeParamsTest, MissingCampaignIdsKeepTheirFieldsAndUnknownIdsAreSkipped) {
  for (bool xml : {false, true}) {
    const std::vector<BYTE> bytes = WriteArchiveBytes(xml, [](IPropertyArchive& ar) {
      // The ids come out of order, with the unknown 650 before 500. GameFilePath still arrives, so
      // Load depends neither on ascending ids nor on knowing each one.
      ar.WriteInt32(300, "GameMode", 0);
      ar.WriteInt32(650, "Other", 12);
      ar.WriteString(500, "GameFilePath", "Scenario\\Hills.scn");
    });
    GameModeParams read;
    read.CampaignIndex = 7;
    read.CampaignStageIndex = 3;
    ReadArchiveBytes(bytes, xml, [&](IPropertyArchive& ar) { read.Load(ar); });
    EXPECT_EQ(read.CampaignIndex, 7);
    EXPECT_EQ(read.CampaignStageIndex, 3);
    EXPECT_EQ(read.GameMode, 0);
    EXPECT_STREQ(read.GameFilePath.GetText(), "Scenario\\Hills.scn");
  }
}

TEST(GameModeParamsTest, PlayerArrayLongerThanTheDataIsRefused) {
  // A chunk whose stated length is far beyond the bytes that follow.
  GameModeParams source;
  source.Players.assign(64, 7);
  const std::vector<BYTE> bytes = WriteArchiveBytes(false, [&](IPropertyArchive& ar) { source.Save(ar); });
  struct Case {
    DWORD limit;
    bool refused;
  };
  // The limit is inclusive: 64 players pass with a limit of 64, while 63 throws XXX_E_BADFORMAT
  // and leaves Players empty.
  for (const Case c : {Case{64, false}, Case{63, true}}) {
    GameModeParams read;
    DWORD code = 0;
    try {
      ReadArchiveBytes(bytes, false, [&](IPropertyArchive& ar) { read.Load(ar, c.limit); });
    } catch (CXxxException& e) {
      // The code stays 0 when nothing is thrown, which is what the accepted case expects.
      code = e.GetCode();
    }
    EXPECT_EQ(code, c.refused ? XXX_E_BADFORMAT : 0u) << c.limit;
    EXPECT_EQ(read.Players.size(), c.refused ? 0u : 64u);
  }
}

TEST(GameModeParamsTest, CopyAndDisplayKeys) {
  GameModeParams source;
  FillParams(source, true);
  GameModeParams copy;
  copy.CopyFrom(source);
  EXPECT_EQ(copy.Players, source.Players);
  EXPECT_EQ(copy.GameSettings.GetSpeed(), 3);
  EXPECT_EQ(copy.CampaignStageIndex, 5);
  // A default record counts as not set; the loaded one in the first test does.
  EXPECT_FALSE(GameModeParams().IsSet());
  EXPECT_STREQ(GameModeParams::GetGameModeKey(0), "GameMode.NewGame.Name");
  EXPECT_STREQ(GameModeParams::GetGameModeKey(2), "GameMode.Replay.Name");
  // Modes 0 to 2 have a key; the neighbours 3 and -1 give an empty text, not a null pointer.
  EXPECT_STREQ(GameModeParams::GetGameModeKey(3), "");
  EXPECT_STREQ(GameModeParams::GetGameModeKey(-1), "");
}

}  // namespace
