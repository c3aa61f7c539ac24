// The expansion's tests' own answers to its questions: a table of spots,
// lands by column (west of column 32 land 1, east land 2), acceptors,
// bases, safety elements and the decision's figures, all set by the test.
#pragma once

#include <algorithm>
#include <set>
#include <vector>

#include "ai/expansion/AIExpansionFacts.h"
#include "ai/player/AIEntityRecord.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"
#include "world/math/FastMath.h"

// Answers the expansion code's questions from one shared set of plain values. Table fills a
// SAIExpansionWorld with functions that read the instance behind Get, so a value set by a test
// counts from the next question on. Install resets the values and registers the table, and Remove
// undoes both. A test must therefore call Install first and set its values afterwards.
struct SAIExpansionFake {
  std::vector<SAIExpansionSpot> spots;
  std::vector<SEntity*> entities;
  std::set<const SEntity*> acceptors;
  std::set<const SEntity*> removed;
  std::set<LONG> unplaceable;  // spot x that the placement test refuses
  std::vector<SAISafetyElement> safety;
  std::vector<MapPos> bases;
  bool hasLargest = false;
  MapPos largest;
  BYTE relations[16][16] = {};
  // Indexed by land number; LandOfCell gives only 1 and 2, so entry 0 is reached only by a caller
  // that asks for land 0 itself.
  DWORD landClass[3] = {0, 6, 6};
  CellPos centre{};
  bool reachOtherLands = false;
  // The decision's figures.
  DWORD acceptorCount = 2;
  DWORD penaltyUntil = 0;
  DWORD pushedPenalty = 0;
  bool unexploited = false;
  bool preparing = false;
  float basePower = 5000.0f;
  SAIBattleFigures battle;
  float siteRatio = 2.0f;
  float stock[4] = {};
  DWORD idle = 0;
  SAIExpansionStrategy strategy;
  DWORD headquarters = 0;
  // Handed out from the front by pfnPickBuilders; the records still belong to the test.
  std::vector<SAIEntity*> builders;
  DWORD builderCalls = 0;
  DWORD lastBuilderCount = 0;
  std::vector<const SEntityType*> ordered;
  const SEntityType* mainBuilding = nullptr;
  WORD owned = 0;

  // One static instance, because the functions in the table capture nothing and need a fixed place
  // to find the values.
  static SAIExpansionFake& Get() {
    static SAIExpansionFake s_fake;
    return s_fake;
  }
  // Column 31 is still land 1 and column 32 is the first of land 2; the row plays no part.
  static DWORD LandOfCell(LONG x) { return x < 32 ? 1 : 2; }
  static SAIExpansionWorld Table() {
    SAIExpansionWorld w;
    w.pfnSpots = [](CAIPlayer&, const SEntityType*, std::vector<SAIExpansionSpot>& out) { out = Get().spots; };
    w.pfnMapDistance = [](CAIPlayer&, const MapPos& a, const MapPos& b, bool* overLand) {
      if (overLand != nullptr) *overLand = LandOfCell(a.sp.x) == LandOfCell(b.sp.x);
      // The distance ignores the border between the lands, which only overLand reports. The
      // fixture calls InitDistanceTable before this lookup is used.
      return CellDistanceLookup(a.sp.x - b.sp.x, a.sp.y - b.sp.y);
    };
    w.pfnCanPlace = [](CAIPlayer&, const SEntityType*, const MapPos& pos, bool) {
      return Get().unplaceable.count(pos.sp.x) == 0;
    };
    w.pfnForEachNear = [](const MapPos& pos, float radius, void (*visit)(SEntity*, void*), void* context) {
      // Only entities listed by the test are visited, in list order; spawning one in the world
      // does not add it here. An entity exactly at the radius is included.
      for (SEntity* e : Get().entities)
        if (CellDistanceLookup(e->mpPos.sp.x - pos.sp.x, e->mpPos.sp.y - pos.sp.y) <= radius) visit(e, context);
    };
    w.pfnIsAcceptorOf = [](const SEntity* e, LONG) { return Get().acceptors.count(e) != 0; };
    w.pfnIsRemoved = [](const SEntity* e) { return Get().removed.count(e) != 0; };
    w.pfnRelation = [](int a, int b) -> BYTE { return a < 16 && b < 16 ? Get().relations[a][b] : 0; };
    w.pfnLandAt = [](CAIPlayer&, const MapPos& pos) { return LandOfCell(pos.sp.x); };
    w.pfnLandClass = [](CAIPlayer&, DWORD land) { return land < 3 ? Get().landClass[land] : 0u; };
    w.pfnSafetyElements = [](CAIPlayer&, std::vector<SAISafetyElement>& out) { out = Get().safety; };
    w.pfnNearestBase = [](CAIPlayer&, const MapPos& pos, bool, MapPos* base) {
      float best = 1e9f;
      for (const MapPos& b : Get().bases) {
        const float d = CellDistanceLookup(b.sp.x - pos.sp.x, b.sp.y - pos.sp.y);
        // The strict comparison keeps the first of two equally near bases. With no bases the
        // output stays untouched and the result is false.
        if (d < best) {
          best = d;
          *base = b;
        }
      }
      return !Get().bases.empty();
    };
    w.pfnLargestBase = [](CAIPlayer&, MapPos* base) {
      if (Get().hasLargest) *base = Get().largest;
      return Get().hasLargest;
    };
    w.pfnElementCentre = [](CAIPlayer&) { return Get().centre; };
    w.pfnCanReachOtherLands = [](CAIPlayer&) { return Get().reachOtherLands; };
    w.pfnAcceptorCount = [](CAIPlayer&) { return Get().acceptorCount; };
    w.pfnBuildPenaltyUntil = [](CAIPlayer&) { return Get().penaltyUntil; };
    w.pfnPushBuildPenalty = [](CAIPlayer&, DWORD until) {
      // Kept apart from penaltyUntil, so a push does not block the next decision unless the test
      // copies the value over.
      Get().pushedPenalty = until;
    };
    w.pfnHasUnexploitedSpot = [](CAIPlayer&) { return Get().unexploited; };
    w.pfnIsPreparing = [](CAIPlayer&, const SEntityType*) { return Get().preparing; };
    w.pfnBasePower = [](CAIPlayer&) { return Get().basePower; };
    w.pfnCompareArmies = [](CAIPlayer&) { return Get().battle; };
    w.pfnPowerRatioAt = [](CAIPlayer&, const MapPos&, float) { return Get().siteRatio; };
    w.pfnStock = [](CAIPlayer&, int kind) { return kind >= 0 && kind < 4 ? Get().stock[kind] : 0.0f; };
    w.pfnIdleHarvesters = [](CAIPlayer&) { return Get().idle; };
    w.pfnStrategy = [](CAIPlayer&) { return Get().strategy; };
    w.pfnHeadquarters = [](CAIPlayer&) { return Get().headquarters; };
    w.pfnPickBuilders = [](CAIPlayer&, const SEntityType*, const MapPos&, DWORD count, std::vector<SAIEntity*>& out) {
      ++Get().builderCalls;
      Get().lastBuilderCount = count;
      out.clear();
      // The list has exactly count entries: asking for three with one builder set gives that
      // builder and two nulls.
      for (DWORD i = 0; i < count; ++i) out.push_back(i < Get().builders.size() ? Get().builders[i] : nullptr);
    };
    w.pfnOrderBuilding = [](CAIPlayer&, const SEntityType* type, CAIP*) {
      // Only notes the type and reports success; nothing is built.
      Get().ordered.push_back(type);
      return true;
    };
    w.pfnCountOwned = [](CAIPlayer&, const SEntityType*) { return Get().owned; };
    w.pfnRaceEntry = [](CAIPlayer&, int, int) { return Get().mainBuilding; };
    return w;
  }
  static void Install() {
    Get() = SAIExpansionFake();
    // Static because the expansion code is given its address and goes on using it after Install
    // returns.
    static SAIExpansionWorld s_table;
    s_table = Table();
    AISetExpansionWorld(&s_table);
  }
  static void Remove() {
    // The table is taken out before the values are reset, and the reset drops the pointers to
    // entities and records of the test's world.
    AISetExpansionWorld(nullptr);
    Get() = SAIExpansionFake();
  }
};
