// The trigger tests that act on entities: the attribute tests' world (a
// game server with its controllers and trigger component over a 64 x 64
// map) whose map chain the trigger places are looked up in, and the
// counting random source as the synchronised one.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "triggers/TriggerLocation.h"
#include "triggers/elements/ParamCursor.h"
#include "triggers/elements/tests/TriggerTestSupport.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/scenario/Scenario.h"

class TriggerWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    w = std::make_unique<CAttributeTestWorld>();
    InstallGameMapSide();
    Map()->SetName("Plain");
    Map()->m_dwMapId = 2;
    Map()->m_PlayRect = {4, 4, 60, 60};
    // A scenario that lends the test world's map for its named places
    // ("GATE": the map cell (21, 21), radius 5), and the map side of the
    // game, through which map positions find their maps; the map goes back before the
    // scenario ends.
    m_pScenario = std::make_unique<CScenario>(false);
    m_pScenario->pFirstMap = Map();
    SMapLocation gate;
    gate.iX = 10;
    gate.iY = 10;
    gate.ucRange = 5;
    gate.dwMapId = 2;
    std::strcpy(gate.szName, "Gate");
    m_pScenario->m_Locations.push_back(gate);
    // "FIELD": the map cell (41, 41), radius 2, where nobody stands.
    SMapLocation field = gate;
    field.iX = 20;
    field.iY = 20;
    field.ucRange = 2;
    std::strcpy(field.szName, "Field");
    m_pScenario->m_Locations.push_back(field);
    SetTriggerMaps(m_pScenario.get(), m_pScenario.get());
    m_pPreviousRand = g_pSyncRand;
    g_pSyncRand = &m_Rand;
  }
  void TearDown() override {
    g_pSyncRand = m_pPreviousRand;
    SetTriggerMaps(nullptr, nullptr);
    m_pScenario->pFirstMap = nullptr;
    m_pScenario.reset();
    RemoveGameMapSide();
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
  // An element read from its parameter text, upper-cased as the trigger
  // text reaches the elements.
  template <class Element>
  static std::unique_ptr<Element> ParsedUpper(const std::string& text) {
    std::string upper = text;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto element = std::make_unique<Element>();
    ParamCursor cursor(upper.c_str());
    element->ParseParams(cursor);
    return element;
  }

  std::unique_ptr<CAttributeTestWorld> w;
  std::unique_ptr<CScenario> m_pScenario;
  CCountingRand m_Rand;
  ISyncRandSource* m_pPreviousRand = nullptr;
};
