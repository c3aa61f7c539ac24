// The scripted computer player's holder: the orders whose frame has come,
// given once each with the computer players' flag; the script names a
// scenario's; and the "AI" entry of a saved game, pinned byte by byte.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/AIPlayerHolder.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ResultCodes.h"
#include "core/objects/XxxMemStream.h"
#include "core/thinkers/Thinker.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/players/PlayerRecords.h"

namespace {

DWORD g_dwFrame = 0;
DWORD TestFrame() { return g_dwFrame; }

struct SGiven {
  std::size_t index;
  int player;
  DWORD flags;
  DWORD frame;
  WORD slot;  // the first slot of the order through slotOf
};

// Orders at the frames given, each naming one slot (its index + 20).
class CFakeOrders : public IAIScriptOrders {
 public:
  CFakeOrders(std::vector<LONG> frames, std::vector<SGiven>* given) : m_Frames(std::move(frames)), m_pGiven(given) {}
  std::size_t GetCount() const override { return m_Frames.size(); }
  LONG GetFrame(std::size_t index) const override { return m_Frames[index]; }
  int GetLine(std::size_t index) const override { return static_cast<int>(index) + 10; }
  void GetSlots(std::size_t index, std::vector<WORD>& slots) const override {
    slots.push_back(static_cast<WORD>(index + 20));
  }
  void Issue(std::size_t index, int player, DWORD flags, const std::function<WORD(WORD)>& slotOf) override {
    m_pGiven->push_back({index, player, flags, g_dwFrame, slotOf(static_cast<WORD>(index + 20))});
  }

 private:
  std::vector<LONG> m_Frames;
  std::vector<SGiven>* m_pGiven;
};

class AIPlayerHolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlayerRecords();
    g_dwFrame = 0;
    m_pKeptFrame = g_pfnGameServerFrame;
    g_pfnGameServerFrame = &TestFrame;
  }
  void TearDown() override {
    DeleteAIPlayers();
    ResetPlayerRecords();
    g_pfnGameServerFrame = m_pKeptFrame;
  }
  static DWORD Read(std::vector<BYTE> bytes) {
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
    return ReadAIPlayers(stream, nullptr, nullptr);
  }
  static std::vector<BYTE> Written() {
    CXxxDArrayBase array;
    {
      CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
      WriteAIPlayers(stream);
    }
    return std::vector<BYTE>(array.GetItems(), array.GetItems() + array.GetCount());
  }
  static std::vector<int> HolderSlots() {
    std::vector<int> slots;
    for (int slot = 0; slot < kPlayerSlotCount; ++slot)
      if (g_aPlayerRecords[slot].pAIHolder != nullptr) slots.push_back(slot);
    return slots;
  }
  PFN_XXXGAMESERVERFRAME m_pKeptFrame = nullptr;
};

TEST_F(AIPlayerHolderTest, GivesEachOrderOnceWhenItsFrameHasComeWithTheComputerFlag) {
  std::vector<SGiven> given;
  CAIPlayerHolder holder(1, nullptr);
  holder.SetScript("Scenarios\\Test.ai", std::make_unique<CFakeOrders>(std::vector<LONG>{40, 40, 90, 300}, &given));
  std::vector<std::size_t> reported;
  holder.m_OnOrder = [&](const CAIPlayerHolder& h, std::size_t index) {
    EXPECT_EQ(&h, &holder);
    reported.push_back(index);
  };
  for (g_dwFrame = 1; g_dwFrame <= 100; ++g_dwFrame) holder.Think();
  ASSERT_EQ(given.size(), 3u);
  EXPECT_EQ(given[0].frame, 40u);
  EXPECT_EQ(given[1].frame, 40u);
  EXPECT_EQ(given[2].frame, 90u);
  for (const SGiven& g : given) {
    EXPECT_EQ(g.player, 1);
    EXPECT_EQ(g.flags, kCmdFlagAICommand);
    // Before any load the script's slots are the game's.
    EXPECT_EQ(g.slot, g.index + 20);
  }
  EXPECT_EQ(reported, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(holder.GetNextOrder(), 3u);
  EXPECT_EQ(holder.m_dwThinks, 100u);
  // A think that comes late gives what it missed at once.
  g_dwFrame = 5000;
  holder.Think();
  ASSERT_EQ(given.size(), 4u);
  EXPECT_EQ(given[3].frame, 5000u);
  holder.Think();
  EXPECT_EQ(given.size(), 4u);
}

TEST_F(AIPlayerHolderTest, AScenariosScriptIsItsNameWithTheAiExtension) {
  const struct {
    const char* scenario;
    const char* script;
  } cases[] = {
      {"Skirmish.scn", "Scenarios\\Skirmish.ai"},
      {"Scenarios\\Skirmish.scn", "Scenarios\\Skirmish.ai"},
      {"maps/Two Rivers.scn", "Scenarios\\Two Rivers.ai"},
      {"NoExtension", "Scenarios\\NoExtension.ai"},
      {"", ""},
      {"..", ""},
      {"C:Evil.scn", ""},
      {"Tab\tName.scn", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    EXPECT_EQ(AIScriptNameOfScenario(c.scenario), c.script);
  }
  EXPECT_TRUE(IsAIScriptName("Scenarios\\Skirmish.ai"));
  for (const char* bad : {"Skirmish.ai", "Scenarios\\Skirmish.scn", "Scenarios\\..\\Game.ai", "Scenarios\\a\\b.ai",
                          "Scenarios\\.ai", "Scenarios/Skirmish.ai", "scenarios\\Skirmish.ai"})
    EXPECT_FALSE(IsAIScriptName(bad)) << bad;
  // The name's limit: 260 characters, not one more.
  const std::string longest = "Scenarios\\" + std::string(kAIEntryMaxName - 13, 'x') + ".ai";
  ASSERT_EQ(longest.size(), kAIEntryMaxName);
  EXPECT_TRUE(IsAIScriptName(longest));
  EXPECT_FALSE(IsAIScriptName("Scenarios\\x" + longest.substr(10)));
}

// The entry by hand: version 1, two holders, the neutral slots' 12 and
// 13, neither with a script.
const std::vector<BYTE> kTwoNeutrals = {0x01, 0x00, 0x00, 0x00, 0x02, 0x0C, 0x00, 0x00, 0x0D, 0x00, 0x00};

TEST_F(AIPlayerHolderTest, TheEntryOfHoldersWithoutScriptsIsPinned) {
  ASSERT_EQ(Read(kTwoNeutrals), XXX_OK);
  EXPECT_EQ(HolderSlots(), (std::vector<int>{12, 13}));
  EXPECT_FALSE(g_aPlayerRecords[12].pAIHolder->HasScript());
  EXPECT_EQ(g_aPlayerRecords[13].pAIHolder->m_iSlot, 13);
  EXPECT_EQ(Written(), kTwoNeutrals);
  DeleteAIPlayers();
  EXPECT_EQ(Written(), (std::vector<BYTE>{0x01, 0x00, 0x00, 0x00, 0x00}));
}

TEST_F(AIPlayerHolderTest, ABrokenEntryIsRefusedWithItsCodeAndLeavesNoHolders) {
  const struct {
    const char* name;
    std::vector<BYTE> bytes;
    DWORD code;
  } cases[] = {
      {"empty", {}, XXX_E_STREAMREAD},
      {"cut in the count", {0x01, 0x00, 0x00, 0x00}, XXX_E_STREAMREAD},
      {"cut in a name's length", {0x01, 0x00, 0x00, 0x00, 0x01, 0x0C, 0x00}, XXX_E_STREAMREAD},
      {"another version", {0x02, 0x00, 0x00, 0x00, 0x00}, XXX_E_BADFORMAT},
      {"15 holders: the slots run out", {0x01, 0x00, 0x00, 0x00, 0x0F}, XXX_E_STREAMREAD},
      {"16 holders", {0x01, 0x00, 0x00, 0x00, 0x10}, XXX_E_BADFORMAT},
      {"slot 15", {0x01, 0x00, 0x00, 0x00, 0x01, 0x0F, 0x00, 0x00}, XXX_E_BADFORMAT},
      {"slots not rising", {0x01, 0x00, 0x00, 0x00, 0x02, 0x0D, 0x00, 0x00, 0x0C, 0x00, 0x00}, XXX_E_BADFORMAT},
      {"a slot twice", {0x01, 0x00, 0x00, 0x00, 0x02, 0x0C, 0x00, 0x00, 0x0C, 0x00, 0x00}, XXX_E_BADFORMAT},
      {"a byte after the entry", {0x01, 0x00, 0x00, 0x00, 0x01, 0x0C, 0x00, 0x00, 0x00}, XXX_E_BADFORMAT},
      {"a name of 261 characters", {0x01, 0x00, 0x00, 0x00, 0x01, 0x01, 0x05, 0x01}, XXX_E_BADFORMAT},
      {"a name that is no script's", {0x01, 0x00, 0x00, 0x00, 0x01, 0x01, 0x04, 0x00, 'a', '.', 'a', 'i'},
       XXX_E_BADFORMAT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Read(kTwoNeutrals), XXX_OK);
    EXPECT_EQ(Read(c.bytes), c.code);
    EXPECT_TRUE(HolderSlots().empty());
  }
}

// ---- The commands of the scenario's triggers.

SAILocationEntry AIPlace(SHORT x, SHORT y) {
  SAILocationEntry place;
  place.mpPos.sp = {x, y, 0};
  place.iRadius = 6;
  return place;
}

TEST(AIPlayerHolderTasks, ReferencesNameTheirHolderAndEndOnlyThere) {
  CAIPlayerHolder first(1, nullptr);
  CAIPlayerHolder second(2, nullptr);
  DWORD a = 0;
  DWORD b = 0;
  DWORD c = 0;
  first.MaintainBase(AIPlace(3, 4), 1, 0, 999, 7, &a);
  first.MaintainHeadRoomBase(AIPlace(5, 5), 9, &b);
  second.MaintainBase(AIPlace(3, 4), 1, 0, 999, 7, &c);
  EXPECT_EQ(a, 0x02000001u);
  EXPECT_EQ(b, 0x02000002u);
  EXPECT_EQ(c, 0x03000001u);
  // Another holder's reference, 0 and no word find nothing and change
  // nothing.
  DWORD foreign = c;
  EXPECT_FALSE(first.DestructObject(&foreign));
  EXPECT_EQ(foreign, c);
  DWORD none = 0;
  EXPECT_FALSE(first.DestructObject(&none));
  EXPECT_FALSE(first.DestructObject(nullptr));
  EXPECT_FALSE(first.SetProtectGroup(c, AIPlace(1, 1)));
  EXPECT_TRUE(first.DestructObject(&a));
  EXPECT_EQ(a, 0u);
  ASSERT_EQ(first.GetTasks().size(), 1u);
  EXPECT_EQ(first.GetTasks()[0].dwReference, b);
  // A new task takes the next number, never one given before.
  DWORD d = 0;
  first.MaintainDefendArmy(AIPlace(1, 2), SAIArmyComposition{}, {}, &d);
  EXPECT_EQ(d, 0x02000003u);
}

TEST(AIPlayerHolderTasks, TheChecksumFollowsWhatTheHolderKeeps) {
  CAIPlayerHolder one(4, nullptr);
  CAIPlayerHolder two(4, nullptr);
  const LONG times[6] = {1, 2, 3, 4, 5, 6};
  for (CAIPlayerHolder* holder : {&one, &two}) {
    holder->AssignDaravezazCampaign(3, times);
    holder->MaintainBase(AIPlace(3, 4), 1, 0, 999, 7, nullptr);
  }
  EXPECT_EQ(one.TaskChecksum(0xFFFFFFFFu), two.TaskChecksum(0xFFFFFFFFu));
  const DWORD before = two.TaskChecksum(0xFFFFFFFFu);
  EXPECT_TRUE(two.SetAttackParameters(150000, 60000, 1.0f, 2.0f));
  EXPECT_NE(two.TaskChecksum(0xFFFFFFFFu), before);
  // Without a general the attack parameters are dropped.
  CAIPlayerHolder plain(5, nullptr);
  EXPECT_FALSE(plain.SetAttackParameters(150000, 60000, 1.0f, 2.0f));
  EXPECT_EQ(plain.GetCampaignGeneral().bAttackSet, 0);
  // The base's worker maxima: 0 no limit, 999 none.
  EXPECT_EQ(one.GetTasks()[0].aiValues[0], -1);
  EXPECT_EQ(one.GetTasks()[0].aiValues[1], 0);
  EXPECT_EQ(one.GetTasks()[0].aiValues[2], 7);
}

}  // namespace
