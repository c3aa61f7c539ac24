// The id map of the visual side (entity id to visual entity) and the string
// table of one save or load of the visual entities (names of 3D objects).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/containers/XxxString.h"
#include "world/math/WorldIds.h"
#include "world/visual/W3HashMap.h"

class CW3Entity;

// Keys hash by their unique number; equal when slot and unique number are.
struct SW3EntityIdTraits {
  static std::uint32_t Hash(const EntityId& id) { return id.uqId; }
  static bool Equal(const EntityId& a, const EntityId& b) { return a.SameEntity(b); }
};

class W3EntityIdMap : public CW3HashMap<EntityId, CW3Entity*, SW3EntityIdTraits> {
 public:
  CW3Entity* Lookup(const EntityId& id) const {
    CW3Entity* const* value = Find(id);
    return value != nullptr ? *value : nullptr;
  }
};

struct SW3TextTraits {
  static std::uint32_t Hash(const std::string& text) {
    return XxxHashText(text.data(), static_cast<int>(text.size()));
  }
  static bool Equal(const std::string& a, const std::string& b) { return a == b; }
};

class W3StringTable {
 public:
  // The index of a known text, else the text is appended and its new index
  // (count - 1) returned.
  LONG GetOrAddIndex(const std::string& text);
  // Appends a text read from a save (a repeated text keeps its first index
  // in the map but takes its own place in the list).
  void AddRead(std::string text);
  // The text at an index, or null outside the table.
  const std::string* GetAt(LONG index) const;
  std::size_t GetCount() const { return m_Texts.size(); }
  void Clear();

 private:
  CW3HashMap<std::string, LONG, SW3TextTraits> m_Map;
  std::vector<std::string> m_Texts;
};
