// The formation tests' stand-ins for the path finder and the Move
// controller, and a world with soldiers of chosen formation priorities.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "world/attributes/formations/FormationGroup.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/tests/ShapeTableFixture.h"

// Answers come from public fields that a test sets beforehand, and orders are recorded in others
// it reads afterwards; nothing here moves an entity. Moves, stops and stop directions are appended
// in call order, while a group run replaces the record of the one before.
class CFormationServicesDouble : public IFormationServices {
 public:
  struct SMove {
    SEntity* entity;
    Complexid target;
    BYTE kind;
    DWORD flags;
    CAttackPath* path;
  };

  // With no stand function set, every position counts as free. The counter goes up either way, so
  // a test can tell whether the check was made.
  bool CanStandAt(const SEntity* entity, const MapPos& pos) override {
    ++standCalls;
    return stand ? stand(entity, pos) : true;
  }
  // A start with a negative x is refused even when walk is true: x = -1 gives false, x = 0 gives
  // walk.
  bool CanWalkStraight(SEntity*, const MapPos& from, const MapPos&) override { return from.sp.x >= 0 && walk; }
  // Members and goals are copied, so they stay readable after the caller's arrays are gone. Both
  // arrays must hold at least count entries.
  void RunGroupPaths(SEntity* const* members, LONG count, const MapPos* goals, CAttackPath* const*, SEntity* leader,
                     const MapPos& sharedGoal) override {
    ++groupRuns;
    routed.assign(members, members + count);
    routedGoals.assign(goals, goals + count);
    routedLeader = leader;
    routedShared = sharedGoal;
  }
  // A refused move is recorded too. The path is kept as a bare pointer, to be compared but not
  // followed once its owner is gone.
  bool MoveTo(SEntity* entity, const Complexid& target, BYTE kind, DWORD flags, CAttackPath* path) override {
    moves.push_back({entity, target, kind, flags, path});
    return moveResult;
  }
  void Stop(SEntity* entity) override { stops.push_back(entity); }
  void SetStopDirection(SEntity* entity, float angle) override { stopDirections.emplace_back(entity, angle); }
  float DistanceToMoveTarget(const SEntity* entity) override {
    auto it = distances.find(entity);
    return it != distances.end() ? it->second : 0.0f;
  }
  void SetFormationId(SEntity* entity, DWORD id) override { formationIds[entity] = id; }
  FormationGroup* GetFormation(const SEntity*) override { return formation; }

  std::function<bool(const SEntity*, const MapPos&)> stand;
  bool walk = true;
  bool moveResult = true;
  int standCalls = 0;
  int groupRuns = 0;
  std::vector<SEntity*> routed;
  std::vector<MapPos> routedGoals;
  SEntity* routedLeader = nullptr;
  MapPos routedShared;
  std::vector<SMove> moves;
  std::vector<SEntity*> stops;
  std::vector<std::pair<SEntity*, float>> stopDirections;
  std::map<const SEntity*, float> distances;
  std::map<const SEntity*, DWORD> formationIds;
  FormationGroup* formation = nullptr;
};

struct FormationFixture : ::testing::Test {
  static void SetUpTestSuite() { EnsureShapeTable(); }
  void SetUp() override {
    w = std::make_unique<CAttributeTestWorld>();
    w->SetFrame(100);
    SetFormationServices(&services);
  }
  void TearDown() override {
    // The group is destroyed with no services set, and before the world whose entities it was
    // given.
    SetFormationServices(nullptr);
    group.reset();
    w.reset();
  }
  // A unit of the type at the cell, with the type's formation priority.
  SEntity* Unit(WORD type, SHORT x, SHORT y, BYTE priority, BYTE layer = 0) {
    // The priority is written to the type, so a later call with another priority changes it for
    // the whole type.
    w->World().Type(type).MoveShell->cFormationPriority = priority;
    SEntity* e = w->Spawn(type, x, y);
    // EXPECT_NE lets the test run on, hence the null check below; the caller can receive null.
    EXPECT_NE(e, nullptr);
    if (e != nullptr) e->ucLayer = layer;
    return e;
  }
  FormationGroup& Group() {
    if (!group) group = std::make_unique<FormationGroup>();
    return *group;
  }
  Complexid PosTarget(SHORT x, SHORT y) {
    MapPos pos;
    pos.FromCell(w->World().MapEntity()->Id, x, y);
    // The float position is derived from the cell, so the cell has to be set first.
    pos.FloatFromCell();
    Complexid target;
    target.AssignMapPos(pos);
    return target;
  }
  // Orders the group to the cell with the order flag and an optional
  // stop direction.
  bool Order(SHORT x, SHORT y, BYTE flag = 1, const float* stop = nullptr, DWORD flags = 0) {
    return Group().SetFormationTarget(PosTarget(x, y), flag, flags, stop);
  }
  int ValidInRow(const EntFormChain& chain, int row) const {
    int n = 0;
    for (const SFormationSlot& slot : chain.GetRow(row).slots) n += slot.valid;
    return n;
  }

  std::unique_ptr<CAttributeTestWorld> w;
  CFormationServicesDouble services;
  std::unique_ptr<FormationGroup> group;
};
