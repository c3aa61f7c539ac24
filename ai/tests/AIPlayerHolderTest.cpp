// The scripted computer player's holder: the orders whose frame has come,
// given once each with the computer players' flag; the script names a
// scenario's; and the "AI" entry of a saved game, pinned byte by byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include <memory>
#include <string>
#include <vector>

#include "ai/AIPlayerHolder.h"
#include "ai/campaign/AICampaignGeneral.h"
#include "ai/objects/AIThink.h"
#include "ai/strategy/AISchedule.h"
#include "ai/bases/AIBaseList.h"
#include "ai/campaign/AICampaignPatrol.h"
#include "ai/campaign/AICampaignCommands.h"
#include "ai/campaign/AICampaignAttack.h"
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

int AINodeCount(CAIPlayer* player) { return player != nullptr ? player->GetThinkNodes()->count : -1; }

// The reference of a player's object, as a trigger variable would hold it.
DWORD AIReferenceOfObject(int slot, const CAIP* object) {
  return (static_cast<DWORD>(slot + 1) << 24) | object->GetHandle().id;
}

TEST(AIPlayerHolderTasks, ReferencesNameTheTacticsOfTheirHolderOnly) {
  CAIPlayerHolder first(1, nullptr);
  CAIPlayerHolder second(2, nullptr);
  DWORD base = 0;
  DWORD headRoom = 0;
  DWORD other = 0;
  first.MaintainBase(AIPlace(3, 4), 1, 0, 999, 7, &base);
  first.MaintainHeadRoomBase(AIPlace(5, 5), 9, &headRoom);
  second.MaintainHeadRoomBase(AIPlace(3, 4), 1, &other);
  // The holder's slot + 1 above an id of the player's object table.
  EXPECT_EQ(base >> 24, 2u);
  EXPECT_EQ(headRoom >> 24, 2u);
  EXPECT_EQ(other >> 24, 3u);
  EXPECT_NE(base & kAITaskNumberMask, 0u);
  EXPECT_NE(base, headRoom);
  // A base order where the player has no building leaves no tactic: its
  // reference names nothing and ends nothing.
  EXPECT_EQ(first.TacticOf(base), nullptr);
  DWORD word = base;
  EXPECT_FALSE(first.DestructObject(&word));
  EXPECT_EQ(word, base);
  // Another holder's reference, 0 and no word find nothing and change
  // nothing.
  DWORD foreign = other;
  EXPECT_FALSE(first.DestructObject(&foreign));
  EXPECT_EQ(foreign, other);
  EXPECT_NE(second.TacticOf(other), nullptr);
  DWORD none = 0;
  EXPECT_FALSE(first.DestructObject(&none));
  EXPECT_FALSE(first.DestructObject(nullptr));
  EXPECT_FALSE(first.SetProtectGroup(other, AIPlace(1, 1)));
  // The head-room base's reference is its tactic's id.
  CAIThink* tactic = first.TacticOf(headRoom);
  ASSERT_NE(tactic, nullptr);
  EXPECT_STREQ(tactic->GetClassName(), "CAITactics_Campaign_MaintainHeadRoomBase");
  EXPECT_EQ(tactic->GetHandle().id, headRoom & kAITaskNumberMask);
  // A defending army; the reference of an object that is no command's
  // tactic (the army's composition) ends nothing and the object lives on.
  DWORD army = 0;
  first.MaintainDefendArmy(AIPlace(1, 2), SAIArmyComposition{}, {}, &army);
  auto* defend = dynamic_cast<CAITactics_Campaign_ArmyDefend*>(first.TacticOf(army));
  ASSERT_NE(defend, nullptr);
  ASSERT_NE(defend->GetComposition(), nullptr);
  DWORD composition = AIReferenceOfObject(1, defend->GetComposition());
  const DWORD kept = composition;
  EXPECT_EQ(first.TacticOf(composition), nullptr);
  EXPECT_FALSE(first.DestructObject(&composition));
  EXPECT_EQ(composition, kept);
  EXPECT_NE(defend->GetComposition(), nullptr);
  // Ending the task deletes its tactic; a second end finds nothing and
  // leaves the word.
  const CXxxObjectHandle handle = defend->GetHandle();
  DWORD again = army;
  EXPECT_TRUE(first.DestructObject(&army));
  EXPECT_EQ(army, 0u);
  EXPECT_EQ(AIObjectOf(handle), nullptr);
  EXPECT_FALSE(first.DestructObject(&again));
  EXPECT_NE(again, 0u);
  // A new task never takes an id given before.
  DWORD next = 0;
  first.MaintainDefendArmy(AIPlace(1, 2), SAIArmyComposition{}, {}, &next);
  for (DWORD given : {base, headRoom, again}) EXPECT_NE(next, given);
}

TEST(AIPlayerHolderTasks, ATacticThatEndedItselfLeavesItsReferenceNamingNothing) {
  CAIPlayerHolder holder(3, nullptr);
  DWORD army = 0;
  holder.MaintainDefendArmy(AIPlace(1, 2), SAIArmyComposition{}, {}, &army);
  ASSERT_NE(holder.TacticOf(army), nullptr);
  // The army's tactic goes by itself (as a patrol that ended in its last
  // attack does).
  holder.TacticOf(army)->Delete();
  holder.Think();
  EXPECT_EQ(holder.TacticOf(army), nullptr);
  DWORD word = army;
  EXPECT_FALSE(holder.DestructObject(&word));
  EXPECT_EQ(word, army);
}

TEST(AIPlayerHolderTasks, AProduceStylePastThreeIsRefused) {
  CAIPlayerHolder holder(4, nullptr);
  CAIPlayer* player = holder.GetPlayer();
  const LONG times[6] = {1, 2, 3, 4, 5, 6};
  const int before = AINodeCount(player);
  holder.AssignHC1General(4, times);
  EXPECT_FALSE(holder.HasCampaignGeneral());
  EXPECT_EQ(AINodeCount(player), before);
  holder.AssignDaravezazCampaign(3, times);
  EXPECT_TRUE(holder.HasCampaignGeneral());
  EXPECT_NE(player->FindThinkNode("CAITactics_DaravezazCampaign1"), nullptr);
  // A refused order makes nothing more.
  const int after = AINodeCount(player);
  holder.AssignHC1General(200, times);
  EXPECT_EQ(AINodeCount(player), after);
  EXPECT_EQ(player->FindThinkNode("CAITactics_HC1_General"), nullptr);
}

TEST(AIPlayerHolderTasks, APlaceOffTheMapIsRefusedAndNothingIsMade) {
  CAIPlayerHolder holder(4, nullptr);
  CAIPlayer* player = holder.GetPlayer();
  SAIArmyComposition army;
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
      {"protected place", [&](DWORD* job) { holder.MaintainProtectArmy(AIPlace(3, 4), army, off, 2.0f, job); }},
  };
  const int before = AINodeCount(player);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD job = 0x01020304u;
    c.command(&job);
    EXPECT_EQ(job, 0u);
    EXPECT_EQ(AINodeCount(player), before);
  }
  // A group place off the map leaves the protect army as it was; a group
  // place for an army of another kind is not taken.
  DWORD protect = 0;
  holder.MaintainProtectArmy(AIPlace(3, 4), army, AIPlace(5, 5), 2.0f, &protect);
  auto* group = dynamic_cast<CAITactics_Campaign_ArmyProtectGroup*>(holder.TacticOf(protect));
  ASSERT_NE(group, nullptr);
  const float radius = group->m_fCreationRadius;
  SAILocationEntry wide = AIPlace(0, 0);
  wide.iRadius = 12;
  EXPECT_FALSE(holder.SetProtectGroup(protect, {off.mpPos, 12, 0, 0, 0}));
  EXPECT_FLOAT_EQ(group->m_fCreationRadius, radius);
  EXPECT_TRUE(holder.SetProtectGroup(protect, wide));
  EXPECT_FLOAT_EQ(group->m_fCreationRadius, 6.0f);
  EXPECT_TRUE(holder.SetProtectorGroup(protect, wide));
  DWORD defend = 0;
  holder.MaintainDefendArmy(AIPlace(3, 4), army, {}, &defend);
  ASSERT_NE(defend, 0u);
  EXPECT_FALSE(holder.SetProtectGroup(defend, wide));
  EXPECT_FALSE(holder.SetProtectorGroup(defend, wide));
}

TEST(AIPlayerHolderTasks, AttackParametersNeedAGeneral) {
  CAIPlayerHolder plain(5, nullptr);
  EXPECT_FALSE(plain.SetAttackParameters(150000, 60000, 1.0f, 2.0f));
  CAIPlayerHolder led(5, nullptr);
  led.AssignCampaignGeneral(1);
  ASSERT_TRUE(led.HasCampaignGeneral());
  EXPECT_TRUE(led.SetAttackParameters(150000, 60000, 1.0f, 2.0f));
  auto* general = dynamic_cast<CAITactics_General_Campaign1*>(led.GetPlayer()->GetCampaignGeneral());
  ASSERT_NE(general, nullptr);
  ASSERT_NE(general->GetMilitary(), nullptr);
  EXPECT_EQ(general->GetMilitary()->m_dwNextAttack, 150000u);
}

TEST(AIPlayerHolderTasks, BaseWorkerMaxima) {
  const struct {
    LONG given;
    LONG kept;
  } cases[] = {{0, -1}, {999, 0}, {5, 5}, {1, 1}, {998, 998}, {1000, 1000}};
  for (const auto& c : cases) EXPECT_EQ(AITriggerWorkerMaximum(c.given), c.kept) << c.given;
}

// ---- What the triggers gave, kept by a saved game.

// The trigger variables' words a loader rewrites: four of them.
DWORD g_adwWords[4] = {};
DWORD* AITestWord(LONG index) { return index >= 0 && index < 4 ? &g_adwWords[index] : nullptr; }

// A small global type table: types 1 to 3, type 3 a research.
class AIPlayerHolderSaveTest : public AIPlayerHolderTest {
 protected:
  void SetUp() override {
    AIPlayerHolderTest::SetUp();
    m_Types.resize(4);
    m_Types[3].cType = 8;
    SetGlobalEntityTypes(m_Types.data(), 3);
    std::fill(std::begin(g_adwWords), std::end(g_adwWords), 0u);
    AISetReferenceWords(&AITestWord);
  }
  void TearDown() override {
    AISetReferenceWords(nullptr);
    SetGlobalEntityTypes(nullptr, 0);
    AIPlayerHolderTest::TearDown();
  }
  // Slot 1 with a Horde general, a research time, a patrol (its
  // reference in patrol) and a rebuilt type 2.
  static CAIPlayerHolder* Campaign(DWORD* patrol) {
    auto* holder = new CAIPlayerHolder(1, nullptr);
    g_aPlayerRecords[1].pAIHolder = holder;
    const LONG times[6] = {10, 20, 30, 40, 50, 60};
    holder->AssignHC1General(2, times);
    holder->SetMinResearchTime(GetPlayerEntityType(3, 1), 90000);
    SAIArmyComposition army;
    army.entries.push_back({2, 4, 0.5f});
    army.fPriority = 3.0f;
    std::vector<SAILocationEntry> routes[3];
    routes[0] = {AIPlace(10, 11), AIPlace(12, 13)};
    routes[2] = {AIPlace(14, 15)};
    routes[2][0].bHold = 1;
    holder->MaintainPatrolArmy(AIPlace(3, 4), army, routes, 0, patrol);
    holder->BuildEntity(GetPlayerEntityType(2, 1), AIPlace(20, 21).mpPos);
    return holder;
  }
  std::vector<SEntityType> m_Types;
};

TEST_F(AIPlayerHolderSaveTest, TheTriggersHordeGeneralThinksAndComesBackFromTheSave) {
  DWORD patrol = 0;
  CAIPlayer* player = Campaign(&patrol)->GetPlayer();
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
  EXPECT_TRUE(g_aPlayerRecords[1].pAIHolder->HasCampaignGeneral());
}

TEST_F(AIPlayerHolderSaveTest, ANewSaveKeepsTheTriggersGiftsInThePlayerAndNoTail) {
  DWORD patrol = 0;
  const CAIPlayerHolder& made = *Campaign(&patrol);
  // The holder's part is the empty script record alone.
  EXPECT_EQ(TailOf(made), (std::vector<BYTE>{0x00, 0x00}));
  const std::vector<BYTE> entry = Written();
  ASSERT_EQ(Read(entry), XXX_OK);
  EXPECT_EQ(Written(), entry);
  CAIPlayerHolder& holder = *g_aPlayerRecords[1].pAIHolder;
  EXPECT_EQ(TailOf(holder), (std::vector<BYTE>{0x00, 0x00}));
  CAIPlayer* player = holder.GetPlayer();
  // The patrol under the reference the triggers hold, with its routes.
  auto* loaded = dynamic_cast<CAITactics_Campaign_ArmyPatrol*>(holder.TacticOf(patrol));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->List(0).count, 2);
  EXPECT_EQ(loaded->List(1).count, 1);
  // The research schedule and the rebuilt building's site.
  auto* schedules = dynamic_cast<CAITactics_Schedule*>(player->FindThinkNode("CAITactics_Schedule"));
  ASSERT_NE(schedules, nullptr);
  ASSERT_NE(schedules->GetSchedules(), nullptr);
  EXPECT_EQ(schedules->GetSchedules()->count, 1);
  auto* rebuild = dynamic_cast<CAITactics_PassiveRebuild*>(player->FindThinkNode("CAITactics_PassiveRebuild"));
  ASSERT_NE(rebuild, nullptr);
  ASSERT_EQ(rebuild->GetSites().size(), 1u);
  EXPECT_EQ(rebuild->GetSites()[0].pType, GetPlayerEntityType(2, 1));
  // The trigger variable's reference ends the loaded tactic.
  EXPECT_TRUE(holder.DestructObject(&patrol));
  EXPECT_EQ(patrol, 0u);
  EXPECT_EQ(player->FindThinkNode("CAITactics_Campaign_ArmyPatrol"), nullptr);
}

// Little-endian words and the 46 bytes of a place, by hand.
void AIPutDword(std::vector<BYTE>& bytes, DWORD value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
}
void AIPutPos(std::vector<BYTE>& bytes, LONG x, LONG y) {
  for (DWORD word : {0u, 0u, 0u, static_cast<DWORD>(x), static_cast<DWORD>(y), 0u, 0u, 0u, 0u}) AIPutDword(bytes, word);
}
void AIPutPlace(std::vector<BYTE>& bytes, LONG x, LONG y, LONG radius, LONG waitMs = 0, BYTE hold = 0) {
  AIPutPos(bytes, x, y);
  AIPutDword(bytes, static_cast<DWORD>(radius));
  bytes.push_back(0);
  AIPutDword(bytes, static_cast<DWORD>(waitMs));
  bytes.push_back(hold);
}

// A version-1 entry by hand: slot 2 without a script, then its trigger
// tail with a campaign general, a research time, a rebuilt building and
// one task of every kind. The offsets of the fields the damage cases
// change are noted.
struct SAIOldEntry {
  std::vector<BYTE> bytes;
  std::size_t tail = 0;
  std::size_t produceStyle = 0;
  std::size_t researchType = 0;
  std::size_t taskCount = 0;
  std::vector<std::size_t> kinds;
  std::size_t compositionType = 0;
  std::size_t defendX = 0;
  std::size_t rebuildCount = 0;
};

SAIOldEntry AIOldEntryWithEveryTask() {
  SAIOldEntry e;
  std::vector<BYTE>& b = e.bytes;
  b = {0x01, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00};
  e.tail = b.size();
  b.push_back(0xA9);
  AIPutDword(b, 8);                                   // next running number
  b.push_back(3);                                     // campaign general
  e.produceStyle = b.size();
  b.push_back(0);                                     // produce style
  for (int t = 0; t < 6; ++t) AIPutDword(b, 0);       // times
  AIPutDword(b, 1);                                   // nation
  b.push_back(1);                                     // attack set
  AIPutDword(b, 120000);
  AIPutDword(b, 30000);
  AIPutDword(b, 0x40000000);                          // strength 2.0
  AIPutDword(b, 0x3F000000);                          // modifier 0.5
  AIPutDword(b, 0);                                   // no ratios
  AIPutDword(b, 1);                                   // one research time
  e.researchType = b.size();
  AIPutDword(b, 3);
  AIPutDword(b, 90000);
  e.taskCount = b.size();
  AIPutDword(b, 6);                                   // six tasks
  // Each task: reference, kind, place, army, defend list, three lists,
  // three values, value, flags, protected place, group flags and places.
  auto task = [&](DWORD reference, BYTE kind) {
    AIPutDword(b, reference);
    e.kinds.push_back(b.size());
    b.push_back(kind);
  };
  auto army = [&](float target) {
    AIPutDword(b, 1);                                 // one composition entry
    if (e.compositionType == 0) e.compositionType = b.size();
    AIPutDword(b, 2);
    AIPutDword(b, 2);
    AIPutDword(b, 0x3F800000);                        // ratio 1.0
    DWORD bits = 0;
    std::memcpy(&bits, &target, 4);
    AIPutDword(b, bits);                              // maximum resource value
    AIPutDword(b, 0x3F800000);                        // priority 1.0
  };
  auto noArmy = [&]() {
    AIPutDword(b, 0);
    AIPutDword(b, 0);
    AIPutDword(b, 0);
  };
  auto values = [&](LONG a, LONG c, LONG d, DWORD value, BYTE flags) {
    AIPutDword(b, static_cast<DWORD>(a));
    AIPutDword(b, static_cast<DWORD>(c));
    AIPutDword(b, static_cast<DWORD>(d));
    AIPutDword(b, value);
    b.push_back(flags);
  };
  auto noGroups = [&]() {
    b.push_back(0);
    b.push_back(0);
    AIPutPlace(b, 0, 0, 0);
    AIPutPlace(b, 0, 0, 0);
  };
  // 1: a base at (7, 8) with worker maxima 5, none limit and none.
  task(0x03000002, 1);
  AIPutPlace(b, 7, 8, 4);
  noArmy();
  for (int i = 0; i < 4; ++i) AIPutDword(b, 0);
  values(5, -1, 0, 0, 0);
  AIPutPlace(b, 0, 0, 0);
  noGroups();
  // 2: a defending army of 200.0 at (7, 8), one area.
  task(0x03000003, 2);
  e.defendX = b.size() + 12;
  AIPutPlace(b, 7, 8, 4);
  army(200.0f);
  AIPutDword(b, 1);
  AIPutPlace(b, 9, 9, 6);
  for (int i = 0; i < 3; ++i) AIPutDword(b, 0);
  values(0, 0, 0, 0, 0);
  AIPutPlace(b, 0, 0, 0);
  noGroups();
  // 3: a patrol with two waypoints in list 1 (30 ms and held, 666 ms) and
  // one in list 3.
  task(0x03000004, 3);
  AIPutPlace(b, 10, 10, 4);
  army(100.0f);
  AIPutDword(b, 0);
  AIPutDword(b, 2);
  AIPutPlace(b, 11, 11, 2, 30, 1);
  AIPutPlace(b, 12, 12, 2, 666, 0);
  AIPutDword(b, 0);
  AIPutDword(b, 1);
  AIPutPlace(b, 13, 13, 2);
  values(0, 0, 0, 0, 0);
  AIPutPlace(b, 0, 0, 0);
  noGroups();
  // 4: an attack army, one area and one target, every 90 s, adding 2.5.
  task(0x03000005, 4);
  AIPutPlace(b, 14, 14, 4);
  army(300.0f);
  AIPutDword(b, 1);
  AIPutPlace(b, 15, 15, 6);
  AIPutDword(b, 1);
  AIPutPlace(b, 16, 16, 2);
  AIPutDword(b, 0);
  AIPutDword(b, 0);
  values(90, 0, 0, 0x40200000, 0);
  AIPutPlace(b, 0, 0, 0);
  noGroups();
  // 5: a protect army of radius 6.5 for the place (18, 18), its protected
  // group named at (19, 19) of size 10 and its protectors at (20, 20).
  task(0x03000006, 5);
  AIPutPlace(b, 17, 17, 4);
  army(50.0f);
  for (int i = 0; i < 4; ++i) AIPutDword(b, 0);
  values(0, 0, 0, 0x40D00000, 0);
  AIPutPlace(b, 18, 18, 4);
  b.push_back(1);
  b.push_back(1);
  AIPutPlace(b, 19, 19, 10);
  AIPutPlace(b, 20, 20, 4);
  // 6: a head-room base at (21, 21) of amount 3.
  task(0x03000007, 6);
  AIPutPlace(b, 21, 21, 4);
  noArmy();
  for (int i = 0; i < 4; ++i) AIPutDword(b, 0);
  values(3, 0, 0, 0, 0);
  AIPutPlace(b, 0, 0, 0);
  noGroups();
  e.rebuildCount = b.size();
  AIPutDword(b, 1);                                   // one rebuild
  AIPutDword(b, 1);
  AIPutPos(b, 30, 31);
  return e;
}

// The words before a load: two tasks' references, one of the slot that
// names no task of the tail, one of another slot.
void AISetOldWords() {
  g_adwWords[0] = 0x03000003;
  g_adwWords[1] = 0x03000007;
  g_adwWords[2] = 0x03000001;
  g_adwWords[3] = 0x02000005;
}

TEST_F(AIPlayerHolderSaveTest, AFirstVersionEntrysTasksBecomeTheTacticsTheirCommandsMake) {
  const SAIOldEntry entry = AIOldEntryWithEveryTask();
  AISetOldWords();
  ASSERT_EQ(Read(entry.bytes), XXX_OK);
  ASSERT_EQ(HolderSlots(), (std::vector<int>{2}));
  CAIPlayerHolder& holder = *g_aPlayerRecords[2].pAIHolder;
  CAIPlayer* player = holder.GetPlayer();
  ASSERT_NE(player, nullptr);
  // The general, with the attack times the triggers gave.
  auto* general = dynamic_cast<CAITactics_General_Campaign1*>(player->GetCampaignGeneral());
  ASSERT_NE(general, nullptr);
  ASSERT_NE(general->GetMilitary(), nullptr);
  EXPECT_EQ(general->GetMilitary()->m_dwNextAttack, 120000u);
  EXPECT_EQ(general->GetMilitary()->m_dwInterval, 30000u);
  EXPECT_FLOAT_EQ(general->GetMilitary()->m_fIncrement, 0.5f);
  // The research time as a schedule of the player's own schedule tactic.
  auto* schedules = dynamic_cast<CAITactics_Schedule*>(player->FindThinkNode("CAITactics_Schedule"));
  ASSERT_NE(schedules, nullptr);
  EXPECT_TRUE(schedules->OwnsList());
  ASSERT_NE(schedules->GetSchedules(), nullptr);
  ASSERT_EQ(schedules->GetSchedules()->count, 1);
  auto* research = dynamic_cast<CAISchedule_Research*>(schedules->GetSchedules()->GetAt(0));
  ASSERT_NE(research, nullptr);
  EXPECT_EQ(research->GetStartTime(), 90000u);
  // The rebuilt building: a site of the passive rebuild.
  auto* rebuild = dynamic_cast<CAITactics_PassiveRebuild*>(player->FindThinkNode("CAITactics_PassiveRebuild"));
  ASSERT_NE(rebuild, nullptr);
  ASSERT_EQ(rebuild->GetSites().size(), 1u);
  EXPECT_EQ(rebuild->GetSites()[0].pType, GetEntityType(1));
  EXPECT_EQ(rebuild->GetSites()[0].mpPos.sp.y, 31);
  // The base: the player has no building there, so, as the command does,
  // the base is founded (with the head-room base's) and no tactic stays.
  EXPECT_EQ(player->FindThinkNode("CAITactics_Campaign_MaintainBase"), nullptr);
  ASSERT_NE(AIGetBaseList(player), nullptr);
  EXPECT_EQ(AIGetBaseList(player)->GetBaseCount(), 2u);
  // The defending army, under the new reference the word now holds.
  EXPECT_NE(g_adwWords[0], 0x03000003u);
  auto* defend = dynamic_cast<CAITactics_Campaign_ArmyDefend*>(holder.TacticOf(g_adwWords[0]));
  ASSERT_NE(defend, nullptr);
  EXPECT_EQ(defend->m_Areas.count, 1);
  ASSERT_NE(defend->GetComposition(), nullptr);
  EXPECT_FLOAT_EQ(defend->GetComposition()->m_fResourceTarget, 200.0f);
  EXPECT_FLOAT_EQ(defend->GetComposition()->m_fPriority, 1.02f);
  // The patrol with its waypoints (the empty second list left out).
  auto* patrol = dynamic_cast<CAITactics_Campaign_ArmyPatrol*>(player->FindThinkNode("CAITactics_Campaign_ArmyPatrol"));
  ASSERT_NE(patrol, nullptr);
  ASSERT_EQ(patrol->List(0).count, 2);
  EXPECT_EQ(patrol->List(1).count, 1);
  auto* waypoint = dynamic_cast<CAITactics_Campaign_ArmyPatrol::CLocation*>(patrol->List(0).GetAt(0));
  ASSERT_NE(waypoint, nullptr);
  EXPECT_FLOAT_EQ(waypoint->m_fWaitTime, 30.0f);
  EXPECT_EQ(waypoint->m_bWaitForReinforcement, 1);
  ASSERT_NE(patrol->GetComposition(), nullptr);
  EXPECT_FLOAT_EQ(patrol->GetComposition()->m_fPriority, 1.01f);
  // The attack army with its interval and resource add.
  auto* attack = dynamic_cast<CAITactics_Campaign_AttackArmy*>(player->FindThinkNode("CAITactics_Campaign_AttackArmy"));
  ASSERT_NE(attack, nullptr);
  EXPECT_EQ(attack->m_Areas.count, 1);
  EXPECT_FLOAT_EQ(attack->m_fResourceIncrement, 2.5f);
  ASSERT_NE(attack->GetComposition(), nullptr);
  EXPECT_FLOAT_EQ(attack->GetComposition()->m_fResourceTarget, 300.0f);
  // The protect army with its radius and its named group's size.
  auto* protect = dynamic_cast<CAITactics_Campaign_ArmyProtectGroup*>(
      player->FindThinkNode("CAITactics_Campaign_ArmyProtectGroup"));
  ASSERT_NE(protect, nullptr);
  EXPECT_FLOAT_EQ(protect->m_fProtectRadius, 6.5f);
  EXPECT_FLOAT_EQ(protect->m_fCreationRadius, 5.0f);
  // The head-room base of a Human player, under its word's new reference.
  CAIThink* headRoom = holder.TacticOf(g_adwWords[1]);
  ASSERT_NE(headRoom, nullptr);
  EXPECT_STREQ(headRoom->GetClassName(), "CAITactics_Campaign_MaintainHeadRoomBase");
  // A word of the slot that named no task names nothing now; another
  // slot's word is left.
  EXPECT_EQ(g_adwWords[2], 0u);
  EXPECT_EQ(g_adwWords[3], 0x02000005u);
  // The words end their tactics.
  DWORD word = g_adwWords[0];
  EXPECT_TRUE(holder.DestructObject(&word));
  EXPECT_EQ(player->FindThinkNode("CAITactics_Campaign_ArmyDefend"), nullptr);
  // Written again, the entry is of the current version without the tail,
  // and it reads back with the tactics under the same references.
  EXPECT_EQ(TailOf(holder), (std::vector<BYTE>{0x00, 0x00}));
  const std::vector<BYTE> now = Written();
  ASSERT_EQ(Read(now), XXX_OK);
  EXPECT_EQ(now[0], 0x04);
  EXPECT_EQ(g_aPlayerRecords[2].pAIHolder->TacticOf(g_adwWords[1]), g_aPlayerRecords[2].pAIHolder->GetPlayer()->FindThinkNode("CAITactics_Campaign_MaintainHeadRoomBase"));
  EXPECT_NE(g_aPlayerRecords[2].pAIHolder->TacticOf(g_adwWords[1]), nullptr);
}

TEST_F(AIPlayerHolderSaveTest, ALaterEntrysTailMakesOnlyWhatThePlayerLacks) {
  // A player of slot 2 saved with a defending army of its own, the older
  // tail spliced in behind its script record (before the end marker).
  auto* made = new CAIPlayerHolder(2, nullptr);
  g_aPlayerRecords[2].pAIHolder = made;
  DWORD own = 0;
  made->MaintainDefendArmy(AIPlace(3, 3), SAIArmyComposition{}, {}, &own);
  ASSERT_NE(made->TacticOf(own), nullptr);
  std::vector<BYTE> entry = Written();
  const SAIOldEntry old = AIOldEntryWithEveryTask();
  entry.insert(entry.end() - 4, old.bytes.begin() + static_cast<std::ptrdiff_t>(old.tail), old.bytes.end());
  DeleteAIPlayers();
  AISetOldWords();
  g_adwWords[2] = own;
  ASSERT_EQ(Read(entry), XXX_OK);
  CAIPlayerHolder& holder = *g_aPlayerRecords[2].pAIHolder;
  CAIPlayer* player = holder.GetPlayer();
  // The army the player kept, under its word; the tail's defending army
  // made beside it under its word's new reference.
  EXPECT_EQ(g_adwWords[2], own);
  auto* kept = dynamic_cast<CAITactics_Campaign_ArmyDefend*>(holder.TacticOf(own));
  ASSERT_NE(kept, nullptr);
  auto* defend = dynamic_cast<CAITactics_Campaign_ArmyDefend*>(holder.TacticOf(g_adwWords[0]));
  ASSERT_NE(defend, nullptr);
  EXPECT_NE(defend, kept);
  EXPECT_EQ(defend->m_Areas.count, 1);
  // The general, the schedule and the passive rebuild the player lacked.
  EXPECT_NE(player->GetCampaignGeneral(), nullptr);
  EXPECT_NE(player->FindThinkNode("CAITactics_Schedule"), nullptr);
  EXPECT_NE(player->FindThinkNode("CAITactics_PassiveRebuild"), nullptr);
  // A later entry's base task is not made again (its base would be
  // founded twice).
  ASSERT_NE(AIGetBaseList(player), nullptr);
  EXPECT_EQ(AIGetBaseList(player)->GetBaseCount(), 1u);
  EXPECT_STREQ(holder.TacticOf(g_adwWords[1])->GetClassName(), "CAITactics_Campaign_MaintainHeadRoomBase");
  EXPECT_EQ(g_adwWords[3], 0x02000005u);
  // Saved again: no tail, and the same tactics come back.
  EXPECT_EQ(TailOf(holder), (std::vector<BYTE>{0x00, 0x00}));
  ASSERT_EQ(Read(Written()), XXX_OK);
  EXPECT_NE(g_aPlayerRecords[2].pAIHolder->TacticOf(g_adwWords[0]), nullptr);
  EXPECT_NE(g_aPlayerRecords[2].pAIHolder->TacticOf(own), nullptr);
}

TEST_F(AIPlayerHolderSaveTest, ADamagedOldTailIsRefusedWithItsCodeAndChangesNothing) {
  const SAIOldEntry entry = AIOldEntryWithEveryTask();
  auto withDword = [&](std::size_t at, DWORD value) {
    std::vector<BYTE> bad = entry.bytes;
    for (int i = 0; i < 4; ++i) bad[at + static_cast<std::size_t>(i)] = static_cast<BYTE>(value >> (8 * i));
    return bad;
  };
  auto withByte = [&](std::size_t at, BYTE value) {
    std::vector<BYTE> bad = entry.bytes;
    bad[at] = value;
    return bad;
  };
  const struct {
    const char* name;
    std::vector<BYTE> bytes;
    DWORD code;
  } cases[] = {
      {"produce style 4", withByte(entry.produceStyle, 4), XXX_E_BADFORMAT},
      {"a research type the table lacks", withDword(entry.researchType, 4), XXX_E_BADFORMAT},
      {"4096 tasks the bytes cannot hold", withDword(entry.taskCount, 4096), XXX_E_STREAMREAD},
      {"4097 tasks", withDword(entry.taskCount, 4097), XXX_E_BADFORMAT},
      {"task kind 0", withByte(entry.kinds[1], 0), XXX_E_BADFORMAT},
      {"task kind 7", withByte(entry.kinds[5], 7), XXX_E_BADFORMAT},
      {"an army type the table lacks", withDword(entry.compositionType, 4), XXX_E_BADFORMAT},
      {"a place off the map", withDword(entry.defendX, 0xFFFFFFFF), XXX_E_BADFORMAT},
      {"4097 rebuilds", withDword(entry.rebuildCount, 4097), XXX_E_BADFORMAT},
      {"two rebuilds where one stands", withDword(entry.rebuildCount, 2), XXX_E_STREAMREAD},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AISetOldWords();
    EXPECT_EQ(Read(c.bytes), c.code);
    EXPECT_TRUE(HolderSlots().empty());
    EXPECT_EQ(g_adwWords[0], 0x03000003u);
    EXPECT_EQ(g_adwWords[2], 0x03000001u);
  }
  // Every cut inside the tail ends early and leaves no holder and the
  // words as they were.
  for (std::size_t size = entry.tail + 1; size < entry.bytes.size(); ++size) {
    AISetOldWords();
    ASSERT_EQ(Read(std::vector<BYTE>(entry.bytes.begin(), entry.bytes.begin() + static_cast<std::ptrdiff_t>(size))),
              XXX_E_STREAMREAD)
        << size;
    ASSERT_TRUE(HolderSlots().empty()) << size;
    ASSERT_EQ(g_adwWords[0], 0x03000003u) << size;
  }
  // The whole entry reads.
  EXPECT_EQ(Read(entry.bytes), XXX_OK);
}

}  // namespace
