#include "world/entities/EntityItemRegistry.h"

void CEntityItemRegistry::Register(const EntityItemType* item) {
  if (item == nullptr) return;
  for (const EntityItemType* known : m_Items)
    if (known == item) return;
  m_Items.push_back(item);
}

bool CEntityItemRegistry::GetBit(const EntityItemType* item, DWORD* byteIndex, BYTE* mask) const {
  for (std::size_t i = 0; i < m_Items.size(); ++i) {
    if (m_Items[i] != item) continue;
    *byteIndex = static_cast<DWORD>(i / 8);
    *mask = static_cast<BYTE>(1u << (i % 8));
    return true;
  }
  return false;
}

CEntityItemRegistry& GetEntityItemRegistry() {
  static CEntityItemRegistry registry;
  return registry;
}
