// The money notes: the amounts the local player paid or earned at an entity,
// shown over the map for two seconds. They follow the wall clock and take no
// part in the simulation's state.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"
#include "world/math/Vectors.h"

// Where the notes' texts go: the world renderer's text operation.
using PFN_MONEYNOTETEXT = void (*)(const Vec3& position, const char* text, DWORD color, void* context);
using PFN_MONEYNOTECLOCK = DWORD (*)();

class CMoneyTycoon {
 public:
  static constexpr DWORD kNoteLifeMs = 2000;

  struct CNode {
    float afAmounts[4] = {};
    const void* pWorld = nullptr;
    Vec3 vPosition{0.0f, 0.0f, 0.0f};
    DWORD dwTime = 0;
  };

  // The amounts, each negated with the negative flag.
  void AddNote(const float amounts[4], const void* world, const Vec3& position, bool negative);
  // Removes the notes older than two seconds and draws the others that
  // belong to the world.
  void Draw(const void* world);
  void DeleteAll() { m_Notes.clear(); }

  // The clock (GetTickCount unless set) and the text sink (none: nothing
  // drawn).
  void SetClock(PFN_MONEYNOTECLOCK clock) { m_pfnClock = clock; }
  void SetTextSink(PFN_MONEYNOTETEXT sink, void* context) {
    m_pfnText = sink;
    m_pTextContext = context;
  }
  const std::vector<CNode>& GetNotes() const { return m_Notes; }

  DWORD m_dwNow = 0;

 private:
  DWORD Now() const;

  std::vector<CNode> m_Notes;
  PFN_MONEYNOTECLOCK m_pfnClock = nullptr;
  PFN_MONEYNOTETEXT m_pfnText = nullptr;
  void* m_pTextContext = nullptr;
};

extern CMoneyTycoon g_MoneyTycoon;
