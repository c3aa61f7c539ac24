// What the power-grid tests give the AI test world's player and units.
#pragma once

#include "ai/analysis/AIWorldElement.h"
#include "ai/entities/AIWorldUnitElement.h"
#include "ai/player/AIPlayer.h"
#include "ai/player/tests/AIRecordTestSupport.h"
#include "ai/tests/AITestWorld.h"

// The player gets the mode and the world element of the test map.
inline CAIPlayer& AIGiveTestWorldElement(CAIPlayer& player, CAITestWorld& world, DWORD mode) {
  player.SetMode(mode);
  SAIEntity& map = AIBindTestRecord(player, world.MapEntity());
  map.apElements[eAIElementWorld] = AICreateWorldElement(player, map, world.MapEntity());
  return player;
}

// A fighter of the owner at the cell with its world-unit element, whose
// wanted power the test sets: the half cell of (x, y), the ranges and the
// weights.
inline CAIE_WorldUnit* AIPowerTestUnit(CAIPlayer& player, CAITestWorld& world, SHORT x, SHORT y, LONG inner,
                                       LONG outer, float ground, float air, BYTE owner = kAITestEnemySlot) {
  SEntity* entity = world.SpawnOf(12, owner, x, y);
  SAIEntity& record = AIBindTestRecord(player, entity);
  auto* unit = static_cast<CAIE_WorldUnit*>(AICreateWorldUnitElement(player, record, entity));
  record.apElements[eAIElementWorldUnit] = unit;
  unit->m_Wanted.sX = static_cast<SHORT>(x / 2);
  unit->m_Wanted.sY = static_cast<SHORT>(y / 2);
  unit->m_Wanted.eidWorld = world.MapEntity()->Id;
  unit->m_Wanted.lInner = inner;
  unit->m_Wanted.lOuter = outer;
  unit->m_Wanted.Weights = {AIPowerCount(ground), AIPowerCount(air)};
  return unit;
}
