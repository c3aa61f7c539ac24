#include "world/attributes/control/AttributeContainer.h"

#include <cstring>
#include <vector>

#include "core/objects/XxxMemStream.h"
#include "gameserver/commands/CmdBase.h"
#include "world/attributes/control/AttributeTarget.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/movement/EntityArea.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/garrison/OnShelter.h"
#include "world/attributes/movement/RotateController.h"
#include "world/attributes/combat/SelfDestruct.h"
#include "world/attributes/movement/SquareBase.h"
#include "world/attributes/tracks/TrackController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/WorldStream.h"

AttributeContainer* g_pCurrentAttributeContainer = nullptr;

AttributeContainer::AttributeContainer(GameServer* server) : GameServerComponent("AttributeContainer", server) {
  g_pCurrentAttributeContainer = this;
  int n = 0;
  auto add = [&](AttributeControl* controller) {
    m_apControllers[n++] = controller;
    controller->MakeCurrent();
  };
  add(new ACommand(this));
  add(new CAAttack(this));
  add(new AArea(this));
  add(new CAMove(this));
  add(new CARotate(this));
  add(new CASight(this));
  add(new CAHarvest(this));
  add(new CAOnGather(this));
  add(new CATrack(this));
  add(new CAProduce(this));
  add(new CAGarrison(this));
  add(new CAOnTrigger(this));
  add(new CAWorldMove(this));
  add(new CABuild(this));
  add(new CAOnBuild(this));
  add(new CAEntityAi(this));
  add(new CAOnGarrison(this));
  add(new CAPhysics(this));
  add(new CAOnShelter(this));
  add(new CAOnProduce(this));
  add(new CAOnMap(this));
  add(new CAOnWorld(this));
  add(new CASquareBase(this));
  add(new CASelfDestruct(this));
  add(new CADie(this));
  add(new CAMorph(this));
  add(new AWorld(this));
  add(new AOnDamage(this));
}

AttributeContainer::~AttributeContainer() {
  MakeCurrent();
  if (SEntity* table = g_pEntityManager != nullptr ? g_pEntityManager->GetTable() : nullptr) {
    // The end of the game: the Die controller removes every entity but the
    // map entities and shelters, which the OnShelter controller then frees
    // without a death; whatever else is still the Die controller's is
    // removed last.
    g_pCADie->KillAll();
    g_pCAOnShelter->ReleaseAll();
    for (DWORD slot = 1; slot < kEntityTableSize; ++slot) {
      SEntity* entity = &table[slot];
      if (entity->Id.uqId != 0 && entity->pContainer == this) g_pCADie->Remove(entity, 0);
    }
    g_pCADie->Think();
  }
  // Entities outlive the server in some orders of tear-down: they keep no
  // pointer to a part or a container that is gone.
  if (g_pEntityManager != nullptr && g_pEntityTable != nullptr) {
    for (DWORD slot = 1; slot < kEntityTableSize; ++slot) {
      SEntity* entity = &g_pEntityTable[slot];
      if (entity->pContainer != this) continue;
      ReleaseEntityData(entity);
      entity->pContainer = nullptr;
    }
  }
  // The controllers are thinkers of this control and go with it; their
  // globals must not name them afterwards.
  for (AttributeControl*& controller : m_apControllers) {
    delete controller;
    controller = nullptr;
  }
  if (g_pCurrentAttributeContainer == this) g_pCurrentAttributeContainer = nullptr;
}

void AttributeContainer::MakeCurrent() {
  if (g_pCurrentAttributeContainer == this) return;
  g_pCurrentAttributeContainer = this;
  ActiveChain.StartIteration();
  IdleChain.StartIteration();
  for (AttributeControl* controller : m_apControllers)
    if (controller != nullptr) controller->MakeCurrent();
}

void AttributeContainer::Think() {
  MakeCurrent();
  ActiveChain.StartIteration();
  while (CXxxLinkItem* item = ActiveChain.Next()) static_cast<ThinkerControl*>(static_cast<CThinker*>(item))->Run();
}

void AttributeContainer::SerializeBlocks(CWorldStream& stream) {
  for (AttributeControl* controller : m_apControllers) controller->SerializeBlock(stream, false);
  if (stream.IsWriting()) return;
  for (AttributeControl* controller : m_apControllers) controller->OnBlocksLoaded();
}

void AttributeContainer::Serialize(CXxxMemStream& stream) {
  MakeCurrent();
  if (stream.IsSaving()) {
    CWorldStream blocks(1);
    SerializeBlocks(blocks);
    stream.Write(blocks.GetBuffer().data(), static_cast<DWORD>(blocks.GetBuffer().size()));
    return;
  }
  // The queued commands live on while the load runs: a load that fails
  // puts them back in their queues, one that succeeds drops those that no
  // queue names any more.
  std::vector<CmdBase*> held;
  for (CAttributePart* part : m_apControllers[0]->CollectParts()) {
    const CommandChainList* queue = static_cast<const CommandChainList*>(part);
    for (CXxxLinkItem* at = queue->m_Chain.GetHead(); at != nullptr; at = at->next) {
      CmdBase* command = static_cast<CommandChainItem*>(at)->m_pCommand;
      command->AddRef(nullptr);
      held.push_back(command);
    }
  }
  struct SRelease {
    std::vector<CmdBase*>& commands;
    ~SRelease() {
      for (CmdBase* command : commands) command->Release(nullptr);
    }
  } release{held};
  // What the parts hold now, to put back when the load fails half-way.
  CWorldStream snapshot(1);
  for (AttributeControl* controller : m_apControllers) controller->SerializeBlock(snapshot, true);
  const DWORD keptTargetId = CAttributeTarget::m_stdwId;
  CWorldStream blocks(static_cast<int>(stream.GetMode()), stream.cursor, stream.GetRemaining());
  try {
    SerializeBlocks(blocks);
  } catch (...) {
    // The snapshot holds the ids of now: nothing is remapped.
    DWORD* const remap = g_pLoadRemap;
    g_pLoadRemap = nullptr;
    CWorldStream back(3, snapshot.GetBuffer().data(), snapshot.GetBuffer().size());
    for (AttributeControl* controller : m_apControllers) controller->SerializeBlock(back, true);
    for (AttributeControl* controller : m_apControllers) controller->OnBlocksLoaded();
    g_pLoadRemap = remap;
    CAttributeTarget::m_stdwId = keptTargetId;
    throw;
  }
  stream.Skip(static_cast<DWORD>(blocks.GetPosition()));
}

void AttributeContainer::SerializeEntity(SEntity* entity, CWorldStream& stream) {
  MakeCurrent();
  for (AttributeControl* controller : m_apControllers) controller->SerializeEntityData(entity, stream);
}

template <typename F>
void AttributeContainer::ForActiveThenIdle(F&& f) {
  for (CXxxLinkItem* item = ActiveChain.GetHead(); item != nullptr;) {
    CXxxLinkItem* following = item->next;
    f(static_cast<AttributeControl*>(static_cast<CThinker*>(item)));
    item = following;
  }
  for (CXxxLinkItem* item = IdleChain.GetHead(); item != nullptr;) {
    CXxxLinkItem* following = item->next;
    f(static_cast<AttributeControl*>(static_cast<CThinker*>(item)));
    item = following;
  }
}

void AttributeContainer::CreateEntityData(SEntity* entity, const SEntityType* type, SEntity* parent) {
  MakeCurrent();
  // The OnWorld data made from the parent's world placement comes first.
  if (parent != nullptr && parent->pWorldPlace != nullptr)
    CAOnWorld::CreateOnWorldData(entity, static_cast<CWorldAttribute*>(parent->pWorldPlace));
  ForActiveThenIdle([&](AttributeControl* controller) { controller->CreateEntityData(entity, type); });
}

void AttributeContainer::OnEntityEvent(SEntity* entity, const SEntityType* type) {
  MakeCurrent();
  ForActiveThenIdle([&](AttributeControl* controller) { controller->OnEntityEvent(entity, type); });
}

void AttributeContainer::ReleaseEntityData(SEntity* entity) {
  MakeCurrent();
  ForActiveThenIdle([&](AttributeControl* controller) { controller->ReleaseEntityData(entity); });
  FreeEntityArea(entity);
}

void AttributeContainer::CancelAll(SEntity* entity, DWORD value1, DWORD value2, SEntity* other) {
  if (entity == nullptr) return;
  MakeCurrent();
  // Area, Garrison, Sight, Build, OnBuild and OnWorld have no cancel step
  // of their own yet; the others run in the fixed order. The OnGarrison
  // step kills a tunnel's partner with the kind (first value), the kill
  // flags (second value) and the other entity as the killer.
  if (g_pCAPhysics != nullptr) g_pCAPhysics->Cancel(entity);
  if (g_pCASquareBase != nullptr) g_pCASquareBase->Cancel(entity);
  if (g_pCAProduce != nullptr) g_pCAProduce->CancelAll(entity);
  if (g_pCAMove != nullptr) g_pCAMove->Halt(entity);
  if (g_pCARotate != nullptr) g_pCARotate->StopUnlessForced(entity);
  if (g_pCAHarvest != nullptr) g_pCAHarvest->StopHarvest(entity);
  if (g_pCAAttack != nullptr) CAAttack::StopAttack(entity);
  if (g_pCAOnGarrison != nullptr) g_pCAOnGarrison->KillPartner(entity, value2, static_cast<BYTE>(value1), other);
  if (g_pACommand != nullptr) g_pACommand->StopCommands(entity);
  if (g_pCAOnTrigger != nullptr) g_pCAOnTrigger->CancelTriggers(entity);
  if (g_pCAWorldMove != nullptr) g_pCAWorldMove->StopFlight(entity);
  if (g_pCASelfDestruct != nullptr) g_pCASelfDestruct->Stop(entity);
  if (g_pCATrack != nullptr) g_pCATrack->Cancel(entity);
}

void AttributeContainer::ContainerHook() {
  MakeCurrent();
  for (AttributeControl* controller : m_apControllers) controller->ContainerHook();
}

void AttributeContainer::CrashDump(CXxxString& text) {
  GameServerComponent::CrashDump(text);
  if (CXxxLinkItem* running = ActiveChain.GetCurrent())
    static_cast<AttributeControl*>(static_cast<CThinker*>(running))->CrashDump(text);
}

void AttributeContainer::DumpState(CXxxString& text) {
  MakeCurrent();
  for (CXxxLinkItem* item = ActiveChain.GetHead(); item != nullptr; item = item->next)
    static_cast<AttributeControl*>(static_cast<CThinker*>(item))->Dump(text);
}

void AttributeContainer::DumpEntity(const SEntity* entity, std::string& text) {
  MakeCurrent();
  // The entity dump names the controllers that carry a unit's activity, in
  // this order (positions in the container): Command, Area, Move, Rotate,
  // Attack, Harvest, Garrison, Build, OnGarrison, OnGather.
  m_apControllers[0]->DumpEntity(entity, text);
  static_cast<const AArea*>(m_apControllers[2])->DumpAreaEntity(entity, text);
  for (int index : {3, 4, 1, 6, 10, 13}) m_apControllers[index]->DumpEntity(entity, text);
  static_cast<const CAOnGarrison*>(m_apControllers[16])->DumpHost(entity, text);
  m_apControllers[7]->DumpEntity(entity, text);
}

void AttributeContainer::AddToCheckValue(DWORD term) {
  const ULONGLONG sum = GetCheckValue() + term;
  m_dwCheckLow = static_cast<DWORD>(sum);
  m_dwCheckHigh = static_cast<DWORD>(sum >> 32);
}

ULONGLONG AttributeContainer::ComputeCheckValue() {
  MakeCurrent();
  CAMove* move = static_cast<CAMove*>(m_apControllers[3]);
  for (CAttributePart* part : move->CollectParts()) {
    const SEntity* e = part->m_pEntity;
    if (e == nullptr) continue;
    long double sum = static_cast<long double>(e->mpPos.sp.y);
    sum += static_cast<long double>(e->mpPos.sp.x);
    sum += static_cast<long double>(e->fpCenterPos.z);
    sum += static_cast<long double>(e->fpCenterPos.y);
    sum += static_cast<long double>(e->fpCenterPos.x);
    sum += static_cast<long double>(e->mpPos.fp.z);
    sum += static_cast<long double>(e->mpPos.fp.y);
    sum += static_cast<long double>(e->mpPos.fp.x);
    sum += static_cast<long double>(e->fHp);
    const float rounded = static_cast<float>(sum);
    DWORD bits = 0;
    std::memcpy(&bits, &rounded, sizeof bits);
    AddToCheckValue(bits);
  }
  AddToCheckValue(CAttributeTarget::GetStaticId());
  return GetCheckValue();
}
