// The determinism scenario of a formation order: ground and air units of
// three priorities ordered to one place together through the Move
// controller, laid out, started over the first frames and walked through
// their area records, run twice and compared at every gathering; and
// saved with their group in the middle of the starts, loaded and
// continued.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/containers/XxxDArray.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "gamedata/entities/MovementShells.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerCrc.h"
#include "world/areas/AreaEntity.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/formations/FormationGroup.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityRefs.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/WorldStream.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"

namespace {

struct SFormationRun {
  std::vector<ULONGLONG> gathered;
  // Per frame: the units' positions (bit patterns summed).
  std::vector<ULONGLONG> positions;
  // The goals the layouts gave (bit patterns summed), the members started
  // and the outcome of both solves.
  ULONGLONG goals = 0;
  int started = 0;
  int ground = 0;
  int air = 0;
  BYTE groundOk = 0;
  BYTE airOk = 0;
  // The units nearer their goals at the end than at the start.
  int nearer = 0;
};

// How the run is broken after the second frame's starts: not at all; the
// units halted, the game loaded from the bytes saved just before and the
// group read back from its record; or halted, loaded and the group built
// anew from where the units stand.
enum class EFormationBreak { None, ReloadGroup, RebuildGroup };

ULONGLONG FormationBits(const Vec3& v) {
  DWORD x = 0;
  DWORD y = 0;
  std::memcpy(&x, &v.x, sizeof x);
  std::memcpy(&y, &v.y, sizeof y);
  return static_cast<ULONGLONG>(x) + y;
}

SFormationRun RunFormationScenario(int frames, EFormationBreak breakAt = EFormationBreak::None) {
  EnsureShapeTable();
  SFormationRun run;
  CAttributeTestWorld w;
  InstallGameMapSide();
  w.Main()->MakeCurrent();
  CTestWorld& world = w.World();
  world.Type(TT_SOLDIER).MoveShell->cFormationPriority = 10;
  world.Type(TT_ARCHER).MoveShell->cFormationPriority = 14;
  world.Type(TT_WORKER).MoveShell->cFormationPriority = 21;
  world.Type(TT_FLYER).MoveShell->cFormationPriority = 10;
  world.Type(TT_FLYER).SquareBaseShell->fAirRadius = 0.6f;
  world.Type(TT_ARCHER).SquareBaseShell->fGroundRadius = 0.8f;
  const WORD kinds[] = {TT_SOLDIER, TT_WORKER, TT_ARCHER, TT_FLYER};
  for (WORD type : kinds) {
    world.Type(type).MoveShell->fPathUnitPerFrame = type == TT_WORKER ? 0.35f : 0.5f;
  }
  w.SetFrame(1);
  std::vector<SEntity*> units;
  CEntityRefArray ids;
  for (int i = 0; i < 12; ++i) {
    const CellPos cell{static_cast<SHORT>(8 + (i * 5) % 24), static_cast<SHORT>(10 + (i * 3) % 14), 0};
    SEntity* unit =
        world.Manager().CreateEntityAt(1, world.MapEntity(), cell, kinds[i % 4], 1, nullptr, 0, nullptr, 0.0f);
    EXPECT_NE(unit, nullptr);
    if (unit == nullptr) break;
    if (kinds[i % 4] == TT_FLYER) unit->ucLayer = 1;
    units.push_back(unit);
    ids.Add(NEntityRefs::ToRef(unit->Id));
  }
  MapPos goal;
  goal.FromCell(world.MapEntity()->Id, 60, 70);
  goal.FloatFromCell();
  Complexid target;
  target.AssignMapPos(goal);
  FormationGroup* group = g_pCAMove->BuildFormation(ids, target, 1, 1, nullptr);
  EXPECT_NE(group, nullptr);
  if (group == nullptr) {
    RemoveGameMapSide();
    return run;
  }
  run.ground = group->GetGround().GetMemberCount();
  run.air = group->GetAir().GetMemberCount();
  run.groundOk = group->GetGround().m_ucOk;
  run.airOk = group->GetAir().m_ucOk;
  for (SEntity* unit : units) {
    MapPos at;
    if (group->GetMemberGoal(unit, &at))
      run.goals += FormationBits(at.fp) + static_cast<ULONGLONG>(at.sp.x * 1000 + at.sp.y);
  }
  std::vector<float> startDistances;
  for (SEntity* unit : units) {
    MapPos at;
    startDistances.push_back(group->GetMemberGoal(unit, &at) ? unit->mpPos.Distance(at) : 0.0f);
  }
  DWORD lastGathering = 0;
  for (int frame = 0; frame < frames; ++frame) {
    if (frame == 2 && breakAt != EFormationBreak::None) {
      const std::vector<BYTE> saved = CAttributeTestWorld::Save(w.Main());
      CWorldStream groupBytes(1);
      group->Write(groupBytes);
      std::vector<Vec3> pos, centre;
      std::vector<MapPos> mapPos;
      std::vector<CellPos> cell;
      std::vector<float> dir;
      std::vector<AreaEntity> records;
      for (SEntity* unit : units) {
        pos.push_back(unit->fpPos);
        centre.push_back(unit->fpCenterPos);
        mapPos.push_back(unit->mpPos);
        cell.push_back(unit->spPos);
        dir.push_back(unit->Dir);
        records.push_back(*AArea::GetRecord(unit));
      }
      for (SEntity* unit : units) g_pCAMove->Halt(unit);
      g_pCAMove->DeleteFormation(group);
      group = nullptr;
      EXPECT_EQ(CAttributeTestWorld::Load(w.Main(), saved), 0u);
      for (std::size_t i = 0; i < units.size(); ++i) {
        SEntity* unit = units[i];
        unit->fpPos = pos[i];
        unit->fpCenterPos = centre[i];
        unit->mpPos = mapPos[i];
        unit->spPos = cell[i];
        unit->Dir = dir[i];
        *AArea::GetRecord(unit) = records[i];
      }
      if (breakAt == EFormationBreak::ReloadGroup) {
        CWorldStream reader(3, groupBytes.GetBuffer().data(), groupBytes.GetBuffer().size());
        SFormationGroupState state;
        FormationGroup::ReadState(reader, &state);
        EXPECT_EQ(reader.GetRemaining(), 0u);
        group = FormationGroup::FromState(state, 3);
      } else {
        group = g_pCAMove->BuildFormation(ids, target, 1, 1, nullptr);
      }
    }
    // The members set off over the first frames, a few each frame.
    if (frame < 4)
      for (std::size_t i = static_cast<std::size_t>(frame); i < units.size(); i += 4)
        run.started += g_pCAMove->SetFormation(units[i], group) ? 1 : 0;
    w.Server()->Think();
    ULONGLONG positions = 0;
    for (SEntity* unit : units) positions += FormationBits(unit->fpPos);
    run.positions.push_back(positions);
    if (w.Server()->m_pGameServerCrc->GetGatherings() != lastGathering) {
      lastGathering = w.Server()->m_pGameServerCrc->GetGatherings();
      run.gathered.push_back(w.Server()->m_pGameServerCrc->GetPair(GameServerCrc::kCrcAttributeContainer));
    }
  }
  for (std::size_t i = 0; i < units.size(); ++i) {
    MapPos at;
    if (group->GetMemberGoal(units[i], &at) && units[i]->mpPos.Distance(at) < startDistances[i]) ++run.nearer;
  }
  g_pCAMove->DeleteFormation(group);
  RemoveGameMapSide();
  return run;
}

TEST(Determinism, AFormationOrderOfGroundAndAirUnitsRunsTheSameTwice) {
  const SFormationRun first = RunFormationScenario(90);
  const SFormationRun second = RunFormationScenario(90);
  EXPECT_EQ(first.ground, 9);
  EXPECT_EQ(first.air, 3);
  EXPECT_EQ(first.groundOk, 1);
  EXPECT_EQ(first.airOk, 1);
  EXPECT_EQ(first.started, 12);
  EXPECT_EQ(first.goals, second.goals);
  ASSERT_EQ(first.gathered.size(), 3u);
  EXPECT_EQ(first.gathered, second.gathered);
  EXPECT_EQ(first.positions, second.positions);
  // Every unit walked towards its slot.
  EXPECT_EQ(first.nearer, 12);
  EXPECT_NE(first.positions.front(), first.positions.back());
  // Pinned: a layout, a match, a walk or a rounding that moves one bit
  // changes them.
  EXPECT_EQ(first.goals, 26776193605ull);
  EXPECT_EQ(first.gathered.back(), 40729821797ull);
  EXPECT_EQ(first.positions.back(), 26634904284ull);
}

// Saved between the members' starts, halted and loaded with the group read
// back from its record: the next 60 frames are the uninterrupted run's.
// The group built anew from where the units stand instead (as a fresh
// order would) gives other frames, so the record is what carries the walk.
TEST(Determinism, AFormationSavedBetweenItsStartsGoesOnAsBefore) {
  const SFormationRun plain = RunFormationScenario(62);
  const SFormationRun reloaded = RunFormationScenario(62, EFormationBreak::ReloadGroup);
  const SFormationRun rebuilt = RunFormationScenario(62, EFormationBreak::RebuildGroup);
  ASSERT_EQ(plain.positions.size(), 62u);
  const std::vector<ULONGLONG> plainNext(plain.positions.begin() + 2, plain.positions.end());
  const std::vector<ULONGLONG> reloadedNext(reloaded.positions.begin() + 2, reloaded.positions.end());
  const std::vector<ULONGLONG> rebuiltNext(rebuilt.positions.begin() + 2, rebuilt.positions.end());
  EXPECT_EQ(reloaded.started, plain.started);
  EXPECT_EQ(reloadedNext, plainNext);
  EXPECT_NE(rebuiltNext, plainNext);
}

}  // namespace
