// The HUD notice board: numbered slots, each showing one text for a
// duration and then fading out over its fade time, or cleared on demand.
// One board for the program, created on first use. The board keeps the
// texts and their times; what draws them reads the slots and their
// opacity. Every text shown is also kept as a line for the headless runner
// until it is taken (TakeShown).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/win32/Win32Types.h"

class HudNoticeBoard {
 public:
  static constexpr int kSlotCount = 8;
  struct Slot {
    std::string text;
    DWORD startMs = 0;
    DWORD durationMs = 0;
    DWORD fadeMs = 0;
    bool shown = false;
  };

  static HudNoticeBoard& Get();
  // Deletes the board (the next Get makes a new, empty one).
  static void Release();

  // Slots outside 0 to 7 are ignored.
  void Show(int slot, const std::string& text, DWORD durationMs, DWORD fadeMs, DWORD nowMs);
  void Clear(int slot);
  // 1 during the duration, then falling to 0 over the fade time; 0 for a
  // cleared slot or once the fade is over.
  float GetOpacity(int slot, DWORD nowMs) const;
  // Clears the slots whose time is over.
  void Think(DWORD nowMs);
  const Slot& GetSlot(int slot) const;
  // The (slot, text) pairs shown since the last call, oldest first.
  std::vector<std::pair<int, std::string>> TakeShown();

 private:
  Slot m_aSlots[kSlotCount];
  std::vector<std::pair<int, std::string>> m_Shown;
};
