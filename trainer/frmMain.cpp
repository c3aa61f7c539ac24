/*
 * Turns held keypad keys into changes of the game's memory. Timer polls the keys and passes each
 * held one to AddToFloatValue or AddToLongValue, which read four bytes, add up to a ceiling and
 * write them back. Both go through Reach, which looks for the game once per tick and shares the
 * answer, found or refused, among that tick's keys. Failures end in Warn, whose open box holds the
 * timer off.
 */
#include "trainer/frmMain.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>

#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32MessageBox.h"
#include "trainer/modIEEE.h"

// The second column indexes the published addresses, so it must agree with kTrainerValueKeys and
// kTrainerValueIsFloat: keypad 4 adds 10 to index 3, "headroom-0", up to 200. The zero ceilings of
// the float rows are not used.
const STrainerRow kTrainerRows[6] = {
    {VK_NUMPAD1, 0, true, 1000, 0},  {VK_NUMPAD2, 1, true, 1000, 0},  {VK_NUMPAD3, 2, true, 1000, 0},
    {VK_NUMPAD4, 3, false, 10, 200}, {VK_NUMPAD5, 4, false, 10, 200}, {VK_NUMPAD6, 5, false, 10, 200},
};

namespace {

std::string FloatText(float value) {
  char text[48];
  // The longest float text, about 3.4e38 with sign and one decimal, takes 42 characters and fits.
  std::snprintf(text, sizeof(text), "%.1f", static_cast<double>(value));
  return text;
}

}  // namespace

frmMain::frmMain(modMemory::SGameLookup lookup) : m_Lookup(std::move(lookup)) {}

void frmMain::Load() { m_ucCooldown = 0; }

void frmMain::Timer() {
  if (m_bBoxOpen) return;
  ++m_iTick;
  // A key applied in tick 10 leaves ticks 11 and 12 counting down, and tick 13 polls again; a key
  // held down therefore acts every third tick.
  if (m_ucCooldown > 0) {
    --m_ucCooldown;
    return;
  }
  m_bLookedThisTick = false;
  for (const STrainerRow& row : kTrainerRows) {
    // The high bit means the key is down now; the low bits are ignored.
    if ((GetAsyncKeyState(static_cast<int>(row.uKey)) & 0x8000) == 0) continue;
    m_iCurrentDigit = static_cast<int>(row.uKey - VK_NUMPAD1) + 1;
    if (row.bFloat)
      AddToFloatValue(row.iValue, static_cast<float>(row.lAmount), kTrainerFloatCeiling);
    else
      AddToLongValue(row.iValue, row.lAmount, row.lCeiling);
    // Set for a refused key as well. It is tested before the loop, so several keys held in one
    // tick are all handled.
    m_ucCooldown = kTrainerCooldownTicks;
  }
  m_iCurrentDigit = 0;
  m_bLookedThisTick = false;
}

bool frmMain::Reach(modMemory::SGame* game) {
  // The keys of one tick share the tick's look at the game; the next tick
  // looks again.
  if (!m_bLookedThisTick) {
    m_bFoundThisTick = modMemory::FindGame(m_Lookup, &m_TickGame, &m_TickRefusal);
    // The digit is 0 outside Timer, so a direct call to an Add method does not keep its look and
    // the next call looks again.
    m_bLookedThisTick = m_iCurrentDigit != 0;
  }
  if (m_bFoundThisTick) {
    *game = m_TickGame;
    return true;
  }
  ShowRefusal(m_TickRefusal);
  return false;
}

void frmMain::AddToFloatValue(int value, float amount, float ceiling) {
  modMemory::SGame game;
  if (!Reach(&game)) return;
  modMemory::SRefusal refusal;
  BYTE bytes[4] = {};
  if (!modMemory::ReadGameMemory(game, value, bytes, &refusal)) {
    ShowRefusal(refusal);
    return;
  }
  std::string text;
  // The bytes are little-endian, so the last one holds the sign: 1000.0 is 0x447A0000, stored as
  // 00 00 7A 44 and read here from 44 down.
  for (int i = 3; i >= 0; --i) text += modIEEE::Byte_To_Binary(bytes[i]);
  const float before = modIEEE::Binary_To_Single(text);
  float sum = before + amount;
  if (sum > ceiling) sum = ceiling;
  text = modIEEE::Single_To_Binary(sum);
  // The way back: byte 0 takes digits 24 to 31 and byte 3 takes digits 0 to 7.
  for (int i = 0; i < 4; ++i) bytes[i] = modIEEE::Binary_To_Byte(text.substr(static_cast<std::size_t>(24 - 8 * i), 8));
  if (!modMemory::WriteGameMemory(game, value, bytes, &refusal)) {
    ShowRefusal(refusal);
    return;
  }
  if (m_ReadBack) m_ReadBack(m_iTick, m_iCurrentDigit, FloatText(before), FloatText(sum));
}

void frmMain::AddToLongValue(int value, LONG amount, LONG ceiling) {
  modMemory::SGame game;
  if (!Reach(&game)) return;
  modMemory::SRefusal refusal;
  BYTE bytes[4] = {};
  if (!modMemory::ReadGameMemory(game, value, bytes, &refusal)) {
    ShowRefusal(refusal);
    return;
  }
  const std::uint32_t bits = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                             (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
  const std::int32_t before = static_cast<std::int32_t>(bits);
  // 64-bit sum, clamped to the ceiling: no value wraps.
  const std::int64_t sum = std::min<std::int64_t>(static_cast<std::int64_t>(before) + amount, ceiling);
  const std::uint32_t out = static_cast<std::uint32_t>(static_cast<std::int32_t>(sum));
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<BYTE>(out >> (8 * i));
  if (!modMemory::WriteGameMemory(game, value, bytes, &refusal)) {
    ShowRefusal(refusal);
    return;
  }
  if (m_ReadBack) m_ReadBack(m_iTick, m_iCurrentDigit, std::to_string(before), std::to_string(sum));
}

void frmMain::ShowGameNotRunning() { Warn(modMemory::kNotRunning); }

void frmMain::ShowRefusal(const modMemory::SRefusal& refusal) {
  if (refusal.kind == modMemory::EGameRefusal::NotRunning)
    ShowGameNotRunning();
  else
    Warn(refusal.strMessage);
}

void frmMain::Warn(const std::string& text) {
  m_bBoxOpen = true;
  MessageBoxA(m_hWnd, text.c_str(), kTrainerCaption, MB_OK | MB_ICONWARNING);
  m_bBoxOpen = false;
}
