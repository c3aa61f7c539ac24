// The trainer's window and its hot keys: a 100 ms timer polls the keypad
// keys 1 to 6; each adds its amount to one of the game's six published
// values, up to a ceiling, and a cooldown of two ticks follows any key
// applied. The game is found anew in every tick that has a key down
// (modMemory.h): nothing is kept from one tick to the next; when it cannot
// be reached, a warning box says why, once for each key. While a box is open, the timer
// does nothing.
#pragma once

#include <functional>
#include <string>

#include "platform/win32/Win32Types.h"
#include "trainer/modMemory.h"

inline constexpr char kTrainerCaption[] = "Mvt v1.2b +4 Resources Trainer";
// The client area (5370 x 3555 twips at 96 dots per inch).
inline constexpr int kTrainerClientWidth = 358;
inline constexpr int kTrainerClientHeight = 237;
inline constexpr UINT kTrainerTimerMs = 100;
inline constexpr BYTE kTrainerCooldownTicks = 2;
inline constexpr float kTrainerFloatCeiling = 1000000000.0f;  // bits 0x4E6E6B28

struct STrainerRow {
  UINT uKey;  // VK_NUMPAD1 ...
  int iValue;  // the published value's index
  bool bFloat;
  LONG lAmount;
  LONG lCeiling;  // the integer ceiling (floats use kTrainerFloatCeiling)
};
extern const STrainerRow kTrainerRows[6];

class frmMain {
 public:
  explicit frmMain(modMemory::SGameLookup lookup);

  // The form's Load event and the timer's Timer event.
  void Load();
  void Timer();

  void AddToFloatValue(int value, float amount, float ceiling);
  void AddToLongValue(int value, LONG amount, LONG ceiling);
  void ShowGameNotRunning();
  // A refusal's own warning box.
  void ShowRefusal(const modMemory::SRefusal& refusal);

  BYTE GetCooldown() const { return m_ucCooldown; }
  int GetTick() const { return m_iTick; }
  bool IsBoxOpen() const { return m_bBoxOpen; }
  // The window the boxes belong to (null headless).
  void SetWindow(HWND window) { m_hWnd = window; }
  // Called with each applied key: the tick, the keypad digit, the value
  // before and after, as text.
  using ReadBack = std::function<void(int tick, int digit, const std::string& before, const std::string& after)>;
  void SetReadBack(ReadBack readBack) { m_ReadBack = std::move(readBack); }

 private:
  void Warn(const std::string& text);
  // Finds the game; false after the refusal's box.
  bool Reach(modMemory::SGame* game);

  modMemory::SGameLookup m_Lookup;
  HWND m_hWnd = nullptr;
  BYTE m_ucCooldown = 0;
  int m_iTick = 0;
  int m_iCurrentDigit = 0;
  bool m_bBoxOpen = false;
  bool m_bLookedThisTick = false;
  bool m_bFoundThisTick = false;
  modMemory::SGame m_TickGame;
  modMemory::SRefusal m_TickRefusal;
  ReadBack m_ReadBack;
};
