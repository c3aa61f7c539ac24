#include "spells/ActionContext.h"

#include <cstdint>

#include "core/errors/XxxLog.h"
#include "gamedata/actions/ActionElement.h"
#include "world/entities/EntityManager.h"

SActionElementGlobals g_ActionElementGlobals = {};

DWORD ActionEntityHandle(const SEntity* entity) {
  if (entity == nullptr || g_pEntityTable == nullptr) return 0;
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(g_pEntityTable);
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(entity);
  if (at < first) return 0;
  const std::uintptr_t offset = at - first;
  if (offset % sizeof(SEntity) != 0) return 0;
  const std::uintptr_t slot = offset / sizeof(SEntity);
  return slot < kEntityTableSize ? static_cast<DWORD>(slot) : 0;
}

SEntity* ResolveActionEntity(DWORD handle) {
  if (handle == 0 || handle >= kEntityTableSize || g_pEntityTable == nullptr) return nullptr;
  SEntity* entity = &g_pEntityTable[handle];
  return entity->Id.uqId != 0 ? entity : nullptr;
}

BYTE GetActingPlayer(const SActionContext* context) {
  const SEntity* caster = GetContextCaster(context);
  return caster != nullptr ? caster->Owner : 255;
}

void SetResultByte(SActionContext* context, BYTE value) {
  if (context != nullptr) context->bResultByte = value;
}

void AndResultByte(SActionContext* context, BYTE value) {
  if (context != nullptr) context->bResultByte = static_cast<BYTE>(context->bResultByte & value);
}

BYTE GetResultByte(const SActionContext* context) { return context != nullptr ? context->bResultByte : 0; }

DWORD ThinkShell(_TgActElement* element, SActionContext* context) {
  if (element == nullptr) return 0;
  try {
    return element->Execute(context);
  } catch (...) {
    const int address = static_cast<int>(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(element)));
    try {
      XxxLog("!crash %s (%d)", element->GetClassName(), address);
    } catch (...) {
      XxxLog("!_TgActElement ThinkShell crash (%x)", static_cast<unsigned>(address));
    }
    throw;
  }
}
