// The computer players' scripts in the runner's script format: broken
// lines are refused with their line numbers, and the "AI" entry of a saved
// game with a script (the sample skirmish's) is pinned byte by byte.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "ai/AIPlayerHolder.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ResultCodes.h"
#include "core/objects/XxxMemStream.h"
#include "game/SimulationAi.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/EntityWorldAccess.h"

namespace {

TEST(SimulationAiScript, BrokenLinesAreRefusedWithTheirLineNumbers) {
  const std::string text =
      "# player 1's orders\n"
      "40 1 19,20 harvest @37\n"
      "41 0 5 stop\n"
      "42 1 x move 3,3\n"
      "43 resources 1 1 1 1 1\n"
      "44 save a.sav\n"
      "45 1 17 fly\n";
  std::vector<std::string> faults;
  EXPECT_EQ(ReadAIScriptOrders(text, 1, faults), nullptr);
  EXPECT_EQ(faults, (std::vector<std::string>{"line 3: an order of player 0 in player 1's script",
                                              "line 4: bad unit id",
                                              "line 5: a computer player's script gives orders only",
                                              "line 6: a computer player's script does not save",
                                              "line 7: unknown order \"fly\""}));
}

TEST(SimulationAiScript, OrdersComeByFrameThenByLine) {
  std::vector<std::string> faults;
  const std::unique_ptr<IAIScriptOrders> orders =
      ReadAIScriptOrders("300 2 5 stop\n40 2 6,7 move @9\n\n40 2 1001*2 harvest 4,4\n", 2, faults);
  ASSERT_NE(orders, nullptr);
  EXPECT_TRUE(faults.empty());
  ASSERT_EQ(orders->GetCount(), 3u);
  EXPECT_EQ(orders->GetFrame(0), 40);
  EXPECT_EQ(orders->GetLine(0), 2);
  EXPECT_EQ(orders->GetLine(1), 4);
  EXPECT_EQ(orders->GetLine(2), 1);
  std::vector<WORD> slots;
  for (std::size_t i = 0; i < orders->GetCount(); ++i) orders->GetSlots(i, slots);
  // The units and the entity target; none for units chosen by type.
  EXPECT_EQ(slots, (std::vector<WORD>{6, 7, 9, 5}));
}

// The scripts of the data set as their sources in data/scenarios/.
bool ReadScenarioSource(const char* path, std::vector<BYTE>& bytes) {
  std::string name = path;
  name.erase(0, name.find('\\') + 1);
  std::ifstream file(VornaSourcePath("/data/scenarios/") + name, std::ios::binary);
  if (!file) return false;
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

class SimulationAiEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlayerRecords();
    AISetScriptFileReader(&ReadScenarioSource);
    m_pKeptRemap = g_pLoadRemap;
    m_Remap.assign(kLoadRemapSize, 0);
    g_pLoadRemap = m_Remap.data();
  }
  void TearDown() override {
    DeleteAIPlayers();
    ResetPlayerRecords();
    AISetScriptFileReader(nullptr);
    g_pLoadRemap = m_pKeptRemap;
  }
  static DWORD Read(std::vector<BYTE> bytes) {
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    return ReadAIPlayers(stream, &ReadAIScriptOrders, nullptr);
  }
  static std::vector<BYTE> Written() {
    CXxxDArrayBase array;
    {
      CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
      WriteAIPlayers(stream);
    }
    return std::vector<BYTE>(array.GetItems(), array.GetItems() + array.GetCount());
  }
  std::vector<DWORD> m_Remap;
  DWORD* m_pKeptRemap = nullptr;
};

// The slots the skirmish's script names, rising.
const WORD kSkirmishScriptSlots[] = {10, 17, 18, 19, 20, 21, 22, 23, 28, 29, 30, 37};

// The entry by hand: version 1; one holder, slot 1, "Scenarios\Skirmish.ai"
// (21 characters), 5 orders given; the 12 slots of its script, each with
// the slot its entity had in the saved game (the script's slot + 100, slot
// 28's entity gone: 0).
std::vector<BYTE> SkirmishEntry(DWORD next, WORD savedOffset) {
  std::vector<BYTE> b = {0x01, 0x00, 0x00, 0x00, 0x01, 0x01, 0x15, 0x00};
  for (char c : std::string("Scenarios\\Skirmish.ai")) b.push_back(static_cast<BYTE>(c));
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(next >> (8 * i)));
  b.push_back(0x0C);
  b.push_back(0x00);
  for (WORD slot : kSkirmishScriptSlots) {
    const WORD saved = slot == 28 ? 0 : static_cast<WORD>(slot + savedOffset);
    b.insert(b.end(), {static_cast<BYTE>(slot), 0x00, static_cast<BYTE>(saved & 0xFF), static_cast<BYTE>(saved >> 8)});
  }
  return b;
}

TEST_F(SimulationAiEntry, TheSkirmishPlayersEntryIsPinnedAndTakesTheLoadsSlots) {
  // The load made the saved entities again 200 slots further.
  for (WORD slot : kSkirmishScriptSlots) m_Remap[slot + 100] = slot + 300;
  ASSERT_EQ(Read(SkirmishEntry(5, 100)), XXX_OK);
  const CAIPlayerHolder* holder = g_aPlayerRecords[1].pAIHolder;
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->m_iSlot, 1);
  EXPECT_EQ(holder->GetScriptName(), "Scenarios\\Skirmish.ai");
  EXPECT_EQ(holder->GetNextOrder(), 5u);
  EXPECT_EQ(holder->SlotOf(37), 337);
  EXPECT_EQ(holder->SlotOf(10), 310);
  // Gone in the save, and a slot the script does not name: no entity.
  EXPECT_EQ(holder->SlotOf(28), 0);
  EXPECT_EQ(holder->SlotOf(11), 0);
  // Written again: where the entities are now.
  EXPECT_EQ(Written(), SkirmishEntry(5, 300));
}

TEST_F(SimulationAiEntry, AnEntryThatHasGivenMoreOrdersThanTheScriptHoldsIsRefused) {
  std::vector<std::string> faults;
  std::vector<BYTE> source;
  ASSERT_TRUE(ReadScenarioSource("Scenarios\\Skirmish.ai", source));
  const std::unique_ptr<IAIScriptOrders> orders =
      ReadAIScriptOrders(std::string(source.begin(), source.end()), 1, faults);
  ASSERT_NE(orders, nullptr) << (faults.empty() ? "" : faults.front());
  const DWORD count = static_cast<DWORD>(orders->GetCount());
  EXPECT_EQ(Read(SkirmishEntry(count, 100)), XXX_OK);
  EXPECT_EQ(g_aPlayerRecords[1].pAIHolder->GetNextOrder(), count);
  EXPECT_EQ(Read(SkirmishEntry(count + 1, 100)), XXX_E_BADFORMAT);
  EXPECT_EQ(g_aPlayerRecords[1].pAIHolder, nullptr);
}

TEST_F(SimulationAiEntry, AScriptThatIsMissingOrBrokenRefusesTheEntry) {
  std::vector<BYTE> missing = SkirmishEntry(0, 100);
  missing[8 + 10] = 'X';  // "Scenarios\Xkirmish.ai"
  EXPECT_EQ(Read(missing), XXX_E_BADFORMAT);
  EXPECT_EQ(g_aPlayerRecords[1].pAIHolder, nullptr);
  AISetScriptFileReader([](const char*, std::vector<BYTE>& bytes) {
    const std::string text = "40 1 19 harvest @37\n41 0 5 stop\n";
    bytes.assign(text.begin(), text.end());
    return true;
  });
  EXPECT_EQ(Read(SkirmishEntry(0, 100)), XXX_E_BADFORMAT);
  EXPECT_EQ(g_aPlayerRecords[1].pAIHolder, nullptr);
  // The holder refuses the script with its fault.
  CAIPlayerHolder holder(1, nullptr);
  std::vector<std::string> faults;
  EXPECT_EQ(holder.LoadScript("Scenarios\\Skirmish.ai", &ReadAIScriptOrders, &faults), XXX_E_BADFORMAT);
  EXPECT_EQ(faults, (std::vector<std::string>{"line 2: an order of player 0 in player 1's script"}));
  EXPECT_FALSE(holder.HasScript());
}

}  // namespace
