// The "AI" entry of a saved game, version 4: pinned by a fixture made by
// hand from its layout (docs/ai-formats.md), written in its slot order, read
// back to the same bytes with the players' think nodes, listeners,
// notifications and random streams, continued as they were, and refused
// with its exact code when damaged, with no holder left.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "ai/objects/AIChainElement.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/production/AIProduceCheck.h"
#include "ai/production/AIWorkers.h"
#include "ai/strategy/AIRaceSkirmish.h"
#include "core/objects/VirtualClassType.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/server/GameServerComponent.h"
#include "gameserver/server/SyncRand.h"
#include "world/entities/EntityTypes.h"
#include "world/tests/TestWorld.h"

namespace {

// The entry by hand: little-endian words and the check words counted from
// the start of the entry.
class CAIEntryBytes {
 public:
  void U8(BYTE v) { m_Bytes.push_back(v); }
  void U16(WORD v) {
    U8(static_cast<BYTE>(v));
    U8(static_cast<BYTE>(v >> 8));
  }
  void U32(DWORD v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<BYTE>(v >> (8 * i)));
  }
  void F32(float v) {
    DWORD bits = 0;
    std::memcpy(&bits, &v, 4);
    U32(bits);
  }
  void Check() { F32(34712.9296875f + static_cast<float>(m_nChecks++)); }
  std::size_t Size() const { return m_Bytes.size(); }
  std::vector<BYTE> m_Bytes;

 private:
  int m_nChecks = 0;
};

// One module of a player as the fixture writes it: a "CAITactics" (class
// id 43, kind byte 0) with the test module's fields.
struct SAIEntryModule {
  DWORD id;
  DWORD interval;
  DWORD last;
  DWORD thinks;
  DWORD value;
  DWORD list;
  BYTE linked;
  DWORD other;
  DWORD typeIndex;  // 0: none
};

struct SAIEntryPlayer {
  LONG slot;
  DWORD mode;
  DWORD thinkCount = 0;
  DWORD clock = 0;
  DWORD nextId = 1;
  DWORD serial = 0;
  std::vector<SAIEntryModule> modules;
  // The notifications: code, data, entity slot and unique number.
  std::vector<std::array<DWORD, 4>> notifications;
  std::vector<DWORD> listeners[8];
  BYTE firstThink = 1;
  // One stop event waiting (sequence 1, no receiver), and a clone of the
  // sequence in the record's inbox when cloneSlot is not 0.
  bool stopEvent = false;
  WORD cloneSlot = 0;
  DWORD cloneSequence = 1;
  // The entry's version (the produce check's byte from version 4 on) and
  // that byte.
  DWORD version = 4;
  BYTE produceCheck = 0;
};

// Where the fixture's fields stand, for the damage cases.
struct SAIEntryPlaces {
  std::size_t secondRecord = 0;
  std::size_t tableSerial = 0;
  std::size_t nodeCount = 0;
  std::size_t firstNodeClass = 0;
  std::size_t firstNodeOther = 0;
  std::size_t firstNodeType = 0;
  std::size_t notificationCount = 0;
  std::size_t listenerCount = 0;
  std::size_t eventSequence = 0;
  std::size_t eventKind = 0;
  std::size_t eventReceiverSize = 0;
  std::size_t eventReceiverSlot = 0;
  std::size_t cloneSequence = 0;
  std::size_t produceCheck = 0;
};


// The class ids of the military manager and of its army chain.
constexpr DWORD kAIEntryMilitaryClass = 23;
constexpr DWORD kAIEntryChainClass = 204;

// A military manager without armies or blocks: its record (a check word,
// the army chain's class id and count, the thresholds, the attack mode
// with its three zero bytes, the attack word, a check word) and its tail
// (a check word, six timers, two empty block lists, the enemy base and the
// nearest enemy as entity ids, the three block counters, a check word).
void AIEntryMilitary(CAIEntryBytes& b) {
  b.U32(kAIEntryMilitaryClass);
  b.Check();
  b.U32(kAIEntryChainClass);
  b.U32(0);
  b.F32(550.0f);
  b.F32(1750.0f);
  b.F32(275.0f);
  b.U8(1);
  for (int i = 0; i < 3; ++i) b.U8(0);
  b.U32(0);
  b.Check();
  b.Check();
  for (DWORD interval : {0u, 300u, 2000u, 2000u, 1000u, 7500u}) {
    b.U32(interval);
    b.U32(0);
    b.U32(0);
  }
  b.U32(0);
  b.U32(0);
  for (int i = 0; i < 16; ++i) b.U8(0);
  for (int i = 0; i < 3; ++i) b.U32(0);
  b.Check();
}

// A base list without bases, in its place without a class id: a check
// word, the five values, the enemy-base and neutral-base counters (1 each),
// each of the four chains as a check word and a count of 0, a check word.
void AIEntryBaseList(CAIEntryBytes& b) {
  b.Check();
  for (int i = 0; i < 5; ++i) b.U32(0);
  b.U32(1);
  b.U32(1);
  for (int chain = 0; chain < 4; ++chain) {
    b.Check();
    b.U32(0);
  }
  b.Check();
}

void AIEntryPlayer(CAIEntryBytes& b, const SAIEntryPlayer& p, SAIEntryPlaces* places) {
  b.U32(static_cast<DWORD>(p.slot));
  b.Check();
  b.U32(p.thinkCount);
  b.U32(p.mode);
  b.U32(0);  // situation
  b.U32(p.stopEvent ? 1 : 0);  // event sequence
  b.U32(p.clock);
  b.U32(p.clock);
  b.U8(0);  // race
  b.U32(p.nextId);
  if (places != nullptr) places->tableSerial = b.Size();
  b.U32(p.serial);
  AIEntryBaseList(b);
  AIEntryMilitary(b);
  for (int part = 0; part < 2; ++part) b.U32(999999);  // no strategy centre, no resource manager
  b.Check();
  b.U32(204);
  if (places != nullptr) places->nodeCount = b.Size();
  b.U32(static_cast<DWORD>(p.modules.size()));
  for (std::size_t i = 0; i < p.modules.size(); ++i) {
    const SAIEntryModule& m = p.modules[i];
    if (places != nullptr && i == 0) places->firstNodeClass = b.Size();
    b.U32(43);
    b.U8(0);  // the kind byte: a plain tactic
    b.Check();
    b.U32(m.id);
    b.Check();
    b.U32(0);  // created at clock 0
    b.U32(m.thinks);
    b.U32(0);
    b.U16(0);
    b.U8(1);  // in the think list
    b.U32(m.interval);
    b.U32(m.last);
    b.U32(0);
    b.U32(m.value);
    b.U32(m.list);
    b.U8(m.linked);
    if (places != nullptr && i == 0) places->firstNodeOther = b.Size();
    b.U32(m.other);
    b.Check();
    b.U8(m.typeIndex != 0 ? 1 : 0);
    if (m.typeIndex != 0) {
      if (places != nullptr && i == 0) places->firstNodeType = b.Size();
      b.U32(m.typeIndex);
      b.U32(28);
    }
    b.Check();
  }
  b.Check();
  b.U32(204);
  if (places != nullptr) places->notificationCount = b.Size();
  b.U32(static_cast<DWORD>(p.notifications.size()));
  for (const auto& n : p.notifications) {
    b.U32(171);
    b.U16(1);
    b.U8(0);
    b.U8(0);
    b.U16(static_cast<WORD>(n[2]));
    b.U32(n[3]);
    b.U32(n[0]);
    b.U32(n[1]);
  }
  b.U32(p.stopEvent ? 1 : 0);  // events
  if (p.stopEvent) {
    if (places != nullptr) places->eventSequence = b.Size();
    b.U32(1);
    if (places != nullptr) places->eventKind = b.Size();
    b.U8(8);    // stop
    b.U8(0);    // not done
    b.U32(99);  // raised at clock 99
    if (places != nullptr) places->eventReceiverSize = b.Size();
    b.U32(8);  // the receiver: none
    if (places != nullptr) places->eventReceiverSlot = b.Size() + 2;
    for (int i = 0; i < 8; ++i) b.U8(0);
    b.U32(0);  // no owner object
    b.U32(4);  // the units: none
    b.U32(0);
    b.U8(static_cast<BYTE>(p.slot));  // the group's owner; a stop has no fields of its own
  }
  b.U32(p.cloneSlot != 0 ? 1 : 0);  // clones in the inboxes
  if (p.cloneSlot != 0) {
    b.U16(p.cloneSlot);
    if (places != nullptr) places->cloneSequence = b.Size();
    b.U32(p.cloneSequence);
    b.U32(99);
  }
  b.Check();
  b.U32(0);  // random pointer and increment, without a table
  b.U32(1);
  for (int i = 0; i < 12; ++i) b.U8(0);
  b.U8(p.firstThink);
  b.U8(0);  // no strategy
  if (places != nullptr) places->produceCheck = b.Size();
  if (p.version >= 4) b.U8(p.produceCheck);
  b.U32(p.thinkCount);  // pass stamp
  b.U32(p.thinkCount != 0 ? 3 * p.thinkCount : 0);  // frame
  b.U8(0);
  b.U32(0);
  b.F32(1.0f);
  for (int i = 0; i < 4; ++i) b.U8(p.firstThink != 0 ? 0 : (i == 3 ? 1 : 0));
  b.U32(0);  // campaign general
  b.U32(0);  // rush tactic
  for (int chain = 0; chain < 8; ++chain) {
    if (places != nullptr && chain == 2) places->listenerCount = b.Size();
    b.U32(static_cast<DWORD>(p.listeners[chain].size()));
    for (DWORD id : p.listeners[chain]) b.U32(id);
  }
  b.U32(0);  // unit sets
  b.U32(0);  // the last reference number
  b.U32(0);  // bound records
  b.U32(2000);  // the power part: its timer's interval, last firing, delay
  b.U32(0);
  b.U32(0);
  b.U32(0);  // tracked units
  b.U32(0);  // watched units
  // The team part: the team flag, leader and role, the seven bytes, the
  // signal position, the team block and the choice timer.
  b.Check();
  b.U8(0);
  b.U32(0);
  b.U32(0);
  for (BYTE flag : {1, 1, 0, 0, 0, 0, 0}) b.U8(flag);
  for (int i = 0; i < 28; ++i) b.U8(0);
  b.U32(0);
  b.U32(3000);
  b.U32(0);
  b.U32(0);
  b.Check();
  // The worker part as a new one starts: no penalty, a place found, its
  // timer's interval, last firing and delay.
  b.Check();
  b.U32(0);
  b.U8(1);
  b.U32(300);
  b.U32(0);
  b.U32(0);
  // The production part's step timer, as a new one starts.
  b.U32(2000);
  b.U32(0);
  b.U32(0);
  // The map part: its path state clear, no lands, no pending cells, no
  // land maps, the three views empty; slot 12's player holds the three
  // tables, empty.
  b.U8(0);
  b.U32(0);
  b.U32(0);
  b.U32(0);
  b.U32(0);
  for (int i = 0; i < 9; ++i) b.U32(0);
  b.U8(p.slot == 12 ? 1 : 0);
  if (p.slot == 12) {
    for (int i = 0; i < 9; ++i) b.U32(0);
    b.U8(0);  // no field object yet
  }
  // The spell lists: the fixture's world has no caster of the spell
  // table, so none.
  b.U32(0);
  b.Check();
  b.U16(0);  // the holder: no script, nothing of the triggers
}

class AIEntry : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    m_Types.resize(4);
    SetGlobalEntityTypes(m_Types.data(), 3);
  }
  void TearDown() override {
    AITest::TearDown();
    SetGlobalEntityTypes(nullptr, 0);
  }
  // The fixture: slot 12's player as a new game makes it, and slot 1's with
  // one module (listening on chain 2, with type 2) and one notification,
  // after one think.
  std::vector<BYTE> Fixture(SAIEntryPlaces* places = nullptr, WORD cloneSlot = 0, DWORD cloneSequence = 1,
                            DWORD version = 4) const {
    CAIEntryBytes b;
    b.U32(version);
    SAIEntryPlayer neutral{12, 2};
    neutral.version = version;
    AIEntryPlayer(b, neutral, nullptr);
    if (places != nullptr) places->secondRecord = b.Size();
    SAIEntryPlayer player{1, 1};
    player.thinkCount = 1;
    player.clock = 99;
    player.nextId = 3;
    player.firstThink = 0;
    player.modules.push_back({2, 1000, 99, 1, 5, 2, 1, 0, 2});
    player.notifications.push_back({5, 6, 44, 900});
    player.listeners[2] = {2};
    player.stopEvent = true;
    player.cloneSlot = cloneSlot;
    player.cloneSequence = cloneSequence;
    player.version = version;
    player.produceCheck = version >= 4 ? 1 : 0;
    AIEntryPlayer(b, player, places);
    b.U32(0xFFFFFFFFu);
    return b.m_Bytes;
  }
  std::vector<SEntityType> m_Types;
};

TEST_F(AIEntry, TheFixtureMadeByHandReadsAndIsWrittenAgainByteForByte) {
  // The fixed class ids the fixture's manager record names.
  EXPECT_EQ(g_VirtualClassTypes.FindIndex("CAIP_Military"), kAIEntryMilitaryClass);
  EXPECT_EQ(CAILinkChain().GetClassType(), g_VirtualClassTypes.GetByIndex(kAIEntryChainClass));
  const std::vector<BYTE> fixture = Fixture();
  ASSERT_EQ(ReadEntry(fixture), XXX_OK);
  EXPECT_EQ(HolderSlots(), (std::vector<int>{1, 12}));
  CAIPlayer& player = *g_aPlayerRecords[1].pAIHolder->GetPlayer();
  EXPECT_EQ(player.GetMode(), kAIModeSelfDriven);
  EXPECT_EQ(player.GetThinkCount(), 1u);
  EXPECT_EQ(player.GetClock(), 99u);
  EXPECT_FALSE(player.IsFirstThink());
  EXPECT_TRUE(player.IsReplayLoaded());
  auto* module = dynamic_cast<CAITestModule*>(player.FindThinkNode("CAITactics"));
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->GetHandle().id, 2u);
  EXPECT_EQ(module->m_dwValue, 5u);
  EXPECT_EQ(module->m_pType, &m_Types[2]);
  EXPECT_EQ(module->m_Timer.m_dwLast, 99u);
  EXPECT_TRUE(module->m_Link.IsLinked());
  EXPECT_EQ(player.GetListeners(2).head, &module->m_Link);
  ASSERT_EQ(player.GetEvents().GetCount(), 1u);
  const CAIOrder* stop = player.FindEvent(1);
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(stop->ucKind, eAIOrderStop);
  EXPECT_EQ(stop->dwCreated, 99u);
  EXPECT_FALSE(stop->IsExecuted());
  EXPECT_FLOAT_EQ(stop->fFacing, kAINoFacing);
  ASSERT_EQ(player.GetNotifications()->count, 1);
  const auto* notification = dynamic_cast<const CSvMsg_1Entity1Param*>(player.GetNotifications()->head);
  EXPECT_EQ(notification->m_lValue, 5);
  EXPECT_EQ(notification->m_dwData, 6u);
  EXPECT_EQ(notification->m_eidEntity.wId, 44);
  EXPECT_EQ(g_aPlayerRecords[12].pAIHolder->GetPlayer()->GetMode(), kAIModeScenarioDriven);
  // Slot 1's player had made its produce check, slot 12's had not.
  EXPECT_NE(AIGetProduceCheck(&player), nullptr);
  EXPECT_EQ(AIGetProduceCheck(g_aPlayerRecords[12].pAIHolder->GetPlayer()), nullptr);
  EXPECT_EQ(WrittenEntry(), fixture);
}

TEST_F(AIEntry, VersionsTwoAndThreeStillReadAndAreWrittenAsVersionFour) {
  // Without bound records the versions differ in their first word and the
  // produce check's byte (version 2 has no mover byte and version 3 no
  // gatherer byte after a bound record's state).
  for (BYTE version : {2, 3}) {
    SCOPED_TRACE(static_cast<int>(version));
    ASSERT_EQ(ReadEntry(Fixture(nullptr, 0, 1, version)), XXX_OK);
    EXPECT_EQ(HolderSlots(), (std::vector<int>{1, 12}));
    // The produce check is not made for an entry without its byte.
    EXPECT_EQ(AIGetProduceCheck(g_aPlayerRecords[1].pAIHolder->GetPlayer()), nullptr);
    AIEnsureProduceCheck(g_aPlayerRecords[1].pAIHolder->GetPlayer());
    EXPECT_EQ(WrittenEntry(), Fixture());
    // The version read is back to the current one after the read.
    EXPECT_EQ(AIEntryReadVersion(), kAIEntryVersion);
  }
}

TEST_F(AIEntry, TheSlotsComeTwelveFirstThenRisingAndLoadInThatOrder) {
  // The world's entities are handed to the records of every player loaded.
  CTestWorld world;
  for (int slot : {4, 13, 12}) g_aPlayerRecords[slot].pAIHolder = new CAIPlayerHolder(slot, nullptr);
  const std::vector<BYTE> entry = WrittenEntry();
  // Fresh players' records are all of one size, but slot 12's, which
  // holds the spot tables as well (37 bytes) and its auto-cast tactic (a
  // tactic's record of 43 bytes).
  DeleteAIPlayers();
  g_aPlayerRecords[4].pAIHolder = new CAIPlayerHolder(4, nullptr);
  const std::size_t record = WrittenEntry().size() - 8;
  DeleteAIPlayers();
  g_aPlayerRecords[12].pAIHolder = new CAIPlayerHolder(12, nullptr);
  const std::size_t spotRecord = WrittenEntry().size() - 8;
  ASSERT_EQ(spotRecord, record + 37 + 43);
  ASSERT_EQ(entry.size(), 8 + spotRecord + 2 * record);
  std::vector<LONG> slots;
  for (std::size_t at : {std::size_t{0}, spotRecord, spotRecord + record}) {
    LONG slot = 0;
    std::memcpy(&slot, &entry[4 + at], 4);
    slots.push_back(slot);
  }
  EXPECT_EQ(slots, (std::vector<LONG>{12, 4, 13}));
  LONG end = 0;
  std::memcpy(&end, &entry[entry.size() - 4], 4);
  EXPECT_EQ(end, -1);
  // Read in the order written: the players see the entities handed to
  // their records as they are made.
  static std::vector<int> s_Order;
  s_Order.clear();
  SAIRecordSteps steps;
  steps.pfnSetUp = [](CAIPlayer& player, SAIEntity&, SEntity*) {
    if (s_Order.empty() || s_Order.back() != player.GetSlot()) s_Order.push_back(player.GetSlot());
  };
  AISetRecordSteps(&steps);
  ASSERT_EQ(ReadEntry(entry), XXX_OK);
  EXPECT_EQ(s_Order, (std::vector<int>{12, 4, 13}));
  AISetRecordSteps(nullptr);
  EXPECT_EQ(WrittenEntry(), entry);
  DeleteAIPlayers();
}

TEST_F(AIEntry, ANewPlayersRecordHoldsNothingOfTheTablesMadeBefore) {
  g_aPlayerRecords[12].pAIHolder = new CAIPlayerHolder(12, nullptr);
  const std::vector<BYTE> first = WrittenEntry();
  DeleteAIPlayers();
  // Other object-id tables of the process (another game, another part)
  // come between.
  CXxxObjectIdTable others[3];
  for (CXxxObjectIdTable& table : others) table.Init(nullptr);
  g_aPlayerRecords[12].pAIHolder = new CAIPlayerHolder(12, nullptr);
  EXPECT_EQ(WrittenEntry(), first);
  EXPECT_EQ(g_aPlayerRecords[12].pAIHolder->GetPlayer()->GetObjectIdTable().serial, 0u);
  DeleteAIPlayers();
}

TEST_F(AIEntry, APlayerSavedMidwayLoadsToTheSameBytesAndThinksOn) {
  ASSERT_TRUE(LoadTestSyncTable());
  // The player's think modules are the test's own: it takes no race tactic.
  struct SRaceTacticsOff {
    const bool kept = AIRaceTacticsEnabled();
    SRaceTacticsOff() { AISetRaceTacticsEnabled(false); }
    ~SRaceTacticsOff() { AISetRaceTacticsEnabled(kept); }
  } raceTacticsOff;
  g_aPlayerRecords[1].dwFlags = kPlayerFlagActive | kPlayerFlagExisting;
  g_aPlayerRecords[2].dwFlags = kPlayerFlagActive | kPlayerFlagExisting;
  for (int slot : {12, 13, 1}) g_aPlayerRecords[slot].pAIHolder = new CAIPlayerHolder(slot, nullptr);
  g_aPlayerRecords[1].pAIHolder->SetSelfDriven();
  CAIPlayer& player = *g_aPlayerRecords[1].pAIHolder->GetPlayer();
  auto* a = AINew<CAITestModule>(&player, &player, 0u);
  auto* b = AINew<CAITestModule>(&player, &player, 1000u);
  auto* c = AINew<CAITestModule>(&player, &player, 300u);
  for (CAITestModule* m : {a, b, c}) m->Activate();
  a->m_dwValue = 11;
  a->m_Other = CAIHandle<CAIThink>(b);
  b->m_pType = GetEntityType(3);
  // Chain 2 in another order than the think list: c before a.
  c->Listen(2);
  a->Listen(2);
  b->Listen(5);
  for (DWORD think = 1; think <= 4; ++think)
    for (int slot : {12, 13, 1}) ThinkAt(*g_aPlayerRecords[slot].pAIHolder->GetPlayer(), 3 * think, 99 * think);
  // The random stream part way, notifications waiting, records bound.
  (void)player.Random(100);
  (void)player.Random(100);
  for (LONG code : {6, 2, 9}) {
    CSvMsg_1Entity1Param message(1);
    message.m_eidEntity.wId = static_cast<WORD>(100 + code);
    message.m_lValue = code;
    message.m_dwData = 3;
    g_aPlayerRecords[1].pAIHolder->Notify(&message);
  }
  player.LinkBoundRecord(&player.GetEntityRecords()[7]);
  player.LinkBoundRecord(&player.GetEntityRecords()[3]);
  player.m_ucRace = 1;
  // The worker part under a build penalty.
  AIEnsureWorkers(&player)->SetBuildPenalty(12);
  const DWORD penalty = AIGetWorkers(&player)->GetPenaltyUntil();
  ASSERT_NE(penalty, 0u);
  const DWORD pointer = player.GetRandomStream()->m_dwPointer;
  const std::vector<BYTE> entry = WrittenEntry();
  ASSERT_EQ(ReadEntry(entry), XXX_OK);
  EXPECT_EQ(WrittenEntry(), entry);
  CAIPlayer& loaded = *g_aPlayerRecords[1].pAIHolder->GetPlayer();
  EXPECT_EQ(loaded.GetRandomStream()->m_dwPointer, pointer);
  ASSERT_NE(AIGetWorkers(&loaded), nullptr);
  EXPECT_EQ(AIGetWorkers(&loaded)->GetPenaltyUntil(), penalty);
  ASSERT_EQ(loaded.GetThinkNodes()->count, 3);
  auto* la = dynamic_cast<CAITestModule*>(loaded.GetThinkNodes()->head);
  auto* lb = dynamic_cast<CAITestModule*>(la->next);
  auto* lc = dynamic_cast<CAITestModule*>(lb->next);
  EXPECT_EQ(la->m_Other.Get(), lb);
  EXPECT_EQ(lb->m_pType, GetEntityType(3));
  // Chain 2 keeps its saved order.
  EXPECT_EQ(loaded.GetListeners(2).head, &lc->m_Link);
  EXPECT_EQ(loaded.GetListeners(2).tail, &la->m_Link);
  EXPECT_EQ(loaded.GetFirstBoundRecord(), &loaded.GetEntityRecords()[7]);
  // The next think goes on: the modules' timers and the notifications as
  // saved; no race chosen again, no strategy; the relations followed.
  g_aPlayerRecords[1].aucRelations[2] = kRelationEnemy;
  const DWORD bThinks = lb->m_dwThinks;
  ThinkAt(loaded, 15, 495);
  EXPECT_EQ(loaded.GetRace(), 1);
  EXPECT_FALSE(loaded.HasStrategy());
  EXPECT_EQ(loaded.GetRelations()[2], kRelationEnemy);
  EXPECT_EQ(loaded.GetNotifications()->count, 0);
  EXPECT_EQ(la->m_Heard.size(), 1u);
  EXPECT_EQ(lc->m_Heard.size(), 1u);
  EXPECT_EQ(lb->m_Heard.size(), 1u);
  EXPECT_EQ(lb->m_dwThinks, bThinks);
  DeleteAIPlayers();
  CSyncRand::st_Free();
  CSyncRand::st_Global = CSyncRand{};
}

TEST_F(AIEntry, DamageIsRefusedWithItsCodeAndLeavesNoHolder) {
  SAIEntryPlaces at;
  const std::vector<BYTE> fixture = Fixture(&at);
  ASSERT_EQ(ReadEntry(fixture), XXX_OK);
  auto put = [](std::vector<BYTE> bytes, std::size_t where, DWORD value) {
    for (int i = 0; i < 4; ++i) bytes[where + i] = static_cast<BYTE>(value >> (8 * i));
    return bytes;
  };
  // The fixture's records apart (slot 12's from 4, slot 1's after it), to
  // put them in other orders.
  const std::size_t firstEnd = at.secondRecord;
  const std::vector<BYTE> head(fixture.begin(), fixture.begin() + 4);
  const std::vector<BYTE> twelve(fixture.begin() + 4, fixture.begin() + static_cast<std::ptrdiff_t>(firstEnd));
  const std::vector<BYTE> one(fixture.begin() + static_cast<std::ptrdiff_t>(firstEnd), fixture.end() - 4);
  const std::vector<BYTE> end(fixture.end() - 4, fixture.end());
  auto join = [&](std::initializer_list<const std::vector<BYTE>*> parts) {
    std::vector<BYTE> bytes = head;
    for (const std::vector<BYTE>* part : parts) bytes.insert(bytes.end(), part->begin(), part->end());
    bytes.insert(bytes.end(), end.begin(), end.end());
    return bytes;
  };
  std::vector<BYTE> after = fixture;
  after.push_back(0);
  std::vector<BYTE> fifteen = join({&twelve, &one});
  fifteen = put(fifteen, firstEnd, 15);
  const DWORD noCreator = XxxFindVirtualClassType("CAIP_Base")->GetIndex();
  const struct {
    const char* name;
    std::vector<BYTE> bytes;
    DWORD code;
  } cases[] = {
      {"another version", put(fixture, 0, 5), XXX_E_BADFORMAT},
      {"version 0", put(fixture, 0, 0), XXX_E_BADFORMAT},
      {"slot 15", fifteen, XXX_E_BADFORMAT},
      {"slot -2", put(fixture, firstEnd, 0xFFFFFFFEu), XXX_E_BADFORMAT},
      {"a slot twice", join({&twelve, &one, &one}), XXX_E_BADFORMAT},
      {"slot 12 twice", join({&twelve, &twelve, &one}), XXX_E_BADFORMAT},
      {"slot 12 not first", join({&one, &twelve}), XXX_E_BADFORMAT},
      {"an unknown class id", put(fixture, at.firstNodeClass, 5000), XXX_E_BADFORMAT},
      {"the null class id for a node", put(fixture, at.firstNodeClass, 999999), XXX_E_BADFORMAT},
      {"a class without creator", put(fixture, at.firstNodeClass, noCreator), XXX_E_BADFORMAT},
      {"a serial of the object-id table", put(fixture, at.tableSerial, 7), XXX_E_BADFORMAT},
      {"an id the table never held", put(fixture, at.firstNodeOther, 3), XXX_E_BADFORMAT},
      {"a type index past its table", put(fixture, at.firstNodeType, 4), XXX_E_BADFORMAT},
      {"nodes past the bytes", put(fixture, at.nodeCount, 0x10000000u), XXX_E_BADFORMAT},
      {"notifications past the bytes", put(fixture, at.notificationCount, 0x01000000u), XXX_E_BADFORMAT},
      {"listeners that are not the modules'", put(fixture, at.listenerCount, 0), XXX_E_BADFORMAT},
      {"an event of kind 0", put(fixture, at.eventKind, 0), XXX_E_BADFORMAT},
      {"an event of kind 14", put(fixture, at.eventKind, 14), XXX_E_BADFORMAT},
      {"an event sequence not below the saved one", put(fixture, at.eventSequence, 2), XXX_E_BADFORMAT},
      {"an event sequence 0", put(fixture, at.eventSequence, 0), XXX_E_BADFORMAT},
      {"a receiver past the table", put(fixture, at.eventReceiverSlot, 16000), XXX_E_BADFORMAT},
      {"a receiver of 9 bytes", put(fixture, at.eventReceiverSize, 9), XXX_E_BADFORMAT},
      {"a receiver of 65 bytes", put(fixture, at.eventReceiverSize, 65), XXX_E_BADFORMAT},
      {"a clone of no event", Fixture(nullptr, 9, 2), XXX_E_BADFORMAT},
      {"a clone past the table", Fixture(nullptr, 16000, 1), XXX_E_BADFORMAT},
      {"a produce check byte of 2", [&] {
         std::vector<BYTE> bytes = fixture;
         bytes[at.produceCheck] = 2;
         return bytes;
       }(), XXX_E_BADFORMAT},
      {"a byte after the end marker", after, XXX_E_BADFORMAT},
      {"no end marker", std::vector<BYTE>(fixture.begin(), fixture.end() - 4), XXX_E_STREAMREAD},
      {"cut in the version", std::vector<BYTE>(fixture.begin(), fixture.begin() + 2), XXX_E_STREAMREAD},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(ReadEntry(fixture), XXX_OK);
    EXPECT_EQ(ReadEntry(c.bytes), c.code);
    EXPECT_TRUE(HolderSlots().empty());
  }
  // Every cut of the entry is refused; none leaves a holder.
  for (std::size_t size = 0; size < fixture.size(); ++size) {
    const DWORD code = ReadEntry(std::vector<BYTE>(fixture.begin(), fixture.begin() + static_cast<std::ptrdiff_t>(size)));
    ASSERT_TRUE(code == XXX_E_STREAMREAD || code == XXX_E_BADFORMAT) << size << " " << std::hex << code;
    ASSERT_TRUE(HolderSlots().empty()) << size;
  }
}

}  // namespace
