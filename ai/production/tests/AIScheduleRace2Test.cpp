// The Daravezaz eye-tower and summoner schedules: when each is satisfied,
// what each plans, and their saved records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/analysis/AIRaceTables.h"
#include "ai/bases/AIBaseList.h"
#include "ai/objects/AISave.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AISchedule.h"
#include "ai/production/AIScheduleRace2.h"
#include "ai/tests/AITestWorld.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/players/PlayerRecords.h"

namespace {

// Entry 30 of the Daravezaz table, which the fixture world lacks, and
// entry 15 (the fixture's drone).
constexpr DWORD kRace2EyeTower = 163790414;
constexpr DWORD kRace2Summoner = 74;

// The fact callbacks are captureless lambdas turned into plain function pointers, so they cannot
// reach the fixture and share this static state instead. Tests set the first two fields as answers
// and read the two lists as a log of what was planned.
struct SRace2Answers {
  static inline bool groundShort = false;
  static inline WORD dropOffs = 0;
  static inline std::vector<std::pair<const SEntityType*, DWORD>> built;
  static inline std::vector<std::pair<const SEntityType*, DWORD>> produced;
  static void Clear() {
    groundShort = false;
    dropOffs = 0;
    built.clear();
    produced.clear();
  }
};

// A module of the player whose goal is the type.
class CRace2GoalTactic : public CAITactics {
 public:
  CRace2GoalTactic(CAIPlayer* player, const SEntityType* type) : m_pType(type) {
    InitThink(player, 0);
    Activate();
  }
  AI_DECLARE_UNREGISTERED_CLASS(CRace2GoalTactic, "CAITactics_Produce")
  const SEntityType* GetGoalType() const override { return m_pType; }
  const SEntityType* m_pType = nullptr;
};

// Stands in for the game's answers through two fact tables, so a test decides whether ground is
// short and how many drop-offs there are. Planning calls are only logged and create no entity or
// module, so tests set up what stands or is under way themselves.
class AIScheduleRace2 : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    SRace2Answers::Clear();
    // Static because only the address is handed over; the table has to outlive SetUp, until
    // TearDown passes null.
    static const SAIRace2ScheduleFacts s_Facts = {
        .pfnGroundShort = [](CAIPlayer*) { return SRace2Answers::groundShort; },
        .pfnDropOffs = [](CAIPlayer*) { return SRace2Answers::dropOffs; },
        .pfnPlanProduction =
            [](CAIPlayer*, const SEntityType* type, DWORD option) {
              // Logs the call and reports success, which lets Execute return true.
              SRace2Answers::produced.emplace_back(type, option);
              return true;
            },
    };
    static const SAIScheduleFacts s_Building = {
        .pfnPlanBuilding =
            [](CAIPlayer*, const SEntityType* type, DWORD flags) {
              SRace2Answers::built.emplace_back(type, flags);
              return true;
            },
    };
    AISetRace2ScheduleFacts(&s_Facts);
    AISetScheduleFacts(&s_Building);
    player = &NewPlayer(kAITestSlot);
    player->m_ucRace = kAIRaceDaravezaz;
  }
  void TearDown() override {
    // Objects go before the players they were made with. An object given to Keep must not also be
    // deleted by its test, or it would be deleted twice here.
    for (CAIP* object : m_Objects) object->Delete();
    m_Objects.clear();
    DeleteAIPlayers();
    m_Players.clear();
    AISetRace2ScheduleFacts(nullptr);
    AISetScheduleFacts(nullptr);
    SRace2Answers::Clear();
    AITest::TearDown();
  }
  // The player owns count entities of the type (its alive counter).
  void Own(const SEntityType* type, WORD count) {
    SPlayerRecord& record = *player->GetPlayerRecord();
    // The counters lie in one flat array, a block of kTypeCounterCount per type: type index 2 has
    // its alive counter at 2 * kTypeCounterCount + kTypeCounterAlive.
    const std::size_t at = static_cast<std::size_t>(type->etiIndex.index) * kTypeCounterCount + kTypeCounterAlive;
    // Grows the array only as far as needed; the counters added on the way are zero. The count is
    // then set, not added, so a later call replaces an earlier one.
    if (record.awTypeCounters.size() <= at) record.awTypeCounters.resize(at + 1);
    record.awTypeCounters[at] = count;
  }
  const SEntityType* Tower() const { return AIRaceType(player, kAIRaceDaravezaz, 30); }
  const SEntityType* Summoner() const { return AIRaceType(player, kAIRaceDaravezaz, 15); }
  template <typename T>
  T* Keep(T* object) {
    m_Objects.push_back(object);
    return object;
  }
  std::vector<BYTE> Save(CAISchedule& schedule) {
    CXxxDArrayBase array;
    {
      // The inner scope destroys the stream before the array is copied out.
      CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
      AISetStreamPlayer(&stream, player);
      // Load resets the check words too, so writing and reading start from the same state.
      AIResetCheckWords(stream);
      schedule.Serialize(stream);
      AISetStreamPlayer(nullptr, nullptr);
    }
    return std::vector<BYTE>(array.GetItems(), array.GetItems() + array.GetCount());
  }
  // The schedule its class's creator reads from the bytes; the code thrown
  // (0 when none).
  CAISchedule* Load(std::vector<BYTE> bytes, DWORD* code) {
    CXxxMemStream stream;
    // The stream reads from the by-value parameter's own buffer, which outlives the stream because
    // locals are destroyed before parameters.
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    AIResetCheckWords(stream);
    AISetStreamPlayer(&stream, player);
    player->m_pCurrentArchive = &stream;
    CAISchedule* read = nullptr;
    *code = 0;
    try {
      // The leading class index picks the creator; reading it here leaves the stream at the
      // handle, where the creator's part begins.
      CVirtualClassType* type = g_VirtualClassTypes.GetByIndex(XxxReadDword(stream));
      read = dynamic_cast<CAISchedule*>(type->creator(stream));
    } catch (CXxxCException& e) {
      *code = e.GetCode();
    }
    // Placed after the catch so that it also runs when reading threw; the player would otherwise
    // keep a pointer to a stream that dies with this call.
    player->m_pCurrentArchive = nullptr;
    AISetStreamPlayer(nullptr, nullptr);
    return read;
  }

  // Built as a member, before SetUp runs, so the tower's type is already there when the player is
  // made and Tower() can find it.
  CAITestWorld world{kTestMapSize, [](std::vector<SEntityType>& types) {
                       CAITestWorld::AddRecipe(types, {kRace2EyeTower, "Eye Tower", eAITestBuilding});
                     }};
  CAIPlayer* player = nullptr;
  std::vector<CAIP*> m_Objects;
};

TEST_F(AIScheduleRace2, AnEyeTowerUnderWaySatisfiesTheScheduleWithoutAStandingOne) {
  ASSERT_NE(Tower(), nullptr);
  EXPECT_EQ(Tower()->etiIndex.dwUniqueId, kRace2EyeTower);
  auto* schedule = Keep(AINew<CAISchedule_DaravEzazEyeTower>(player, player, 1000));
  EXPECT_EQ(schedule->GetStartTime(), 1000u);
  EXPECT_FALSE(schedule->IsSatisfied());
  // The module's existence with the tower as its goal is what counts as a tower under way; the
  // alive counter is still zero.
  auto* build = Keep(AINew<CRace2GoalTactic>(player, player, Tower()));
  EXPECT_TRUE(schedule->IsSatisfied());
  // Short ground alone would call for another tower, but one under way takes precedence.
  SRace2Answers::groundShort = true;
  EXPECT_TRUE(schedule->IsSatisfied());
  EXPECT_FALSE(schedule->Execute());
  EXPECT_TRUE(SRace2Answers::built.empty());
  (void)build;
}

TEST_F(AIScheduleRace2, AStandingEyeTowerMovesTheChainOnUntilTheGroundRunsShort) {
  auto* schedule = Keep(AINew<CAISchedule_DaravEzazEyeTower>(player, player, 0));
  // None standing: the first tower.
  EXPECT_TRUE(schedule->Execute());
  ASSERT_EQ(SRace2Answers::built.size(), 1u);
  EXPECT_EQ(SRace2Answers::built[0].first, Tower());
  EXPECT_EQ(SRace2Answers::built[0].second, 8u);
  // The logged plan built nothing, so the standing tower has to be entered in the counter by hand.
  Own(Tower(), 1);
  EXPECT_TRUE(schedule->IsSatisfied());
  EXPECT_FALSE(schedule->Execute());
  EXPECT_EQ(SRace2Answers::built.size(), 1u);
  // Short of ground: a second one.
  SRace2Answers::groundShort = true;
  EXPECT_FALSE(schedule->IsSatisfied());
  EXPECT_TRUE(schedule->Execute());
  ASSERT_EQ(SRace2Answers::built.size(), 2u);
  EXPECT_EQ(SRace2Answers::built[1].second, 8u);
}

TEST_F(AIScheduleRace2, TheGroundIsShortWhenTheFailureStampIsFresh) {
  // The game's answer: the failure stamp set and no completion, or one
  // more than 3000 older than the failure.
  AISetRace2ScheduleFacts(nullptr);
  // Not given to Keep, since the player holds it from here on.
  auto* bases = AINew<CAIP_BaseList>(player, player);
  // In place of the list the player made.
  if (player->m_pBaseList != nullptr) player->m_pBaseList->Delete();
  player->m_pBaseList = bases;
  auto* schedule = Keep(AINew<CAISchedule_DaravEzazEyeTower>(player, player, 0));
  // With one tower standing and none under way, the answer below depends on the ground alone.
  Own(Tower(), 1);
  // The limit is exclusive: 5000 - 2000 = 3000 is not short, 5001 - 2000 = 3001 is. In the last
  // row the completion is later than the failure, where a bare unsigned difference would wrap to
  // 4294966296 and wrongly read as short.
  const struct {
    DWORD failure, completion;
    bool shortOfGround;
  } cases[] = {{0, 0, false}, {5000, 0, true}, {5000, 2000, false}, {5001, 2000, true}, {5000, 6000, false}};
  for (const auto& c : cases) {
    bases->m_adwValues[3] = c.failure;
    bases->SetLastEyeTowerTime(c.completion);
    EXPECT_EQ(schedule->IsSatisfied(), !c.shortOfGround) << c.failure << " " << c.completion;
  }
}

TEST_F(AIScheduleRace2, WithTwoDropOffsTwoSummonersAreWantedForFiveMinutesThenThree) {
  ASSERT_NE(Summoner(), nullptr);
  EXPECT_EQ(Summoner()->etiIndex.dwUniqueId, kRace2Summoner);
  auto* schedule = Keep(AINew<CAISchedule_DaravezazSummoner>(player, player, 0));
  SRace2Answers::dropOffs = 2;
  Own(Summoner(), 2);
  const struct {
    DWORD clock;
    WORD wanted;
  } cases[] = {{0, 2}, {299999, 2}, {300000, 2}, {300001, 3}};
  for (const auto& c : cases) {
    // The clock counts milliseconds, so 300000 is five minutes, and the third summoner is wanted
    // only past it. The last row leaves the clock at 300001, which the Execute check after the
    // loop relies on: three wanted, two owned.
    player->m_dwClock = c.clock;
    EXPECT_EQ(schedule->GetWanted(), c.wanted) << c.clock;
    EXPECT_EQ(schedule->IsSatisfied(), c.wanted <= 2) << c.clock;
  }
  // Short by one: one summoner with option 2.
  EXPECT_TRUE(schedule->Execute());
  ASSERT_EQ(SRace2Answers::produced.size(), 1u);
  EXPECT_EQ(SRace2Answers::produced[0].first, Summoner());
  EXPECT_EQ(SRace2Answers::produced[0].second, 2u);
  // One being made counts.
  Keep(AINew<CRace2GoalTactic>(player, player, Summoner()));
  // Two standing and one in production make the three wanted.
  EXPECT_TRUE(schedule->IsSatisfied());
  EXPECT_FALSE(schedule->Execute());
  EXPECT_EQ(SRace2Answers::produced.size(), 1u);
}

// Both records: the class id, the handle between two check words, the
// start time and a check word.
TEST_F(AIScheduleRace2, TheRecordsAreTheScheduleBaseAndEndEarlyWith80048005) {
  for (const char* name : {CAISchedule_DaravEzazEyeTower::AIClassName(), CAISchedule_DaravezazSummoner::AIClassName()}) {
    SCOPED_TRACE(name);
    // The cast gives both branches the base pointer type; two different derived pointers have no
    // common type for the conditional.
    CAISchedule* schedule = std::string(name) == CAISchedule_DaravEzazEyeTower::AIClassName()
                                ? static_cast<CAISchedule*>(AINew<CAISchedule_DaravEzazEyeTower>(player, player, 4660))
                                : AINew<CAISchedule_DaravezazSummoner>(player, player, 4660);
    const std::vector<BYTE> bytes = Save(*schedule);
    const DWORD id = g_VirtualClassTypes.FindIndex(name);
    // 4 bytes of class id, 12 for the handle and its two check words, 4 of start time and 4 for
    // the last check word make 24, which puts the start time at offset 4 + 12 = 16.
    ASSERT_EQ(bytes.size(), 24u);
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 4),
              (std::vector<BYTE>{static_cast<BYTE>(id), static_cast<BYTE>(id >> 8), 0, 0}));
    // The start time 4660 = 0x1234.
    EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 16, bytes.begin() + 20), (std::vector<BYTE>{0x34, 0x12, 0, 0}));
    // The record carries this schedule's handle, so the original is deleted before a copy is read
    // back.
    schedule->Delete();
    DWORD code = 0;
    CAISchedule* read = Load(bytes, &code);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(code, 0u);
    EXPECT_STREQ(read->GetClassName(), name);
    EXPECT_EQ(read->GetStartTime(), 4660u);
    read->Delete();
    // One byte less leaves 23, so the read gets through the start time and fails in the final
    // check word. The throw comes before the result is assigned, hence the null.
    EXPECT_EQ(Load(std::vector<BYTE>(bytes.begin(), bytes.end() - 1), &code), nullptr);
    EXPECT_EQ(code, static_cast<DWORD>(XXX_E_STREAMREAD));
  }
}

}  // namespace
