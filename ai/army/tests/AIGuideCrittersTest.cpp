// The neutral creatures' guide: when critters move, the order of their
// random draws, where ground critters, flyers and edge walkers go, what a
// network game does to the edge walkers, the factory of the element's
// look-up and the saved record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ai/army/AINeutralMonsters.h"
#include "ai/army/AITacticsGuideCritters.h"
#include "ai/army/tests/AIArmyTestSupport.h"
#include "ai/objects/AISave.h"
#include "core/errors/ResultCodes.h"
#include "core/objects/VirtualClassType.h"
#include "gameserver/pathfinder/PlasmaPos.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/WorldAccess.h"
#include "world/math/Vectors.h"

namespace {

// A random source of scripted raw values (0 once they run out) that counts
// its draws.
class CScriptedRand : public ISyncRandSource {
 public:
  DWORD Next() override {
    const DWORD value = m_Draws < m_Values.size() ? m_Values[m_Draws] : 0;
    ++m_Draws;
    return value;
  }
  float GetScale() const override { return 1.0f / 1000.0f; }
  std::vector<DWORD> m_Values;
  std::size_t m_Draws = 0;
};

struct SReachCall {
  BYTE mode;
  float radius;
};
std::vector<SReachCall> g_ReachCalls;
std::vector<MapPos> g_ReachCells;
void ScriptedReach(SEntity* entity, BYTE mode, float radius, CAICritterReach& out) {
  g_ReachCalls.push_back({mode, radius});
  for (const MapPos& pos : g_ReachCells) out.AddPos(pos);
}
bool g_bNetwork = false;
bool ScriptedNetwork() { return g_bNetwork; }

class AIGuideCritters : public AIArmy {
 protected:
  void SetUp() override {
    AIArmy::SetUp();
    m_pKeptRand = g_pSyncRand;
    g_pSyncRand = &m_Rand;
    AISetCritterReachSearch(&ScriptedReach);
    AISetCritterNetworkCheck(&ScriptedNetwork);
    g_ReachCalls.clear();
    g_ReachCells.clear();
    g_bNetwork = false;
    // The archers are the edge walkers here.
    for (int p = 0; p < kTestPlayerCount; ++p)
      if (SEntityType* type = GetPlayerEntityType(TT_ARCHER, p)) SwapId(*type);
    SwapId(game.w.World().Type(TT_ARCHER));
    SetFrame(30);
    SetTime(50000);
    for (SHORT x = 0; x < 5; ++x) g_ReachCells.push_back(At(static_cast<SHORT>(20 + x), 20));
  }
  void TearDown() override {
    for (auto& [type, id] : m_KeptIds) type->etiIndex.dwUniqueId = id;
    m_KeptIds.clear();
    g_pSyncRand = m_pKeptRand;
    AISetCritterReachSearch(nullptr);
    AISetCritterNetworkCheck(nullptr);
    AIArmy::TearDown();
  }
  void SwapId(SEntityType& type) {
    m_KeptIds.emplace_back(&type, type.etiIndex.dwUniqueId);
    type.etiIndex.dwUniqueId = CAITactics_GuideCritters::kEdgeWalkerIds[0];
  }
  void SetFrame(LONG frame) { game.w.SetFrame(frame); }
  void SetTime(DWORD ms) {
    game.w.Server()->m_iGameTime = static_cast<LONG>(ms);
    Player().m_dwClock = ms;
  }
  static void Place(SAIEntity* record, const MapPos& at) {
    record->pEntity->mpPos = at;
    record->pEntity->spPos = at.sp;
  }
  MapPos At(SHORT x, SHORT y) {
    MapPos pos;
    pos.FromCell(game.w.World().MapEntity()->Id, x, y);
    return pos;
  }
  CAITactics_GuideCritters* Guide(std::initializer_list<SAIEntity*> critters) {
    auto* guide = AINew<CAITactics_GuideCritters>(&Player(), &Player());
    for (SAIEntity* record : critters) guide->AddCritter(record);
    return guide;
  }
  // The move the critter was last ordered: its cell and move type.
  static bool MoveOf(const SAIEntity* record, MapPos* cell, BYTE* type) {
    const auto* part = static_cast<const MovePart*>(record->pEntity->apData[ED_MOVE]);
    if (part == nullptr || part->GetMoveTarget() == nullptr) return false;
    *type = part->GetMoveTarget()->type;
    return part->GetMoveTarget()->target.GetMapPos(cell);
  }
  std::vector<BYTE> Save(CAITactics_GuideCritters& guide) {
    CXxxDArrayBase array;
    {
      CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
      AISetStreamPlayer(&stream, &Player());
      AIResetCheckWords(stream);
      guide.Serialize(stream);
      AISetStreamPlayer(nullptr, nullptr);
    }
    return std::vector<BYTE>(array.GetItems(), array.GetItems() + array.GetCount());
  }
  CAITactics_GuideCritters* Load(std::vector<BYTE> bytes, DWORD* code) {
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    AISetStreamPlayer(&stream, &Player());
    AIResetCheckWords(stream);
    Player().m_pCurrentArchive = &stream;
    CAITactics_GuideCritters* read = nullptr;
    *code = 0;
    try {
      read = CVirtualClassType::LoadObjectAs<CAITactics_GuideCritters>(stream);
    } catch (CXxxCException& e) {
      *code = e.GetCode();
    }
    Player().m_pCurrentArchive = nullptr;
    AISetStreamPlayer(nullptr, nullptr);
    return read;
  }

  CScriptedRand m_Rand;
  ISyncRandSource* m_pKeptRand = nullptr;
  std::vector<std::pair<SEntityType*, DWORD>> m_KeptIds;
};

TEST_F(AIGuideCritters, NoCritterMovesDuringTheFirst30ServerFrames) {
  SAIEntity* ground = Unit(TT_SOLDIER, 10, 10);
  CAITactics_GuideCritters* guide = Guide({ground});
  EXPECT_EQ(guide->m_Timer.m_dwInterval, 1000u);
  EXPECT_TRUE(guide->IsActive());
  SetFrame(29);
  guide->Think();
  EXPECT_EQ(m_Rand.m_Draws, 0u);
  EXPECT_TRUE(g_ReachCalls.empty());
  SetFrame(30);
  guide->Think();
  EXPECT_EQ(m_Rand.m_Draws, 3u);
  guide->Delete();
}

TEST_F(AIGuideCritters, AGroundCritterDrawsOnceForNothingThenItsTimeThenItsCell) {
  SAIEntity* ground = Unit(TT_SOLDIER, 10, 10);
  CAITactics_GuideCritters* guide = Guide({ground});
  m_Rand.m_Values = {777, 1234, 7};
  guide->Think();
  ASSERT_EQ(m_Rand.m_Draws, 3u);
  ASSERT_EQ(g_ReachCalls.size(), 1u);
  EXPECT_EQ(g_ReachCalls[0].mode, 1);
  EXPECT_EQ(g_ReachCalls[0].radius, 22.0f);
  EXPECT_EQ(guide->m_nFound, 5u);
  const CAITactics_GuideCritters::SCritterState& state = guide->StateOf(ground);
  // 4000 + 1234 mod 4000; the cell 7 mod 5.
  EXPECT_EQ(state.dwNextMove, 50000u + 5234u);
  EXPECT_EQ(state.LastDestination.sp.x, 22);
  MapPos cell;
  BYTE type = 0;
  ASSERT_TRUE(MoveOf(ground, &cell, &type));
  EXPECT_EQ(cell.sp.x, 22);
  EXPECT_EQ(cell.sp.y, 20);
  EXPECT_EQ(type, 13);
  // Not before its time.
  SetTime(55233);
  guide->Think();
  EXPECT_EQ(m_Rand.m_Draws, 3u);
  SetTime(55234);
  guide->Think();
  EXPECT_EQ(m_Rand.m_Draws, 6u);
  // The pause lies between 4 and 8 seconds (the largest draw).
  m_Rand.m_Values = {0, 3999, 0};
  m_Rand.m_Draws = 0;
  SetTime(70000);
  guide->Think();
  EXPECT_EQ(guide->StateOf(ground).dwNextMove, 70000u + 7999u);
  guide->Delete();
}

TEST_F(AIGuideCritters, AFlyerPicksFromTheFarHalfAtOnceAndAgainOnlyWithin3OfItsLastDestination) {
  SAIEntity* flyer = Unit(TT_FLYER, 10, 10);
  CAITactics_GuideCritters* guide = Guide({flyer});
  // n = 5: index 5/2 + (r mod 5)/2 = 2 + 4/2 for r = 9.
  m_Rand.m_Values = {9};
  guide->Think();
  ASSERT_EQ(m_Rand.m_Draws, 1u);
  ASSERT_EQ(g_ReachCalls.size(), 1u);
  EXPECT_EQ(g_ReachCalls[0].mode, 3);
  EXPECT_EQ(g_ReachCalls[0].radius, 200.0f);
  EXPECT_EQ(guide->StateOf(flyer).LastDestination.sp.x, 24);
  EXPECT_EQ(guide->StateOf(flyer).dwNextMove, 70000u);
  // Far from it: nothing, however much time has passed.
  SetTime(200000);
  guide->Think();
  EXPECT_EQ(m_Rand.m_Draws, 1u);
  // Arrived: a new destination (r = 0: index 2).
  Place(flyer, guide->StateOf(flyer).LastDestination);
  guide->Think();
  EXPECT_EQ(m_Rand.m_Draws, 2u);
  EXPECT_EQ(guide->StateOf(flyer).LastDestination.sp.x, 22);
  guide->Delete();
}

TEST_F(AIGuideCritters, AnEdgeWalkerGoesToTheEdgeOnTheSideOfItsDrawnPoint) {
  CMap* map = game.w.World().MapEntity() != nullptr ? At(0, 0).GetMap() : nullptr;
  SPlayableRect rect{};
  ASSERT_TRUE(map != nullptr && GetWorldAccess()->GetPlayableRect(map, &rect));
  const SHORT east = static_cast<SHORT>((rect.x0 + rect.x1) / 2 + 6);
  const SHORT middle = static_cast<SHORT>((rect.y0 + rect.y1) / 2);
  const float lo = static_cast<float>(rect.x0) + 4.0f;
  const float hi = static_cast<float>(rect.x1) - 4.0f;
  const float ylo = static_cast<float>(rect.y0) + 4.0f;
  const float yhi = static_cast<float>(rect.y1) - 4.0f;
  // The draws are fractions of 1000 of the ranges: x first, then y.
  const struct {
    const char* what;
    DWORD x;
    DWORD y;
    bool column;
    float expected;
  } cases[] = {
      {"further east, mostly sideways", 990, 500, true, hi},
      {"west of it, mostly sideways", 10, 500, true, lo},
      {"north, mostly upwards", 600, 999, false, yhi},
      {"south, mostly downwards", 600, 0, false, ylo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SAIEntity* walker = Unit(TT_ARCHER, east, middle);
    CAITactics_GuideCritters* guide = Guide({walker});
    m_Rand.m_Values = {c.x, c.y};
    m_Rand.m_Draws = 0;
    guide->Think();
    EXPECT_EQ(m_Rand.m_Draws, 2u);
    EXPECT_TRUE(g_ReachCalls.empty());
    MapPos cell;
    BYTE type = 0;
    ASSERT_TRUE(MoveOf(walker, &cell, &type));
    EXPECT_EQ(type, 13);
    if (c.column) {
      EXPECT_EQ(cell.sp.x, static_cast<SHORT>(std::floor(c.expected)));
      EXPECT_EQ(cell.sp.y, static_cast<SHORT>(std::floor(ylo + (yhi - ylo) * static_cast<float>(c.y) / 1000.0f)));
    } else {
      EXPECT_EQ(cell.sp.y, static_cast<SHORT>(std::floor(c.expected)));
    }
    guide->Delete();
  }
}

TEST_F(AIGuideCritters, InANetworkGameEdgeWalkersAreKilledAtTheirFirstThink) {
  SAIEntity* walker = Unit(TT_ARCHER, 30, 30);
  SAIEntity* ground = Unit(TT_SOLDIER, 10, 10);
  CAITactics_GuideCritters* guide = Guide({walker, ground});
  g_bNetwork = true;
  guide->Think();
  EXPECT_EQ(walker->pEntity->fHp, 0.0f);
  // Only the ground critter drew.
  EXPECT_EQ(m_Rand.m_Draws, 3u);
  guide->Delete();
}

TEST_F(AIGuideCritters, ACritterWithNoReachableCellDoesNotMoveAndDrawsNothingMore) {
  SAIEntity* ground = Unit(TT_SOLDIER, 10, 10);
  SAIEntity* flyer = Unit(TT_FLYER, 14, 10);
  CAITactics_GuideCritters* guide = Guide({ground, flyer});
  g_ReachCells.clear();
  guide->Think();
  // The ground critter's two draws, none for the flyer.
  EXPECT_EQ(m_Rand.m_Draws, 2u);
  EXPECT_EQ(g_ReachCalls.size(), 2u);
  EXPECT_EQ(guide->m_nFound, 0u);
  MapPos cell;
  BYTE type = 0;
  for (SAIEntity* record : {ground, flyer})
    EXPECT_FALSE(MoveOf(record, &cell, &type) && type == 13);
  guide->Delete();
}

// Three critters, one of each kind: one think moves the stream by 3
// (ground) + 1 (flyer) + 2 (edge walker) draws, in heap order; a dead one
// leaves the heap before the walk.
TEST_F(AIGuideCritters, TheStreamMovesBySixDrawsForThreeCrittersAndTheDeadLeave) {
  SAIEntity* walker = Unit(TT_ARCHER, 40, 30);
  SAIEntity* ground = Unit(TT_SOLDIER, 10, 10);
  SAIEntity* flyer = Unit(TT_FLYER, 14, 10);
  SAIEntity* dead = Unit(TT_SOLDIER, 12, 12);
  CAITactics_GuideCritters* guide = Guide({walker, ground, flyer, dead});
  guide->AddCritter(ground);
  EXPECT_EQ(guide->GetCritters().GetCount(), 4u);
  dead->pEntity->DeadTime = 1;
  guide->Think();
  EXPECT_EQ(m_Rand.m_Draws, 6u);
  EXPECT_EQ(guide->GetCritters().GetCount(), 3u);
  dead->pEntity->DeadTime = 0;
  guide->Delete();
}

TEST_F(AIGuideCritters, OnlyTheNeutralCreaturesPlayerGetsTheTacticAndNeverWhileItLoads) {
  EXPECT_EQ(CAITactics_GuideCritters::New(&Player()), nullptr);
  CAIPlayer twelve(kSpecialPlayerKindA, nullptr, nullptr);
  CAIThink* made = CAITactics_GuideCritters::New(&twelve);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(twelve.FindThinkNode(kAIGuideCrittersClass), made);
  // The element's look-up goes through the class name.
  EXPECT_NE(dynamic_cast<CAITactics_GuideCritters*>(made), nullptr);
  made->Delete();
  CXxxMemStream loading;
  twelve.m_pCurrentArchive = &loading;
  EXPECT_EQ(CAITactics_GuideCritters::New(&twelve), nullptr);
  twelve.m_pCurrentArchive = nullptr;
}

// The record behind the tactic part, by hand: the heap (check word, count,
// each entry's 8-byte id and value, check word), m_nFound, the state count
// and each critter's next-move time and 28-byte last destination.
TEST_F(AIGuideCritters, TheSavedRecordMatchesTheLayoutAndALoadedGuideDrawsAsTheUninterruptedOne) {
  SAIEntity* ground = Unit(TT_SOLDIER, 10, 10);
  SAIEntity* flyer = Unit(TT_FLYER, 14, 10);
  CAITactics_GuideCritters* guide = Guide({ground, flyer});
  m_Rand.m_Values = {1, 2, 3, 4};
  guide->Think();
  const std::vector<BYTE> bytes = Save(*guide);
  CArmyBytes tail;
  // The tactic part holds the two check words of its handle.
  tail.Check();
  tail.Check();
  tail.m_Bytes.clear();
  tail.Check();
  tail.U32(2);
  tail.Id(ground->pEntity->Id);
  tail.U32(0);
  tail.Id(flyer->pEntity->Id);
  tail.U32(0);
  tail.Check();
  tail.U32(5);
  tail.U32(2);
  const struct {
    const SAIEntity* record;
    DWORD next;
    SHORT x;
  } states[] = {{ground, 50000 + 4002, 23}, {flyer, 70000, 24}};
  for (const auto& s : states) {
    tail.U32(s.next);
    const MapPos& last = guide->StateOf(s.record).LastDestination;
    EXPECT_EQ(last.sp.x, s.x);
    tail.Id(last.eidMap);
    tail.U16(static_cast<WORD>(s.x));
    tail.U16(20);
    tail.U16(0);
    tail.U16(0);
    tail.F32(static_cast<float>(s.x));
    tail.F32(20.0f);
    tail.F32(0.0f);
  }
  ASSERT_GT(bytes.size(), tail.Size());
  const std::vector<BYTE> end(bytes.end() - static_cast<std::ptrdiff_t>(tail.Size()), bytes.end());
  EXPECT_EQ(end, tail.m_Bytes);
  // The uninterrupted guide's next moves, then the loaded one's from the
  // same stream position.
  SetTime(60000);
  Place(flyer, guide->StateOf(flyer).LastDestination);
  m_Rand.m_Values = {11, 12, 13, 14};
  m_Rand.m_Draws = 0;
  guide->Think();
  const std::size_t draws = m_Rand.m_Draws;
  const MapPos groundNext = guide->StateOf(ground).LastDestination;
  const MapPos flyerNext = guide->StateOf(flyer).LastDestination;
  const DWORD groundTime = guide->StateOf(ground).dwNextMove;
  guide->Delete();
  DWORD code = 0;
  CAITactics_GuideCritters* read = Load(bytes, &code);
  ASSERT_NE(read, nullptr) << std::hex << code;
  EXPECT_EQ(Save(*read), bytes);
  // The element set-up after the load hands the critters again: no
  // duplicate.
  read->AddCritter(ground);
  EXPECT_EQ(read->GetCritters().GetCount(), 2u);
  m_Rand.m_Draws = 0;
  read->Think();
  EXPECT_EQ(m_Rand.m_Draws, draws);
  EXPECT_TRUE(read->StateOf(ground).LastDestination.Equals(groundNext));
  EXPECT_TRUE(read->StateOf(flyer).LastDestination.Equals(flyerNext));
  EXPECT_EQ(read->StateOf(ground).dwNextMove, groundTime);
  read->Delete();
}

TEST_F(AIGuideCritters, BadRecordsAreRefusedWithTheirCodes) {
  SAIEntity* ground = Unit(TT_SOLDIER, 10, 10);
  CAITactics_GuideCritters* guide = Guide({ground});
  const std::vector<BYTE> bytes = Save(*guide);
  guide->Delete();
  // From the end: one state (4 + 28), the state count, m_nFound, the check
  // word, one entry (12) and the heap's count.
  const std::size_t stateCountAt = bytes.size() - 32 - 4;
  const std::size_t heapCountAt = stateCountAt - 4 - 4 - 12 - 4;
  DWORD code = 0;
  const struct {
    const char* what;
    std::size_t at;
    DWORD value;
    DWORD expected;
  } cases[] = {
      {"a state count other than the heap's", stateCountAt, 0, XXX_E_BADFORMAT},
      {"states past the bytes", stateCountAt, 2, XXX_E_STREAMREAD},
      {"states at the limit, past the bytes", stateCountAt, 16000, XXX_E_STREAMREAD},
      {"states past the limit", stateCountAt, 16001, XXX_E_BADFORMAT},
      {"a heap past the bytes", heapCountAt, 9, XXX_E_STREAMREAD},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> bad = bytes;
    std::memcpy(bad.data() + c.at, &c.value, 4);
    EXPECT_EQ(Load(bad, &code), nullptr);
    EXPECT_EQ(code, c.expected);
  }
  EXPECT_EQ(Load(std::vector<BYTE>(bytes.begin(), bytes.end() - 1), &code), nullptr);
  EXPECT_EQ(code, XXX_E_STREAMREAD);
  // A critter that is gone loads as a dead entry and leaves at the purge.
  ground->pEntity->DeadTime = 1;
  CAITactics_GuideCritters* read = Load(bytes, &code);
  ASSERT_NE(read, nullptr) << std::hex << code;
  read->Think();
  EXPECT_EQ(read->GetCritters().GetCount(), 0u);
  ground->pEntity->DeadTime = 0;
  read->Delete();
}

// The game's own search: the cells reachable around the critter on the
// test world's ground, every one within the radius, nearest first.
TEST_F(AIGuideCritters, TheGamesSearchHandsOutReachableCellsWithinTheRadius) {
  AISetCritterReachSearch(nullptr);
  SAIEntity* ground = Unit(TT_SOLDIER, 30, 30);
  CAITactics_GuideCritters* guide = Guide({ground});
  // The cell of index 5 (the first is the critter's own).
  m_Rand.m_Values = {0, 0, 5};
  guide->Think();
  ASSERT_GT(guide->m_nFound, 5u);
  const MapPos& last = guide->StateOf(ground).LastDestination;
  EXPECT_LE(std::abs(last.sp.x - 30), 23);
  EXPECT_LE(std::abs(last.sp.y - 30), 23);
  MapPos cell;
  BYTE type = 0;
  ASSERT_TRUE(MoveOf(ground, &cell, &type));
  EXPECT_TRUE(cell.Equals(last));
  guide->Delete();
}

// The game's search keeps the wave's nodes: every cell it gives back is the
// one the wave hands out at that place, with the same map, cell and level
// and the same float position, over a ground search and a far flight that
// ends at the wave's node limit.
TEST_F(AIGuideCritters, TheGamesSearchGivesTheWavesCellsInTheWavesOrder) {
  SAIEntity* critter = Unit(TT_SOLDIER, 40, 40);
  SEntity* entity = critter->pEntity;
  struct SCase {
    BYTE mode;
    float radius;
  };
  const SCase cases[] = {{CAITactics_GuideCritters::kGroundMode, CAITactics_GuideCritters::kGroundRadius},
                         {CAITactics_GuideCritters::kFlightMode, CAITactics_GuideCritters::kFlightRadius},
                         {0, 6.0f}};
  bool sawBlocks = false;
  for (const SCase& c : cases) {
    std::vector<MapPos> cells;
    DWORD nodes = 0;
    for (bool whole : {false, true}) {
      CPlasmaPos* wave = CPlasmaPos::Init(__FILE__, __LINE__);
      ASSERT_NE(wave, nullptr);
      wave->Start(c.mode, entity->mpPos, entity, nullptr, 1, entity->ucLayer, 0, c.radius, 0, nullptr);
      MapPos cell;
      SPlasmaNode* node = nullptr;
      if (whole)
        while (wave->NextNode(&node)) ++nodes;
      else
        while (wave->Next(&cell)) cells.push_back(cell);
      CPlasmaPos::Release(wave);
    }
    CAICritterReach reach;
    AICritterReachOfGame(entity, c.mode, c.radius, reach);
    ASSERT_GT(cells.size(), 20u) << int(c.mode);
    ASSERT_EQ(reach.GetCount(), cells.size()) << int(c.mode);
    if (nodes < cells.size()) sawBlocks = true;
    for (DWORD i = 0; i < reach.GetCount(); ++i) {
      const MapPos got = reach.At(i);
      const MapPos& want = cells[i];
      ASSERT_TRUE(got.eidMap.kind == want.eidMap.kind && got.eidMap.SameEntity(want.eidMap) &&
                  got.sp.x == want.sp.x && got.sp.y == want.sp.y && got.sp.level == want.sp.level &&
                  got.fp.x == want.fp.x && got.fp.y == want.fp.y && got.fp.z == want.fp.z)
          << int(c.mode) << " cell " << i;
    }
  }
  // Some nodes were blocks of several cells.
  EXPECT_TRUE(sawBlocks);
}

// A reach list of given positions and of nodes: blocks give their cells row
// by row from their first cell, on level 0.
TEST_F(AIGuideCritters, AReachListGivesItsCellsInTheOrderTheyWereAdded) {
  CAICritterReach reach;
  EXPECT_EQ(reach.GetCount(), 0u);
  CMapGrid* grid = At(0, 0).GetMapGrid();
  ASSERT_NE(grid, nullptr);
  reach.AddNode(grid, 10, 11, 2, 1);
  reach.AddNode(grid, 20, 30, 5, 2);
  // A given position is kept as it is, its float position too.
  MapPos given = At(7, 8);
  given.fp = {7.5f, 8.25f, 0.0f};
  reach.AddPos(given);
  reach.AddNode(grid, 40, 40, 0, 0);  // no cell
  reach.AddNode(grid, 50, 60, 0, 4);
  ASSERT_EQ(reach.GetCount(), 1u + 4u + 1u + 16u);
  struct SCell {
    DWORD index;
    SHORT x, y, level;
    float fx, fy;
  };
  const SCell cells[] = {{0, 10, 11, 2, 10, 11}, {1, 20, 30, 0, 20, 30}, {2, 21, 30, 0, 21, 30},
                         {3, 20, 31, 0, 20, 31}, {4, 21, 31, 0, 21, 31}, {5, 7, 8, 0, 7.5f, 8.25f},
                         {6, 50, 60, 0, 50, 60}, {9, 53, 60, 0, 53, 60}, {10, 50, 61, 0, 50, 61},
                         {21, 53, 63, 0, 53, 63}};
  for (const SCell& c : cells) {
    const MapPos pos = reach.At(c.index);
    EXPECT_EQ(pos.sp.x, c.x) << c.index;
    EXPECT_EQ(pos.sp.y, c.y) << c.index;
    EXPECT_EQ(pos.sp.level, c.level) << c.index;
    EXPECT_EQ(pos.fp.x, c.fx) << c.index;
    EXPECT_EQ(pos.fp.y, c.fy) << c.index;
    EXPECT_TRUE(pos.eidMap.kind == At(0, 0).eidMap.kind && pos.eidMap.SameEntity(At(0, 0).eidMap)) << c.index;
  }
  reach.Clear();
  EXPECT_EQ(reach.GetCount(), 0u);
}

// The element set-up of a critter of the neutral creatures' player makes
// the guide through its class name and hands it the critter once; another
// player's set-up of the same critter makes none.
TEST_F(AIGuideCritters, TheSetUpOfACritterOfSlot12MakesTheGuideAndHandsItTheCritter) {
  SEntity* entity = game.Place(TT_ARCHER, 20, 20, kSpecialPlayerKindA);
  if (entity == nullptr) GTEST_SKIP() << "the test world places no unit of slot 12";
  m_Bound.push_back(entity);
  SAIEntity* other = Player().GetEntityRecord(entity);
  other->Bind(&Player(), entity);
  other->SetUpElements();
  EXPECT_EQ(Player().FindThinkNode(kAIGuideCrittersClass), nullptr);
  CAIPlayer twelve(kSpecialPlayerKindA, nullptr, nullptr);
  twelve.m_dwClock = 50000;
  SAIEntity* record = twelve.GetEntityRecord(entity);
  record->Bind(&twelve, entity);
  record->SetUpElements();
  ASSERT_NE(AIWorldUnitOf(record), nullptr);
  auto* guide = dynamic_cast<CAITactics_GuideCritters*>(twelve.FindThinkNode(kAIGuideCrittersClass));
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(guide->GetCritters().GetCount(), 1u);
  EXPECT_TRUE(guide->GetCritters().Contains(record));
  record->Unbind();
}

}  // namespace
