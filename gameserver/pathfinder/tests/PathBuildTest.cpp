// Turning found nodes into waypoints: the distance of two positions that
// decides whether a leg is a single step, the legs refined between two
// nodes into lists with and without room, and waves and their trace-backs
// over the seeded benchmark map, pinned.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <vector>

#include "gameserver/pathfinder/tests/PathTestSupport.h"
#include "gameserver/pathfinder/tests/SeededPathMap.h"

namespace {

const std::vector<std::string> kBuildOpen(16, std::string(16, '.'));

// Two grids of one world (the second one's origin at 10, 4) and a grid of
// another world.
struct BuildTwoGridScene : PathScene {
  BuildTwoGridScene() : PathScene(kBuildOpen), second(kBuildOpen), far(kBuildOpen) {
    world.Attach(2, second.grid);
    second.grid->m_sOriginX = 10;
    second.grid->m_sOriginY = 4;
    FakeEntity& e = world.Add(3, 0);
    e.grid = far.grid;
    e.world = &otherWorld;
    far.grid->m_eidMap = e.id;
  }
  TextGrid second;
  TextGrid far;
  SWorld otherWorld{};
};

TEST(PathBuild, PositionDistanceIsInGlobalCellsAndFarAcrossWorlds) {
  BuildTwoGridScene scene;
  const MapPos a = scene.At(1, 2);
  const struct {
    const char* name;
    MapPos to;
    float distance;
  } cases[] = {
      {"same cell", scene.At(1, 2), CellDistanceLookup(0, 0)},
      {"same grid", scene.At(4, 6), CellDistanceLookup(3, 4)},
      {"same grid, back towards the origin", scene.At(0, 0), CellDistanceLookup(1, 2)},
      // Cell 0, 0 of the second grid is global 10, 4: 9 and 2 from a.
      {"second grid", PosOnGrid(scene.second.grid, 0, 0), CellDistanceLookup(9, 2)},
      {"second grid, the same cell numbers", PosOnGrid(scene.second.grid, 1, 2), CellDistanceLookup(10, 4)},
      {"another world", PosOnGrid(scene.far.grid, 1, 2), kNoDistance},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PathPosDistance(a, c.to), c.distance);
    EXPECT_EQ(PathPosDistance(c.to, a), c.distance);
  }
}

CPathNode BuildCellNode(CMapGrid* grid, SHORT x, SHORT y) {
  CPathNode node{};
  node.kind = kNodeCell;
  node.map = grid;
  node.x = x;
  node.y = y;
  return node;
}

// A leg refined from 2, 2 into a list that holds `filled` waypoints under
// its limit: a one-step leg puts its end cell, a straight leg its cells
// after the start, as many as the list has room for; a list without a limit
// (0) keeps none of them.
TEST(PathBuild, RefinedLegFillsTheRoomOfItsList) {
  PathScene scene(kBuildOpen);
  // A search sets the mover and layer the legs are walked for.
  CPathRequest request = scene.Request(2, 2, 6, 2);
  WaypointList found;
  found.Init(100);
  g_pPathCore->FindPath(request, &found, 0, 4, 0, 0.0f);
  const CellList line = {{3, 2}, {4, 2}, {5, 2}, {6, 2}};
  const struct {
    const char* name;
    SHORT toX;
    LONG limit;
    LONG filled;
    CellList added;
    // What a kept leg holds: the leg as built with the list's limit, before
    // the list took what it had room for.
    CellList kept;
  } cases[] = {
      {"step, room", 3, 3, 2, {{3, 2}}, {{3, 2}}},
      {"step, no limit", 3, 0, 0, {}, {{3, 2}}},
      {"step, full", 3, 2, 2, {}, {{3, 2}}},
      {"line, room for all", 6, 10, 1, line, line},
      {"line, room for all exactly", 6, 5, 1, line, line},
      {"line, room for two", 6, 3, 1, {{3, 2}, {4, 2}}, {{3, 2}, {4, 2}}},
      {"line, no limit", 6, 0, 0, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool cache : {false, true}) {
      SCOPED_TRACE(cache ? "kept" : "not kept");
      CPathNode from = BuildCellNode(scene.grid(), 2, 2);
      CPathNode to = BuildCellNode(scene.grid(), c.toX, 2);
      WaypointList out;
      out.Init(c.limit);
      for (LONG i = 0; i < c.filled; ++i) out.AppendPos(scene.At(0, static_cast<LONG>(i)));
      g_pPathCore->RefineLeg(&from, &to, out, cache);
      CellList expected;
      for (LONG i = 0; i < c.filled; ++i) expected.emplace_back(0, static_cast<int>(i));
      expected.insert(expected.end(), c.added.begin(), c.added.end());
      EXPECT_EQ(Cells(out), expected);
      EXPECT_EQ(out.m_iCount, static_cast<LONG>(expected.size()));
      EXPECT_EQ(to.subPath != nullptr, cache);
      if (cache) {
        // The kept leg serves the next refinement between the two nodes.
        WaypointList again;
        again.Init(100);
        g_pPathCore->RefineLeg(&from, &to, again, false);
        EXPECT_EQ(Cells(again), c.kept);
      }
    }
  }
  g_pPathCore->ResetLegCache();
  ExpectNoMarksLeft(scene);
}

struct BuildPinScene : PathSceneGlobals, SeededPathScene {
  BuildPinScene() : SeededPathScene(256, 8) {}
};

std::uint32_t BuildPinMix(std::uint32_t h, LONG v) {
  for (int i = 0; i < 4; ++i) {
    h ^= static_cast<std::uint32_t>(v >> (8 * i)) & 0xFFu;
    h *= 16777619u;
  }
  return h;
}

// A wave from a start: how many nodes it hands out before it is exhausted
// or reaches the end cell, an FNV-1a hash of each handed-out node's cell,
// kind, level and parent's cell, and of the trace-back to the end cell.
struct BuildWavePin {
  LONG handedOut;
  LONG made;
  std::uint32_t nodes;
  LONG traced;
  std::uint32_t trace;
  bool operator==(const BuildWavePin&) const = default;
};

struct BuildWavePinCase {
  const char* name;
  BYTE levelCap;
  float maxRadius;
  bool rectangle;
};

BuildWavePin RunBuildWavePin(BuildPinScene& scene, const BuildWavePinCase& c, const SeededPathMap::Pair& p) {
  const MapPos start = PosOnGrid(scene.grid, p.sx, p.sy);
  const MapPos end = PosOnGrid(scene.grid, p.tx, p.ty);
  const LONG rect[4] = {std::min(p.sx, p.tx) & ~15, std::min(p.sy, p.ty) & ~15, (std::max(p.sx, p.tx) & ~15) + 16,
                        (std::max(p.sy, p.ty) & ~15) + 16};
  CPlasmaPos* wave = CPlasmaPos::Init("", __LINE__);
  wave->Start(c.levelCap, start, nullptr, nullptr, 0, 0, 0, c.maxRadius, 1, c.rectangle ? rect : nullptr);
  BuildWavePin pin{0, 0, 2166136261u, 0, 2166136261u};
  SPlasmaNode* node = nullptr;
  SPlasmaNode* hit = nullptr;
  while (hit == nullptr && wave->NextNode(&node)) {
    ++pin.handedOut;
    pin.nodes = BuildPinMix(pin.nodes, node->x);
    pin.nodes = BuildPinMix(pin.nodes, node->y);
    pin.nodes = BuildPinMix(pin.nodes, node->kind * 16 + node->level);
    pin.nodes = BuildPinMix(pin.nodes, node->parent != nullptr ? node->parent->x * 1024 + node->parent->y : -1);
    const LONG size = node->kind == kNodeBlock ? kPathBlockSize[node->level] : 1;
    const LONG x0 = node->kind == kNodeBlock ? node->x << node->level : node->x;
    const LONG y0 = node->kind == kNodeBlock ? node->y << node->level : node->y;
    if (p.tx >= x0 && p.tx < x0 + size && p.ty >= y0 && p.ty < y0 + size) hit = node;
  }
  pin.made = wave->m_iFreeSlot;
  if (hit != nullptr) {
    WaypointList trace;
    trace.Init(4000);
    wave->TraceBack(hit, &trace, g_pPathCore, start, end);
    pin.traced = trace.m_iCount;
    for (const WaypointNode* n = trace.m_pFirst; n != nullptr; n = n->next)
      pin.trace = BuildPinMix(pin.trace, n->x * 1024 + n->y);
  }
  CPlasmaPos::Release(wave);
  return pin;
}

std::string BuildWavePinTable(const std::vector<BuildWavePin>& pins) {
  std::ostringstream s;
  for (const BuildWavePin& p : pins)
    s << "{" << p.handedOut << ", " << p.made << ", 0x" << std::hex << p.nodes << "u, " << std::dec << p.traced
      << ", 0x" << std::hex << p.trace << "u},\n"
      << std::dec;
  return s.str();
}

// Waves from the first seeded pairs' starts towards their targets, as the
// leg floods use them (blocks up to level 2 in the legs' rectangle) and as
// their trace-backs do (cells only), recorded before the waves were made
// faster: the same nodes, parents and trace-backs.
TEST(PathBuild, SeededWavesKeepTheirNodesAndTraceBacks) {
  BuildPinScene scene;
  // The legs are walked for the mover of the last search.
  const SeededPathMap::Pair& first = scene.layout.pairs[0];
  CPathRequest request;
  request.SetClass(0);
  request.start = PosOnGrid(scene.grid, first.sx, first.sy);
  request.target = PosOnGrid(scene.grid, first.tx, first.ty);
  WaypointList found;
  found.Init(4000);
  g_pPathCore->FindPath(request, &found, 0, 4, 0, 0.0f);
  const BuildWavePinCase cases[] = {
      {"blocks in the rectangle", 2, 75.0f, true},
      {"cells in the rectangle", 0, 75.0f, true},
      {"blocks up to level 3, no rectangle", 3, 75.0f, false},
  };
  const std::vector<BuildWavePin> pinned[] = {
      // blocks in the rectangle
      {{63, 69, 0xe0edeaedu, 0, 0x811c9dc5u}, {116, 125, 0xf42e9b9du, 44, 0x1b63537fu},
       {230, 248, 0x78ef9340u, 59, 0x3876a032u}, {166, 177, 0x75b67d59u, 62, 0x6fb31034u},
       {112, 132, 0xcf49e2bau, 23, 0x15932a1fu}, {48, 61, 0x1c178a9bu, 24, 0x8f4e9a28u},
       {393, 404, 0xc1e14b9du, 70, 0xe9c9f8b3u}, {24, 29, 0xca09f1e2u, 0, 0x811c9dc5u}},
      // cells in the rectangle
      {{344, 365, 0xf5424471u, 0, 0x811c9dc5u}, {622, 651, 0x2212c9fcu, 34, 0xdfdbbf54u},
       {1240, 1282, 0xbee07d9cu, 53, 0x20d03b3u}, {712, 751, 0xd02d9acdu, 52, 0xd47a8679u},
       {383, 427, 0xb6595dbbu, 17, 0x6135aca3u}, {310, 362, 0xb747d519u, 24, 0x86e8831au},
       {1706, 1743, 0x2fd4a246u, 0, 0x811c9dc5u}, {119, 134, 0xeb753979u, 0, 0x811c9dc5u}},
      // blocks up to level 3, no rectangle
      {{568, 579, 0x4de99d9cu, 0, 0x811c9dc5u}, {230, 255, 0x29c712f5u, 42, 0xbe4fc0f5u},
       {206, 224, 0x3529643eu, 55, 0xd6ed6a8u}, {188, 196, 0xb61f8189u, 62, 0xf2e12a9cu},
       {135, 150, 0x8968031fu, 23, 0x15932a1fu}, {87, 98, 0x1c647a85u, 28, 0x5cb2e175u},
       {565, 571, 0x3281cca9u, 76, 0xd0ae148au}, {166, 181, 0xfcd322bdu, 62, 0xbef8c742u}},
  };
  for (size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].name);
    std::vector<BuildWavePin> pins;
    for (const SeededPathMap::Pair& p : scene.layout.pairs) pins.push_back(RunBuildWavePin(scene, cases[k], p));
    EXPECT_EQ(pins, pinned[k]) << BuildWavePinTable(pins);
  }
  ExpectNoMarksLeft(scene.grid);
}

}  // namespace
