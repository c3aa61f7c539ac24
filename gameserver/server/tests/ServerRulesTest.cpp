// The rule switches, the start-parameters block and the archive texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/containers/XxxString.h"
#include "files/Console.h"
#include "gameserver/server/ServerRules.h"
#include "gameserver/server/tests/GameServerTestSupport.h"

namespace {

// Runs the start-of-game exchange with both peers in one process: console values go into a written
// block, and a reading stream turns that block back into switches and a random start. A block is
// ten switch bytes followed by the pointer and increment of the random stream. The switches, the
// random stream and the console are globals, so the fixture sets them up before a test and puts
// them back after it. The order matters: writing or reading a block freezes the switches, and only
// the end of the game lets the console reach them again. The last test covers length-prefixed
// archive strings and needs no fixture.
class Rules : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    m_Saved = g_ServerRules;
    // Starts from a newly made object, so no switch or frozen state of an earlier test carries
    // over. The console must exist by now, because the next call registers the switches there.
    g_ServerRules = ServerRules{};
    ASSERT_EQ(g_ServerRules.RegisterVariables(), 0u);
    CSyncRand::st_SetSource(&m_Source);
    m_Source.Set(CSyncRand::kFileName, MakeSyncRandFile(100, 1000));
  }
  // The source is a member of the fixture and dies with it, so the pointer held by CSyncRand has
  // to be cleared here. The saved switches go back for later tests in the same process.
  void TearDown() override {
    NGameServerGlobals::ReleaseGlobals();
    CSyncRand::st_SetSource(nullptr);
    g_ServerRules = m_Saved;
    g_pConsole->Shutdown();
  }
  void Set(const char* name, const char* value) {
    // The value passes through "%s", so a percent sign in it stays text and is not read as a
    // format.
    g_pConsole->SetVariable(g_pConsole->FindVariable(name), "%s", value);
  }
  std::string Value(const char* name) { return g_pConsole->GetVariableString(g_pConsole->FindVariable(name)); }

  ServerRules m_Saved;
  CTestFileSource m_Source;
};

TEST_F(Rules, RegisteredWithTheirDefaultsAndHelpIsRefused) {
  for (int i = 0; i < ServerRules::kSwitchCount; ++i) {
    EXPECT_EQ(Value(ServerRules::kNames[i]), ServerRules::kDefaults[i]) << ServerRules::kNames[i];
  }
  EXPECT_TRUE(g_ServerRules.IsLive());
  Set("svi_NoCostBuild", "help");
  // The word "help" is not stored as a value: the variable still reads "0" afterwards.
  EXPECT_EQ(Value("svi_NoCostBuild"), "0");
  Set("svi_NoCostBuild", "1");
  EXPECT_EQ(Value("svi_NoCostBuild"), "1");
  // Update carries the console's text into the switches. Until then the new "1" is only known to
  // be in the console.
  g_ServerRules.Update();
  EXPECT_TRUE(g_ServerRules.Get(ServerRules::NoCostBuild));
}

TEST_F(Rules, TheReadingPeerPlaysByTheWritersSwitchesAndRandomStart) {
  // No Update follows these two settings. Writing the block takes the console's values itself, as
  // the bytes below show.
  Set("svi_NoTreeWeapons", "1");
  Set("svi_SightUnaffectWorld", "0");
  SByteStream block;
  {
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &block.array);
    ASSERT_EQ(NGameServerGlobals::SyncStartParameters(writer), 0u);
  }
  // Ten switches of one byte plus two words of four bytes: 10 + 8 = 18.
  ASSERT_EQ(block.array.count, 18);
  const std::vector<BYTE> bytes = block.Bytes();
  // One byte per switch, in the order of the switch indices. NoTreeWeapons, set above, is one of
  // the two ones; the other comes from a default.
  EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 10),
            (std::vector<BYTE>{0, 0, 1, 0, 0, 0, 0, 1, 0, 0}));
  EXPECT_FALSE(g_ServerRules.IsLive());
  // Both peers share st_Global here, so the writer's start has to be copied before the read
  // overwrites it.
  const CSyncRand master = CSyncRand::st_Global;
  // The reader's console differs; its game follows the block.
  g_ServerRules.OnGameEnd();
  Set("svi_NoCostBuild", "1");
  Set("svi_NoTreeWeapons", "0");
  // The switches are live again after OnGameEnd, so this gives the reader values opposite to the
  // block's. The checks after the read can then tell the two apart.
  g_ServerRules.Update();
  ReadBytes(bytes, CXxxMemStream::kModeReadCreate,
            [](CXxxMemStream& reader) { EXPECT_EQ(NGameServerGlobals::SyncStartParameters(reader), 0u); });
  EXPECT_FALSE(g_ServerRules.Get(ServerRules::NoCostBuild));
  EXPECT_TRUE(g_ServerRules.Get(ServerRules::NoTreeWeapons));
  EXPECT_FALSE(g_ServerRules.Get(ServerRules::SightUnaffectWorld));
  EXPECT_EQ(CSyncRand::st_Global.m_dwPointer, master.m_dwPointer);
  EXPECT_EQ(CSyncRand::st_Global.m_dwIncrement, master.m_dwIncrement);
  // Frozen: the console no longer reaches the switches.
  g_ServerRules.Update();
  EXPECT_FALSE(g_ServerRules.Get(ServerRules::NoCostBuild));
}

TEST_F(Rules, ASecondGameFollowsTheConsoleAgain) {
  SByteStream first;
  {
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &first.array);
    ASSERT_EQ(NGameServerGlobals::SyncStartParameters(writer), 0u);
  }
  NGameServerGlobals::Release();
  // Writing the first block froze the switches; Release makes them live, so the next setting
  // counts for the second block.
  EXPECT_TRUE(g_ServerRules.IsLive());
  Set("svi_AllAutoCast", "1");
  SByteStream second;
  CXxxMemStream writer(CXxxMemStream::kModeWrite, &second.array);
  ASSERT_EQ(NGameServerGlobals::SyncStartParameters(writer), 0u);
  EXPECT_EQ(second.array.items[ServerRules::AllAutoCast], 1);
}

TEST_F(Rules, EveryCutOrBadStartBlockGivesItsCode) {
  SByteStream block;
  {
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &block.array);
    ASSERT_EQ(NGameServerGlobals::SyncStartParameters(writer), 0u);
  }
  const std::vector<BYTE> bytes = block.Bytes();
  // Differs from the written block in several places, so even a partly copied set of switches
  // would show.
  const BYTE before[10] = {1, 1, 1, 1, 1, 0, 1, 0, 1, 1};
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    std::memcpy(g_ServerRules.m_abSwitch, before, 10);
    ReadBytes(std::vector<BYTE>(bytes.begin(), bytes.begin() + n), CXxxMemStream::kModeReadCreate,
              [&](CXxxMemStream& reader) {
                EXPECT_EQ(NGameServerGlobals::SyncStartParameters(reader), XXX_E_STREAMREAD) << n;
              });
    // Writing the block had loaded a table. A failed read must not leave it in use, wherever the
    // cut falls.
    EXPECT_FALSE(CSyncRand::st_Global.HasTable()) << n;
    // With fewer than ten bytes the switches are incomplete and the old ones must stay whole. From
    // ten on they have been read in full, and only the random start is missing.
    if (n < 10) {
      EXPECT_EQ(std::memcmp(g_ServerRules.m_abSwitch, before, 10), 0) << n;
    }
  }
  std::vector<BYTE> badSwitch = bytes;
  // A switch byte may be 0 or 1. A 2 refuses the whole set, including the valid bytes before it.
  badSwitch[3] = 2;
  std::memcpy(g_ServerRules.m_abSwitch, before, 10);
  ReadBytes(badSwitch, CXxxMemStream::kModeReadCreate, [&](CXxxMemStream& reader) {
    EXPECT_EQ(NGameServerGlobals::SyncStartParameters(reader), XXX_E_BADFORMAT);
  });
  EXPECT_EQ(std::memcmp(g_ServerRules.m_abSwitch, before, 10), 0);
  // The block itself is intact this time. Reading it still loads the table file, so a missing file
  // gives the open error.
  m_Source.Clear();
  ReadBytes(bytes, CXxxMemStream::kModeReadCreate, [&](CXxxMemStream& reader) {
    EXPECT_EQ(NGameServerGlobals::SyncStartParameters(reader), XXX_E_OPENFAILED);
  });
}

// A saved game's block: the start pointer becomes where the stream stands,
// so that a game read from it draws on with the same numbers; the loaded
// game's start draws, then goes back to that pointer.
TEST_F(Rules, ASavedGamesBlockGoesOnWhereTheStreamStands) {
  SByteStream block;
  {
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &block.array);
    ASSERT_EQ(NGameServerGlobals::SyncStartParameters(writer), 0u);
  }
  const std::vector<BYTE> start = block.Bytes();
  // The game control's block leads with its own parts.
  std::vector<BYTE> bytes = {7, 7, 7};
  // The three leading bytes show that the pointer and increment are found from the end of the
  // block, not at a fixed offset.
  bytes.insert(bytes.end(), start.begin(), start.end());
  // Three draws move the pointer on a table of 100 whatever the increment.
  for (int i = 0; i < 3; ++i) CSyncRand::st_Global.Next();
  const CSyncRand saved = CSyncRand::st_Global;
  std::vector<DWORD> next;
  for (int i = 0; i < 4; ++i) next.push_back(CSyncRand::st_Global.Next());
  std::vector<BYTE> kept = bytes;
  // The four draws above moved the stream on. It goes back to the save point, because that pointer
  // is what must land in the block.
  CSyncRand::st_Global = saved;
  NGameServerGlobals::ContinueStartParameters(kept);
  ASSERT_EQ(kept.size(), bytes.size());
  EXPECT_TRUE(std::equal(kept.begin(), kept.end() - 8, bytes.begin()));
  DWORD pointer = 0, increment = 0;
  std::memcpy(&pointer, kept.data() + kept.size() - 8, 4);
  std::memcpy(&increment, kept.data() + kept.size() - 4, 4);
  EXPECT_EQ(pointer, saved.m_dwPointer);
  EXPECT_EQ(increment, saved.m_dwIncrement);
  // At the largest increment, 25, three draws move 75 places, short of a full turn of 100, so the
  // pointer cannot be the old one.
  EXPECT_NE(std::memcmp(kept.data() + kept.size() - 8, start.data() + start.size() - 8, 4), 0);

  // Read back: the next numbers are the saved game's next ones, also after
  // the start drew some of its own.
  ReadBytes(std::vector<BYTE>(kept.begin() + 3, kept.end()), CXxxMemStream::kModeReadCreate,
            [](CXxxMemStream& reader) { EXPECT_EQ(NGameServerGlobals::SyncStartParameters(reader), 0u); });
  for (int i = 0; i < 3; ++i) CSyncRand::st_Global.Next();
  // Undoes the three draws above by going back to the pointer read from the block.
  CSyncRand::st_ReturnToStartPointer();
  std::vector<DWORD> drawn;
  for (int i = 0; i < 4; ++i) drawn.push_back(CSyncRand::st_Global.Next());
  EXPECT_EQ(drawn, next);

  // A block whose last word is not the running increment, one shorter than
  // the two words, and any block without a running stream stay as they are.
  std::vector<BYTE> other = bytes;
  // The last byte is the high byte of the little-endian increment. Adding 1 turns an increment of
  // 5 into 5 + 16777216, which no longer matches the stream.
  other.back() = static_cast<BYTE>(other.back() + 1);
  std::vector<BYTE> changed = other;
  NGameServerGlobals::ContinueStartParameters(changed);
  EXPECT_EQ(changed, other);
  std::vector<BYTE> shortBlock = {1, 2, 3, 4, 5, 6, 7};
  NGameServerGlobals::ContinueStartParameters(shortBlock);
  EXPECT_EQ(shortBlock, (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7}));
  NGameServerGlobals::ReleaseGlobals();
  changed = bytes;
  NGameServerGlobals::ContinueStartParameters(changed);
  EXPECT_EQ(changed, bytes);
}

TEST(ArchiveString, LayoutRoundTripAndLengthsPastTheEnd) {
  SByteStream out;
  {
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &out.array);
    ArchivePutString(writer, CXxxString(""));
    ArchivePutString(writer, CXxxString("abc"));
  }
  // The length is four bytes, low byte first, and the text follows without a terminator. An empty
  // string is just its length.
  EXPECT_EQ(out.Bytes(), (std::vector<BYTE>{0, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c'}));
  ReadBytes(out.Bytes(), CXxxMemStream::kModeRead, [](CXxxMemStream& reader) {
    // Old text in the target proves that reading an empty string clears it.
    CXxxString text("old");
    ArchiveGetString(reader, text);
    EXPECT_STREQ(text.GetText(), "");
    ArchiveGetString(reader, text);
    EXPECT_STREQ(text.GetText(), "abc");
  });
  struct Case {
    std::vector<BYTE> bytes;
    const char* text;
    DWORD code;
  } cases[] = {
      {{2, 0, 0, 0, 'x', 'y'}, "xy", 0},                       // exactly the bytes left
      {{3, 0, 0, 0, 'x', 'y'}, "old", XXX_E_BADFORMAT},        // one past
      {{0xFF, 0xFF, 0xFF, 0x7F}, "old", XXX_E_BADFORMAT},      // the largest length
      {{0xFF, 0xFF, 0xFF, 0xFF}, "", 0},                       // negative: empty
      {{1, 0, 0}, "old", XXX_E_STREAMREAD},                    // the length cut
  };
  for (const Case& c : cases) {
    ReadBytes(c.bytes, CXxxMemStream::kModeRead, [&](CXxxMemStream& reader) {
      CXxxString text("old");
      // Stays 0 when nothing is thrown, so one comparison covers both good and failing input.
      DWORD code = 0;
      try {
        ArchiveGetString(reader, text);
      } catch (CXxxException& e) {
        code = e.GetCode();
      }
      EXPECT_EQ(code, c.code);
      // A refused length leaves the old text alone: 3 with two bytes left keeps "old", while 2
      // gives "xy".
      EXPECT_STREQ(text.GetText(), c.text);
    });
  }
}

}  // namespace
