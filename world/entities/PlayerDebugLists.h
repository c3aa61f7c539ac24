// The debug drawing lists of the player records 0 to 14: the graphics
// elements that a player's computer player (or another module working for
// that player) fills with shapes, found by name and made at first use. The
// world view draws every list each frame; the lists hold no game state.
#pragma once

#include <memory>
#include <vector>

#include "files/DebugGfxElement.h"

class CPlayerDebugList {
 public:
  // The player's element of that name (compared without regard to case),
  // made switched on and always taking shapes when missing; null for a
  // null name.
  CDebugGfxElement* GetElement(const char* name);
  // The element of that name, or null.
  CDebugGfxElement* FindElement(const char* name) const;
  // Every element goes.
  void Clear() { m_Elements.clear(); }
  const std::vector<std::unique_ptr<CDebugGfxElement>>& GetElements() const { return m_Elements; }

 private:
  std::vector<std::unique_ptr<CDebugGfxElement>> m_Elements;
};

inline constexpr int kPlayerDebugListCount = 15;

// The list of a player record, or null outside 0 to 14.
CPlayerDebugList* GetPlayerDebugList(int player);
