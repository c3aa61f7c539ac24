// The frame checksums: the 18 pairs, the ring of the last 100 gatherings,
// the check value the peers compare, the out-of-sync dump and the replay
// records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/objects/VirtualClassType.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/system/XxxSystem.h"
#include "gameserver/server/GSReplay.h"
#include "gameserver/server/GameServerCrc.h"
#include "world/attributes/control/AttributeTarget.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/Entity.h"

namespace {

struct SCrcSeenOutput {
  std::string name;
  std::string data;
};
// Shared by the whole file because the sink is a plain function. SetUp empties it, and a test that
// makes a second dump has to empty it first, since DumpText accepts exactly one dump.
std::vector<SCrcSeenOutput> g_CrcSeen;
// Builds the text from pointer and size, so the block needs no terminating zero and the recording
// stays valid after the log has dropped its own memory.
BYTE CrcRecordingSink(void*, const char* name, const CXxxMemBlock& data, bool) {
  g_CrcSeen.push_back({name, std::string(static_cast<const char*>(data.data), data.size)});
  return 1;
}

// Symmetric by construction: 0 for a player and himself, 1 between players 1 and 2 in either
// direction, 2 for other pairs. So (2, 1) gives 1 and (2, 3) gives 2, which the dump test expects
// to read as neutral and enemy.
LONG CrcTestRelation(int player, int other) {
  if (player == other) return 0;
  return (player == 1 && other == 2) || (player == 2 && other == 1) ? 1 : 2;
}

// Walks the log's linked outputs and compares names by content, so it tells whether an output is
// still attached at this moment, not whether it ever existed.
bool CrcLogHasOutput(const char* name) {
  for (const SXxxLogOutput* o = XxxStaticSystem().log.firstOutput; o != nullptr; o = o->next)
    if (std::strcmp(o->name, name) == 0) return true;
  return false;
}

// The ring part of a dump: each record as the log writes its lines.
std::string CrcRingText(const std::vector<std::pair<DWORD, std::vector<DWORD>>>& records) {
  std::string text;
  char line[96];
  for (const auto& [frame, values] : records) {
    // The frame is a DWORD but is printed signed, as the expected text has it: 0xFFFFFFF0 would
    // read -16. The check values below are treated the same way.
    std::snprintf(line, sizeof line, "------ Frame %d -----\r\n", static_cast<int>(frame));
    text += line;
    // Indexes values without a check, so a record passed in needs at least kCrcCount entries.
    for (int i = 0; i < GameServerCrc::kCrcCount; ++i) {
      std::snprintf(line, sizeof line, "Crc: %s  value: %d\r\n", GameServerCrc::GetCrcTypeName(BYTE(i)),
                    static_cast<int>(values[i]));
      text += line;
    }
    // The empty line closes a record. The failing-dump test relies on it when it compares the very
    // end of the text.
    text += "\r\n";
  }
  return text;
}

// A move controller whose out-of-sync dump fails.
class CCrcFailingMove : public CAMove {
 public:
  using CAMove::CAMove;
  // Throws before it appends anything, so a dump that reaches this controller stops with the ring
  // as the last thing written.
  void OutOfSyncDump(CXxxString&) override { throw CXxxException(XXX_E_STREAMREAD); }
};

class GameServerCrcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log belongs to the process, not to the fixture. It is reset and the recordings are
    // emptied before the sink is added, so that nothing from an earlier test is counted here.
    XxxStaticSystem().log.TearDown();
    g_CrcSeen.clear();
    XxxAddLogSink(&CrcRecordingSink, nullptr);
    // A static that tests overwrite with 5 or 7; TearDown puts the saved value back so that later
    // tests do not compute with it.
    m_dwSavedTargetId = CAttributeTarget::m_stdwId;
  }
  void TearDown() override {
    // The reader is set for the class, not for one object, and would otherwise stay in place for
    // the next test.
    GameServerCrc::SetRelationReader(nullptr);
    CAttributeTarget::m_stdwId = m_dwSavedTargetId;
    // The sink is removed before the log goes down, so whatever that teardown hands out is no
    // longer recorded.
    XxxRemoveLogSink(&CrcRecordingSink, nullptr);
    XxxStaticSystem().log.TearDown();
  }
  GameServerCrc* Crc() { return w.Server()->m_pGameServerCrc; }
  // The frame has to be set before Think, which decides by it whether to gather: the tests see a
  // gathering at 30, 60 and 90 but none at 31.
  void GatherAt(LONG frame) {
    w.SetFrame(frame);
    Crc()->Think();
  }
  // The one dump the sinks received.
  std::string DumpText() {
    // Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value. With no
    // dump the text comes back empty and the caller runs on; with several, the last one wins and
    // the count check fails.
    std::string text;
    int count = 0;
    for (const auto& seen : g_CrcSeen) {
      if (seen.name != GameServerCrc::kDumpLogName) continue;
      text = seen.data;
      ++count;
    }
    EXPECT_EQ(count, 1);
    return text;
  }

  // As a member the world is built before SetUp and destroyed after TearDown, so the log is torn
  // down on both occasions while the world is alive.
  CAttributeTestWorld w;
  DWORD m_dwSavedTargetId = 0;
};

TEST_F(GameServerCrcTest, NamesOfTheIndexes) {
  // The valid indexes end at 17, so 18 is the first to get the fallback name and 255 the largest a
  // BYTE can carry.
  const std::pair<int, const char*> cases[] = {{0, "AttributeContainer"},   {1, "InGameAnimAttributeContainer"},
                                               {2, "AutoTarget"},           {3, "Random"},
                                               {4, "CommandContainer"},     {6, "GSCommandContainer"},
                                               {13, "CrcOnHarvest"},        {14, "CrcSyncOp"},
                                               {17, "CrcGameSpeedControl"}, {18, "UnKnown CRC type!!"},
                                               {255, "UnKnown CRC type!!"}};
  for (const auto& [index, name] : cases) EXPECT_STREQ(GameServerCrc::GetCrcTypeName(BYTE(index)), name) << index;
}

TEST_F(GameServerCrcTest, PairsComeFromTheControllersTheStreamAndTheCommands) {
  struct SCase {
    AttributeControl* controller;
    int index;
  };
  const SCase cases[] = {{g_pCAMove, GameServerCrc::kCrcMove},         {g_pCAAttack, GameServerCrc::kCrcAttack},
                         {g_pCAGarrison, GameServerCrc::kCrcGarrison}, {g_pCAOnGarrison, GameServerCrc::kCrcOnGarrison},
                         {g_pCABuild, GameServerCrc::kCrcBuild},       {g_pCAHarvest, GameServerCrc::kCrcHarvest},
                         {g_pCAOnGather, GameServerCrc::kCrcOnHarvest}, {g_pCASight, GameServerCrc::kCrcSight},
                         {g_pAArea, GameServerCrc::kCrcArea}};
  // Gives every controller its own two words, so that a pair filled from the wrong controller or
  // with its halves swapped is noticed. For i = 1, the attack controller, the words are 0x1001 and
  // 0x21 and the pair must be 0x0000002100001001.
  for (int i = 0; i < 9; ++i) {
    cases[i].controller->m_dwCheckLow = 0x1000u + DWORD(i);
    cases[i].controller->m_dwCheckHigh = 0x20u + DWORD(i);
  }
  GatherAt(30);
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(Crc()->GetPair(cases[i].index), (ULONGLONG(0x20u + i) << 32) | (0x1000u + i)) << cases[i].index;
  // Pairs 2 and 17 have no controller of their own here: both carry the attack controller's value.
  EXPECT_EQ(Crc()->GetPair(GameServerCrc::kCrcAutoTarget), Crc()->GetPair(GameServerCrc::kCrcAttack));
  EXPECT_EQ(Crc()->GetPair(GameServerCrc::kCrcGameSpeedControl), Crc()->GetPair(GameServerCrc::kCrcAttack));
  // The stream's pointer is a single DWORD, so the upper half of this pair has to be 0.
  EXPECT_EQ(Crc()->GetPair(GameServerCrc::kCrcRandom), CSyncRand::st_Global.m_dwPointer);
  EXPECT_EQ(Crc()->GetPair(GameServerCrc::kCrcSyncOp), 0u);
  const CommandContainer* commands = w.Server()->GetCommandContainer();
  // The expected value is the container's own CRC plus 30, the number of the frame gathered just
  // above.
  EXPECT_EQ(Crc()->GetPair(GameServerCrc::kCrcCommandContainer), commands->GetCrc() + 30);

  // Pair 17 follows pair 8 at every gathering; frames off the cadence
  // gather nothing.
  g_pCAAttack->m_dwCheckLow = 0xDEAD;
  // The controller's new word must not show yet: pair 8 keeps 0x1001 and the count of gatherings
  // stays at 1. Only frame 60 picks up 0xDEAD.
  GatherAt(31);
  EXPECT_EQ(Crc()->GetPair(GameServerCrc::kCrcAttack) & 0xFFFFFFFFu, 0x1001u);
  EXPECT_EQ(Crc()->GetGatherings(), 1u);
  GatherAt(60);
  EXPECT_EQ(Crc()->GetPair(GameServerCrc::kCrcAttack) & 0xFFFFFFFFu, 0xDEADu);
  EXPECT_EQ(Crc()->GetPair(GameServerCrc::kCrcGameSpeedControl), Crc()->GetPair(GameServerCrc::kCrcAttack));
}

TEST_F(GameServerCrcTest, OnlyTheContainerThatRanLastChangesItsPair) {
  // A non-zero id makes a computation visible in the value; with 0 added, a container that ran
  // could look like one that did not.
  CAttributeTarget::m_stdwId = 5;  // every computation adds it
  w.Main()->MakeCurrent();
  // Read before the first gathering, so the difference of exactly 5 below shows that one gathering
  // computes once and not twice.
  const ULONGLONG before = w.Main()->GetCheckValue();
  GatherAt(30);
  const ULONGLONG main1 = Crc()->GetPair(0);
  // One computation per gathering (no unit has Move data here).
  EXPECT_EQ(main1, before + 5);
  // Off the cadence the container's own value stays put too, so Think skips the computation itself
  // and not just the copying into the pair.
  GatherAt(31);
  EXPECT_EQ(w.Main()->GetCheckValue(), main1);
  EXPECT_EQ(Crc()->GetPair(1), 0u);
  // The world stops for an in-game animation.
  w.InGame()->MakeCurrent();
  // From here the current container decides: gathering computes the in-game one, while the main
  // one's pair is written again with its old value.
  GatherAt(60);
  EXPECT_EQ(Crc()->GetPair(0), main1);
  const ULONGLONG anim1 = Crc()->GetPair(1);
  EXPECT_NE(anim1, 0u);
  GatherAt(90);
  EXPECT_EQ(Crc()->GetPair(0), main1);
  EXPECT_NE(Crc()->GetPair(1), anim1);
  // Taken after the second animation gathering, as the value that must survive once the main
  // container is current again.
  const ULONGLONG anim2 = Crc()->GetPair(1);
  // Afterwards the other way round.
  w.Main()->MakeCurrent();
  GatherAt(120);
  EXPECT_NE(Crc()->GetPair(0), main1);
  EXPECT_EQ(Crc()->GetPair(1), anim2);
}

TEST_F(GameServerCrcTest, FrameCheckValueIsTheWrappingSumOfTheWords) {
  EXPECT_EQ(Crc()->GetFrameCheckValue(), 0u);
  // Chosen to overflow: 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, so a sum kept in a wider type
  // or one that saturates would differ.
  g_pCAMove->m_dwCheckLow = 0xFFFFFFF0u;
  g_pCAMove->m_dwCheckHigh = 0x20u;
  g_pCAAttack->m_dwCheckLow = 0x10u;  // pairs 2, 8 and 17
  g_pCAAttack->m_dwCheckHigh = 1u;
  GatherAt(30);
  // Starts at 0x10 from the move words plus 3 * 0x11 = 0x33 from the attack words, which count
  // three times, so 0x43 before the other pairs are added.
  DWORD expected = 0xFFFFFFF0u + 0x20u + 3 * (0x10u + 1u);
  // The fourteen indexes not covered by the line above. Their values are not fixed by this test,
  // so they are read back and only the way of summing is checked.
  for (int i : {0, 1, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16}) {
    const ULONGLONG pair = Crc()->GetPair(i);
    // Low and high word are added as two separate 32-bit numbers; a carry out of the low word does
    // not reach the high one.
    expected += DWORD(pair) + DWORD(pair >> 32);
  }
  EXPECT_EQ(Crc()->GetFrameCheckValue(), expected);
}

TEST_F(GameServerCrcTest, FreshRingDumpsHundredZeroRecords) {
  for (int i = 0; i < GameServerCrc::kRingSize; ++i) {
    EXPECT_EQ(Crc()->GetRecord(i).frame, 0u);
    for (const auto& pair : Crc()->GetRecord(i).pairs) EXPECT_EQ(pair[0] | pair[1], 0u);
  }
  Crc()->WriteOutOfSyncDump(0);
  const std::string text = DumpText();
  // A ring that was never written still dumps in full: 100 records of frame 0 with 18 zero values,
  // not an empty section.
  const std::string ring = CrcRingText(std::vector(100, std::make_pair(DWORD(0), std::vector<DWORD>(18, 0))));
  EXPECT_NE(text.find(ring), std::string::npos);
  // Searches on from the end of the expected block, so a 101st record would be found.
  EXPECT_EQ(text.find("------ Frame", text.find(ring) + ring.size()), std::string::npos);
}

TEST_F(GameServerCrcTest, RingKeepsTheLastHundredGatheringsOldestFirst) {
  // One gathering more than the ring holds. The move word carries the number of its gathering,
  // which identifies a record in the text apart from its frame.
  for (int k = 1; k <= 101; ++k) {
    g_pCAMove->m_dwCheckLow = DWORD(k);
    GatherAt(30 * k);
  }
  // The index is the next slot to write: 101 gatherings leave it at 101 - 100 = 1. That slot holds
  // the oldest record, number 2 from frame 60, so the dump has to start there and wrap round to
  // slot 0.
  EXPECT_EQ(Crc()->GetRingIndex(), 1);
  Crc()->WriteOutOfSyncDump(0);
  const std::string text = DumpText();
  const size_t first = text.find("------ Frame");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(text.compare(first, 23, "------ Frame 60 -----\r\n"), 0);
  // The line end belongs to the search text; without it "value: 2" would also match 20 or 21.
  EXPECT_NE(text.find("Crc: CrcMove  value: 2\r\n", first), std::string::npos);
  const size_t last = text.rfind("------ Frame");
  EXPECT_EQ(text.compare(last, 25, "------ Frame 3030 -----\r\n"), 0);
  EXPECT_NE(text.find("Crc: CrcMove  value: 101\r\n", last), std::string::npos);
  // The closing dashes matter: "Frame 30" alone would also match frames 300 and 3030, which are in
  // the ring.
  EXPECT_EQ(text.find("------ Frame 30 -----"), std::string::npos);
}

// The whole dump of a small game against its expected text.
TEST_F(GameServerCrcTest, DumpOfAFixtureGame) {
  SEntity* soldier = w.Spawn(TT_SOLDIER, 10, 12, 1);
  SEntity* worker = w.Spawn(TT_WORKER, 20, 22, 2);
  ASSERT_NE(soldier, nullptr);
  ASSERT_NE(worker, nullptr);
  // Both amounts are exact in binary, so their decimal text and their bit patterns can be written
  // out: 150.5 is 0x43168000 and -0.25 is 0xbe800000.
  g_aPlayerRecords[1].afResources[0] = 150.5f;
  g_aPlayerRecords[2].afResources[3] = -0.25f;
  GameServerCrc::SetRelationReader(&CrcTestRelation);
  CAttributeTarget::m_stdwId = 7;
  w.Main()->MakeCurrent();
  g_pCAMove->m_dwCheckLow = 0x1234;
  GatherAt(90);
  // The dump runs during an in-game animation: the entities' dumps make
  // their (main) container current, the animation's is current again
  // afterwards.
  w.InGame()->MakeCurrent();
  EXPECT_EQ(Crc()->WriteOutOfSyncDump(0x1), 0x13F81u);
  EXPECT_EQ(g_pCurrentAttributeContainer, w.InGame());

  // The expected text is built after the dump from the same live state. That works only while
  // nothing steps the game in between, since the random pointer and the command CRC would move on.
  std::string expected = "\n GameServer frame 90\n random num: " + std::to_string(CSyncRand::st_Global.m_dwPointer) +
                         "\n CAttributeTarget::m_stdwId: 7\n Arhive Crc: \n\n GameServerCommands ";
  const CommandContainer* commands = w.Server()->GetCommandContainer();
  // The command part comes from the control's own dump routine, so this test fixes its place in
  // the text and the CRC handed to it, not its wording.
  commands->GetControl()->OutOfSyncDump(expected, commands->GetCrc());
  expected += "\n\n";
  for (int slot = 0; slot < 15; ++slot) {
    for (int r = 0; r < 4; ++r) {
      const char* amount = "0.000000 (0x0)";
      if (slot == 1 && r == 0) amount = "150.500000 (0x43168000)";
      if (slot == 2 && r == 3) amount = "-0.250000 (0xbe800000)";
      expected += "\nresource for player " + std::to_string(slot) + "resid " + std::to_string(r) + " amount " + amount;
    }
    // Fifteen by fifteen slots with three lines for each combination, a player with himself
    // included: 675 lines.
    for (int other = 0; other < 15; ++other) {
      const int relation = CrcTestRelation(slot, other);
      // No space follows the second number, so the line reads "Relation 2 to 1player is allied".
      // The dump is compared byte for byte, so this must stay.
      const std::string head = "\nRelation " + std::to_string(slot) + " to " + std::to_string(other);
      expected += head + "player is allied: " + (relation == 0 ? "1" : "0");
      expected += head + "player is neutral: " + (relation == 1 ? "1" : "0");
      expected += head + "player is enemy: " + (relation == 2 ? "1" : "0");
    }
  }
  std::vector<std::pair<DWORD, std::vector<DWORD>>> records;
  // The only gathering went into slot 0 and left the index at 1, so the dump runs through the 99
  // untouched slots first and shows slot 0 last.
  for (int i = 1; i < 100; ++i) records.push_back({0, std::vector<DWORD>(18, 0)});
  std::vector<DWORD> gathered(18);
  // The ring text prints only the low word of a pair; the high words are kept in the record but do
  // not appear in the dump.
  for (int i = 0; i < 18; ++i) gathered[i] = Crc()->GetRecord(0).pairs[i][0];
  EXPECT_EQ(gathered[GameServerCrc::kCrcMove], 0x1234u);
  records.push_back({90, gathered});
  expected += CrcRingText(records);
  // The order is part of the format. The sight controller has a pair in the checksums but no
  // section here.
  for (AttributeControl* c : std::initializer_list<AttributeControl*>{g_pCAMove, g_pAArea, g_pCAAttack, g_pCAGarrison,
                                                                      g_pCAOnGarrison, g_pCABuild, g_pCAHarvest,
                                                                      g_pCAOnGather}) {
    CXxxString part;
    c->OutOfSyncDump(part);
    // GetText can be null when a controller wrote nothing, and appending a null pointer to a
    // std::string is undefined.
    expected += part.GetText() != nullptr ? part.GetText() : "";
  }
  const std::string stars(82, '*');
  expected += "\n" + stars + "\n" + stars + "\n*" + std::string(80, ' ') + "*" +
              "\n*                                    EntityList                                  *" + "\n*" +
              std::string(80, ' ') + "*" + "\n" + stars + "\n" + stars;
  // Walks the slots afresh after the dump, so no entity may be spawned or released between the
  // dump and this loop.
  SEntitySlotIterator slots(nullptr);
  int listed = 0;
  while (SEntity* e = slots.Next()) {
    expected += "\n" + std::string(77, '-') + "\n\nEntityDump ";
    e->Dump(expected);
    ++listed;
  }
  // Guards against an empty loop, with which the comparison below would prove nothing about the
  // entities.
  EXPECT_GE(listed, 3);  // the map entity, the player entities, the two units
  const std::string text = DumpText();
  EXPECT_EQ(text, expected);
  // Pinned pieces of it.
  EXPECT_NE(text.find("\nresource for player 1resid 0 amount 150.500000 (0x43168000)\nresource for player 1resid 1"),
            std::string::npos);
  // Literal text, because the expected string above comes from similar code and could share a
  // mistake with the dump.
  EXPECT_NE(text.find("\nRelation 2 to 1player is allied: 0\nRelation 2 to 1player is neutral: 1\nRelation 2 to "
                      "1player is enemy: 0"),
            std::string::npos);
  EXPECT_NE(text.find("\nEntityDump "), std::string::npos);
}

TEST_F(GameServerCrcTest, DumpOutputLeavesTheLogWhenTheDumpEnds) {
  XxxLog("before");
  Crc()->WriteOutOfSyncDump(0);
  // The dump's own output exists only while the dump is written; the main log's output stays
  // attached.
  EXPECT_FALSE(CrcLogHasOutput(GameServerCrc::kDumpLogName));
  EXPECT_TRUE(CrcLogHasOutput("Debug.log"));
  XxxLog("a later line");
  const std::string text = DumpText();
  EXPECT_EQ(text.find("a later line"), std::string::npos);
  // The dump begins with its header, so the line logged before it was not carried over.
  EXPECT_EQ(text.compare(0, 18, "\n GameServer frame"), 0);
  // The main log got the ring lines as well; flushing it later hands out
  // Debug.log and no second dump.
  g_CrcSeen.clear();
  XxxFlushLog();
  ASSERT_EQ(g_CrcSeen.size(), 1u);
  EXPECT_EQ(g_CrcSeen[0].name, "Debug.log");
  EXPECT_NE(g_CrcSeen[0].data.find("------ Frame 0 -----\r\n"), std::string::npos);
  EXPECT_NE(g_CrcSeen[0].data.find("a later line"), std::string::npos);
}

TEST_F(GameServerCrcTest, FailingDumpKeepsWhatItWroteAndStillLeavesTheLog) {
  // Read before the failing controller is constructed, so the pointer put back later is the
  // world's own whatever the constructor does.
  CAMove* real = g_pCAMove;
  CCrcFailingMove failing(w.Main());
  g_pCAMove = &failing;
  DWORD code = 0;
  // The exception leaves WriteOutOfSyncDump and is caught here so that the global is put back
  // while the local controller still exists. If nothing were thrown, code would stay 0 and the
  // check below would fail.
  try {
    Crc()->WriteOutOfSyncDump(0);
  } catch (CXxxException& e) {
    code = e.GetCode();
  }
  g_pCAMove = real;
  EXPECT_EQ(code, XXX_E_STREAMREAD);
  EXPECT_FALSE(CrcLogHasOutput(GameServerCrc::kDumpLogName));
  const std::string text = DumpText();
  EXPECT_EQ(text.compare(0, 18, "\n GameServer frame"), 0);
  // The ring stands directly before the move controller's section, so the text must end with the
  // last value line of the last record. It is 0 because nothing was gathered.
  const std::string ringTail = "Crc: CrcGameSpeedControl  value: 0\r\n\r\n";
  // The subtraction below is unsigned and would wrap on a shorter text, making substr throw.
  ASSERT_GE(text.size(), ringTail.size());
  EXPECT_EQ(text.substr(text.size() - ringTail.size()), ringTail);
  EXPECT_EQ(text.find("EntityList"), std::string::npos);
}

TEST_F(GameServerCrcTest, DumpWritesWhatItCanWithoutControllersOrEntities) {
  SEntity* stray = w.Spawn(TT_SOLDIER, 10, 12, 1);
  ASSERT_NE(stray, nullptr);
  // A record whose container is none of this game's gets its id only.
  void* container = stray->pContainer;
  // Any address that is none of the game's containers will do. There is no container behind it, so
  // the dump may compare the pointer but not follow it.
  int otherGame = 0;
  stray->pContainer = &otherGame;
  // The three globals have different pointer types; the casts let one loop clear them and put them
  // back.
  AttributeControl** globals[] = {reinterpret_cast<AttributeControl**>(&g_pCAMove),
                                  reinterpret_cast<AttributeControl**>(&g_pAArea),
                                  reinterpret_cast<AttributeControl**>(&g_pCAAttack)};
  AttributeControl* saved[3];
  for (int i = 0; i < 3; ++i) {
    saved[i] = *globals[i];
    *globals[i] = nullptr;
  }
  Crc()->WriteOutOfSyncDump(0);
  // Put back before the first check, so no failing assertion can leave the globals null for the
  // world's teardown.
  for (int i = 0; i < 3; ++i) *globals[i] = saved[i];
  std::string text = DumpText();
  EXPECT_EQ(text.find("attributeControl Move"), std::string::npos);
  // The garrison controller comes after the cleared ones, so finding it shows that a null
  // controller is skipped and does not end the dump.
  EXPECT_NE(text.find("attributeControl Garrison"), std::string::npos);
  std::string id;
  stray->Id.Print(id);
  EXPECT_NE(text.find("\nEntityDump " + id), std::string::npos);
  // The id is present but not followed by the owner line with which the entity's details would
  // begin.
  EXPECT_EQ(text.find("\nEntityDump " + id + "\n  Owner"), std::string::npos);
  stray->pContainer = container;

  // No entity table: the frame of the list and nothing after it.
  CEntityManager* manager = g_pEntityManager;
  g_pEntityManager = nullptr;
  // The first dump has to go, because DumpText expects a single one.
  g_CrcSeen.clear();
  Crc()->WriteOutOfSyncDump(0);
  // Restored before the ASSERT below, which would leave the test at once and keep the manager
  // null.
  g_pEntityManager = manager;
  text = DumpText();
  const std::string frame = "\n" + std::string(82, '*') + "\n" + std::string(82, '*');
  ASSERT_GE(text.size(), frame.size());
  EXPECT_EQ(text.substr(text.size() - frame.size()), frame);
}

// ---- the replay records --------------------------------------------------

std::vector<BYTE> CrcNodeFixture() {
  // frame 0x01020304, then the words 0x100 + i.
  std::vector<BYTE> bytes = {0x04, 0x03, 0x02, 0x01};
  // Words are little-endian: for i = 17 the bytes are 11 01 00 00, that is 0x111. With the four
  // frame bytes this makes 4 + 18 * 4 = 76.
  for (int i = 0; i < 18; ++i) {
    const BYTE word[4] = {BYTE(i), 0x01, 0x00, 0x00};
    bytes.insert(bytes.end(), word, word + 4);
  }
  return bytes;
}

TEST(GSReplayNode, WritesAndReadsItsSeventySixBytes) {
  const std::vector<BYTE> fixture = CrcNodeFixture();
  ASSERT_EQ(fixture.size(), 76u);
  CGSReplay::CNode node;
  node.m_dwFrame = 0x01020304;
  for (int i = 0; i < 18; ++i) node.m_adwWords[i] = 0x100u + DWORD(i);
  CXxxDArrayBase array;
  CXxxMemStream out(CXxxMemStream::kModeWrite, &array);
  // SaveObject puts a four-byte class index in front of the node's own data, hence 80 bytes in the
  // array and the offset of 4 in the comparisons.
  CVirtualClassType::SaveObject(&node, out);
  ASSERT_EQ(array.count, 80);
  DWORD id = 0;
  std::memcpy(&id, array.items, 4);
  // Compared with a lookup by name, since the index depends on which classes are registered and is
  // no fixed number.
  EXPECT_EQ(id, g_VirtualClassTypes.FindIndex("CGSReplay::CNode"));
  EXPECT_EQ(std::vector<BYTE>(array.items + 4, array.items + 80), fixture);
  EXPECT_STREQ(node.GetClassName(), "CGSReplay::CNode");

  // Takes over the index just written, so loading finds the class whatever its number, and adds
  // the hand-made bytes rather than the saved ones.
  std::vector<BYTE> stored(array.items, array.items + 4);
  stored.insert(stored.end(), fixture.begin(), fixture.end());
  CXxxMemStream in;
  in.Open(3, DWORD(stored.size()), stored.data());
  CGSReplay::CNode* loaded = CVirtualClassType::LoadObjectAs<CGSReplay::CNode>(in);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->m_dwFrame, 0x01020304u);
  for (int i = 0; i < 18; ++i) EXPECT_EQ(loaded->m_adwWords[i], 0x100u + DWORD(i)) << i;
  // Nothing may remain: in a longer stream the next object would otherwise be read from the wrong
  // place.
  EXPECT_EQ(in.GetRemaining(), 0u);
  // The loaded object belongs to the caller, who has to delete it.
  loaded->Delete();

  // One byte short: the stream's read error, and nothing is left behind.
  stored.pop_back();
  CXxxMemStream shortIn;
  shortIn.Open(3, DWORD(stored.size()), stored.data());
  DWORD code = 0;
  try {
    CVirtualClassType::LoadObjectAs<CGSReplay::CNode>(shortIn);
  } catch (CXxxException& e) {
    code = e.GetCode();
  }
  EXPECT_EQ(code, XXX_E_STREAMREAD);
}

TEST(GSReplayNode, ListWritesNoEntryAndLoadsWithoutOne) {
  CGSReplay replay;
  // Record adds no node, so the list stays empty and Save has nothing to return.
  replay.Record();
  EXPECT_EQ(replay.GetCount(), 0);
  EXPECT_TRUE(replay.Save().empty());  // so the game file gets no "GSReplay.bin"
  // A null pointer with size 0 is accepted and leaves the list empty, which is the case of a game
  // file without this entry.
  replay.Load(nullptr, 0);
  EXPECT_EQ(replay.GetCount(), 0);
  EXPECT_STREQ(CGSReplay::kEntryName, "GSReplay.bin");
}

}  // namespace
