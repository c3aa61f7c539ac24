// The worker part's saved state and the production part's step timer
// after the player's other parts: their bytes against layouts made by
// hand, read back to the same bytes, a player without the part, and the
// refusals with their codes and what a refusal leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ai/economy/tests/AIEconomyTestSupport.h"
#include "ai/objects/AISave.h"
#include "ai/production/AIProduction.h"
#include "ai/production/AIWorkers.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"

namespace {

// The tail by hand: the stream's first check word, penalty-until,
// place-found, the timer's interval, last firing and delay.
std::vector<BYTE> TailBytes(DWORD until, BYTE found, DWORD interval, DWORD last, DWORD delay) {
  // The result is 21 bytes: five 32-bit words and the single place-found byte, with no padding
  // around it.
  std::vector<BYTE> bytes;
  auto u32 = [&bytes](DWORD v) {
    // The low byte goes first: 31000 is 0x7918 and is stored as 18 79 00 00.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  DWORD check = 0;
  // The constant's bits are copied rather than converted, so the word compares with the stream's
  // whatever type the constant has.
  std::memcpy(&check, &kAICheckWordBase, 4);
  u32(check);
  u32(until);
  bytes.push_back(found);
  u32(interval);
  u32(last);
  u32(delay);
  return bytes;
}

class AIWorkersSave : public AIEconomy {
 protected:
  std::vector<BYTE> Written() {
    CXxxDArrayBase array;
    {
      // The inner block ends the stream's life before the array is read, so that the copy is taken
      // from finished output.
      CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
      // The check words start over for each write; otherwise the first word would not be the base
      // value that TailBytes puts there.
      AIResetCheckWords(stream);
      CAIP_Workers::SerializeTail(stream, player);
    }
    const BYTE* items = array.GetItems();
    // An empty array may have no item pointer, and that case becomes an empty vector without
    // arithmetic on null.
    return items != nullptr ? std::vector<BYTE>(items, items + array.GetCount()) : std::vector<BYTE>();
  }
  // The code thrown, 0 for none.
  DWORD Read(std::vector<BYTE> bytes) {
    // The bytes come in by value, which gives the stream a writable buffer that lives until the
    // read is over.
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    try {
      CAIP_Workers::SerializeTail(stream, player);
    } catch (CXxxCException& e) {
      return e.GetCode();
    }
    return 0;
  }
  // Clearing the pointer after the deletion leaves a player without the part, the starting point
  // for the tests on making it.
  void DropWorkers() {
    if (player->m_pWorkers != nullptr) player->m_pWorkers->Delete();
    player->m_pWorkers = nullptr;
  }
  // A penalty until 31,000 ms and a place not found inside the think.
  void SetState() {
    CAIP_Workers* workers = AIGetWorkers(player);
    player->m_dwClock = 1000;
    workers->SetBuildPenalty(30);
    // Only inside the think does the refused plan also put kNoPlaceDelay on the timer, so the flag
    // is needed to move all of the expected fields.
    player->m_bThinking = 1;
    SAIBuildingRequest request;
    request.pType = &world.TypeOf(kAIEcoBarracks);
    EXPECT_FALSE(workers->PlanBuilding(request));
    player->m_bThinking = 0;
  }
};

// A new part has no penalty, a place found, an interval of 300 and a timer that has neither fired
// nor been delayed.
TEST_F(AIWorkersSave, TheTailIsLaidOutAsWrittenByHand) {
  EXPECT_EQ(Written(), TailBytes(0, 1, 300, 0, 0));
  SetState();
  EXPECT_EQ(Written(), TailBytes(31000, 0, 300, 0, CAIP_Workers::kNoPlaceDelay));
}

TEST_F(AIWorkersSave, ATailReadBackIsWrittenAgainByteForByte) {
  // Apart from the interval, which must be 300, each value differs from a new part's, so a field
  // that is not restored shows up.
  const std::vector<BYTE> saved = TailBytes(0xFFFFF000u, 0, 300, 4000, 6500);
  DropWorkers();
  ASSERT_EQ(Read(saved), 0u);
  const CAIP_Workers* workers = AIGetWorkers(player);
  ASSERT_NE(workers, nullptr);
  EXPECT_EQ(workers->GetPenaltyUntil(), 0xFFFFF000u);
  EXPECT_FALSE(workers->IsPlaceFound());
  EXPECT_EQ(workers->GetWorkerTimer().m_dwInterval, 300u);
  EXPECT_EQ(workers->GetWorkerTimer().m_dwLast, 4000u);
  EXPECT_EQ(workers->GetWorkerTimer().m_dwDelay, 6500u);
  EXPECT_EQ(Written(), saved);
  // The timer still runs on the player's clock.
  player->m_bThinking = 1;
  // The timer is due at last + interval + delay: 4000 + 300 + 6500 = 10800. One millisecond
  // earlier it is not.
  player->m_dwClock = 4000 + 300 + 6499;
  EXPECT_FALSE(workers->GetWorkerTimer().IsDue());
  player->m_dwClock = 4000 + 300 + 6500;
  EXPECT_TRUE(workers->GetWorkerTimer().IsDue());
  player->m_bThinking = 0;
}

// A tail equal to a new part's state carries nothing to restore, so reading it leaves the pointer
// null. A delay of 1 ms is enough of a difference to make the part.
TEST_F(AIWorkersSave, APlayerWithoutThePartSavesANewPartsStateAndMakesNone) {
  DropWorkers();
  const std::vector<BYTE> fresh = TailBytes(0, 1, 300, 0, 0);
  EXPECT_EQ(Written(), fresh);
  ASSERT_EQ(Read(fresh), 0u);
  EXPECT_EQ(player->m_pWorkers, nullptr);
  EXPECT_EQ(Written(), fresh);
  // Any other state makes the part.
  ASSERT_EQ(Read(TailBytes(0, 1, 300, 0, 1)), 0u);
  ASSERT_NE(AIGetWorkers(player), nullptr);
  EXPECT_EQ(AIGetWorkers(player)->GetWorkerTimer().m_dwDelay, 1u);
}

TEST_F(AIWorkersSave, ADamagedTailIsRefusedAndThePartKeepsItsState) {
  SetState();
  const std::vector<BYTE> before = Written();
  const std::vector<BYTE> shortTail(before.begin(), before.end() - 1);
  // The hand-made cases carry a penalty end of 5 while the part holds 31000. A reader that stored
  // fields before checking them all would therefore change the bytes written afterwards.
  const struct {
    const char* name;
    std::vector<BYTE> bytes;
    DWORD code;
  } cases[] = {
      {"place-found 2", TailBytes(5, 2, 300, 0, 0), XXX_E_BADFORMAT},
      {"place-found 255", TailBytes(5, 255, 300, 0, 0), XXX_E_BADFORMAT},
      {"interval 301", TailBytes(5, 1, 301, 0, 0), XXX_E_BADFORMAT},
      {"interval 0", TailBytes(5, 1, 0, 0, 0), XXX_E_BADFORMAT},
      {"one byte short", shortTail, XXX_E_STREAMREAD},
      {"only the check word", std::vector<BYTE>(before.begin(), before.begin() + 4), XXX_E_STREAMREAD},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Read(c.bytes), c.code) << c.name;
    EXPECT_EQ(Written(), before) << c.name;
  }
  // Without the part, a refused tail makes none.
  DropWorkers();
  // The end of 5 would call for a new part, but the bad place-found byte has to be noticed before
  // one is made.
  EXPECT_EQ(Read(TailBytes(5, 2, 300, 0, 0)), XXX_E_BADFORMAT);
  EXPECT_EQ(player->m_pWorkers, nullptr);
}

}  // namespace

namespace {

// The production part's step timer after the worker part's state.
std::vector<BYTE> StepTimerBytes(DWORD interval, DWORD last, DWORD delay) {
  // Twelve bytes, low byte first, and no check word, which is why the helpers below don't reset
  // the check words.
  std::vector<BYTE> bytes;
  for (DWORD v : {interval, last, delay})
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
  return bytes;
}

class AIProductionSave : public AIEconomy {
 protected:
  std::vector<BYTE> Written() {
    CXxxDArrayBase array;
    {
      CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
      CAIP_Production::SerializeTail(stream, player);
    }
    const BYTE* items = array.GetItems();
    return items != nullptr ? std::vector<BYTE>(items, items + array.GetCount()) : std::vector<BYTE>();
  }
  DWORD Read(std::vector<BYTE> bytes) {
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    try {
      CAIP_Production::SerializeTail(stream, player);
    } catch (CXxxCException& e) {
      return e.GetCode();
    }
    return 0;
  }
  void DropProduction() {
    if (player->m_pProduction != nullptr) player->m_pProduction->Delete();
    player->m_pProduction = nullptr;
  }
};

TEST_F(AIProductionSave, TheStepTimerIsSavedAndReadBack) {
  EXPECT_EQ(Written(), StepTimerBytes(2000, 0, 0));
  player->m_dwClock = 3000;
  player->m_bThinking = 1;
  // With an interval of 2000 and no earlier firing the step is due at 3000, and the timer notes
  // the clock itself, 3000, not the 2000 at which it fell due.
  AIGetProduction(player)->Step();
  player->m_bThinking = 0;
  const std::vector<BYTE> stepped = StepTimerBytes(2000, 3000, 0);
  EXPECT_EQ(Written(), stepped);
  DropProduction();
  // Without the part the writer puts out a new timer's state, and reading that back makes no part
  // either; the stepped bytes do.
  EXPECT_EQ(Written(), StepTimerBytes(2000, 0, 0));
  ASSERT_EQ(Read(StepTimerBytes(2000, 0, 0)), 0u);
  EXPECT_EQ(player->m_pProduction, nullptr);
  ASSERT_EQ(Read(stepped), 0u);
  ASSERT_NE(AIGetProduction(player), nullptr);
  EXPECT_EQ(AIGetProduction(player)->GetStepTimer().m_dwLast, 3000u);
  EXPECT_EQ(Written(), stepped);
  // Refused: another interval, bytes that end early; the timer is kept.
  EXPECT_EQ(Read(StepTimerBytes(2001, 5, 5)), XXX_E_BADFORMAT);
  // Eleven of the twelve bytes are a read error, not a format error, and the timer keeps its 3000.
  EXPECT_EQ(Read(std::vector<BYTE>(stepped.begin(), stepped.end() - 1)), XXX_E_STREAMREAD);
  EXPECT_EQ(Written(), stepped);
}

}  // namespace
