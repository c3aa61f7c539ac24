// The room of a saved game or replay: it holds the file it was opened for,
// its start names that file, and each guest starts its own copy of it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/RoomKeys.h"
#include "net/StagingRoomMgr.h"
#include "net/tests/StagingRoomFixture.h"

namespace {

using StagingStoredGameTest = StagingRoomFixture;

// The first field has four different bytes, so a wrong byte order shows in the block; 0x2222 and
// 0x3333 read the same either way round.
const GUID kSavedFileId = {0x5A7E0001u, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};

// Kind 1 is the valid default. The refusal test passes other kinds and leaves the remaining fields
// good, so only the kind can be at fault.
SStagingStoredGame SavedGame(int kind = 1) {
  SStagingStoredGame game;
  game.iKind = kind;
  game.gameFileUuid = kSavedFileId;
  game.dwGameFileSize = 0x00012345u;
  game.strFileName = "Evening.sav";
  return game;
}

// The block of SavedGame(), byte by byte.
std::vector<BYTE> SavedGameBlock() {
  // Layout: one kind byte, 16 GUID bytes, four size bytes, one length byte, then the name with no
  // terminator. Numbers are little-endian, so 0x00012345 becomes 45 23 01 00. The 11 is the length
  // of "Evening.sav" and must change with it.
  std::vector<BYTE> b{1, 0x01, 0x00, 0x7E, 0x5A, 0x22, 0x22, 0x33, 0x33, 1, 2, 3, 4, 5, 6, 7, 8, 0x45, 0x23, 0x01, 0x00, 11};
  for (char c : std::string("Evening.sav")) b.push_back(static_cast<BYTE>(c));
  return b;
}

TEST_F(StagingStoredGameTest, TheRoomTakesTheStoredGamesKindAndItsStartNamesTheFile) {
  m_A->UseSlots(2);
  m_B->UseSlots(2);
  const SStagingStoredGame saved = SavedGame();
  // The manager's own kind says new game: the stored game decides.
  ASSERT_EQ(m_A->mgr.OpenRoom("Evening", -1, "", false, 0, &saved), 0u);
  EXPECT_EQ(m_A->mgr.m_iGameKind, 1);
  ASSERT_NE(m_A->mgr.StoredGame(), nullptr);
  EXPECT_EQ(m_A->mgr.StoredGame()->strFileName, "Evening.sav");
  std::vector<SStagingStoredGame> loaded;
  // The loader's return value decides the guest's start: 0 lets it go ahead, and the next test
  // returns an error instead.
  m_B->mgr.SetStoredGameLoader([&](const SStagingStoredGame& game) {
    loaded.push_back(game);
    return DWORD{0};
  });
  ASSERT_EQ(m_B->mgr.JoinRoom(m_A->Address().c_str(), nullptr), 0u);
  Pump();
  ASSERT_TRUE(m_B->Has("result 00000000"));
  EXPECT_EQ(m_B->mgr.m_iGameKind, 1);
  // Joining gives the guest the room's kind but no stored game; the file's details reach it
  // through the loader.
  EXPECT_EQ(m_B->mgr.StoredGame(), nullptr);
  ASSERT_EQ(m_A->mgr.StartCountdown(300, 100), 0u);
  // The start data is already the encoded block once the countdown has been accepted, before any
  // further pumping.
  EXPECT_EQ(m_A->mgr.m_pRoom->StartData(), SavedGameBlock());
  Pump(10, 50);
  EXPECT_EQ(m_A->Count("starts"), 1u);
  EXPECT_EQ(m_B->Count("starts"), 1u);
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0].iKind, 1);
  EXPECT_EQ(std::memcmp(&loaded[0].gameFileUuid, &kSavedFileId, sizeof(GUID)), 0);
  EXPECT_EQ(loaded[0].dwGameFileSize, 0x00012345u);
  EXPECT_EQ(loaded[0].strFileName, "Evening.sav");
}

TEST_F(StagingStoredGameTest, AGuestWithoutTheFileLeavesWithTheLoadersCode) {
  m_A->UseSlots(2);
  m_B->UseSlots(2);
  const SStagingStoredGame saved = SavedGame();
  ASSERT_EQ(m_A->mgr.OpenRoom("Evening", -1, "", false, 0, &saved), 0u);
  m_B->mgr.SetStoredGameLoader([](const SStagingStoredGame&) { return kRoomErrorNoGameFile; });
  ASSERT_EQ(m_B->mgr.JoinRoom(m_A->Address().c_str(), nullptr), 0u);
  Pump();
  ASSERT_EQ(m_A->mgr.StartCountdown(300, 100), 0u);
  Pump(10, 50);
  EXPECT_EQ(m_B->Count("starts"), 0u);
  // The guest's log carries the loader's own error code, so the cause is not replaced by a general
  // one.
  EXPECT_EQ(m_B->Count("left 1 8004A037"), 1u);
}

TEST_F(StagingStoredGameTest, AStoredGameOfAnotherKindOpensNoRoomAndANewRoomHoldsNone) {
  m_A->UseSlots(2);
  for (int kind : {0, 3, -1}) {
    const SStagingStoredGame bad = SavedGame(kind);
    EXPECT_EQ(m_A->mgr.OpenRoom("Evening", -1, "", false, 0, &bad), kRoomErrorRefused) << kind;
    // No room was opened earlier on this manager, so null here shows that the refused call left
    // nothing behind.
    EXPECT_EQ(m_A->mgr.m_pRoom, nullptr);
    EXPECT_EQ(m_A->mgr.StoredGame(), nullptr);
  }
  const SStagingStoredGame saved = SavedGame();
  ASSERT_EQ(m_A->mgr.OpenRoom("Evening", -1, "", false, 0, &saved), 0u);
  // The second room is opened over the first with no close between. Both the stored game and the
  // kind it set must go, so the kind falls from 1 back to 0.
  ASSERT_EQ(m_A->mgr.OpenRoom("Later", -1, "", false, 0, nullptr), 0u);
  EXPECT_EQ(m_A->mgr.StoredGame(), nullptr);
  EXPECT_EQ(m_A->mgr.m_iGameKind, 0);
}

TEST(StoredGameBlock, DecodeTakesOnlyAWellFormedBlock) {
  SStagingStoredGame game;
  ASSERT_TRUE(DecodeStoredGame(SavedGameBlock(), game));
  EXPECT_EQ(game.strFileName, "Evening.sav");
  EXPECT_EQ(game.dwGameFileSize, 0x00012345u);
  EXPECT_EQ(EncodeStoredGame(game), SavedGameBlock());
  // A name of the longest length, and one past it.
  auto withName = [](const std::string& name) {
    const std::vector<BYTE> whole = SavedGameBlock();
    // The first 21 bytes are kind, GUID and size (1 + 16 + 4). The length byte is rebuilt from the
    // new name, so a refusal comes from the name and not from a mismatched length.
    std::vector<BYTE> b(whole.begin(), whole.begin() + 21);
    b.push_back(static_cast<BYTE>(name.size()));
    b.insert(b.end(), name.begin(), name.end());
    return b;
  };
  // 63 is the longest name accepted. The length byte could hold up to 255, so the limit is the
  // decoder's own rule.
  EXPECT_TRUE(DecodeStoredGame(withName(std::string(63, 'n')), game));
  EXPECT_EQ(game.strFileName.size(), 63u);
  struct SCase {
    const char* what;
    std::vector<BYTE> block;
  } refused[] = {
      {"empty", {}},
      {"name too long", withName(std::string(64, 'n'))},
      {"empty name", withName("")},
      {"backslash", withName("..\\x.sav")},
      {"slash", withName("a/b.sav")},
      {"drive colon", withName("C:x.sav")},
      {"dot dot", withName("..")},
      {"dot", withName(".")},
      {"control byte", withName("a\tb.sav")},
  };
  for (const SCase& c : refused) {
    SStagingStoredGame out;
    // A marker value: a refused block must leave the caller's name as it was.
    out.strFileName = "kept";
    EXPECT_FALSE(DecodeStoredGame(c.block, out)) << c.what;
    EXPECT_EQ(out.strFileName, "kept") << c.what;
  }
  std::vector<BYTE> kind0 = SavedGameBlock();
  kind0[0] = 0;
  std::vector<BYTE> kind3 = SavedGameBlock();
  kind3[0] = 3;
  std::vector<BYTE> shorter = SavedGameBlock();
  // The length byte still says 11 but only 10 name bytes remain. The longer block has 12, so bytes
  // left over after the name are refused too.
  shorter.pop_back();
  std::vector<BYTE> longer = SavedGameBlock();
  longer.push_back('x');
  for (const auto& b : {kind0, kind3, shorter, longer}) EXPECT_FALSE(DecodeStoredGame(b, game));
}

}  // namespace
