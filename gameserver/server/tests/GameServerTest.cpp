// The game server object: its frame, components, save and load, in-game
// animations, crash handling and the per-game globals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ai/AIPlayerHolder.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/system/XxxSystem.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/players/PlayerResources.h"
#include "gameserver/players/PlayerStatistics.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerComponent.h"
#include "gameserver/server/GameServerDebug.h"
#include "gameserver/server/tests/GameServerTestSupport.h"
#include "platform/win32/Win32Time.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/control/AttributeTarget.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityQuery.h"
#include "world/worldgrid/GameEntityGrid.h"

namespace {

std::vector<std::string> g_Trace;
void Record(const char* step, int value) { g_Trace.push_back(std::string(step) + ":" + std::to_string(value)); }

class Server : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlayerRecords();
    ASSERT_EQ(NGameServerGlobals::Init(), 0u);
    ASSERT_EQ(CSyncRand::st_LoadFromBytes(MakeSyncRandFile(100, 1000).data(), 8 + 400), 0u);
    CSyncRand::st_Global.IniMode(0, 0, 0);
    m_pServer = new GameServer("GameServerMain", nullptr, 0, nullptr);
    g_Trace.clear();
  }
  void TearDown() override {
    g_pfnGSFrameTrace = nullptr;
    delete m_pServer;
    NGameServerGlobals::Release();
    ResetPlayerRecords();
  }
  // Loads "GameServer.bin" bytes into the server: the code of the
  // exception the load throws, 0 when it throws none.
  DWORD LoadCode(const std::vector<BYTE>& bytes) {
    DWORD code = 0;
    ReadBytes(bytes, CXxxMemStream::kModeReadCreate, [&](CXxxMemStream& reader) {
      try {
        m_pServer->Serialize(reader);
      } catch (CXxxException& e) {
        code = e.GetCode();
      }
    });
    return code;
  }
  GameServer* m_pServer = nullptr;
};

TEST_F(Server, ThreeFramesAfterConstruction) {
  EXPECT_EQ(g_pGameServer, m_pServer);
  EXPECT_EQ(m_pServer->m_iServerFrame, 1);
  EXPECT_EQ(m_pServer->m_iTotalFrames, 1);
  g_pfnGSFrameTrace = &Record;
  for (int i = 0; i < 3; ++i) m_pServer->Think();
  EXPECT_EQ(m_pServer->m_iServerFrame, 4);
  EXPECT_EQ(m_pServer->m_iGameTime, 99);
  EXPECT_EQ(m_pServer->m_iFrameCount, 3);
  EXPECT_EQ(m_pServer->m_iTotalFrames, 4);
  EXPECT_EQ(m_pServer->m_iTotalGameTime, 99);
  EXPECT_EQ(XxxGetGameServerFrame(), 4u);
  // The grid flush runs once, on frame 1, before the counters move.
  ASSERT_GE(g_Trace.size(), 3u);
  EXPECT_EQ(g_Trace[0], "FlushGrids:1");
  EXPECT_EQ(g_Trace[1], "WeatherSettings:1");
  EXPECT_EQ(g_Trace[2], "Advance:2");
  EXPECT_EQ(std::count(g_Trace.begin(), g_Trace.end(), "FlushGrids:1"), 1);
}

TEST_F(Server, FrameRates) {
  struct Case {
    DWORD set, fps, ms;
    ULONGLONG length;
  } cases[] = {{0, 30, 33, 33333}, {30, 30, 33, 33333}, {1, 1, 1000, 1000000}, {60, 60, 16, 16666}, {1000, 1000, 1, 1000}};
  for (const Case& c : cases) {
    m_pServer->SetFrameRate(c.set);
    EXPECT_EQ(m_pServer->m_iFramesPerSecond, c.fps);
    EXPECT_EQ(m_pServer->m_iFrameMs, c.ms);
    EXPECT_EQ(m_pServer->m_i64FrameLength, c.length);
  }
  m_pServer->SetFrameRate(60);
  m_pServer->Think();
  EXPECT_EQ(m_pServer->m_iGameTime, 33);
}

TEST_F(Server, TheFrameStepsInOrderWithTheirRemainders) {
  CAIPlayerHolder holders[15] = {{0, nullptr}, {1, nullptr}, {2, nullptr}, {3, nullptr}, {4, nullptr},
                                 {5, nullptr}, {6, nullptr}, {7, nullptr}, {8, nullptr}, {9, nullptr},
                                 {10, nullptr}, {11, nullptr}, {12, nullptr}, {13, nullptr}, {14, nullptr}};
  for (int slot : {0, 3, 4, 12, 13, 14}) g_aPlayerRecords[slot].pAIHolder = &holders[slot];
  g_aPlayerRecords[3].ucKind = kSpecialPlayerKindA;
  g_aPlayerRecords[4].ucKind = kSpecialPlayerKindB;
  m_pServer->Think();  // frame 2
  g_pfnGSFrameTrace = &Record;
  m_pServer->Think();  // runs as frame 3
  // The player control and the trigger component thought at frame 2 and
  // sleep 30 frames.
  const std::vector<std::string> frame3 = {
      "Advance:3", "SiteWaiter:3", "Physics:3", "Chess:3", "SuperWeapons:3", "Measure:3",
      "EntityContainer:0", "CommandContainer:0", "GSMapControl:0", "AttributeContainer:0",
      "ServerSide:0", "GameServerDebug:0", "GameServerCrc:0", "IPathFinder:0", "MorphQueue:3", "Global:3",
      "AI:12", "AI:13", "AI:0"};
  EXPECT_EQ(g_Trace, frame3);
  // Frames 11 and 12: the "Other" step on remainder 1, the path-finder list
  // on remainder 2 of the new frame.
  while (m_pServer->m_iServerFrame < 11) m_pServer->Think();
  g_Trace.clear();
  m_pServer->Think();  // 11 -> 12
  const std::vector<std::string> head = {"WeatherSettings:11", "Advance:12", "SiteWaiter:12", "PathFinderControl:12",
                                         "Physics:12"};
  ASSERT_GE(g_Trace.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(g_Trace.begin(), g_Trace.begin() + 5), head);
  EXPECT_EQ(holders[12].m_dwThinks, 11u);  // frames 2 to 12
  EXPECT_EQ(holders[3].m_dwThinks, 0u);
  EXPECT_EQ(holders[14].m_dwThinks, 0u);
}

TEST_F(Server, PlayerControlRunsEveryThirtiethFrame) {
  g_pfnGSFrameTrace = &Record;
  std::vector<LONG> runs;
  for (int i = 0; i < 100; ++i) {
    g_Trace.clear();
    m_pServer->Think();
    if (std::find(g_Trace.begin(), g_Trace.end(), "GSPlayerControl:0") != g_Trace.end()) runs.push_back(m_pServer->m_iServerFrame);
  }
  EXPECT_EQ(runs, (std::vector<LONG>{2, 32, 62, 92}));
}

TEST_F(Server, ComponentsAreMadeInOrderAndALateOneRunsLast) {
  const char* names[] = {"EntityContainer", "CommandContainer", "GSMapControl", "GSPlayerControl",
                         "ScenarioTriggers", "AttributeContainer", "AttributeContainer", "ServerSide",
                         "GameServerDebug", "GameServerCrc", "IPathFinder"};
  ASSERT_EQ(m_pServer->GetComponentCount(), 11);
  for (int i = 0; i < 11; ++i) EXPECT_STREQ(m_pServer->GetComponent(i)->GetName(), names[i]);
  EXPECT_EQ(m_pServer->m_pIngameAttributeContainer->GetState(), CThinker::IDLE);
  EXPECT_EQ(g_pCurrentAttributeContainer, m_pServer->m_pAttributeContainer);
  struct Late : GameServerComponent {
    explicit Late(GameServer* s) : GameServerComponent("Late", s) {}
    void Think() override {}
  };
  m_pServer->Think();
  new Late(m_pServer);  // the server deletes it with its components
  g_pfnGSFrameTrace = &Record;
  m_pServer->Think();
  auto late = std::find(g_Trace.begin(), g_Trace.end(), "Late:0");
  auto pathFinder = std::find(g_Trace.begin(), g_Trace.end(), "IPathFinder:0");
  ASSERT_NE(late, g_Trace.end());
  EXPECT_EQ(late, pathFinder + 1);
}

// The header of "GameServer.bin" as its layout gives it.
std::vector<BYTE> Header(DWORD fps, DWORD ms, LONG time, LONG frame, DWORD tick, float limit, float scale,
                         ULONGLONG length, LONG totalTime, LONG totalFrames) {
  std::vector<BYTE> bytes;
  auto put = [&](const void* p, std::size_t n) {
    bytes.insert(bytes.end(), static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + n);
  };
  put(&fps, 4), put(&ms, 4), put(&time, 4), put(&frame, 4), put(&tick, 4), put(&limit, 4), put(&scale, 4);
  put(&length, 8), put(&totalTime, 4), put(&totalFrames, 4);
  return bytes;
}

// A loaded server's players are the game's at once: what a player receives
// before the player control first runs again is counted in the loaded
// statistics (the control sleeps up to 30 frames as saved).
TEST_F(Server, ALoadedServersPlayersCountWhatTheyReceiveAtOnce) {
  for (int i = 0; i < 5; ++i) m_pServer->Think();
  SByteStream saved;
  {
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &saved.array);
    m_pServer->Serialize(writer);
  }
  delete m_pServer;
  m_pServer = new GameServer("GameServerMain", nullptr, 0, nullptr);
  ASSERT_EQ(GetPlayerStatisticsTarget(0), nullptr);
  ASSERT_EQ(LoadCode(saved.Bytes()), 0u);
  PlayerStatistics* statistics = m_pServer->m_pPlayerControl->m_apPlayers[0]->m_pStatistics;
  ASSERT_EQ(GetPlayerStatisticsTarget(0), statistics);
  const float before = statistics->m_afReceived[0];
  CPlayerResources::AddResource(g_aPlayerRecords[0], 0, 10.0f, kResourceFlagReceived, nullptr);
  EXPECT_EQ(statistics->m_afReceived[0], before + 10.0f);
}

TEST_F(Server, GameServerBinRoundTripsEveryFieldAndTheComponentsInOrder) {
  for (int i = 0; i < 5; ++i) m_pServer->Think();
  m_pServer->m_fFrameLimit = 7.5f;
  m_pServer->m_fTimeScale = 0.5f;
  m_pServer->m_dwStartTick = 0x01020304;
  m_pServer->m_pPlayerControl->m_apPlayers[3]->m_dwWord = 0xABCD;
  SByteStream saved;
  {
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &saved.array);
    m_pServer->Serialize(writer);
  }
  const std::vector<BYTE> bytes = saved.Bytes();
  // Object-id counters, then the header by its layout.
  const std::vector<BYTE> header = Header(30, 33, 165, 6, 0x01020304, 7.5f, 0.5f, 33333, 165, 6);
  ASSERT_GT(bytes.size(), 8 + header.size());
  EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 8, bytes.begin() + 8 + header.size()), header);
  // The command container's empty list (its end mark alone); the 15 player
  // objects follow in slot order: state, statistics history, word, think
  // count; later the two attribute containers, each with 28 empty controller
  // blocks of 8 zero bytes. The history holds its fixed fields (4 + 4 + 4 +
  // 4 + 1 + 48 bytes, the nine series counts and the research count), the
  // one army sample of the first 30 frames (28 bytes); saving takes no
  // sample of its own.
  const std::size_t commands = 8 + header.size();
  EXPECT_EQ(bytes[commands], 252);
  const std::size_t players = commands + 1;
  constexpr std::size_t kStatistics = 17 + 48 + 9 * 4 + 4 + 28;
  constexpr std::size_t kPlayer = 2 + kStatistics + 8;
  // Behind them the empty super-weapon list (its count), no blade stores
  // (their count), the switched-off
  // capture-the-flag rule (its settings, no forces, not running, the side
  // table), the weapons' pending hit amounts (the count 0: the test's
  // types carry no weapon) and the raise count.
  constexpr std::size_t kRules = 4 + 4 + 76 + 4 + 1 + 12 + 4 + 4;
  // The trigger component's section after the players: the calling rate,
  // 12 team bytes, 12 countdown floats, the empty running set's end, an
  // empty variable table (5,742 bytes), no campaign data items (a count of
  // 0) and the component's sleep (frames left, state).
  constexpr std::size_t kTriggers = 4 + 12 + 12 * 4 + 1 + 5742 + 4 + 2;
  ASSERT_EQ(bytes.size(), players + 15 * kPlayer + kTriggers + kRules + 2 * 28 * 8);
  EXPECT_EQ(bytes[players + 3 * kPlayer + 2 + kStatistics], 0xCD);

  delete m_pServer;
  m_pServer = new GameServer("GameServerMain", nullptr, 0, nullptr);
  ReadBytes(bytes, CXxxMemStream::kModeReadCreate, [&](CXxxMemStream& reader) {
    m_pServer->Serialize(reader);
    EXPECT_EQ(reader.GetRemaining(), 0u);
  });
  EXPECT_EQ(m_pServer->m_iServerFrame, 6);
  EXPECT_EQ(m_pServer->m_iGameTime, 165);
  EXPECT_EQ(m_pServer->m_iFrameCount, 0);
  EXPECT_EQ(m_pServer->m_iTotalFrames, 6);
  EXPECT_EQ(m_pServer->m_fFrameLimit, 7.5f);
  EXPECT_EQ(m_pServer->m_fTimeScale, 0.5f);
  EXPECT_EQ(m_pServer->m_dwStartTick, 0x01020304u);
  EXPECT_EQ(m_pServer->m_pPlayerControl->m_apPlayers[3]->m_dwWord, 0xABCDu);
  EXPECT_EQ(m_pServer->m_pPlayerControl->m_apPlayers[3]->m_dwThinkCount, 1u);
  // Saved again, the loaded server writes the bytes it was read from.
  SByteStream again;
  CXxxMemStream writer(CXxxMemStream::kModeWrite, &again.array);
  m_pServer->Serialize(writer);
  EXPECT_EQ(again.Bytes(), bytes);
}

// The last blocks hold one pending hit amount for each weapon hit element
// of the game's types and then the raise count: a count of amounts that is
// not the game's is refused.
TEST_F(Server, APendingHitAmountCountOtherThanTheGamesIsABadFormat) {
  SByteStream saved;
  {
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &saved.array);
    m_pServer->Serialize(writer);
  }
  std::vector<BYTE> bytes = saved.Bytes();
  ASSERT_GE(bytes.size(), 8u);
  // The test's types carry no weapon: the block is the count 0; no
  // skeleton was raised.
  ASSERT_EQ(std::vector<BYTE>(bytes.end() - 8, bytes.end()), (std::vector<BYTE>{0, 0, 0, 0, 0, 0, 0, 0}));
  for (const std::vector<BYTE>& tail : {std::vector<BYTE>{1, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0},
                                        std::vector<BYTE>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}}) {
    std::vector<BYTE> bad(bytes.begin(), bytes.end() - 8);
    bad.insert(bad.end(), tail.begin(), tail.end());
    EXPECT_EQ(LoadCode(bad), XXX_E_BADFORMAT);
  }
}

// The raise count goes with the game: a new server starts from 0, a loaded
// one goes on from the saved count.
TEST_F(Server, TheRaiseCountIsSavedWithTheGame) {
  EXPECT_EQ(m_pServer->m_dwRaiseCounter, 0u);
  m_pServer->m_dwRaiseCounter = 5;
  SByteStream saved;
  {
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &saved.array);
    m_pServer->Serialize(writer);
  }
  const std::vector<BYTE> bytes = saved.Bytes();
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(std::vector<BYTE>(bytes.end() - 4, bytes.end()), (std::vector<BYTE>{5, 0, 0, 0}));
  delete m_pServer;
  m_pServer = new GameServer("GameServerMain", nullptr, 0, nullptr);
  EXPECT_EQ(m_pServer->m_dwRaiseCounter, 0u);
  ReadBytes(bytes, CXxxMemStream::kModeReadCreate, [&](CXxxMemStream& reader) { m_pServer->Serialize(reader); });
  EXPECT_EQ(m_pServer->m_dwRaiseCounter, 5u);
  // Cut inside the count: the stream's code.
  EXPECT_EQ(LoadCode(std::vector<BYTE>(bytes.begin(), bytes.end() - 1)), XXX_E_STREAMREAD);
}

// The players' statistics close "GameServer.bin": per slot that takes part
// (here 2 with two type rows and 14 with none), its record of 2,652 bytes,
// the (killed, lost) pairs of its type rows and its category counters.
TEST_F(Server, GameServerBinEndsWithTheStatisticsOfThePlayersTakingPart) {
  SPlayerRecord& two = g_aPlayerRecords[2];
  two.dwFlags |= kPlayerFlagActive;
  two.awTypeCounters.assign(2 * kTypeCounterCount, 0);
  two.awTypeCounters[kTypeCounterCount + 10] = 7;  // row 1: killed of relation 0
  two.awTypeCounters[kTypeCounterCount + 9] = 3;   // row 1: lost in total
  two.awTypeCounters[kTypeCounterCount + 0] = 5;   // alive: not in the block
  two.statistics.adwNumTotalEntityProduced[1] = 4;
  two.fPoint = 12.5f;
  two.aawCategoryCounters[3][28] = 9;
  g_aPlayerRecords[14].dwFlags |= kPlayerFlagActive;
  g_aPlayerRecords[14].fPoint = -2.0f;
  SByteStream saved;
  {
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &saved.array);
    m_pServer->Serialize(writer);
  }
  const std::vector<BYTE> bytes = saved.Bytes();
  constexpr std::size_t kRecord = 2652;
  constexpr std::size_t kCategories = 9 * 5 * 6 * 2;
  constexpr std::size_t kBlocks = (kRecord + 2 * 20 + kCategories) + (kRecord + kCategories);
  ASSERT_GT(bytes.size(), kBlocks + 4);
  // Right behind the pending hit amounts (their count 0: no weapons) and
  // the raise count (0).
  const std::size_t base = bytes.size() - kBlocks;
  EXPECT_EQ(std::vector<BYTE>(bytes.begin() + base - 8, bytes.begin() + base),
            (std::vector<BYTE>{0, 0, 0, 0, 0, 0, 0, 0}));
  auto word = [&](std::size_t at) { return static_cast<WORD>(bytes[at] | bytes[at + 1] << 8); };
  auto real = [&](std::size_t at) {
    float f;
    std::memcpy(&f, &bytes[at], 4);
    return f;
  };
  const std::size_t block = base;
  EXPECT_EQ(bytes[block + 4], 4);  // NumTotalEntityProduced[1]
  EXPECT_EQ(real(block + kRecord - 4), 12.5f);
  const std::size_t row1 = block + kRecord + 20;
  EXPECT_EQ(word(row1), 7);       // (killed 10, lost 5)
  EXPECT_EQ(word(row1 + 2), 0);
  EXPECT_EQ(word(row1 + 16), 0);  // (killed 14, lost 9)
  EXPECT_EQ(word(row1 + 18), 3);
  // Category 3, n = 0, the sixth word (28 + n).
  EXPECT_EQ(word(block + kRecord + 40 + ((3 * 5 + 0) * 6 + 5) * 2), 9);
  EXPECT_EQ(real(block + kRecord + 40 + kCategories + kRecord - 4), -2.0f);

  // Loaded into a new server, the saved counts replace those of the slots.
  two.awTypeCounters.assign(2 * kTypeCounterCount, 1);
  two.statistics.adwNumTotalEntityProduced[1] = 0;
  two.fPoint = 0.0f;
  two.aawCategoryCounters[3][28] = 0;
  g_aPlayerRecords[14].fPoint = 0.0f;
  // A stream cut inside the statistics changes none of them.
  EXPECT_EQ(LoadCode(std::vector<BYTE>(bytes.begin(), bytes.end() - 1)), XXX_E_STREAMREAD);
  EXPECT_EQ(two.fPoint, 0.0f);
  EXPECT_EQ(two.awTypeCounters[kTypeCounterCount + 10], 1);
  delete m_pServer;
  m_pServer = new GameServer("GameServerMain", nullptr, 0, nullptr);
  ReadBytes(bytes, CXxxMemStream::kModeReadCreate, [&](CXxxMemStream& reader) {
    m_pServer->Serialize(reader);
    EXPECT_EQ(reader.GetRemaining(), 0u);
  });
  EXPECT_EQ(two.fPoint, 12.5f);
  EXPECT_EQ(two.statistics.adwNumTotalEntityProduced[1], 4u);
  EXPECT_EQ(two.awTypeCounters[kTypeCounterCount + 10], 7);
  EXPECT_EQ(two.awTypeCounters[kTypeCounterCount + 9], 3);
  EXPECT_EQ(two.awTypeCounters[kTypeCounterCount + 0], 1);  // kept
  EXPECT_EQ(two.aawCategoryCounters[3][28], 9);
  EXPECT_EQ(g_aPlayerRecords[14].fPoint, -2.0f);
}

TEST_F(Server, EveryCutAndBadHeaderOfGameServerBinGivesItsCode) {
  SByteStream saved;
  {
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &saved.array);
    m_pServer->Serialize(writer);
  }
  const std::vector<BYTE> bytes = saved.Bytes();
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_EQ(LoadCode(std::vector<BYTE>(bytes.begin(), bytes.begin() + n)), XXX_E_STREAMREAD) << n;
  }
  struct Case {
    const char* what;
    std::vector<BYTE> header;
  } cases[] = {
      {"no frame rate", Header(0, 33, 0, 1, 0, 0, 1, 33333, 0, 1)},
      {"milliseconds not of the rate", Header(30, 34, 0, 1, 0, 0, 1, 33333, 0, 1)},
      {"frame length not of the rate", Header(30, 33, 0, 1, 0, 0, 1, 33334, 0, 1)},
      {"server frame 0", Header(30, 33, 0, 0, 0, 0, 1, 33333, 0, 1)},
      {"total frames 0", Header(30, 33, 0, 1, 0, 0, 1, 33333, 0, 0)},
      {"server frame past 2^30 - 1", Header(30, 33, 0, 0x40000000, 0, 0, 1, 33333, 0, 1)},
      {"total frames past 2^30 - 1", Header(30, 33, 0, 1, 0, 0, 1, 33333, 0, 0x40000000)},
      {"game time below 0", Header(30, 33, -1, 1, 0, 0, 1, 33333, 0, 1)},
      {"game time past 2^30 - 1", Header(30, 33, 0x40000000, 1, 0, 0, 1, 33333, 0, 1)},
      {"total game time below 0", Header(30, 33, 0, 1, 0, 0, 1, 33333, -1, 1)},
      {"total game time past 2^30 - 1", Header(30, 33, 0, 1, 0, 0, 1, 33333, 0x40000000, 1)},
  };
  m_pServer->Think();
  for (const Case& c : cases) {
    std::vector<BYTE> bad(bytes.begin(), bytes.begin() + 8);
    bad.insert(bad.end(), c.header.begin(), c.header.end());
    bad.insert(bad.end(), bytes.begin() + 8 + c.header.size(), bytes.end());
    EXPECT_EQ(LoadCode(bad), XXX_E_BADFORMAT) << c.what;
    EXPECT_EQ(m_pServer->m_iServerFrame, 2) << c.what;
    EXPECT_EQ(m_pServer->m_iFrameCount, 1) << c.what;
  }
  // Every count and time at 2^30 - 1 is read, and the game runs on from it.
  const std::vector<BYTE> top = Header(30, 33, 0x3FFFFFFF, 0x3FFFFFFF, 0, 0, 1, 33333, 0x3FFFFFFF, 0x3FFFFFFF);
  std::vector<BYTE> atTop(bytes.begin(), bytes.begin() + 8);
  atTop.insert(atTop.end(), top.begin(), top.end());
  atTop.insert(atTop.end(), bytes.begin() + 8 + top.size(), bytes.end());
  EXPECT_EQ(LoadCode(atTop), 0u);
  EXPECT_EQ(m_pServer->m_iServerFrame, 0x3FFFFFFF);
  m_pServer->Think();
  EXPECT_EQ(m_pServer->m_iServerFrame, 0x40000000);
  EXPECT_EQ(m_pServer->m_iGameTime, 0x3FFFFFFF + 33);
}

TEST_F(Server, InGameAnimations) {
  for (bool keepsRunning : {false, true}) {
    const LONG time = m_pServer->m_iGameTime;
    const LONG frame = m_pServer->m_iServerFrame;
    const LONG total = m_pServer->m_iTotalFrames;
    m_pServer->StartIngameAnimation(keepsRunning);
    EXPECT_EQ(m_pServer->m_pAttributeContainer->GetState(), keepsRunning ? CThinker::ACTION : CThinker::IDLE);
    EXPECT_EQ(m_pServer->m_pIngameAttributeContainer->GetState(), keepsRunning ? CThinker::IDLE : CThinker::ACTION);
    for (int i = 0; i < 4; ++i) m_pServer->Think();
    m_pServer->EndIngameAnimation();
    EXPECT_EQ(m_pServer->m_bIngameAnimation, 0);
    EXPECT_EQ(m_pServer->m_iGameTime, keepsRunning ? time + 4 * 33 : time) << keepsRunning;
    EXPECT_EQ(m_pServer->m_iServerFrame, keepsRunning ? frame + 4 : frame) << keepsRunning;
    EXPECT_EQ(m_pServer->m_iTotalFrames, total + 4);
    EXPECT_EQ(m_pServer->m_pAttributeContainer->GetState(), CThinker::ACTION);
    EXPECT_EQ(m_pServer->m_pIngameAttributeContainer->GetState(), CThinker::IDLE);
  }
}

std::string LogText() {
  SXxxLogOutput* output = XxxStaticSystem().log.firstOutput;
  if (output == nullptr) return "";
  return std::string(reinterpret_cast<const char*>(output->buffer.items), std::size_t(output->buffer.count));
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct Thrower : GameServerComponent {
  Thrower(GameServer* s, bool report) : GameServerComponent("Thrower", s), m_bReport(report) {}
  void Think() override {
    if (m_bReport) GetServer()->m_bCrashHandled = 1;
    throw CXxxException(XXX_E_FAIL);
  }
  bool m_bReport;
};

TEST_F(Server, AThrowingComponentLogsOneBannerAndTheState) {
  XxxOpenLog();
  for (bool reported : {false, true}) {
    const std::size_t before = LogText().size();
    Thrower* thrower = new Thrower(m_pServer, reported);
    DWORD code = 0;
    try {
      m_pServer->Think();
    } catch (CXxxException& e) {
      code = e.GetCode();
    }
    EXPECT_EQ(code, XXX_E_FAIL);
    const std::string text = LogText().substr(before);
    EXPECT_EQ(Count(text, std::string(85, '*')), reported ? 0u : 2u) << text;
    EXPECT_EQ(Count(text, "GameServer crash"), reported ? 0u : 1u);
    EXPECT_EQ(Count(text, "GameServer state:\nServerFrame:"), reported ? 0u : 1u);
    if (!reported) {
      EXPECT_NE(text.find("\n GameServerComponent: Thrower"), std::string::npos);
    }
    EXPECT_EQ(m_pServer->m_bCrashHandled, 1);
    EXPECT_EQ(m_pServer->m_bInFrame, 0);
    delete thrower;
  }
}

// A started game's simulation draws (debris, scatter, hits) take the
// global synchronised stream: each draw moves its pointer as its own draw
// does, with its scale; the server gone, draws answer 0 again.
TEST_F(Server, TheSimulationsDrawsTakeTheGlobalStreamOnceTheGameStarts) {
  EXPECT_EQ(g_pSyncRand, nullptr);
  m_pServer->PostInit(nullptr);
  ASSERT_EQ(g_pSyncRand, CSyncRand::st_GetGlobalSource());
  CSyncRand expected = CSyncRand::st_Global;
  for (int i = 0; i < 3; ++i) {
    const DWORD value = expected.Next();
    EXPECT_EQ(g_pSyncRand->Next(), value) << i;
    EXPECT_EQ(CSyncRand::st_Global.m_dwPointer, expected.m_dwPointer) << i;
  }
  EXPECT_FLOAT_EQ(g_pSyncRand->GetScale(), 1.0f / 1000.0f);
  EXPECT_NE(CSyncRand::st_Global.m_dwPointer, 0u);
  delete m_pServer;
  m_pServer = nullptr;
  EXPECT_EQ(g_pSyncRand, nullptr);
  EXPECT_EQ(SyncRandomRange(g_pSyncRand, 2.0f, 5.0f), 2.0f);
}

// Each game's start clears the client frame information, so that its text
// line is made again for the screen at its next run.
DWORD ServerTestFrameInfoTicks() { return g_clFrame.GetLastRun() + 1000; }

TEST_F(Server, TheStartClearsTheClientFrameInformation) {
  XxxSetTickCountSource(&ServerTestFrameInfoTicks);
  g_clFrame.SetScreenWidth(800);
  g_clFrame.Think();
  XxxSetTickCountSource(nullptr);
  EXPECT_EQ(g_clFrame.GetLineWidthScreen(), 800);
  m_pServer->PostInit(nullptr);
  EXPECT_EQ(g_clFrame.GetLineWidthScreen(), 0);
  g_clFrame.SetScreenWidth(1024);
}

// A started game and a loaded one install the entity-grid access of the
// game; the server's end takes it out, and an access installed by someone
// else stays where it is.
TEST_F(Server, TheGameEntityGridIsInstalledByAStartedAndALoadedGameAndGoesWithTheServer) {
  SByteStream saved;
  {
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &saved.array);
    m_pServer->Serialize(writer);
  }
  EXPECT_EQ(GetEntityGridAccess(), nullptr);
  m_pServer->PostInit(nullptr);
  EXPECT_EQ(GetEntityGridAccess(), &GetGameEntityGrid());
  EXPECT_TRUE(IsGameEntityGridInstalled());
  delete m_pServer;
  m_pServer = nullptr;
  EXPECT_EQ(GetEntityGridAccess(), nullptr);
  EXPECT_FALSE(IsGameEntityGridInstalled());

  m_pServer = new GameServer("GameServerMain", nullptr, 0, nullptr);
  EXPECT_EQ(GetEntityGridAccess(), nullptr);
  ReadBytes(saved.Bytes(), CXxxMemStream::kModeReadCreate, [&](CXxxMemStream& reader) { m_pServer->Serialize(reader); });
  EXPECT_EQ(GetEntityGridAccess(), &GetGameEntityGrid());
  delete m_pServer;
  m_pServer = nullptr;
  EXPECT_EQ(GetEntityGridAccess(), nullptr);

  CGameEntityGrid other;
  SetEntityGridAccess(&other);
  m_pServer = new GameServer("GameServerMain", nullptr, 0, nullptr);
  delete m_pServer;
  m_pServer = nullptr;
  EXPECT_EQ(GetEntityGridAccess(), &other);
  SetEntityGridAccess(nullptr);
}

TEST_F(Server, NoFrameRunsWithoutTheTable) {
  CSyncRand::st_Global = CSyncRand{};
  DWORD code = 0;
  try {
    m_pServer->Think();
  } catch (CXxxException& e) {
    code = e.GetCode();
  }
  EXPECT_EQ(code, XXX_E_BADROOTKEY);
  EXPECT_EQ(m_pServer->m_iServerFrame, 1);
  EXPECT_EQ(m_pServer->m_iGameTime, 0);
}

TEST_F(Server, PostsWithoutAListenerAllocateNothing) {
  // Kinds 9 and 10 have no listener (the computer players' bridge hears
  // others).
  EntityId entity;
  m_pServer->PostMessage(9, &entity, nullptr, 1, 2, nullptr);
  m_pServer->PostEntityMessage(9, &entity, 1, nullptr);
  EXPECT_EQ(m_pServer->m_pMessageControl->m_dwPosted, 0u);
  CMessageControl listener("Listener");
  listener.Subscribe(m_pServer->m_pMessageControl, 9);
  m_pServer->PostMessage(9, &entity, nullptr, 1, 2, nullptr);
  m_pServer->PostMessage(10, &entity, nullptr, 1, 2, nullptr);
  EXPECT_EQ(m_pServer->m_pMessageControl->m_dwPosted, 1u);
  CSvMsg* message = static_cast<CSvMsg*>(listener.GetNextMessage(m_pServer->m_pMessageControl));
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->m_lValue2, 2);
}

TEST_F(Server, SearchBitsNeverAnswerBit31) {
  PathFinderControl& control = *m_pServer->m_pPathFinderControl;
  EXPECT_EQ(control.GetFreeSearchBit(), 1u);
  control.TakeSearchBits(0x7FFFFFFEu);
  EXPECT_EQ(control.GetFreeSearchBit(), 1u);
  control.TakeSearchBits(1u);
  EXPECT_EQ(control.GetFreeSearchBit(), 0u);
  control.ReleaseSearchBits(0x40000000u);
  EXPECT_EQ(control.GetFreeSearchBit(), 0x40000000u);
  control.m_dwSearchBits = 0xBFFFFFFFu;  // bit 31 clear, bit 30 set... and the rest
  control.m_dwSearchBits = 0x7FFFFFFFu;
  EXPECT_EQ(control.GetFreeSearchBit(), 0u);
}

TEST_F(Server, BroadcastLatchesFromTheFirstSpecialSlot) {
  CAIPlayerHolder a(0, nullptr), b(5, nullptr), c(9, nullptr);
  g_aPlayerRecords[0].pAIHolder = &a;
  g_aPlayerRecords[5].pAIHolder = &b;
  g_aPlayerRecords[9].pAIHolder = &c;
  g_aPlayerRecords[5].dwFlags = 4;
  m_pServer->m_pServerSide->Broadcast(new CMessage(3));
  EXPECT_EQ(a.m_dwNotifications, 0u);
  EXPECT_EQ(b.m_dwNotifications, 1u);
  EXPECT_EQ(c.m_dwNotifications, 1u);
  m_pServer->m_pServerSide->SendToPlayer(0, new CMessage(3), true);
  EXPECT_EQ(a.m_dwNotifications, 1u);
}

TEST(GameServerGlobals, ASecondGameStartsFromZeroCounters) {
  for (int game = 0; game < 2; ++game) {
    ASSERT_EQ(NGameServerGlobals::Init(), 0u);
    EXPECT_EQ(g_PathNodePool.GetBlockCount(), 0u);
    EXPECT_EQ(CAttributeTarget::m_stdwId, 0u);
    GameServer* server = new GameServer("GameServerMain", nullptr, 0, nullptr);
    EXPECT_EQ(server->GetSerial(), 1u);
    EXPECT_EQ(server->m_iServerFrame, 1);
    SPathNodeChain chain;
    g_PathNodePool.Take(chain);
    g_PathNodePool.GiveBack(chain);
    CAttributeTarget::m_stdwId = 5;
    delete server;
    NGameServerGlobals::Release();
    EXPECT_EQ(g_pGameServer, nullptr);
    EXPECT_EQ(g_pGSMemoryControl, nullptr);
  }
}

TEST(GameServerGlobals, ALongSearchTakesASecondBlockThatTheNextReuses) {
  ASSERT_EQ(NGameServerGlobals::Init(), 0u);
  SPathNodeChain first;
  for (DWORD i = 0; i < kPathNodesPerBlock; ++i) g_PathNodePool.Take(first);
  EXPECT_EQ(g_PathNodePool.GetBlockCount(), 1u);
  g_PathNodePool.Take(first);  // node 1,025
  EXPECT_EQ(g_PathNodePool.GetBlockCount(), 2u);
  SPathNodeBlock* blocks[2] = {first.pFirst, first.pCurrent};
  EXPECT_EQ(first.pCurrent->dwUsed, 1u);
  g_PathNodePool.GiveBack(first);
  EXPECT_EQ(g_PathNodePool.CountFree(), 2u);
  SPathNodeChain next;
  for (DWORD i = 0; i < kPathNodesPerBlock + 1; ++i) g_PathNodePool.Take(next);
  EXPECT_EQ(g_PathNodePool.GetBlockCount(), 2u);
  EXPECT_TRUE(next.pFirst == blocks[0] || next.pFirst == blocks[1]);
  EXPECT_EQ(g_PathNodePool.CountFree(), 0u);
  g_PathNodePool.GiveBack(next);
  NGameServerGlobals::Release();
}

}  // namespace

namespace {

// The entity container publishes its table and builds it once the game
// starts; new entities take the server's game time and run in its main
// container.
TEST_F(Server, EntityContainerBuildsTheTableAtTheStart) {
  EntityContainer* container = m_pServer->m_pEntityContainer;
  ASSERT_NE(container, nullptr);
  g_aPlayerRecords[1].dwFlags |= kPlayerFlagActive;
  m_pServer->PostInit(nullptr);
  CEntityManager* manager = container->GetEntityManager();
  EXPECT_EQ(g_pEntityManager, manager);
  ASSERT_NE(g_pEntityTable, nullptr);
  EXPECT_EQ(g_pEntityTable, manager->GetTable());
  SEntity* root = &g_pEntityTable[1];
  EXPECT_EQ(root->Id.uqId, 1u);
  EXPECT_EQ(root->pContainer, m_pServer->m_pAttributeContainer);
  EXPECT_EQ(g_aPlayerEntity[1], &g_pEntityTable[2]);
  for (int i = 0; i < 3; ++i) m_pServer->Think();
  SEntity* e = manager->NewEntityOf(root, 0, 3);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->BoreTime, 99u);
  EXPECT_EQ(e->pContainer, m_pServer->m_pAttributeContainer);
}

}  // namespace
