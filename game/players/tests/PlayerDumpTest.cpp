/*
 * Checks the text dump of the player table in two ways. The first test compares the dump of a
 * fresh table with a stored file, which it can also rewrite on request; the second fills one
 * player and looks for single lines in that player's part of the dump.
 */
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "game/players/tests/PlayerTestSupport.h"
#include "VornaTestPaths.h"

namespace {

// Reads in binary so that line ends are compared byte for byte. A file that cannot be opened gives
// an empty string, which the caller rejects before comparing.
std::string ReadGolden(const char* name) {
  std::ifstream file(std::string(VORNA_SOURCE_DIR) + "/game/players/tests/data/" + name, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The whole dump of a new game's table: every label, "invalid" 27, every
// record of type "invalid", no scenario players. Remade (after checking the
// change) with VORNA_REMAKE_PLAYER_DUMP=1 build/test/game_tests
// --gtest_filter='PlayerTableTest.DumpOfANewTable*'.
TEST_F(PlayerTableTest, DumpOfANewTableIsTheGoldenText) {
  // The temporary stream is closed at the end of its statement, so the read below already sees the
  // new text and a remaking run compares the dump with itself.
  if (std::getenv("VORNA_REMAKE_PLAYER_DUMP") != nullptr) {
    std::ofstream(std::string(VORNA_SOURCE_DIR) + "/game/players/tests/data/FreshPlayerDump.txt", std::ios::binary)
        << CPlayer::DumpText();
  }
  const std::string golden = ReadGolden("FreshPlayerDump.txt");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(CPlayer::DumpText(), golden);
}

TEST_F(PlayerTableTest, DumpShowsAPlayersFieldsRelationsAndAddresses) {
  CPlayer& p = Join(2, kPlayerTypeSkirmishAI, 3, kPlayerRemote);
  p.SetColorId(4);
  p.m_iDifficulty = 3;
  p.m_adwNetId[0] = 7;
  p.m_adwNetId[1] = 9;
  // 10.0.0.5:8871 as a socket address record.
  const BYTE address[] = {2, 0, 0x22, 0xA7, 10, 0, 0, 5};
  // The port is stored high byte first: 0x22 * 256 + 0xA7 = 8871.
  std::memcpy(p.m_abPublicAddress, address, sizeof(address));
  CPlayer::SetRelation(2, 5, kRelationEnemy, false, false);
  const std::string dump = CPlayer::DumpText();
  const std::size_t at = dump.find("  Player 2:\n");
  ASSERT_NE(at, std::string::npos);
  // Cut off at the next player's heading, so that a line of another player cannot satisfy the
  // checks. In the relations line the sixth letter stands for player 5, hence the single e.
  const std::string block = dump.substr(at, dump.find("  Player 3:\n") - at);
  for (const char* line : {
           "    type:               skirmish ai\n",
           "    location:           remote\n",
           "    team:               3\n",
           "    color:              4 (R=5 G=5 B=5 c4)\n",
           "    difficulty:         very hard\n",
           "    netid:              7:9\n",
           "    public netaddress:  10.0.0.5:8871\n",
           "    private netaddress: 0.0.0.0\n",
           "    started:            1\n",
           "    relations:          a a a a a e",
       }) {
    EXPECT_NE(block.find(line), std::string::npos) << line << "\n" << block;
  }
}

}  // namespace
