// The scripted computer player's holder: the orders whose frame has come,
// given once each with the computer players' flag; the script names a
// scenario's; and the "AI" entry of a saved game, pinned byte by byte.
#include <gtest/gtest.h>

#include <functional>

#include <memory>
#include <string>
#include <vector>

#include "ai/AIPlayerHolder.h"
#include "ai/campaign/AICampaignGeneral.h"
#include "ai/campaign/AICampaignGuard.h"
#include "ai/campaign/AIPassiveRebuild.h"
#include "ai/strategy/AIArmyComposition.h"
#include "ai/tactics/AICampaignMilitary.h"
#include "ai/player/AIPlayer.h"
#include "ai/objects/AIP.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ResultCodes.h"
#include "core/objects/XxxMemStream.h"
#include "core/thinkers/Thinker.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/EntityTypes.h"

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
  // A holder's part of its record behind its player's state.
  static std::vector<BYTE> TailOf(const CAIPlayerHolder& holder) {
    CXxxDArrayBase array;
    {
      CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
      holder.WriteHolderTail(stream);
    }
    const BYTE* items = array.GetItems();
    return items != nullptr ? std::vector<BYTE>(items, items + array.GetCount()) : std::vector<BYTE>();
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

TEST_F(AIPlayerHolderTest, AnEntryOfTheFirstVersionStillLoads) {
  ASSERT_EQ(Read(kTwoNeutrals), XXX_OK);
  EXPECT_EQ(HolderSlots(), (std::vector<int>{12, 13}));
  EXPECT_FALSE(g_aPlayerRecords[12].pAIHolder->HasScript());
  EXPECT_EQ(g_aPlayerRecords[13].pAIHolder->m_iSlot, 13);
  // Each holder keeps what the first version held of it: no script.
  EXPECT_EQ(TailOf(*g_aPlayerRecords[12].pAIHolder), (std::vector<BYTE>{0x00, 0x00}));
  EXPECT_EQ(TailOf(*g_aPlayerRecords[13].pAIHolder), (std::vector<BYTE>{0x00, 0x00}));
  // Written now, the entry is of the current version and reads back.
  const std::vector<BYTE> now = Written();
  ASSERT_GE(now.size(), 4u);
  EXPECT_EQ(now[0], 0x04);
  ASSERT_EQ(Read(now), XXX_OK);
  EXPECT_EQ(HolderSlots(), (std::vector<int>{12, 13}));
  EXPECT_EQ(Written(), now);
  DeleteAIPlayers();
  EXPECT_EQ(Written(), (std::vector<BYTE>{0x04, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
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
      {"another version", {0x05, 0x00, 0x00, 0x00, 0x00}, XXX_E_BADFORMAT},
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
  // The holder's slot + 1 above an id of the player's object table.
  EXPECT_EQ(a >> 24, 2u);
  EXPECT_EQ(b >> 24, 2u);
  EXPECT_EQ(c >> 24, 3u);
  EXPECT_NE(a & kAITaskNumberMask, 0u);
  EXPECT_NE(a, b);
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
  // A new task takes a new id, never one given before: its reference is
  // its tactic's.
  DWORD d = 0;
  first.MaintainDefendArmy(AIPlace(1, 2), SAIArmyComposition{}, {}, &d);
  EXPECT_EQ(d >> 24, 2u);
  EXPECT_NE(d, a);
  EXPECT_NE(d, b);
  ASSERT_EQ(first.GetTasks().size(), 2u);
  const CXxxObjectHandle tactic = first.GetTasks()[1].hTactic;
  ASSERT_NE(AIObjectOf(tactic), nullptr);
  EXPECT_EQ(tactic.id, d & kAITaskNumberMask);
  EXPECT_STREQ(AIObjectOf(tactic)->GetClassName(), "CAITactics_Campaign_ArmyDefend");
  // Ending the task deletes its tactic; a second end finds nothing and
  // leaves the word.
  DWORD again = d;
  EXPECT_TRUE(first.DestructObject(&d));
  EXPECT_EQ(d, 0u);
  EXPECT_EQ(AIObjectOf(tactic), nullptr);
  EXPECT_FALSE(first.DestructObject(&again));
  EXPECT_NE(again, 0u);
}

TEST(AIPlayerHolderTasks, ATaskWhoseTacticEndedItselfIsForgottenAtTheNextThink) {
  CAIPlayerHolder holder(3, nullptr);
  DWORD army = 0;
  DWORD base = 0;
  holder.MaintainDefendArmy(AIPlace(1, 2), SAIArmyComposition{}, {}, &army);
  holder.MaintainBase(AIPlace(3, 4), 1, 0, 999, 7, &base);
  ASSERT_EQ(holder.GetTasks().size(), 2u);
  ASSERT_NE(holder.FindTask(army), nullptr);
  // The army's tactic goes by itself (as a patrol that ended in its last
  // attack does); the base task has no tactic and stays.
  AIObjectOf(holder.FindTask(army)->hTactic)->Delete();
  holder.Think();
  EXPECT_EQ(holder.FindTask(army), nullptr);
  EXPECT_NE(holder.FindTask(base), nullptr);
  // Its reference ends nothing and the word stays.
  DWORD word = army;
  EXPECT_FALSE(holder.DestructObject(&word));
  EXPECT_EQ(word, army);
}

TEST(AIPlayerHolderTasks, AProduceStylePastThreeIsRefused) {
  CAIPlayerHolder holder(4, nullptr);
  const LONG times[6] = {1, 2, 3, 4, 5, 6};
  holder.AssignHC1General(4, times);
  EXPECT_FALSE(holder.HasCampaignGeneral());
  holder.AssignDaravezazCampaign(3, times);
  EXPECT_EQ(holder.GetCampaignGeneral().ucKind, kAIGeneralDaravezaz);
  EXPECT_EQ(holder.GetCampaignGeneral().ucProduceStyle, 3);
  // A refused order leaves the general as it was.
  holder.AssignHC1General(200, times);
  EXPECT_EQ(holder.GetCampaignGeneral().ucKind, kAIGeneralDaravezaz);
  EXPECT_EQ(holder.GetCampaignGeneral().ucProduceStyle, 3);
}

TEST(AIPlayerHolderTasks, APlaceOffTheMapIsRefusedAndNothingIsKept) {
  CAIPlayerHolder holder(4, nullptr);
  SAIArmyComposition army;
  army.entries.push_back({2, 4, 0.5f});
  const SAILocationEntry off = AIPlace(-1, 5);
  std::vector<SAILocationEntry> routes[3];
  std::vector<SAILocationEntry> offRoutes[3];
  offRoutes[2] = {AIPlace(10, 11), AIPlace(12, -3)};
  const std::vector<SAILocationEntry> offAreas = {AIPlace(-4, -4)};
  struct Case {
    const char* name;
    std::function<void(DWORD*)> command;
  } cases[] = {
      {"base", [&](DWORD* job) { holder.MaintainBase(off, 1, 0, 0, 0, job); }},
      {"head-room", [&](DWORD* job) { holder.MaintainHeadRoomBase(AIPlace(7, -1), 2, job); }},
      {"defend place", [&](DWORD* job) { holder.MaintainDefendArmy(off, army, {}, job); }},
      {"defend area", [&](DWORD* job) { holder.MaintainDefendArmy(AIPlace(3, 4), army, offAreas, job); }},
      {"patrol route", [&](DWORD* job) { holder.MaintainPatrolArmy(AIPlace(3, 4), army, offRoutes, 0, job); }},
      {"attack place", [&](DWORD* job) { holder.MaintainAttackArmy(off, army, {}, routes, 0, 0.0f, 0, job); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD job = 0x01020304u;
    c.command(&job);
    EXPECT_EQ(job, 0u);
    EXPECT_TRUE(holder.GetTasks().empty());
  }
  // A group place off the map leaves the task as it was.
  DWORD base = 0;
  holder.MaintainBase(AIPlace(3, 4), 1, 0, 0, 0, &base);
  ASSERT_NE(base, 0u);
  EXPECT_FALSE(holder.SetProtectGroup(base, off));
  EXPECT_EQ(holder.FindTask(base)->bProtectGroup, 0);
  EXPECT_TRUE(holder.SetProtectGroup(base, AIPlace(0, 0)));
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

// ---- What the triggers gave, kept by a saved game.

// A small global type table: types 1 to 3, type 3 a research.
class AIPlayerHolderSaveTest : public AIPlayerHolderTest {
 protected:
  void SetUp() override {
    AIPlayerHolderTest::SetUp();
    m_Types.resize(4);
    m_Types[3].cType = 8;
    SetGlobalEntityTypes(m_Types.data(), 3);
  }
  void TearDown() override {
    SetGlobalEntityTypes(nullptr, 0);
    AIPlayerHolderTest::TearDown();
  }
  static DWORD ReadState(CAIPlayerHolder& holder, const std::vector<BYTE>& source, std::size_t size) {
    std::vector<BYTE> bytes(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(size));
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
    return holder.ReadTriggerState(stream, nullptr);
  }
  static std::vector<BYTE> StateOf(const CAIPlayerHolder& holder) {
    CXxxDArrayBase array;
    {
      CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
      holder.WriteTriggerState(stream);
    }
    const BYTE* items = array.GetItems();
    return items != nullptr ? std::vector<BYTE>(items, items + array.GetCount()) : std::vector<BYTE>();
  }
  // Slot 1 with a campaign general, two tasks (references in a and b) and
  // a rebuilt type 2.
  static CAIPlayerHolder* Campaign(DWORD* a, DWORD* b) {
    auto* holder = new CAIPlayerHolder(1, nullptr);
    g_aPlayerRecords[1].pAIHolder = holder;
    const LONG times[6] = {10, 20, 30, 40, 50, 60};
    holder->AssignHC1General(2, times);
    holder->SetAttackParameters(150000, 60000, 1.5f, 0.25f);
    holder->SetMilitaryUnitRatio(GetPlayerEntityType(2, 1), 0.75f);
    holder->SetMinResearchTime(GetPlayerEntityType(3, 1), 90000);
    SAIArmyComposition army;
    army.entries.push_back({2, 4, 0.5f});
    army.fPriority = 3.0f;
    std::vector<SAILocationEntry> routes[3];
    routes[0] = {AIPlace(10, 11), AIPlace(12, 13)};
    routes[2] = {AIPlace(14, 15)};
    routes[2][0].bHold = 1;
    holder->MaintainPatrolArmy(AIPlace(3, 4), army, routes, kAITaskTransport, a);
    holder->MaintainBase(AIPlace(5, 6), 1, 0, 999, 7, b);
    EXPECT_TRUE(holder->SetProtectGroup(*b, AIPlace(8, 9)));
    holder->BuildEntity(GetPlayerEntityType(2, 1), AIPlace(20, 21).mpPos);
    return holder;
  }
  std::vector<SEntityType> m_Types;
};

// Little-endian words and the 46 bytes of a place, by hand.
void AIPutDword(std::vector<BYTE>& bytes, DWORD value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
}
void AIPutPos(std::vector<BYTE>& bytes, LONG x, LONG y) {
  for (DWORD word : {0u, 0u, 0u, static_cast<DWORD>(x), static_cast<DWORD>(y), 0u, 0u, 0u, 0u}) AIPutDword(bytes, word);
}
void AIPutPlace(std::vector<BYTE>& bytes, LONG x, LONG y, LONG radius, BYTE anywhere) {
  AIPutPos(bytes, x, y);
  AIPutDword(bytes, static_cast<DWORD>(radius));
  bytes.push_back(anywhere);
  AIPutDword(bytes, 0);
  bytes.push_back(0);
}

// The entry by hand: slot 2 without a script, then its tail.
std::vector<BYTE> AIHandMadeEntry() {
  std::vector<BYTE> b = {0x01, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00};
  b.push_back(0xA9);
  AIPutDword(b, 3);                                   // next running number
  b.push_back(1);                                     // HC1 general
  b.push_back(2);                                     // produce style
  for (DWORD t = 1; t <= 6; ++t) AIPutDword(b, t);    // times
  AIPutDword(b, 0);                                   // nation
  b.push_back(1);                                     // attack set
  AIPutDword(b, 150000);
  AIPutDword(b, 60000);
  AIPutDword(b, 0x3F800000);                          // strength 1.0
  AIPutDword(b, 0);
  AIPutDword(b, 1);                                   // one ratio
  AIPutDword(b, 2);
  AIPutDword(b, 0x3F000000);                          // 0.5
  AIPutDword(b, 0);                                   // no research times
  AIPutDword(b, 1);                                   // one task
  AIPutDword(b, 0x03000002);
  b.push_back(1);                                     // a base
  AIPutPlace(b, 7, 8, 4, 1);
  AIPutDword(b, 0);                                   // no compositions
  AIPutDword(b, 0);
  AIPutDword(b, 0);
  for (int i = 0; i < 4; ++i) AIPutDword(b, 0);       // defend and routes
  AIPutDword(b, 5);
  AIPutDword(b, 0xFFFFFFFF);
  AIPutDword(b, 0);
  AIPutDword(b, 0);                                   // value
  b.push_back(0);                                     // flags
  AIPutPlace(b, 0, 0, 0, 0);
  b.push_back(0);
  b.push_back(0);
  AIPutPlace(b, 0, 0, 0, 0);
  AIPutPlace(b, 0, 0, 0, 0);
  AIPutDword(b, 1);                                   // one rebuild
  AIPutDword(b, 1);
  AIPutPos(b, 30, 31);
  return b;
}

// A version-1 entry by hand: slot 2 with a campaign general (kind 3) and a
// defending army (task 5, kind 2) of two units of type 2 at one area.
std::vector<BYTE> AIHandMadeDefendEntry() {
  std::vector<BYTE> b = {0x01, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00};
  b.push_back(0xA9);
  AIPutDword(b, 6);                                   // next running number
  b.push_back(3);                                     // campaign general
  b.push_back(0);                                     // produce style
  for (int t = 0; t < 6; ++t) AIPutDword(b, 0);       // times
  AIPutDword(b, 1);                                   // nation
  b.push_back(1);                                     // attack set
  AIPutDword(b, 120000);
  AIPutDword(b, 30000);
  AIPutDword(b, 0x40000000);                          // strength 2.0
  AIPutDword(b, 0x3F000000);                          // modifier 0.5
  AIPutDword(b, 0);                                   // no ratios
  AIPutDword(b, 0);                                   // no research times
  AIPutDword(b, 1);                                   // one task
  AIPutDword(b, 0x03000005);
  b.push_back(2);                                     // a defending army
  AIPutPlace(b, 7, 8, 4, 0);
  AIPutDword(b, 1);                                   // one composition entry
  AIPutDword(b, 2);
  AIPutDword(b, 2);
  AIPutDword(b, 0x3F800000);                          // ratio 1.0
  AIPutDword(b, 0x43480000);                          // maximum resource 200.0
  AIPutDword(b, 0x3F800000);                          // priority 1.0
  AIPutDword(b, 1);                                   // one defended area
  AIPutPlace(b, 9, 9, 6, 0);
  for (int i = 0; i < 3; ++i) AIPutDword(b, 0);       // no routes
  for (int i = 0; i < 3; ++i) AIPutDword(b, 0);       // values
  AIPutDword(b, 0);                                   // value
  b.push_back(0);                                     // flags
  AIPutPlace(b, 0, 0, 0, 0);
  b.push_back(0);
  b.push_back(0);
  AIPutPlace(b, 0, 0, 0, 0);
  AIPutPlace(b, 0, 0, 0, 0);
  AIPutDword(b, 0);                                   // no rebuilds
  return b;
}

TEST_F(AIPlayerHolderSaveTest, AnOlderEntrysTasksBecomeTheirTactics) {
  ASSERT_EQ(Read(AIHandMadeDefendEntry()), XXX_OK);
  ASSERT_EQ(HolderSlots(), (std::vector<int>{2}));
  CAIPlayerHolder& holder = *g_aPlayerRecords[2].pAIHolder;
  CAIPlayer* player = holder.GetPlayer();
  ASSERT_NE(player, nullptr);
  // The general, with the attack times the triggers gave.
  auto* general = dynamic_cast<CAITactics_General_Campaign1*>(player->GetCampaignGeneral());
  ASSERT_NE(general, nullptr);
  ASSERT_NE(general->GetMilitary(), nullptr);
  EXPECT_EQ(general->GetMilitary()->m_dwNextAttack, 120000u);
  EXPECT_FLOAT_EQ(general->GetMilitary()->m_fIncrement, 0.5f);
  // The defending army under the reference the triggers hold.
  ASSERT_EQ(holder.GetTasks().size(), 1u);
  const SAITask& task = holder.GetTasks()[0];
  EXPECT_EQ(task.dwReference, 0x03000005u);
  auto* defend = dynamic_cast<CAITactics_Campaign_ArmyDefend*>(AIObjectOf(task.hTactic));
  ASSERT_NE(defend, nullptr);
  EXPECT_EQ(player->FindThinkNode("CAITactics_Campaign_ArmyDefend"), defend);
  EXPECT_EQ(defend->m_Areas.count, 1);
  ASSERT_NE(defend->GetComposition(), nullptr);
  EXPECT_FLOAT_EQ(defend->GetComposition()->m_fResourceTarget, 200.0f);
  EXPECT_FLOAT_EQ(defend->GetComposition()->m_fPriority, 1.02f);
  // No new object takes the old task's number, and its reference ends it.
  EXPECT_GT(player->GetObjectIdTable().nextId, 5u);
  DWORD job = task.dwReference;
  EXPECT_TRUE(holder.DestructObject(&job));
  EXPECT_EQ(player->FindThinkNode("CAITactics_Campaign_ArmyDefend"), nullptr);
}

TEST_F(AIPlayerHolderSaveTest, TheTailIsPinnedByHand) {
  const std::vector<BYTE> entry = AIHandMadeEntry();
  ASSERT_EQ(Read(entry), XXX_OK);
  ASSERT_EQ(HolderSlots(), (std::vector<int>{2}));
  const CAIPlayerHolder& holder = *g_aPlayerRecords[2].pAIHolder;
  const SAICampaignGeneral& general = holder.GetCampaignGeneral();
  EXPECT_EQ(general.ucKind, kAIGeneralHC1);
  EXPECT_EQ(general.ucProduceStyle, 2);
  EXPECT_EQ(general.aiTimes[5], 6);
  EXPECT_EQ(general.dwFirstAttackMs, 150000u);
  EXPECT_EQ(general.fArmyStrength, 1.0f);
  ASSERT_EQ(general.ratios.size(), 1u);
  EXPECT_EQ(general.ratios[0], (std::pair<LONG, float>{2, 0.5f}));
  ASSERT_EQ(holder.GetTasks().size(), 1u);
  const SAITask& task = holder.GetTasks()[0];
  EXPECT_EQ(task.dwReference, 0x03000002u);
  EXPECT_EQ(task.ucKind, kAITaskBase);
  EXPECT_EQ(task.location.mpPos.sp.x, 7);
  EXPECT_EQ(task.location.iRadius, 4);
  EXPECT_EQ(task.location.bAnywhere, 1);
  EXPECT_EQ(task.aiValues[1], -1);
  ASSERT_EQ(holder.GetRebuilds().size(), 1u);
  EXPECT_EQ(holder.GetRebuilds()[0].pType, GetEntityType(1));
  EXPECT_EQ(holder.GetRebuilds()[0].mpPos.sp.y, 31);
  // Its part of the record written again, byte for byte.
  EXPECT_EQ(TailOf(holder), std::vector<BYTE>(entry.begin() + 6, entry.end()));
  // The entry's player kept no passive rebuild: the rebuilt building
  // becomes a site of a new one.
  auto* rebuild =
      dynamic_cast<CAITactics_PassiveRebuild*>(holder.GetPlayer()->FindThinkNode("CAITactics_PassiveRebuild"));
  ASSERT_NE(rebuild, nullptr);
  ASSERT_EQ(rebuild->GetSites().size(), 1u);
  EXPECT_EQ(rebuild->GetSites()[0].pType, GetEntityType(1));
  EXPECT_EQ(rebuild->GetSites()[0].mpPos.sp.y, 31);
  // The next task takes an id the loaded one does not hold.
  DWORD job = 0;
  g_aPlayerRecords[2].pAIHolder->MaintainHeadRoomBase(AIPlace(1, 1), 2, &job);
  EXPECT_EQ(job >> 24, 3u);
  EXPECT_NE(job, 0x03000002u);
  // A holder the triggers gave nothing writes no tail.
  ASSERT_EQ(Read(kTwoNeutrals), XXX_OK);
  EXPECT_EQ(TailOf(*g_aPlayerRecords[12].pAIHolder), (std::vector<BYTE>{0x00, 0x00}));
}

TEST_F(AIPlayerHolderSaveTest, TheTriggersHordeGeneralThinksAndComesBackFromTheSave) {
  DWORD patrol = 0;
  DWORD base = 0;
  CAIPlayer* player = Campaign(&patrol, &base)->GetPlayer();
  ASSERT_NE(player, nullptr);
  // The general joined the think nodes with its five modules.
  CAIThink* general = player->FindThinkNode("CAITactics_HC1_General");
  ASSERT_NE(general, nullptr);
  EXPECT_TRUE(general->IsActive());
  for (const char* module : {"CAITactics_Campaign_Produce1", "CAITactics_Campaign_Military1",
                             "CAITactics_HC1_BuildingUpgrade", "CAITactics_HC1_Build", "CAITactics_PassiveRebuild"})
    EXPECT_NE(player->FindThinkNode(module), nullptr) << module;
  // A produce style past 3 makes nothing more.
  const LONG times[6] = {1, 2, 3, 4, 5, 6};
  const int before = player->GetThinkNodes()->count;
  g_aPlayerRecords[1].pAIHolder->AssignHC1General(4, times);
  g_aPlayerRecords[1].pAIHolder->AssignDaravezazCampaign(9, times);
  EXPECT_EQ(player->GetThinkNodes()->count, before);
  // Saved and read, the player's think nodes hold the same classes.
  ASSERT_EQ(Read(Written()), XXX_OK);
  CAIPlayer* loaded = g_aPlayerRecords[1].pAIHolder->GetPlayer();
  ASSERT_NE(loaded, nullptr);
  for (const char* name : {"CAITactics_HC1_General", "CAITactics_HC1_BuildingUpgrade", "CAITactics_HC1_Build"})
    EXPECT_NE(loaded->FindThinkNode(name), nullptr) << name;
}

TEST_F(AIPlayerHolderSaveTest, ASavedCampaignPlayerComesBackWithItsTasks) {
  DWORD patrol = 0;
  DWORD base = 0;
  const DWORD sum = Campaign(&patrol, &base)->TaskChecksum(0xFFFFFFFFu);
  ASSERT_EQ(Read(Written()), XXX_OK);
  CAIPlayerHolder& holder = *g_aPlayerRecords[1].pAIHolder;
  EXPECT_EQ(holder.TaskChecksum(0xFFFFFFFFu), sum);
  EXPECT_EQ(holder.GetCampaignGeneral().fArmyStrengthModify, 0.25f);
  EXPECT_EQ(holder.GetMinResearchTimes(), (std::vector<std::pair<LONG, DWORD>>{{3, 90000u}}));
  ASSERT_NE(holder.FindTask(patrol), nullptr);
  EXPECT_EQ(holder.FindTask(patrol)->routes[2][0].bHold, 1);
  EXPECT_EQ(holder.FindTask(base)->bProtectGroup, 1);
  ASSERT_EQ(holder.GetRebuilds().size(), 1u);
  EXPECT_EQ(holder.GetRebuilds()[0].pType, GetPlayerEntityType(2, 1));
  // The trigger variable's reference ends the loaded task.
  EXPECT_TRUE(holder.DestructObject(&patrol));
  EXPECT_EQ(patrol, 0u);
  EXPECT_EQ(holder.FindTask(patrol), nullptr);
  ASSERT_EQ(holder.GetTasks().size(), 1u);
  EXPECT_EQ(holder.GetTasks()[0].dwReference, base);
}

TEST_F(AIPlayerHolderSaveTest, ACutTailEndsEarlyAndLeavesTheHolderAsItWas) {
  DWORD a = 0;
  DWORD b = 0;
  const std::vector<BYTE> tail = StateOf(*Campaign(&a, &b));
  CAIPlayerHolder other(1, nullptr);
  other.MaintainHeadRoomBase(AIPlace(2, 2), 3, nullptr);
  const DWORD kept = other.TaskChecksum(0);
  for (std::size_t size = 1; size < tail.size(); ++size) {
    ASSERT_EQ(ReadState(other, tail, size), XXX_E_STREAMREAD) << size;
    ASSERT_EQ(other.TaskChecksum(0), kept) << size;
  }
  EXPECT_EQ(ReadState(other, tail, tail.size()), XXX_OK);
  EXPECT_EQ(other.TaskChecksum(0), g_aPlayerRecords[1].pAIHolder->TaskChecksum(0));
  // In the entry, every cut inside the tail (and before the end marker)
  // ends early too.
  const std::vector<BYTE> entry = Written();
  ASSERT_GT(entry.size(), tail.size() + 4);
  const std::size_t at = entry.size() - 4 - tail.size();
  EXPECT_EQ(std::vector<BYTE>(entry.begin() + static_cast<std::ptrdiff_t>(at), entry.end() - 4), tail);
  for (std::size_t size = at + 1; size < entry.size(); ++size)
    ASSERT_EQ(Read(std::vector<BYTE>(entry.begin(), entry.begin() + static_cast<std::ptrdiff_t>(size))),
              XXX_E_STREAMREAD)
        << size;
}

TEST_F(AIPlayerHolderSaveTest, DamageIsRefusedAndLeavesTheHolderAsItWas) {
  const std::vector<BYTE> entry = AIHandMadeEntry();
  const std::vector<BYTE> tail(entry.begin() + 8, entry.end());
  // Offsets in the tail: the general at 5, the ratio count at 52, the task
  // count at 68, its reference at 72, its kind at 76, the rebuild's type
  // at the end less 40.
  const std::size_t rebuildType = tail.size() - 40;
  const struct {
    const char* name;
    std::size_t at;
    DWORD value;
    DWORD code;
  } cases[] = {
      {"another tag", 0, 0xA8, XXX_E_BADFORMAT},
      {"running number 0", 1, 0, XXX_E_BADFORMAT},
      {"general kind 4", 5, 4, XXX_E_BADFORMAT},
      {"4096 ratios the bytes cannot hold", 52, 4096, XXX_E_STREAMREAD},
      {"4097 ratios", 52, 4097, XXX_E_BADFORMAT},
      {"4096 tasks the bytes cannot hold", 68, 4096, XXX_E_STREAMREAD},
      {"4097 tasks", 68, 4097, XXX_E_BADFORMAT},
      {"another holder's reference", 72, 0x02000002, XXX_E_BADFORMAT},
      {"task number 0", 72, 0x03000000, XXX_E_BADFORMAT},
      {"task kind 7", 76, 7, XXX_E_BADFORMAT},
      {"a rebuilt type the table lacks", rebuildType, 4, XXX_E_BADFORMAT},
      {"rebuilt type 0", rebuildType, 0, XXX_E_BADFORMAT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> bad = tail;
    const bool isByte = c.at == 0 || c.at == 5 || c.at == 76;
    if (isByte) {
      bad[c.at] = static_cast<BYTE>(c.value);
    } else {
      for (int i = 0; i < 4; ++i) bad[c.at + i] = static_cast<BYTE>(c.value >> (8 * i));
    }
    CAIPlayerHolder holder(2, nullptr);
    DWORD job = 0;
    holder.MaintainHeadRoomBase(AIPlace(2, 2), 3, &job);
    const DWORD kept = holder.TaskChecksum(0);
    EXPECT_EQ(ReadState(holder, bad, bad.size()), c.code);
    EXPECT_EQ(holder.TaskChecksum(0), kept);
    EXPECT_TRUE(holder.DestructObject(&job));
    // The entry with the same damage leaves no holders.
    std::vector<BYTE> badEntry(entry.begin(), entry.begin() + 8);
    badEntry.insert(badEntry.end(), bad.begin(), bad.end());
    EXPECT_EQ(Read(badEntry), c.at == 0 ? XXX_E_BADFORMAT : c.code);
    EXPECT_TRUE(HolderSlots().empty());
  }
  // Two tasks of one reference.
  CAIPlayerHolder twice(2, nullptr);
  twice.MaintainBase(AIPlace(1, 1), 0, 0, 0, 0, nullptr);
  twice.MaintainBase(AIPlace(1, 1), 0, 0, 0, 0, nullptr);
  std::vector<BYTE> doubled = StateOf(twice);
  const std::size_t second = doubled.size() - 4 - (doubled.size() - 64 - 4) / 2;
  for (int i = 0; i < 4; ++i) doubled[second + i] = doubled[64 + i];
  CAIPlayerHolder target(2, nullptr);
  EXPECT_EQ(ReadState(target, doubled, doubled.size()), XXX_E_BADFORMAT);
  EXPECT_TRUE(target.GetTasks().empty());
}

}  // namespace
