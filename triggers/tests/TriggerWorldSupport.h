// The trigger tests that act on entities: the attribute tests' world (a
// game server with its controllers and trigger component over a 64 x 64
// map) whose map chain the trigger places are looked up in, and the
// counting random source as the synchronised one.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "triggers/TriggerLocation.h"
#include "triggers/elements/tests/TriggerTestSupport.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/EntityManager.h"

class TriggerWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    w = std::make_unique<CAttributeTestWorld>();
    Map()->SetName("Plain");
    SetTriggerMaps(Map()->m_pScenario, nullptr);
    m_pPreviousRand = g_pSyncRand;
    g_pSyncRand = &m_Rand;
  }
  void TearDown() override {
    g_pSyncRand = m_pPreviousRand;
    SetTriggerMaps(nullptr, nullptr);
    w.reset();
  }
  CMap* Map() { return w->World().Map(); }
  // A unit put into the world at the map cell.
  SEntity* Place(WORD type, BYTE owner, SHORT x, SHORT y) {
    return w->World().Manager().CreateEntity(1, w->World().MapEntity(), CellPos{x, y, 0}, type, owner, nullptr, 0,
                                             nullptr, nullptr, 0.0f);
  }
  // A place of the size centred on the map cell.
  TriggerLocation At(SHORT x, SHORT y, LONG size) {
    TriggerLocation location;
    location.mpPos.FromCell(w->World().MapEntity()->Id, x, y);
    location.mpPos.FloatFromCell();
    location.iRadius = size;
    return location;
  }
  TriggerLocation WholeMap() { return At(0, 0, 0); }

  std::unique_ptr<CAttributeTestWorld> w;
  CCountingRand m_Rand;
  ISyncRandSource* m_pPreviousRand = nullptr;
};
