#include "world/attributes/production/Research.h"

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
