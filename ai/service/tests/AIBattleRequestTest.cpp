// The request reader of the battle-simulation service on hand-made bytes:
// complete requests, requests split anywhere, every refusal with its error
// code, and the unit limit at and one past it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ai/service/AIBattleRequest.h"

namespace {

// Little-endian request bytes written by hand from the layout.
struct CRequestBytes {
  CRequestBytes& Word(LONG value) {
    const DWORD word = static_cast<DWORD>(value);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(word >> (8 * i)));
    return *this;
  }
  // An entry: 20 bytes of noise, the type index, the identifier, 4 bytes
  // of noise (none of the noise is read).
  CRequestBytes& Entry(DWORD index, DWORD id) {
    for (int i = 0; i < 20; ++i) bytes.push_back(static_cast<BYTE>(0xA0 + i));
    Word(static_cast<LONG>(index));
    Word(static_cast<LONG>(id));
    for (int i = 0; i < 4; ++i) bytes.push_back(0xEE);
    return *this;
  }
  std::vector<BYTE> bytes;
};

TEST(AIBattleRequest, WholeRequestsAreReadFromTheirLayout) {
  SAIBattleRequest request;
  // An entry's index sits at byte 20, its identifier at byte 24.
  CRequestBytes simulate;
  simulate.Word(2).Word(2).Entry(7, 1007).Entry(8, 1008).Word(1).Entry(9, 1009);
  ASSERT_EQ(simulate.bytes.size(), 4u + 4 + 64 + 4 + 32);
  ASSERT_EQ(AIParseBattleRequest(simulate.bytes.data(), simulate.bytes.size(), &request), eAIBattleNoError);
  EXPECT_EQ(request.lCode, 2);
  ASSERT_EQ(request.aTeam1.size(), 2u);
  ASSERT_EQ(request.aTeam2.size(), 1u);
  EXPECT_EQ(request.aTeam1[0].dwTypeIndex, 7u);
  EXPECT_EQ(request.aTeam1[0].dwTypeId, 1007u);
  EXPECT_EQ(request.aTeam1[1].dwTypeIndex, 8u);
  EXPECT_EQ(request.aTeam2[0].dwTypeId, 1009u);
  // The empty simulation and codes without a body.
  const std::vector<BYTE> empty = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(AIParseBattleRequest(empty.data(), empty.size(), &request), eAIBattleNoError);
  EXPECT_EQ(request.lCode, 2);
  EXPECT_TRUE(request.aTeam1.empty());
  EXPECT_TRUE(request.aTeam2.empty());
  for (LONG code : {1, 3, 0, -5}) {
    CRequestBytes only;
    only.Word(code);
    ASSERT_EQ(AIParseBattleRequest(only.bytes.data(), only.bytes.size(), &request), eAIBattleNoError) << code;
    EXPECT_EQ(request.lCode, code);
  }
}

TEST(AIBattleRequest, EveryBadRequestHasItsErrorCode) {
  struct SCase {
    const char* name;
    std::vector<BYTE> bytes;
    EAIBattleError error;
  };
  auto entry = CRequestBytes().Entry(4, 1004).bytes;
  std::vector<BYTE> halfEntry(entry.begin(), entry.begin() + 16);
  auto join = [](std::vector<BYTE> a, const std::vector<BYTE>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const SCase cases[] = {
      {"two bytes of a code", {2, 0}, eAIBattleBadLength},
      {"a code without counts", CRequestBytes().Word(2).bytes, eAIBattleBadLength},
      {"half a count", {2, 0, 0, 0, 1, 0}, eAIBattleBadLength},
      {"no second count", CRequestBytes().Word(2).Word(0).bytes, eAIBattleBadLength},
      {"a count past the bytes", join(CRequestBytes().Word(2).Word(3).bytes, entry), eAIBattleBadCount},
      {"half an entry", join(CRequestBytes().Word(2).Word(1).bytes, halfEntry), eAIBattleBadCount},
      {"a second count past the bytes", join(CRequestBytes().Word(2).Word(0).Word(2).bytes, entry),
       eAIBattleBadCount},
      {"a negative count", CRequestBytes().Word(2).Word(-1).Word(0).bytes, eAIBattleBadCount},
      {"a negative second count", CRequestBytes().Word(2).Word(0).Word(-1).bytes, eAIBattleBadCount},
      {"bytes after the request", CRequestBytes().Word(3).Word(0).bytes, eAIBattleBadLength},
  };
  for (const SCase& c : cases) {
    SAIBattleRequest request;
    EXPECT_EQ(AIParseBattleRequest(c.bytes.data(), c.bytes.size(), &request), c.error) << c.name;
  }
  BYTE reply[kAIBattleErrorReplyBytes];
  AIWriteBattleErrorReply(eAIBattleBadType, reply);
  const BYTE expected[] = {0, 0, 0, 0, 3, 0, 0, 0};
  EXPECT_EQ(std::memcmp(reply, expected, sizeof(expected)), 0);
}

TEST(AIBattleRequest, TheUnitLimitHoldsAtTwoThousandAndRefusesOneMore) {
  // The counts are refused as soon as they are read, before any entry.
  struct SCase {
    LONG n;
    LONG m;
    bool accepted;
  };
  const SCase cases[] = {{2000, 0, true}, {1000, 1000, true}, {0, 2000, true},
                         {2001, 0, false}, {1000, 1001, false}, {0, 2001, false}};
  for (const SCase& c : cases) {
    CRequestBytes bytes;
    bytes.Word(2).Word(c.n);
    for (LONG i = 0; i < (c.n <= 2000 ? c.n : 0); ++i) bytes.Entry(4, 1004);
    if (c.n <= 2000) bytes.Word(c.m);
    for (LONG i = 0; i < (c.accepted ? c.m : 0); ++i) bytes.Entry(5, 1005);
    CAIBattleRequestReader reader;
    std::size_t used = 0;
    const EAIBattleReadState state = reader.Feed(bytes.bytes.data(), bytes.bytes.size(), &used);
    if (c.accepted) {
      ASSERT_EQ(state, eAIBattleReadComplete) << c.n << " " << c.m;
      EXPECT_EQ(used, bytes.bytes.size());
      EXPECT_LE(used, kAIBattleRequestLimit);
      const SAIBattleRequest request = reader.Take();
      EXPECT_EQ(request.aTeam1.size(), static_cast<std::size_t>(c.n));
      EXPECT_EQ(request.aTeam2.size(), static_cast<std::size_t>(c.m));
    } else {
      ASSERT_EQ(state, eAIBattleReadError) << c.n << " " << c.m;
      EXPECT_EQ(reader.GetError(), eAIBattleBadCount);
      // The reader holds nothing afterwards.
      EXPECT_EQ(reader.GetHeldBytes(), 0u);
    }
  }
}

TEST(AIBattleRequest, ASplitRequestIsCollectedAndTheNextOneStaysForLater) {
  CRequestBytes bytes;
  bytes.Word(2).Word(1).Entry(4, 1004).Word(1).Entry(5, 1005);
  const std::size_t first = bytes.bytes.size();
  bytes.Word(3);
  CAIBattleRequestReader reader;
  std::size_t used = 0;
  // Three writes: inside the first count, inside the first entry, and the
  // rest together with the next request.
  EXPECT_EQ(reader.Feed(bytes.bytes.data(), 6, &used), eAIBattleReadMore);
  EXPECT_EQ(used, 6u);
  EXPECT_EQ(reader.Feed(bytes.bytes.data() + 6, 20, &used), eAIBattleReadMore);
  EXPECT_EQ(used, 20u);
  EXPECT_EQ(reader.Feed(bytes.bytes.data() + 26, bytes.bytes.size() - 26, &used), eAIBattleReadComplete);
  EXPECT_EQ(26 + used, first);
  SAIBattleRequest request = reader.Take();
  ASSERT_EQ(request.aTeam1.size(), 1u);
  ASSERT_EQ(request.aTeam2.size(), 1u);
  EXPECT_EQ(request.aTeam2[0].dwTypeIndex, 5u);
  // The next request is the bytes left.
  EXPECT_EQ(reader.Feed(bytes.bytes.data() + first, 4, &used), eAIBattleReadComplete);
  EXPECT_EQ(reader.Take().lCode, 3);
  // An ended stream with nothing held is no bad request.
  EXPECT_EQ(reader.End(), eAIBattleReadMore);
}

bool OnlyTypeFour(const SAIBattleUnitEntry& entry) { return entry.dwTypeIndex == 4 && entry.dwTypeId == 1004; }

TEST(AIBattleRequest, EveryEntryOfBothTeamsMustPassTheTypeCheck) {
  SAIBattleRequest request;
  request.lCode = 2;
  request.aTeam1 = {{4, 1004}, {4, 1004}};
  request.aTeam2 = {{4, 1004}};
  EXPECT_EQ(AICheckBattleTypes(request, &OnlyTypeFour), eAIBattleNoError);
  request.aTeam2.push_back({4, 1005});
  EXPECT_EQ(AICheckBattleTypes(request, &OnlyTypeFour), eAIBattleBadType);
  request.aTeam2.pop_back();
  request.aTeam1.push_back({9, 1004});
  EXPECT_EQ(AICheckBattleTypes(request, &OnlyTypeFour), eAIBattleBadType);
}

}  // namespace
