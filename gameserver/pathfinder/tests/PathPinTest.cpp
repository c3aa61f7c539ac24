/*
 * Pins the results of path searches on a seeded map, so that a change to the search that alters a
 * route, its cost in nodes or its flags fails here. Each configuration runs the same start and
 * target pairs through the shared path core, and every result is reduced to four numbers. Those
 * are compared, in order, with the recorded table of the same index. One scene serves all
 * configurations, so what one of them changes in it is still there for the next.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <vector>

#include "gameserver/pathfinder/SectorGraph.h"
#include "gameserver/pathfinder/tests/PathTestSupport.h"
#include "gameserver/pathfinder/tests/SeededPathMap.h"

namespace {

// The seeded map of the path search benchmark (its first pairs).
struct PathPinScene : PathSceneGlobals, SeededPathScene {
  // The globals are the first base, so they are set up before the seeded scene and outlive it.
  explicit PathPinScene(std::size_t pairs) : SeededPathScene(256, pairs) {}
  void BringRegionsUpToDate() {
    ASSERT_NE(grid->m_pSectorGraph, nullptr);
    SeededPathScene::BringRegionsUpToDate();
  }
};

// What a search gave: its waypoints (count and an FNV-1a hash of their
// cells), its node count and its result flags.
struct PathPin {
  LONG waypoints;
  LONG nodes;
  DWORD flags;
  std::uint32_t hash;
  // Compares all four fields; the vector comparison in the test relies on it.
  bool operator==(const PathPin&) const = default;
};

std::uint32_t PathPinHash(const WaypointList& path) {
  std::uint32_t h = 2166136261u;
  auto mix = [&h](LONG v) {
    // Takes the low 16 bits of a coordinate, low byte first: 300 (0x012C) mixes 0x2C, then 0x01. A
    // zero high byte still multiplies the hash, so dropping it would change every pinned value.
    // Cell order counts too, and an empty path keeps the starting value.
    for (int i = 0; i < 2; ++i) {
      h ^= static_cast<std::uint32_t>(v >> (8 * i)) & 0xFFu;
      h *= 16777619u;
    }
  };
  for (const WaypointNode* n = path.m_pFirst; n != nullptr; n = n->next) {
    mix(n->x);
    mix(n->y);
  }
  return h;
}

struct PathPinConfig {
  const char* name;
  bool regions;
  BYTE mode;
  BYTE policy;
  DWORD flags;
  BYTE level;
};

std::vector<PathPin> RunPins(PathPinScene& scene, const PathPinConfig& c) {
  std::vector<PathPin> out;
  for (size_t i = 0; i < scene.layout.pairs.size(); ++i) {
    const SeededPathMap::Pair& p = scene.layout.pairs[i];
    // Request and path are new for each pair, so no waypoints carry over from the pair before.
    CPathRequest request;
    request.SetClass(0);
    request.mode = c.mode;
    request.start = PosOnGrid(scene.grid, p.sx, p.sy);
    request.target = PosOnGrid(scene.grid, p.tx, p.ty);
    WaypointList path;
    path.Init(4000);
    g_pPathCore->FindPath(request, &path, c.policy, c.flags, c.level, 0.0f);
    // Node count and flags are read from the core, not the path, so they must be taken before the
    // next search runs.
    out.push_back({path.m_iCount, g_pPathCore->m_iLastNodeCount, g_pPathCore->m_dwFlags, PathPinHash(path)});
  }
  ExpectNoMarksLeft(scene.grid);
  return out;
}

// Prints results in the layout of the pinned table, four to a line. Hex output is sticky in a
// stream, so it is switched back to decimal before the next entry's counts.
std::string PinTable(const std::vector<PathPin>& pins) {
  std::ostringstream s;
  for (size_t i = 0; i < pins.size(); ++i)
    s << "{" << pins[i].waypoints << ", " << pins[i].nodes << ", " << pins[i].flags << ", 0x" << std::hex
      << pins[i].hash << std::dec << "u}," << ((i % 4) == 3 ? "\n" : " ");
  return s.str();
}

// Paths over the seeded benchmark map, recorded before the search was made
// faster: the same requests keep their waypoints, node counts and flags.
// Unit paths as the game asks for them (mode 1, policy 9, flags 15 with the
// sector graph up to date), cells only, and cells and blocks.
constexpr std::size_t kPinnedPairs = 24;

// Row order must match the pinned table. The row that updates the regions stands last, so the
// other two search before that update.
const PathPinConfig kPinConfigs[] = {
    {"cells only", false, 0, 0, 4, 0},
    {"cells and blocks", false, 0, 0, 4, 3},
    {"unit paths", true, kRequestUnitPath, 9, 15, 3},
};

// Each list holds one entry per pair, so changing the pair count fails the comparison. The first
// pair shows how the settings differ: 92 waypoints from 3049 nodes with cells only, 98 from 596
// with blocks, and the same 98 with an equal hash from 283 as a unit path.
const std::vector<PathPin> kPinned[] = {
    // cells only
    {{92, 3049, 0, 0x28e764fdu}, {33, 1003, 0, 0xbe1cab9du}, {52, 1228, 0, 0x830d2315u}, {51, 801, 0, 0xbd9c347cu},
     {16, 376, 0, 0x2805d65u}, {23, 556, 0, 0x8881689fu}, {67, 2941, 0, 0xc4716bf5u}, {49, 718, 0, 0xbe161bfau},
     {63, 2773, 0, 0x44bbed9du}, {25, 614, 0, 0x615be6d7u}, {83, 1781, 0, 0x8edc6f7eu}, {45, 973, 0, 0x4f26847au},
     {52, 700, 0, 0x52c4f3bbu}, {77, 2441, 0, 0x268b72cbu}, {29, 626, 0, 0x21124112u}, {40, 663, 0, 0xfce63b5du},
     {22, 440, 0, 0x52671648u}, {38, 748, 0, 0x62157518u}, {47, 2332, 0, 0xa19f1ecau}, {99, 3173, 0, 0x920f6ac6u},
     {104, 3030, 0, 0x913b1495u}, {34, 1102, 0, 0x7824b612u}, {87, 2688, 0, 0x914a4b33u}, {8, 104, 0, 0x8db42bdbu}},
    // cells and blocks
    {{98, 596, 0, 0xd1b45f84u}, {37, 190, 0, 0xcd622931u}, {54, 186, 0, 0x74d9ac8eu}, {55, 156, 0, 0x1806dec4u},
     {22, 115, 0, 0x263e6da0u}, {27, 44, 0, 0xc67867e9u}, {73, 569, 0, 0xcf44268au}, {61, 127, 0, 0xa60761c4u},
     {65, 454, 0, 0xf482b620u}, {37, 134, 0, 0xf3f81ffbu}, {85, 318, 0, 0x992a2393u}, {47, 131, 0, 0x15cc589fu},
     {56, 133, 0, 0xc45d0bd5u}, {91, 445, 0, 0xa99febeau}, {31, 109, 0, 0xa45862efu}, {44, 137, 0, 0xb27acc73u},
     {28, 83, 0, 0xedc541bdu}, {42, 144, 0, 0x1f7b1f70u}, {51, 215, 0, 0xb3a5555cu}, {103, 603, 0, 0x8bc700deu},
     {112, 539, 0, 0x59148471u}, {38, 225, 0, 0x99abf788u}, {93, 584, 0, 0x779825c8u}, {12, 12, 0, 0x7d751769u}},
    // unit paths
    {{98, 283, 0, 0xd1b45f84u}, {37, 189, 0, 0xcd622931u}, {54, 186, 0, 0x74d9ac8eu}, {55, 156, 0, 0x1806dec4u},
     {22, 115, 0, 0x263e6da0u}, {27, 44, 0, 0xc67867e9u}, {73, 497, 0, 0xcf44268au}, {61, 127, 0, 0xa60761c4u},
     {95, 427, 0, 0xf116725fu}, {37, 134, 0, 0xf3f81ffbu}, {119, 301, 0, 0x721e7232u}, {47, 131, 0, 0x15cc589fu},
     {56, 133, 0, 0xc45d0bd5u}, {89, 257, 0, 0x1ded3defu}, {31, 109, 0, 0xa45862efu}, {44, 137, 0, 0xb27acc73u},
     {28, 83, 0, 0xedc541bdu}, {42, 144, 0, 0x1f7b1f70u}, {51, 215, 0, 0xb3a5555cu}, {109, 487, 0, 0x761f7c57u},
     {128, 381, 0, 0x65843f7fu}, {38, 225, 0, 0x99abf788u}, {95, 266, 0, 0x2c355e85u}, {12, 12, 0, 0x7d751769u}},
};

TEST(PathPins, SeededRequestsKeepTheirPaths) {
  PathPinScene scene(kPinnedPairs);
  for (size_t c = 0; c < std::size(kPinConfigs); ++c) {
    SCOPED_TRACE(kPinConfigs[c].name);
    if (kPinConfigs[c].regions) scene.BringRegionsUpToDate();
    const std::vector<PathPin> pins = RunPins(scene, kPinConfigs[c]);
    // A mismatch prints the whole actual table and lets the remaining configurations run.
    EXPECT_EQ(pins, kPinned[c]) << PinTable(pins);
  }
}

}  // namespace
