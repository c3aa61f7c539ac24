/*
 * Keeps the text list and the text-to-index map in step, so that a text can be found by value or
 * by place.
 */
#include "world/visual/W3EntityIdMap.h"

#include <utility>

LONG W3StringTable::GetOrAddIndex(const std::string& text) {
  if (const LONG* known = m_Map.Find(text)) return *known;
  m_Texts.push_back(text);
  const LONG index = static_cast<LONG>(m_Texts.size()) - 1;
  m_Map.Insert(text, index);
  return index;
}

void W3StringTable::AddRead(std::string text) {
  // Taken before the push: with 3 texts stored, the new one gets index 3.
  const LONG index = static_cast<LONG>(m_Texts.size());
  if (m_Map.Find(text) == nullptr) m_Map.Insert(text, index);
  m_Texts.push_back(std::move(text));
}

const std::string* W3StringTable::GetAt(LONG index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= m_Texts.size()) return nullptr;
  return &m_Texts[static_cast<std::size_t>(index)];
}

void W3StringTable::Clear() {
  m_Map.Release();
  m_Texts.clear();
}
