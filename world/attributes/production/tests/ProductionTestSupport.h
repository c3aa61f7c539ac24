// The world of the production and morph tests: a building of player 1 that
// trains soldiers (a unit), runs a research (the archer type turned into
// one) and can be sold from; the player has plenty of every resource and
// room for units.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/thinkers/MessageControl.h"
#include "gamedata/actions/ActionElement.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerComponent.h"
#include "gameserver/server/ServerRules.h"
#include "spells/context/ActionContext.h"
#include "spells/context/SpellBases.h"
#include "world/attributes/production/MorphController.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/production/ProduceController.h"
#include "world/attributes/control/tests/ActionTestElements.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/tests/ShapeTableFixture.h"

// The element that turns the entity into a type, as the game data's morph
// element would: the producer's chain holds it, and its run morphs the
// acting entity through the Morph controller's queue.
class CTestMorphToType : public _TgActElement, public IMorphToTypeElement {
 public:
  explicit CTestMorphToType(DWORD typeId) : m_dwTypeId(typeId) {}
  CTestMorphToType(const CTestMorphToType& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CTestMorphToType, "_TgActElement")
  const char* GetClassName() const override { return "_TAE_ECall_MorphToType"; }
  DWORD GetMorphTypeUniqueId() const override { return m_dwTypeId; }
  DWORD Execute(SActionContext* context) override {
    SEntity* caster = GetContextCaster(context);
    if (caster != nullptr && g_pCAMorph != nullptr) g_pCAMorph->QueueMorph(caster, m_dwTypeId, 0);
    return 0;
  }
  DWORD m_dwTypeId;
};

inline SEntityTypeRef ProductionRef(WORD index) { return SEntityTypeRef{index, TestTypeUniqueId(index)}; }

class ProductionWorld {
 public:
  static constexpr float kSoldierBuildTime = 99.0f;  // 3 frames of work
  static constexpr float kResearchBuildTime = 200.0f;
  static constexpr float kSoldierGold = 50.0f;

  ProductionWorld() {
    EnsureShapeTable();
    w = std::make_unique<CAttributeTestWorld>();
    InstallGameMapSide();
    w->Main()->MakeCurrent();
    SEntityType& building = w->World().Type(TT_BUILDING);
    building.ProduceShell->cMaxNumParallelProduces = 1;
    building.ProduceShell->produceableTypes = {
        {ProductionRef(TT_SOLDIER), 0, 0, 0}, {ProductionRef(TT_ARCHER), 0, 0, 0}, {ProductionRef(TT_TOWER), 0, 0, 0}};
    SEntityType& soldier = w->World().Type(TT_SOLDIER);
    soldier.OnProduceShell = std::make_unique<OnProduceShell>();
    soldier.OnProduceShell->fBuildTime = kSoldierBuildTime;
    soldier.OnProduceShell->resources.af[0] = kSoldierGold;
    // The archer type stands for a research: no footprint, its chain makes
    // it available.
    SEntityType& research = w->World().Type(TT_ARCHER);
    research.cType = kProduceKindResearch;
    research.SquareBaseShell.reset();
    research.OnProduceShell = std::make_unique<OnProduceShell>();
    research.OnProduceShell->fBuildTime = kResearchBuildTime;
    research.OnProduceShell->resources.af[1] = 30.0f;
    auto* chain = NewTestElement<_TgActionChain>();
    chain->AddElement(NewTestElement<CResearch_StandardFinish>());
    research.OnProduceShell->OnFinish.pTgAction.pChain = chain;
    for (int k = 0; k < kPlayerResourceCount; ++k) g_aPlayerRecords[1].afResources[k] = 1000.0f;
    for (int k = 0; k < kHeadroomKindCount; ++k) {
      g_aPlayerRecords[1].aiHeadroomProvided[k] = 100;
      g_aPlayerRecords[1].aiHeadroomMax[k] = 100;
    }
    g_ServerRules.m_abSwitch[ServerRules::ProduceQueueTakeResource] = 0;
    g_pfnFindProducePlace = &FindProducePlace;
    w->SetFrame(1);
    for (BYTE kind : {kProduceMsgStarted, kProduceMsgFinished, kProduceMsgNoHeadroom, kProduceMsgStage,
                      kProduceMsgStockEmpty, kMorphMsgMorphed, kMorphMsgOwnerChanged})
      listener.Subscribe(w->Server()->m_pMessageControl, kind);
  }
  ~ProductionWorld() {
    listener.Clear();
    g_pfnFindProducePlace = &FindProducePlace;
    g_ServerRules.m_abSwitch[ServerRules::ProduceQueueTakeResource] = 1;
    for (WORD index : {TT_ARCHER, TT_TOWER, TT_SOLDIER})
      if (Type(index).OnProduceShell) DeleteActionChain(&Type(index).OnProduceShell->OnFinish.pTgAction.pChain);
    RemoveGameMapSide();
    w.reset();
  }

  SEntity* Make(WORD type, SHORT x, SHORT y, BYTE owner = 1) {
    SEntity* e = w->World().Manager().CreateEntityAt(1, w->World().MapEntity(), CellPos{x, y, 0}, type, owner,
                                                     nullptr, 0, nullptr, 0.0f);
    if (e != nullptr && g_pCAOnBuild != nullptr)
      if (OnBuildPart* site = g_pCAOnBuild->GetOnBuildPart(e)) site->Progress = 100.0f;
    return e;
  }
  ProducePart* Part(const SEntity* producer) { return g_pCAProduce->GetProducePart(producer); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) w->Server()->Think();
  }
  // The messages posted since the last call: kind and first value.
  std::vector<std::pair<BYTE, LONG>> Posted() {
    std::vector<std::pair<BYTE, LONG>> posted;
    while (CMessage* message = listener.GetNextMessage(w->Server()->m_pMessageControl)) {
      const auto* sv = dynamic_cast<CSvMsg*>(message);
      // The stage message carries its stage in the number.
      const LONG value = sv == nullptr ? 0 : (message->type == kProduceMsgStage ? sv->m_lValue2 : sv->m_lValue1);
      posted.emplace_back(message->type, value);
    }
    return posted;
  }
  std::vector<BYTE> PostedKinds() {
    std::vector<BYTE> kinds;
    for (const auto& [kind, value] : Posted()) kinds.push_back(kind);
    return kinds;
  }
  SEntityType& Type(WORD index) { return w->World().Type(index); }

  std::unique_ptr<CAttributeTestWorld> w;
  CMessageControl listener{"ProductionListener"};
};
