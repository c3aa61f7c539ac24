// The fixture of the building tests: a running game on the map side in
// which workers (with command queues, a walking speed and the towers and
// buildings in their build list) build towers of 3 seconds from 0 % and
// repair; the game server's site messages are listened to.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/thinkers/MessageControl.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerComponent.h"
#include "world/attributes/building/BuildController.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/tests/ShapeTableFixture.h"

struct SBuildPosted {
  BYTE kind;
  EntityId first;
  EntityId second;
  LONG value1;
  LONG value2 = 0;
  std::uintptr_t object = 0;
};

class BuildTestFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureShapeTable(); }
  void SetUp() override {
    w = std::make_unique<CAttributeTestWorld>();
    InstallGameMapSide();
    w->Main()->MakeCurrent();
    SEntityType& worker = w->World().Type(TT_WORKER);
    if (worker.SelectShell == nullptr) worker.SelectShell = std::make_unique<SelectShell>();
    worker.MoveShell->fPathUnitPerFrame = 0.35f;
    worker.BuildShell->fRepairSpace = 1.0f;
    worker.BuildShell->buildableTypes = {SBuildableType{w->World().Type(TT_TOWER).etiIndex, 0},
                                         SBuildableType{w->World().Type(TT_BUILDING).etiIndex, 0}};
    OnBuildShell& tower = *w->World().Type(TT_TOWER).OnBuildShell;
    tower.fBuildTime = 3.0f;
    tower.fStartPercentage = 0.0f;
    w->SetFrame(10);
    for (BYTE kind : {kOnBuildMsgStarted, kOnBuildMsgCompleted, kOnBuildMsgStage, kOnBuildMsgBlocked, kBuildMsgCannotPay})
      listener.Subscribe(w->Server()->m_pMessageControl, kind);
  }
  void TearDown() override {
    listener.Clear();
    RemoveGameMapSide();
    w.reset();
  }
  SEntity* Make(WORD type, SHORT x, SHORT y, BYTE owner = 1) {
    return w->World().Manager().CreateEntityAt(1, w->World().MapEntity(), CellPos{x, y, 0}, type, owner, nullptr, 0,
                                               nullptr, 0.0f);
  }
  // A tower whose building has not begun, its footprint in the map grid
  // (placed entities are made finished).
  SEntity* Unbuilt(SHORT x, SHORT y, BYTE owner = 1) {
    SEntity* site = Make(TT_TOWER, x, y, owner);
    OnBuildPart* part = g_pCAOnBuild->GetOnBuildPart(site);
    // Made whole, it gave its owner the built bonus: an unbuilt site gives none.
    g_pCAOnBuild->SetBonus(part, 0, 0.0f);
    part->Progress = 0.0f;
    part->Flags = static_cast<BYTE>(part->Flags & ~kOnBuildCompleted);
    site->fHp = 1.0f;
    return site;
  }
  // A planned site (its footprint not yet in the map grid).
  SEntity* Planned(SHORT x, SHORT y, BYTE owner = 1) {
    return w->World().Manager().CreateBuildSite(3, w->World().MapEntity(), CellPos{x, y, 0}.ToFloat(), TT_TOWER, owner,
                                                nullptr);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) w->Server()->Think();
  }
  // The messages posted since the last call.
  std::vector<SBuildPosted> Posted() {
    std::vector<SBuildPosted> posted;
    while (CMessage* message = listener.GetNextMessage(w->Server()->m_pMessageControl))
      if (const CSvMsg* two = dynamic_cast<const CSvMsg*>(message))
        posted.push_back({two->type, two->m_eidFirst, two->m_eidSecond, two->m_lValue1, two->m_lValue2,
                          reinterpret_cast<std::uintptr_t>(two->m_pObject)});
    return posted;
  }
  // How many of them are of the kind and name the entity first.
  static int CountPosted(const std::vector<SBuildPosted>& posted, BYTE kind, const SEntity* first) {
    int count = 0;
    for (const SBuildPosted& p : posted)
      if (p.kind == kind && p.first.SameEntity(first->Id)) ++count;
    return count;
  }

  std::unique_ptr<CAttributeTestWorld> w;
  CMessageControl listener{"BuildListener"};
};
