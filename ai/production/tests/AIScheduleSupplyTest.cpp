// The supply and capacity schedules: when each is satisfied, what each
// plans, their copies and their saved records.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ai/economy/tests/AIEconomyTestSupport.h"
#include "ai/analysis/AIRaceTables.h"
#include "ai/production/AISchedule.h"
#include "ai/strategy/AIStrategy.h"
#include "core/errors/ResultCodes.h"
#include "core/objects/VirtualClassType.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/EntityTypes.h"

namespace {

struct SScheduleAnswers {
  static inline float used = 0.0f;
  static inline float capacity = 0.0f;
  static inline bool canBuild = true;
  static inline DWORD underWay = 0;
  static inline std::vector<std::pair<const SEntityType*, DWORD>> planned;
  static void Clear() {
    used = capacity = 0.0f;
    canBuild = true;
    underWay = 0;
    planned.clear();
  }
  static const SAIScheduleFacts& Facts() {
    static const SAIScheduleFacts s_Facts = {
        .pfnSupply =
            [](CAIPlayer*, float* u, float* c) {
              *u = used;
              *c = capacity;
            },
        .pfnPlanBuilding =
            [](CAIPlayer*, const SEntityType* type, DWORD flags) {
              planned.emplace_back(type, flags);
              return true;
            },
        .pfnCanBuildNow = [](CAIPlayer*, const SEntityType*) { return canBuild; },
        .pfnBuildsUnderWay = [](CAIPlayer*, const SEntityType*) { return underWay; },
    };
    return s_Facts;
  }
};

class AIScheduleSupply : public AIEconomy {
 protected:
  void SetUp() override {
    AIEconomy::SetUp();
    SScheduleAnswers::Clear();
    AISetScheduleFacts(&SScheduleAnswers::Facts());
  }
  void TearDown() override {
    AISetScheduleFacts(nullptr);
    SScheduleAnswers::Clear();
    AIEconomy::TearDown();
  }
  // The player owns count entities of the type (its alive counter).
  void Own(const SEntityType* type, WORD count) {
    SPlayerRecord& record = *player->GetPlayerRecord();
    const std::size_t at = static_cast<std::size_t>(type->etiIndex.index) * kTypeCounterCount + kTypeCounterAlive;
    if (record.awTypeCounters.size() <= at) record.awTypeCounters.resize(at + 1);
    record.awTypeCounters[at] = count;
  }
  const SEntityType* Type(DWORD uniqueId) { return &world.TypeOf(uniqueId); }
  // The schedule its class's creator reads from the bytes; the code thrown
  // (0 when none).
  CAISchedule* LoadSchedule(std::vector<BYTE> bytes, DWORD* code) {
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    AIResetCheckWords(stream);
    AISetStreamPlayer(&stream, player);
    player->m_pCurrentArchive = &stream;
    CAISchedule* read = nullptr;
    *code = 0;
    try {
      CVirtualClassType* type = g_VirtualClassTypes.GetByIndex(XxxReadDword(stream));
      read = dynamic_cast<CAISchedule*>(type->creator(stream));
    } catch (CXxxCException& e) {
      *code = e.GetCode();
    }
    player->m_pCurrentArchive = nullptr;
    AISetStreamPlayer(nullptr, nullptr);
    return read;
  }
  CAISchedule_MaintainCapacity* load(std::vector<BYTE> bytes, DWORD* code) {
    CAISchedule* read = LoadSchedule(std::move(bytes), code);
    auto* capacity = dynamic_cast<CAISchedule_MaintainCapacity*>(read);
    if (capacity == nullptr && read != nullptr) read->Delete();
    return capacity;
  }
};

TEST_F(AIScheduleSupply, TheSupplyScheduleIsSatisfiedBySevenLeftAndAMarginOfItsUse) {
  const struct {
    float capacity, used;
    bool done;
  } cases[] = {
      // 1.075 x 93 = 99.975 within 100, and 7 left.
      {100, 93, true},
      {100, 94, false},
      // 10 left but 1.075 x 190 = 204.25 above 200.
      {200, 190, false},
      {10, 4, false},
      {10, 3, true},
  };
  auto* schedule = AINew<CAISchedule_HordeSupply1>(player, player, 1000);
  for (const auto& c : cases) {
    SScheduleAnswers::capacity = c.capacity;
    SScheduleAnswers::used = c.used;
    EXPECT_EQ(schedule->IsDone(), c.done) << c.capacity << " " << c.used;
  }
  schedule->Delete();
}

TEST_F(AIScheduleSupply, TheSupplySchedulePlansTheRacesSupplyBuildingWhenShort) {
  player->m_ucRace = 0;
  auto* schedule = AINew<CAISchedule_HordeSupply1>(player, player, 1000);
  SScheduleAnswers::capacity = 100;
  SScheduleAnswers::used = 93;
  EXPECT_FALSE(schedule->Execute());
  SScheduleAnswers::used = 94;
  EXPECT_TRUE(schedule->Execute());
  // The race's entry 23 (the Human outpost of the fixture) with option 1;
  // its entry 41 the fixture does not hold, so nothing else is planned.
  ASSERT_EQ(SScheduleAnswers::planned.size(), 1u);
  EXPECT_EQ(SScheduleAnswers::planned[0].first, Type(42));
  EXPECT_EQ(SScheduleAnswers::planned[0].second, 1u);
  schedule->Delete();
}

// The fixture's workshop under the id of the Human table's entry 41, the
// player's race tables made again to find it; the fixture as it was after.
class AIScheduleSupplyRequired : public AIScheduleSupply {
 protected:
  void SetUp() override {
    AIScheduleSupply::SetUp();
    m_pRequired = &world.TypeOf(kAIWorkshopId);
    m_pRequired->etiIndex.dwUniqueId = CAIP_RaceTable::GetEntryId(kAIRaceHuman, kRequiredEntry);
    SetGlobalEntityTypes(g_pEntityTypes, g_wEntityTypeCount);
    RemakeRaceTables();
  }
  void TearDown() override {
    m_pRequired->etiIndex.dwUniqueId = kAIWorkshopId;
    SetGlobalEntityTypes(g_pEntityTypes, g_wEntityTypeCount);
    RemakeRaceTables();
    AIScheduleSupply::TearDown();
  }
  void RemakeRaceTables() {
    for (CAIP*& table : player->m_apRaceRecords) {
      if (table != nullptr) table->Delete();
      table = nullptr;
    }
    AICreateRaceTables(player, player->m_apRaceRecords);
  }
  static constexpr DWORD kAIWorkshopId = 43;
  static constexpr int kRequiredEntry = CAISchedule_HordeSupply1::kRequiredEntry;
  SEntityType* m_pRequired = nullptr;
};

TEST_F(AIScheduleSupplyRequired, TheRacesEntry41IsPlannedWheneverThePlayerHasNone) {
  player->m_ucRace = kAIRaceHuman;
  ASSERT_EQ(AIRaceType(player, kAIRaceHuman, kRequiredEntry), m_pRequired);
  auto* schedule = AINew<CAISchedule_HordeSupply1>(player, player, 1000);
  const struct {
    float used;
    WORD owned;
    bool result;
    std::vector<std::pair<const SEntityType*, DWORD>> planned;
  } cases[] = {
      // Supply is enough: entry 41 all the same, and the chain goes on.
      {93, 0, false, {{m_pRequired, 0}}},
      // Short of supply: entry 41 first, then the supply building.
      {94, 0, true, {{m_pRequired, 0}, {Type(42), 1}}},
      // One owned: only the supply building, when short.
      {93, 1, false, {}},
      {94, 1, true, {{Type(42), 1}}},
  };
  SScheduleAnswers::capacity = 100;
  for (const auto& c : cases) {
    SScheduleAnswers::planned.clear();
    SScheduleAnswers::used = c.used;
    Own(m_pRequired, c.owned);
    EXPECT_EQ(schedule->Execute(), c.result) << c.used << " " << c.owned;
    EXPECT_EQ(SScheduleAnswers::planned, c.planned) << c.used << " " << c.owned;
  }
  // Asking whether it is satisfied plans nothing.
  SScheduleAnswers::planned.clear();
  SScheduleAnswers::used = 93;
  Own(m_pRequired, 0);
  EXPECT_TRUE(schedule->IsDone());
  EXPECT_TRUE(SScheduleAnswers::planned.empty());
  schedule->Delete();
}

TEST_F(AIScheduleSupply, TheCapacityScheduleReplacesABuildingOnlyWhileOneStands) {
  const SEntityType* barracks = Type(kAIEcoBarracks);
  auto* schedule = AINew<CAISchedule_MaintainCapacity>(player, player, 1000, barracks);
  EXPECT_EQ(schedule->GetTargetType(), barracks);
  // None owned: nothing, and the chain always goes on.
  EXPECT_TRUE(schedule->IsDone());
  EXPECT_FALSE(schedule->Execute());
  EXPECT_TRUE(SScheduleAnswers::planned.empty());
  Own(barracks, 1);
  // One under way or planned, or none that can be built now: nothing.
  SScheduleAnswers::underWay = 1;
  EXPECT_TRUE(schedule->IsDone());
  SScheduleAnswers::underWay = 0;
  SScheduleAnswers::canBuild = false;
  EXPECT_TRUE(schedule->IsDone());
  EXPECT_TRUE(SScheduleAnswers::planned.empty());
  // One standing, none under way: another is planned with priority 7.
  SScheduleAnswers::canBuild = true;
  EXPECT_FALSE(schedule->Execute());
  ASSERT_EQ(SScheduleAnswers::planned.size(), 1u);
  EXPECT_EQ(SScheduleAnswers::planned[0].first, barracks);
  EXPECT_EQ(SScheduleAnswers::planned[0].second, 7u);
  schedule->Delete();
}

TEST_F(AIScheduleSupply, ACloneIsAnEqualScheduleWithAHandleOfItsOwn) {
  auto* schedule = AINew<CAISchedule_MaintainCapacity>(player, player, 4000, Type(kAIEcoBarracks));
  auto* clone = dynamic_cast<CAISchedule_MaintainCapacity*>(schedule->Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->m_dwStartTime, 4000u);
  EXPECT_EQ(clone->GetTargetType(), schedule->GetTargetType());
  EXPECT_NE(clone->GetHandle().id, schedule->GetHandle().id);
  EXPECT_EQ(AIObjectOf(clone->GetHandle()), clone);
  EXPECT_EQ(AIObjectOf(schedule->GetHandle()), schedule);
  clone->Delete();
  schedule->Delete();
}

TEST_F(AIScheduleSupply, TheStrategiesMakeBothByClassName) {
  SAIScheduleArgs args;
  args.dwTime = 2500;
  args.pType = Type(kAIEcoBarracks);
  CAISchedule* capacity = AIMakeSchedule("CAISchedule_MaintainCapacity", player, args);
  ASSERT_NE(dynamic_cast<CAISchedule_MaintainCapacity*>(capacity), nullptr);
  EXPECT_EQ(capacity->m_dwStartTime, 2500u);
  EXPECT_EQ(capacity->GetTargetType(), args.pType);
  CAISchedule* supply = AIMakeSchedule("CAISchedule_HordeSupply1", player, args);
  EXPECT_NE(dynamic_cast<CAISchedule_HordeSupply1*>(supply), nullptr);
  capacity->Delete();
  supply->Delete();
}

// The record of the capacity schedule, made by hand: class id, check word,
// handle id, check word, start time, check word, then the type reference:
// index, unique id, table byte and three zero bytes.
std::vector<BYTE> CapacityRecord(DWORD handleId, DWORD start, DWORD index, DWORD uniqueId, BYTE table,
                                 BYTE padding = 0) {
  std::vector<BYTE> bytes;
  auto u32 = [&](DWORD value) {
    const BYTE* raw = reinterpret_cast<const BYTE*>(&value);
    bytes.insert(bytes.end(), raw, raw + 4);
  };
  u32(XxxFindVirtualClassType("CAISchedule_MaintainCapacity")->GetIndex());
  u32(0);
  u32(handleId);
  u32(0);
  u32(start);
  u32(0);
  u32(index);
  u32(uniqueId);
  bytes.push_back(table);
  bytes.insert(bytes.end(), {padding, 0, 0});
  return bytes;
}

TEST_F(AIScheduleSupply, TheCapacityRecordIsReadFromItsByteLayoutAndSavedAgainTheSame) {
  const SEntityType* barracks = Type(kAIEcoBarracks);
  auto* schedule = AINew<CAISchedule_MaintainCapacity>(player, player, 7000, barracks);
  const std::vector<BYTE> saved = Save(schedule);
  const DWORD handleId = schedule->GetHandle().id;
  const std::vector<BYTE> fixture =
      CapacityRecord(handleId, 7000, barracks->etiIndex.index, barracks->etiIndex.dwUniqueId, 255);
  ASSERT_EQ(saved.size(), fixture.size());
  // The bytes but the check words' values.
  for (std::size_t at : {0u, 8u, 16u, 24u, 28u, 32u, 33u, 34u, 35u}) EXPECT_EQ(saved[at], fixture[at]) << at;
  schedule->Delete();

  DWORD code = 0;
  CAISchedule_MaintainCapacity* read = load(fixture, &code);
  ASSERT_NE(read, nullptr) << std::hex << code;
  EXPECT_EQ(read->m_dwStartTime, 7000u);
  EXPECT_EQ(read->GetTargetType(), barracks);
  EXPECT_EQ(Save(read), saved);
  read->Delete();

  const struct {
    const char* what;
    std::vector<BYTE> bytes;
    DWORD code;
  } bad[] = {
      {"a table byte past the players", CapacityRecord(handleId, 1, barracks->etiIndex.index, 27, 15), XXX_E_BADFORMAT},
      {"an index the table does not hold", CapacityRecord(handleId, 1, 60000, 27, 255), XXX_E_BADFORMAT},
      {"a cut reference", std::vector<BYTE>(fixture.begin(), fixture.end() - 1), XXX_E_STREAMREAD},
  };
  for (const auto& c : bad) {
    EXPECT_EQ(load(c.bytes, &code), nullptr) << c.what;
    EXPECT_EQ(code, c.code) << c.what;
  }
  // The highest player table is read.
  read = load(CapacityRecord(handleId, 1, barracks->etiIndex.index, barracks->etiIndex.dwUniqueId, 14), &code);
  EXPECT_NE(read, nullptr) << std::hex << code;
  if (read != nullptr) read->Delete();
}

TEST_F(AIScheduleSupply, TheSupplyRecordIsTheScheduleBaseAlone) {
  auto* schedule = AINew<CAISchedule_HordeSupply1>(player, player, 1234);
  const std::vector<BYTE> saved = Save(schedule);
  // Class id, handle (12) and start time with its check word.
  EXPECT_EQ(saved.size(), 4u + 12u + 8u);
  schedule->Delete();
  DWORD code = 0;
  CAISchedule* read = LoadSchedule(saved, &code);
  ASSERT_NE(dynamic_cast<CAISchedule_HordeSupply1*>(read), nullptr) << std::hex << code;
  EXPECT_EQ(read->m_dwStartTime, 1234u);
  EXPECT_EQ(Save(read), saved);
  read->Delete();
}

}  // namespace
