// The computer players' scripts in the runner's script format: broken
// lines are refused with their line numbers, and the "AI" entry of a saved
// game with a script (the sample skirmish's) is pinned byte by byte. And
// the computer players' determinism scenario: the sample skirmish with its
// computer player, run twice and saved, reloaded and continued at a
// gathering, whose check values and every computer player's saved record
// (its CRC-32 at each gathering) agree in the three runs; the computer
// player orders its units with an AI event of every kind twice, the second
// time shortly before the save. In the economy's form the computer player
// also carries a building plan and a production plan across the save.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "ai/AIComponent.h"
#include "ai/AIPlayerHolder.h"
#include "ai/analysis/AIFieldExpSpots.h"
#include "ai/analysis/AIMapDistance.h"
#include "ai/analysis/AIMapPart.h"
#include "ai/analysis/AIMilitaryPower.h"
#include "ai/analysis/AIPowerPart.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIMilitary.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/debug/AIDebugView.h"
#include "ai/economy/AIPlan.h"
#include "ai/economy/AIPlanProduce.h"
#include "ai/strategy/AIRaceSkirmish.h"
#include "ai/strategy/AISchedule.h"
#include "ai/strategy/AIStrategyCenter.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/entities/AIUnitTests.h"
#include "ai/entities/AIWorldUnitElement.h"
#include "ai/entities/AIEntity.h"
#include "ai/objects/AISave.h"
#include "core/objects/Crc32.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ResultCodes.h"
#include "core/objects/XxxMemStream.h"
#include "core/system/FloatBits.h"
#include "game/SimulationAi.h"
#include "game/SimulationRunner.h"
#include "game/SimulationSave.h"
#include "game/tests/SimulationAiTestSupport.h"
#include "game/tests/SimulationTestSupport.h"
#include "ai/AIOrder.h"
#include "ai/objects/AIE.h"
#include "ai/player/AIPlayer.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityRefs.h"
#include "world/entities/EntityTypes.h"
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

// A version-1 entry of the sample skirmish's computer player (its script
// record naming the retired "Scenarios\Skirmish.ai") still loads: the
// holder of slot 1 comes back with no script, and saved again it writes
// no script record.
TEST_F(SimulationAiEntry, TheSkirmishPlayersVersionOneEntryLoadsWithNoScript) {
  for (WORD slot : kSkirmishScriptSlots) m_Remap[slot + 100] = slot + 300;
  ASSERT_EQ(Read(SkirmishEntry(5, 100)), XXX_OK);
  const CAIPlayerHolder* holder = g_aPlayerRecords[1].pAIHolder;
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->m_iSlot, 1);
  EXPECT_FALSE(holder->HasScript());
  EXPECT_EQ(holder->GetScriptName(), "");
  EXPECT_EQ(holder->GetNextOrder(), 0u);
  // With no script, a slot stands for itself.
  EXPECT_EQ(holder->SlotOf(37), 37);
  CXxxDArrayBase array;
  {
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
    holder->WriteHolderTail(stream);
  }
  EXPECT_EQ(std::vector<BYTE>(array.GetItems(), array.GetItems() + array.GetCount()), (std::vector<BYTE>{0x00, 0x00}));
}

// The script file is no longer read: whatever order count the record
// gives and whether or not its script exists, the entry loads with no
// script.
TEST_F(SimulationAiEntry, AVersionOneScriptRecordLoadsWhateverItsScriptAndOrderCount) {
  int reads = 0;
  static int* s_pReads = nullptr;
  s_pReads = &reads;
  AISetScriptFileReader([](const char*, std::vector<BYTE>&) {
    ++*s_pReads;
    return false;
  });
  for (const DWORD next : {0u, 5u, 16u, 17u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(next);
    std::vector<BYTE> entry = SkirmishEntry(next, 100);
    EXPECT_EQ(Read(entry), XXX_OK);
    ASSERT_NE(g_aPlayerRecords[1].pAIHolder, nullptr);
    EXPECT_FALSE(g_aPlayerRecords[1].pAIHolder->HasScript());
    entry[8 + 10] = 'X';  // "Scenarios\Xkirmish.ai": no such script
    EXPECT_EQ(Read(entry), XXX_OK);
    EXPECT_FALSE(g_aPlayerRecords[1].pAIHolder->HasScript());
  }
  EXPECT_EQ(reads, 0);
  s_pReads = nullptr;
}

// A script record that cannot be read is still refused, and leaves no
// holder: a name that is no script name, a slot 0, slots out of order, a
// saved slot past the remap, too many slots, and bytes that end early.
TEST_F(SimulationAiEntry, ABrokenVersionOneScriptRecordRefusesTheEntry) {
  const std::vector<BYTE> good = SkirmishEntry(5, 100);
  // Offsets: the name at 8 (21 bytes), the order count at 29, the slot
  // count at 33, the first slot pair at 35.
  struct SCase {
    const char* what;
    std::function<void(std::vector<BYTE>&)> change;
    DWORD code;
  };
  const SCase cases[] = {
      {"forward slash in the name", [](std::vector<BYTE>& b) { b[8 + 9] = '/'; }, XXX_E_BADFORMAT},
      {"first slot 0", [](std::vector<BYTE>& b) { b[35] = 0; }, XXX_E_BADFORMAT},
      {"second slot not above the first", [](std::vector<BYTE>& b) { b[39] = b[35]; }, XXX_E_BADFORMAT},
      {"saved slot at the remap's size",
       [](std::vector<BYTE>& b) {
         b[37] = static_cast<BYTE>(kLoadRemapSize & 0xFF);
         b[38] = static_cast<BYTE>(kLoadRemapSize >> 8);
       },
       XXX_E_BADFORMAT},
      {"cut in the slot pairs", [](std::vector<BYTE>& b) { b.resize(41); }, XXX_E_STREAMREAD},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> entry = good;
    c.change(entry);
    EXPECT_EQ(Read(entry), c.code);
    EXPECT_EQ(g_aPlayerRecords[1].pAIHolder, nullptr);
  }
  // The saved slot one below the remap's size still loads.
  std::vector<BYTE> entry = good;
  entry[37] = static_cast<BYTE>((kLoadRemapSize - 1) & 0xFF);
  entry[38] = static_cast<BYTE>((kLoadRemapSize - 1) >> 8);
  EXPECT_EQ(Read(entry), XXX_OK);
  // The holder refuses a broken script it is given with its fault.
  AISetScriptFileReader([](const char*, std::vector<BYTE>& bytes) {
    const std::string text = "40 1 19 harvest @37\n41 0 5 stop\n";
    bytes.assign(text.begin(), text.end());
    return true;
  });
  CAIPlayerHolder holder(1, nullptr);
  std::vector<std::string> faults;
  EXPECT_EQ(holder.LoadScript("Scenarios\\Skirmish.ai", &ReadAIScriptOrders, &faults), XXX_E_BADFORMAT);
  EXPECT_EQ(faults, (std::vector<std::string>{"line 2: an order of player 0 in player 1's script"}));
  EXPECT_FALSE(holder.HasScript());
}

// ---- The determinism scenario of the computer players.

namespace fs = std::filesystem;

constexpr LONG kAIDeterminismFrames = 600;
// One past a gathering, so that the continued run gathers on the same
// frames.
constexpr LONG kAIDeterminismSave = 301;
const std::string kAIDeterminismScript = VornaSourcePath("/data/scenarios/Skirmish.script");

// The battle estimate of the two skirmish armies: every live unit of slot 0
// against every live unit of slot 1, each added as slot 1's computer player
// sees it (its record, with the unit's hit points); the bits of the
// power-loss rate, which move with every unit hurt or lost.
DWORD AIDeterminismBattleBits() {
  CAIMilitaryPower sides[2];
  sides[0].Reset();
  sides[1].Reset();
  const CAIPlayerHolder* holder = g_aPlayerRecords[1].pAIHolder;
  CAIPlayer* player = holder != nullptr ? holder->GetPlayer() : nullptr;
  const SEntity* table = g_pEntityManager != nullptr ? g_pEntityManager->GetTable() : nullptr;
  for (DWORD slot = 1; player != nullptr && table != nullptr && slot < kEntityTableSize; ++slot) {
    const SEntity& entity = table[slot];
    if (entity.Id.uqId == 0 || entity.pType == nullptr || entity.Owner > 1) continue;
    const SAIEntity* record = player->GetEntityRecord(&entity);
    if (record != nullptr && record->pEntity == &entity) sides[entity.Owner].AddUnit(*record, 1.0f);
  }
  return FloatBits(sides[0].BattleCompare(sides[1], nullptr));
}

// The line of a gathering: "ai <frame>:" and, for every slot with a
// computer player in rising order, " <slot>:<CRC-32 of its record>" (the
// record as the "AI" entry holds it, its check words counted from 0) and,
// after a slash, the CRC-32 of its power grids; then " battle:<bits>" of
// the skirmish armies' battle estimate, and every 300 frames the armies.
std::string AIDeterminismLine(LONG frame) {
  std::string line = "ai " + std::to_string(frame) + ":";
  for (int slot = 0; slot < kPlayerSlotCount; ++slot) {
    const CAIPlayerHolder* holder = g_aPlayerRecords[slot].pAIHolder;
    if (holder == nullptr) continue;
    // And the CRC-32 of the player's power grids.
    const CAIP_Power* power = holder->GetPlayer() != nullptr ? AIGetPowerPart(holder->GetPlayer()) : nullptr;
    char word[48];
    std::snprintf(word, sizeof word, " %d:%08X/%08X", slot, static_cast<unsigned>(SimAiRecordCrc(*holder)),
                  static_cast<unsigned>(power != nullptr ? power->GetGridsChecksum() : 0));
    line += word;
  }
  char battle[32];
  std::snprintf(battle, sizeof battle, " battle:%08X", static_cast<unsigned>(AIDeterminismBattleBits()));
  line += battle;
  // Every 300 frames the armies: for each slot with a military manager,
  // " armies <slot>:" and each army's " [name] members x,y" (its target
  // cell).
  if (frame % 300 == 0)
    for (int slot = 0; slot < kPlayerSlotCount; ++slot) {
      const CAIPlayerHolder* holder = g_aPlayerRecords[slot].pAIHolder;
      const CAIP_Military* military = holder != nullptr ? AIGetMilitary(holder->GetPlayer()) : nullptr;
      if (military == nullptr) continue;
      line += " armies " + std::to_string(slot) + ":";
      military->AppendArmyLines(line);
    }
  return line;
}

// The line of the records at a gathering: "records <frame>:" and, for every
// slot with a computer player in rising order, " <slot>:<CRC-32>" over its
// bound records in their order, each as its slot (u16), its unique number
// (u32) and the mask of its ten element slots (u16).
std::string AIDeterminismRecordsLine(LONG frame) {
  std::string line = "records " + std::to_string(frame) + ":";
  for (int slot = 0; slot < kPlayerSlotCount; ++slot) {
    const CAIPlayerHolder* holder = g_aPlayerRecords[slot].pAIHolder;
    if (holder == nullptr || holder->GetPlayer() == nullptr) continue;
    const CAIPlayer& player = *holder->GetPlayer();
    std::vector<BYTE> bytes;
    for (const SAIEntity* record = player.GetFirstBoundRecord(); record != nullptr; record = record->pBoundNext) {
      const WORD index = static_cast<WORD>(record - player.GetEntityRecords());
      WORD mask = 0;
      for (int i = 0; i < kAIEntityElementCount; ++i)
        if (record->apElements[i] != nullptr) mask = static_cast<WORD>(mask | (1u << i));
      const DWORD unique = record->eid.uqId;
      for (int i = 0; i < 2; ++i) bytes.push_back(static_cast<BYTE>(index >> (8 * i)));
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(unique >> (8 * i)));
      for (int i = 0; i < 2; ++i) bytes.push_back(static_cast<BYTE>(mask >> (8 * i)));
    }
    char word[32];
    std::snprintf(word, sizeof word, " %d:%08X", slot,
                  static_cast<unsigned>(XxxCrc32(bytes.data(), static_cast<DWORD>(bytes.size()), nullptr)));
    line += word;
  }
  return line;
}

// The frames at which slot 1's computer player orders its units (after the
// frame's step): the second one is the save's, so that the save holds the
// events with their commands still queued (they run in the next frame and
// the events are handed on at the think after), and a group order that
// never runs.
constexpr LONG kAIDeterminismEventFrames[] = {150, kAIDeterminismSave};

// One event of every kind that gives a command, on the player's first
// worker, its first building and the first resource source of the map.
// Answers how many were raised.
int AIDeterminismRaiseEvents(CAIPlayer& player) {
  SEntity* worker = nullptr;
  SEntity* building = nullptr;
  SEntity* source = nullptr;
  SEntitySlotIterator all(nullptr);
  while (SEntity* entity = all.Next()) {
    const SEntityType* type = entity->pType;
    if (type == nullptr || entity->DeadTime != 0) continue;
    if (entity->Owner == player.GetSlot() && worker == nullptr && type->BuildShell != nullptr) worker = entity;
    if (entity->Owner == player.GetSlot() && building == nullptr && type->ProduceShell != nullptr) building = entity;
    if (source == nullptr && type->OnHarvestShell != nullptr) source = entity;
  }
  if (worker == nullptr || building == nullptr || source == nullptr) return 0;
  MapPos near = worker->mpPos;
  near.sp.x = static_cast<SHORT>(near.sp.x + 6);
  near.FloatFromCell();
  Complexid there;
  there.AssignMapPos(near);
  CEntityRefArray units;
  units.Add(NEntityRefs::ToRef(worker->Id));
  const CAIOrder* raised[] = {
      player.OrderHarvest(worker, source, 0, 0),
      player.RaiseProduce(building, worker->pType->etiIndex.dwUniqueId, nullptr),
      player.OrderBuild(worker, building->pType->etiIndex.index, near, nullptr, 4, nullptr),
      player.RaiseSetRally(building, near),
      player.OrderMove(units, there, true, 45.0f, 1, nullptr),
      player.RaiseStop(worker),
      player.QueueAggression(worker, 1),
      player.OrderGarrison(worker, building),
      player.OrderUnload(building),
      player.QueueUnitMode(worker, 0, 1, 0),
      player.QueueUnitOrder(worker, there, 0, 0, 0)};
  // And a group order of a unit that is gone: its command never runs, so
  // the event waits in the list for good, and in every save.
  CEntityRefArray gone;
  EntityId none;
  none.kind = 1;
  none.wId = static_cast<WORD>(kEntityTableSize - 1);
  none.uqId = 1;
  gone.Add(NEntityRefs::ToRef(none));
  player.OrderMove(gone, there, false, 0.0f, 1, nullptr);
  int count = 0;
  for (const CAIOrder* event : raised) count += event != nullptr ? 1 : 0;
  return count;
}

// The economy's form of the scenario: at frame 40 slot 1's player is asked
// for a barracks beside its town hall (scenario cell 104, 104) and a
// swordsman; the save at frame 301 holds the building plan at work and the
// production plan ordered at the town hall.
constexpr LONG kAIDeterminismPlansFrame = 40;

bool AIDeterminismMakePlans(CAIPlayer& player) {
  const SEntityType* barracks = GetEntityTypeByUniqueId(40);
  const SEntityType* swordsman = GetEntityTypeByUniqueId(12);
  if (barracks == nullptr || swordsman == nullptr) return false;
  SEntitySlotIterator all(nullptr);
  while (SEntity* entity = all.Next()) {
    // The town hall of the player.
    if (entity->Owner != player.GetSlot() || entity->pType == nullptr || entity->pType->etiIndex.dwUniqueId != 98)
      continue;
    MapPos site;
    site.FromCell(entity->mpPos.eidMap, 2 * 104 + 1, 2 * 104 + 1);
    site.FloatFromCell();
    CAIPlan_Build* build =
        player.NewBuildPlan(1, 0, site, barracks, nullptr, CAIPlan_Build::kScheduleLimitLong, 0, 2, 2, 0, nullptr);
    return build != nullptr && player.NewProducePlan(swordsman, nullptr, 0, nullptr) != nullptr;
  }
  return false;
}

// "economy <frame>: build <placed> <sent> produce <order given>" of slot
// 1's plans; "-" for a plan that has ended.
std::string AIDeterminismEconomyLine(LONG frame, const CAIPlayer& player) {
  const CAIPlan_Build* build = nullptr;
  const CAIPlan_Produce* produce = nullptr;
  for (_VElement* node = player.GetThinkNodes()->head; node != nullptr; node = node->next) {
    if (build == nullptr) build = dynamic_cast<CAIPlan_Build*>(node);
    if (produce == nullptr) produce = dynamic_cast<CAIPlan_Produce*>(node);
  }
  std::string line = "economy " + std::to_string(frame) + ": build ";
  line += build != nullptr ? std::to_string(build->HasBuilding() ? 1 : 0) + " " +
                                 std::to_string(build->GetBuildersSent())
                           : std::string("-");
  line += " produce ";
  line += produce != nullptr ? std::to_string(produce->GetOrder() != 0 ? 1 : 0) : std::string("-");
  return line;
}

// "bases <frame>: <count>" of slot 1's own bases and, for each in chain
// order, " [<name>] members <n> front <x>,<y> rear <x>,<y> gather <x>,<y>"
// (the cells as the base holds them, "-" for a point not set; gather is
// its lobby army's): read as they stand, never brought up to date here.
std::string AIDeterminismBasesLine(LONG frame, const CAIPlayer& player) {
  const CAIP_BaseList* list = AIGetBaseList(&player);
  std::string line = "bases " + std::to_string(frame) + ": ";
  if (list == nullptr) return line + "none";
  line += std::to_string(list->GetBases().size());
  auto cell = [](const MapPos& pos) {
    return pos.eidMap.wId == 0 ? std::string("-") : std::to_string(pos.sp.x) + "," + std::to_string(pos.sp.y);
  };
  for (const CAIP_Base* base : list->GetBases()) {
    const auto* army = dynamic_cast<const CAIP_Army*>(base->GetLobbyArmy());
    line += " [" + base->GetName() + "] members " + std::to_string(base->GetMemberCount()) + " front " +
            cell(base->m_mpFront) + " rear " + cell(base->m_mpRear) + " gather " +
            (army != nullptr ? cell(army->m_Home.mpPos) : std::string("none"));
  }
  return line;
}

// The strategy's form: at frame 40 slot 1's player makes a test strategy
// in its strategy centre (two buildings, which wait for the build
// schedules' class and are skipped until then, one research, a mix of
// swordsmen and archers, a production sequence of four and the siege part),
// activates it, and a schedule tactic of its own runs the research.
constexpr const char* kAIDeterminismStrategyName = "DeterminismTest";

bool AIDeterminismMakeStrategy(CAIPlayer& player) {
  CAIStrategyCenter* center = AIGetStrategyCenter(&player);
  if (center == nullptr) return false;
  CAIStrategy* strategy = center->BeginStrategy(kAIDeterminismStrategyName, nullptr);
  center->SetDisplayName("Test");
  center->AddBuildById(static_cast<DWORD>(player.GetTimeValue(0, 30)), 40, 1);
  center->AddBuildById(static_cast<DWORD>(player.GetTimeValue(1, 0)), 145550143, 1);
  center->AddResearchById(1007, static_cast<DWORD>(player.GetTimeValue(0, 5)));
  strategy->SetUnitMixParameter(22);
  strategy->SetUnitMixEntry(center->PlayerType(12), 60.0f, 0, 0.0f);
  strategy->SetUnitMixEntry(center->PlayerType(22), 40.0f, 0, 0.0f);
  center->AddWave(0, 2, 0);
  center->AddWave(1, 1, 0);
  center->AddWave(0, 1, 2);
  strategy->SetSiege(1, 0);
  strategy->Activate();
  auto* runner = AINew<CAITactics_Schedule>(&player, &player, true);
  for (_VElement* e = strategy->m_ResearchList.head; e != nullptr; e = e->next)
    runner->AddSchedule(dynamic_cast<CAISchedule*>(static_cast<CAISchedule*>(e)->Clone()));
  return strategy->m_ResearchList.count == 1 && strategy->m_Sequence.lCount == 4 && strategy->m_pUnitMix != nullptr &&
         strategy->m_pUnitMix->entries.size() == 2;
}

// "strategy <frame>: <name> builds <n> research <n> mix <n> sequence <n>
// goals <n> runner <schedules>" of slot 1's test strategy; "strategy
// <frame>: -" before it is made.
std::string AIDeterminismStrategyLine(LONG frame, CAIPlayer& player) {
  std::string line = "strategy " + std::to_string(frame) + ": ";
  CAIStrategyCenter* center = AIGetStrategyCenter(&player);
  CAIStrategy* strategy = center != nullptr ? center->FindStrategy(kAIDeterminismStrategyName) : nullptr;
  if (strategy == nullptr) return line + "-";
  auto* runner = dynamic_cast<CAITactics_Schedule*>(player.FindThinkNode("CAITactics_Schedule"));
  const SEntityType* research = center->PlayerType(1007);
  line += strategy->GetName() + " builds " + std::to_string(strategy->m_BuildList.count) + " research " +
          std::to_string(strategy->m_ResearchList.count) + " mix " +
          std::to_string(strategy->m_pUnitMix != nullptr ? strategy->m_pUnitMix->entries.size() : 0) + " sequence " +
          std::to_string(strategy->m_Sequence.lCount) + " goals " +
          std::to_string(research != nullptr ? player.CountOwnedGoals(research) : 0) + " runner " +
          std::to_string(runner != nullptr && runner->GetSchedules() != nullptr ? runner->GetSchedules()->count : -1);
  return line;
}

struct SAIDeterminismRun {
  int status = -1;
  // "bases <frame>: ..." of every gathering.
  std::vector<std::string> bases;
  // "economy <frame>: ..." of every gathering in the economy's form.
  std::vector<std::string> economy;
  // "strategy <frame>: ..." of every gathering in the strategy's form.
  std::vector<std::string> strategy;
  std::vector<std::string> gatherings;
  std::vector<std::string> states;
  std::vector<std::string> ai;
  // "raised <frame> <events>" of the frames at which slot 1's player
  // ordered its units.
  std::vector<std::string> raised;
  // "records <frame>: ..." of every gathering.
  std::vector<std::string> records;
  std::string errors;
};

class SimulationAiDeterminism : public SimTestRunFixture {
 protected:
  SimulationAiDeterminism() : SimTestRunFixture("vorna-ai-determinism-") {}

  // The plain run (no save, no load, the race tactics' own form, the debug
  // pages off): run once in the process, by the first test that needs it.
  static inline SAIDeterminismRun* s_pPlain = nullptr;
  static void TearDownTestSuite() {
    delete s_pPlain;
    s_pPlain = nullptr;
  }
  const SAIDeterminismRun& Plain() {
    if (s_pPlain == nullptr) s_pPlain = new SAIDeterminismRun(Run("plain", false, false));
    return *s_pPlain;
  }

  // A run in a child process (saving at the save frame, or continuing
  // from that save), with the AI line of every gathering.
  SAIDeterminismRun Run(const std::string& name, bool save, bool load, bool economy = false, bool strategy = false,
                        bool rush = false) {
    const fs::path out = m_Folder / (name + ".out");
    const fs::path err = m_Folder / (name + ".err");
    const fs::path ai = m_Folder / (name + ".ai");
    SSimulationOptions options;
    options.strScenario = load ? std::string() : std::string("Skirmish.scn");
    if (load) options.strLoadPath = SimTestContinuedSave(m_Folder / "at301.sav").string();
    options.iLastFrame = kAIDeterminismFrames;
    options.strSaveFolder = m_Folder.string();
    options.strDumpFolder = m_Folder.string();
    options.strScriptPath = kAIDeterminismScript;
    if (save) options.extraSaves.emplace_back(kAIDeterminismSave, "at301.sav");
    options.bRushMode = rush;
    const int answer = SimTestInChild([&] {
      std::FILE* o = std::fopen(out.c_str(), "wb");
      std::FILE* e = std::fopen(err.c_str(), "wb");
      std::FILE* a = std::fopen(ai.c_str(), "wb");
      if (o == nullptr || e == nullptr || a == nullptr) return 98;
      int status = kSimExitOk;
      {
        // The game's own record set-up and its links (a running player's
        // power part tracks the fighting units), whatever an earlier test
        // installed.
        AIInstallRecordSteps();
        AIInstallSetUpLinks();
        // The economy's form drives the economy by hand: no race tactic.
        AISetRaceTacticsEnabled(!economy);
        CSimulation run(options, o, e);
        if (!run.Start()) {
          status = kSimExitFailed;
        } else {
          while (status == kSimExitOk && !run.AtEnd()) {
            if (!run.Step()) status = run.Failed() ? kSimExitFailed : kSimExitOutOfSync;
            CAIPlayer* computer =
                g_aPlayerRecords[1].pAIHolder != nullptr ? g_aPlayerRecords[1].pAIHolder->GetPlayer() : nullptr;
            if (economy && !load && run.GetFrame() == kAIDeterminismPlansFrame &&
                (computer == nullptr || !AIDeterminismMakePlans(*computer)))
              status = kSimExitFailed;
            if (strategy && !load && run.GetFrame() == kAIDeterminismPlansFrame &&
                (computer == nullptr || !AIDeterminismMakeStrategy(*computer)))
              status = kSimExitFailed;
            if (strategy && computer != nullptr && run.GetFrame() % 30 == 0) {
              if (CAIStrategyCenter* center = AIGetStrategyCenter(computer))
                if (CAIStrategy* made = center->FindStrategy(kAIDeterminismStrategyName)) made->Think();
              std::fprintf(a, "%s\n", AIDeterminismStrategyLine(run.GetFrame(), *computer).c_str());
            }
            if (economy && computer != nullptr && run.GetFrame() % 30 == 0)
              std::fprintf(a, "%s\n", AIDeterminismEconomyLine(run.GetFrame(), *computer).c_str());
            if (computer != nullptr && run.GetFrame() % 30 == 0)
              std::fprintf(a, "%s\n", AIDeterminismBasesLine(run.GetFrame(), *computer).c_str());
            // The events waiting at the gatherings after the save.
            if (run.GetFrame() % 30 == 0 && run.GetFrame() > kAIDeterminismSave && g_aPlayerRecords[1].pAIHolder != nullptr)
              std::fprintf(a, "raised waiting %d %d\n", static_cast<int>(run.GetFrame()),
                           static_cast<int>(g_aPlayerRecords[1].pAIHolder->GetPlayer()->GetEvents().GetCount()));
            for (LONG frame : kAIDeterminismEventFrames)
              if (run.GetFrame() == frame && g_aPlayerRecords[1].pAIHolder != nullptr)
                std::fprintf(a, "raised %d %d\n", static_cast<int>(frame),
                             AIDeterminismRaiseEvents(*g_aPlayerRecords[1].pAIHolder->GetPlayer()));
            if (run.GetFrame() % 30 == 0) {
              std::fprintf(a, "%s\n", AIDeterminismLine(run.GetFrame()).c_str());
              std::fprintf(a, "%s\n", AIDeterminismRecordsLine(run.GetFrame()).c_str());
            }
          }
          if (status == kSimExitOk && !run.Finish()) status = run.Failed() ? kSimExitFailed : kSimExitOutOfSync;
        }
      }
      std::fclose(o);
      std::fclose(e);
      std::fclose(a);
      return 10 + status;
    });
    SAIDeterminismRun run;
    run.status = answer >= 10 && answer < 97 ? answer - 10 : -1;
    run.errors = SimTestReadText(err);
    SimAiSplitOutput(SimTestReadText(out), run.gatherings, run.states);
    std::istringstream records(SimTestReadText(ai));
    for (std::string line; std::getline(records, line);)
      (line.rfind("raised ", 0) == 0    ? run.raised
       : line.rfind("records ", 0) == 0 ? run.records
       : line.rfind("economy ", 0) == 0 ? run.economy
       : line.rfind("bases ", 0) == 0   ? run.bases
       : line.rfind("strategy ", 0) == 0 ? run.strategy
                                        : run.ai)
          .push_back(line);
    return run;
  }
};

// The lines from the gathering of the frame on.
std::vector<std::string> AIDeterminismFrom(const std::vector<std::string>& lines, LONG frame) {
  std::vector<std::string> from;
  for (const std::string& line : lines) {
    const std::size_t at = line.find_first_of("0123456789");
    if (at != std::string::npos && std::stol(line.substr(at)) >= frame) from.push_back(line);
  }
  return from;
}

TEST_F(SimulationAiDeterminism, TwoRunsAndAContinuedOneAgreeOnEveryComputerPlayersRecord) {
  const SAIDeterminismRun first = Run("first", true, false);
  const SAIDeterminismRun& second = Plain();
  ASSERT_EQ(first.status, kSimExitOk) << first.errors;
  ASSERT_EQ(second.status, kSimExitOk) << second.errors;
  // The check values and the computer players' records of the two runs.
  EXPECT_EQ(first.gatherings, second.gatherings);
  EXPECT_EQ(first.states, second.states);
  ASSERT_EQ(first.ai.size(), static_cast<std::size_t>(kAIDeterminismFrames / 30));
  EXPECT_EQ(first.ai, second.ai);
  // Every gathering has slot 1's computer player and the neutral slots'.
  for (const std::string& line : first.ai) {
    EXPECT_NE(line.find(" 1:"), std::string::npos) << line;
    EXPECT_NE(line.find(" 12:"), std::string::npos) << line;
    EXPECT_NE(line.find(" 13:"), std::string::npos) << line;
  }
  // Slot 1's player ordered its units with every kind of event that gives
  // a command (all eleven of its raising forms), twice.
  const std::vector<std::string> waiting = {"raised waiting 330 2", "raised waiting 360 2", "raised waiting 390 2",
                                            "raised waiting 420 2", "raised waiting 450 2", "raised waiting 480 2",
                                            "raised waiting 510 2", "raised waiting 540 2", "raised waiting 570 2",
                                            "raised waiting 600 2"};
  std::vector<std::string> raised = {"raised 150 11", "raised 301 11"};
  raised.insert(raised.end(), waiting.begin(), waiting.end());
  EXPECT_EQ(first.raised, raised);
  EXPECT_EQ(second.raised, first.raised);
  // The players change from one gathering to the next (they think).
  EXPECT_NE(first.ai.front(), first.ai.back());
  // Saved at frame 301 and continued in a fresh process: the same records
  // and states at every gathering after the save.
  const SAIDeterminismRun continued = Run("continued", false, true);
  ASSERT_EQ(continued.status, kSimExitOk) << continued.errors;
  // The save held the events of frame 301 with their queued commands, and
  // the group orders that never run: the continued run keeps these at every
  // gathering, in the records compared below.
  EXPECT_EQ(continued.raised, waiting);
  EXPECT_EQ(continued.ai, AIDeterminismFrom(first.ai, 330));
  // The bound records and their elements agree in all three runs; they
  // change while units come and go.
  ASSERT_EQ(first.records.size(), first.ai.size());
  EXPECT_EQ(first.records, second.records);
  EXPECT_EQ(continued.records, AIDeterminismFrom(first.records, 330));
  EXPECT_EQ(continued.states, AIDeterminismFrom(first.states, 330));
  // Slot 1's player founded its initial base at its town hall on its
  // first think, its points and its lobby army's gather point set; the
  // continued run holds the same base with the same points at every
  // gathering.
  ASSERT_EQ(first.bases.size(), first.ai.size());
  EXPECT_EQ(first.bases, second.bases);
  EXPECT_EQ(continued.bases, AIDeterminismFrom(first.bases, 330));
  EXPECT_EQ(first.bases.front(), "bases 30: 1"
            " [ Meadow Lord [Hard Computer] 1.Base] members 2 front 224,224 rear 224,224 gather 224,224");
  EXPECT_EQ(first.bases.back(), "bases 600: 1"
            " [ Meadow Lord [Hard Computer] 1.Base] members 2 front 224,224 rear 224,224 gather 224,224");
  // The pinned records of the last gathering; slot 1's player runs and
  // tracks the fighting units, so its power grids carry their power (the
  // neutral players' stay empty); every player keeps the units it knows
  // in blocks; its start army went through its base's lobby army into the
  // strategic army, which walks at player 0's base.
  EXPECT_EQ(first.ai.back(),
            "ai 600: 1:46E9BC07/44279811 12:0AE009E1/B26A9812 13:443B38AB/B26A9812 battle:3F637DEB armies 1: [ Meadow "
            "Lord [Hard Computer] 1.Base  1.LobbyArmy] 0 224,224 [1.StrategicArmy] 8 92,93 [  Meadow Lord [Hard "
            "Computer] 1.Base  1.DefendArmy] 0 202,202 armies 12: armies 13:");
  // Every computer player binds every entity and gives it the same
  // elements, so the three records lines agree.
  EXPECT_EQ(first.records.front(), "records 30: 1:44EAA81F 12:44EAA81F 13:44EAA81F");
  EXPECT_EQ(first.records.back(), "records 600: 1:9CB53CDC 12:9CB53CDC 13:9CB53CDC");
}

// The debug view's pages are presentation: a run in which the three page
// variables are on and a unit of slot 1's player is selected (its page is
// written at each of its thinks, the army's tactic drawing itself) computes
// the same frames and records as a run with them off.
SEntity* AIDeterminismSelectedUnit() {
  if (g_pEntityTable == nullptr) return nullptr;
  for (DWORD i = 1; i < kEntityTableSize; ++i) {
    SEntity& entity = g_pEntityTable[i];
    if (entity.Owner == 1 && entity.Id.uqId != 0 && entity.DeadTime == 0 && entity.Id.kind == 1) return &entity;
  }
  return nullptr;
}
bool AIDeterminismPagesOn(int) { return true; }

TEST_F(SimulationAiDeterminism, ARunWithTheDebugPagesOnAgreesWithOneWithThemOff) {
  const SAIDeterminismRun& off = Plain();
  const SAIDebugViewFacts pages = {.pfnSelected = &AIDeterminismSelectedUnit, .pfnVariableOn = &AIDeterminismPagesOn};
  AISetDebugViewFacts(&pages);
  const SAIDeterminismRun on = Run("pages-on", false, false);
  AISetDebugViewFacts(nullptr);
  ASSERT_EQ(off.status, kSimExitOk) << off.errors;
  ASSERT_EQ(on.status, kSimExitOk) << on.errors;
  EXPECT_EQ(on.gatherings, off.gatherings);
  EXPECT_EQ(on.states, off.states);
  EXPECT_EQ(on.ai, off.ai);
  EXPECT_EQ(on.records, off.records);
  EXPECT_EQ(on.bases, off.bases);
}

// The economy's form: two runs and the one continued from the save at
// frame 301 (the building plan at work on its site, the production plan
// waiting for the barracks: the town hall trains no swordsman) agree on the
// plans and on every computer player's record at every gathering.
TEST_F(SimulationAiDeterminism, TheEconomysPlansAgreeInTwoRunsAndAContinuedOne) {
  const SAIDeterminismRun first = Run("first", true, false, true);
  const SAIDeterminismRun second = Run("second", false, false, true);
  ASSERT_EQ(first.status, kSimExitOk) << first.errors;
  ASSERT_EQ(second.status, kSimExitOk) << second.errors;
  ASSERT_EQ(first.economy.size(), static_cast<std::size_t>(kAIDeterminismFrames / 30));
  EXPECT_EQ(first.economy, second.economy);
  EXPECT_EQ(first.ai, second.ai);
  EXPECT_EQ(first.records, second.records);
  EXPECT_EQ(first.gatherings, second.gatherings);
  const SAIDeterminismRun continued = Run("continued", false, true, true);
  ASSERT_EQ(continued.status, kSimExitOk) << continued.errors;
  EXPECT_EQ(continued.economy, AIDeterminismFrom(first.economy, 330));
  EXPECT_EQ(continued.ai, AIDeterminismFrom(first.ai, 330));
  EXPECT_EQ(continued.records, AIDeterminismFrom(first.records, 330));
  EXPECT_EQ(continued.states, AIDeterminismFrom(first.states, 330));
  EXPECT_EQ(first.bases, second.bases);
  EXPECT_EQ(continued.bases, AIDeterminismFrom(first.bases, 330));
  EXPECT_EQ(first.bases.back(), "bases 600: 1"
            " [ Meadow Lord [Hard Computer] 1.Base] members 2 front 224,224 rear 224,224 gather 224,224");
  // The plans at the save's gathering and at the last: the barracks still
  // being raised, the swordsman not yet ordered.
  EXPECT_EQ(AIDeterminismFrom(first.economy, 300).front(), "economy 300: build 1 1 produce 0");
  EXPECT_EQ(first.economy.back(), "economy 600: build 1 1 produce 0");
  // The pinned records of the last gathering: slot 1's holds its plans.
  EXPECT_EQ(first.ai.back(),
            "ai 600: 1:F4F58F68/235BB20E 12:F96F40D4/B26A9812 13:A6C0CF11/B26A9812 battle:3F637DEB armies 1: [ Meadow "
            "Lord [Hard Computer] 1.Base  1.LobbyArmy] 0 224,224 armies 12: armies 13:");
}

// The strategy's form: two runs and the one continued from the save at
// frame 301 agree on the test strategy and on every computer player's
// record at every gathering.
TEST_F(SimulationAiDeterminism, ATestStrategyAgreesInTwoRunsAndAContinuedOne) {
  const SAIDeterminismRun first = Run("first", true, false, false, true);
  const SAIDeterminismRun second = Run("second", false, false, false, true);
  ASSERT_EQ(first.status, kSimExitOk) << first.errors;
  ASSERT_EQ(second.status, kSimExitOk) << second.errors;
  ASSERT_EQ(first.strategy.size(), static_cast<std::size_t>(kAIDeterminismFrames / 30));
  EXPECT_EQ(first.strategy, second.strategy);
  EXPECT_EQ(first.ai, second.ai);
  EXPECT_EQ(first.records, second.records);
  EXPECT_EQ(first.gatherings, second.gatherings);
  const SAIDeterminismRun continued = Run("continued", false, true, false, true);
  ASSERT_EQ(continued.status, kSimExitOk) << continued.errors;
  EXPECT_EQ(continued.strategy, AIDeterminismFrom(first.strategy, 330));
  EXPECT_EQ(continued.ai, AIDeterminismFrom(first.ai, 330));
  EXPECT_EQ(continued.records, AIDeterminismFrom(first.records, 330));
  EXPECT_EQ(continued.states, AIDeterminismFrom(first.states, 330));
  EXPECT_EQ(first.strategy.front(), "strategy 30: -");
  EXPECT_EQ(first.strategy.back(), "strategy 600: DeterminismTest builds 2 research 1 mix 2 sequence 4 goals 0 runner 5");
  EXPECT_EQ(first.ai.back(),
            "ai 600: 1:E1A7B5EB/44279811 12:0AE009E1/B26A9812 13:443B38AB/B26A9812 battle:3F637DEB armies 1: [ Meadow "
            "Lord [Hard Computer] 1.Base  1.LobbyArmy] 0 224,224 [1.StrategicArmy] 8 92,93 [  Meadow Lord [Hard "
            "Computer] 1.Base  1.DefendArmy] 0 202,202 armies 12: armies 13:");
}

// The rush mode's form (the runner's -mi): the computer player makes its
// rush tactic at its first think in place of a strategy and its fighting
// units join the army "Rush"; two runs and the one continued from the save
// at frame 301 agree on every computer player's record at every gathering.
TEST_F(SimulationAiDeterminism, TheRushModeAgreesInTwoRunsAndAContinuedOne) {
  const SAIDeterminismRun first = Run("first", true, false, false, false, true);
  const SAIDeterminismRun second = Run("second", false, false, false, false, true);
  ASSERT_EQ(first.status, kSimExitOk) << first.errors;
  ASSERT_EQ(second.status, kSimExitOk) << second.errors;
  ASSERT_EQ(first.ai.size(), static_cast<std::size_t>(kAIDeterminismFrames / 30));
  EXPECT_EQ(first.ai, second.ai);
  EXPECT_EQ(first.records, second.records);
  EXPECT_EQ(first.gatherings, second.gatherings);
  const SAIDeterminismRun continued = Run("continued", false, true, false, false, true);
  ASSERT_EQ(continued.status, kSimExitOk) << continued.errors;
  EXPECT_EQ(continued.ai, AIDeterminismFrom(first.ai, 330));
  EXPECT_EQ(continued.records, AIDeterminismFrom(first.records, 330));
  EXPECT_EQ(continued.states, AIDeterminismFrom(first.states, 330));
  // No strategy and no initial base: slot 1's player holds its rush
  // tactic, whose army takes the start army's eight fighting units as they
  // look for an army and leads them off, and the neutral players are as in
  // the main form.
  EXPECT_EQ(first.ai.back(),
            "ai 600: 1:AD187371/8CD1E4AC 12:E3F381AB/B26A9812 13:EEF673E2/B26A9812 battle:3F637DEB armies 1: [Rush] 8 "
            "73,70 armies 12: armies 13:");
  ASSERT_FALSE(first.bases.empty());
  EXPECT_EQ(first.bases.back().find("Base]"), std::string::npos) << first.bases.back();
}

// ---- The power part of a saved skirmish.

// Slot 1's power part as it stands: "<frame> tracked <n> gone <n> watched
// <n> grids <CRC-32>", where gone counts the tracked units whose entity
// died or left the game since the player's last think.
const CAIP_Power* AIPowerPartOfSlotOne() {
  const CAIPlayerHolder* holder = g_aPlayerRecords[1].pAIHolder;
  return holder != nullptr && holder->GetPlayer() != nullptr ? AIGetPowerPart(holder->GetPlayer()) : nullptr;
}

int AIPowerGone(const CAIP_Power& power) {
  int gone = 0;
  for (_VElement* at = power.GetTrackedUnits().head; at != nullptr; at = at->next) {
    const SEntity* entity = static_cast<CAIElementLink*>(at)->m_pElement->GetEntity();
    if (entity == nullptr || entity->DeadTime != 0 || entity->Id.Resolve() != entity) ++gone;
  }
  return gone;
}

std::string AIPowerStateLine(LONG frame) {
  const CAIP_Power* power = AIPowerPartOfSlotOne();
  if (power == nullptr) return std::to_string(frame) + " no power part";
  const int gone = AIPowerGone(*power);
  char line[128];
  std::snprintf(line, sizeof line, "%d tracked %d gone %d watched %d grids %08X", static_cast<int>(frame),
                static_cast<int>(power->GetTrackedUnits().count), gone, static_cast<int>(power->GetWatchList().count),
                static_cast<unsigned>(power->GetGridsChecksum()));
  return line;
}

// The watchers of the units' attack parts: "watchers <n>/<m> others <k>",
// m counting slot 1's living units whose record with slot 1's player has a
// mover element and which have an attack part (none of kind 13), n those
// of them watched exactly once, k the other units' parts watched at all.
std::string AIWatchersLine() {
  const CAIPlayerHolder* holder = g_aPlayerRecords[1].pAIHolder;
  const CAIPlayer* player = holder != nullptr ? holder->GetPlayer() : nullptr;
  int once = 0;
  int own = 0;
  int others = 0;
  SEntitySlotIterator all(nullptr);
  while (SEntity* entity = all.Next()) {
    const CAttackPart* attack = g_pCAAttack != nullptr ? CAAttack::GetAttackPart(entity) : nullptr;
    if (attack == nullptr || entity->DeadTime != 0) continue;
    const SAIEntity* record = player != nullptr ? player->GetEntityRecord(entity) : nullptr;
    const bool mover = record != nullptr && record->pEntity == entity && record->apElements[eAIElementMover] != nullptr;
    if (entity->Owner == 1 && mover && entity->Id.kind != 13) {
      ++own;
      once += attack->m_dwAIWatchers == 1 ? 1 : 0;
    } else if (attack->m_dwAIWatchers != 0) {
      ++others;
    }
  }
  char line[64];
  std::snprintf(line, sizeof line, "watchers %d/%d others %d", once, own, others);
  return line;
}

class SimulationAiPowerSave : public SimTestRunFixture {
 protected:
  SimulationAiPowerSave() : SimTestRunFixture("vorna-ai-power-save-") {}

  // The skirmish saved at `frame` into "at<frame>.sav" and run on to the
  // player's next think two frames later; or, with `load`, that save loaded
  // and saved again at once into "again<frame>.sav", then run on to the
  // same frame. The power lines of the saved frame (for the loaded run:
  // just after the load) and of the last frame; empty when a run failed.
  // With atLoss the uninterrupted run saves instead at the first frame from
  // `frame` on at which tracked units have died since the last think (its
  // first line names that frame), within 900 frames.
  std::vector<std::string> Run(LONG frame, bool load, std::string* errors, bool atLoss = false) {
    std::string save = "at" + std::to_string(frame) + ".sav";
    const fs::path lines = m_Folder / ((load ? "loaded" : "whole") + std::to_string(frame) + ".power");
    const fs::path err = m_Folder / ((load ? "loaded" : "whole") + std::to_string(frame) + ".err");
    SSimulationOptions options;
    options.strScenario = load ? std::string() : std::string("Skirmish.scn");
    if (load) options.strLoadPath = (m_Folder / save).string();
    if (load) options.strSaveWhenLoaded = "again" + std::to_string(frame) + ".sav";
    options.iLastFrame = frame + (atLoss ? 900 : 2);
    options.strSaveFolder = m_Folder.string();
    options.strDumpFolder = m_Folder.string();
    // Player 0's orders, and player 1's army sent up the hill to meet its
    // attack (slot 10 is a swordsman of player 0).
    options.strScriptText = SimTestReadText(kAIDeterminismScript) +
                            "300 1 12*all formation 144,144\n320 1 22*all move 152,152\n"
                            "900 1 12*all formation 130,130\n920 1 22*all move 136,136\n"
                            "1380 1 12*all attack @10\n1380 1 22*all attack @10\n";
    const int answer = SimTestInChild([&] {
      std::FILE* sink = std::fopen("/dev/null", "wb");
      std::FILE* e = std::fopen(err.c_str(), "wb");
      std::FILE* out = std::fopen(lines.c_str(), "wb");
      if (sink == nullptr || e == nullptr || out == nullptr) return 98;
      int status = 0;
      {
        AIInstallRecordSteps();
        AIInstallSetUpLinks();
        // The script's fight loses units by the second save: the computer
        // player's units follow it, with no race tactic of its own.
        AISetRaceTacticsEnabled(false);
        CSimulation run(options, sink, e);
        if (!run.Start()) {
          status = 1;
        } else {
          if (load) std::fprintf(out, "%s\n%s\n", AIPowerStateLine(run.GetFrame()).c_str(), AIWatchersLine().c_str());
          LONG last = options.iLastFrame;
          while (status == 0 && !run.AtEnd() && run.GetFrame() < last) {
            if (!run.Step()) status = 2;
            const LONG now = run.GetFrame();
            const CAIP_Power* power = AIPowerPartOfSlotOne();
            const bool loss = power != nullptr && AIPowerGone(*power) > 0;
            if (!load && (atLoss ? now >= frame && last == options.iLastFrame && loss : now == frame)) {
              std::fprintf(out, "%s\n%s\n", AIPowerStateLine(now).c_str(), AIWatchersLine().c_str());
              save = "at" + std::to_string(now) + ".sav";
              if (!run.Save(save)) status = 3;
              last = now + 2;
            }
          }
          std::fprintf(out, "%s\n", AIPowerStateLine(run.GetFrame()).c_str());
        }
      }
      std::fclose(sink);
      std::fclose(e);
      std::fclose(out);
      return 10 + status;
    });
    if (errors != nullptr) *errors = SimTestReadText(err);
    if (answer != 10) return {};
    std::vector<std::string> result;
    std::istringstream text(SimTestReadText(lines));
    for (std::string line; std::getline(text, line);) result.push_back(line);
    return result;
  }
  std::vector<BYTE> Bytes(const std::string& name) const {
    std::ifstream file(m_Folder / name, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
};

// A power line without its frame (the loaded run's counter stands two
// frames on: its start's frames); its "tracked <n> gone <n>"; its grids'
// CRC-32.
std::string AIPowerState(const std::string& line) { return line.substr(line.find(' ') + 1); }
std::string AIPowerCounts(const std::string& line) { return line.substr(0, line.find(" watched ")); }
std::string AIPowerGrids(const std::string& line) { return line.substr(line.find(" grids ") + 7); }

// The skirmish's computer player tracks its fighting units from their
// set-up. Saved at frame 301 and at the first frame from 1,501 on where
// units it still tracks have died since its last think (in the fight up
// the hill), each save
// loads, and saved again at once its computer players' entry is the one it
// was read from, byte for byte. Right after the load the grids are those
// of the saved game, rebuilt from the applied copies in tracked order; at
// the second save the units that left are not in the save, and from the next think
// on, which drops them in the uninterrupted game too, lists and grids
// agree again.
TEST_F(SimulationAiPowerSave, ASkirmishSavedWithTrackedUnitsLoadsAndSavesTheSameBytes) {
  for (const LONG from : {301, 1501}) {
    SCOPED_TRACE(from);
    std::string errors;
    const std::vector<std::string> whole = Run(from, false, &errors, from != 301);
    ASSERT_EQ(whole.size(), 3u) << errors;
    const LONG frame = std::stol(whole[0]);
    const std::vector<std::string> loaded = Run(frame, true, &errors);
    ASSERT_EQ(loaded.size(), 3u) << errors;
    const std::string name = std::to_string(frame) + ".sav";
    const std::vector<BYTE> saved = Bytes("at" + name);
    ASSERT_FALSE(saved.empty());
    SSimSave first;
    SSimSave again;
    ASSERT_EQ(ReadSimulationSave(saved.data(), saved.size(), first), 0u);
    const std::vector<BYTE> resaved = Bytes("again" + name);
    ASSERT_EQ(ReadSimulationSave(resaved.data(), resaved.size(), again), 0u);
    ASSERT_FALSE(first.ai.empty());
    EXPECT_EQ(again.ai, first.ai);
    const int tracked = std::stoi(whole[0].substr(whole[0].find(" tracked ") + 9));
    const int gone = std::stoi(whole[0].substr(whole[0].find(" gone ") + 6));
    EXPECT_GT(tracked, 5) << whole[0];
    if (from == 301) {
      EXPECT_EQ(gone, 0) << whole[0];
      EXPECT_EQ(AIPowerState(loaded[0]), AIPowerState(whole[0]));
    } else {
      EXPECT_GT(gone, 0) << whole[0];
      EXPECT_EQ(AIPowerCounts(AIPowerState(loaded[0])), "tracked " + std::to_string(tracked - gone) + " gone 0");
    }
    EXPECT_EQ(loaded[2], whole[2]);
    EXPECT_NE(AIPowerGrids(whole[2]), "00000000");
    // Each own armed unit with a mover element is watched once by its
    // owner's computer player, in the saved game and in the loaded one
    // (whose records were set up again); no other unit is watched.
    const int own = std::stoi(whole[1].substr(whole[1].find('/') + 1));
    EXPECT_GT(own, 5) << whole[1];
    EXPECT_EQ(whole[1], "watchers " + std::to_string(own) + "/" + std::to_string(own) + " others 0");
    EXPECT_EQ(loaded[1], whole[1]);
  }
}

// ---- The expansion spots of the skirmish.

class SimulationAiSpots : public SimTestRunFixture {
 protected:
  SimulationAiSpots() : SimTestRunFixture("vorna-ai-spots-") {}
};

// After its first think the slot-12 computer player has grouped the
// skirmish's gold sources into fields and filled the three races' spot
// tables (those whose expansion type the game has), one spot at most per
// field, each spot naming its field's seed; slot 1's player sees the same
// tables through its views.
TEST_F(SimulationAiSpots, TheSlot12PlayersTablesHoldSpotsAfterItsFirstThink) {
  const fs::path lines = m_Folder / "spots.txt";
  const fs::path err = m_Folder / "spots.err";
  SSimulationOptions options;
  options.strScenario = "Skirmish.scn";
  options.iLastFrame = 40;
  options.strSaveFolder = m_Folder.string();
  options.strDumpFolder = m_Folder.string();
  options.strScriptPath = kAIDeterminismScript;
  const int answer = SimTestInChild([&] {
    std::FILE* sink = std::fopen("/dev/null", "wb");
    std::FILE* e = std::fopen(err.c_str(), "wb");
    std::FILE* out = std::fopen(lines.c_str(), "wb");
    if (sink == nullptr || e == nullptr || out == nullptr) return 98;
    int status = 0;
    {
      AIInstallRecordSteps();
      AIInstallSetUpLinks();
      CSimulation run(options, sink, e);
      if (!run.Start()) status = 1;
      while (status == 0 && !run.AtEnd())
        if (!run.Step()) status = 2;
      const CAIPlayerHolder* holder = g_aPlayerRecords[12].pAIHolder;
      const CAIPlayer* player = holder != nullptr ? holder->GetPlayer() : nullptr;
      const CAIP_Map* map = AIGetMapPart(player);
      const CAIFieldExpSpots* fields = map != nullptr ? map->GetFieldExpSpots() : nullptr;
      const CAIPlayerHolder* holder1 = g_aPlayerRecords[1].pAIHolder;
      const CAIP_Map* map1 = AIGetMapPart(holder1 != nullptr ? holder1->GetPlayer() : nullptr);
      std::fprintf(out, "fields %d\n", fields != nullptr ? static_cast<int>(fields->GetSpots().size()) : -1);
      for (int race = 0; race < CAISpotTables::kRaceCount; ++race) {
        const SAISpotTable* table = g_AISpotTables.Get(race);
        const DWORD count = table != nullptr ? table->dwCount : 0;
        int seeded = 0;
        for (DWORD i = 0; i < count && fields != nullptr; ++i) {
          const SAISpot& spot = table->spots[i];
          for (const CAIFieldExpSpots::CSpot* field : fields->GetSpots())
            if (!field->GetSources().empty() && field->GetSources().front().hRecord.pRecord->Matches(spot.eidSource)) {
              ++seeded;
              break;
            }
        }
        std::fprintf(out, "race %d id %u count %u seeded %d view %u\n", race, table != nullptr ? table->dwUniqueId : 0,
                     count, seeded, map1 != nullptr ? map1->GetSpotView(race).GetCount() : 9999);
      }
    }
    std::fclose(sink);
    std::fclose(e);
    std::fclose(out);
    return 10 + status;
  });
  ASSERT_EQ(answer, 10) << SimTestReadText(err);
  std::istringstream text(SimTestReadText(lines));
  std::string line;
  ASSERT_TRUE(std::getline(text, line));
  const int fieldCount = std::stoi(line.substr(7));
  EXPECT_GT(fieldCount, 0) << line;
  // The sample holds the Human expansion type only: the other two races'
  // tables stay empty, with no type.
  const DWORD ids[] = {98, 0, 0};
  for (int race = 0; race < CAISpotTables::kRaceCount; ++race) {
    ASSERT_TRUE(std::getline(text, line));
    SCOPED_TRACE(line);
    unsigned r = 0, id = 0, count = 0, view = 0;
    int seeded = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "race %u id %u count %u seeded %d view %u", &r, &id, &count, &seeded, &view), 5);
    EXPECT_EQ(id, ids[race]);
    if (race == 0) EXPECT_GT(count, 0u);
    if (race != 0) EXPECT_EQ(count, 0u);
    EXPECT_LE(count, static_cast<unsigned>(fieldCount));
    EXPECT_EQ(seeded, static_cast<int>(count));
    EXPECT_EQ(view, count);
  }
}

// The skirmish's lands after 40 frames: every entity set up queued the
// cells it covers, and the slot-12 player labelled them in its thinks. Its
// queue is worked off; every walking unit of the two armies stands on a
// labelled cell, and the two armies, which walk to each other, on one land.
TEST_F(SimulationAiSpots, TheSlot12PlayerLabelsTheLandsTheUnitsStandOn) {
  const fs::path lines = m_Folder / "lands.txt";
  const fs::path err = m_Folder / "lands.err";
  SSimulationOptions options;
  options.strScenario = "Skirmish.scn";
  options.iLastFrame = 40;
  options.strSaveFolder = m_Folder.string();
  options.strDumpFolder = m_Folder.string();
  options.strScriptPath = kAIDeterminismScript;
  const int answer = SimTestInChild([&] {
    std::FILE* sink = std::fopen("/dev/null", "wb");
    std::FILE* e = std::fopen(err.c_str(), "wb");
    std::FILE* out = std::fopen(lines.c_str(), "wb");
    if (sink == nullptr || e == nullptr || out == nullptr) return 98;
    int status = 0;
    {
      AIInstallRecordSteps();
      AIInstallSetUpLinks();
      CSimulation run(options, sink, e);
      if (!run.Start()) status = 1;
      while (status == 0 && !run.AtEnd())
        if (!run.Step()) status = 2;
      const CAIPlayerHolder* holder = g_aPlayerRecords[12].pAIHolder;
      const CAIP_Map* map = AIGetMapPart(holder != nullptr ? holder->GetPlayer() : nullptr);
      int lands = 0;
      unsigned cells = 0;
      for (DWORD number = 1; map != nullptr && number <= map->GetLandCount(); ++number) {
        const SAILand* land = map->GetLand(number);
        if (land == nullptr || land->dwNumber == 0) continue;
        ++lands;
        cells += land->dwCellCount;
      }
      std::fprintf(out, "lands %d cells %u pending %d\n", lands, cells,
                   map != nullptr ? map->GetPendingLandCellCount() : -1);
      // Each walking unit of slots 0 and 1: its owner and its cell's land.
      SEntitySlotIterator all(nullptr);
      while (SEntity* entity = all.Next()) {
        if (map == nullptr || entity->DeadTime != 0 || entity->pType == nullptr || entity->pType->MoveShell == nullptr ||
            entity->pType->cTerrainIndex != 0 || entity->Owner > 1)
          continue;
        std::fprintf(out, "unit %d %u\n", static_cast<int>(entity->Owner),
                     static_cast<unsigned>(map->GetLandMapWord(entity->mpPos)));
      }
    }
    std::fclose(sink);
    std::fclose(e);
    std::fclose(out);
    return 10 + status;
  });
  ASSERT_EQ(answer, 10) << SimTestReadText(err);
  std::istringstream text(SimTestReadText(lines));
  std::string line;
  ASSERT_TRUE(std::getline(text, line));
  int lands = 0;
  unsigned cells = 0;
  int pending = 0;
  ASSERT_EQ(std::sscanf(line.c_str(), "lands %d cells %u pending %d", &lands, &cells, &pending), 3) << line;
  EXPECT_GE(lands, 1) << line;
  EXPECT_GT(cells, 1000u) << line;
  EXPECT_EQ(pending, 0) << line;
  int units[2] = {0, 0};
  std::vector<unsigned> words;
  while (std::getline(text, line)) {
    int owner = 0;
    unsigned word = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "unit %d %u", &owner, &word), 2) << line;
    ++units[owner];
    EXPECT_NE(word, 0u) << line;
    if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
  }
  EXPECT_GT(units[0], 0);
  EXPECT_GT(units[1], 0);
  EXPECT_EQ(words.size(), 1u);
}

// The map levels of the skirmish join slot 1's map part when its records
// are set up: a walking distance around its town hall reaches the units
// standing near it with a real figure, and no walk reaches a place
// outside its range.
TEST_F(SimulationAiSpots, AWalkingDistanceInTheSkirmishReachesTheUnitsNearTheTownHall) {
  const fs::path lines = m_Folder / "distance.txt";
  const fs::path err = m_Folder / "distance.err";
  SSimulationOptions options;
  options.strScenario = "Skirmish.scn";
  options.iLastFrame = 40;
  options.strSaveFolder = m_Folder.string();
  options.strDumpFolder = m_Folder.string();
  options.strScriptPath = kAIDeterminismScript;
  const int answer = SimTestInChild([&] {
    std::FILE* sink = std::fopen("/dev/null", "wb");
    std::FILE* e = std::fopen(err.c_str(), "wb");
    std::FILE* out = std::fopen(lines.c_str(), "wb");
    if (sink == nullptr || e == nullptr || out == nullptr) return 98;
    int status = 0;
    {
      AIInstallRecordSteps();
      AIInstallSetUpLinks();
      CSimulation run(options, sink, e);
      if (!run.Start()) status = 1;
      while (status == 0 && !run.AtEnd())
        if (!run.Step()) status = 2;
      CAIPlayer* player = g_aPlayerRecords[1].pAIHolder != nullptr ? g_aPlayerRecords[1].pAIHolder->GetPlayer() : nullptr;
      const CAIP_Map* map = AIGetMapPart(player);
      SEntity* hall = nullptr;
      std::vector<SEntity*> units;
      SEntitySlotIterator all(nullptr);
      while (SEntity* entity = all.Next()) {
        if (entity->DeadTime != 0 || entity->Owner != 1 || entity->pType == nullptr) continue;
        if (entity->pType->MoveShell == nullptr && hall == nullptr) hall = entity;
        if (entity->pType->MoveShell != nullptr && entity->pType->cTerrainIndex == 0) units.push_back(entity);
      }
      std::fprintf(out, "levels %d\n", map != nullptr ? static_cast<int>(map->GetElements().count) : -1);
      if (player != nullptr && hall != nullptr) {
        auto* distance = AINew<CAIMapDistance>(player, player, 40.0f);
        distance->SetTarget(hall->mpPos);
        for (const SEntity* unit : units) {
          bool reached = false;
          const float far = distance->GetDistance(unit->mpPos, &reached);
          std::fprintf(out, "unit %.1f %d %.1f\n", far, reached ? 1 : 0, unit->mpPos.Distance(hall->mpPos));
        }
        // A place beyond the range.
        MapPos away = hall->mpPos;
        away.sp.x = static_cast<SHORT>(away.sp.x > 200 ? away.sp.x - 200 : away.sp.x + 200);
        bool reached = true;
        const float beyond = distance->GetDistance(away, &reached);
        std::fprintf(out, "away %.1f %d\n", beyond, reached ? 1 : 0);
        distance->Delete();
      }
    }
    std::fclose(sink);
    std::fclose(e);
    std::fclose(out);
    return 10 + status;
  });
  ASSERT_EQ(answer, 10) << SimTestReadText(err);
  std::istringstream text(SimTestReadText(lines));
  std::string line;
  ASSERT_TRUE(std::getline(text, line));
  int levels = 0;
  ASSERT_EQ(std::sscanf(line.c_str(), "levels %d", &levels), 1) << line;
  EXPECT_GE(levels, 1) << line;
  int near = 0;
  bool away = false;
  while (std::getline(text, line)) {
    SCOPED_TRACE(line);
    float walked = 0.0f;
    float straight = 0.0f;
    int reached = 0;
    if (std::sscanf(line.c_str(), "unit %f %d %f", &walked, &reached, &straight) == 3) {
      if (straight > 20.0f) continue;
      ++near;
      EXPECT_EQ(reached, 1);
      EXPECT_LT(walked, 99999.0f);
      // Near the hall on open ground the walk is no long way round.
      EXPECT_LE(walked, 4.0f * straight + 8.0f);
      continue;
    }
    ASSERT_EQ(std::sscanf(line.c_str(), "away %f %d", &walked, &reached), 2);
    away = true;
    EXPECT_EQ(walked, 99999.0f);
    EXPECT_EQ(reached, 0);
  }
  EXPECT_GT(near, 0);
  EXPECT_TRUE(away);
}

}  // namespace
