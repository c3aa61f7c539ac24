/*
 * Holds one list per player record in static storage and serves elements from it by name.
 * GetElement searches through FindElement first, so names differing in case share one element.
 */
#include "world/entities/PlayerDebugLists.h"

#include <strings.h>

#include <string>

namespace {

CPlayerDebugList g_aPlayerDebugLists[kPlayerDebugListCount];

// The element keeps a pointer to its name: the name lives with it.
struct SPlayerDebugName {
  std::string text;
};
// Bases are built in the order listed, so text exists before CDebugGfxElement takes its c_str(),
// and it is destroyed after it.
class CPlayerDebugElement final : private SPlayerDebugName, public CDebugGfxElement {
 public:
  explicit CPlayerDebugElement(const char* elementName)
      : SPlayerDebugName{elementName}, CDebugGfxElement(text.c_str(), nullptr, true) {
    alwaysVisible = 1;
  }
};

}  // namespace

CDebugGfxElement* CPlayerDebugList::FindElement(const char* name) const {
  if (name == nullptr) return nullptr;
  for (const std::unique_ptr<CDebugGfxElement>& element : m_Elements) {
    if (strcasecmp(element->name, name) == 0) return element.get();
  }
  return nullptr;
}

CDebugGfxElement* CPlayerDebugList::GetElement(const char* name) {
  if (name == nullptr) return nullptr;
  if (CDebugGfxElement* found = FindElement(name)) return found;
  // The vector owns pointers, so its growth leaves elements handed out earlier in place.
  m_Elements.push_back(std::make_unique<CPlayerDebugElement>(name));
  return m_Elements.back().get();
}

CPlayerDebugList* GetPlayerDebugList(int player) {
  return player >= 0 && player < kPlayerDebugListCount ? &g_aPlayerDebugLists[player] : nullptr;
}
