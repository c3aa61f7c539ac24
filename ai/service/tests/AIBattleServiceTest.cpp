// The battle-simulation service over a socket pair and over its real
// socket in a private runtime folder of the test: answers and refusals on
// the wire, split requests, clients that go away or run as another user,
// the folder rules, and the simulation tactic's placement, measuring,
// limit, clean-up and save.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ai/AIBattleSimulation.h"
#include "ai/service/AIBattleService.h"
#include "ai/service/AISimulateBattle.h"
#include "ai/tactics/tests/AITacticsTestSupport.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/WeaponShell.h"
#include "platform/posix/PosixLocalSocket.h"
#include "platform/win32/Win32ProcessSignals.h"
#include "world/attributes/death/DieController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"

namespace {

struct CWire {
  CWire& Word(LONG value) {
    const DWORD word = static_cast<DWORD>(value);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(word >> (8 * i)));
    return *this;
  }
  CWire& Entry(DWORD index, DWORD id) {
    bytes.resize(bytes.size() + 20, 0);
    Word(static_cast<LONG>(index));
    Word(static_cast<LONG>(id));
    bytes.resize(bytes.size() + 4, 0);
    return *this;
  }
  std::vector<BYTE> bytes;
};

DWORD WordAt(const std::vector<BYTE>& bytes, std::size_t at) {
  return static_cast<DWORD>(bytes[at]) | static_cast<DWORD>(bytes[at + 1]) << 8 |
         static_cast<DWORD>(bytes[at + 2]) << 16 | static_cast<DWORD>(bytes[at + 3]) << 24;
}

float FloatAt(const std::vector<BYTE>& bytes, std::size_t at) {
  const DWORD word = WordAt(bytes, at);
  float value = 0.0f;
  std::memcpy(&value, &word, sizeof(value));
  return value;
}

void Send(int fd, const std::vector<BYTE>& bytes, std::size_t from = 0, std::size_t size = ~std::size_t{0}) {
  size = std::min(size, bytes.size() - from);
  ASSERT_EQ(XxxSendLocal(fd, bytes.data() + from, size, 1000), eXxxLocalOk);
}

// Everything the peer can read now.
std::vector<BYTE> Drain(int fd, bool* closed = nullptr) {
  std::vector<BYTE> out;
  if (closed != nullptr) *closed = false;
  BYTE chunk[512];
  for (;;) {
    std::size_t got = 0;
    const EXxxLocalResult result = XxxReceiveLocal(fd, chunk, sizeof(chunk), &got);
    if (result != eXxxLocalOk) {
      if (closed != nullptr) *closed = result == eXxxLocalClosed;
      return out;
    }
    out.insert(out.end(), chunk, chunk + got);
  }
}

// A type check that knows the test world's worker, soldier and archer.
bool TestWorldTypes(const SAIBattleUnitEntry& entry) {
  return entry.dwTypeIndex >= TT_WORKER && entry.dwTypeIndex <= TT_ARCHER &&
         entry.dwTypeId == TestTypeUniqueId(static_cast<WORD>(entry.dwTypeIndex));
}

CAIPlayer* g_pServicePlayer = nullptr;
int g_iExits = 0;

class AIBattleService : public AITacticsWorld {
 protected:
  void SetUp() override {
    AITacticsWorld::SetUp();
    g_pServicePlayer = &Player();
    g_iExits = 0;
    SAIBattleServiceFacts facts;
    facts.pfnIsOneMachine = [] { return true; };
    facts.pfnExit = [] { ++g_iExits; };
    facts.pfnPlayer = [] { return g_pServicePlayer; };
    facts.pfnTypeCheck = &TestWorldTypes;
    AISetBattleServiceFacts(&facts);
    AISetBattleSimulationRunning(false);
    m_pService = std::make_unique<CAIBattleService>();
  }
  void TearDown() override {
    m_pService.reset();
    if (m_iPeer >= 0) close(m_iPeer);
    // The service's own tactic (the tests' own go with the world's).
    if (CAIThink* tactic = Player().FindThinkNode(CAITactics_SimulateBattle::AIClassName()))
      if (std::find(m_Tactics.begin(), m_Tactics.end(), tactic) == m_Tactics.end()) tactic->Delete();
    AISetBattleServiceFacts(nullptr);
    AISetBattleSimulationRunning(false);
    g_pServicePlayer = nullptr;
    AITacticsWorld::TearDown();
  }
  // A client on a socket pair, served as one of this user.
  void Connect() {
    int pair[2];
    ASSERT_EQ(XxxLocalPair(pair), eXxxLocalOk);
    m_pService->Adopt(pair[0], XxxLocalUser());
    m_iPeer = pair[1];
  }
  CAITactics_SimulateBattle* SimulationTactic() {
    return dynamic_cast<CAITactics_SimulateBattle*>(Player().FindThinkNode(CAITactics_SimulateBattle::AIClassName()));
  }
  // Thinks of the tactic one second of the clock apart until its run ends.
  int RunSimulation(CAITactics_SimulateBattle* tactic, int limit = 200) {
    int thinks = 0;
    while (tactic->GetState() != CAITactics_SimulateBattle::eIdle && thinks < limit) {
      Advance(1000);
      tactic->Think();
      ++thinks;
    }
    return thinks;
  }

  std::unique_ptr<CAIBattleService> m_pService;
  int m_iPeer = -1;
};

TEST_F(AIBattleService, AnEmptySimulationEndsAtOnceWithNoLosses) {
  Connect();
  Send(m_iPeer, CWire().Word(2).Word(0).Word(0).bytes);
  m_pService->Poll();
  ASSERT_TRUE(m_pService->IsSimulating());
  EXPECT_TRUE(AIIsBattleSimulationRunning());
  CAITactics_SimulateBattle* tactic = SimulationTactic();
  ASSERT_NE(tactic, nullptr);
  EXPECT_EQ(tactic->GetState(), CAITactics_SimulateBattle::ePlace);
  // Nothing is answered before the run ends.
  m_pService->Poll();
  EXPECT_TRUE(Drain(m_iPeer).empty());
  // Place, measure the start, and the first fight think ends it.
  EXPECT_EQ(RunSimulation(tactic), 3);
  EXPECT_FALSE(AIIsBattleSimulationRunning());
  EXPECT_EQ(tactic->m_pTeam1, nullptr);
  EXPECT_EQ(tactic->m_pTeam2, nullptr);
  m_pService->Poll();
  EXPECT_FALSE(m_pService->IsSimulating());
  const std::vector<BYTE> reply = Drain(m_iPeer);
  ASSERT_EQ(reply.size(), 64u);
  EXPECT_EQ(WordAt(reply, 0), 1u);
  EXPECT_EQ(WordAt(reply, 4), 1000u);
  for (int set = 0; set < 2; ++set) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(FloatAt(reply, 8 + 24 * set + 4 * i), 0.0f) << set << " " << i;
    EXPECT_EQ(FloatAt(reply, 8 + 24 * set + 16), 1.0f);
    EXPECT_EQ(FloatAt(reply, 8 + 24 * set + 20), 1.0f);
  }
  EXPECT_EQ(WordAt(reply, 56), 0u);
  EXPECT_EQ(WordAt(reply, 60), 0u);
  // The tactic stays for the next request.
  Send(m_iPeer, CWire().Word(2).Word(0).Word(0).bytes);
  m_pService->Poll();
  EXPECT_EQ(SimulationTactic(), tactic);
}

TEST_F(AIBattleService, ARunWhoseTacticGoesEndsWithoutAReply) {
  Connect();
  Send(m_iPeer, CWire().Word(2).Word(0).Word(0).bytes);
  m_pService->Poll();
  ASSERT_TRUE(AIIsBattleSimulationRunning());
  // The game ends under the run: its frames stop, the client gets nothing
  // and is served on.
  SimulationTactic()->Delete();
  EXPECT_FALSE(AIIsBattleSimulationRunning());
  m_pService->Poll();
  EXPECT_FALSE(m_pService->IsSimulating());
  EXPECT_TRUE(Drain(m_iPeer).empty());
  EXPECT_TRUE(m_pService->HasClient());
  Send(m_iPeer, CWire().Word(2).Word(1).Entry(TT_WORKER, 7).Word(0).bytes);
  m_pService->Poll();
  EXPECT_EQ(Drain(m_iPeer).size(), 8u);
}

TEST_F(AIBattleService, AnOtherCodeGetsNoReplyAndTheNextRequestIsRead) {
  Connect();
  // Code 3, then a request with a type the tables do not hold.
  Send(m_iPeer, CWire().Word(3).Word(2).Word(1).Entry(TT_WORKER, 999).Word(0).bytes);
  m_pService->Poll();
  EXPECT_FALSE(m_pService->IsSimulating());
  EXPECT_EQ(SimulationTactic(), nullptr);
  const std::vector<BYTE> reply = Drain(m_iPeer);
  ASSERT_EQ(reply.size(), 8u);
  EXPECT_EQ(WordAt(reply, 0), 0u);
  EXPECT_EQ(WordAt(reply, 4), 3u);
  // A type index outside the table is refused the same way; the client
  // stays.
  Send(m_iPeer, CWire().Word(2).Word(0).Word(1).Entry(400, TestTypeUniqueId(TT_WORKER)).bytes);
  m_pService->Poll();
  const std::vector<BYTE> second = Drain(m_iPeer);
  ASSERT_EQ(second.size(), 8u);
  EXPECT_EQ(WordAt(second, 4), 3u);
  EXPECT_TRUE(m_pService->HasClient());
  EXPECT_EQ(SimulationTactic(), nullptr);
}

TEST_F(AIBattleService, ARequestSplitOverThreeWritesIsAnsweredOnce) {
  Connect();
  const std::vector<BYTE> request = CWire().Word(2).Word(1).Entry(TT_WORKER, 1).Word(0).bytes;
  Send(m_iPeer, request, 0, 3);
  m_pService->Poll();
  Send(m_iPeer, request, 3, 20);
  m_pService->Poll();
  EXPECT_TRUE(Drain(m_iPeer).empty());
  Send(m_iPeer, request, 23);
  m_pService->Poll();
  // Answered once: the bad identifier of the one entry.
  const std::vector<BYTE> reply = Drain(m_iPeer);
  ASSERT_EQ(reply.size(), 8u);
  EXPECT_EQ(WordAt(reply, 4), 3u);
  m_pService->Poll();
  EXPECT_TRUE(Drain(m_iPeer).empty());
}

TEST_F(AIBattleService, ACountPastTheBytesIsRefusedAndTheClientClosed) {
  Connect();
  Send(m_iPeer, CWire().Word(2).Word(3).Entry(TT_WORKER, TestTypeUniqueId(TT_WORKER)).bytes);
  ASSERT_EQ(shutdown(m_iPeer, SHUT_WR), 0);
  m_pService->Poll();
  bool closed = false;
  const std::vector<BYTE> reply = Drain(m_iPeer, &closed);
  ASSERT_EQ(reply.size(), 8u);
  EXPECT_EQ(WordAt(reply, 0), 0u);
  EXPECT_EQ(WordAt(reply, 4), 2u);
  EXPECT_TRUE(closed);
  EXPECT_FALSE(m_pService->HasClient());
  EXPECT_EQ(SimulationTactic(), nullptr);
  // A count above the limit is refused as soon as it is read.
  Connect();
  Send(m_iPeer, CWire().Word(2).Word(2001).bytes);
  m_pService->Poll();
  const std::vector<BYTE> limit = Drain(m_iPeer, &closed);
  ASSERT_EQ(limit.size(), 8u);
  EXPECT_EQ(WordAt(limit, 4), 2u);
  EXPECT_TRUE(closed);
}

TEST_F(AIBattleService, ACutCodeIsABadLength) {
  Connect();
  Send(m_iPeer, CWire().Word(2).bytes, 0, 2);
  ASSERT_EQ(shutdown(m_iPeer, SHUT_WR), 0);
  m_pService->Poll();
  const std::vector<BYTE> reply = Drain(m_iPeer);
  ASSERT_EQ(reply.size(), 8u);
  EXPECT_EQ(WordAt(reply, 4), 1u);
  EXPECT_FALSE(m_pService->HasClient());
}

TEST_F(AIBattleService, APeerOfAnotherUserIsClosedAtOnce) {
  int pair[2];
  ASSERT_EQ(XxxLocalPair(pair), eXxxLocalOk);
  m_pService->Adopt(pair[0], XxxLocalUser() + 1);
  EXPECT_FALSE(m_pService->HasClient());
  EXPECT_EQ(m_pService->GetRefusedCount(), 1u);
  bool closed = false;
  EXPECT_TRUE(Drain(pair[1], &closed).empty());
  EXPECT_TRUE(closed);
  close(pair[1]);
}

TEST_F(AIBattleService, TheExitRequestEndsTheServiceThroughTheExitHook) {
  Connect();
  Send(m_iPeer, CWire().Word(1).Word(2).Word(0).Word(0).bytes);
  m_pService->Poll();
  EXPECT_EQ(g_iExits, 1);
  EXPECT_TRUE(m_pService->IsExitRequested());
  EXPECT_FALSE(m_pService->HasClient());
  // Nothing after the exit is answered.
  EXPECT_EQ(SimulationTactic(), nullptr);
  m_pService->Poll();
  EXPECT_EQ(g_iExits, 1);
}

// Without a hook of the game's the program is asked to stop as the system
// asks it (the game's loop then ends without the quit box).
TEST_F(AIBattleService, TheExitRequestAsksTheProgramToStop) {
  SAIBattleServiceFacts facts = AIGetBattleServiceFacts();
  facts.pfnExit = nullptr;
  AISetBattleServiceFacts(&facts);
  XxxClearStopSignal();
  Connect();
  Send(m_iPeer, CWire().Word(1).bytes);
  m_pService->Poll();
  EXPECT_EQ(XxxGetStopSignal(), SIGTERM);
  EXPECT_TRUE(m_pService->IsExitRequested());
  XxxClearStopSignal();
}

// A private runtime folder of the test, with the variables restored.
class CRuntimeFolder {
 public:
  CRuntimeFolder() {
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME"}) {
      const char* value = std::getenv(name);
      m_Saved.push_back({name, value != nullptr ? value : "", value != nullptr});
    }
    char pattern[] = "/tmp/vorna-service-XXXXXX";
    const char* made = mkdtemp(pattern);
    m_Folder = made != nullptr ? made : "";
    setenv("XDG_RUNTIME_DIR", m_Folder.c_str(), 1);
  }
  ~CRuntimeFolder() {
    for (const SSaved& saved : m_Saved) {
      if (saved.had)
        setenv(saved.name, saved.value.c_str(), 1);
      else
        unsetenv(saved.name);
    }
    if (!m_Folder.empty()) std::system(("rm -rf '" + m_Folder + "'").c_str());
  }
  const std::string& Folder() const { return m_Folder; }

 private:
  struct SSaved {
    const char* name;
    std::string value;
    bool had;
  };
  std::vector<SSaved> m_Saved;
  std::string m_Folder;
};

int ConnectTo(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
  return fd;
}

TEST_F(AIBattleService, TheRealSocketIsPrivateAndOutlivesItsClients) {
  CRuntimeFolder runtime;
  ASSERT_FALSE(runtime.Folder().empty());
  ASSERT_EQ(chmod(runtime.Folder().c_str(), 0700), 0);
  EXPECT_EQ(XxxPrivateRuntimeFolder(), runtime.Folder());
  ASSERT_TRUE(m_pService->Open());
  const std::string path = runtime.Folder() + "/ai-battle-service";
  EXPECT_EQ(m_pService->GetPath(), path);
  struct stat info;
  ASSERT_EQ(lstat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // A second service cannot take the path while the first answers on it.
  CAIBattleService second;
  EXPECT_FALSE(second.OpenAt(path));
  // A client is answered, goes away, and the next one is served.
  for (int round = 0; round < 2; ++round) {
    const int client = ConnectTo(path);
    ASSERT_GE(client, 0);
    Send(client, CWire().Word(2).Word(1).Entry(TT_SOLDIER, 5).Word(0).bytes);
    std::vector<BYTE> reply;
    for (int i = 0; i < 50 && reply.size() < 8; ++i) {
      m_pService->Poll();
      const std::vector<BYTE> more = Drain(client);
      reply.insert(reply.end(), more.begin(), more.end());
      if (reply.size() < 8) usleep(2000);
    }
    ASSERT_EQ(reply.size(), 8u) << round;
    EXPECT_EQ(WordAt(reply, 4), 3u);
    close(client);
    for (int i = 0; i < 50 && m_pService->HasClient(); ++i) {
      m_pService->Poll();
      usleep(1000);
    }
    EXPECT_FALSE(m_pService->HasClient());
    EXPECT_TRUE(m_pService->IsListening());
  }
  // Closing removes the socket file.
  m_pService->Close();
  EXPECT_NE(lstat(path.c_str(), &info), 0);
}

TEST_F(AIBattleService, AClientRunningAsAnotherUserIsClosed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
  CRuntimeFolder runtime;
  ASSERT_EQ(chmod(runtime.Folder().c_str(), 0711), 0);
  // A folder others may enter is not private: the service folder then is
  // the cache folder's; the test uses the path itself.
  const std::string path = runtime.Folder() + "/ai-battle-service";
  ASSERT_TRUE(m_pService->OpenAt(path));
  chmod(path.c_str(), 0666);
  const pid_t child = fork();
  if (child == 0) {
    if (setuid(65534) != 0) _exit(3);
    const int fd = ConnectTo(path);
    if (fd < 0) _exit(4);
    const BYTE request[12] = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    (void)!write(fd, request, sizeof(request));
    pollfd waiting = {fd, POLLIN, 0};
    poll(&waiting, 1, 3000);
    BYTE answer[64];
    // Closed by the service: the end of the stream or a reset.
    _exit(read(fd, answer, sizeof(answer)) <= 0 && (waiting.revents & (POLLIN | POLLHUP)) != 0 ? 0 : 5);
  }
  ASSERT_GT(child, 0);
  for (int i = 0; i < 300 && m_pService->GetRefusedCount() == 0; ++i) {
    m_pService->Poll();
    usleep(10000);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot change the user id";
  EXPECT_EQ(m_pService->GetRefusedCount(), 1u);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(m_pService->IsSimulating());
}

TEST_F(AIBattleService, TheRuntimeFolderRules) {
  CRuntimeFolder runtime;
  ASSERT_EQ(chmod(runtime.Folder().c_str(), 0700), 0);
  EXPECT_EQ(XxxPrivateRuntimeFolder(), runtime.Folder());
  // A folder others may enter is not taken: the private folder under the
  // cache folder is made instead, with mode 0700.
  ASSERT_EQ(chmod(runtime.Folder().c_str(), 0755), 0);
  const std::string cache = runtime.Folder() + "/cache";
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  const std::string folder = XxxPrivateRuntimeFolder();
  EXPECT_EQ(folder, cache + "/vorna-runtime");
  struct stat info;
  ASSERT_EQ(lstat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // A cache folder that others can enter is refused too.
  ASSERT_EQ(chmod(folder.c_str(), 0750), 0);
  EXPECT_EQ(XxxPrivateRuntimeFolder(), "");
  // Without any folder the service stays off; the program goes on.
  EXPECT_FALSE(m_pService->Open());
  EXPECT_FALSE(m_pService->IsListening());
  // Neither a path too long for a socket nor a plain file is taken.
  EXPECT_FALSE(m_pService->OpenAt(runtime.Folder() + "/" + std::string(120, 'x')));
  const std::string file = runtime.Folder() + "/plain";
  std::fclose(std::fopen(file.c_str(), "w"));
  EXPECT_FALSE(m_pService->OpenAt(file));
  EXPECT_EQ(lstat(file.c_str(), &info), 0);
}

TEST_F(AIBattleService, TheServiceOpensOnlyInAGameOfOneMachine) {
  CRuntimeFolder runtime;
  ASSERT_EQ(chmod(runtime.Folder().c_str(), 0700), 0);
  SAIBattleServiceFacts facts = AIGetBattleServiceFacts();
  facts.pfnIsOneMachine = [] { return false; };
  AISetBattleServiceFacts(&facts);
  AISetBattleSimulationService(true);
  SpecAIServerPipe();
  AISetBattleSimulationService(false);
  struct stat info;
  EXPECT_NE(lstat((runtime.Folder() + "/ai-battle-service").c_str(), &info), 0);
  EXPECT_FALSE(AIGetBattleService().IsListening());
}

// ---- The tactic.

class AISimulateBattle : public AIBattleService {
 protected:
  CAITactics_SimulateBattle* Start(const SAIBattleRequest& request) {
    auto* tactic = Tactic<CAITactics_SimulateBattle>(&Player());
    tactic->Setup(request, m_abReply, &m_dwReplyLength);
    return tactic;
  }
  static SAIBattleRequest Request(std::vector<WORD> team1, std::vector<WORD> team2) {
    SAIBattleRequest request;
    request.lCode = 2;
    for (WORD type : team1) request.aTeam1.push_back({type, TestTypeUniqueId(type)});
    for (WORD type : team2) request.aTeam2.push_back({type, TestTypeUniqueId(type)});
    return request;
  }
  static SEntity* EntityOf(const SAIBattleUnit& unit) { return g_pEntityManager->Lookup(unit.eid); }
  // The position a unit of the type was placed at, before its offset.
  static void Placed(const SAIBattleUnit& unit, float* x, float* y) {
    SEntity* entity = EntityOf(unit);
    ASSERT_NE(entity, nullptr);
    float ox = 0.0f;
    float oy = 0.0f;
    CAITypeStats::PlacementOffset(entity->pType, &ox, &oy);
    *x = entity->fpPos.x + ox;
    *y = entity->fpPos.y + oy;
  }
  void Remember(const CAITactics_SimulateBattle::CTeam* team) {
    for (const SAIBattleUnit& unit : team->m_Units)
      if (SEntity* entity = EntityOf(unit)) m_Placed.push_back(entity);
  }

  BYTE m_abReply[64] = {};
  DWORD m_dwReplyLength = 0;
  std::vector<SEntity*> m_Placed;
};

TEST_F(AISimulateBattle, TwelveShortRangedUnitsFormARowOfElevenAndOneMore) {
  auto* tactic = Start(Request(std::vector<WORD>(12, TT_WORKER), std::vector<WORD>(5, TT_WORKER)));
  tactic->Think();
  ASSERT_EQ(tactic->GetState(), CAITactics_SimulateBattle::eStart);
  Remember(tactic->m_pTeam1);
  Remember(tactic->m_pTeam2);
  const auto& team1 = tactic->m_pTeam1->m_Units;
  ASSERT_EQ(team1.size(), 12u);
  std::vector<float> xs;
  for (int i = 0; i < 12; ++i) {
    float x = 0.0f;
    float y = 0.0f;
    Placed(team1[i], &x, &y);
    // Team 1 faces the other way: rows go towards smaller y.
    EXPECT_FLOAT_EQ(y, i < 11 ? 42.0f : 40.0f) << i;
    xs.push_back(x);
  }
  // From the middle outwards, 3.0 apart, and the second row again from x0.
  const float expected[] = {32, 35, 29, 38, 26, 41, 23, 44, 20, 47, 17, 32};
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(xs[i], expected[i]) << i;
  // Team 2's row of 5 at 6.0 along its direction.
  const auto& team2 = tactic->m_pTeam2->m_Units;
  ASSERT_EQ(team2.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    float x = 0.0f;
    float y = 0.0f;
    Placed(team2[i], &x, &y);
    EXPECT_FLOAT_EQ(x, expected[i]) << i;
    EXPECT_FLOAT_EQ(y, 54.0f) << i;
    EXPECT_FLOAT_EQ(EntityOf(team2[i])->Dir, CAITactics_SimulateBattle::kTeam2Facing);
    EXPECT_EQ(EntityOf(team2[i])->Owner, 2);
  }
  EXPECT_EQ(EntityOf(team1[0])->Owner, 1);
}

TEST_F(AISimulateBattle, LongerRangedUnitsStandInLaterRows) {
  // The soldier's weapon reaches 2.0: it waits until the limit has grown
  // to 2.0, two rows on (the empty row between moves only 0.75).
  auto* tactic = Start(Request({TT_SOLDIER, TT_WORKER}, {}));
  tactic->Think();
  Remember(tactic->m_pTeam1);
  const auto& units = tactic->m_pTeam1->m_Units;
  ASSERT_EQ(CAITypeStats::MaxWeaponRange(GetPlayerEntityType(TT_SOLDIER, 1)), 2.0f);
  float x = 0.0f;
  float soldierY = 0.0f;
  float workerY = 0.0f;
  Placed(units[1], &x, &workerY);
  Placed(units[0], &x, &soldierY);
  EXPECT_FLOAT_EQ(workerY, 42.0f);
  // Row 1 had a first-pass unit (2.0), row 2 none (0.75).
  EXPECT_FLOAT_EQ(soldierY, 42.0f - 2.0f - 0.75f);
  EXPECT_FLOAT_EQ(x, 32.0f);
}

TEST_F(AISimulateBattle, AWeaponOfEndlessRangeIsPlacedPastTheCap) {
  // The soldier's weapon as the data could give it: no raise of the limit
  // ever reaches it.
  SEntityType* soldier = GetPlayerEntityType(TT_SOLDIER, 1);
  WeaponShell* weapon = soldier->AttackShell->weapons.at(0).pWeapon;
  const float range = weapon->fRange;
  weapon->fRange = std::numeric_limits<float>::infinity();
  auto* tactic = Start(Request({TT_SOLDIER, TT_WORKER}, {TT_WORKER}));
  tactic->Think();
  weapon->fRange = range;
  EXPECT_EQ(tactic->GetState(), CAITactics_SimulateBattle::eStart);
  for (const SAIBattleUnit& unit : tactic->m_pTeam1->m_Units) EXPECT_EQ(unit.bPlaced, 1);
}

TEST_F(AISimulateBattle, TheLossesAndTheReplyOfAFightThatOneSideLoses) {
  // The test world's weapons do no damage: their value is 0, and a value
  // of 0 loses nothing.
  auto* tactic = Start(Request({TT_SOLDIER, TT_SOLDIER}, {TT_SOLDIER}));
  ASSERT_EQ(CAITypeStats::StrengthValue(GetPlayerEntityType(TT_SOLDIER, 2)), 0.0f);
  tactic->Think();
  Remember(tactic->m_pTeam1);
  Remember(tactic->m_pTeam2);
  Advance(1000);
  tactic->Think();
  ASSERT_EQ(tactic->GetState(), CAITactics_SimulateBattle::eFight);
  const DWORD start = tactic->m_dwStartTime;
  EXPECT_EQ(tactic->m_pTeam1->m_Initial.lCount, 2);
  const float hp = tactic->m_pTeam1->m_Initial.fHp / 2.0f;
  ASSERT_GT(hp, 0.0f);
  // Team 1 keeps one unit at half its hit points; team 2 loses its only
  // one.
  SEntity* hurt = EntityOf(tactic->m_pTeam1->m_Units[0]);
  SEntity* survivor = EntityOf(tactic->m_pTeam1->m_Units[1]);
  hurt->fHp = hurt->fMaxHp / 2.0f;
  ASSERT_NE(g_pCADie, nullptr);
  g_pCADie->Remove(EntityOf(tactic->m_pTeam2->m_Units[0]), 0);
  g_pCADie->Think();
  Advance(5000);
  tactic->Think();
  ASSERT_EQ(tactic->GetState(), CAITactics_SimulateBattle::eIdle);
  ASSERT_EQ(m_dwReplyLength, 64u);
  std::vector<BYTE> reply(m_abReply, m_abReply + 64);
  EXPECT_EQ(WordAt(reply, 0), 1u);
  EXPECT_EQ(WordAt(reply, 4), 5000u);
  EXPECT_EQ(tactic->GetTime() - start, 5000u);
  // Unweighted: team 1 lost nothing, team 2 everything.
  EXPECT_FLOAT_EQ(FloatAt(reply, 8), 0.0f);
  EXPECT_FLOAT_EQ(FloatAt(reply, 12), 1.0f);
  EXPECT_FLOAT_EQ(FloatAt(reply, 16), 0.0f);
  EXPECT_FLOAT_EQ(FloatAt(reply, 20), 0.0f);
  EXPECT_FLOAT_EQ(FloatAt(reply, 24), 2.0f);
  EXPECT_FLOAT_EQ(FloatAt(reply, 28), 1.0f);
  // Weighted: the hurt unit counts half.
  EXPECT_FLOAT_EQ(FloatAt(reply, 32), 0.25f);
  EXPECT_FLOAT_EQ(FloatAt(reply, 36), 1.0f);
  EXPECT_FLOAT_EQ(FloatAt(reply, 48), 1.75f);
  EXPECT_FLOAT_EQ(FloatAt(reply, 52), 1.0f);
  // The survivors are gone with the teams.
  EXPECT_TRUE(survivor->Id.uqId == 0 || survivor->DeadTime != 0 || g_pCADie->IsDying(survivor));
  EXPECT_EQ(tactic->m_pTeam1, nullptr);
  EXPECT_FALSE(AIIsBattleSimulationRunning());
}

TEST_F(AISimulateBattle, TheTimeLimitEndsAFightAt150Seconds) {
  auto* tactic = Start(Request({TT_WORKER}, {TT_WORKER}));
  tactic->Think();
  Remember(tactic->m_pTeam1);
  Remember(tactic->m_pTeam2);
  Advance(1000);
  tactic->Think();
  Advance(kAIBattleTimeLimit - 1);
  tactic->Think();
  EXPECT_EQ(tactic->GetState(), CAITactics_SimulateBattle::eFight);
  EXPECT_EQ(m_dwReplyLength, 0u);
  Advance(1);
  tactic->Think();
  EXPECT_EQ(tactic->GetState(), CAITactics_SimulateBattle::eIdle);
  ASSERT_EQ(m_dwReplyLength, 64u);
  std::vector<BYTE> reply(m_abReply, m_abReply + 64);
  EXPECT_EQ(WordAt(reply, 4), kAIBattleTimeLimit);
  EXPECT_FLOAT_EQ(FloatAt(reply, 24), 1.0f);
}

TEST_F(AISimulateBattle, ATeamOfAnArmyHoldsItsMembersAsPlaced) {
  CAIP_Army* army = AIGetMilitary(&Player())->CreateTacticArmy("Team");
  ASSERT_NE(army, nullptr);
  m_Armies.push_back(army);
  SAIEntity* first = Unit(TT_SOLDIER, 10, 10);
  SAIEntity* second = Unit(TT_WORKER, 12, 10);
  Join(first, army);
  Join(second, army);
  auto* team = AINew<CAITactics_SimulateBattle::CTeam>(&Player(), &Player(), army);
  ASSERT_EQ(team->GetUnitCount(), army->GetMemberCount());
  ASSERT_EQ(team->GetUnitCount(), 2u);
  EXPECT_EQ(team->m_Units[0].eid.uqId, first->pEntity->Id.uqId);
  EXPECT_EQ(team->m_Units[0].dwTypeIndex, TT_SOLDIER);
  EXPECT_EQ(team->m_Units[1].dwTypeId, TestTypeUniqueId(TT_WORKER));
  EXPECT_EQ(team->m_Units[1].bPlaced, 1);
  EXPECT_EQ(team->Measure(false).lCount, 2);
  EXPECT_EQ(team->CountLiving(), 2);
  team->Delete();
}

TEST(AIBattleLoss, LossesAreClampedToZeroAndOne) {
  struct SCase {
    float current;
    float initial;
    float loss;
  };
  const SCase cases[] = {{5, 10, 0.5f}, {0, 10, 1.0f}, {10, 10, 0.0f}, {12, 10, 0.0f}, {-2, 10, 1.0f}, {0, 0, 0.0f},
                         {3, 0, 0.0f}};
  for (const SCase& c : cases) EXPECT_FLOAT_EQ(AIBattleLoss(c.current, c.initial), c.loss) << c.current;
}

TEST_F(AISimulateBattle, ARunInProgressIsSavedAndReadBack) {
  auto* tactic = Start(Request({TT_WORKER, TT_WORKER}, {TT_WORKER}));
  tactic->Think();
  Remember(tactic->m_pTeam1);
  Remember(tactic->m_pTeam2);
  Advance(1000);
  tactic->Think();
  const std::vector<BYTE> bytes = SaveState(*tactic);
  const DWORD start = tactic->m_dwStartTime;
  const DWORD unique = tactic->m_pTeam1->m_Units[1].eid.uqId;
  ForgetTactic(tactic);
  tactic->Delete();
  CAITactics_SimulateBattle* loaded = nullptr;
  ASSERT_EQ(LoadState(bytes, &loaded), 0u);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetState(), CAITactics_SimulateBattle::eFight);
  EXPECT_EQ(loaded->m_dwStartTime, start);
  ASSERT_NE(loaded->m_pTeam1, nullptr);
  ASSERT_EQ(loaded->m_pTeam1->m_Units.size(), 2u);
  EXPECT_EQ(loaded->m_pTeam2->m_Units.size(), 1u);
  EXPECT_EQ(loaded->m_pTeam1->m_Units[1].eid.uqId, unique);
  EXPECT_EQ(loaded->m_pTeam1->m_Initial.lCount, 2);
  EXPECT_EQ(loaded->m_pReply, nullptr);
  EXPECT_EQ(SaveState(*loaded), bytes);
  // A state outside 0-3 and a unit count past the limit fail the load.
  ForgetTactic(loaded);
  loaded->Delete();
  auto* idle = Tactic<CAITactics_SimulateBattle>(&Player());
  idle->Deactivate();
  const std::vector<BYTE> idleBytes = SaveState(*idle);
  ForgetTactic(idle);
  idle->Delete();
  // The idle tactic's state word follows its start time at the end of the
  // think part: the last 48 + 2 bytes are the results and two absent
  // teams.
  std::vector<BYTE> badState = idleBytes;
  badState[idleBytes.size() - 50 - 4] = 7;
  CAITactics_SimulateBattle* refused = nullptr;
  EXPECT_EQ(LoadState(badState, &refused), XXX_E_BADFORMAT);
  EXPECT_EQ(refused, nullptr);
  // A run in progress without its teams.
  std::vector<BYTE> noTeams = idleBytes;
  noTeams[idleBytes.size() - 50 - 4] = 3;
  EXPECT_EQ(LoadState(noTeams, &refused), XXX_E_BADFORMAT);
}

}  // namespace
