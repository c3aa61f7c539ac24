#include "world/attributes/production/Research.h"

#include <cstring>
#include <vector>

#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/control/ActionChain.h"
#include "world/attributes/production/ProductionQueue.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"

void CStandardResearch::Apply(SActionContext* pContext) {
  // Without a caster there is no acting player (and the global records
  // must not change).
  if (m_dwTypeUniqueId == 0 || GetContextCaster(pContext) == nullptr) return;
  const BYTE player = GetActingPlayer(pContext);
  SEntitySlotIterator entities(nullptr);
  while (SEntity* entity = entities.Next()) {
    if (entity->pType != nullptr && entity->pType->etiIndex.dwUniqueId == m_dwTypeUniqueId &&
        entity->Owner == player)
      ApplyToEntity(entity);
  }
  if (SEntityType* type = GetPlayerEntityType(static_cast<int>(m_dwTypeIndex), player)) ApplyToType(type);
}

void CStandardResearch::ApplyToEntity(SEntity*) {}

void CStandardResearch::ApplyToType(SEntityType*) {}

namespace {

// What a finished research does again to a player's new table: its
// researches that change the player's types (the standard ones among them),
// its upgrades of the player's types and its applications to the player's
// copy of a type (a chain that ends in the element running a tree on the
// type), in tree order. The runs on existing entities are not made again:
// the saved entities keep their own values.
struct SReplayStep {
  _TgActElement* pResearch = nullptr;
  _TgActionChain* pTypeApplication = nullptr;
};

// The upgrade elements that change every type of a kind the acting player
// owns, whatever the mode and the target.
bool IsTypeUpgrade(const _TgActElement* element) {
  for (const char* name : {"_TAE_UpgradePeasantHouses", "_TAE_Fortify", "_TAE_Sail", "_TAE_RocLighterArmour"})
    if (std::strcmp(element->GetClassName(), name) == 0) return true;
  return false;
}

bool IsTypeApplication(const _TgActionChain* chain) {
  const int count = chain->GetCount();
  const _TgActElement* last = count > 0 ? chain->GetElementAt(count - 1) : nullptr;
  return last != nullptr && std::strcmp(last->GetClassName(), "_TAE_ExecAction_ECall") == 0;
}

void CollectReplaySteps(_TgActElement* element, std::vector<SReplayStep>& out) {
  if (element == nullptr) return;
  if (auto* research = dynamic_cast<CResearch*>(element)) {
    if (research->ChangesPlayerTypes()) out.push_back({research, nullptr});
    return;
  }
  if (IsTypeUpgrade(element)) {
    out.push_back({element, nullptr});
    return;
  }
  if (auto* chain = dynamic_cast<_TgActionChain*>(element)) {
    if (IsTypeApplication(chain)) {
      out.push_back({nullptr, chain});
      return;
    }
    for (int i = 0; i < chain->GetCount(); ++i) CollectReplaySteps(chain->GetElementAt(i), out);
  }
}

// The finish chain of the player's research type at the index (in his own
// table or the global one he reads); null for an index outside the table
// or a type that is no research or has none.
_TgActionChain* ReplayableResearchChain(int player, DWORD index) {
  if (index == 0 || index > 0xFFFF) return nullptr;
  const SEntityType* type = GetPlayerEntityType(static_cast<int>(index), player);
  if (type == nullptr || type->cType != kProduceKindResearch || !type->OnProduceShell) return nullptr;
  return type->OnProduceShell->OnFinish.pTgAction.pChain;
}

void ReplayResearchSteps(int slot, SEntity* player, _TgActionChain* chain) {
  std::vector<SReplayStep> steps;
  CollectReplaySteps(chain, steps);
  for (const SReplayStep& step : steps) {
    if (step.pTypeApplication != nullptr) {
      SActionChainResult ignored;
      RunActionChain(&ignored, player, player, 1, step.pTypeApplication, 1, 0, 0, static_cast<BYTE>(slot), 0, nullptr,
                     nullptr);
      continue;
    }
    SActionContext context{};
    context.dwCaster = ActionEntityHandle(player);
    context.dwTarget = context.dwCaster;
    context.dwKind = 1;
    context.dwMode = 1;
    step.pResearch->Execute(&context);
  }
}

}  // namespace

void NoteResearchFinished(int player, DWORD typeIndex) {
  if (player < 0 || player >= kPlayerSlotCount) return;
  SPlayerRecord& record = g_aPlayerRecords[player];
  if (ReplayableResearchChain(player, typeIndex) == nullptr || CountResearchGrants(record) >= kResearchGrantLimit)
    return;
  if (!record.aResearchGrants.empty() && record.aResearchGrants.back().dwTypeIndex == typeIndex)
    ++record.aResearchGrants.back().dwCount;
  else
    record.aResearchGrants.push_back({typeIndex, 1});
}

void ReplayFinishedResearches() {
  for (int slot = 0; slot < kPlayerSlotCount; ++slot) {
    SPlayerRecord& record = g_aPlayerRecords[slot];
    SEntity* player = static_cast<DWORD>(slot) < kEntityOwnerCount ? g_aPlayerEntity[slot] : nullptr;
    if (!record.IsActive() || player == nullptr) continue;
    // A new game's (or an old save's) finished researches are the types
    // its state words mark, each once, in table order.
    if (!record.bResearchGrantsLoaded) {
      record.aResearchGrants.clear();
      for (std::size_t index = 1; index < record.adwTypeState.size(); ++index)
        if (record.adwTypeState[index] == 1) NoteResearchFinished(slot, static_cast<DWORD>(index));
    }
    record.bResearchGrantsLoaded = false;
    for (const SResearchGrant& grant : record.aResearchGrants) {
      _TgActionChain* chain = ReplayableResearchChain(slot, grant.dwTypeIndex);
      for (DWORD run = 0; chain != nullptr && run < grant.dwCount; ++run) ReplayResearchSteps(slot, player, chain);
    }
  }
}

void CopyElementBody(CSpellAction& source, CSpellAction& destination, int elementCount, int visualSetCount) {
  for (int i = 0; i < elementCount; ++i) {
    _TgActElement* from = *source.GetElementParam(i);
    _TgActElement** to = destination.GetElementParam(i);
    *to = from != nullptr ? static_cast<_TgActElement*>(from->Clone()) : nullptr;
  }
  for (int i = 0; i < visualSetCount; ++i) {
    SVisualSet* to = destination.GetVisualSetParam(i);
    *to = SVisualSet();
    *to = *source.GetVisualSetParam(i);
  }
}
