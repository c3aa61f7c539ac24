/*
 * Serves a player's army compositions in two steps at each think: units waiting for a composition
 * go to its army first, then missing units are ordered. Both steps walk one list of references,
 * whose targets may be gone, so every reader tests for null. Production keeps asking for the
 * neediest composition until none is short, the producer refuses or the plan limit is reached.
 * Saving and loading must keep the same order: the base, then the list.
 */
#include "ai/army/AIArmyCompositionControl.h"

#include "ai/AIComponent.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AITacticsArmy.h"
#include "ai/entities/AIEntityIdHeap.h"
#include "ai/objects/AIPReference.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIProduction.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/EntityType.h"

namespace {
AI_DEFINE_CREATOR(g_AICompositionControlCreator, CAITactics_ArmyCompositionControl);


// Every node of the list must be a CAIPReference, as the first cast is not checked. A reference
// without a target, or with one of another class, gives null.
CAIArmyComposition* CompositionOf(const _VElement* node) {
  return dynamic_cast<CAIArmyComposition*>(static_cast<const CAIPReference*>(node)->GetTarget());
}
}  // namespace

CAITactics_ArmyCompositionControl::CAITactics_ArmyCompositionControl(CAIPlayer* player) {
  InitThink(player, kThinkInterval);
  Activate();
}

CAITactics_ArmyCompositionControl::CAITactics_ArmyCompositionControl(SAILoad, CXxxMemStream& stream)
    : CAITactics(kAILoad, stream) {
  CAIPReference::SerializeList(stream, m_Compositions);
}

CAITactics_ArmyCompositionControl::~CAITactics_ArmyCompositionControl() { m_Compositions.DeleteAll(); }

void CAITactics_ArmyCompositionControl::AddComposition(CAIArmyComposition* composition) {
  if (composition != nullptr) CAIPReference::Add(m_pAIPlayer, m_Compositions, composition);
}

bool CAITactics_ArmyCompositionControl::RemoveComposition(CAIArmyComposition* composition) {
  return CAIPReference::Remove(m_Compositions, composition);
}

CAIArmyComposition* CAITactics_ArmyCompositionControl::GetNeediest() const {
  CAIArmyComposition* best = nullptr;
  for (const _VElement* node = m_Compositions.head; node != nullptr; node = node->next) {
    CAIArmyComposition* composition = CompositionOf(node);
    // A composition that went without unregistering hides no other.
    if (composition == nullptr) continue;
    // A composition with no type left to choose takes no part, however high its priority.
    if (composition->ChooseNextType() == nullptr) continue;
    if (best == nullptr || composition->m_fPriority > best->m_fPriority) best = composition;
  }
  return best;
}

void CAITactics_ArmyCompositionControl::Think() {
  HandOver();
  Produce();
}

void CAITactics_ArmyCompositionControl::HandOver() {
  for (const _VElement* node = m_Compositions.head; node != nullptr; node = node->next) {
    CAIArmyComposition* composition = CompositionOf(node);
    if (composition == nullptr) continue;
    CAIP_Army* army = composition->GetArmy();
    if (army == nullptr || composition->GetWaitingCount() == 0) continue;
    // The time is noted only when units are waiting and there is an army to take them.
    composition->m_dwLastHandOver = GetTime();
    CAIEntityIdHeap& waiting = composition->GetWaiting();
    waiting.PurgeDead();
    for (CAIEntityIdHeapEntry* entry = waiting.Begin(); entry != nullptr; entry = CAIEntityIdHeap::Next(entry)) {
      SAIEntity* record = entry->m_Handle.Resolve();
      if (record == nullptr) continue;
      // The supply army is looked up for each unit, so units of one composition may end up in
      // different ones.
      CAIP_Army* supply = army->FindOrCreateSupplyArmy(record);
      if (supply == nullptr) continue;
      if (CAIE_Army* element = AIArmyElementOf(record, true)) element->JoinArmy(supply);
    }
    // Emptied only after the walk, which still needs the entries. Units for which no supply army
    // or element was found go too, so none is offered twice.
    waiting.Clear();
  }
}

void CAITactics_ArmyCompositionControl::Produce() {
  CAIP_Production* production = AIGetProduction(m_pAIPlayer);
  if (production == nullptr) return;
  for (DWORD plans = 0; plans < kMostPlansPerThink; ++plans) {
    // Chosen anew in each round, since an accepted plan can change which composition is neediest.
    CAIArmyComposition* composition = GetNeediest();
    if (composition == nullptr) return;
    // Not null here, because GetNeediest passes over compositions that choose no type.
    const SEntityType* type = composition->ChooseNextType();
    DWORD flags = composition->GetProductionFlags();
    if (composition->m_bExtraOption != 0) flags |= kOnQueueFlag;
    // One refusal ends the step for all compositions; those of lower priority are not tried in its
    // place.
    if (!production->PlanProduction(type, nullptr, flags, composition, nullptr)) return;
  }
}

int CAITactics_ArmyCompositionControl::GetDebugText(char* buffer, int size) const {
  const CAIArmyComposition* neediest = GetNeediest();
  const SEntityType* type = neediest != nullptr ? neediest->ChooseNextType() : nullptr;
  const char* name = type != nullptr && type->szName.GetText() != nullptr ? type->szName.GetText() : "";
  std::string text;
  AIAppendDebugFormat(text, "Num,%d Master,%d  Target,%s", m_Compositions.count, neediest != nullptr ? 1 : 0, name);
  return AICopyDebugText(text, buffer, size);
}

void CAITactics_ArmyCompositionControl::SerializeState(CXxxMemStream& stream) {
  // Loading does nothing here: the loading constructor has already read the base and the list.
  if (stream.IsSaving()) {
    CAITactics::SerializeState(stream);
    CAIPReference::SerializeList(stream, m_Compositions);
  }
}

_VirtualStruct* CAITactics_ArmyCompositionControl::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_ArmyCompositionControl>(stream);
}
